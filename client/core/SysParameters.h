#pragma once

#include "platform/data/Currency.h"

#include <QDate>
#include <QString>
#include <optional>

// Process-wide values of Sys_Parameter and Jfsz, set by Load_Xtcs and by the windows that edit
// those tables; everything else only reads them. All belong to the user-interface thread.

// Days ahead for the reminders of birthdays, card expiry, return visits and care cycles.
extern int MemberBirthday_Remind;
extern int MemberMaturity_Remind;
extern int MemberReturn_Remind;
extern int MemberNursing_Remind;
// Sales allowed at zero stock (column Stock).
extern bool Fkcxs;
// Member cards are ID cards.
extern bool UseID;
// Member photos are kept in the folder "MemberPhoto" too.
extern bool SavePhoto;
// The desk looks members up by the exact card number only.
extern bool FuzzySelect;
// Members can only be found by swiping a card.
extern bool CreditCard;
// The desk is cleared after a bill.
extern bool MemberClear;
// Caller ID on.
extern bool Telephone;
// The confirmation window before an SMS is sent.
extern bool SMS_TX;
// Member search fields, six '0'/'1' flags: card number, name, name initials, phone, remark,
// ID card's inner number.
extern QString SelectTJ;
// Decimals of bill amounts, 0 to 3.
extern int xsw;
// Commission mode: 0 "模式一", 1 "模式二".
extern int ygtc;

// Yuan of service, product and package spending per point.
extern zd::Currency Services_Jf;
extern zd::Currency Product_Jf;
extern zd::Currency Package_JF;
// Double points on the member's birthday (applied per member by the bill).
extern bool Member_Birthday;
// Today is a double-points day by the shop's rule; computed once per start.
extern bool Double_Jf;

// The member query of the desk and the member picker, which append their own filter.
extern QString Str_Member;

// Every value above back to its default (false, 0, empty).
void resetSysParameters();

// The select-list item of every member query in place of the password: Member_Pass '1' when the
// member has a consumption password and '' when not, from the flag the server keeps.
inline constexpr char kMemberPassFlag[] = "case when Member_HasPass=1 then '1' else '' end as Member_Pass";

// The text Str_Member takes: the member columns, ending with "from Member " (a trailing blank).
// Member_Pass is kMemberPassFlag; the password and its hash read as NULL anyway.
QString memberQueryText();

// The search prompt of the member desk for these switches; the hint of the search box is shown
// only with the last, general prompt.
struct SearchPrompt
{
    QString text;
    bool showHint = false;
};
SearchPrompt searchPrompt(bool creditCard, bool fuzzySelect, bool useId);
// The prompt of the current values, and the swipe-only menu, onto the desk when there is one.
void applyParametersToDesk();

// "MemberPhoto" beside the executable.
QString memberPhotoFolder();

// The loader of the start-up sequence, after the connection stands: the server's start-up
// preparation, the parameters and points rules, the desk's search prompt, [IC] of
// "Sys_Setup.ini", the photo folder and Str_Member. When a query fails the call layer has shown
// its message; the values not yet read keep their defaults, [IC] is left as it was, and the start
// goes on.
void Load_Xtcs();
