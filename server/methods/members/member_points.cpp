#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Points.h"
#include "server/methods/members/MembersMethods.h"

namespace zd::server {

namespace {

// Manual points: hyjf > 0 adds, < 0 takes, 0 books nothing. The total the dialog showed is not
// trusted: the change is checked against the points the member holds now, so a dialog left open
// while another desk took points cannot take him below 0.
QCborValue updateMemberIntegral(CallContext& context, CallArgs& args)
{
    return runDedicated(context, args, {.failureLead = QStringLiteral("会员积分保存失败")},
                        [&](DedicatedCall& call) {
                            const Actor actor = actorOf(call);
                            const qint64 change = args.integer(QStringLiteral("hyjf"));
                            actor.require(RightGroup::M_Consume, change < 0 ? 16 : 15);
                            const QString memberId = args.text(QStringLiteral("Member_ID")).trimmed();
                            const QString remark = args.text(QStringLiteral("bz"));
                            constexpr int kRemarkWidth = 200;
                            if (remark.size() > kRemarkWidth)
                                throw Refusal(QStringLiteral("积分备注超过200个字符，请修改！"));
                            addPoints(call.db(), actor, memberId, change, remark, serverTimestamp());
                            return int(ResultCode::Ok);
                        });
}

} // namespace

void registerMemberPointsMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Member_Integral, updateMemberIntegral);
}

} // namespace zd::server
