#pragma once

#include "common/ResultCodes.h"

#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Rights groups: the index into Qx (U_Public.h).
namespace Rights {
enum Group
{
    M_Consume = 1,
    Member = 2,
    Report = 3,
    Stock = 4,
    Basic_Settings = 5,
    System = 6
};
}

// The rights rule: right pos (from 1) of a group is refused when that character of Qx[group]
// is '0'; a position past the end allows; "admin" has every right.
bool HasRight(int group, int pos);
// HasRight, and the no-right dialog when refused.
bool CheckRight(int group, int pos);
// The rights string "admin" gets in every group.
QString allRights();

// Registers the login of that operator for this run's connection id on the server; the entered
// password travels with it and is checked there. True for Admitted and AdmittedWithNotice (the
// notice is shown); every other outcome is shown and gives false, its result left in iRet.
bool Czy_dl(const QString& name, const QString& password);

// The server's clock, which stamps the journal, as "yyyy-mm-dd hh:mm:ss": the login time that
// starts a shift. The machine's clock when the server cannot be asked.
QString serverLoginTime();

// Rights and branch of the operator on which CDS_Czy stands into the login state, the status
// bar's branch panel and the main window's caption suffix " (所属分店：<branch>)".
void Set_Czy_Qx();

// The login window U_Login shows. Without one nobody can log in, and the program does not start.
using LoginWindowFactory = std::function<QDialog*(QWidget* parent)>;
void setLoginWindowFactory(LoginWindowFactory factory);
LoginWindowFactory loginWindowFactory();
bool hasLoginWindow();

// The login: jbzt is true when an operator logged in. zt is 0 at start-up, 1 for a shift
// handover; the window's "Tag" property carries it. Without a login window jbzt stays false.
void U_Login(int zt, bool& jbzt);
// True while U_Login shows its window: the calls it makes never open another one.
bool loginWindowShown();
