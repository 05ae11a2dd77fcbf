/*
 * Seals settings text with a key file and opens it again. Both directions fetch the key anew from
 * disk through key(); only sealing may create the file. Failures come back as an empty optional,
 * so the caller must tell that apart from an empty secret.
 */
#include "platform/settings/SettingSecret.h"

#include "platform/settings/OwnerOnlyFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace zd {

namespace {

std::optional<QByteArray> readKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // One byte more than a key is asked for, so a longer file yields 33 bytes and is refused
    // instead of being cut to fit.
    const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != crypto_secretbox_KEYBYTES) {
        return std::nullopt;
    }
    return key;
}

} // namespace

std::optional<QByteArray> SettingSecret::key(bool create) const
{
    // sodium_init() returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) {
        return std::nullopt;
    }
    if (std::optional<QByteArray> existing = readKey(m_keyPath)) {
        return existing;
    }
    if (!create) {
        return std::nullopt;
    }
    // Another process may have just made it; a file that is there but unreadable is not replaced.
    if (QFileInfo::exists(m_keyPath)) {
        return readKey(m_keyPath);
    }
    // Written whole under a temporary name, then linked into place: a reader never sees half a
    // key, and of two processes making one at the same time the first link wins for both.
    const QByteArray target = QFile::encodeName(m_keyPath);
    const QByteArray temporary = target + '.' + QUuid::createUuid().toByteArray(QUuid::Id128);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::nullopt;
    }
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    randombytes_buf(bytes, sizeof bytes);
    const bool written = writeAllAndSync(fd, reinterpret_cast<const char*>(bytes), sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    ::close(fd);
    // link() fails when the target name already exists. That is no error here: the read below then
    // returns the key the other process put there.
    if (written) {
        ::link(temporary.constData(), target.constData());
    }
    ::unlink(temporary.constData());
    return readKey(m_keyPath);
}

std::optional<QString> SettingSecret::protect(const QString& clear) const
{
    const std::optional<QByteArray> k = key(true);
    if (!k) {
        return std::nullopt;
    }
    const QByteArray message = clear.toUtf8();
    // The layout is nonce, MAC, then text of unchanged length: 5 bytes of text make 24 + 16 + 5 =
    // 45 bytes, or 60 base64 characters.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()),
                          nonce, reinterpret_cast<const unsigned char*>(k->constData()));
    return QLatin1String(kPrefix) + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> SettingSecret::reveal(const QString& stored) const
{
    if (!isProtected(stored)) {
        return stored;
    }
    // sizeof kPrefix counts the closing zero, hence the minus 1. Decoding stops at a bad character
    // instead of skipping it.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.mid(int(sizeof kPrefix) - 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || decoded.decoded.size() < overhead) {
        return std::nullopt;
    }
    // No key is made here: a new one could not open a value sealed under the old.
    const std::optional<QByteArray> k = key(false);
    if (!k) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    QByteArray clear(decoded.decoded.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(decoded.decoded.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char*>(k->constData())) != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(clear);
}

} // namespace zd
