#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCborMap>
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
