#pragma once

#include "common/ServerMethods.h"

#include <QCborValue>
#include <QList>
#include <QString>

namespace zd::server {

using ParamType = zd::ParamKind;
using ResultType = zd::ResultKind;

struct ParamSpec
{
    QString name;
    ParamType type;
    bool isVar; // the server may change it and the client reads it back
};

// A server method with every parameter in declaration order, Result_Str included where it has one.
struct MethodSpec
{
    MethodId id;
    QString name;
    QList<ParamSpec> params;
    ResultType result = ResultType::Integer;

    // -1 when the method has no parameter of that name.
    int indexOf(const QString& param) const;
};

inline constexpr char kResultStr[] = "Result_Str";

// All methods of TServerMethods1, in the order the class declares them (common/ServerMethods.h),
// indexed by MethodId.
const QList<MethodSpec>& methodTable();
// By name without the class prefix; null for a name the class does not have.
const MethodSpec* findMethod(const QString& name);

QString paramTypeName(ParamType type);
// Whether a CBOR value may travel as a parameter of that type: Text as text, Integer as a
// 32-bit integer, Currency as an integer scaled by 10000, Variant as any value.
bool fitsType(ParamType type, const QCborValue& value);
// "text", "integer", "map", ... for messages about a value of the wrong type.
QString describeValue(const QCborValue& value);

} // namespace zd::server
