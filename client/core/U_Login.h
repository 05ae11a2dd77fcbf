#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

// The rights rule: right pos (from 1) of a group is refused when that character of Qx[group]
// is '0'; a position past the end allows; "admin" has every right.
bool HasRight(int group, int pos);
// HasRight, and the no-right dialog when refused.
bool CheckRight(int group, int pos);
// The rights string "admin" gets in every group.
QString allRights();

// The login window, once the login is built; U_Login shows it when one is set.
using LoginWindowFactory = std::function<QDialog*(QWidget* parent)>;
void setLoginWindowFactory(LoginWindowFactory factory);

// The login: jbzt is true when an operator logged in. zt is 0 at start-up, 1 for a shift
// handover; the window's "Tag" property carries it. With no login window set, the operator
// "admin" is taken without a dialog so that the client runs end to end.
void U_Login(int zt, bool& jbzt);
