#pragma once

#include "platform/wire/Messages.h"

#include <QString>

namespace zd::server {

// Why an opening is refused, or an empty text when it is accepted. The password is compared
// in time that does not depend on where it differs.
QString checkOpening(const OpenRequest& request, const QString& password);

bool passwordMatches(const QString& given, const QString& expected);

} // namespace zd::server
