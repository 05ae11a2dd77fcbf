/*
 * Connects the peripherals windows and functions to the client core: four windows go into the
 * window table under their keys, and the hooks are pointed at caller ID, card reading and SMS. The
 * core can then reach them through the table and the hooks.
 */
#include "client/peripherals/PeripheralsWindows.h"

#include "client/core/ClientHooks.h"
#include "client/core/WindowTable.h"
#include "client/peripherals/CallerId.h"
#include "client/peripherals/Read_IC.h"
#include "client/peripherals/TF_SMS.h"
#include "client/peripherals/TF_S_Print.h"
#include "client/peripherals/TF_Tel.h"
#include "client/peripherals/TF_ic.h"
#include "client/peripherals/TF_yybb_sms.h"
#include "client/peripherals/U_SMS.h"
#include "platform/ui/ModalRun.h"

// Has to run before the hooks are used; calling it again assigns the same functions.
void registerPeripheralsWindows()
{
    registerWindow(QStringLiteral("AdvShapeButton12"), [](QWidget* parent) { return new TF_SMS(parent); });
    registerWindow(QStringLiteral("N39"), [](QWidget* parent) { return new TF_S_Print(parent); });
    registerWindow(QStringLiteral("N46"), [](QWidget* parent) { return new TF_Tel(parent); });
    registerWindow(QStringLiteral("IC1"), [](QWidget* parent) { return new TF_ic(parent); });
    clientHooks().callerIdStart = Set_Telephone;
    clientHooks().readMemberCard = readMemberCardNumber;
    // The splash's step "正在验证用户信息....": the gateway login when [SMS] Auto_dl says so.
    clientHooks().smsStartup = [] { SMS_dl(); };
    // The window is a local object, so the modal run must last until it is closed. The numbers go
    // in before it is shown.
    clientHooks().smsToNumbers = [](QWidget* parent, const QStringList& numbers) {
        TF_SMS centre(parent);
        centre.showCustomPage(numbers);
        zd::execModal(centre);
    };
    clientHooks().sendOwnerSms = [](QWidget* parent, const QString& text, const QString& numbers) {
        TF_yybb_sms window(parent);
        window.fill(text, numbers);
        zd::execModal(window);
    };
}
