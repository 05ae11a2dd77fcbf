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

} // namespace zd
