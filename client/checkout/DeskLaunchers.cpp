#include "client/checkout/DeskLaunchers.h"

#include "client/checkout/TF_Consumption.h"
#include "client/core/DM.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/members/MembersWindows.h"
#include "platform/data/ClientDataSet.h"

using namespace Qt::StringLiterals;

namespace {

QString memberByIdSql(const QString& memberId)
{
    return Str_Member + u" where Member_ID="_s + QuotedStr(memberId);
}

// "保存后打印小票" is offered when any receipt of a member registration is printed.
bool registrationReceipts()
{
    return receiptSwitch(Receipt::Member) || receiptSwitch(Receipt::Card) || receiptSwitch(Receipt::Package);
}

// The member of that card number into CDS_Select_Hyxx and onto the desk.
void openOnDesk(TF_Consumption& desk, const QString& memberId)
{
    zd::ClientDataSet& members = *DM->CDS_Select_Hyxx;
    if (Select_SQL(memberByIdSql(memberId), members) && !members.isEmpty())
        desk.OpenMember();
}

} // namespace

void SpeedButton5Click(TF_Consumption& desk)
{
    if (!CheckRight(Rights::M_Consume, 1))
        return;
    const QString memberId = addMemberRecord(&desk, registrationReceipts(), false);
    if (!memberId.isEmpty())
        openOnDesk(desk, memberId);
}

void SpeedButton6Click(TF_Consumption& desk)
{
    if (!desk.memberSelected())
        return;
    if (!CheckRight(Rights::M_Consume, 2))
        return;
    zd::ClientDataSet member;
    if (!Select_SQL(memberByIdSql(desk.memberId().trimmed()), member) || member.isEmpty())
        return;
    if (!modifyMemberRecord(&desk, member, registrationReceipts()))
        return;
    // The card number cannot be changed in the editor: the row read is the member saved.
    openOnDesk(desk, member.fieldByName(u"Member_ID").asString().trimmed());
}

void registerDeskLaunchers()
{
    TF_Consumption::registerAction(u"SpeedButton5"_s, SpeedButton5Click);
    TF_Consumption::registerAction(u"SpeedButton6"_s, SpeedButton6Click);
}
