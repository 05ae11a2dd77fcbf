/*
 * Turns the declarations of serverMethods() into a table that is built once, and judges CBOR
 * values against its parameter types. Methods and parameters are found by linear search with
 * exact, case-sensitive names. fitsType decides whether a value may pass, while paramTypeName and
 * describeValue supply the wording for what was expected and what came.
 */
#include "server/methods/MethodTable.h"

#include <limits>

namespace zd::server {

namespace {

// Keeps the order of serverMethods(), on which indexing by MethodId rests.
QList<MethodSpec> buildTable()
{
    QList<MethodSpec> table;
    for (const MethodDecl& decl : serverMethods()) {
        MethodSpec spec{decl.id, QString::fromLatin1(decl.name), {}, decl.result};
        for (const MethodParam& p : decl.params)
            spec.params.append({QString::fromLatin1(p.name), p.kind, p.isVar});
        table.append(std::move(spec));
    }
    return table;
}

} // namespace

int MethodSpec::indexOf(const QString& param) const
{
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].name == param) {
            return i;
        }
    }
    return -1;
}

const QList<MethodSpec>& methodTable()
{
    // Built on the first call, which C++ makes safe between threads, and constant from then on; so
    // the pointers findMethod gives out stay valid.
    static const QList<MethodSpec> table = buildTable();
    return table;
}

const MethodSpec* findMethod(const QString& name)
{
    for (const MethodSpec& spec : methodTable()) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

QString paramTypeName(ParamType type)
{
    switch (type) {
    case ParamType::Text:
        return QStringLiteral("text");
    case ParamType::Integer:
        return QStringLiteral("a 32-bit integer");
    case ParamType::Currency:
        return QStringLiteral("currency (an integer scaled by 10000)");
    case ParamType::Variant:
        return QStringLiteral("a variant");
    }
    return {};
}

bool fitsType(ParamType type, const QCborValue& value)
{
    switch (type) {
    case ParamType::Text:
        return value.isString();
    case ParamType::Integer:
        // Compared as 64 bits before anything narrows it: 2147483647 fits, 2147483648 does not.
        return value.isInteger() && value.toInteger() >= std::numeric_limits<qint32>::min() &&
               value.toInteger() <= std::numeric_limits<qint32>::max();
    case ParamType::Currency:
        // The scaled integer is expected, 125000 for 12.5; a floating-point 12.5 does not fit.
        return value.isInteger();
    case ParamType::Variant:
        return true;
    }
    return false;
}

// Gives the value itself for an integer alone; a text or byte string is named by its kind, so its
// content stays out of the message.
QString describeValue(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Integer:
        return QStringLiteral("integer %1").arg(value.toInteger());
    case QCborValue::ByteArray:
        return QStringLiteral("byte string");
    case QCborValue::String:
        return QStringLiteral("text");
    case QCborValue::Array:
        return QStringLiteral("array");
    case QCborValue::Map:
        return QStringLiteral("map");
    case QCborValue::False:
    case QCborValue::True:
        return QStringLiteral("Boolean");
    case QCborValue::Null:
        return QStringLiteral("null");
    case QCborValue::Undefined:
        return QStringLiteral("undefined");
    case QCborValue::Double:
        return QStringLiteral("floating-point number");
    default:
        return QStringLiteral("CBOR value of type %1").arg(int(value.type()));
    }
}

} // namespace zd::server
