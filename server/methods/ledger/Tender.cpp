/*
 * Turns the payment fields of a packet into a Tender and refuses amounts that contradict each
 * other. readTender checks each amount as it is read and then the discount; checkBillTender adds
 * the rules for a bill and repeats the discount check, so it also holds for a Tender built
 * elsewhere.
 */
#include "server/methods/ledger/Tender.h"

#include "server/methods/PacketReader.h"
#include "server/methods/Refusal.h"

#include <utility>

namespace zd::server {

namespace {

Currency amountOf(const PacketReader& p, const char* field, const char* caption, bool optional = false)
{
    // Only a field marked optional may be absent and count as zero.
    const Currency value = optional && !p.hasField(field) ? Currency() : p.currency(0, field);
    if (value < Currency())
        throw Refusal(QString::fromUtf8(caption) + QStringLiteral("不能为负数！"));
    return value;
}

void refuseDiscountOverDue(const Tender& t)
{
    if (t.yh > t.ys)
        throw Refusal(QStringLiteral("优惠金额不能大于应收金额！"));
}

} // namespace

Tender readTender(const PacketReader& p)
{
    Tender t;
    t.ys = amountOf(p, "ys", "应收金额");
    t.ss = amountOf(p, "ss", "实收金额");
    t.yh = amountOf(p, "yh", "优惠金额");
    t.xj = amountOf(p, "ssxj", "现金");
    t.czk = amountOf(p, "CZK", "储值卡", true);
    t.xyk = amountOf(p, "XYK", "信用卡");
    t.djq = amountOf(p, "DJQ", "代金券");
    t.wx = amountOf(p, "wx", "微信", true);
    t.zfb = amountOf(p, "zfb", "支付宝", true);
    refuseDiscountOverDue(t);
    return t;
}

void checkBillTender(const Tender& t)
{
    refuseDiscountOverDue(t);
    // A negative debt would lower the member's debt without a repayment.
    if (t.debt() < Currency())
        throw Refusal(QStringLiteral("实收金额不能大于应收金额减去优惠金额！"));
    // With ys 100, yh 10 and ss 90 the debt is 0, and xj 50 plus wx 40 matches ss.
    if (t.ss != t.tendered())
        throw Refusal(QStringLiteral("实收金额（") + t.ss.format2() +
                      QStringLiteral("元）与现金、储值卡、信用卡、代金券、微信、支付宝之和（") +
                      t.tendered().format2() + QStringLiteral("元）不符！"));
}

} // namespace zd::server
