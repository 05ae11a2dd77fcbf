#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "tests/fixtures/ServerLogin.h"

#include <QCborArray>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <thread>

using zd::CallAnswer;
using zd::ClientTransport;
using zd::test::DirectDb;
using zd::test::SqlServer;

namespace {

// A statement that would run for hours: it changes one row found through a three-way cross join
// of the log, so it holds the write lock until its time limit stops it.
const char* const kEndlessWrite = "update Sys_Log set nr = 'x' where id = (select count(*) from Sys_Log a, "
                                  "Sys_Log b, Sys_Log c where a.nr <> b.nr + c.nr)";
const char* const kEndlessQuery =
    "select count(*) from Sys_Log a, Sys_Log b, Sys_Log c where a.nr <> b.nr + c.nr";

void fillLog(const SqlServer& server, int rows)
{
    DirectDb(server.dbPath())
        .exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO Sys_Log (U_Name, nr) SELECT 'admin', 'n' || i FROM n")
                  .arg(rows));
}

// Whether some connection holds the file's write lock now.
bool writeLockHeld(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const bool held = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return held;
}

bool waitFor(const std::function<bool()>& condition, int limitMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > limitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Another client run on the same server: its own connection and connection id.
class LimitsClient
{
public:
    LimitsClient(const SqlServer& server, int n, bool logIn = true)
        : m_id(QStringLiteral("marovi-%1").arg(n, 32, 16, QLatin1Char('0')).toUpper())
    {
        m_transport.open(QStringLiteral("127.0.0.1"), server.port(), m_id, SqlServer::kPassword);
        if (logIn) {
            const qint64 login = zd::test::logInAsAdmin(m_transport, m_id);
            EXPECT_TRUE(login == 0 || login == 5) << login;
        }
    }
    CallAnswer call(const char* method, const QCborArray& afterResultStr)
    {
        QCborArray all{QString()};
        for (const QCborValue& v : afterResultStr)
            all.append(v);
        return m_transport.call(zd::serverMethod(QString::fromLatin1(method)), all);
    }
    const QString& id() const { return m_id; }
    void setCallTimeout(std::chrono::milliseconds limit) { m_transport.setCallTimeout(limit); }
    QCborValue echo(const QString& text)
    {
        return m_transport.call(zd::serverMethod(QStringLiteral("EchoString")), {text}).result;
    }

private:
    QString m_id;
    ClientTransport m_transport;
};

struct Timed
{
    qint64 code = -1;
    QString message;
    qint64 ms = 0;
};

Timed timed(LimitsClient& run, const char* method, const QCborArray& afterResultStr)
{
    QElapsedTimer t;
    t.start();
    const CallAnswer a = run.call(method, afterResultStr);
    return {a.result.toInteger(-1), a.params.at(0).toString(), t.elapsed()};
}

QCborValue newOperatorPacket(const char* name)
{
    zd::DataPacket p;
    for (const char* f : {"zt", "id", "U_Name", "U_Pass", "Chain_ID", "Chain_Name", "M_Consume", "Member",
                          "Report", "Stock", "Basic_Settings", "System"})
        p.fields.append({QString::fromLatin1(f),
                         QByteArray(f) == "zt" ? zd::FieldType::Integer : zd::FieldType::String, 50});
    p.rows.append({qint64(0), QString(), u8(name), QString(), u8("01"), u8("总店"), QString(), QString(),
                   QString(), QString(), QString(), QString()});
    return p.toCbor();
}

// A client statement that runs long holds the write lock only up to its time limit, well inside
// the time every other write waits for it; a login does not wait for it at all.
TEST(server_sqlLimits, LongStatementHoldsUpNeitherLoginsNorOtherWrites)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    fillLog(server, 3000);

    Timed endless;
    LimitsClient writer(server, 1);
    std::thread longWrite([&] { endless = timed(writer, "Exe_SQL", {u8(kEndlessWrite)}); });
    const bool locked = waitFor([&] { return writeLockHeld(server.dbPath()); });
    EXPECT_TRUE(locked);

    LimitsClient desk(server, 2, false);
    const Timed login = timed(desk, "czydl", {u8("admin"), desk.id(), 0, QString()});
    const Timed save = timed(desk, "Update_Users", {newOperatorPacket("Eve")});
    longWrite.join();

    EXPECT_EQ(login.code, 5) << login.message.toStdString();
    EXPECT_LT(login.ms, 2000);
    EXPECT_EQ(save.code, 0) << save.message.toStdString();
    EXPECT_EQ(endless.code, 2);
    EXPECT_TRUE(endless.message.contains(u8("time limit"))) << endless.message.toStdString();
    EXPECT_LT(endless.ms, 9000);
    EXPECT_EQ(zd::test::scalarOf(server, u8("select count(*) from Users where U_Name = 'Eve'")).toLongLong(),
              1);
    EXPECT_EQ(zd::test::scalarOf(server, u8("select count(*) from Sys_Log where nr = 'x'")).toLongLong(), 0);
}

// Functions whose work grows with the product of their inputs' lengths watch the time limit
// too: a statement held up in one stops at the limit, changing nothing.
TEST(server_sqlLimits, TimeLimitStopsLongFunctions)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const char* const statements[] = {
        "update Sys_Parameter set xsw = 1 where replicate('a', 340000) like '%' + replicate('a', 170000) + "
        "'b'",
        "update Sys_Parameter set xsw = charindex(replicate('a', 170000) + 'b', replicate('a', 340000))",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        QElapsedTimer t;
        t.start();
        const zd::test::SqlAnswer a = server.exec(u8(sql));
        EXPECT_EQ(a.code, 2);
        EXPECT_TRUE(a.message.contains(u8("time limit"))) << a.message.toStdString();
        EXPECT_LT(t.elapsed(), 9000);
    }
    EXPECT_EQ(zd::test::scalarOf(server, u8("select xsw from Sys_Parameter")).toLongLong(), 2);
    EXPECT_TRUE(server.echoes());
}

// A result too long for a value is refused before it is built, and running out of memory inside a
// function is the statement's error; the server goes on. Under a cap on the server's address space,
// so that a regression fails here and not on the machine. How soon they fail is bench_sql_limits'.
TEST(server_sqlLimits, FunctionsFailWithoutTakingTheServerDown)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    constexpr quint64 kHeadroom = 150 * 1024 * 1024;
    if (!server.process().capAddressSpace(kHeadroom))
        GTEST_SKIP() << "no address-space cap in this build";
    const struct
    {
        const char* sql;
        const char* message;
    } cases[] = {
        // 10^10 characters.
        {"select replace(replicate('a', 100000), 'a', replicate('b', 100000))", "too big"},
        {"select replace(replicate('a', 30000000), 'A', 'bcd')", "too big"},
        // The text alone fits; its upper-case copy does not.
        {"select upper(replicate('a', 60000000))", "out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const zd::test::SqlAnswer a = server.query(u8(c.sql));
        EXPECT_EQ(a.code, 2);
        EXPECT_TRUE(a.message.contains(u8(c.message))) << a.message.toStdString();
        EXPECT_TRUE(server.echoes());
    }
    EXPECT_EQ(zd::test::scalarOf(server, u8("select replace(replicate('aB', 1000), 'b', 'xyz')")).toString(),
              QString(u8("axyz")).repeated(1000));
}

// A text written through client SQL holds at most the value limit (1 MiB by default), however it is
// written; rows that already hold more (a picture saved by its own method) can still be changed
// and deleted.
TEST(server_sqlLimits, WrittenTextsAreBounded)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    fillLog(server, 10);
    DirectDb(server.dbPath())
        .exec(
            QStringLiteral("INSERT INTO Sys_Log (U_Name, nr) VALUES ('big', printf('%.*c', 3000000, 'z'))"));
    const auto logBytes = [&] {
        return zd::test::scalarOf(server, u8("select sum(len(nr)) from Sys_Log")).toLongLong();
    };
    const qint64 before = logBytes();
    const char* const refused[] = {
        "insert into Sys_Log (U_Name, nr) values ('admin', replicate('x', 1048577))",
        "insert into Sys_Log (U_Name, nr) select 'admin', replicate('x', 1048577) from Sys_Log",
        "update Sys_Log set nr = replicate('y', 600000) + replicate('y', 600000) where U_Name = 'admin'",
        "update Sys_Log set nr = nr + 'x' where U_Name = 'big'",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        const zd::test::SqlAnswer a = server.exec(u8(sql));
        EXPECT_EQ(a.code, 2);
        EXPECT_TRUE(a.message.contains(u8("client SQL may write"))) << a.message.toStdString();
        EXPECT_EQ(logBytes(), before);
    }
    const char* const accepted[] = {
        "insert into Sys_Log (U_Name, nr) values ('admin', replicate('x', 1048576))",
        "update Sys_Log set U_Name = 'bigger' where U_Name = 'big'",
        "delete from Sys_Log where U_Name = 'bigger'",
    };
    for (const char* sql : accepted) {
        SCOPED_TRACE(sql);
        const zd::test::SqlAnswer a = server.exec(u8(sql));
        EXPECT_EQ(a.code, 0) << a.message.toStdString();
    }
    EXPECT_EQ(logBytes(), before - 3000000 + 1048576);
}

// However many long client queries come in, a fresh client's opening, echo and login find a
// worker at once.
TEST(server_sqlLimits, LongQueriesLeaveAWorkerForEverythingElse)
{
    SqlServer server; // three workers
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    fillLog(server, 3000);

    std::vector<std::unique_ptr<LimitsClient>> runs;
    for (int i = 0; i < 5; ++i) {
        runs.push_back(std::make_unique<LimitsClient>(server, 10 + i));
        runs.back()->setCallTimeout(std::chrono::milliseconds(4000));
    }
    std::vector<std::thread> queries;
    for (const auto& run : runs)
        queries.emplace_back([run = run.get()] {
            try {
                const CallAnswer a = run->call("GetSearchData", {u8(kEndlessQuery), QCborMap()});
                ADD_FAILURE() << "the endless query was answered: "
                              << a.params.at(0).toString().toStdString();
            } catch (const std::exception&) {
                // The client gave up waiting, as it should.
            }
        });
    QThread::msleep(500);

    // The queries' threads end once their client has given up, also when a check below fails.
    const auto joinQueries = qScopeGuard([&] {
        for (std::thread& q : queries)
            q.join();
    });
    QElapsedTimer t;
    t.start();
    LimitsClient fresh(server, 20, false);
    const qint64 opened = t.elapsed();
    t.restart();
    EXPECT_EQ(fresh.echo(u8("x")), QCborValue(u8("x")));
    const qint64 echoed = t.elapsed();
    const Timed login = timed(fresh, "czydl", {u8("admin"), fresh.id(), 0, QString()});
    EXPECT_LT(opened, 1500);
    EXPECT_LT(echoed, 1500);
    EXPECT_EQ(login.code, 5);
    EXPECT_LT(login.ms, 1500);
}

} // namespace
