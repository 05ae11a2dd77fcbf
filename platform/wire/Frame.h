#pragma once

#include "platform/wire/ByteChain.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCborMap>
#include <QList>
#include <QString>
#include <optional>

namespace zd {

// A frame is a 4-byte big-endian body length followed by the body: one CBOR value, a map.
// The default bound of what a client may send, and of any frame whose sender is not trusted more.
inline constexpr qint64 kDefaultFrameLimit = 64 * 1024 * 1024;
// The default bound of a server's answer, in the server and in its client: a query's rows over
// all days of a large shop (a million bill lines is some 150 MB) fit, a runaway one does not.
inline constexpr qint64 kDefaultAnswerLimit = 512 * 1024 * 1024;
inline constexpr qsizetype kFrameHeaderSize = 4;

// A frame in pieces, for an answer sent while it is still being made: the header kFrameInPieces
// instead of a length, then pieces, each a 4-byte big-endian length (1 to kLongestPiece) and that
// many bytes of the body, then a length of 0, a 4-byte count of patches and the patches, each a
// 4-byte offset into the body and the 8-byte big-endian number to write there (a length or count
// known only at the end). A length of kVoidPieces instead voids the frame: its answer follows as a
// frame of its own. Only a peer that said it takes them is sent one.
inline constexpr quint32 kFrameInPieces = 0xffffffffu;
inline constexpr quint32 kVoidPieces = 0xffffffffu;
inline constexpr quint32 kLongestPiece = 0x7fffffffu;
// More patches than this in an answer is an error: there are at most a few.
inline constexpr quint32 kMostPatches = 16;

// Writes a frame in pieces and counts its body, so that the patches can name places in it.
class PiecesWriter
{
public:
    // The frame's header.
    static QByteArray start();
    // Appends a piece of the body to out: its length, then the bytes, not copied.
    void piece(ByteChain& out, QByteArray bytes);
    // The body's bytes so far.
    qint64 bodySize() const { return body_; }
    // Writes value at offset of the body when the frame ends; the place must already be sent.
    void patch(qint64 offset, quint64 value) { patches_.append({offset, value}); }
    // The frame's end: the last length and the patches.
    QByteArray end() const;
    // What voids a frame begun: its answer follows.
    static QByteArray voided();

private:
    qint64 body_ = 0;
    QList<std::pair<qint64, quint64>> patches_;
};

// Why an answer was refused: its frame would be longer than limit bytes.
QString overFrameLimitText(qint64 limit);

// The whole frame of a message, or nothing when its body would be longer than limit bytes.
std::optional<QByteArray> encodeFrame(const QCborMap& message, qint64 limit = kDefaultFrameLimit);

// The message of a frame body: exactly one well-formed CBOR value, which must be a map.
std::optional<QCborMap> decodeMessage(const QByteArray& body, QString* error);

// The body length a frame header announces.
quint32 frameLength(const char* header);

// Cuts a byte stream into frames. Bytes may arrive in any pieces: split inside the header,
// inside a body, or several frames at once. A length over the limit is an error as soon as
// the header is complete, before any of its body is buffered. An error is final.
class FrameDecoder
{
public:
    enum class Status
    {
        NeedMore,
        Frame,
        Error
    };

    explicit FrameDecoder(qint64 limit = kDefaultFrameLimit) : limit_(limit) {}
    // Applies from the next frame's header on.
    void setLimit(qint64 limit) { limit_ = limit; }

    void append(QByteArrayView data);
    // The body of the next complete frame, taken out of the buffer.
    Status takeBody(QByteArray* body);
    // The next complete frame, decoded; a body that is not a map is an error.
    Status take(QCborMap* message);

    // Bytes received and not yet taken.
    qsizetype buffered() const { return buffer_.size() - start_; }
    bool failed() const { return failed_; }
    const QString& errorString() const { return error_; }

private:
    QByteArray buffer_;
    qsizetype start_ = 0;
    qint64 limit_;
    QString error_;
    bool failed_ = false;
};

} // namespace zd
