/*
 * Checks that SettingSecret turns a text into a stored form that opens again only with the same
 * key file. Each test works on key paths in its own temporary folder, where no key exists until
 * protect is called. protect makes the key file when needed, while reveal only reads it, so tests
 * that need a second key must call protect on that path first. Both return an optional, and an
 * empty one means failure.
 */
#include "platform/settings/SettingSecret.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using zd::SettingSecret;

namespace {

class SettingSecretTest : public ::testing::Test
{
protected:
    QString keyPath(const char* name = "secret.key") const
    {
        return m_dir.filePath(QString::fromLatin1(name));
    }
    QTemporaryDir m_dir;
};

TEST_F(SettingSecretTest, AProtectedValueOpensWithTheInstallationsKeyOnly)
{
    const SettingSecret secret(keyPath());
    const QString clear = QStringLiteral("密码 p@ss'1");
    const std::optional<QString> stored = secret.protect(clear);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith(QLatin1String("enc1:")));
    EXPECT_FALSE(stored->contains(QStringLiteral("p@ss")));
    // A fresh nonce each time: the same secret never looks the same twice.
    EXPECT_NE(*secret.protect(clear), *stored);

    // Another object on the same key file (the next start of the program) opens it.
    EXPECT_EQ(SettingSecret(keyPath()).reveal(*stored), clear);
    // Another installation's key does not.
    const SettingSecret other(keyPath("other.key"));
    // This call gives other a key file of its own. Without it the next check would pass merely
    // because no key exists.
    ASSERT_TRUE(other.protect(QStringLiteral("x")));
    EXPECT_FALSE(other.reveal(*stored));
}

TEST_F(SettingSecretTest, TheKeyFileIsMadeOnFirstUseForTheOwnerAlone)
{
    ASSERT_FALSE(QFileInfo::exists(keyPath()));
    ASSERT_TRUE(SettingSecret(keyPath()).protect(QStringLiteral("x")));
    const QFileInfo info(keyPath());
    EXPECT_EQ(info.size(), 32);
    // Masking out the read and write bits of the owner and current user must leave nothing, so a
    // group, other or execute bit fails the test.
    EXPECT_EQ(info.permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

TEST_F(SettingSecretTest, ValuesThatDoNotOpenGiveNothing)
{
    const SettingSecret secret(keyPath());
    const QString stored = *secret.protect(QStringLiteral("abc"));
    // One bit of the sealed bytes flipped (a base64 character may carry only padding bits).
    QByteArray sealed = QByteArray::fromBase64(stored.mid(5).toLatin1());
    sealed[sealed.size() - 2] = char(sealed[sealed.size() - 2] ^ 0x01);
    const QString tampered = "enc1:" + QString::fromLatin1(sealed.toBase64());
    // The prefix decides: text without "enc1:" comes back unchanged, and the empty text comes back
    // as an optional holding an empty string, which is not equal to nullopt. stored.left(20) keeps
    // the 5 prefix characters and 15 of base64, at most 11 bytes.
    const struct
    {
        QString stored;
        std::optional<QString> want;
    } cases[] = {
        {QStringLiteral("clear text"), QStringLiteral("clear text")},
        {QString(), QString()},
        {tampered, std::nullopt},
        {QStringLiteral("enc1:not*base64"), std::nullopt},
        {QStringLiteral("enc1:"), std::nullopt},
        {stored.left(20), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(secret.reveal(c.stored), c.want);
    }
    // Opening never makes a key: without the file a protected value stays closed.
    const SettingSecret missing(keyPath("missing.key"));
    EXPECT_FALSE(missing.reveal(stored));
    EXPECT_FALSE(QFileInfo::exists(keyPath("missing.key")));
}

TEST_F(SettingSecretTest, TwoProcessesMakingTheKeyAtOnceAgreeOnOne)
{
    for (int round = 0; round < 20; ++round) {
        // A new path each round means that the key is absent when the threads start, so both may
        // try to make it.
        const QString path = keyPath("race.key") + QString::number(round);
        std::optional<QString> a;
        std::optional<QString> b;
        std::thread ta([&] { a = SettingSecret(path).protect(QStringLiteral("A")); });
        std::thread tb([&] { b = SettingSecret(path).protect(QStringLiteral("B")); });
        ta.join();
        tb.join();
        ASSERT_TRUE(a && b);
        // A third object reads the key that ended up on disk. Had each thread sealed with a key of
        // its own, at least one of these two checks would fail.
        EXPECT_EQ(SettingSecret(path).reveal(*a), QStringLiteral("A"));
        EXPECT_EQ(SettingSecret(path).reveal(*b), QStringLiteral("B"));
    }
}

} // namespace
