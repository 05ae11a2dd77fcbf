/*
 * Ties window codes to small functions that build the window for a given parent, so nothing is
 * constructed until an entry is used. The login window has a factory of its own instead of a code.
 * The last step empties the operator editor's branch dialog, so this has to run before whoever
 * sets it.
 */
#include "client/admin/AdminWindows.h"

#include "client/admin/TF_ChangePassword.h"
#include "client/admin/TF_Log.h"
#include "client/admin/TF_Login.h"
#include "client/admin/TF_SET_UpdateDB.h"
#include "client/admin/TF_S_Parameter.h"
#include "client/admin/TF_Set_Initialization.h"
#include "client/admin/TF_U_User.h"
#include "client/admin/TF_User.h"
#include "client/core/U_Login.h"
#include "client/core/WindowTable.h"
#include "client/payments/TF_PaySetup.h"

void registerAdminWindows()
{
    setLoginWindowFactory([](QWidget* parent) { return new TF_Login(parent); });
    registerWindow(QStringLiteral("N27"), [](QWidget* parent) { return new TF_User(parent); });
    // Goes through forCurrentOperator so that the operator's name is read when the window opens,
    // not when it is registered.
    registerWindow(QStringLiteral("N36"),
                   [](QWidget* parent) { return TF_ChangePassword::forCurrentOperator(parent); });
    registerWindow(QStringLiteral("N38"), [](QWidget* parent) { return TF_S_Parameter::create(parent); });
    registerWindow(QStringLiteral("N40"), [](QWidget* parent) { return new TF_Log(parent); });
    registerWindow(QStringLiteral("N41"), [](QWidget* parent) { return new TF_Set_Initialization(parent); });
    registerWindow(QStringLiteral("N43"), [](QWidget* parent) { return new TF_SET_UpdateDB(parent); });
    registerWindow(QStringLiteral("N50"), [](QWidget* parent) { return new TF_PaySetup(parent); });
    // The master data sets the branch dialog once it has one.
    TF_U_User::setBranchDialog({});
}
