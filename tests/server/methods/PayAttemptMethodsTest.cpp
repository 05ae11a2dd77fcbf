/*
 * Exercises the log of payment attempts through Log_Pay_Attempt and Link_Pay_Attempt. An attempt
 * is first logged with id 0, which creates a row and returns its id; later calls pass that id to
 * change the outcome of the same row. The tests read srv_pay_attempt straight from the database
 * file to see what was stored.
 */
#include "SqlServerSupport.h"

#include "platform/data/Currency.h"

#include <gtest/gtest.h>

using zd::Currency;
using zd::test::SqlServer;

namespace {

struct Logged
{
    // Zero means success, so an answer that was never filled in can't pass for one.
    qint64 result = -1;
    qint64 id = 0;
    QString message;
};

class server_pay_attempts : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.ready()) << server.log().toStdString(); }

    Logged log(qint64 id, const char* order, const char* channel, const char* amount, const char* outcome)
    {
        // The amount travels as Currency's raw integer, so 12.34 is sent as 123400. The text must
        // be one that Currency::parse accepts, because its result is dereferenced at once.
        const zd::CallAnswer a = server.call(QStringLiteral("Log_Pay_Attempt"),
                                             {id, QString::fromLatin1(order), QString::fromLatin1(channel),
                                              Currency::parse(QString::fromLatin1(amount))->raw(),
                                              QString::fromLatin1(outcome), QStringLiteral("服务的说明")});
        // In the answer the message comes first and the id follows it. A result that is not an
        // integer becomes -1 and so counts as a failure.
        return {a.result.toInteger(-1), a.params.at(1).toInteger(), a.params.at(0).toString()};
    }
    QList<QVariantList> rows()
    {
        // The tests pick columns by position in this list: 2 is the amount, 3 the outcome and 5
        // the operator.
        zd::test::DirectDb db(server.dbPath());
        return db.rows(QStringLiteral("SELECT Order_No, Channel, Amount, Outcome, Message, U_Name FROM "
                                      "srv_pay_attempt ORDER BY id"));
    }

    SqlServer server;
};

TEST_F(server_pay_attempts, AnAttemptIsLoggedThenGivenItsOutcomeAndAPaymentStaysPaid)
{
    const Logged started = log(0, "WFK202401020304051234", "wx", "12.34", "sent");
    ASSERT_EQ(started.result, 0) << started.message.toStdString();
    ASSERT_GT(started.id, 0);
    // The same id takes the row from sent to unknown and then to paid, so an unclear outcome can
    // still be settled later.
    EXPECT_EQ(log(started.id, "WFK202401020304051234", "wx", "12.34", "unknown").result, 0);
    EXPECT_EQ(log(started.id, "WFK202401020304051234", "wx", "12.34", "paid").result, 0);
    // A late answer of an earlier request cannot undo the charge.
    EXPECT_EQ(log(started.id, "WFK202401020304051234", "wx", "12.34", "declined").result, 0);
    const QList<QVariantList> r = rows();
    // Four calls must leave one row. The check is fatal because r[0] is read next.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][3].toString(), u"paid");
    EXPECT_DOUBLE_EQ(r[0][2].toDouble(), 12.34);
    EXPECT_EQ(r[0][5].toString(), u"admin") << "the session's operator";
}

TEST_F(server_pay_attempts, WhatDoesNotDescribeAnAttemptIsRefusedAndWritesNothing)
{
    const Logged started = log(0, "ZFK1", "zfb", "1", "sent");
    ASSERT_EQ(started.result, 0);
    // The first five cases try to create a row with one bad value each. The last two try to mark
    // an attempt as paid, once with an id that was not given out and once with a real id under
    // another order number.
    const struct
    {
        const char* name;
        qint64 id;
        const char* order;
        const char* channel;
        const char* amount;
        const char* outcome;
    } cases[] = {
        {"another channel", 0, "ZFK2", "card", "1", "sent"},
        {"another outcome", 0, "ZFK2", "zfb", "1", "maybe"},
        {"an order number with SQL in it", 0, "ZFK2'--", "zfb", "1", "sent"},
        {"an empty order number", 0, "", "zfb", "1", "sent"},
        {"a negative amount", 0, "ZFK2", "zfb", "-1", "sent"},
        {"no such attempt", started.id + 100, "ZFK1", "zfb", "1", "paid"},
        {"the attempt of another order", started.id, "ZFK9", "zfb", "1", "paid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Logged l = log(c.id, c.order, c.channel, c.amount, c.outcome);
        EXPECT_NE(l.result, 0);
        EXPECT_FALSE(l.message.isEmpty());
    }
    const QList<QVariantList> r = rows();
    // One row that is still "sent" shows both that no case added a row and that the paid calls did
    // not touch the first attempt.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][3].toString(), u"sent");
}

TEST_F(server_pay_attempts, OnlyABookedSaveOfThisClientCanClaimAPayment)
{
    // The attempt is paid before the link is tried, so the refusal can't come from a payment that
    // is missing or open.
    const Logged started = log(0, "WFK1", "wx", "5", "sent");
    ASSERT_EQ(log(started.id, "WFK1", "wx", "5", "paid").result, 0);
    // No save was made in this test, so neither request value can lead to a stored document.
    for (const char* request : {"", "00000000-0000-0000-0000-000000000000"}) {
        SCOPED_TRACE(request);
        const zd::CallAnswer a =
            server.call(QStringLiteral("Link_Pay_Attempt"),
                        {QStringLiteral("WFK1"), QString::fromLatin1(request), QString()});
        // The fallback is 0 here, so an answer without a result fails the check instead of looking
        // like a refusal.
        EXPECT_NE(a.result.toInteger(0), 0);
        EXPECT_EQ(a.params.at(0).toString(), QStringLiteral("没有找到已保存的单据，无法关联扫码收款！"));
    }
}

} // namespace
