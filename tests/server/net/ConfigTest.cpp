/*
 * Runs the server's settings loader over a table of cases, each an optional INI text plus command
 * line arguments, and checks either the resulting config or the error text. The table is built
 * from two helpers that start from the expected defaults, so a case states only what differs from
 * them. The parameterized test writes the INI into a temporary folder, parses the arguments, loads
 * the config and compares it field by field. A new setting needs a default in the case struct, a
 * comparison in the test and cases for its limits.
 */
#include "server/net/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using zd::server::ServerConfig;

namespace {

// The initializers are the defaults expected of the loader. The cases "defaults" and "empty INI"
// change none of them, so a default changed in the server has to be changed here too.
struct ConfigCase
{
    const char* name;
    const char* ini; // nullptr: no INI file
    QStringList args;
    // Expected values; a database starting with "@/" is relative to the INI folder, "./" to the
    // working folder. An expected error instead when errorPart is set.
    quint16 port = 8013;
    const char* listen = ""; // "": every address
    const char* database = "@/Marovi_Zaduva.db";
    const char* password = "qetnub";
    int workers = 0; // 0: the default
    qint64 frameLimit = 64 * 1024 * 1024;
    qint64 answerLimit = 512 * 1024 * 1024;
    int openingTimeout = 30;
    int connectionsPerPeer = 64;
    qint64 sqlValueLimit = 1024 * 1024;
    const char* errorPart = nullptr;
};

// gtest finds this by argument type and prints the case's name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class server_Config : public ::testing::TestWithParam<ConfigCase>
{
};

TEST_P(server_Config, ReadsIniThenOptions)
{
    const ConfigCase& c = GetParam();
    QTemporaryDir dir;
    // A null ini leaves the folder without a file, while "" writes an empty one. The file object
    // closes at the end of this block, which flushes the text before the loader reads it.
    if (c.ini) {
        QFile f(dir.filePath("Marovi_Zaduva_Server.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.ini);
    }
    QCommandLineParser parser;
    zd::server::addServerOptions(parser);
    // The parser takes the first entry for the program name and skips it; without "server" in
    // front, the first real option would be lost.
    ASSERT_TRUE(parser.parse(QStringList{"server"} + c.args)) << parser.errorText().toStdString();
    QString error;
    const std::optional<ServerConfig> config = zd::server::loadServerConfig(parser, dir.path(), &error);
    // A refused case must give no config and name the setting in its error. The return keeps the
    // comparisons below from reading an empty optional.
    if (c.errorPart) {
        EXPECT_FALSE(config) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << c.name << ": " << error.toStdString();
        return;
    }
    ASSERT_TRUE(config) << c.name << ": " << error.toStdString();
    QString database = QString::fromUtf8(c.database);
    // The temporary folder's path is not known when the table is built, hence the markers:
    // "@/shop.db" loses its first two characters and becomes shop.db in that folder. A path such
    // as /var/lib/shop/x.db has no marker and is compared unchanged.
    if (database.startsWith("@/")) {
        database = QDir(dir.path()).absoluteFilePath(database.mid(2));
    } else if (database.startsWith("./")) {
        database = QDir::current().absoluteFilePath(database.mid(2));
    }
    EXPECT_EQ(config->port, c.port) << c.name;
    EXPECT_EQ(config->listenAddress,
              *c.listen ? QHostAddress(QString::fromLatin1(c.listen)) : QHostAddress(QHostAddress::Any))
        << c.name;
    EXPECT_EQ(config->databasePath, database) << c.name;
    EXPECT_EQ(config->password, QString::fromUtf8(c.password)) << c.name;
    // A case with 0 expects whatever defaultWorkers() returns, so the table fixes no number for
    // it.
    EXPECT_EQ(config->workers, c.workers ? c.workers : zd::server::defaultWorkers()) << c.name;
    EXPECT_EQ(config->frameLimit, c.frameLimit) << c.name;
    EXPECT_EQ(config->answerLimit, c.answerLimit) << c.name;
    EXPECT_EQ(config->openingTimeoutSeconds, c.openingTimeout) << c.name;
    EXPECT_EQ(config->connectionsPerPeer, c.connectionsPerPeer) << c.name;
    EXPECT_EQ(config->sqlValueLimit, c.sqlValueLimit) << c.name;
}

ConfigCase ok(const char* name, const char* ini, QStringList args)
{
    ConfigCase c;
    c.name = name;
    c.ini = ini;
    c.args = std::move(args);
    return c;
}

// The expected values keep their defaults here and are not compared, since the test returns once
// it has checked the error.
ConfigCase refused(const char* name, const char* ini, QStringList args, const char* errorPart)
{
    ConfigCase c = ok(name, ini, std::move(args));
    c.errorPart = errorPart;
    return c;
}

std::vector<ConfigCase> cases()
{
    std::vector<ConfigCase> v;
    v.push_back(ok("defaults", nullptr, {}));
    v.push_back(ok("empty INI", "", {}));
    {
        // Mixed spellings such as [Server], Port and password show that the case of section and
        // key names does not matter, and the first line that a comment is skipped.
        ConfigCase c = ok("INI values",
                          "; shop server\n[Server]\nPort=9001\nDatabase=shop.db\npassword=abcdef\nworkers=3\n"
                          "frame_limit=2048\nopening_timeout=5\npeer_connections=3\nsql_value_limit=4096\n",
                          {});
        c.connectionsPerPeer = 3;
        c.sqlValueLimit = 4096;
        c.port = 9001;
        c.database = "@/shop.db";
        c.password = "abcdef";
        c.workers = 3;
        c.frameLimit = 2048;
        c.openingTimeout = 5;
        v.push_back(c);
    }
    {
        // What a client may send and what the server answers are bounded apart.
        ConfigCase c = ok("answer limit in INI", "[server]\nanswer_limit=1048576\n", {});
        c.answerLimit = 1048576;
        v.push_back(c);
    }
    {
        ConfigCase c = ok("absolute database in INI", "[server]\ndatabase=/var/lib/shop/x.db\n", {});
        c.database = "/var/lib/shop/x.db";
        v.push_back(c);
    }
    {
        // Each option differs from its INI value, so a value taken from the wrong source fails. A
        // relative --db is expected under the working folder, while a relative INI database
        // belongs to the INI folder.
        ConfigCase c =
            ok("options over INI", "[server]\nport=9001\ndatabase=shop.db\npassword=abcdef\nworkers=3\n",
               {"--port", "0", "--db", "rel.db", "--password", "cli", "--workers", "5"});
        c.port = 0;
        c.database = "./rel.db";
        c.password = "cli";
        c.workers = 5;
        v.push_back(c);
    }
    {
        ConfigCase c = ok("workers 0 means the default", "[server]\nworkers=0\n", {});
        v.push_back(c);
    }
    {
        // Had the [client] section been read, the port would be 1 instead of 8013.
        ConfigCase c = ok("other sections ignored", "[client]\nport=1\n[server]\n", {});
        v.push_back(c);
    }
    {
        ConfigCase c = ok("listen in INI", "[server]\nlisten=127.0.0.1\n", {});
        c.listen = "127.0.0.1";
        v.push_back(c);
    }
    {
        ConfigCase c = ok("listen option over INI", "[server]\nlisten=127.0.0.1\n", {"--listen", "::1"});
        c.listen = "::1";
        v.push_back(c);
    }
    // Only a numeric address is accepted; a host name is refused, not looked up.
    v.push_back(refused("listen on a name", nullptr, {"--listen", "shop-server"}, "listen"));
    v.push_back(refused("listen empty in INI", "[server]\nlisten=\n", {}, "listen"));
    v.push_back(refused("no connections per peer", "[server]\npeer_connections=0\n", {}, "peer_connections"));
    // 67108865 is 64 * 1024 * 1024 + 1, one byte over 64 MiB.
    v.push_back(refused("value limit over the store's", "[server]\nsql_value_limit=67108865\n", {},
                        "sql_value_limit"));
    v.push_back(refused("port too big", nullptr, {"--port", "70000"}, "port"));
    // A conversion that stopped at the first non-digit would take this as port 80.
    v.push_back(refused("port not a number", "[server]\nport=80x\n", {}, "port"));
    v.push_back(refused("negative workers", nullptr, {"--workers", "-1"}, "workers"));
    v.push_back(refused("too many workers", nullptr, {"--workers", "100000"}, "workers"));
    v.push_back(refused("frame limit too small", "[server]\nframe_limit=10\n", {}, "frame_limit"));
    // 4294967296 is 2^32, one more than 32 bits hold; cut to 32 bits it would become 0.
    v.push_back(refused("frame limit over 32 bits", "[server]\nframe_limit=4294967296\n", {}, "frame_limit"));
    v.push_back(refused("answer limit too small", "[server]\nanswer_limit=1023\n", {}, "answer_limit"));
    v.push_back(
        refused("answer limit over 32 bits", "[server]\nanswer_limit=4294967296\n", {}, "answer_limit"));
    v.push_back(refused("opening timeout zero", "[server]\nopening_timeout=0\n", {}, "opening_timeout"));
    v.push_back(
        refused("opening timeout not a number", "[server]\nopening_timeout=1m\n", {}, "opening_timeout"));
    // A setting given as empty is an error and does not fall back to the default, unlike one that
    // is absent.
    v.push_back(refused("empty password option", nullptr, {"--password", ""}, "password"));
    v.push_back(refused("empty password in INI", "[server]\npassword=\n", {}, "password"));
    v.push_back(refused("empty database option", nullptr, {"--db", ""}, "database"));
    return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, server_Config, ::testing::ValuesIn(cases()));

// The cases above compare with defaultWorkers() itself and would accept any number from it, so its
// lower bound is checked here.
TEST(server_ConfigDefaults, AtLeastTwoWorkers)
{
    EXPECT_GE(zd::server::defaultWorkers(), 2);
}

} // namespace
