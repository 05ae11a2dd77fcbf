/*
 * Makes the master-data windows and editors known to the rest of the program. The windows are
 * registered as factories under a key, and some editors are put into clientHooks so that other
 * code can call them without their headers. No window is created here: each factory runs later and
 * builds a new one under the parent it is given. The function has to run before the first key or
 * hook is used.
 */
#include "client/masterdata/MasterdataWindows.h"

#include "client/core/ClientHooks.h"
#include "client/core/WindowTable.h"
#include "client/masterdata/TF_B_Bed.h"
#include "client/masterdata/TF_B_Chain.h"
#include "client/masterdata/TF_B_Chain_Add.h"
#include "client/masterdata/TF_B_Member_Type.h"
#include "client/masterdata/TF_B_Member_Type_Add.h"
#include "client/masterdata/TF_B_Package.h"
#include "client/masterdata/TF_B_Product.h"
#include "client/masterdata/TF_B_Services.h"
#include "client/masterdata/TF_B_Staff.h"
#include "client/masterdata/TF_B_Staff_Add.h"
#include "client/masterdata/SchemeWindow.h"
#include "client/masterdata/TF_Basic_Settings.h"
#include "client/masterdata/TFtcfwAdd.h"

void registerMasterdataWindows()
{
    registerSectionFrame(QStringLiteral("TF_Basic_Settings"),
                         [](QWidget* parent) { return new TF_Basic_Settings(parent); });
    registerWindow(QStringLiteral("N23"), [](QWidget* parent) { return new TF_B_Product(parent); });
    registerWindow(QStringLiteral("N24"), [](QWidget* parent) { return new TF_B_Services(parent); });
    registerWindow(QStringLiteral("N26"), [](QWidget* parent) { return new TF_B_Member_Type(parent); });
    // The editor lives on the stack for this one call, so only the result of runStandAlone reaches
    // the hook's caller.
    clientHooks().addCardType = [](QWidget* parent) {
        TF_B_Member_Type_Add editor(parent);
        return runStandAlone(editor);
    };
    registerWindow(QStringLiteral("N28"), [](QWidget* parent) { return new TF_B_Staff(parent); });
    registerWindow(QStringLiteral("N29"), [](QWidget* parent) { return new TF_B_Bed(parent); });
    registerWindow(QStringLiteral("N30"), [](QWidget* parent) { return new TF_B_Chain(parent); });
    clientHooks().addStaff = addStaffStandAlone;
    registerWindow(QStringLiteral("N25"), [](QWidget* parent) { return new TF_B_Package(parent); });
    registerPackageItemEditor(clientHooks().editPackageItem);
    // Any callable that takes the parent and returns a new window will do, so a plain function
    // serves as well as a lambda.
    registerWindow(QStringLiteral("N31"), newPromotionsWindow);
    registerWindow(QStringLiteral("N32"), newDeductProgramWindow);
}
