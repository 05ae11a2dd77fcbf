/*
 * Builds a named date field whose starting day comes from the program's own clock rather than
 * straight from Qt.
 */
#include "client/admin/AdminControls.h"

#include "client/core/WindowKit.h"
#include "platform/ui/Clock.h"

#include <QDateEdit>

using namespace Qt::StringLiterals;

QDateEdit* makeDayPicker(const char* name)
{
    auto* d = makeControl<QDateEdit>(name, zd::Clock::now().date());
    d->setDisplayFormat(u"yyyy-MM-dd"_s);
    d->setCalendarPopup(true);
    return d;
}
