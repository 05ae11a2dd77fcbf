#pragma once

#include "platform/data/Currency.h"
#include "platform/data/FieldType.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace zd {

class ClientDataSet;

// A dataset refused an operation; the text says which and why.
class DataSetError : public std::runtime_error
{
public:
    explicit DataSetError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A field was written, or a record posted, while the dataset was not in edit or insert state:
// typically a grid's editor finishing after its dataset moved on.
class DataSetStateError : public DataSetError
{
public:
    using DataSetError::DataSetError;
};

// Reading a value of a field as another type, and storing a value given as another type. Null reads
// as "", 0, false or empty bytes. Numbers are read from and written as text with '.', never through
// the locale; text set into a number field must be a number or empty (which stores null). Booleans
// are "True"/"False" as text and accept "true", "false", "1", "0". A conversion that cannot be made
// throws DataSetError naming the field.
namespace fieldconv {
QString toString(const FieldDef& def, const QVariant& v);
qint64 toInteger(const FieldDef& def, const QVariant& v);
double toFloat(const FieldDef& def, const QVariant& v);
Currency toCurrency(const FieldDef& def, const QVariant& v);
bool toBoolean(const FieldDef& def, const QVariant& v);
QByteArray toBytes(const FieldDef& def, const QVariant& v);

QVariant fromString(const FieldDef& def, const QString& text);
QVariant fromInteger(const FieldDef& def, qint64 value);
QVariant fromFloat(const FieldDef& def, double value);
QVariant fromCurrency(const FieldDef& def, Currency value);
QVariant fromBoolean(const FieldDef& def, bool value);
QVariant fromBytes(const FieldDef& def, const QByteArray& bytes);
// Any of the above by the QVariant's own type; an invalid QVariant is null.
QVariant fromVariant(const FieldDef& def, const QVariant& value);
} // namespace fieldconv

// A field of a dataset: reads and writes the current record. Owned by its dataset and valid until
// the dataset's structure changes (a packet or createDataSet with other field definitions).
class Field
{
public:
    const FieldDef& def() const { return m_def; }
    const QString& name() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int size() const { return m_def.size; }
    int index() const { return m_index; }

    // The stored value of the current record; null when there is no current record.
    const QVariant& value() const;
    bool isNull() const { return !value().isValid(); }
    QString asString() const { return fieldconv::toString(m_def, value()); }
    qint64 asInteger() const { return fieldconv::toInteger(m_def, value()); }
    double asFloat() const { return fieldconv::toFloat(m_def, value()); }
    Currency asCurrency() const { return fieldconv::toCurrency(m_def, value()); }
    bool asBoolean() const { return fieldconv::toBoolean(m_def, value()); }
    QByteArray asBytes() const { return fieldconv::toBytes(m_def, value()); }

    // Each needs the dataset in edit or insert state; that is checked before the value is converted.
    void setValue(const QVariant& v);
    void setAsString(const QString& text);
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsCurrency(Currency v);
    void setAsBoolean(bool v);
    void setAsBytes(const QByteArray& v);
    void clear();

private:
    friend class ClientDataSet;
    Field(ClientDataSet* owner, int index, const FieldDef& def) : m_owner(owner), m_index(index), m_def(def)
    {
    }
    void checkWritable() const;
    void store(QVariant v);

    ClientDataSet* m_owner;
    int m_index;
    FieldDef m_def;
};

} // namespace zd
