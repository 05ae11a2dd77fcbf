#pragma once

#include "server/tsql/TsqlTranslator.h"
#include "tests/server/tsql/ShopFixture.h"

#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace zd::tsql::test {

using TextRows = std::vector<std::vector<std::string>>;

inline Rows toRows(const TextRows& rows)
{
    Rows out;
    for (const auto& r : rows) {
        Row row;
        for (const auto& v : r)
            row << QString::fromStdString(v);
        out.push_back(row);
    }
    return out;
}

inline std::string show(const Rows& rows)
{
    std::string s;
    for (const Row& r : rows)
        s += "  [" + r.join(QStringLiteral("] [")).toStdString() + "]\n";
    return s.empty() ? "  (no rows)\n" : s;
}

// "name:S20,other:I" -> expected result columns; S string (size), M memo, I integer, F float,
// C currency, B boolean, X blob. An empty name is written as nothing before the colon.
inline std::vector<std::pair<QString, QString>> parseColumns(const char* spec)
{
    std::vector<std::pair<QString, QString>> out;
    const QString s = QString::fromUtf8(spec);
    if (s.isEmpty())
        return out;
    for (const QString& part : s.split(QLatin1Char(','))) {
        const int colon = static_cast<int>(part.lastIndexOf(QLatin1Char(':')));
        out.emplace_back(part.left(colon), part.mid(colon + 1));
    }
    return out;
}

inline QString describeColumn(const ResultColumn& c)
{
    switch (c.fieldType()) {
    case FieldType::String:
        return QStringLiteral("S%1").arg(c.size);
    case FieldType::Memo:
        return QStringLiteral("M");
    case FieldType::Integer:
        return QStringLiteral("I");
    case FieldType::Float:
        return QStringLiteral("F");
    case FieldType::Currency:
        return QStringLiteral("C");
    case FieldType::Boolean:
        return QStringLiteral("B");
    case FieldType::Blob:
        return QStringLiteral("X");
    }
    return {};
}

inline std::string printable(const char* label)
{
    std::string s;
    for (const char* p = label; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

} // namespace zd::tsql::test
