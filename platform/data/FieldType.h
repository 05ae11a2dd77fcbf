#pragma once

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace zd {

// The field types a dataset and a data packet know. The wire names are fixed: peers read them.
enum class FieldType
{
    String,
    Memo,
    Integer,
    Float,
    Currency,
    Boolean,
    Blob
};

QString fieldTypeName(FieldType type);
// Empty optional for a name no peer should send.
std::optional<FieldType> fieldTypeFromName(const QString& name);
// The same of a name's UTF-8 bytes.
std::optional<FieldType> fieldTypeFromName(QByteArrayView utf8);

// One stored field definition. `size` is the width of a string field (characters); 0 for the others.
// Names are looked up without regard to case; == compares them exactly.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;

    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

QDebug operator<<(QDebug debug, const FieldDef& def);

// The first definition whose name repeats an earlier one without regard to case; -1 when the
// names are distinct.
qsizetype repeatedFieldName(const QList<FieldDef>& defs);

// The QVariant type a non-null value of a field of this type holds in a dataset or packet:
// QString, qint64, double, zd::Currency, bool or QByteArray. Null is an invalid QVariant.
QMetaType fieldMetaType(FieldType type);
bool isTextFieldType(FieldType type);
// Same type and same value; doubles compare bit for bit, so NaN equals NaN and -0.0 differs from 0.0.
bool sameValue(const QVariant& a, const QVariant& b);

} // namespace zd
