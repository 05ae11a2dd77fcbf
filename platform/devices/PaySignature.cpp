/*
 * Signs request bodies and checks such signatures, with Qt for the HMAC and OpenSSL for key pairs.
 * Both key-pair functions load their PEM text through loadKey and let digestFor choose the digest,
 * so signing and verifying agree on the scheme. Failures come back as an empty array or false,
 * without a reason, and the OpenSSL objects are released by their smart pointers on each return
 * path.
 */
#include "platform/devices/PaySignature.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace zd {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The BIO reads straight from the bytes of pem, which must outlive it; it is gone when this
// returns. PEM that cannot be parsed gives an empty Key, which callers test for.
Key loadKey(const QByteArray& pem, bool isPrivate)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())),
                                                  BIO_free);
    if (!bio)
        return Key(nullptr, EVP_PKEY_free);
    // No passphrase callback: an encrypted key does not load instead of prompting on a terminal.
    static pem_password_cb* const noPassphrase = [](char*, int, int, void*) { return 0; };
    return Key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr)
                         : PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassphrase, nullptr),
               EVP_PKEY_free);
}

// Ed25519 and Ed448 sign the message itself; the other kinds a SHA-256 digest of it.
const EVP_MD* digestFor(EVP_PKEY* key)
{
    // The one-shot sign and verify calls require a null digest for the two Ed kinds and fail if
    // one is given.
    const int id = EVP_PKEY_get_base_id(key);
    return id == EVP_PKEY_ED25519 || id == EVP_PKEY_ED448 ? nullptr : EVP_sha256();
}

} // namespace

QByteArray hmacSignature(const QByteArray& key, const QByteArray& body)
{
    // An HMAC can be computed with an empty key too, so without this test a missing key would
    // yield a signature that looks valid.
    if (key.isEmpty())
        return {};
    return QMessageAuthenticationCode::hash(body, key, QCryptographicHash::Sha256).toHex();
}

QByteArray privateKeySignature(const QByteArray& privateKeyPem, const QByteArray& body)
{
    const Key key = loadKey(privateKeyPem, true);
    if (!key)
        return {};
    Context ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(body.constData());
    // With no output buffer, EVP_DigestSign only reports the largest size the signature can have.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, digestFor(key.get()), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, data, size_t(body.size())) != 1)
        return {};
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                       size_t(body.size())) != 1)
        return {};
    // The second call sets the real length, which can be shorter: an ECDSA signature on P-256 has
    // room for 72 bytes but often takes 70 or 71. Unused bytes must not reach the base64.
    signature.resize(qsizetype(length));
    return signature.toBase64();
}

bool publicKeyVerifies(const QByteArray& publicKeyPem, const QByteArray& body, const QByteArray& signature)
{
    const Key key = loadKey(publicKeyPem, false);
    if (!key)
        return false;
    const QByteArray raw = QByteArray::fromBase64(signature);
    Context ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Only 1 means a match; a mismatch gives 0 and other errors may be negative, so a plain truth
    // test would accept some failures.
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, digestFor(key.get()), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(raw.constData()),
                            size_t(raw.size()), reinterpret_cast<const unsigned char*>(body.constData()),
                            size_t(body.size())) == 1;
}

} // namespace zd
