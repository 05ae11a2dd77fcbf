#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/members/MembersMethods.h"
#include "server/methods/operators.h"
#include "server/store/MemberPasswords.h"

namespace zd::server {

namespace {

// Whether the typed password is the member's consumption password, for the desk's prompt. Besides
// Ok: Refused (no operator logged in, no such member), NotStored (the database failed),
// WrongPassword, LockedOut (too many wrong passwords for this member). Nothing is written, so it
// takes no write lock; neither password is logged or answered.
QCborValue checkMemberPass(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args,
        {.failureLead = QStringLiteral("核对会员密码失败"),
         .needsOperator = true,
         .replay = false,
         .writes = false},
        [&](DedicatedCall& call) {
            const QString memberId = args.text(QStringLiteral("Member_ID"));
            const std::optional<QString> stored = store::storedMemberPassword(call.db(), memberId);
            if (!stored)
                throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
            checkLimitedPassword(memberId, *stored, args.text(QStringLiteral("Pass")),
                                 QStringLiteral("密码不正确，请重新输入！"), memberPasswordLimiter());
        },
        [](DedicatedCall&) { return int(ResultCode::Ok); });
}

} // namespace

void registerMemberPassMethods(Dispatcher& d)
{
    d.handle(MethodId::Check_Member_Pass, checkMemberPass);
}

} // namespace zd::server
