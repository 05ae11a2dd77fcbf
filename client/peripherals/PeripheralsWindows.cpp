#include "client/peripherals/PeripheralsWindows.h"

#include "client/core/ClientHooks.h"
#include "client/core/WindowTable.h"
#include "client/peripherals/TF_SMS.h"
#include "client/peripherals/TF_yybb_sms.h"
#include "platform/ui/ModalRun.h"

void registerPeripheralsWindows()
{
    registerWindow(QStringLiteral("AdvShapeButton12"), [](QWidget* parent) { return new TF_SMS(parent); });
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
