#pragma once

#include "platform/wire/ByteStream.h"

#include <QString>
#include <functional>
#include <memory>

namespace zd {

class TcpStream;

// What the client knows of a server's certificate to decide whether it trusts it.
struct PeerCertificate
{
    QString fingerprint; // SHA-256 of the DER form, "AB:CD:..."
    QByteArray pem;
};

// The SHA-256 fingerprint of the first certificate in PEM text or a PEM file; empty when none.
QString certificateFingerprint(const QByteArray& pem);
QString certificateFileFingerprint(const QString& path);

// OpenSSL writes to its socket with write(), which raises SIGPIPE when the peer has gone; a
// program speaking TLS ignores that signal and takes the error instead. Once per process.
void ignoreBrokenPipes();

// How a client checks the server it reached.
struct TlsTrust
{
    // A CA bundle: the chain and the server's name are checked by it, and `pinned` is not asked.
    QString caFile;
    // Asked with the server's certificate after the handshake; raises WireError to refuse.
    std::function<void(const PeerCertificate&)> pinned;
};

// TLS 1.3 over a TCP connection, every wait bounded by the caller's deadline as TcpStream's are,
// so whichever thread calls it may use it (a QSslSocket belongs to the thread that made it).
class TlsStream : public ByteStream
{
public:
    // Connects, shakes hands and checks the server as trust says; raises WireError.
    static std::unique_ptr<TlsStream> connect(const QString& host, quint16 port, const TlsTrust& trust,
                                              Deadline deadline);
    ~TlsStream() override;

    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    void writeAll(const char* data, qsizetype size, Deadline deadline) override;
    qsizetype readSome(char* data, qsizetype size, Deadline deadline) override;

private:
    struct Private;
    explicit TlsStream(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d_;
};

} // namespace zd
