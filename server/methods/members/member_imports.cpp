#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/Rights.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Journal.h"
#include "server/methods/members/MembersMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

namespace zd::server {

namespace {

// One imported row of remaining uses: a package row of a service the member already holds
// uses of, at the service's own list price, without validity limit. The import window checks
// member and service first; they are checked again here, where the row is written.
QCborValue importMemberPackage(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("导入剩余次数失败")}, [&](DedicatedCall& call) {
            requireRight(call, {rights::kImportMembers});
            const Actor actor = actorOf(call);
            const QString memberId = args.text(QStringLiteral("Member_ID")).trimmed();
            const QString serviceId = args.text(QStringLiteral("S_ID")).trimmed();
            const qint32 uses = args.integer(QStringLiteral("Package_CS"));
            if (uses <= 0)
                throw Refusal(QStringLiteral("剩余次数必须大于0！"));
            store::Connection& db = call.db();
            if (!findMember(db, memberId))
                throw Refusal(QStringLiteral("未找到会员信息,会员卡号[") + memberId + u']');
            store::Connection::ServerScope server(db);
            const QVariant price = store::queryValue(
                db, QStringLiteral("SELECT S_Price FROM Services WHERE S_ID = ?"), {serviceId});
            if (!price.isValid())
                throw Refusal(QStringLiteral("未找到服务项目,服务编号[") + serviceId + u']');
            store::execute(
                db,
                QStringLiteral(
                    "INSERT INTO Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_ZQ, "
                    "BZ, U_Name, Package_SYCS, Package_lx, Member_Package_Yxts, Member_Package_Jrrq, "
                    "Package_XFCS, xzzt, ygtc) VALUES (?, ?, ?, ?, 0, ?, ?, ?, 0, 0, '', 0, 0, '')"),
                {memberId, serviceId, uses, price.toDouble(), QStringLiteral("导入"), actor.name, uses});
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerMemberImportMethods(Dispatcher& d)
{
    d.handle(MethodId::Import_Member_Package, importMemberPackage);
}

} // namespace zd::server
