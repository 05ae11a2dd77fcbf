#pragma once

#include <QFont>
#include <QString>

namespace zd {

// The face printed text uses: a GB2312 Song face first, because fonts that also map the CJK
// radicals onto the same glyphs make the PDF text layer read back as radicals instead of the
// characters. A family named here is tried before those.
QFont printFont(double points, bool bold = false, const QString& family = QString());

} // namespace zd
