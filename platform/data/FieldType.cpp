/*
 * Maps field types to their wire names and QVariant types, finds duplicate field names and
 * compares stored values. One constant table serves the name lookups in both directions. The
 * functions keep no state between calls, so they may be called in any order.
 */
#include "platform/data/FieldType.h"

#include "platform/data/Currency.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zd {

namespace {
struct TypeName
{
    FieldType type;
    const char* name;
};
// A new FieldType needs a row here: without one fieldTypeName returns an empty string and neither
// lookup finds the type.
constexpr TypeName kNames[] = {
    {FieldType::String, "string"}, {FieldType::Memo, "memo"},         {FieldType::Integer, "integer"},
    {FieldType::Float, "float"},   {FieldType::Currency, "currency"}, {FieldType::Boolean, "boolean"},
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

std::optional<FieldType> fieldTypeFromName(QByteArrayView utf8)
{
    // Peers send the names as written here: those without making a text of them.
    for (const auto& n : kNames)
        if (utf8 == n.name)
            return n.type;
    // Other spellings, such as "String", and unknown names pay for a QString and the search
    // without regard to case.
    return fieldTypeFromName(QString::fromUtf8(utf8));
}

QDebug operator<<(QDebug debug, const FieldDef& def)
{
    // Puts back the caller's spacing on return, which nospace() below changes for the shared
    // stream.
    QDebugStateSaver saver(debug);
    debug.nospace() << "FieldDef(" << def.name << ", " << fieldTypeName(def.type) << ", " << def.size << ')';
    return debug;
}

qsizetype repeatedFieldName(const QList<FieldDef>& defs)
{
    // Sorted rather than hashed: hashing folded names costs more than the whole of a small packet.
    // Names equal without regard to case have the same length, so length orders first.
    std::vector<qsizetype> order(size_t(defs.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    const auto compare = [&defs](qsizetype a, qsizetype b) {
        const QString& x = defs[a].name;
        const QString& y = defs[b].name;
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        return QString::compare(x, y, Qt::CaseInsensitive);
    };
    // Equal names fall back to their position, so repeats end up side by side with the earliest
    // definition first.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    qsizetype first = -1;
    // The later of two equal neighbours is a repeat, and the smallest such index wins. For "id",
    // "Name", "ID", "name" the order is 0, 2, 1, 3; 2 and 3 are repeats, and 2 is returned.
    for (size_t i = 1; i < order.size(); ++i)
        if (compare(order[i - 1], order[i]) == 0 && (first < 0 || order[i] < first))
            first = order[i];
    return first;
}

QMetaType fieldMetaType(FieldType type)
{
    // There is no default, so compilers can warn when a new enumerator has no case.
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
    // QVariant's == converts between number types, so without this check an integer 1 would equal
    // a double 1.0.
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
