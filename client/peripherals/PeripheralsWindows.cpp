#include "client/peripherals/PeripheralsWindows.h"

#include "client/core/WindowTable.h"
#include "client/peripherals/TF_S_Print.h"

void registerPeripheralsWindows()
{
    registerWindow(QStringLiteral("N39"), [](QWidget* parent) { return new TF_S_Print(parent); });
}
