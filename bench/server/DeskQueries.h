#pragma once

#include "bench/BenchSupport.h"
#include "tests/fixtures/MemberQuery.h"

#include <QString>
#include <QStringList>

namespace zd::bench {

// The desk's lookups: the exact card number, and a fragment contained in number, name or initials
// written as the client writes it (LIKE with its escape).
inline QString deskNumberQuery(int n)
{
    return QString::fromUtf8(zd::test::kDeskMemberQuery) +
           QStringLiteral("where Member_ID='%1'").arg(n % kMembers + 1, 6, 10, QLatin1Char('0'));
}

inline QString deskFragmentQuery(int n)
{
    static const QStringList fragments = {QStringLiteral("李静雪"), QStringLiteral("04711"),
                                          QStringLiteral("zjm"), QStringLiteral("陈娜")};
    const QString pattern = QStringLiteral("'%") + fragments.at(n % fragments.size()) + QStringLiteral("%'");
    return QString::fromUtf8(zd::test::kDeskMemberQuery) + QStringLiteral("where Member_ID like ") + pattern +
           QStringLiteral(" escape '\\' or Member_Name like ") + pattern +
           QStringLiteral(" escape '\\' or Member_Name_Code like ") + pattern +
           QStringLiteral(" escape '\\'");
}

} // namespace zd::bench
