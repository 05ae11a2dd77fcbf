/*
 * Once a payment is saved, reads the member's row again and joins it with the two amounts handed
 * in to form one SMS record for the sender. The SMS switch is tested before the query, so no query
 * runs while it is off. The caller learns nothing of the outcome.
 */
#include "client/members/PaymentNotice.h"

#include "client/core/U_Public.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/ClientDataSet.h"

namespace {

QString memberSql(const QString& memberId)
{
    return QStringLiteral("select Member_ID,Member_Name,Member_Integral,Member_Money,Member_xfje,Member_Tel "
                          "from Member where Member_ID=") +
           QuotedStr(memberId);
}

} // namespace

void sendPaymentNotice(const QString& memberId, zd::Currency paid, zd::Currency credited)
{
    const SmsValues sms = smsValues();
    if (!sms.hyjf_SMS)
        return;
    zd::ClientDataSet member;
    // A failed query and a card that matches no member both end here without a message, so no SMS
    // with blank fields is built.
    if (!Select_SQL(memberSql(memberId), member) || member.isEmpty())
        return;
    Thyxx_SMS record;
    record.hykh = memberId;
    record.hymc = member.fieldByName(u"Member_Name").asString();
    record.lxdh = member.fieldByName(u"Member_Tel").asString();
    record.knje = member.fieldByName(u"Member_Money").asCurrency();
    record.ljxf = member.fieldByName(u"Member_xfje").asCurrency();
    record.dqjf = int(member.fieldByName(u"Member_Integral").asInteger());
    record.jfje = paid;
    record.zsje = credited;
    record.SMS_nr = sms.hyjf_nr;
    record.Sms_lx = QString::fromUtf8(kSmsKindPayment);
    record.Send_zt = true;
    SMS_Send_ts(record);
}
