/*
 * Makes, recognises and checks argon2id password hashes with libsodium, with "" standing for no
 * password throughout.
 */
#include "server/store/Passwords.h"

#include "server/store/Connection.h"

#include <sodium.h>

namespace zd::store {

namespace {

void ensureSodium()
{
    // Runs once, on the first call, even with several threads; a failure is remembered, so later
    // calls throw too.
    static const int ready = sodium_init();
    if (ready < 0)
        throw StoreError(QStringLiteral("the password library could not start"));
}

} // namespace

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

QString hashPassword(const QString& password)
{
    // The empty password is never hashed, so callers can test for it without libsodium.
    if (password.isEmpty())
        return {};
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw StoreError(QStringLiteral("not enough memory to protect the password"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& stored, const QString& password)
{
    if (stored.isEmpty())
        return password.isEmpty();
    if (!isPasswordHash(stored) || password.isEmpty())
        return false;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    // The hash string carries its own salt and cost limits, so hashes made with other limits still
    // verify.
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

} // namespace zd::store
