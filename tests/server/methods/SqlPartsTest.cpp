#include "platform/data/DataPacket.h"
#include "server/methods/SqlRunner.h"
#include "server/methods/WorkerStore.h"
#include "server/store/Connection.h"
#include "server/store/SharedFile.h"
#include "server/store/Startup.h"
#include "server/store/Statement.h"
#include "tests/fixtures/LocalParts.h"
#include "tests/server/methods/SqlServerSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sqlite3.h>
#include <thread>

using namespace zd::server;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kOperator = zd::store::GenericAccess::Operator;
constexpr qint64 kLimit = 256LL * 1024 * 1024;

// 10001 time stamps ten minutes apart, four lines at each, and fifty members: with four threads of
// four ranges each the cuts fall on stamps that four lines share.
constexpr int kStamps = 10001;
constexpr int kPerStamp = 4;

QString stamp(int i)
{
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0))
        .addSecs(qint64(i) * 600)
        .toString(u"yyyy-MM-dd hh:mm:ss");
}

// The lines above in a prepared shop file.
void fillLines(const QString& path)
{
    prepareStoreAtStart(path);
    zd::store::Connection db = zd::store::openConnection(path);
    zd::store::execute(db, QStringLiteral("BEGIN"));
    for (int m = 0; m < 50; ++m)
        zd::store::execute(db, QStringLiteral("INSERT INTO Member(Member_ID, Member_Name) VALUES (?, ?)"),
                           {QStringLiteral("M%1").arg(m), QStringLiteral("会员%1").arg(m)});
    zd::store::Statement line(db,
                              QStringLiteral("INSERT INTO Member_Consumption(Consumption_id, Member_ID, "
                                             "T_Name, dj, sl, zt, Date_Time) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kStamps * kPerStamp; ++i) {
        line.bind(1, QStringLiteral("XF%1").arg(i / kPerStamp))
            .bind(2, QStringLiteral("M%1").arg(i % 50))
            .bind(3, QStringLiteral("item-%1").arg(i))
            .bind(4, QVariant(double(i % 97) + 0.5))
            .bind(5, qint64(1 + i % 3))
            .bind(6, qint64(1 + i % 4))
            .bind(7, stamp(i / kPerStamp));
        line.step();
        line.reset();
    }
    zd::store::execute(db, QStringLiteral("COMMIT"));
}

class server_sqlParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fillLines(path());
        own = openWorkerStore(path());
    }

    QString path() const { return dir.filePath(QStringLiteral("shop.db")); }

    QByteArray run(const QString& tsql, QueryHelpers* helpers, qint64 limit = kLimit,
                   PacketSink* sink = nullptr)
    {
        const zd::tsql::BoundStatement q = own->translations().translateQueryBound(tsql);
        return encodeQuery(own->db(), q.statement, kOperator, limit, 0, kGenericSqlTimeLimit,
                           &own->statements(), q.values, helpers, sink)
            .joined();
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkerStore> own;
};

// What a query hands on while it runs, joined as the client joins it.
struct JoiningSink : PacketSink
{
    void begin(QByteArray first, qsizetype at) override
    {
        bytes = first;
        countAt = at;
        ++pieces;
    }
    void more(QByteArray piece) override
    {
        EXPECT_GT(pieces, 0) << "a piece before the first";
        bytes += piece;
        ++pieces;
    }
    void end(quint64 rows, qint64 size) override
    {
        EXPECT_EQ(size, bytes.size());
        ASSERT_GE(countAt, 0);
        EXPECT_EQ(quint8(bytes.at(countAt)), 0x9b);
        qToBigEndian<quint64>(rows, bytes.data() + countAt + 1);
        ended = true;
    }

    QByteArray bytes;
    qsizetype countAt = -1;
    int pieces = 0;
    bool ended = false;
};

const char* const kLines =
    "select a.id,a.Member_ID,b.Member_Name,a.Date_Time,a.T_Name,a.dj,a.sl,a.dj*a.sl as zje "
    "from Member_Consumption a left join Member b on a.Member_ID=b.Member_ID";

// In parts or whole, the same bytes: ranges meet on stamps that several lines share, in either
// direction, with and without a WHERE, the literals bound or written in. Queries that may not
// run in parts run whole.
TEST_F(server_sqlParts, PartsGiveTheBytesOfTheWholeQuery)
{
    const struct
    {
        QString tsql;
        bool inParts;
    } cases[] = {
        {QString::fromUtf8(kLines) +
             u" where left(a.Date_Time,10)>='2024-01-01' order by a.Date_Time desc,a.id desc"_s,
         true},
        {QString::fromUtf8(kLines) + u" order by a.Date_Time,a.id"_s, true},
        {QString::fromUtf8(kLines) + u" where a.T_Name<>'item-7' order by a.Date_Time desc,a.id desc"_s,
         true},
        {u"select Date_Time,T_Name from Member_Consumption where sl>0 order by 1 desc"_s, true},
        // Half the lines: the query alone has read more than a quarter of its range by the time it
        // would split, and goes on alone.
        {QString::fromUtf8(kLines) + u" where a.zt in (1,3) order by a.Date_Time desc,a.id desc"_s, false},
        // A plan that sorts has read every row before the first: nothing left to share.
        {QString::fromUtf8(kLines) + u" order by a.Date_Time desc,a.T_Name"_s, false},
        // The tail of the range only: few lines, fewer than a part's worth.
        {QString::fromUtf8(kLines) + u" where a.Date_Time>='2024-03-10' order by a.Date_Time desc"_s, false},
        {u"select Date_Time,count(*) as n from Member_Consumption group by Date_Time order by Date_Time desc"_s,
         false},
    };
    zd::test::LocalParts parts(path(), 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tsql.toStdString());
        const int before = parts.ran();
        const QByteArray whole = run(c.tsql, nullptr);
        const QByteArray split = run(c.tsql, &parts);
        EXPECT_EQ(split.size(), whole.size());
        EXPECT_TRUE(split == whole);
        EXPECT_EQ(parts.ran() > before, c.inParts);
        EXPECT_GT(QCborValue::fromCbor(whole).toMap()[u"rows"_s].toArray().size(), 100);
        // Handed on while it runs: the same packet, but for the count's wider head; a query that
        // runs whole hands on nothing and returns its bytes.
        JoiningSink sink;
        const QByteArray returned = run(c.tsql, &parts, kLimit, &sink);
        EXPECT_EQ(sink.ended, c.inParts);
        if (c.inParts) {
            EXPECT_TRUE(returned.isEmpty());
            EXPECT_GT(sink.pieces, 2);
            EXPECT_TRUE(QCborValue::fromCbor(sink.bytes) == QCborValue::fromCbor(whole));
            EXPECT_EQ(zd::DataPacket::fromCborBytes(sink.bytes).rows.size(),
                      zd::DataPacket::fromCborBytes(whole).rows.size());
        } else {
            EXPECT_EQ(sink.pieces, 0);
            EXPECT_TRUE(returned == whole);
        }
    }
}

// A range far from where the query starts is sought with its own bounds, not reached by stepping
// over every row before it, also when the query bounds the key itself as a day range over all days
// does: the work of a range is that of its own rows, in either direction.
TEST_F(server_sqlParts, ARangeIsSoughtWhateverBoundsTheQueryHas)
{
    constexpr int kStampsInRange = 10;
    for (const char* order : {" desc", ""}) {
        SCOPED_TRACE(order);
        const QString tsql =
            QString::fromUtf8(kLines) +
            u" where left(a.Date_Time,10)>='2000-01-01' and left(a.Date_Time,10)<='2099-12-31' order by "
            u"a.Date_Time%1,a.id%1"_s.arg(QLatin1String(order));
        const zd::tsql::BoundStatement q = own->translations().translateQueryBound(tsql);
        ASSERT_FALSE(q.statement.split.key.isEmpty()) << q.statement.sql.toStdString();
        for (int first : {5, kStamps / 2, kStamps - 20}) {
            SCOPED_TRACE(first);
            const auto [sql, values] =
                queryOverRange(q.statement, q.values, stamp(first), stamp(first + kStampsInRange));
            zd::store::Statement range(own->db(), sql);
            for (qsizetype i = 0; i < values.size(); ++i)
                values[i].isText ? range.bind(int(i + 1), values[i].text)
                                 : range.bind(int(i + 1), values[i].integer);
            int rows = 0;
            while (range.step())
                ++rows;
            EXPECT_EQ(rows, kStampsInRange * kPerStamp);
            // Some tens of steps a row; stepping over the lines before the range takes thousands.
            EXPECT_LT(sqlite3_stmt_status(range.handle(), SQLITE_STMTSTATUS_VM_STEP, 0), 100 * rows);
        }
    }
}

// A value that does not fit its field, in a range another worker reads, fails the query with
// the reason, as it does whole; so does an answer over the limit.
TEST_F(server_sqlParts, AFailingPartFailsTheQuery)
{
    zd::store::execute(own->db(),
                       QStringLiteral("UPDATE Member_Consumption SET dj='abc' WHERE T_Name='item-40'"));
    const QString tsql = QString::fromUtf8(kLines) + u" order by a.Date_Time desc"_s;
    zd::test::LocalParts parts(path(), 3);
    for (QueryHelpers* helpers : {static_cast<QueryHelpers*>(nullptr), static_cast<QueryHelpers*>(&parts)}) {
        try {
            run(tsql, helpers);
            ADD_FAILURE() << "the bad value went through";
        } catch (const zd::store::StoreError& e) {
            EXPECT_TRUE(e.message().contains(u"'abc' is not an amount of money"_s))
                << e.message().toStdString();
        }
    }
    EXPECT_GT(parts.ran(), 0);
    // Also when the first rows have been handed on already: the failure is raised after them. The
    // bad line is among the oldest, never in the first range, which is handed on however the
    // threads fall.
    {
        JoiningSink sink;
        EXPECT_THROW(run(tsql, &parts, kLimit, &sink), zd::store::StoreError);
        EXPECT_GT(sink.pieces, 0);
        EXPECT_FALSE(sink.ended);
    }
    zd::store::execute(own->db(),
                       QStringLiteral("UPDATE Member_Consumption SET dj=1 WHERE T_Name='item-40'"));
    const int before = parts.ran();
    try {
        run(tsql, &parts, 1024 * 1024);
        ADD_FAILURE() << "the answer went over its limit";
    } catch (const zd::store::StoreError& e) {
        EXPECT_TRUE(e.message().contains(u"larger than the 1048576 bytes"_s)) << e.message().toStdString();
    }
    EXPECT_GT(parts.ran(), before);
    // Handed on or not, depending on which part crossed the limit first, the answer never ends.
    JoiningSink sink;
    EXPECT_THROW(run(tsql, &parts, 1024 * 1024, &sink), zd::store::StoreError);
    EXPECT_FALSE(sink.ended);
    // The workers are free again: the next query in parts runs.
    EXPECT_EQ(run(tsql, &parts), run(tsql, nullptr));
}

// The parts read one snapshot: a writer that commits two lines at once, one early and one late,
// never shows one of them without the other, however the commits fall between the parts' starts.
TEST_F(server_sqlParts, APairWrittenTogetherShowsWholeOrNotAtAll)
{
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        zd::store::Connection db = zd::store::openConnection(path());
        for (int k = 0; !stop; ++k) {
            db.takeWriteLock();
            zd::store::execute(db, QStringLiteral("BEGIN IMMEDIATE"));
            for (const char* when : {"2023-12-31 23:00:00", "2024-02-15 12:00:00"})
                zd::store::execute(
                    db, QStringLiteral("INSERT INTO Member_Consumption(T_Name, Date_Time) VALUES (?, ?)"),
                    {QStringLiteral("pair-%1").arg(k), QString::fromLatin1(when)});
            zd::store::execute(db, QStringLiteral("COMMIT"));
            db.releaseWriteLock();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    const QString tsql = u"select T_Name,Date_Time from Member_Consumption order by Date_Time desc"_s;
    zd::test::LocalParts parts(path(), 3);
    int pairsSeen = 0;
    for (int round = 0; round < 12; ++round) {
        const QCborArray rows = QCborValue::fromCbor(run(tsql, &parts)).toMap()[u"rows"_s].toArray();
        std::map<QString, int> pairs;
        for (const QCborValue& row : rows) {
            const QString name = row.toArray().at(0).toString();
            if (name.startsWith(u"pair-"))
                ++pairs[name];
        }
        for (const auto& [name, n] : pairs)
            EXPECT_EQ(n, 2) << name.toStdString() << " in round " << round;
        pairsSeen += int(pairs.size());
    }
    stop = true;
    writer.join();
    EXPECT_GT(parts.ran(), 0);
    EXPECT_GT(pairsSeen, 0);
}

// Through the real server, whose other workers take the parts: the rows of a long query are
// those of the same query that may not run in parts (a TOP).
TEST(server_sqlPartsServer, ALongQueryGivesTheRowsOfTheWholeQuery)
{
    zd::test::SqlServer server(fillLines);
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const QString order = u" where a.dj>1 order by a.Date_Time desc,a.id desc"_s;
    const zd::test::SqlAnswer parts = server.query(QString::fromUtf8(kLines) + order);
    QString top = QString::fromUtf8(kLines);
    top.insert(6, u" top 100000000"_s);
    const zd::test::SqlAnswer whole = server.query(top + order);
    ASSERT_EQ(parts.code, 0) << parts.message.toStdString();
    ASSERT_EQ(whole.code, 0) << whole.message.toStdString();
    EXPECT_GT(parts.packet.rows.size(), 30000);
    EXPECT_TRUE(parts.packet.rows == whole.packet.rows);
}

// A bad value in the oldest lines fails a long query newest first after its first rows have gone
// to the client: the client gets the failure, not a short packet, and the connection goes on.
TEST(server_sqlPartsServer, AFailureAfterTheFirstRowsWentIsTheAnswer)
{
    zd::test::SqlServer server([](const QString& path) {
        fillLines(path);
        zd::store::Connection db = zd::store::openConnection(path);
        zd::store::execute(db,
                           QStringLiteral("UPDATE Member_Consumption SET dj='abc' WHERE T_Name='item-40'"));
    });
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    const QString lines = QString::fromUtf8(kLines);
    const zd::test::SqlAnswer failed = server.query(lines + u" order by a.Date_Time desc,a.id desc"_s);
    EXPECT_NE(failed.code, 0);
    EXPECT_TRUE(failed.message.contains(u"'abc' is not an amount of money"_s))
        << failed.message.toStdString();
    EXPECT_TRUE(failed.packet.rows.isEmpty());
    const zd::test::SqlAnswer next =
        server.query(lines + u" where a.T_Name<>'item-40' order by a.Date_Time desc,a.id desc"_s);
    ASSERT_EQ(next.code, 0) << next.message.toStdString();
    EXPECT_EQ(next.packet.rows.size(), kStamps * kPerStamp - 1);
}

} // namespace
