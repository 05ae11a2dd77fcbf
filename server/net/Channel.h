#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace zd::server {

// One connection's bytes as the server's loop and its workers see them: a plain socket or TLS
// over it. Not thread-safe: its user keeps it to one thread at a time. The descriptor stays the
// caller's.
class Channel
{
public:
    // receive()'s answer when nothing can be read now: wait until the socket is readable.
    static constexpr qsizetype kAgain = -2;
    enum class Handshake
    {
        Done,
        WantRead,
        WantWrite,
        Failed
    };

    virtual ~Channel() = default;
    // Plain channels are done at once; *error says why one failed.
    virtual Handshake handshake(QString* error) = 0;
    // 1..size bytes, 0 when the peer closed, kAgain, or -1 when the connection broke.
    virtual qsizetype receive(char* data, qsizetype size) = 0;
    // What the socket takes now without waiting; -1 once the connection is broken.
    virtual qsizetype sendSome(const char* data, qsizetype size) = 0;
    // Whether the peer has closed its end or the connection broke, bytes not yet read or not.
    // Touches no state of the channel: any thread may ask while another one uses it.
    virtual bool peerGone() const = 0;
    // Bytes already taken from the socket and not yet returned by receive(): no readiness
    // notice comes for them.
    virtual bool hasPending() const = 0;
};

class TlsContext;

std::unique_ptr<Channel> plainChannel(int fd);
std::unique_ptr<Channel> tlsChannel(const TlsContext& context, int fd);

// The server's certificate and key, shared by every connection.
class TlsContext
{
public:
    // Loads the PEM certificate (chain) and key; nothing, and *error, when they do not fit.
    static std::shared_ptr<TlsContext> load(const QString& certificatePath, const QString& keyPath,
                                            QString* error);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    void* native() const { return context_; } // SSL_CTX*

private:
    explicit TlsContext(void* context) : context_(context) {}
    void* context_;
};

// Makes a private key and a self-signed certificate for this machine's name, valid ten years,
// unless both files exist. The key file is readable by its owner only. False and *error on failure.
bool ensureSelfSignedCertificate(const QString& certificatePath, const QString& keyPath, QString* error);

} // namespace zd::server
