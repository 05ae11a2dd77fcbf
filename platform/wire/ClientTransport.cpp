/*
 * Runs request and answer exchanges over a single stream, one at a time under a mutex. Opening
 * makes the stream, sends the opening message and waits for its answer; both forms of call go
 * through exchange(), which sends a frame, reads the whole answer body and hands it to the reader
 * the caller chose. An operation fixes one deadline at its start and passes it down to its reads
 * and writes. An answer body comes either behind its length or in pieces to be joined and patched.
 * A wire failure drops the stream, after which a new open is needed.
 */
#include "platform/wire/ClientTransport.h"

#include "platform/data/Pages.h"
#include "platform/wire/TcpStream.h"
#include "platform/wire/WireError.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace zd {

namespace {

Deadline after(qint64 milliseconds)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

} // namespace

ClientTransport::ClientTransport()
    : ClientTransport(
          [](const QString& host, quint16 port, Deadline deadline) -> std::unique_ptr<ByteStream> {
              return TcpStream::connect(host, port, deadline);
          })
{
}

ClientTransport::ClientTransport(StreamFactory factory) : factory_(std::move(factory)) {}

ClientTransport::~ClientTransport() = default;

void ClientTransport::open(const QString& host, quint16 port, const QString& user, const QString& password,
                           const QString& session)
{
    std::lock_guard lock(mutex_);
    drop();
    const Deadline deadline = after(connectTimeout_);
    stream_ = factory_(host, port, deadline);
    try {
        // This transport takes answers in pieces.
        send(openMessage(user, password, kContext, session, true), deadline);
        const std::optional<OpenAnswer> answer = readOpenAnswer(receive(deadline));
        if (!answer) {
            throw WireError(QStringLiteral("the server's answer to the opening is malformed"));
        }
        if (!answer->ok) {
            throw WireError(answer->error.isEmpty() ? QStringLiteral("the server refused the connection")
                                                    : answer->error);
        }
    } catch (...) {
        drop();
        throw;
    }
    // Set only once the server has accepted: isOpen() reads it without the mutex, so it must not
    // turn true while the opening is undecided.
    open_ = true;
}

CallAnswer ClientTransport::call(const QString& method, const QCborArray& params, const QString& request)
{
    return exchange(method, params, request, [](const QByteArray& body) {
        QString error;
        const std::optional<QCborMap> message = decodeMessage(body, &error);
        if (!message) {
            throw WireError(QStringLiteral("bad answer from the server: %1").arg(error));
        }
        return readAnswer(*message);
    });
}

CallAnswer ClientTransport::call(const QString& method, const QCborArray& params, const QString& request,
                                 qsizetype keep, EncodedValue* kept)
{
    return exchange(method, params, request,
                    [keep, kept](const QByteArray& body) { return readAnswerBody(body, keep, kept); });
}

CallAnswer ClientTransport::exchange(const QString& method, const QCborArray& params, const QString& request,
                                     const std::function<CallAnswer(const QByteArray&)>& read)
{
    std::lock_guard lock(mutex_);
    if (!stream_) {
        throw WireError(QStringLiteral("not connected to the server"));
    }
    const Deadline deadline = after(callTimeout_);
    QByteArray body;
    // A failure here can leave half a message sent or half an answer unread. Kept open, the stream
    // would give the next call the rest of this answer, so any exception drops it.
    try {
        send(callMessage(method, params, request), deadline);
        body = receiveBody(deadline);
    } catch (...) {
        drop();
        throw;
    }
    // The body is read in full by now, so the stream stands at the start of the next frame. Only a
    // WireError drops it; any other exception passes with the connection kept.
    try {
        CallAnswer result = read(body);
        if (result.params.size() != params.size()) {
            throw WireError(QStringLiteral("the server answered %1 parameters for %2 sent")
                                .arg(result.params.size())
                                .arg(params.size()));
        }
        return result;
    } catch (const WireError&) {
        drop();
        throw;
    }
}

void ClientTransport::close()
{
    // Waits for a call in progress, since exchange() holds the mutex until it has its answer or
    // fails.
    std::lock_guard lock(mutex_);
    drop();
}

// The caller holds the mutex.
void ClientTransport::drop()
{
    open_ = false;
    stream_.reset();
}

void ClientTransport::send(const QCborMap& message, Deadline deadline)
{
    const std::optional<QByteArray> frame = encodeFrame(message, frameLimit_);
    if (!frame) {
        throw WireError(
            QStringLiteral("the message is over the frame limit of %1 bytes").arg(frameLimit_.load()));
    }
    stream_->writeAll(frame->constData(), frame->size(), deadline);
}

QCborMap ClientTransport::receive(Deadline deadline)
{
    const QByteArray body = receiveBody(deadline);
    QString error;
    std::optional<QCborMap> message = decodeMessage(body, &error);
    if (!message) {
        throw WireError(QStringLiteral("bad answer from the server: %1").arg(error));
    }
    return *message;
}

QByteArray ClientTransport::receiveBody(Deadline deadline)
{
    for (;;) {
        const quint32 length = read32(deadline);
        // Tested before the limit, because the marker 0xffffffff would otherwise read as a length
        // of about 4 GB.
        if (length == kFrameInPieces) {
            bool voided = false;
            QByteArray body = receivePieces(deadline, &voided);
            if (voided)
                continue; // the answer follows
            return body;
        }
        if (qint64(length) > answerLimit_) {
            throw WireError(
                QStringLiteral("the server's answer of %1 bytes is over the answer limit").arg(length));
        }
        QByteArray body(qsizetype(length), Qt::Uninitialized);
        prefaultPages(body.data(), body.size());
        readExactly(body.data(), body.size(), deadline);
        return body;
    }
}

// Joins the pieces in order: lengths 3, 5 and 0 give a body of 8 bytes, the second piece read in
// at offset 3. The patches then overwrite places in the joined body.
QByteArray ClientTransport::receivePieces(Deadline deadline, bool* voided)
{
    QByteArray body;
    for (;;) {
        const quint32 length = read32(deadline);
        if (length == 0)
            break;
        // Checked before the length bound, which this marker exceeds. The pieces read so far are
        // discarded.
        if (length == kVoidPieces) {
            *voided = true;
            return {};
        }
        const qsizetype at = body.size();
        if (length > kLongestPiece || qint64(at) + length > answerLimit_) {
            throw WireError(QStringLiteral("the server's answer is over the answer limit"));
        }
        // Grown by halves at least: a large buffer is moved by the system's page tables, not copied.
        const qsizetype size = at + qsizetype(length);
        // A capacity of 100 MB that must hold 101 MB grows to 150 MB, so many small pieces cause
        // few reallocations.
        if (size > body.capacity())
            body.reserve(std::max(size, body.capacity() + body.capacity() / 2));
        body.resize(size);
        prefaultPages(body.data() + at, length);
        readExactly(body.data() + at, length, deadline);
    }
    const quint32 patches = read32(deadline);
    if (patches > kMostPatches) {
        throw WireError(QStringLiteral("the server's answer is malformed"));
    }
    for (quint32 i = 0; i < patches; ++i) {
        char patch[12];
        readExactly(patch, sizeof patch, deadline);
        const quint32 offset = qFromBigEndian<quint32>(patch);
        // All 8 bytes must fall inside the body: for 20 bytes the last valid offset is 12. The sum
        // is made in 64 bits so that it cannot wrap.
        if (qint64(offset) + 8 > body.size()) {
            throw WireError(QStringLiteral("the server's answer is malformed"));
        }
        // The number stays big-endian as received, which is the byte order CBOR uses.
        std::memcpy(body.data() + offset, patch + 4, 8);
    }
    return body;
}

quint32 ClientTransport::read32(Deadline deadline)
{
    char bytes[4];
    readExactly(bytes, 4, deadline);
    return qFromBigEndian<quint32>(bytes);
}

void ClientTransport::readExactly(char* data, qsizetype size, Deadline deadline)
{
    // readSome() may give fewer bytes than asked, so this repeats under the same deadline. A size
    // of 0 reads nothing, as for an empty body.
    while (size > 0) {
        const qsizetype n = stream_->readSome(data, size, deadline);
        if (n == 0) {
            throw WireError(QStringLiteral("the server closed the connection"));
        }
        data += n;
        size -= n;
    }
}

} // namespace zd
