#include "platform/devices/RawPrinterBackends.h"

#include "platform/wire/TcpStream.h"
#include "platform/wire/WireError.h"

#include <QUrl>

namespace zd::rawprinter {

namespace {

// How long a closed document waits for the printer to close its side.
constexpr int kCloseWaitMs = 10000;

Deadline after(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// The printer's own end of the document is the end of the connection, so the connection is
// made when the printer is opened and closed when the document ends.
class SocketPrinter : public RawPrinter
{
public:
    SocketPrinter(const QString& name, std::unique_ptr<TcpStream> stream)
        : RawPrinter(name), m_stream(std::move(stream))
    {
    }
    ~SocketPrinter() override { abandonOpenDocument(); }

protected:
    bool doBegin(const QString&) override { return true; }

    bool doWrite(const QByteArray& bytes) override
    {
        try {
            m_stream->writeAll(bytes.constData(), bytes.size(), after(kWriteTimeoutMs));
            return true;
        } catch (const WireError& e) {
            m_stream.reset();
            return fail(e.message());
        }
    }

    bool doEnd() override
    {
        // Closing while the printer's status bytes lie unread would reset the connection and
        // could drop what is still queued: send the end, read until the printer closes, then close.
        try {
            m_stream->shutdownWrite();
        } catch (const WireError& e) {
            m_stream.reset();
            return fail(e.message());
        }
        const Deadline limit = after(kCloseWaitMs);
        try {
            char sink[512];
            while (m_stream->readSome(sink, sizeof sink, limit) > 0) {
            }
        } catch (const WireError& e) {
            // A printer that keeps its side open past the limit has had every byte and the end.
            if (std::chrono::steady_clock::now() < limit) {
                m_stream.reset();
                return fail(e.message());
            }
        }
        m_stream.reset();
        return true;
    }

    void doAbandon() override { m_stream.reset(); }

private:
    std::unique_ptr<TcpStream> m_stream;
};

} // namespace

std::unique_ptr<RawPrinter> openSocket(const QString& name, QString* error)
{
    const QUrl url(name, QUrl::StrictMode);
    const QString path = url.path();
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        (!path.isEmpty() && path != "/") || url.hasQuery() || url.hasFragment()) {
        *error = QStringLiteral("not a network printer address: ") + name;
        return nullptr;
    }
    const int port = url.port(kDefaultSocketPort);
    if (port <= 0) {
        *error = QStringLiteral("not a network printer address: ") + name;
        return nullptr;
    }
    try {
        auto stream = TcpStream::connect(url.host(), quint16(port), after(RawPrinter::kConnectTimeoutMs));
        return std::make_unique<SocketPrinter>(name, std::move(stream));
    } catch (const WireError& e) {
        *error = e.message();
        return nullptr;
    }
}

} // namespace zd::rawprinter
