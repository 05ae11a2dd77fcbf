/*
 * Carries a connection's bytes over a non-blocking socket, bare or through OpenSSL, behind one
 * interface, and prepares the certificate that TLS needs. At start-up
 * ensureSelfSignedCertificate() can create the key pair, then TlsContext::load() builds the
 * settings from which tlsChannel() makes a channel for each accepted socket. Both kinds of channel
 * turn the outcomes of the system or of OpenSSL into the same results: a byte count, kAgain, 0 for
 * a closed peer, -1 for a broken connection. Neither closes its descriptor, so the owner destroys
 * the channel first and closes afterwards, as Server::Link does.
 */
#include "server/net/Channel.h"

#include "platform/wire/OpenSslSupport.h"
#include "platform/wire/TlsStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd::server {

namespace {

// The end of the peer's stream has arrived (or the connection broke), whatever is still unread.
bool peerHasClosed(int fd)
{
    // The timeout of zero makes this a look, not a wait. POLLRDHUP has to be asked for; POLLHUP
    // and POLLERR are reported unasked.
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Keeps no bytes between calls, so the socket's own readiness tells everything and hasPending() is
// plainly false.
class PlainChannel : public Channel
{
public:
    explicit PlainChannel(int fd) : fd_(fd) {}

    Handshake handshake(QString*) override { return Handshake::Done; }

    qsizetype receive(char* data, qsizetype size) override
    {
        for (;;) {
            const ssize_t n = ::recv(fd_, data, size_t(size), 0);
            // Zero is the peer's orderly end. The size must therefore be above 0, as an empty
            // buffer would give the same answer.
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? kAgain : -1;
        }
    }

    qsizetype sendSome(const char* data, qsizetype size) override
    {
        qsizetype sent = 0;
        while (sent < size) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error, and so into -1, where
            // SIGPIPE would by default end the process.
            const ssize_t n = ::send(fd_, data + sent, size_t(size - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            else
                return -1;
        }
        return sent;
    }

    bool peerGone() const override { return peerHasClosed(fd_); }

    bool hasPending() const override { return false; }

private:
    int fd_;
};

// OpenSSL on the non-blocking socket: its WANT_READ and WANT_WRITE become the loop's waits.
class TlsChannel : public Channel
{
public:
    TlsChannel(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
    ~TlsChannel() override { SSL_free(ssl_); }

    Handshake handshake(QString* error) override
    {
        // Called again after each wait: SSL_accept() resumes where it stopped, and a finished
        // handshake is answered without touching the socket.
        if (SSL_is_init_finished(ssl_))
            return Handshake::Done;
        const int rc = SSL_accept(ssl_);
        if (rc == 1)
            return Handshake::Done;
        switch (SSL_get_error(ssl_, rc)) {
        case SSL_ERROR_WANT_READ:
            return Handshake::WantRead;
        case SSL_ERROR_WANT_WRITE:
            return Handshake::WantWrite;
        default:
            *error = zd::openSslErrorText();
            return Handshake::Failed;
        }
    }

    qsizetype receive(char* data, qsizetype size) override
    {
        for (;;) {
            size_t read = 0;
            const int rc = SSL_read_ex(ssl_, data, size_t(size), &read);
            if (rc == 1)
                return qsizetype(read);
            switch (SSL_get_error(ssl_, rc)) {
            case SSL_ERROR_WANT_READ:
                return kAgain;
            case SSL_ERROR_WANT_WRITE:
                // Only a post-handshake message makes a read write; the socket's buffer has room
                // for it all but at once, so a short wait here beats a wake-up path of its own.
                if (!waitWritable())
                    return -1;
                continue;
            // The peer's close_notify, or its bare end of stream, which
            // SSL_OP_IGNORE_UNEXPECTED_EOF in load() makes look the same.
            case SSL_ERROR_ZERO_RETURN:
                return 0;
            default:
                // The error queue belongs to the thread, not the connection: entries left here
                // could mislead the next SSL_get_error() on another session.
                ERR_clear_error();
                return -1;
            }
        }
    }

    qsizetype sendSome(const char* data, qsizetype size) override
    {
        qsizetype sent = 0;
        while (sent < size) {
            size_t written = 0;
            // With partial writes on, a call may succeed after a single record of at most 16384
            // bytes. Of 40000 bytes, a socket that fills after the first record leaves sent at
            // 16384. The caller must then offer the remaining 23616 bytes again, unchanged from
            // that point, because OpenSSL may already hold the next record encrypted.
            const int rc = SSL_write_ex(ssl_, data + sent, size_t(size - sent), &written);
            if (rc == 1) {
                sent += qsizetype(written);
                continue;
            }
            const int error = SSL_get_error(ssl_, rc);
            if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ)
                break;
            ERR_clear_error();
            return -1;
        }
        return sent;
    }

    // Not from the bytes waiting: after a client's close they are its close_notify, which only
    // TLS itself could tell from a next request, and reading them is its owner's.
    bool peerGone() const override { return peerHasClosed(fd_); }

    // Counts records read but not yet processed too, which SSL_pending() would leave out.
    bool hasPending() const override { return SSL_has_pending(ssl_) == 1; }

private:
    bool waitWritable() const
    {
        pollfd p{fd_, POLLOUT, 0};
        // After a second without room receive() gives up and reports the connection as broken.
        return ::poll(&p, 1, 1000) == 1;
    }

    SSL* ssl_;
    int fd_;
};

// Replaces the file's content. The mode is narrowed before the write, so the key's bytes do not
// lie in a file that is still open to others; a short write counts as failure.
bool writePrivateFile(const QString& path, const QByteArray& bytes, mode_t mode, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        *error =
            QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The mode of open() applies only to a new file; an old one left wider is narrowed.
    const bool ok =
        ::fchmod(fd, mode) == 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    if (!ok)
        *error = QStringLiteral("cannot write %1").arg(path);
    return ok;
}

// Gives the key writer the same two-argument shape as PEM_write_bio_X509, so pemText() can take
// either. No cipher or passphrase is passed, so load() reads the key back without asking for one.
int writeKey(BIO* out, EVP_PKEY* key)
{
    return PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
}

} // namespace

std::unique_ptr<Channel> plainChannel(int fd)
{
    return std::make_unique<PlainChannel>(fd);
}

std::unique_ptr<Channel> tlsChannel(const TlsContext& context, int fd)
{
    // SSL_new() takes its own reference to the SSL_CTX, so a channel may outlive the TlsContext it
    // came from. SSL_set_fd() leaves the descriptor open when the SSL is freed.
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context.native()));
    if (!ssl || !SSL_set_fd(ssl, fd)) {
        SSL_free(ssl);
        ERR_clear_error();
        return nullptr;
    }
    return std::make_unique<TlsChannel>(ssl, fd);
}

std::shared_ptr<TlsContext> TlsContext::load(const QString& certificatePath, const QString& keyPath,
                                             QString* error)
{
    zd::ignoreBrokenPipes();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The failures below leave through here, so the context is freed exactly once; SSL_CTX_free()
    // also accepts the null of a failed SSL_CTX_new().
    auto fail = [&](const QString& what) {
        *error = what + QStringLiteral(": ") + zd::openSslErrorText();
        SSL_CTX_free(context);
        return nullptr;
    };
    if (!context || !SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION))
        return fail(QStringLiteral("TLS cannot start"));
    if (SSL_CTX_use_certificate_chain_file(context, QFile::encodeName(certificatePath).constData()) != 1)
        return fail(QStringLiteral("cannot read the certificate %1").arg(certificatePath));
    if (SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(keyPath).constData(), SSL_FILETYPE_PEM) != 1)
        return fail(QStringLiteral("cannot read the key %1").arg(keyPath));
    if (SSL_CTX_check_private_key(context) != 1)
        return fail(
            QStringLiteral("the key %1 does not belong to the certificate %2").arg(keyPath, certificatePath));
    // Writes from a worker may be cut short and finished later by the loop from a moved buffer.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // The client reconnects with a full handshake; tickets would only cost a write per connection.
    SSL_CTX_set_num_tickets(context, 0);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    // From here the object owns the context. Its constructor is private, which rules out
    // make_shared().
    return std::shared_ptr<TlsContext>(new TlsContext(context));
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

bool ensureSelfSignedCertificate(const QString& certificatePath, const QString& keyPath, QString* error)
{
    // Only existence is checked; whether the two belong together is found by load(). If just one
    // is there, both are made anew, since a fresh certificate fits only its own key.
    if (QFileInfo::exists(certificatePath) && QFileInfo::exists(keyPath))
        return true;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // Frees both objects on every way out. An empty what leaves *error alone, so the text from
    // writePrivateFile() survives.
    auto done = [&](bool ok, const QString& what = {}) {
        if (!ok && !what.isEmpty())
            *error = what + QStringLiteral(": ") + zd::openSslErrorText();
        X509_free(certificate);
        EVP_PKEY_free(key);
        return ok;
    };
    if (!key || !certificate)
        return done(false, QStringLiteral("cannot make a key"));
    const QByteArray host = QHostInfo::localHostName().toUtf8();
    const QByteArray commonName = host.isEmpty() ? QByteArrayLiteral("localhost") : host;
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the serial stays within 16 bytes in DER, which would otherwise put a
    // zero byte before it to keep it positive.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    X509_NAME* name = X509_get_subject_name(certificate);
    const QByteArray altNames = "DNS:" + commonName + ",DNS:localhost,IP:127.0.0.1,IP:::1";
    X509V3_CTX v3{};
    X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* san = nullptr;
    // The chain stops at the first step that fails. Version 2 is the encoding of X.509 v3, which
    // extensions require. The start lies an hour back for clients whose clocks run behind; the end
    // is 315360000 seconds ahead, or 3650 days. Issuer and subject are the same name, as a
    // self-signed certificate needs. Signing comes last because the signature covers all the
    // fields set before it.
    const bool made = X509_set_version(certificate, 2) && number &&
                      BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) &&
                      X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) &&
                      X509_gmtime_adj(X509_getm_notAfter(certificate), 10L * 365 * 86400) &&
                      X509_NAME_add_entry_by_txt(
                          name, "CN", MBSTRING_UTF8,
                          reinterpret_cast<const unsigned char*>(commonName.constData()), -1, -1, 0) &&
                      X509_set_issuer_name(certificate, name) && X509_set_pubkey(certificate, key) &&
                      (san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, altNames.constData())) &&
                      X509_add_ext(certificate, san, -1) && X509_sign(certificate, key, EVP_sha256());
    // X509_add_ext() stored a copy, so this one is freed on success too; it is still null if an
    // earlier step failed.
    X509_EXTENSION_free(san);
    BN_free(number);
    if (!made)
        return done(false, QStringLiteral("cannot make a certificate"));
    const QByteArray keyPem = zd::pemText(key, writeKey);
    const QByteArray certificatePem = zd::pemText(certificate, PEM_write_bio_X509);
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    QDir().mkpath(QFileInfo(certificatePath).absolutePath());
    // The key first: a certificate without its key would be taken for a pair next time.
    return done(!keyPem.isEmpty() && !certificatePem.isEmpty() &&
                writePrivateFile(keyPath, keyPem, 0600, error) &&
                writePrivateFile(certificatePath, certificatePem, 0644, error));
}

} // namespace zd::server
