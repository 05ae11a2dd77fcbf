#include "common/ResultCodes.h"
#include "server/methods/Dispatcher.h"

namespace zd::server {

namespace {

// This server reaches no official-account service, so the follower list cannot be refreshed;
// WeChatUser keeps what it holds.
QCborValue updateFansAll(CallContext&, CallArgs& args)
{
    args.setResultStr(QStringLiteral("未配置微信公众号服务，无法更新关注者数据！"));
    return ResultCode::Refused;
}

} // namespace

void registerPeripheralsMethods(Dispatcher& d)
{
    d.handle(MethodId::UpdateFansAll, updateFansAll);
}

} // namespace zd::server
