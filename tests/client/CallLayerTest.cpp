/*
 * Drives the client's call functions against real server processes and checks what they leave
 * behind in the state they share: _Server, sGUID, iRet, Result_Str, the recorded message boxes and
 * the override cursor. The fixture connects each test to one server that the whole suite shares.
 * Tests that need another password, a restart, a kill or a local start run a server of their own,
 * so the shared one stays usable. Message records add up within a test, so they are cleared before
 * another outcome is counted.
 */
#include "ClientTestSupport.h"

#include "client/core/ServerTrust.h"

#include "platform/data/ClientDataSet.h"
#include "platform/settings/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace zd::test;
using zd::ClientDataSet;
using zd::DataPacket;
using zd::FieldType;

namespace {

// Compared as a whole, so the line break and the full-width punctuation are part of the expected
// text.
const QString kLinkFailed = QStringLiteral("本地提示：\n连接服务器失败！");

// A dataset holding something of its own, with an index selected, to see what a call leaves.
void fillOwnContent(ClientDataSet& ds)
{
    ds.clearFieldDefs();
    ds.addFieldDef("Own", FieldType::String, 10);
    ds.addFieldDef("N", FieldType::Integer);
    ds.createDataSet();
    // Inserted out of order, so the order by N (1, 2, 3) differs from the order of entry and the
    // selected index has a real effect.
    for (int i : {3, 1, 2}) {
        ds.append();
        ds.fieldByName(u"Own").setAsString(QStringLiteral("r%1").arg(i));
        ds.fieldByName(u"N").setAsInteger(i);
        ds.post();
    }
    ds.addIndex("ByN", "N");
    ds.setIndexName("ByN");
}

} // namespace

// Adds nothing to its base, but gives the suite its own name and so its own shared server. Rows a
// test writes there remain for the tests after it, while the settings folder, DM and the
// connection are new for each test.
class client_CallLayer : public ConnectedClientTest
{
};

TEST_F(client_CallLayer, ConnectionIdIsMaroviAnd32UpperCaseHexDigits)
{
    static const QRegularExpression shape(QStringLiteral("^marovi-[0-9A-F]{32}$"));
    // GetGUID returns its result in the global sGUID, so the first id must be copied before the
    // second call replaces it.
    GetGUID();
    const QString first = sGUID;
    GetGUID();
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(sGUID).hasMatch()) << sGUID.toStdString();
    EXPECT_NE(first, sGUID);
}

TEST_F(client_CallLayer, QuotedTextComesBackFromTheServerUnchanged)
{
    struct Case
    {
        QString text;
        QString literal;
    };
    // The expected literal doubles each apostrophe and then adds one at either end: two
    // apostrophes become four, and six with the enclosing pair.
    const Case cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"O'Brien", "'O''Brien'"},
        {"''", "''''''"},
        {"x'; delete from Users; --", "'x''; delete from Users; --'"},
        {"美容院'会员", "'美容院''会员'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(QuotedStr(c.text), c.literal);
        // The round trip proves more than the literal's spelling: the server has to parse it back
        // to the same text, Chinese characters and the empty string included.
        ClientDataSet ds;
        ASSERT_TRUE(Select_SQL("select " + QuotedStr(c.text) + " as v", ds))
            << messageTexts().join('|').toStdString();
        ASSERT_EQ(ds.recordCount(), 1);
        EXPECT_EQ(ds.fieldByName(u"v").asString(), c.text);
    }
    ClientDataSet users;
    // count(*) gives one row even for an emptied table, so the value has to be checked and not the
    // number of rows.
    ASSERT_TRUE(Select_SQL("select count(*) as n from Users", users));
    EXPECT_GE(users.fieldByName(u"n").asInteger(), 1) << "the quoted statement text must not have run";
}

TEST_F(client_CallLayer, StartupEndpointFillsEmptyKeysWithTheBuiltInDefaults)
{
    struct Case
    {
        const char* name;
        const char* port;
        QString wantName;
        QString wantPort;
    };
    // A null pointer leaves the key out of the file, while "" writes it with an empty value; both
    // must end in the default. Name and port are filled in independently, as the two cases with
    // only one of them show.
    const Case cases[] = {
        {nullptr, nullptr, "127.0.0.1", "8013"},           {"", "", "127.0.0.1", "8013"},
        {"shop.example", nullptr, "shop.example", "8013"}, {nullptr, "9001", "127.0.0.1", "9001"},
        {"10.0.0.5", "8100", "10.0.0.5", "8100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantName.toStdString() + ":" + c.wantPort.toStdString());
        // Each case needs a folder of its own: with a shared one, "shop.example" from the third
        // case would still be set when the fourth expects 127.0.0.1.
        SettingsHome fresh;
        if (c.name)
            fresh.write("SysSetup.ini", "user", "server_name", c.name);
        if (c.port)
            fresh.write("SysSetup.ini", "user", "server_port", c.port);
        QString name;
        QString port;
        startupEndpoint(name, port);
        EXPECT_EQ(name, c.wantName);
        EXPECT_EQ(port, c.wantPort);
    }
}

TEST_F(client_CallLayer, ConnectionPasswordComesFromTheSettings)
{
    TestServer own(QStringLiteral("abcdef"));
    ASSERT_TRUE(own.waitReady()) << own.log().toStdString();
    const QString port = QString::number(own.port());

    // Has to come before the write below, while the settings hold no ds_password and the built-in
    // default applies.
    EXPECT_EQ(connectionPassword(), QString::fromLatin1(zd::kDefaultConnectionPassword));
    EXPECT_FALSE(Load_Server("127.0.0.1", port)) << "the shipped password must not open this server";
    EXPECT_FALSE(_Server);

    // Only this key changes between the two Load_Server calls, so the second succeeds only if the
    // password is read again for the new connection.
    home->write("SysSetup.ini", "user", "ds_password", "abcdef");
    EXPECT_TRUE(Load_Server("127.0.0.1", port));
    EXPECT_TRUE(_Server);
    EXPECT_FALSE(own.log().contains("abcdef")) << "the password is never logged";
}

TEST_F(client_CallLayer, LoadServerFailsOnUnusableEndpoints)
{
    const QString good = QString::number(server->port());
    struct Case
    {
        QString host;
        QString port;
    };
    // Covers an empty and a blank host, an empty port, one that is no number, one above the
    // largest TCP port 65535, and a valid one where nothing listens.
    const Case cases[] = {
        {"", good},
        {"   ", good},
        {"127.0.0.1", ""},
        {"127.0.0.1", "port"},
        {"127.0.0.1", "70000"},
        {"127.0.0.1", QString::number(closedPort())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.host + ":" + c.port).toStdString());
        EXPECT_FALSE(Load_Server(c.host, c.port));
        // The fixture has already connected, so in the first case an empty _Server shows that a
        // failed Load_Server also gives up the connection it found.
        EXPECT_FALSE(_Server);
        EXPECT_FALSE(DM->Con1->connected());
    }
    // After all the failures a good endpoint must still connect, so no failed attempt may leave
    // the connection object unusable.
    EXPECT_TRUE(Load_Server("127.0.0.1", good));
}

TEST_F(client_CallLayer, SelectReplacesFieldsAndRowsAndClearsTheIndex)
{
    ClientDataSet ds;
    fillOwnContent(ds);
    ASSERT_TRUE(Select_SQL("select Chain_ID, Chain_Name from Chain", ds))
        << messageTexts().join('|').toStdString();
    EXPECT_EQ(iRet, 0);
    // ByN sorts on N, a field the result does not have, so the selection cannot outlive the old
    // structure.
    EXPECT_TRUE(ds.indexName().isEmpty());
    ASSERT_EQ(ds.fieldCount(), 2);
    EXPECT_EQ(ds.field(0).name(), "Chain_ID");
    EXPECT_EQ(ds.field(1).name(), "Chain_Name");
    EXPECT_EQ(ds.findField(u"Own"), nullptr);
    // Finding branch "01" shows that rows arrived along with the field definitions.
    EXPECT_TRUE(ds.locate(u"Chain_ID", QStringLiteral("01")));
    EXPECT_TRUE(zd::MessageBox::records().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(client_CallLayer, FailedCallsLeaveTheDatasetAndShowTheMessage)
{
    struct Case
    {
        const char* what;
        QString sql;
    };
    const Case cases[] = {
        {"unknown table", "select * from NoSuchTable"},
        {"not a query", "delete from Bed"},
        {"syntax", "select from where"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zd::MessageBox::clearRecords();
        ClientDataSet ds;
        fillOwnContent(ds);
        // The packet is compared as a whole after the call, so a change to the fields or the rows
        // would show; the index name is checked apart from it.
        const DataPacket before = ds.toPacket();
        // A marker no server reply would contain. Without it, text left over from an earlier case
        // could pass for the answer to this one.
        Result_Str = QStringLiteral("sent by the client");

        EXPECT_FALSE(Select_SQL(c.sql, ds));
        EXPECT_NE(iRet, 0);
        EXPECT_EQ(ds.toPacket(), before);
        EXPECT_EQ(ds.indexName(), "ByN");
        EXPECT_NE(Result_Str, "sent by the client") << "the server's text replaces Result_Str";
        // Comparing the complete list also proves that the failure is reported once and not
        // repeated by an outer layer.
        ASSERT_EQ(messageTexts(), QStringList{"服务器返回提示！" + Result_Str});
        EXPECT_EQ(zd::MessageBox::records().first().caption, zd::MessageBox::applicationTitle());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(client_CallLayer, ExecRunsStatementsAndReportsRefusals)
{
    ASSERT_TRUE(loginAdmin());
    // The apostrophe inside the Bed_bz text makes this a test of quoting in a stored value as
    // well, read back below by a separate query.
    ASSERT_TRUE(Exec_SQL("insert into Bed (Bed_id, Bed_bz, Chain_ID) values (" + QuotedStr("B7") + ", " +
                         QuotedStr("窗边'位") + ", " + QuotedStr("01") + ")"))
        << messageTexts().join('|').toStdString();
    EXPECT_EQ(iRet, 0);
    ClientDataSet beds;
    ASSERT_TRUE(Select_SQL("select Bed_bz from Bed where Bed_id = " + QuotedStr("B7"), beds));
    ASSERT_EQ(beds.recordCount(), 1);
    EXPECT_EQ(beds.fieldByName(u"Bed_bz").asString(), "窗边'位");

    // The list compared below must hold the refusal alone, whatever the calls above recorded.
    zd::MessageBox::clearRecords();
    EXPECT_FALSE(Exec_SQL("insert into NoSuchTable values (1)"));
    EXPECT_NE(iRet, 0);
    EXPECT_EQ(messageTexts(), QStringList{"服务器返回提示！" + Result_Str});
}

TEST_F(client_CallLayer, CallPatternReportsEachOutcomeAndRestoresTheCursor)
{
    struct Case
    {
        const char* what;
        ServerCall call;
        bool ok;
        bool serverMessage;
    };
    // A null call marks the case that hands callServer the address of a server method instead of a
    // function taking the proxy. The refused case names an operator who does not exist, so the
    // server answers with an error while the link stays up.
    const Case cases[] = {
        {"success", [](TServerMethods1Client& s) { return s.Update_Xtqsh(Result_Str); }, true, false},
        {"server refuses",
         [](TServerMethods1Client& s) { return s.czydl(Result_Str, "nobody-here", sGUID, 0, ""); }, false,
         true},
        {"helper form", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zd::MessageBox::clearRecords();
        const bool ok = c.call ? callServer(c.call) : callServer(&TServerMethods1Client::Update_Xtqsh);
        EXPECT_EQ(ok, c.ok);
        // The return value and iRet must agree in every case, since callers may look at either.
        EXPECT_EQ(iRet == 0, c.ok);
        if (c.serverMessage) {
            EXPECT_FALSE(Result_Str.isEmpty());
            EXPECT_EQ(messageTexts(), QStringList{"服务器返回提示！" + Result_Str});
        } else {
            EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(client_CallLayer, ServerRestartBetweenCallsIsSurvivedWithTheSameConnectionId)
{
    TestServer own;
    ASSERT_TRUE(own.waitReady());
    // Replaces the fixture's connection to the shared server and draws a new sGUID, which is why
    // the id is read only afterwards.
    connectTo(own);
    const QString id = sGUID;
    ClientDataSet ds;
    ASSERT_TRUE(Select_SQL("select * from Chain", ds));
    // Kept only to compare addresses; it must not be dereferenced once a reconnection has replaced
    // the proxy.
    const auto firstProxy = _Server.get();

    ASSERT_TRUE(own.restart()) << own.log().toStdString();
    // The count starts from zero after the restart, so the 1 expected below stands for exactly one
    // reconnection under the old id.
    EXPECT_EQ(own.openingsBy(id), 0);

    ClientDataSet again;
    EXPECT_TRUE(Select_SQL("select * from Chain", again)) << messageTexts().join('|').toStdString();
    EXPECT_EQ(again.recordCount(), ds.recordCount());
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(sGUID, id);
    EXPECT_EQ(DM->Con1->user(), id);
    EXPECT_EQ(own.openingsBy(id), 1) << own.log().toStdString();
    EXPECT_NE(_Server.get(), firstProxy) << "a reconnection makes a new proxy";
}

TEST_F(client_CallLayer, ServerGoneMakesEveryCallReportTheLinkFailure)
{
    // Held by pointer and separate from the suite's server, because killing the shared one would
    // break every test that follows.
    auto own = std::make_unique<TestServer>();
    ASSERT_TRUE(own->waitReady());
    connectTo(*own);
    own->kill();

    ClientDataSet ds;
    fillOwnContent(ds);
    const DataPacket before = ds.toPacket();
    EXPECT_FALSE(Test_Net());
    EXPECT_FALSE(Select_SQL("select * from Chain", ds));
    EXPECT_EQ(ds.toPacket(), before);
    EXPECT_FALSE(Exec_SQL("delete from Bed"));
    EXPECT_FALSE(callServer(&TServerMethods1Client::Update_Xtqsh));
    // Four calls fail but three messages are expected, one each for Select_SQL, Exec_SQL and
    // callServer: Test_Net reports through its return value alone.
    EXPECT_EQ(messageTexts(), QStringList({kLinkFailed, kLinkFailed, kLinkFailed}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(client_CallLayer, ServerAnswersOnlyWhereAServerAcceptsThisClient)
{
    // Listens but never answers the opening.
    QTcpServer silent;
    // With no port given the system picks a free one. A TCP connection to it succeeds, so only the
    // time limit passed to serverAnswers can end the wait for a reply.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct Case
    {
        const char* what;
        QString port;
        bool answers;
    };
    const Case cases[] = {
        {"the suite's server", QString::number(server->port()), true},
        {"nothing listens", QString::number(closedPort()), false},
        {"something that is no server", QString::number(silent.serverPort()), false},
        {"not a port", "80x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(serverAnswers("127.0.0.1", c.port, std::chrono::milliseconds(300)), c.answers);
    }
    // A server that refuses this client's connection password does not serve it.
    home->write("SysSetup.ini", "user", "ds_password", "not the server's");
    EXPECT_FALSE(serverAnswers("127.0.0.1", QString::number(server->port()), std::chrono::milliseconds(300)));
}

// The local server listens on 127.0.0.1 when the client reaches it through loopback, unless its own
// settings say where to listen.
TEST_F(client_CallLayer, LocalServerListensOnLoopbackOnly)
{
    const QStringList loopbackOnly = {"--listen", "127.0.0.1"};
    const struct
    {
        const char* host;
        QStringList arguments;
    } cases[] = {
        {"127.0.0.1", loopbackOnly}, {"localhost", loopbackOnly}, {"LOCALHOST", loopbackOnly},
        {"::1", loopbackOnly},       {"127.0.1.1", loopbackOnly}, {"192.168.1.10", {}},
        {"shop-server", {}},         {"::ffff:10.0.0.1", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localServerArguments(home->folder(), c.host), c.arguments) << c.host;
    // The server reads its INI in ZADUVA_HOME when that is set, not beside its program: so does this.
    QTemporaryDir programFolder;
    ASSERT_TRUE(programFolder.isValid());
    zd::IniFile besideProgram(QDir(programFolder.path()).filePath("Marovi_Zaduva_Server.ini"));
    besideProgram.writeString("server", "listen", "0.0.0.0");
    EXPECT_EQ(localServerArguments(programFolder.path(), "127.0.0.1"), loopbackOnly);
    // From here the settings folder names a listen address, so no argument may be added, whichever
    // program folder is passed.
    home->write("Marovi_Zaduva_Server.ini", "server", "listen", "0.0.0.0");
    EXPECT_EQ(localServerArguments(home->folder(), "127.0.0.1"), QStringList());
    EXPECT_EQ(localServerArguments(programFolder.path(), "127.0.0.1"), QStringList());
}

TEST_F(client_CallLayer, OpenServerStartsTheLocalServerWhenNoneAnswersOnItsEndpoint)
{
    // A copy of the server under a name of its own, so that only this test's copies are counted;
    // its settings give it the client's endpoint and a database in the settings folder.
    const QString program =
        QStringLiteral("Zd_Local_Server_") + QString::number(QCoreApplication::applicationPid());
    const QString copy = home->filePath(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZD_SERVER_EXE), copy));
    const QString port = QString::number(closedPort());
    home->write("Marovi_Zaduva_Server.ini", "server", "port", port);
    home->write("Marovi_Zaduva_Server.ini", "server", "database", "local.db");
    // Client and server settings must name the same port, or Open_Server would probe one endpoint
    // and start a server on another.
    pointAt(port.toUShort());
    // The local server speaks TLS with the certificate it makes in the shared settings folder.
    setPlainWireForTests(false);
    // Detached servers outlive the test, and a failed ASSERT returns early, so a destructor does
    // the killing. It is declared before the first start and runs before TearDown removes the
    // settings folder that holds the copy.
    struct KillCopies
    {
        QString path;
        ~KillCopies() { killProcessesOf(path); }
    } cleanup{copy};

    // The same program serving another port and database: the old rule took it for the local
    // server and never started one for this endpoint.
    QString otherPort = QString::number(closedPort());
    // closedPort may return the same number twice while nothing is bound to it, and equal ports
    // would make the decoy answer on the client's endpoint.
    while (otherPort == port)
        otherPort = QString::number(closedPort());
    ASSERT_TRUE(QProcess::startDetached(copy, {"--port", otherPort, "--db", home->filePath("other.db")}));
    ASSERT_TRUE(waitUntil([&] { return serverAnswers("127.0.0.1", otherPort, kServerProbeLimit); }));
    ASSERT_EQ(processesOf(copy).size(), 1);

    struct Case
    {
        const char* softVer;
        bool starts;
    };
    // The order matters. The first "1" finds nobody on the endpoint and starts a server; the last
    // "1" finds that server answering and must not start a second.
    const Case cases[] = {{"0", false}, {"3", false}, {"1", true}, {"2", false}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.softVer);
        home->write("SysSetup.ini", "user", "SoftVer", c.softVer);
        const qsizetype before = processesOf(copy).size();
        const QDateTime start = zd::Clock::now();
        Open_Server(home->folder(), program);
        // An Open_Server that starts a server waits at least 1500 ms by zd::Clock before
        // returning; one that starts nothing has to return sooner.
        const qint64 waited = start.msecsTo(zd::Clock::now());
        if (c.starts) {
            EXPECT_GE(waited, 1500);
            EXPECT_TRUE(waitUntil([&] { return serverAnswers("127.0.0.1", port, kServerProbeLimit); }));
            EXPECT_EQ(processesOf(copy).size(), before + 1);
            // It serves this machine only: another address of the loopback device finds nobody.
            QTcpSocket other;
            other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port.toUShort());
            EXPECT_FALSE(other.waitForConnected(1000));
        } else {
            EXPECT_LT(waited, 1500);
            EXPECT_EQ(processesOf(copy).size(), before);
        }
    }
    // The decoy on the other port and the one server started by the first "1" make two.
    EXPECT_EQ(processesOf(copy).size(), 2);
    // Trusted by that file, with no first-use pin that a new certificate of its own would break.
    EXPECT_TRUE(QFile::exists(home->filePath(kLocalServerCertificate)));
    EXPECT_EQ(home->read(kKnownServers, kKnownServersSection, "127.0.0.1:" + port), QString());
}
