/*
 * Runs a TLS 1.3 client connection over a TcpStream and computes certificate fingerprints. The
 * server is judged in one of two ways: with a CA file, OpenSSL checks the chain and the host name
 * during the handshake; without one, the handshake accepts the certificate and the caller's
 * `pinned` function receives it before the stream is handed out. OpenSSL works on the TcpStream's
 * non-blocking descriptor, so the handshake, reads and writes are loops that retry after waitFor()
 * has waited for what OpenSSL needs. One deadline covers both the TCP connection and the
 * handshake.
 */
#include "platform/wire/TlsStream.h"

#include "platform/wire/OpenSslSupport.h"
#include "platform/wire/TcpStream.h"
#include "platform/wire/WireError.h"

#include <QFile>
#include <arpa/inet.h>
#include <csignal>
#include <mutex>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>

namespace zd {

namespace {

// SHA-256 over the certificate's DER form, as upper-case hex pairs with colons: 32 bytes give 95
// characters. Empty when the digest cannot be made.
QString fingerprintOf(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!X509_digest(certificate, EVP_sha256(), digest, &length))
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex(':').toUpper());
}

// connect() asks this twice, as an address is neither sent as a server name nor checked like one.
// The IPv6 structure is large enough for the result of either parse.
bool isIpAddress(const QByteArray& host)
{
    in6_addr any{};
    return ::inet_pton(AF_INET, host.constData(), &any) == 1 ||
           ::inet_pton(AF_INET6, host.constData(), &any) == 1;
}

} // namespace

// OpenSSL writes to the socket itself, without the MSG_NOSIGNAL that TcpStream uses, so a broken
// connection would raise SIGPIPE. The setting holds for the whole process and is made once; a
// handler installed afterwards stays in place.
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Takes the first certificate in the text; empty when none can be read.
QString certificateFingerprint(const QByteArray& pem)
{
    BIO* in = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* certificate = in ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(in);
    if (!certificate) {
        // Errors left in this thread's queue would confuse the next SSL_get_error() or show up as
        // the reason of an unrelated failure.
        ERR_clear_error();
        return {};
    }
    const QString fingerprint = fingerprintOf(certificate);
    X509_free(certificate);
    return fingerprint;
}

QString certificateFileFingerprint(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 1 MiB, so a wrong path to a huge file does not load it whole.
    return certificateFingerprint(file.read(1024 * 1024));
}

struct TlsStream::Private
{
    // Members are destroyed after the destructor's body, so the SSL object is freed before the
    // socket closes. SSL_set_fd() does not hand over the descriptor, so it is closed once, by
    // TcpStream.
    std::unique_ptr<TcpStream> tcp;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;

    ~Private()
    {
        // No close_notify: the frames say where a message ends, and the server takes a silent
        // end of the connection for a client that has gone, as it did before TLS.
        SSL_free(ssl);
        SSL_CTX_free(context);
    }

    // Waits for what OpenSSL asked for; false for any other outcome, with *error set.
    bool waitFor(int result, Deadline deadline, const char* what, QString* error)
    {
        // Has to follow the failed call directly on the same thread, since SSL_get_error() also
        // looks at the error queue. The direction wanted may differ from the caller's: a write can
        // need to read first. A timeout leaves through the WireError of tcp->wait().
        switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ:
            tcp->wait(POLLIN, deadline, what);
            return true;
        case SSL_ERROR_WANT_WRITE:
            tcp->wait(POLLOUT, deadline, what);
            return true;
        case SSL_ERROR_ZERO_RETURN:
            *error = QStringLiteral("the server closed the connection");
            return false;
        case SSL_ERROR_SYSCALL:
            ERR_clear_error();
            *error = QStringLiteral("the connection broke");
            return false;
        default:
            *error = openSslErrorText();
            return false;
        }
    }
};

TlsStream::TlsStream(std::unique_ptr<Private> d) : d_(std::move(d)) {}

TlsStream::~TlsStream() = default;

std::unique_ptr<TlsStream> TlsStream::connect(const QString& host, quint16 port, const TlsTrust& trust,
                                              Deadline deadline)
{
    const QString where = host + u':' + QString::number(port);
    ignoreBrokenPipes();
    // Held by unique_ptr from the start, so each throw below frees whatever exists by then; the
    // OpenSSL free functions accept null.
    auto d = std::make_unique<Private>();
    d->tcp = TcpStream::connect(host, port, deadline);
    d->context = SSL_CTX_new(TLS_client_method());
    if (!d->context || !SSL_CTX_set_min_proto_version(d->context, TLS1_3_VERSION))
        throw WireError(QStringLiteral("TLS cannot start: %1").arg(openSslErrorText()));
    // A server that closes without close_notify ends the stream as a TCP close does.
    SSL_CTX_set_options(d->context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    const QByteArray name = host.toUtf8();
    // Without a CA file the client's default verify mode stays, in which the handshake goes on
    // whatever the certificate is; the decision then falls after the handshake.
    if (!trust.caFile.isEmpty()) {
        if (!SSL_CTX_load_verify_locations(d->context, QFile::encodeName(trust.caFile).constData(), nullptr))
            throw WireError(
                QStringLiteral("cannot read the CA file %1: %2").arg(trust.caFile, openSslErrorText()));
        SSL_CTX_set_verify(d->context, SSL_VERIFY_PEER, nullptr);
    }
    d->ssl = SSL_new(d->context);
    if (!d->ssl || !SSL_set_fd(d->ssl, d->tcp->descriptor()))
        throw WireError(QStringLiteral("TLS cannot start: %1").arg(openSslErrorText()));
    // The server name extension is defined for host names only, not for address literals.
    if (!isIpAddress(name))
        SSL_set_tlsext_host_name(d->ssl, name.constData());
    if (!trust.caFile.isEmpty()) {
        // Belongs to the SSL object and must not be freed here. Without a name or address set on
        // it, a certificate the CA issued for another host would pass. The flag refuses wildcards
        // such as "w*.example.com" but still allows "*.example.com".
        X509_VERIFY_PARAM* check = SSL_get0_param(d->ssl);
        X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        const int set = isIpAddress(name) ? X509_VERIFY_PARAM_set1_ip_asc(check, name.constData())
                                          : X509_VERIFY_PARAM_set1_host(check, name.constData(), 0);
        if (!set)
            throw WireError(QStringLiteral("TLS cannot check the name %1").arg(host));
    }
    for (;;) {
        const int rc = SSL_connect(d->ssl);
        if (rc == 1)
            break;
        QString error;
        if (!d->waitFor(rc, deadline, "the TLS handshake", &error)) {
            // Tells a refused certificate from a broken connection. The verify result is kept in
            // the SSL object, so it outlives the error queue that waitFor() has cleared.
            const long verify = SSL_get_verify_result(d->ssl);
            if (!trust.caFile.isEmpty() && verify != X509_V_OK)
                throw TrustRefused(
                    QStringLiteral("the certificate of the server at %1 is not trusted by %2: %3")
                        .arg(where, trust.caFile,
                             QString::fromLatin1(X509_verify_cert_error_string(verify))));
            throw WireError(QStringLiteral("no secure connection to %1: %2").arg(where, error));
        }
    }
    if (trust.caFile.isEmpty()) {
        // Returns a reference of our own, which is freed once the fingerprint and the PEM text
        // have been copied out.
        X509* certificate = SSL_get1_peer_certificate(d->ssl);
        if (!certificate)
            throw WireError(QStringLiteral("the server at %1 shows no certificate").arg(where));
        const PeerCertificate peer{fingerprintOf(certificate), pemText(certificate, PEM_write_bio_X509)};
        X509_free(certificate);
        if (!trust.pinned)
            throw TrustRefused(QStringLiteral("no certificate of the server at %1 is trusted").arg(where));
        // Nothing is returned to say yes or no: if the function throws, the connection is dropped
        // with `d`, otherwise it is accepted.
        trust.pinned(peer);
    }
    return std::unique_ptr<TlsStream>(new TlsStream(std::move(d)));
}

// After a wait the call is repeated with the same data and size, as OpenSSL requires for an
// unfinished write; both change only on success.
void TlsStream::writeAll(const char* data, qsizetype size, Deadline deadline)
{
    while (size > 0) {
        size_t written = 0;
        const int rc = SSL_write_ex(d_->ssl, data, size_t(size), &written);
        if (rc == 1) {
            data += written;
            size -= qsizetype(written);
            continue;
        }
        QString error;
        if (!d_->waitFor(rc, deadline, "sending", &error))
            throw WireError(QStringLiteral("sending failed: %1").arg(error));
    }
}

// Reads before it waits, because OpenSSL may already hold decrypted bytes for which poll() would
// not report the socket readable.
qsizetype TlsStream::readSome(char* data, qsizetype size, Deadline deadline)
{
    for (;;) {
        size_t read = 0;
        const int rc = SSL_read_ex(d_->ssl, data, size_t(size), &read);
        if (rc == 1)
            return qsizetype(read);
        // Checked ahead of waitFor(), which would make an error of it. Through the option set in
        // connect(), a close without close_notify arrives here as well, so both give 0 like the
        // end of a TCP stream.
        if (SSL_get_error(d_->ssl, rc) == SSL_ERROR_ZERO_RETURN)
            return 0;
        QString error;
        if (!d_->waitFor(rc, deadline, "receiving", &error))
            throw WireError(QStringLiteral("receiving failed: %1").arg(error));
    }
}

} // namespace zd
