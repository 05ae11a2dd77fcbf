/*
 * Tests what the server does with its database around startup: the seeds of a new file, the
 * preparation that marks expired members, the upgrade of an older layout, the operator login and
 * the reading of a log by day. Each test works on a server process and database of its own,
 * arranges rows through the server or straight in the file with DirectDb, calls the method and
 * checks the reply and what is stored. Where a call must be repeatable, a dump of the shop tables
 * taken before the repeat is compared with one taken after it.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "common/ResultCodes.h"
#include "platform/data/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

using zd::test::DirectDb;
using zd::test::SqlAnswer;
using zd::test::SqlServer;

namespace {

// Sends no parameters besides the Result_Str that call() adds. A result that is not an integer
// comes back as -1, so comparing with 0 also catches a missing result.
qint64 callCode(SqlServer& server, const char* method, QString* message = nullptr)
{
    const zd::CallAnswer a = server.call(QString::fromLatin1(method), {});
    if (message)
        *message = a.params.at(0).toString();
    return a.result.toInteger(-1);
}

void expectScalars(SqlServer& server, const std::vector<std::pair<const char*, QVariant>>& cases)
{
    // The checks only record failures, so one wrong value does not hide the cases after it; the
    // trace names the query that failed.
    for (const auto& [sql, want] : cases) {
        SCOPED_TRACE(sql);
        const QVariant got = zd::test::scalarOf(server, QString::fromUtf8(sql));
        EXPECT_TRUE(zd::sameValue(got, want)) << got.typeName() << " " << got.toString().toStdString();
    }
}

// The operator checked here is the one the fixture logs in as. The expected U_Pass is QVariant(),
// a NULL and not an empty text, and the login tests below rely on that: czydl answers admin with 5
// because no password is set.
TEST(server_sqlStartup, NewDatabaseHasItsSeeds)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    expectScalars(server,
                  {
                      {"select count(*) from Users", whole(1)},
                      {"select U_Name from Users", text("admin")},
                      {"select U_Pass from Users", QVariant()},
                      {"select Chain_ID from Users", text("01")},
                      {"select System from Users", text("111111111")},
                      {"select M_Consume from Users", text("111111111111111111")},
                      {"select count(*) from Chain", whole(1)},
                      {"select Chain_Name from Chain where Chain_ID='01'", text("总店")},
                      {"select count(*) from Sys_Parameter", whole(1)},
                      {"select SelectTJ from Sys_Parameter", text("111000")},
                      {"select xsw from Sys_Parameter", whole(2)},
                      {"select Stock from Sys_Parameter", QVariant(true)},
                      {"select count(*) from Jfsz", whole(1)},
                      {"select Double_Begin from Jfsz", text("")},
                      {"select count(*) from SMS_SYS", whole(1)},
                      {"select hysr from SMS_SYS", QVariant(false)},
                      {"select NoteName from Services_Lb where Child_Num='00000001'", text("所有项目")},
                      {"select Father_Num from Services_Lb where id=1", text("0")},
                      {"select Services_Lb from Services_Lb where id=1", text("0")},
                      {"select NoteName from Product_Lb where Child_Num='00000001'", text("所有产品")},
                      {"select Product_Lb from Product_Lb where id=1", text("0")},
                      {"select count(*) from Member", whole(0)},
                  });
}

// Preparing twice on one day changes nothing; the first run marks every usable member whose
// card ended before today as expired, and nobody else.
TEST(server_sqlStartup, PreparationMarksExpiredMembersAndRepeatsWithoutChange)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const QDate today = QDate::currentDate();
    const QString yesterday = today.addDays(-1).toString("yyyy-MM-dd");
    // The rows sit around the boundary of today. E2 carries a time of day and still counts as
    // ended yesterday, E3 ends today and stays usable, and E5 has no end date and does not expire.
    // E6 is past its date too but keeps its 1, because only members in state 0 are marked with 2.
    const struct
    {
        const char* id;
        int zt;
        QString endDate;
        int ztAfter;
    } members[] = {
        {"E1", 0, yesterday, 2},
        {"E2", 0, yesterday + " 23:59:59", 2},
        {"E3", 0, today.toString("yyyy-MM-dd"), 0},
        {"E4", 0, today.addDays(1).toString("yyyy-MM-dd"), 0},
        {"E5", 0, "", 0},
        {"E6", 1, yesterday, 1},
        {"E7", 0, "2001-01-01", 2},
    };
    for (const auto& m : members) {
        const SqlAnswer a =
            server.seed(QStringLiteral("insert into Member (Member_ID, Member_Name, Member_zt, "
                                       "Member_EndDate) values ('%1', 'x', %2, '%3')")
                            .arg(QString::fromLatin1(m.id), QString::number(m.zt), m.endDate));
        ASSERT_EQ(a.code, 0) << a.message.toStdString();
    }

    QString message;
    ASSERT_EQ(callCode(server, "Update_Xtqsh", &message), 0) << message.toStdString();
    for (const auto& m : members) {
        SCOPED_TRACE(m.id);
        EXPECT_EQ(
            zd::test::scalarOf(server, QStringLiteral("select Member_zt from Member where Member_ID='%1'")
                                           .arg(QString::fromLatin1(m.id))),
            QVariant(qint64(m.ztAfter)));
    }
    // Taken after the first run, so the second run is measured against the prepared state and not
    // against the seeded rows. The dump covers the shop tables, so a change outside Member would
    // show as well.
    const QByteArray once = zd::test::dumpThroughQueries(server);
    ASSERT_EQ(callCode(server, "Update_Xtqsh", &message), 0) << message.toStdString();
    EXPECT_EQ(zd::test::dumpThroughQueries(server), once);
}

// A database failure half-way answers 3 with the reason, and the preparation leaves nothing done.
TEST(server_sqlStartup, FailedPreparationAnswersNotStoredAndChangesNothing)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    // Both members ended in 2001 and are in state 0, so a preparation that works would mark both.
    for (const char* id : {"E1", "E2"})
        ASSERT_EQ(
            server
                .seed(QStringLiteral("insert into Member (Member_ID, Member_Name, Member_zt, Member_EndDate) "
                                     "values ('%1', 'x', 0, '2001-01-01')")
                          .arg(QString::fromLatin1(id)))
                .code,
            0);
    // Only the update of E2 fails; E1 may already be marked by then. In SQLite, ABORT takes back
    // the failing statement alone and leaves an open transaction standing, so undoing earlier
    // statements is the server's job. The text given to RAISE is the reason looked for in the
    // message below.
    DirectDb(server.dbPath())
        .exec(QStringLiteral("CREATE TRIGGER fail_e2 BEFORE UPDATE OF Member_zt ON Member "
                             "WHEN NEW.Member_ID = 'E2' BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    QString message;
    EXPECT_EQ(callCode(server, "Update_Xtqsh", &message), zd::ResultCode::NotStored);
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("系统初始化失败："))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("disk is full"))) << message.toStdString();
    // Had the mark on E1 survived the failure, the count would be 1 instead of 2.
    expectScalars(server, {{"select count(*) from Member where Member_zt = 0", whole(2)}});

    // With the trigger gone the same call has to succeed, which shows that the failed run left
    // nothing behind that blocks a retry.
    DirectDb(server.dbPath()).exec(QStringLiteral("DROP TRIGGER fail_e2"));
    ASSERT_EQ(callCode(server, "Update_Xtqsh", &message), 0) << message.toStdString();
    expectScalars(server, {{"select count(*) from Member where Member_zt = 2", whole(2)}});
}

// An older database as an earlier program left it: fewer columns, no version, tables missing.
void makeOlder(const QString& path)
{
    DirectDb db(path);
    // IF EXISTS is needed because this runs both on a file the server has not opened yet, where
    // there is nothing to drop, and on the full database of a running server. Dropping Sys_Log
    // also clears its AUTOINCREMENT counter in SQLite, so the old log row gets id 1 in both cases.
    db.exec(QString::fromUtf8(
        "DROP TABLE IF EXISTS srv_schema; DROP TABLE IF EXISTS Tel_Record; DROP TABLE IF EXISTS Member;"
        "DROP TABLE IF EXISTS Sys_Log;"
        "CREATE TABLE Member (Member_ID TEXT PRIMARY KEY, Member_Name TEXT, Member_zt INTEGER, "
        "Member_EndDate TEXT, Member_Money REAL, Member_Card_Type TEXT);"
        "INSERT INTO Member VALUES ('00001', '王芳', 0, '', 12.5, '金卡');"
        "INSERT INTO Member VALUES ('00002', '赵敏', 1, '2020-01-01', 0.3, '');"
        "CREATE TABLE Sys_Log (id INTEGER PRIMARY KEY AUTOINCREMENT, U_Name TEXT, rq TEXT, nr TEXT);"
        "INSERT INTO Sys_Log (U_Name, rq, nr) VALUES ('admin', '2020-01-01 08:00:00', '旧记录');"));
}

struct UpgradeCase
{
    const char* name;
    bool olderBeforeStart; // else: made older under the running server, then upgraded by the call
};

// GoogleTest finds this overload through the namespace of UpgradeCase and prints the name in
// failures instead of the raw bytes of the struct.
void PrintTo(const UpgradeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Holds no server, because the parameter decides how the server has to be constructed.
class OlderDatabase : public ::testing::TestWithParam<UpgradeCase>
{
};

TEST_P(OlderDatabase, ComesUpToDateKeepingItsRows)
{
    const bool atStart = GetParam().olderBeforeStart;
    // The nullptr becomes an empty function, which the constructor skips; the server then starts
    // on a new database and makeOlder() runs later.
    SqlServer server(atStart ? std::function<void(const QString&)>(makeOlder) : nullptr);
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    if (!atStart) {
        makeOlder(server.dbPath());
        // Both queries must fail first. This proves that the running server really sees the older
        // tables, so that the success further down is the work of the call and not of columns that
        // were there all along.
        EXPECT_NE(server.query("select Member_Tel from Member").code, 0);
        EXPECT_NE(server.query("select * from Tel_Record").code, 0);
        QString message;
        ASSERT_EQ(callCode(server, "Update_Date_Client", &message), 0) << message.toStdString();
    }
    const SqlAnswer members = server.query(
        "select Member_ID, Member_Name, Member_zt, Member_EndDate, Member_Money, Member_Card_Type, "
        "Member_Tel, Member_Integral, SrSMS_ZT from Member order by Member_ID");
    ASSERT_EQ(members.code, 0) << members.message.toStdString();
    ASSERT_EQ(members.packet.rows.size(), 2);
    // Currency counts in ten-thousandths: 12.5 becomes raw 125000 and 0.3 becomes 3000. The last
    // three values belong to columns the old table lacked: Member_Tel is filled with an empty text
    // and Member_Integral with 0, while SrSMS_ZT stays NULL.
    const zd::PacketRow want[] = {
        {text("00001"), text("王芳"), whole(0), text(""), QVariant::fromValue(zd::Currency::fromRaw(125000)),
         text("金卡"), text(""), whole(0), QVariant()},
        {text("00002"), text("赵敏"), whole(1), text("2020-01-01"),
         QVariant::fromValue(zd::Currency::fromRaw(3000)), text(""), text(""), whole(0), QVariant()},
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < want[r].size(); ++c)
            EXPECT_TRUE(zd::sameValue(members.packet.rows[r][c], want[r][c]))
                << "row " << r << " column " << c;
    // The old log row gains an empty Chain_ID. Users must hold one row on both paths: the start
    // adds the admin to a file that had no such table, and the call must not add a second one to
    // the table that was left alone.
    expectScalars(server, {
                              {"select nr from Sys_Log", text("旧记录")},
                              {"select Chain_ID from Sys_Log", text("")},
                              {"select count(*) from Tel_Record", whole(0)},
                              {"select count(*) from Users", whole(1)},
                          });
    // The next log row takes the next number of the kept sequence.
    ASSERT_EQ(
        server.exec("insert into Sys_Log (U_Name, rq, nr, Chain_ID) values ('admin', '', 'neu', '01')").code,
        0);
    expectScalars(server, {{"select max(id) from Sys_Log", whole(2)}});

    // In the AtStart case this is the first explicit call, made on a database the start has
    // already upgraded; in the ByCall case it is the second. Neither may change anything.
    const QByteArray once = zd::test::dumpThroughQueries(server);
    QString message;
    ASSERT_EQ(callCode(server, "Update_Date_Client", &message), 0) << message.toStdString();
    EXPECT_EQ(zd::test::dumpThroughQueries(server), once);
}

// The case names become part of the test names, so they have to be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(server_sqlUpgrade, OlderDatabase,
                         ::testing::Values(UpgradeCase{"AtStart", true}, UpgradeCase{"ByCall", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// GoogleTest builds the fixture anew for each test, so no session is carried over. With the usual
// login as admin, a session for this connection id would already exist and the cases that expect
// none would fail.
class server_sqlLogin : public ::testing::Test
{
protected:
    // Nobody logged in yet: the login is what is tried.
    SqlServer server{{}, false};
};

// czydl admits a known operator of this client run and records the login with the time; an
// operator without a password is admitted with a notice.
TEST_F(server_sqlLogin, KnownOperatorsAreAdmittedAndRecorded)
{
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    // U_Pass is left out and so is NULL, which is why this operator is answered with 5 just like
    // admin.
    DirectDb(server.dbPath())
        .exec(QString::fromUtf8("insert into Users (id, U_Name, Chain_ID) values ('00002', '小李', '02')"));
    const QString own = SqlServer::kUser;
    // The order matters, because the cases share one session record. The first three are refused
    // and leave none; then admin is recorded and replaced by the next operator. " ADMIN " is
    // matched without its blanks and regardless of case, but recorded as the stored name "admin".
    // The last refusal must leave that record as it is.
    const struct
    {
        const char* name;
        QString appId;
        qint64 code;
        const char* recorded; // the operator of this run's session afterwards; nullptr: none yet
        const char* reason;
    } cases[] = {
        {"nobody", own, 1, nullptr, "nobody"},
        {"", own, 1, nullptr, "不存在"},
        {"admin", QStringLiteral("marovi-FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), 2, nullptr, "登录标识"},
        {"admin", own, 5, "admin", "尚未设置密码"},
        {"小李", own, 5, "小李", "尚未设置密码"},
        {" ADMIN ", own, 5, "admin", "尚未设置密码"},
        {"nobody", own, 1, "admin", "nobody"},
    };
    // Sessions are kept in a second file beside the database, named by appending .sessions to its
    // path, so a query on t.db would not find them.
    DirectDb db(server.dbPath() + QStringLiteral(".sessions"));
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zd::CallAnswer a = server.call("czydl", {QString::fromUtf8(c.name), c.appId, 0, QString()});
        EXPECT_EQ(a.result.toInteger(-1), c.code);
        EXPECT_TRUE(a.params.at(0).toString().contains(QString::fromUtf8(c.reason)))
            << a.params.at(0).toString().toStdString();
        const QList<QVariantList> rows =
            db.rows(QStringLiteral("SELECT U_Name, Login_Time FROM srv_session WHERE AppID = '%1'").arg(own));
        if (!c.recorded) {
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        // Exactly one row, even after several logins: a new login under the same AppID replaces
        // the operator instead of adding a record.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0][0].toString(), QString::fromUtf8(c.recorded));
        const QString time = rows[0][1].toString();
        EXPECT_TRUE(stamp.match(time).hasMatch()) << time.toStdString();
        // The text has no zone and is parsed as local time, so the server has to write local time
        // too. The 120 seconds in either direction leave room for a slow run.
        const QDateTime at = QDateTime::fromString(time, "yyyy-MM-dd HH:mm:ss");
        EXPECT_LE(std::abs(at.secsTo(QDateTime::currentDateTime())), 120) << time.toStdString();
    }
    // The login under a foreign AppID must not have left a session for that id either.
    EXPECT_TRUE(db.rows("SELECT * FROM srv_session WHERE AppID LIKE 'marovi-FFFF%'").isEmpty());
}

TEST(server_sqlWeChatLog, DayTextOrEmpty)
{
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    {
        DirectDb db(server.dbPath());
        db.exec(QString::fromUtf8("INSERT INTO srv_wechat_log (Date_Time, Log_Text) VALUES "
                                  "('2024-03-01 09:00:00', '推送B'), ('2024-03-02 08:00:00', '推送C'), "
                                  "('2024-03-01 08:00:00', '推送A')"));
    }
    // The lines of a day are joined by CR LF with none at the end, and 09:00 comes before 08:00.
    // Blanks around the day are ignored, but a day with a time matches nothing. The case with
    // quotes must be taken as plain text for the day; as part of the SQL it would match rows.
    const struct
    {
        const char* day;
        const char* text;
    } cases[] = {
        {"2024-03-01", "2024-03-01 09:00:00 推送B\r\n2024-03-01 08:00:00 推送A"},
        {"2024-03-02", "2024-03-02 08:00:00 推送C"},
        {"2024-03-03", ""},
        {" 2024-03-02 ", "2024-03-02 08:00:00 推送C"},
        {"", ""},
        {"2024-03-01 08:00:00", ""},
        {"2024-03-01' or '1'='1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        // "old" is sent in the place of the log text, so an answer that left the parameter
        // untouched would be noticed, also on days where the text must come back empty. It returns
        // at index 2, after Result_Str and the day.
        const zd::CallAnswer a =
            server.call("FindWeChatLog", {QString::fromUtf8(c.day), QStringLiteral("old")});
        EXPECT_EQ(a.result.toInteger(-1), 0);
        EXPECT_EQ(a.params.at(2).toString(), QString::fromUtf8(c.text));
    }
    // Without the table the read itself fails. That must be told apart from a day without entries,
    // which is answered with 0 and an empty text.
    DirectDb(server.dbPath()).exec(QStringLiteral("DROP TABLE srv_wechat_log"));
    const zd::CallAnswer failed = server.call("FindWeChatLog", {QStringLiteral("2024-03-01"), QString()});
    EXPECT_EQ(failed.result.toInteger(-1), zd::ResultCode::NotStored);
    EXPECT_TRUE(failed.params.at(0).toString().startsWith(QString::fromUtf8("读取微信日志失败：")))
        << failed.params.at(0).toString().toStdString();
}

} // namespace
