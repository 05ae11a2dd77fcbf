/*
 * Runs hand-built TranslatedStatements on a real SQLite file in the test process and checks what
 * comes out: typed values, field names, packet bytes, refusals and limits. The base fixture
 * prepares the file and opens one worker's store on it; runQuery and encodeQuery read through that
 * connection and runBatch changes through it. A derived fixture fills Sys_Log with awkward texts
 * for the tests that compare packets byte by byte. The last tests go through a Dispatcher instead,
 * with the same session, to check the login and the answers of a worker that has no store.
 */
#include "server/methods/SqlRunner.h"
#include "common/ResultCodes.h"
#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/members/MembersMethods.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "tests/server/methods/TestValues.h"

#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace zd::server;
using zd::Currency;
using zd::DataPacket;
using zd::FieldType;
using zd::tsql::ResultColumn;
using zd::tsql::SqlType;
using zd::tsql::TranslatedStatement;

namespace {

// The access the queries here run under. Even with it the srv_ tables are refused and U_Pass reads
// as null.
constexpr auto kOperator = zd::store::GenericAccess::Operator;

// A prepared database file and one worker's connection to it, in this process.
class server_sqlRunner : public ::testing::Test
{
protected:
    // The file must be prepared before the worker opens it. The tests count on the rows that are
    // there afterwards, among them the operator admin, one row in Chain and one in srv_schema.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        prepareStoreAtStart(path());
        worker.store = openWorkerStore(path());
        session.connectionId = QStringLiteral("marovi-0A");
    }

    QString path() const { return dir.filePath(QStringLiteral("shop.db")); }
    zd::store::Connection& db() { return storeOf(context); }

    // Stands in for the translator: the SQL is already SQLite's own, and the columns give name,
    // type and size to the result's values by position.
    static TranslatedStatement select(const QString& sql, QList<ResultColumn> columns)
    {
        TranslatedStatement t;
        t.kind = TranslatedStatement::Kind::Select;
        t.sql = sql;
        t.columns = std::move(columns);
        return t;
    }
    static TranslatedStatement change(const QString& sql)
    {
        TranslatedStatement t;
        t.kind = TranslatedStatement::Kind::Delete;
        t.sql = sql;
        return t;
    }
    // Reads on the connection itself and not through runQuery, so it can look into the srv_ tables
    // and sqlite_master, which client SQL may not read.
    qint64 count(const char* sql)
    {
        return zd::store::queryValue(db(), QString::fromLatin1(sql)).toLongLong();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // worker lets go of the database before the directory is removed, and context is built from
    // worker and session, which must exist before it.
    QTemporaryDir dir;
    WorkerContext worker;
    SessionState session;
    CallContext context{worker, session};
};

// Each SQLite value reaches the packet in the type of its field, or the query fails saying where.
TEST_F(server_sqlRunner, ValuesTakeTheTypeOfTheirField)
{
    // Money counts ten-thousandths: 0.1+0.2 gives 3000, 2.67555 is 26755.5 of them and becomes
    // 26756, and -0.00005 becomes -1, so halves go away from zero. Int cuts toward zero: 2.9 gives
    // 2 and -2.9 gives -2. Bit takes a number other than 0 as true. Text holding a number is
    // converted and other text fails, as does a number out of range, such as 9.3e18, which is
    // above the largest 64-bit integer of about 9.22e18.
    const struct
    {
        const char* expr;
        SqlType type;
        QVariant want; // invalid with `fails`: an error
        bool fails = false;
    } cases[] = {
        {"0.1+0.2", SqlType::Money, money(3000)},
        {"2.67555", SqlType::Money, money(26756)},
        {"-0.00005", SqlType::Money, money(-1)},
        {"12", SqlType::Money, money(120000)},
        {"'12.5'", SqlType::Money, money(125000)},
        {"'abc'", SqlType::Money, {}, true},
        {"1e300", SqlType::Money, {}, true},
        {"-1", SqlType::Bit, QVariant(true)},
        {"0", SqlType::Bit, QVariant(false)},
        {"0.0", SqlType::Bit, QVariant(false)},
        {"'1'", SqlType::Bit, QVariant(true)},
        {"'ja'", SqlType::Bit, {}, true},
        {"2.9", SqlType::Int, QVariant(qint64(2))},
        {"-2.9", SqlType::Int, QVariant(qint64(-2))},
        {"' 42 '", SqlType::Int, QVariant(qint64(42))},
        {"9223372036854775807", SqlType::Int, QVariant(qint64(9223372036854775807LL))},
        {"'x'", SqlType::Int, {}, true},
        {"9.3e18", SqlType::Int, {}, true},
        {"7", SqlType::Float, QVariant(7.0)},
        {"'1.5'", SqlType::Float, QVariant(1.5)},
        {"'x'", SqlType::Float, {}, true},
        {"12.5", SqlType::VarChar, QVariant(QStringLiteral("12.5"))},
        {"x'414243'", SqlType::VarChar, QVariant(QStringLiteral("ABC"))},
        {"'中文\r\n'", SqlType::Text, QVariant(QString::fromUtf8("中文\r\n"))},
        {"x'00ff'", SqlType::Blob, QVariant(QByteArray("\x00\xff", 2))},
        {"'ab'", SqlType::Blob, QVariant(QByteArray("ab"))},
        {"NULL", SqlType::Money, {}},
        {"NULL", SqlType::Bit, {}},
        {"NULL", SqlType::VarChar, {}},
        {"NULL", SqlType::Blob, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        const TranslatedStatement query =
            select(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr), {ResultColumn{"v", c.type, 10}});
        if (c.fails) {
            try {
                runQuery(db(), query, kOperator);
                ADD_FAILURE() << "no error";
            } catch (const zd::store::StoreError& e) {
                // The error counts rows from 1 and names the column as the packet would.
                EXPECT_TRUE(e.message().contains("row 1, column v")) << e.what();
            }
            continue;
        }
        const DataPacket p = DataPacket::fromCbor(runQuery(db(), query, kOperator));
        ASSERT_EQ(p.rows.size(), 1);
        // A NULL must arrive as an invalid QVariant whatever the type of its field, not as a zero
        // or an empty text.
        EXPECT_TRUE(zd::sameValue(p.rows[0][0], c.want)) << p.rows[0][0].typeName();
    }
}

// Stored amounts are read straight from their doubles where that gives the amount of their
// shortest text: near the edges of that, and for doubles that are no amount of four decimals.
TEST_F(server_sqlRunner, MoneyIsTheAmountOfTheShortestText)
{
    // Several values lie just below, at and above 2^33, which is 8589934592, with both signs.
    // 9.2e14 is near the top of the range: in ten-thousandths it is 9.2e18, close to the largest
    // 64-bit integer.
    QList<double> values = {2.675,
                            0.1 + 0.2,
                            -0.00005,
                            1e-5,
                            0.00015,
                            -0.00015,
                            123456.7891,
                            -98765.4321,
                            8589934591.9999,
                            8589934591.99995,
                            8589934592.0001,
                            -8589934591.9999,
                            8589934592.5,
                            1e13 + 0.0001,
                            9.2e14,
                            0x1p33,
                            -0x1p33,
                            0.0,
                            -0.0,
                            7e14 + 0.25};
    // Amounts with up to six decimals, small and large.
    quint64 seed = 88172645463325252ULL;
    // The generator starts from a fixed seed, so each run tests the same 400 values. With the 20
    // above they make 420 terms in one compound SELECT; SQLite's default limit is 500, so there is
    // little room for more.
    for (int i = 0; i < 400; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        // The remainder lies between 0 and 1999999999999, so digits runs from -1000000000000 to
        // 999999999999.
        const qint64 digits = qint64(seed % 2000000000000ULL) - 1000000000000LL;
        // Odd i gives four decimals, even i six, and each i divisible by 3 is a thousand times
        // larger. With digits 123456789012, i = 1 gives 12345678.9012, i = 2 gives 123456.789012
        // and i = 3 gives about 12345678901.2, which is beyond 2^33.
        values.append(double(digits) / (i % 2 ? 10000.0 : 1000000.0) * (i % 3 ? 1.0 : 1000.0));
    }
    // Seventeen significant digits bring back exactly the same double. Whole values are written
    // without a point, so 2^33 reaches SQLite as the integer 8589934592. UNION ALL is needed
    // because a plain UNION would drop equal values, such as 0.0 and -0.0.
    QString rows;
    for (double v : values)
        rows += (rows.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral(" UNION ALL SELECT ")) +
                QString::number(v, 'g', 17);
    const DataPacket p =
        DataPacket::fromCbor(runQuery(db(), select(rows, {ResultColumn{"m", SqlType::Money, 0}}), kOperator));
    ASSERT_EQ(p.rows.size(), values.size());
    // The expected amount comes from Currency::fromDouble on the original double, so two separate
    // ways to the amount are compared.
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_TRUE(zd::sameValue(p.rows[i][0], money(Currency::fromDouble(values[i]).raw())))
            << QString::number(values[i], 'g', 17).toStdString();
}

// A column without a name is called Column and its position, counted from 1. The second would be
// Column2, but the first column already has that name, so it becomes Column2_1; the third and
// fifth are free to be Column3 and Column5. A size is kept for String fields, while the 9 given
// for the Currency field becomes 0.
TEST_F(server_sqlRunner, EveryFieldHasAUniqueName)
{
    const QList<zd::FieldDef> fields = packetFields({{"Column2", SqlType::VarChar, 10},
                                                     {"", SqlType::Int, 0},
                                                     {"", SqlType::Text, 0},
                                                     {"m", SqlType::Money, 9},
                                                     {"", SqlType::VarChar, 30}});
    const QList<zd::FieldDef> want = {{"Column2", FieldType::String, 10},
                                      {"Column2_1", FieldType::Integer, 0},
                                      {"Column3", FieldType::Memo, 0},
                                      {"m", FieldType::Currency, 0},
                                      {"Column5", FieldType::String, 30}};
    EXPECT_EQ(fields, want);
}

// The same SQL under other columns (a literal's length types them) gets the head of its own
// columns, also after more column lists than are kept have come and gone.
TEST_F(server_sqlRunner, EachPacketHasTheFieldsOfItsOwnColumns)
{
    // Sizes 1, 3 and 10 come a second time, after others have been in between. The SQL text is the
    // same throughout, so fields remembered by the text alone would have the wrong size.
    QList<QList<ResultColumn>> lists;
    for (int size : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 3, 10})
        lists.append({{"v", SqlType::VarChar, size}, {"", SqlType::Int, 0}});
    // Differs from the very first list only in the name of a column, which must be enough to tell
    // them apart.
    lists.append({{"w", SqlType::VarChar, 1}, {"", SqlType::Int, 0}});
    for (const QList<ResultColumn>& columns : lists) {
        SCOPED_TRACE(columns[0].name.toStdString() + std::to_string(columns[0].size));
        const DataPacket p =
            DataPacket::fromCbor(runQuery(db(), select(QStringLiteral("SELECT 'x', 2"), columns), kOperator));
        EXPECT_EQ(p.fields, packetFields(columns));
        ASSERT_EQ(p.rows.size(), 1);
        EXPECT_EQ(p.rows[0][1].toLongLong(), 2);
    }
}

// What the translator lets through is still held to the shop's tables by the authorizer, and
// the refusal says what was refused; the connection goes on working.
TEST_F(server_sqlRunner, AuthorizerRefusesWhatClientSqlMayNotTouch)
{
    // As many columns as both refused selects return, so that a refusal cannot come from a wrong
    // column count.
    const QList<ResultColumn> four = {{"a", SqlType::VarChar, 50},
                                      {"b", SqlType::VarChar, 50},
                                      {"c", SqlType::VarChar, 20},
                                      {"d", SqlType::VarChar, 20}};
    const struct
    {
        TranslatedStatement statement;
        const char* reason;
    } cases[] = {
        {select("SELECT Request_ID, AppID, Method, Stored_At FROM srv_request", four), "srv_request"},
        {select("SELECT name, type, sql, tbl_name FROM sqlite_master", four), "sqlite_master"},
        {change("DELETE FROM srv_schema"), "srv_schema"},
        {change("INSERT INTO srv_sequence (Name, Day, Value) VALUES ('XF', '2024-01-01', 1)"),
         "srv_sequence"},
        {change("CREATE TABLE x (a)"), "sqlite_master"},
        {change("DROP TABLE Member"), "sqlite_master"},
        {change("CREATE INDEX ix_x ON Member (Member_Tel)"), "sqlite_master"},
        {change("PRAGMA user_version = 7"), "PRAGMA"},
        {change("ATTACH DATABASE ':memory:' AS m"), "ATTACH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.sql.toStdString());
        try {
            if (c.statement.kind == TranslatedStatement::Kind::Select)
                runQuery(db(), c.statement, kOperator);
            else
                runBatch(db(), {c.statement});
            ADD_FAILURE() << "not refused";
        } catch (const zd::store::StoreError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.what();
        }
        // The limits on client SQL must end with the call, also when it fails. Left on, they would
        // refuse the counts of srv_schema and srv_sequence below.
        EXPECT_FALSE(db().genericSqlArmed());
    }
    EXPECT_EQ(count("SELECT count(*) FROM srv_schema"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM srv_sequence"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name IN ('x', 'Member')"), 1);
    EXPECT_EQ(count("PRAGMA user_version"), 0);

    // The password column reads as null through client SQL.
    const DataPacket users = DataPacket::fromCbor(
        runQuery(db(),
                 select("SELECT U_Name, U_Pass FROM Users",
                        {{"U_Name", SqlType::VarChar, 50}, {"U_Pass", SqlType::VarChar, 50}}),
                 kOperator));
    ASSERT_EQ(users.rows.size(), 1);
    // The name beside the password reads as usual: one column is blanked, the row is not withheld.
    EXPECT_EQ(users.rows[0][0], QVariant(QStringLiteral("admin")));
    EXPECT_FALSE(users.rows[0][1].isValid());
}

// A limit of 50 milliseconds keeps the test short. It must stop a query and a batch alike, and the
// stopped batch may leave nothing changed.
TEST_F(server_sqlRunner, TimeLimitStopsARunawayQuery)
{
    // Three thousand log rows joined with themselves three times: far more than any time limit.
    db().exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 3000) "
              "INSERT INTO Sys_Log (nr) SELECT x FROM c");
    // Three tables of 3000 rows give 27,000,000,000 combinations, and the condition needs a value
    // from all three, so no table can be counted on its own.
    const TranslatedStatement endless =
        select("SELECT count(*) FROM Sys_Log a, Sys_Log b, Sys_Log c WHERE a.nr <> b.nr || c.nr",
               {{"n", SqlType::Int, 0}});
    try {
        runQuery(db(), endless, kOperator, std::chrono::milliseconds(50));
        ADD_FAILURE() << "the query was not stopped";
    } catch (const zd::store::StoreError& e) {
        EXPECT_TRUE(e.message().contains("time limit")) << e.what();
    }
    const TranslatedStatement endlessChange =
        change("DELETE FROM Sys_Log WHERE id = (SELECT count(*) FROM Sys_Log a, Sys_Log b, Sys_Log c "
               "WHERE a.nr <> b.nr || c.nr)");
    try {
        // The first statement is done long before the limit strikes in the second. The batch is
        // one unit, so the finished delete must be taken back as well.
        runBatch(db(), {change("DELETE FROM Chain"), endlessChange}, std::chrono::milliseconds(50));
        ADD_FAILURE() << "the statement was not stopped";
    } catch (const zd::store::StoreError& e) {
        EXPECT_TRUE(e.message().contains("time limit")) << e.what();
    }
    // Going through runQuery also shows that the connection still serves client SQL after two
    // stopped statements.
    const DataPacket p = DataPacket::fromCbor(
        runQuery(db(), select("SELECT count(*) FROM Chain", {{"n", SqlType::Int, 0}}), kOperator));
    EXPECT_EQ(p.rows[0][0], QVariant(qint64(1)));
    EXPECT_EQ(count("SELECT count(*) FROM Sys_Log"), 3000);
}

// A packet of every field type and the texts SQLite may hold, over row counts whose CBOR heads
// differ in length.
class server_sqlRunnerBytes : public server_sqlRunner
{
protected:
    // The base fixture opens the store and has to come first. The ids are set to 1 to 65536, so
    // the remainder by 11 tells which text a row holds. CAST from a blob lets bytes that are not
    // valid UTF-8 in as text, and the text 'null' is turned into a real NULL by the query in
    // everyKind.
    void SetUp() override
    {
        server_sqlRunner::SetUp();
        db().exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 65536) "
                  "INSERT INTO Sys_Log (id, nr) SELECT x, CASE x % 11 "
                  "WHEN 0 THEN 'plain' WHEN 1 THEN '会员卡' WHEN 2 THEN CAST(x'41c3' AS TEXT) "
                  "WHEN 3 THEN CAST(x'efbbbf41' AS TEXT) WHEN 4 THEN CAST(x'eda080' AS TEXT) "
                  "WHEN 5 THEN CAST(x'c0af' AS TEXT) WHEN 6 THEN CAST(x'f4908080' AS TEXT) "
                  "WHEN 7 THEN '' WHEN 8 THEN 'null' WHEN 9 THEN 'a' || char(0) || 'b' "
                  "ELSE CAST(x'f09f9880e282ac' AS TEXT) END FROM c");
    }
    // Selects nr twice, as text and as a blob, so that a test can hold the text in the packet
    // against the raw bytes it came from. The other columns derive from id to give each field type
    // a value, and the order by id makes a given row count always mean the same rows.
    static TranslatedStatement everyKind(int rows)
    {
        return select(QStringLiteral("SELECT id, nullif(nr, 'null'), id * 1.23456, id / 3.0, id % 2, "
                                     "CAST(nullif(nr, 'null') AS BLOB), id "
                                     "FROM Sys_Log ORDER BY id LIMIT ") +
                          QString::number(rows),
                      {{"id", SqlType::Int, 0},
                       {"nr", SqlType::Text, 0},
                       {"m", SqlType::Money, 0},
                       {"f", SqlType::Float, 0},
                       {"b", SqlType::Bit, 0},
                       {"raw", SqlType::Blob, 0},
                       {"t", SqlType::VarChar, 10}});
    }
};

// The packet written while stepping is byte for byte the one Qt's value tree gives for the same
// values, and its texts are what reading SQLite's bytes as text gives.
TEST_F(server_sqlRunnerBytes, PacketIsTheValueTreesEncoding)
{
    // CBOR writes a count up to 23 into the first byte of the head, up to 255 into one more byte,
    // up to 65535 into two and beyond that into four. The counts stand on both sides of the first
    // two steps and just past the third.
    for (int rows : {0, 1, 23, 24, 255, 256, 65536}) {
        SCOPED_TRACE(rows);
        const QByteArray bytes =
            encodeQuery(db(), everyKind(rows), kOperator, zd::kDefaultFrameLimit).joined();
        const DataPacket p = DataPacket::fromCborBytes(bytes);
        ASSERT_EQ(p.rows.size(), rows);
        // Reading the packet and writing it again must give the same bytes. The comparison stands
        // inside EXPECT_TRUE so that a failure does not print the whole packet.
        EXPECT_TRUE(bytes == p.toCborBytes());
        // Ids 1 to 11 have each remainder by 11 once, so the first eleven rows show all the texts.
        for (int r = 0; r < std::min(rows, 11); ++r) {
            const QByteArray raw = p.rows[r][5].toByteArray();
            // A decoder keeps state between calls, and some of these texts end in the middle of a
            // character, so each text gets a new one.
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString asText = p.rows[r][5].isValid() ? QString(decoder(raw)) : QString();
            EXPECT_EQ(p.rows[r][1].toString(), asText) << raw.toHex().constData();
            // NULL and an empty text both turn into an empty string above; only isValid tells them
            // apart.
            EXPECT_EQ(p.rows[r][1].isValid(), p.rows[r][5].isValid());
        }
    }
}

// The packet stops at its byte limit with the reason, not after the whole result is in memory.
TEST_F(server_sqlRunnerBytes, PacketStopsAtItsByteLimit)
{
    const TranslatedStatement query = everyKind(5000);
    // The size measured without a tight limit becomes the limit to test: exactly that many bytes
    // must fit, and one byte less must not.
    const qint64 size = encodeQuery(db(), query, kOperator, zd::kDefaultFrameLimit).size();
    const struct
    {
        qint64 limit;
        bool fits;
    } cases[] = {{size, true}, {size - 1, false}, {size / 2, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        try {
            EXPECT_EQ(encodeQuery(db(), query, kOperator, c.limit).size(), size);
            // Checked on both ways out, so a limit that is ignored fails the test as much as one
            // that strikes too early.
            EXPECT_TRUE(c.fits);
        } catch (const zd::store::StoreError& e) {
            EXPECT_FALSE(c.fits);
            EXPECT_TRUE(e.message().contains(QString::number(c.limit) + " bytes")) << e.what();
        }
        // A query given up halfway must release the connection just like a finished one.
        EXPECT_FALSE(db().genericSqlArmed());
    }
}

// The answer is put around the packet in the room left in front of it: the same frame as
// encoding the whole answer, without moving the packet.
TEST_F(server_sqlRunnerBytes, AnswerFrameIsBuiltAroundThePacket)
{
    const QString sql = QStringLiteral("select * from Sys_Log -- 会员");
    // A UTF-16 unit takes at most three bytes in UTF-8, so three times the length always holds the
    // SQL; the 64 are for the rest of the answer in front of the packet. Here that is 64 + 27 * 3
    // = 145 bytes.
    for (qsizetype headroom : {qsizetype(0), qsizetype(64 + sql.size() * 3)}) {
        SCOPED_TRACE(headroom);
        QByteArray packet =
            encodeQuery(db(), everyKind(300), kOperator, zd::kDefaultFrameLimit, headroom).joined();
        // Were the data shared, packet would no longer be its only owner, and QByteArray would
        // copy it on the first write, which moves it to another address.
        const QByteArray packetBytes(packet.constData(), packet.size()); // a copy that shares nothing
        const char* packetAt = packet.constData();
        // The null at index 2 keeps the place where the packet goes.
        const QCborArray params{QStringLiteral("结果"), sql, QCborValue(nullptr)};
        // The frame to compare with is made the plain way, with the packet parsed into a value and
        // the whole answer encoded at once.
        QCborArray whole = params;
        whole[2] = QCborValue::fromCbor(packetBytes);
        const QByteArray frame = zd::answerFrame(params, 2, std::move(packet), 0).joined();
        EXPECT_TRUE(frame == *zd::encodeFrame(zd::answerMessage(whole, 0)));
        // Without headroom the packet may move and only the bytes of the frame count. With
        // headroom it must still lie at the address noted before it was handed over.
        if (headroom > 0) {
            EXPECT_EQ(frame.constData() + frame.indexOf(packetBytes), packetAt);
        }
    }
}

// A worker keeps its prepared statements for the next call of the same text, within a bound,
// and drops them all when the schema changes.
TEST_F(server_sqlRunner, PreparedStatementsAreKeptUntilTheSchemaChanges)
{
    // The kept statements belong to WorkerStore and are out of reach through the type the worker
    // holds, hence the cast.
    auto* kept = dynamic_cast<WorkerStore*>(worker.store.get());
    ASSERT_NE(kept, nullptr);
    const TranslatedStatement users =
        select("SELECT U_Name FROM Users ORDER BY 1", {{"U_Name", SqlType::VarChar, 50}});
    // The first call prepares the statement and the second finds it by its text, which leaves one
    // reuse and one kept statement. Both must give the same packet, so a reused statement starts
    // again from its first row.
    const QByteArray first = encodeQuery(db(), users, kOperator, zd::kDefaultFrameLimit, 0,
                                         kGenericSqlTimeLimit, &kept->statements())
                                 .joined();
    const QByteArray again = encodeQuery(db(), users, kOperator, zd::kDefaultFrameLimit, 0,
                                         kGenericSqlTimeLimit, &kept->statements())
                                 .joined();
    EXPECT_TRUE(first == again);
    EXPECT_EQ(kept->statements().reused(), 1);
    EXPECT_EQ(kept->statements().size(), 1);

    // A hundred different texts, each prepared anew, to push the store past its bound of 64.
    for (int i = 0; i < 100; ++i)
        encodeQuery(db(), select(QStringLiteral("SELECT %1").arg(i), {{"n", SqlType::Int, 0}}), kOperator,
                    zd::kDefaultFrameLimit, 0, kGenericSqlTimeLimit, &kept->statements());
    EXPECT_LE(kept->statements().size(), 64);

    // An index gone and made again by the upgrade is a schema change.
    const QString index = zd::store::queryValue(db(), QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                                                     "type = 'index' AND sql IS NOT NULL"))
                              .toString();
    // The condition on sql leaves out the indexes SQLite makes itself for UNIQUE and PRIMARY KEY:
    // they have no SQL text and cannot be dropped.
    ASSERT_FALSE(index.isEmpty());
    db().exec(QStringLiteral("DROP INDEX \"") + index + u'"');
    zd::store::upgradeDatabase(db());
    EXPECT_EQ(kept->statements().size(), 0);
    EXPECT_EQ(kept->translations().size(), 0);
}

// The cases share one session and must run in this order: the first two are refused and have to
// leave the operator empty, the third sets it. An application id other than the session's
// connection id gives code 2 even for a known operator. "Admin" is accepted, and the session then
// holds the name as Users spells it, "admin".
TEST_F(server_sqlRunner, LoginSetsTheSessionOperator)
{
    Dispatcher d;
    registerCoreMethods(d);
    const struct
    {
        const char* name;
        const char* appId;
        qint64 code;
        const char* operatorAfter;
    } cases[] = {
        {"nobody", "marovi-0A", 1, ""},
        {"admin", "marovi-0B", 2, ""},
        {"Admin", "marovi-0A", 5, "admin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zd::CallRequest call{
            zd::serverMethod("czydl"),
            {QString(), QString::fromUtf8(c.name), QString::fromLatin1(c.appId), 0, QString()}};
        const CallOutcome out = d.dispatch(context, call);
        EXPECT_EQ(out.answer.value(QStringLiteral("result")).toInteger(), c.code);
        EXPECT_EQ(session.operatorName, QString::fromUtf8(c.operatorAfter));
    }
}

// Without a database every method answers with the reason: generic SQL its own code, every other
// method the code of a failed database.
TEST_F(server_sqlRunner, WorkerWithoutConnectionAnswersWithAReason)
{
    Dispatcher d;
    registerCoreMethods(d);
    registerMemberPassMethods(d);
    WorkerContext bare;
    CallContext noStore{bare, session};
    // An operator is set so that a missing login cannot be the reason for an answer.
    session.operatorName = QStringLiteral("admin");
    const struct
    {
        const char* method;
        QCborArray params; // after Result_Str
        qint64 code;
    } cases[] = {
        {"GetSearchData", {"select 1", QCborMap()}, zd::ResultCode::NotRun},
        {"Exe_SQL", {"delete from Sys_Log"}, zd::ResultCode::NotRun},
        {"Update_Xtqsh", {}, zd::ResultCode::NotStored},
        {"Update_Date_Client", {}, zd::ResultCode::NotStored},
        {"czydl", {"admin", "marovi-0A", 0, QString()}, zd::ResultCode::NotStored},
        {"Get_PassEmpty", {"admin", 0}, zd::ResultCode::NotStored},
        {"FindWeChatLog", {"2024-03-01", QString()}, zd::ResultCode::NotStored},
        {"Change_Password", {"admin", QString(), "x"}, zd::ResultCode::NotStored},
        {"Check_Member_Pass", {"M1", "x"}, zd::ResultCode::NotStored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Result_Str comes first in each call, so the loop puts it in front of the parameters of
        // the case.
        QCborArray params{QString()};
        for (const QCborValue& v : c.params)
            params << v;
        const CallOutcome out = d.dispatch(noStore, {zd::serverMethod(c.method), params});
        // A missing result reads as -1 and so cannot pass for a code of 0.
        EXPECT_EQ(out.answer.value(QStringLiteral("result")).toInteger(-1), c.code);
        // The reason comes back in Result_Str, the first of the returned parameters.
        EXPECT_TRUE(out.answer.value(QStringLiteral("params"))
                        .toArray()
                        .at(0)
                        .toString()
                        .contains("no database connection"));
    }
}

} // namespace
