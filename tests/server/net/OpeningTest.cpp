/*
 * Checks which openings the server accepts: checkOpening() returns an empty text for a good
 * context, user and password and a reason otherwise, and passwordMatches() is tested on its own.
 */
#include "server/net/Opening.h"

#include <gtest/gtest.h>

namespace {

struct OpeningCase
{
    const char* context;
    const char* user;
    const char* password;
    bool accepted;
};

void PrintTo(const OpeningCase& c, std::ostream* os)
{
    *os << c.context << " " << c.user << " " << c.password;
}

class server_Opening : public ::testing::TestWithParam<OpeningCase>
{
};

TEST_P(server_Opening, ChecksContextUserAndPassword)
{
    const OpeningCase& c = GetParam();
    const QString why = zd::server::checkOpening(
        {QString::fromUtf8(c.context), QString::fromUtf8(c.user), QString::fromUtf8(c.password)},
        QStringLiteral("qetnub"));
    EXPECT_EQ(why.isEmpty(), c.accepted) << c.context << " " << c.user << " " << c.password;
    // Whatever the client sent, the reason must not contain the expected password.
    EXPECT_FALSE(why.contains("qetnub"));
}

// Each refused row changes one part of the accepted first row: a password cut short, lengthened,
// in capitals or empty, a context without its slash or with other capitals, a user that is empty
// or blank.
INSTANTIATE_TEST_SUITE_P(Cases, server_Opening,
                         ::testing::Values(OpeningCase{"datasnap/", "marovi-0A", "qetnub", true},
                                           OpeningCase{"datasnap/", "marovi-0A", "qetnu", false},
                                           OpeningCase{"datasnap/", "marovi-0A", "qetnubb", false},
                                           OpeningCase{"datasnap/", "marovi-0A", "QETNUB", false},
                                           OpeningCase{"datasnap/", "marovi-0A", "", false},
                                           OpeningCase{"datasnap", "marovi-0A", "qetnub", false},
                                           OpeningCase{"DataSnap/", "marovi-0A", "qetnub", false},
                                           OpeningCase{"datasnap/", "", "qetnub", false},
                                           OpeningCase{"datasnap/", "   ", "qetnub", false}));

TEST(server_Password, ComparesWholeText)
{
    EXPECT_TRUE(zd::server::passwordMatches(QString::fromUtf8("密码x"), QString::fromUtf8("密码x")));
    // These differ only in their last character, so a comparison that ended early would take them
    // for equal.
    EXPECT_FALSE(zd::server::passwordMatches(QString::fromUtf8("密码x"), QString::fromUtf8("密码y")));
    EXPECT_FALSE(zd::server::passwordMatches(QString(), QStringLiteral("a")));
    // Two null texts count as equal; an empty configured password is already refused when the
    // settings are loaded.
    EXPECT_TRUE(zd::server::passwordMatches(QString(), QString()));
}

} // namespace
