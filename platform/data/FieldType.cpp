#include "platform/data/FieldType.h"

#include "platform/data/Currency.h"

#include <cstring>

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

QDebug operator<<(QDebug debug, const FieldDef& def)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "FieldDef(" << def.name << ", " << fieldTypeName(def.type) << ", " << def.size << ')';
    return debug;
}

QMetaType fieldMetaType(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return QMetaType::fromType<QString>();
    case FieldType::Integer:
        return QMetaType::fromType<qint64>();
    case FieldType::Float:
        return QMetaType::fromType<double>();
    case FieldType::Currency:
        return QMetaType::fromType<Currency>();
    case FieldType::Boolean:
        return QMetaType::fromType<bool>();
    case FieldType::Blob:
        return QMetaType::fromType<QByteArray>();
    }
    return {};
}

bool isTextFieldType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<double>()) {
        const double x = *static_cast<const double*>(a.constData());
        const double y = *static_cast<const double*>(b.constData());
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

} // namespace zd
