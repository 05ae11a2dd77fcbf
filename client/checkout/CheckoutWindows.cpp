#include "client/checkout/CheckoutWindows.h"

#include "client/checkout/DeskLaunchers.h"
#include "client/checkout/TF_Consumption.h"
#include "client/core/WindowTable.h"

void registerCheckoutWindows()
{
    TF_Consumption::clearRegistrations();
    registerDeskLaunchers();
    registerSectionFrame(QStringLiteral("TF_Consumption"),
                         [](QWidget* parent) { return new TF_Consumption(parent); });
}
