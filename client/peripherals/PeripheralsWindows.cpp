#include "client/peripherals/PeripheralsWindows.h"

#include "client/core/ClientHooks.h"
#include "client/core/WindowTable.h"
#include "client/peripherals/CallerId.h"
#include "client/peripherals/Read_IC.h"
#include "client/peripherals/TF_S_Print.h"
#include "client/peripherals/TF_Tel.h"
#include "client/peripherals/TF_ic.h"
#include "client/peripherals/U_SMS.h"

void registerPeripheralsWindows()
{
    registerWindow(QStringLiteral("N39"), [](QWidget* parent) { return new TF_S_Print(parent); });
    registerWindow(QStringLiteral("N46"), [](QWidget* parent) { return new TF_Tel(parent); });
    registerWindow(QStringLiteral("IC1"), [](QWidget* parent) { return new TF_ic(parent); });
    clientHooks().callerIdStart = Set_Telephone;
    clientHooks().readMemberCard = readMemberCardNumber;
    // The splash's step "正在验证用户信息....": the gateway login when [SMS] Auto_dl says so.
    clientHooks().smsStartup = [] { SMS_dl(); };
}
