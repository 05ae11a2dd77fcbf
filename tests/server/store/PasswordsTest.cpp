/*
 * Checks that a stored password hash matches the password it was made from and nothing else, with
 * the empty password kept as an empty string.
 */
#include "server/store/Passwords.h"

#include <gtest/gtest.h>

namespace zd::store {
namespace {

TEST(store_Passwords, VerifiesOnlyThePasswordAHashWasMadeFrom)
{
    const struct
    {
        const char* password;
        const char* attempt;
        bool matches;
    } cases[] = {
        {"", "", true},
        {"", "x", false},
        {"", " ", false},
        {"secret", "secret", true},
        {"secret", "Secret", false},
        {"secret", "secret ", false},
        {"secret", "", false},
        {"口令123", "口令123", true},
        {"口令123", "口令12", false},
    };
    // The hash is made afresh for each case, so the empty password is stored as "" and must match
    // an empty attempt but not a single space.
    for (const auto& c : cases) {
        const QString stored = hashPassword(QString::fromUtf8(c.password));
        EXPECT_EQ(verifyPassword(stored, QString::fromUtf8(c.attempt)), c.matches)
            << "'" << c.password << "' tried with '" << c.attempt << "'";
    }
}

TEST(store_Passwords, EmptyStaysEmptyAndOthersBecomeSaltedArgon2idHashes)
{
    EXPECT_EQ(hashPassword(""), "");
    const QString first = hashPassword("secret");
    const QString second = hashPassword("secret");
    EXPECT_TRUE(first.startsWith("$argon2id$")) << first.toStdString();
    EXPECT_TRUE(isPasswordHash(first));
    // The salt differs from call to call, so equal passwords cannot be recognised by comparing
    // their stored values.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.contains("secret"));
}

TEST(store_Passwords, ClearTextOrDamagedValuesMatchNothing)
{
    EXPECT_FALSE(verifyPassword("secret", "secret"));
    EXPECT_FALSE(isPasswordHash("secret"));
    QString damaged = hashPassword("secret");
    // The prefix survives the cut, so a check of the prefix alone would not notice the damage.
    damaged.chop(4);
    EXPECT_FALSE(verifyPassword(damaged, "secret"));
    EXPECT_FALSE(verifyPassword("$argon2id$", ""));
}

} // namespace
} // namespace zd::store
