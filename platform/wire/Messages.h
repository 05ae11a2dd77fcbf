#pragma once

#include "platform/wire/ByteChain.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <optional>

namespace zd {

inline constexpr quint16 kDefaultPort = 8013;
inline constexpr char kContext[] = "datasnap/";
// The connection password an installation ships with; both sides keep it as a setting.
inline constexpr char kDefaultConnectionPassword[] = "qetnub";
inline constexpr char kServerClass[] = "TServerMethods1";

// "TServerMethods1." + name: a method's name on the wire.
QString serverMethod(const QString& name);

// How a log names a connection id: a short hash, so that the log does not hand out ids.
QString connectionTag(const QString& connectionId);

struct OpenRequest
{
    QString context;
    QString user;
    QString password;
    // The session secret a login of this client run was given, when the run had one.
    QString session = {};
    // The client takes answers as frames in pieces (Frame.h).
    bool pieces = false;
};

struct OpenAnswer
{
    bool ok = false;
    QString error;
};

struct CallRequest
{
    QString method;
    QCborArray params;
    // The caller's id of this call (a UUID text) when it may be sent again after a lost answer;
    // empty when the call carries none.
    QString request = {};
};

// Every parameter after the call, and the method's result (an integer, or a text).
struct CallAnswer
{
    QCborArray params;
    QCborValue result;
    // Keys of our own beside the parameters: the secret of a new login, and whether the server
    // no longer admits the client run the connection had logged in for.
    QString session = {};
    bool notAdmitted = false;
};

// Keys of our own in an answer map.
inline constexpr char kSessionKey[] = "session";
inline constexpr char kAdmittedKey[] = "admitted";
// Before the parameters of an answer that carries a large value as its bytes: that value's length,
// so that its reader passes over it without reading it through.
inline constexpr char kKeptBytesKey[] = "keptBytes";
// In an opening: the client takes answers as frames in pieces.
inline constexpr char kPiecesKey[] = "pieces";

// A non-empty `session` presents the secret of an earlier login of the run.
QCborMap openMessage(const QString& user, const QString& password, const QString& context = kContext,
                     const QString& session = {}, bool pieces = false);
// Nothing (and *error) when the map is not an opening with text fields.
std::optional<OpenRequest> readOpen(const QCborMap& message, QString* error);
QCborMap openAccepted();
QCborMap openRefused(const QString& error);
std::optional<OpenAnswer> readOpenAnswer(const QCborMap& message);

// With a non-empty `request` the call carries it as "request" beside "method".
QCborMap callMessage(const QString& method, const QCborArray& params, const QString& request = {});
// Nothing (and *error) when the map is not a call with a method text and a parameter array, or
// carries a "request" that is not a UUID text.
std::optional<CallRequest> readCall(const QCborMap& message, QString* error);
QCborMap answerMessage(const QCborArray& params, const QCborValue& result);
// The frame of answerMessage(params, result) with parameter `index` given as its CBOR bytes
// (one value, which replaces what params hold there), and the keys of `extra` after the result:
// the same bytes encodeFrame() would give, except that a value from 1 MiB on is announced with its
// length under kKeptBytesKey first. Built around `encoded` in place, so a large value is not copied
// when its first piece has room for the frame's start in front of it (QByteArray's free space at its
// beginning); the frame's end follows as a piece of its own.
ByteChain answerFrame(const QCborArray& params, qsizetype index, ByteChain encoded, const QCborValue& result,
                      const QCborMap& extra = {});
// The body of the frame answerFrame() gives, for a value sent while it is still being made: the
// bytes before it and after it. The value's length is always announced, in eight bytes at
// `lengthAt` of the start, to be written there once it is known.
struct AnswerAround
{
    QByteArray start;
    QByteArray end;
    qsizetype lengthAt = 0;
};
AnswerAround answerAround(const QCborArray& params, qsizetype index, const QCborValue& result,
                          const QCborMap& extra = {});
QCborMap errorAnswer(const QString& text);
// The client's reading of an answer: ServerError for an error answer, WireError for a
// map that is neither an answer nor an error answer.
CallAnswer readAnswer(const QCborMap& message);

// One value of an answer left as its CBOR bytes, inside the frame body it came in.
class EncodedValue
{
public:
    EncodedValue() = default;
    EncodedValue(QByteArray body, qsizetype begin, qsizetype size)
        : m_body(std::move(body)), m_begin(begin), m_size(size)
    {
    }
    QByteArrayView bytes() const { return QByteArrayView(m_body).sliced(m_begin, m_size); }

private:
    QByteArray m_body;
    qsizetype m_begin = 0;
    qsizetype m_size = 0;
};

// readAnswer() of a frame body, with parameter `keep` not built as a value but left as its
// bytes in *kept (the answer holds null in its place): a large packet is then read once, by
// whoever needs it. A body that does not decode raises WireError.
CallAnswer readAnswerBody(const QByteArray& body, qsizetype keep, EncodedValue* kept);

} // namespace zd
