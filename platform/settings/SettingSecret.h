#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zd {

// A secret kept in a settings file under a key of this installation: the key file (32 random
// bytes, mode 0600) is made on first use; the stored form is kPrefix followed by the base64 of a
// fresh nonce and the sealed text (libsodium secretbox), so a copy of the settings file alone
// reveals nothing. A stored value without the prefix is taken as clear text, as older files have it.
class SettingSecret
{
public:
    static constexpr char kPrefix[] = "enc1:";

    explicit SettingSecret(QString keyPath) : m_keyPath(std::move(keyPath)) {}

    static bool isProtected(const QString& stored) { return stored.startsWith(QLatin1String(kPrefix)); }

    // The stored form of a secret; nothing when the key file can neither be read nor made.
    std::optional<QString> protect(const QString& clear) const;
    // The secret of a stored value; nothing when a protected value does not open with this key.
    std::optional<QString> reveal(const QString& stored) const;

private:
    // The key, made when the file does not exist; two processes making it at once agree on one.
    std::optional<QByteArray> key(bool create) const;

    QString m_keyPath;
};

} // namespace zd
