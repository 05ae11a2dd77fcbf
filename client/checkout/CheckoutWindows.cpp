/*
 * Connects the checkout dialogs to the client by filling tables of callbacks, which callers use
 * without including the dialogs' headers. The clearing stands ahead of the registrations, so it
 * cannot undo one made here.
 */
#include "client/checkout/CheckoutWindows.h"

#include "client/checkout/DeskLaunchers.h"
#include "client/checkout/TF_Consumption.h"
#include "client/core/WindowTable.h"

void registerCheckoutWindows()
{
    TF_Consumption::clearRegistrations();
    registerDeskLaunchers();
    deskWindows().editReminder = editMemberReminder;
    deskWindows().showPhotos = showMemberPhotos;
    // The lambda fits buyMemberPackages to the table's signature; knjeAfter is passed through for
    // the callee to fill.
    deskWindows().buyPackages = [](QWidget* parent, const PackageMoneyFacts& member,
                                   zd::Currency* knjeAfter) {
        return buyMemberPackages(parent, member, knjeAfter);
    };
    deskWindows().refundPackages = [](QWidget* parent, const PackageMoneyFacts& member,
                                      const zd::ClientDataSet& packages, zd::Currency* knjeAfter) {
        return refundMemberPackages(parent, member, packages, knjeAfter);
    };
    deskWindows().repayDebt = repayMemberDebt;
    TF_Consumption::registerPageLoader([](TF_Consumption& desk, int page) { desk.loadPage(page); });
    // The frame is made when the factory is called, not here.
    registerSectionFrame(QStringLiteral("TF_Consumption"),
                         [](QWidget* parent) { return new TF_Consumption(parent); });
}
