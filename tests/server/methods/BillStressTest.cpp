/*
 * Puts a running server under many threads that save bills, each over its own connection, and then
 * compares the database with the answers the threads received. One test restarts the server again
 * and again while the desks work, and the other lets 32 desks spend a single balance. bookFixture
 * has to run before the desks start, since the bills name its members, service and product. Both
 * tests end in expectSoundBooks, whose counts depend on the exact shape of the bill that deskBill
 * makes.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/wire/ClientTransport.h"
#include "platform/wire/Messages.h"
#include "platform/wire/WireError.h"
#include "tests/fixtures/BillPackets.h"
#include "tests/fixtures/DirectDb.h"

#include <QUuid>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using zd::test::BillInput;
using zd::test::SqlServer;

namespace {

// One cashier's bill: a service and a product, paid with `storedValue` off the card, the rest in
// cash, with one commission.
BillInput deskBill(const QString& memberId, double storedValue)
{
    BillInput b;
    b.header.memberId = memberId;
    b.header.ys = 3;
    b.header.ss = 3;
    // The two parts always add up to the bill's 3: with storedValue 1, czk is 1 and ssxj is 2.
    b.header.czk = storedValue;
    b.header.ssxj = 3 - storedValue;
    b.header.points = 1;
    // The service at 2 and the product at 1 make the 3 in the header and match the prices in
    // bookFixture. expectSoundBooks relies on these two lines, one of them a product, and on the
    // single commission; a change here needs one there.
    b.services = {{11, QStringLiteral("S1"), u8("护理"), 2, 1, u8("小王;")}};
    b.products = {{12, QStringLiteral("P1"), u8("面霜"), 1, 1, QString()}};
    b.commissions = {{11, u8("小王"), 0.5, QStringLiteral("S1"), 1}};
    return b;
}

// A desk of its own: its connection id, and the log-in of "admin" after every (re)connection.
class Desk
{
public:
    Desk(quint16 port) : m_port(port)
    {
        // A fresh id for each desk keeps the desks apart on the server; it stays the same when the
        // desk reconnects.
        m_id = QStringLiteral("marovi-") + QUuid::createUuid().toString(QUuid::Id128).toUpper();
        m_transport.setConnectTimeout(std::chrono::milliseconds(2000));
        m_transport.setCallTimeout(std::chrono::milliseconds(20000));
    }

    // The result of the save; the same request goes again after a broken link, until the
    // server answers it (the desk pressing F5 again with the bill unchanged).
    qint64 save(const BillInput& bill, QString& number, QString& message)
    {
        // Made once, outside the loop, so every attempt carries the same id. If the server booked
        // the bill and was killed before answering, the id is what marks the next attempt as a
        // repeat and not as a second bill.
        const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Parameters come back by position: this first one brings the message at 0, and the first
        // of saveParams brings the bill's number at 1.
        QCborArray params{QString()};
        for (const QCborValue& v : zd::test::saveParams(bill))
            params.append(v);
        // With 50 ms of sleep after each failure, the attempts span at least 30 seconds, enough to
        // outlast a restart, before the save gives up with -1.
        for (int attempt = 0; attempt < 600; ++attempt) {
            try {
                // A WireError leaves the transport closed, so the next attempt comes through here
                // and logs in again before it repeats the save. A log-in that breaks is repeated
                // in the same way.
                if (!m_transport.isOpen()) {
                    m_transport.open(QStringLiteral("127.0.0.1"), m_port, m_id, SqlServer::kPassword);
                    m_transport.call(zd::serverMethod(QStringLiteral("czydl")),
                                     {QString(), QStringLiteral("admin"), m_id, 0, QString()});
                }
                const zd::CallAnswer a = m_transport.call(
                    zd::serverMethod(QStringLiteral("Update_Save_Consumption")), params, request);
                message = a.params.at(0).toString();
                number = a.params.at(1).toString();
                // A result that is not an integer becomes -1, which the callers do not count as
                // booked.
                return a.result.toInteger(-1);
            } catch (const zd::WireError&) {
                // Failed attempts to connect count here too, so one restart can add several for
                // the same desk.
                ++m_brokenLinks;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return -1;
    }

    // Calls that the link broke under, the server being killed.
    int brokenLinks() const { return m_brokenLinks; }

private:
    int m_brokenLinks = 0;
    quint16 m_port;
    QString m_id;
    zd::ClientTransport m_transport;
};

void bookFixture(SqlServer& server, int members, double balance)
{
    const QStringList sql = {
        QStringLiteral("insert into Services (S_ID, S_Name, S_Price) values ('S1', 'x', 2)"),
        QStringLiteral("insert into Product (P_ID, P_Name, P_S_Price) values ('P1', 'y', 1)"),
    };
    for (const QString& s : sql)
        ASSERT_EQ(server.seed(s).code, 0) << s.toStdString();
    for (int i = 0; i < members; ++i) {
        const QString id = QStringLiteral("D%1").arg(i);
        const QString money = QString::number(balance, 'f', 2);
        ASSERT_EQ(
            server
                .seed(QStringLiteral("insert into Member (Member_ID, Member_Name, Member_zt, Member_Money) "
                                     "values ('%1', 'm', 0, %2)")
                          .arg(id, money))
                .code,
            0);
        // The opening balance needs its own row in the journal, or expectSoundBooks could not
        // explain it. Its Fk_zt of 0 keeps it apart from the rows of bills.
        ASSERT_EQ(
            server
                .seed(QStringLiteral("insert into Member_Account_FKJL (Member_ID, Fk_zt, Member_Money, SS, "
                                     "xj) values ('%1', 0, %2, %2, %2)")
                          .arg(id, money))
                .code,
            0);
    }
}

// Every bill in full, every balance explained by the journal, the file sound.
void expectSoundBooks(const QString& dbPath)
{
    zd::test::DirectDb db(dbPath);
    EXPECT_EQ(db.rows(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString(),
              QStringLiteral("ok"));
    // Counts the bills whose parts are not exactly two lines, one journal row, one commission and
    // one stock change. Comparing with <> finds doubled parts as well as missing ones.
    EXPECT_EQ(
        db.rows(QStringLiteral(
                    "SELECT count(*) FROM Member_Account a WHERE "
                    "(SELECT count(*) FROM Member_Consumption c WHERE c.Consumption_id = a.DJ_ID) <> 2 OR "
                    "(SELECT count(*) FROM Member_Account_FKJL j WHERE j.DJ_ID = a.DJ_ID) <> 1 OR "
                    "(SELECT count(*) FROM StaffTC t WHERE t.DJ_ID = a.DJ_ID) <> 1 OR "
                    "(SELECT count(*) FROM StockChange s WHERE s.Bill_ID = a.DJ_ID) <> 1"))
            .value(0)
            .value(0)
            .toInt(),
        0)
        << "a partial bill";
    // The other direction: parts whose bill does not exist. Only journal rows with Fk_zt 2 are
    // checked, because the opening rows from bookFixture belong to no bill.
    for (const char* orphan : {"SELECT count(*) FROM Member_Consumption WHERE Consumption_id NOT IN "
                               "(SELECT DJ_ID FROM Member_Account)",
                               "SELECT count(*) FROM Member_Account_FKJL WHERE Fk_zt = 2 AND DJ_ID NOT IN "
                               "(SELECT DJ_ID FROM Member_Account)"})
        EXPECT_EQ(db.rows(QString::fromLatin1(orphan)).value(0).value(0).toInt(), 0) << orphan;
    // An opening row of 50 and 50 bills that take 1 each must leave a balance of 0. The small
    // tolerance allows for rounding in the sums.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT count(*) FROM Member m WHERE abs(m.Member_Money - "
                                     "(SELECT sum(Member_Money) - sum(czk) FROM Member_Account_FKJL j "
                                     "WHERE j.Member_ID = m.Member_ID)) > 0.00001 OR m.Member_Money < 0"))
                  .value(0)
                  .value(0)
                  .toInt(),
              0)
        << "a balance the journal does not explain";
}

TEST(server_bill_stress, BillsSurviveTheServerBeingKilledMidRun)
{
    constexpr int kDesks = 8;
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    bookFixture(server, kDesks, 1000);
    // Read once, before the threads start. The desks reconnect to this port after each restart, so
    // it has to stay the same.
    const quint16 port = server.port();

    // Each thread writes only its own slot, and the slots are read after the join, so they need no
    // lock.
    std::vector<QStringList> answered(kDesks);
    std::atomic<int> failures{0}, brokenLinks{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> desks;
    for (int d = 0; d < kDesks; ++d)
        desks.emplace_back([&, d] {
            Desk desk(port);
            // Looked at only between bills, so a bill once begun is followed until it is answered
            // or given up.
            while (!stop) {
                QString number, message;
                if (desk.save(deskBill(QStringLiteral("D%1").arg(d), 1), number, message) == 0)
                    answered[size_t(d)] << number;
                else
                    ++failures;
            }
            brokenLinks += desk.brokenLinks();
        });
    for (int kill = 0; kill < 4; ++kill) {
        // Waits of 300, 470, 640 and 810 ms, so that the kills do not fall at one fixed interval.
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + 170 * kill));
        ASSERT_TRUE(server.process().restart()) << server.log().toStdString();
    }
    // Gives the desks time to reconnect and save more bills after the last restart.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (std::thread& t : desks)
        t.join();
    // Comes after the join, because desks still saving need a live server. From here on nothing
    // writes to the database that is read below.
    server.process().kill();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(brokenLinks.load(), kDesks) << "the kills fell between calls only";
    zd::test::DirectDb db(server.dbPath());
    for (int d = 0; d < kDesks; ++d) {
        SCOPED_TRACE(d);
        const QString member = QStringLiteral("D%1").arg(d);
        // Without this, a desk that never saved anything would pass, its two lists being equally
        // empty.
        EXPECT_GT(answered[size_t(d)].size(), 0);
        const QList<QVariantList> rows =
            db.rows(QStringLiteral("SELECT DJ_ID FROM Member_Account WHERE Member_ID = '%1'").arg(member));
        QStringList booked;
        for (const QVariantList& r : rows)
            booked << r.at(0).toString();
        // Sorted because the two lists may differ in order. As duplicates stay in, a bill booked
        // twice after a lost answer would show up as one number too many.
        booked.sort();
        QStringList sent = answered[size_t(d)];
        sent.sort();
        EXPECT_EQ(booked, sent) << "every answered bill once, nothing else";
    }
    expectSoundBooks(server.dbPath());
}

TEST(server_bill_stress, DesksSpendingOneBalanceAtOnceNeverOverdrawIt)
{
    constexpr int kDesks = 32;
    constexpr int kBillsPerDesk = 3;
    SqlServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    // One member with 50 against 32 × 3 = 96 bills that take 1 each: the money runs out while the
    // desks are still competing for it.
    bookFixture(server, 1, 50);

    std::atomic<int> booked{0}, refused{0}, other{0};
    std::vector<std::thread> desks;
    for (int d = 0; d < kDesks; ++d)
        desks.emplace_back([&] {
            Desk desk(server.port());
            for (int i = 0; i < kBillsPerDesk; ++i) {
                QString number, message;
                const qint64 result = desk.save(deskBill(QStringLiteral("D0"), 1), number, message);
                // The refusal for too little money is counted by its text, so that any other
                // failure lands in its own counter and cannot pass for a refusal.
                if (result == 0)
                    ++booked;
                else if (message.contains(u8("卡内金额不足")))
                    ++refused;
                else
                    ++other;
            }
        });
    for (std::thread& t : desks)
        t.join();
    // Exact on both sides: more than 50 would overdraw the card, and fewer would mean bills
    // refused while money was left. The other 46 must all be refused.
    EXPECT_EQ(booked.load(), 50);
    EXPECT_EQ(refused.load(), kDesks * kBillsPerDesk - 50);
    EXPECT_EQ(other.load(), 0);
    // Whole numbers of this size are exact in a double, so comparing with 0.0 needs no tolerance.
    EXPECT_EQ(zd::test::scalarOf(server, QStringLiteral("select Member_Money from Member")).toDouble(), 0.0);
    EXPECT_EQ(zd::test::scalarOf(server, QStringLiteral("select count(*) from Member_Account")).toInt(), 50);
    expectSoundBooks(server.dbPath());
}

} // namespace
