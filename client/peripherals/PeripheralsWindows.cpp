#include "client/peripherals/PeripheralsWindows.h"

#include "client/core/ClientHooks.h"
#include "client/peripherals/U_SMS.h"

void registerPeripheralsWindows()
{
    // The splash's step "正在验证用户信息....": the gateway login when [SMS] Auto_dl says so.
    clientHooks().smsStartup = [] { SMS_dl(); };
}
