/*
 * Builds a font from an ordered list of family names, so that where the first face is not
 * installed the next one can stand in.
 */
#include "platform/report/PrintFont.h"

#include <QStringList>

namespace zd {

QFont printFont(double points, bool bold, const QString& family)
{
    QStringList families{QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("AR PL SungtiL GB"),
                         QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    if (!family.isEmpty())
        families.prepend(family);
    QFont f(families.first());
    f.setFamilies(families);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace zd
