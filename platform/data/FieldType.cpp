#include "platform/data/FieldType.h"

namespace zd {

namespace {
struct TypeName {
    FieldType type;
    const char* name;
};
constexpr TypeName kNames[] = {
    {FieldType::String, "string"},   {FieldType::Memo, "memo"},       {FieldType::Integer, "integer"},
    {FieldType::Float, "float"},     {FieldType::Currency, "currency"}, {FieldType::Boolean, "boolean"},
    {FieldType::Blob, "blob"},
};
} // namespace

QString fieldTypeName(FieldType type)
{
    for (const auto& n : kNames)
        if (n.type == type)
            return QString::fromLatin1(n.name);
    return {};
}

std::optional<FieldType> fieldTypeFromName(const QString& name)
{
    for (const auto& n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.type;
    return std::nullopt;
}

} // namespace zd
