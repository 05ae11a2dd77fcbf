/*
 * Builds and reads the CBOR maps that the two ends of a connection exchange: an opening and its
 * answer, then calls and their answers. Each builder has a reader that checks the map's shape and
 * reports a bad one by an empty optional or an exception. A large answer skips the general path in
 * both directions: answerFrame() and answerAround() write the map's bytes around a parameter that
 * is already encoded, and readAnswerBody() leaves such a parameter as bytes. The two sides depend
 * on one order, in which the announced length comes before the parameters and the parameters
 * before the result.
 */
#include "platform/wire/Messages.h"

#include "platform/data/CborReader.h"
#include "platform/data/CborWriter.h"
#include "platform/wire/Frame.h"
#include "platform/wire/WireError.h"

#include <QCryptographicHash>
#include <QUuid>
#include <QtEndian>

#include <cstring>
#include <optional>

namespace zd {

namespace {

// A frame's end is copied onto a last piece this short rather than sent as a piece of its own.
constexpr qsizetype kJoinedBelow = 64 * 1024;
// From this size on, an answer is worth the threads to find where its kept value ends, and the
// server announces that end.
constexpr qsizetype kLargeValue = 1 << 20;

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

QString serverMethod(const QString& name)
{
    return QString::fromLatin1(kServerClass) + u'.' + name;
}

// Keeps the first 6 bytes of the SHA-256 digest, so a tag is "#" and 12 hex digits. The same id
// gives the same tag, which lets log lines be matched, but two ids could in principle share one.
QString connectionTag(const QString& connectionId)
{
    const QByteArray digest = QCryptographicHash::hash(connectionId.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("#") + QString::fromLatin1(digest.left(6).toHex());
}

QCborMap openMessage(const QString& user, const QString& password, const QString& context,
                     const QString& session, bool pieces)
{
    QCborMap m;
    m.insert(key("op"), QStringLiteral("open"));
    m.insert(key("context"), context);
    m.insert(key("user"), user);
    m.insert(key("password"), password);
    // Optional keys are left out rather than sent empty or false; readOpen() takes a missing key
    // as no session and no pieces.
    if (!session.isEmpty())
        m.insert(key(kSessionKey), session);
    if (pieces)
        m.insert(key(kPiecesKey), true);
    return m;
}

// A missing key reads as an undefined value, so the type checks below catch absent fields as well
// as wrong ones. *error is written only on the paths that return nothing.
std::optional<OpenRequest> readOpen(const QCborMap& message, QString* error)
{
    if (message.value(key("op")).toString() != QLatin1String("open")) {
        *error = QStringLiteral("the first message must open the connection");
        return std::nullopt;
    }
    const QCborValue context = message.value(key("context"));
    const QCborValue user = message.value(key("user"));
    const QCborValue password = message.value(key("password"));
    if (!context.isString() || !user.isString() || !password.isString()) {
        *error = QStringLiteral("the opening needs context, user and password texts");
        return std::nullopt;
    }
    const QCborValue session = message.value(key(kSessionKey));
    if (!session.isUndefined() && !session.isString()) {
        *error = QStringLiteral("the session of an opening must be a text");
        return std::nullopt;
    }
    // An undefined session turns into an empty text here. Only a CBOR true switches pieces on; a
    // number 1 or a text leaves it off without an error.
    return OpenRequest{context.toString(), user.toString(), password.toString(), session.toString(),
                       message.value(key(kPiecesKey)) == QCborValue(true)};
}

QCborMap openAccepted()
{
    QCborMap m;
    m.insert(key("ok"), true);
    return m;
}

QCborMap openRefused(const QString& error)
{
    QCborMap m;
    m.insert(key("ok"), false);
    m.insert(key("error"), error);
    return m;
}

// Only "ok" decides whether the map is an opening's answer. A refusal without an "error" text is
// still accepted and gives an empty message.
std::optional<OpenAnswer> readOpenAnswer(const QCborMap& message)
{
    const QCborValue ok = message.value(key("ok"));
    if (!ok.isBool()) {
        return std::nullopt;
    }
    return OpenAnswer{ok.toBool(), message.value(key("error")).toString()};
}

QCborMap callMessage(const QString& method, const QCborArray& params, const QString& request)
{
    QCborMap m;
    m.insert(key("op"), QStringLiteral("call"));
    m.insert(key("method"), method);
    m.insert(key("params"), params);
    // An empty text would not pass readCall(), which wants a UUID under this key, so a call
    // without an id carries no key at all.
    if (!request.isEmpty()) {
        m.insert(key("request"), request);
    }
    return m;
}

std::optional<CallRequest> readCall(const QCborMap& message, QString* error)
{
    if (message.value(key("op")).toString() != QLatin1String("call")) {
        *error = QStringLiteral("expected a call");
        return std::nullopt;
    }
    const QCborValue method = message.value(key("method"));
    const QCborValue params = message.value(key("params"));
    if (!method.isString() || !params.isArray()) {
        *error = QStringLiteral("a call needs a method text and a parameter array");
        return std::nullopt;
    }
    CallRequest call{method.toString(), params.toArray()};
    const QCborValue request = message.value(key("request"));
    if (!request.isUndefined()) {
        // The server keeps request ids for days: only the agreed form, never arbitrary text.
        // The parser stops after the UUID, so the whole text must be one.
        const QUuid uuid = QUuid::fromString(request.toString());
        // Rebuilt from the parsed UUID, the id is in lower case, so one id sent in either case is
        // stored alike. The comparison below ignores case for that reason, yet refuses braces or
        // trailing characters, since the rebuilt text has neither. A value that is not a text
        // reads as empty, parses to the null UUID and is refused too.
        call.request = uuid.toString(QUuid::WithoutBraces);
        if (!request.isString() || uuid.isNull() ||
            call.request.compare(request.toString(), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("the request id of a call must be a UUID text");
            return std::nullopt;
        }
    }
    return call;
}

QCborMap answerMessage(const QCborArray& params, const QCborValue& result)
{
    QCborMap m;
    m.insert(key("params"), params);
    m.insert(key("result"), result);
    return m;
}

namespace {

// The answer's map around parameter `index`: its start (with the value's length announced when
// `announce`, in the shortest form or in eight bytes for one written later) and its end.
AnswerAround around(const QCborArray& params, qsizetype index, const QCborValue& result,
                    const QCborMap& extra, std::optional<qint64> announce, bool later)
{
    Q_ASSERT(index >= 0 && index < params.size());
    AnswerAround a;
    CborWriter head(a.start);
    // CBOR states the entry count up front, so it has to match what head and tail write together:
    // params, result, the extra keys and perhaps the length. With one extra key and an
    // announcement that is 2 + 1 + 1 = 4.
    head.startMap(quint64(2 + extra.size() + (announce ? 1 : 0)));
    if (announce) {
        // The length has to precede "params", because the reader needs it by the time it reaches
        // the value.
        head.latin1Key(kKeptBytesKey);
        if (later) {
            // Nine bytes are reserved: the type byte and eight for the number. The fixed width
            // lets the length be filled in later without moving anything after it, and lengthAt
            // points just past the type byte.
            char* at = head.extend(9);
            at[0] = char(0x1b); // an unsigned number in eight bytes
            a.lengthAt = head.size() - 8;
            std::memset(at + 1, 0, 8);
        } else {
            head.integer(*announce);
        }
    }
    head.latin1Key("params");
    // The array is declared at full size although the slot at `index` stays unwritten; the value's
    // own bytes fill it between start and end.
    head.startArray(quint64(params.size()));
    CborWriter tail(a.end);
    // Parameters before `index` belong to the start and those after it to the end. For index 1 of
    // 3, parameter 0 goes into head and parameter 2 into tail.
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (i != index)
            (i < index ? head : tail).encoded(params.at(i).toCbor());
    }
    tail.latin1Key("result");
    tail.encoded(result.toCbor());
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        tail.encoded(it.key().toCbor());
        tail.encoded(it.value().toCbor());
    }
    head.finish();
    tail.finish();
    return a;
}

} // namespace

// The 0 passed on is never written out. It only makes the announcement present, so that it is
// counted in the map and its eight bytes are reserved.
AnswerAround answerAround(const QCborArray& params, qsizetype index, const QCborValue& result,
                          const QCborMap& extra)
{
    return around(params, index, result, extra, 0, true);
}

ByteChain answerFrame(const QCborArray& params, qsizetype index, ByteChain encoded, const QCborValue& result,
                      const QCborMap& extra)
{
    // Measured before anything is joined on, as the announcement covers the value alone. A value
    // of exactly 1048576 bytes is announced, one byte less is not.
    const bool announced = encoded.size() >= kLargeValue;
    AnswerAround a = around(params, index, result, extra,
                            announced ? std::optional<qint64>(encoded.size()) : std::nullopt, false);
    // Room for the frame header comes first, as zeros until the final size is known.
    QByteArray start(kFrameHeaderSize, '\0');
    start += a.start;
    QByteArray& end = a.end;
    if (encoded.isEmpty()) {
        encoded.append(std::move(start));
    } else {
        // The piece is changed directly, so the chain has to be told by how much it grew; the
        // length in the header is taken from the chain's size.
        encoded.first().prepend(start);
        encoded.grew(start.size());
    }
    // One piece, one send: the end joins the last piece unless that would copy a large one.
    QByteArray& last = encoded.last();
    // The end is also joined to a large piece when its spare capacity holds it, since appending
    // then needs no reallocation. A 2 MiB piece without room is left alone and the end becomes a
    // new piece.
    if (last.size() < kJoinedBelow || last.capacity() - last.size() >= end.size()) {
        last.append(end);
        encoded.grew(end.size());
    } else {
        encoded.append(std::move(end));
    }
    // Done last, because both joins above change the size. The length is big-endian and does not
    // count the header itself.
    qToBigEndian<quint32>(quint32(encoded.size() - kFrameHeaderSize), encoded.first().data());
    return encoded;
}

QCborMap errorAnswer(const QString& text)
{
    QCborMap m;
    m.insert(key("error"), text);
    return m;
}

// An "error" key wins over everything else in the map, even beside valid params and result.
CallAnswer readAnswer(const QCborMap& message)
{
    const QCborValue error = message.value(key("error"));
    if (!error.isUndefined()) {
        throw ServerError(error.isString() ? error.toString()
                                           : QStringLiteral("the server reported an error"));
    }
    const QCborValue params = message.value(key("params"));
    const QCborValue result = message.value(key("result"));
    if (!params.isArray() || !(result.isInteger() || result.isString())) {
        throw WireError(QStringLiteral("the server's answer is malformed"));
    }
    // A missing "admitted" key means still admitted; only an explicit false sets notAdmitted.
    return CallAnswer{params.toArray(), result, message.value(key(kSessionKey)).toString(),
                      message.value(key(kAdmittedKey)) == QCborValue(false)};
}

namespace {

// The next value of an answer: the plain scalars read here, anything else by Qt from its bytes.
QCborValue answerValue(CborReader& r, const QByteArray& body)
{
    const qsizetype begin = r.offset();
    try {
        switch (r.next()) {
        case CborReader::Kind::Unsigned:
        case CborReader::Kind::Negative:
            return QCborValue(r.integer());
        case CborReader::Kind::Text:
            return QCborValue(r.text());
        case CborReader::Kind::Simple:
            if (r.nextIsNull()) {
                r.null();
                return QCborValue(nullptr);
            }
            return QCborValue(r.boolean());
        default:
            break;
        }
    } catch (const CborReader::Unsupported&) {
    }
    // The attempt above may have stopped in the middle of the value, so reading restarts at its
    // first byte. skip() finds where the value ends, and Qt decodes just that range.
    r = CborReader(body, begin);
    r.skip();
    return QCborValue::fromCbor(reinterpret_cast<const quint8*>(body.constData()) + begin,
                                r.offset() - begin);
}

} // namespace

// Tries a quick pass over the bytes first and falls back to decodeMessage() when that pass meets
// something unsupported or does not end exactly at the body's end. Both ways finish in
// readAnswer(), so the checks and the exceptions for error answers are the same. *kept is left as
// it was when there is no parameter `keep`.
CallAnswer readAnswerBody(const QByteArray& body, qsizetype keep, EncodedValue* kept)
{
    std::optional<QCborMap> message;
    try {
        CborReader r(body);
        QCborMap m;
        qint64 announced = -1; // the kept value's length, when the answer says it first
        for (quint64 n = r.mapLength(); n > 0; --n) {
            const QByteArrayView name = r.textBytes();
            // The announced length serves this pass alone and does not enter the map.
            if (name == kKeptBytesKey) {
                announced = r.integer();
                continue;
            }
            if (name != "params") {
                const QString key = QString::fromUtf8(name);
                m.insert(key, answerValue(r, body));
                continue;
            }
            QCborArray params;
            const quint64 count = r.arrayLength();
            for (quint64 i = 0; i < count; ++i) {
                if (qsizetype(i) == keep) {
                    // Only a length that fits the remaining bytes is used for the jump. With 60
                    // bytes left, 60 is taken, while 61 falls through to skip().
                    const qsizetype begin = r.offset();
                    // A wrong length leaves the rest unreadable, and the general way below takes
                    // over; unannounced, a large packet's rows are passed over on several threads.
                    if (announced > 0 && announced <= body.size() - begin)
                        r = CborReader(body, begin + qsizetype(announced));
                    else
                        r.skip(body.size() < kLargeValue ? 1u : partThreads());
                    *kept = EncodedValue(body, begin, r.offset() - begin);
                    // The null keeps the later parameters at their own indexes.
                    params.append(QCborValue(nullptr));
                } else {
                    params.append(answerValue(r, body));
                }
            }
            m.insert(QLatin1String("params"), params);
        }
        // Bytes left over after the map mean that a length was wrong or the body holds more than
        // one value, so the result of this pass is dropped.
        if (r.atEnd())
            message = std::move(m);
    } catch (const CborReader::Unsupported&) {
    }
    if (!message) {
        // The general way for anything else, which also says what is wrong.
        QString error;
        message = decodeMessage(body, &error);
        if (!message)
            throw WireError(QStringLiteral("bad answer from the server: %1").arg(error));
        CallAnswer answer = readAnswer(*message);
        if (keep < answer.params.size()) {
            // Here the value has been built already, so it is encoded again and *kept gets a
            // buffer of its own, replacing whatever the quick pass may have stored.
            const QByteArray value = answer.params.at(keep).toCbor();
            *kept = EncodedValue(value, 0, value.size());
            answer.params[keep] = QCborValue(nullptr);
        }
        return answer;
    }
    return readAnswer(*message);
}

} // namespace zd
