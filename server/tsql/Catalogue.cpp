/*
 * Maps SQL types to the field types a result packet carries, and finds tables and columns by name.
 * Both lookups scan in order, give the first match, and give null when no name fits.
 */
#include "server/tsql/Catalogue.h"

namespace zd::tsql {

const ColumnInfo* TableInfo::column(const QString& n) const
{
    for (const auto& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

zd::FieldType fieldTypeOf(SqlType type)
{
    switch (type) {
    case SqlType::Text:
        return FieldType::Memo;
    case SqlType::Int:
        return FieldType::Integer;
    case SqlType::Bit:
        return FieldType::Boolean;
    case SqlType::Money:
        return FieldType::Currency;
    case SqlType::Float:
    case SqlType::Decimal:
        return FieldType::Float;
    case SqlType::Blob:
        return FieldType::Blob;
    case SqlType::Unknown:
    case SqlType::Null:
    case SqlType::VarChar:
    case SqlType::DateTime:
        break;
    }
    return FieldType::String;
}

void Catalogue::addTable(TableInfo t)
{
    // An append may move the list, so table pointers handed out earlier must not be used after it.
    tables_.append(std::move(t));
}

const TableInfo* Catalogue::table(const QString& n) const
{
    for (const auto& t : tables_)
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace zd::tsql
