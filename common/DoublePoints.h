#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace zd {

// Whether `today` is a double-points day by the shop's rule of Jfsz: mode 0 never; mode 1 when
// today lies between the begin and end days, both included (days compared as "yyyy-mm-dd" text; a
// day that does not read never matches); mode 2 when the weekday's flag of `week` (Monday first,
// Sunday seventh) is '1'. Any other mode gives no answer: the caller keeps what it had.
std::optional<bool> Double_Jf(int Double_zt, const QString& Double_Begin, const QString& Double_End,
                              const QString& Double_Week, const QDate& today);

// Whether `today` is the member's birthday: a solar birthday (calendar 0) whose text ends with
// today's "mm-dd", a lunar one (1) ending with today's lunar "MM-DD"; any other calendar never.
bool IsBirthday(int Birthday_zt, const QString& Birthday, const QDate& today);

} // namespace zd
