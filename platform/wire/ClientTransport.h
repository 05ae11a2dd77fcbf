#pragma once

#include "platform/wire/ByteStream.h"
#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"

#include <QCborArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace zd {

// The client's one connection to the server. Any thread may call it; calls run one at a
// time and block until the answer or the time limit. Every WireError leaves the transport
// closed (isOpen() false), so the caller can open it again; a ServerError leaves it open.
class ClientTransport
{
public:
    using StreamFactory =
        std::function<std::unique_ptr<ByteStream>(const QString& host, quint16 port, Deadline)>;

    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{5000};
    static constexpr std::chrono::milliseconds kDefaultCallTimeout{120000};

    // Plain TCP, or the streams a factory makes (an encrypting layer, a test double).
    ClientTransport();
    explicit ClientTransport(StreamFactory factory);
    ~ClientTransport();

    ClientTransport(const ClientTransport&) = delete;
    ClientTransport& operator=(const ClientTransport&) = delete;

    // Settable at any time; they apply from the next open or call.
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout.count(); }
    void setCallTimeout(std::chrono::milliseconds timeout) { callTimeout_ = timeout.count(); }
    // The longest message sent; a server takes no longer one than kDefaultFrameLimit by default.
    void setFrameLimit(qint64 bytes) { frameLimit_ = bytes; }
    // The longest answer taken from the server: far longer than a message, since a report's rows
    // may be; the connection is to the shop's own server, and the bound still keeps memory safe.
    void setAnswerLimit(qint64 bytes) { answerLimit_ = bytes; }

    // Connects and sends the opening; the connect time limit covers both. Closes any
    // connection that was open. Raises WireError when the server cannot be reached or refuses.
    // A non-empty `session` presents the secret of the run's login, so it goes on admitted.
    void open(const QString& host, quint16 port, const QString& user, const QString& password,
              const QString& session = {});
    // method as on the wire, e.g. serverMethod("EchoString"); params in declaration order;
    // a non-empty request id travels with the call.
    CallAnswer call(const QString& method, const QCborArray& params, const QString& request = {});
    // The same with parameter `keep` of the answer left as its CBOR bytes in *kept (null in the
    // answer), for a value too large to build twice, such as a query's packet.
    CallAnswer call(const QString& method, const QCborArray& params, const QString& request, qsizetype keep,
                    EncodedValue* kept);
    void close();
    bool isOpen() const { return open_; }

private:
    void send(const QCborMap& message, Deadline deadline);
    QCborMap receive(Deadline deadline);
    QByteArray receiveBody(Deadline deadline);
    // The body of a frame in pieces, after its header; empty with *voided when the frame was voided.
    QByteArray receivePieces(Deadline deadline, bool* voided);
    quint32 read32(Deadline deadline);
    CallAnswer exchange(const QString& method, const QCborArray& params, const QString& request,
                        const std::function<CallAnswer(const QByteArray&)>& read);
    void readExactly(char* data, qsizetype size, Deadline deadline);
    void drop();

    StreamFactory factory_;
    std::atomic<qint64> connectTimeout_{kDefaultConnectTimeout.count()};
    std::atomic<qint64> callTimeout_{kDefaultCallTimeout.count()};
    std::atomic<qint64> frameLimit_{kDefaultFrameLimit};
    std::atomic<qint64> answerLimit_{kDefaultAnswerLimit};
    std::atomic<bool> open_{false};
    std::mutex mutex_;
    std::unique_ptr<ByteStream> stream_;
};

} // namespace zd
