/*
 * Gives a handler typed access to one call's parameters by name. Reads go through index() and
 * writes through writable(), which adds the var check, so a wrong name or type raises before a
 * value is touched. A Variant can leave as a tree in the array, as CBOR bytes kept beside it, or
 * through a sink while it is being made. Dispatcher reads the encoded and streamed indexes
 * afterwards to choose how the answer is framed.
 */
#include "server/methods/CallArgs.h"

#include "server/methods/StreamedAnswer.h"

#include <stdexcept>

namespace zd::server {

int CallArgs::index(const QString& name, ParamType type) const
{
    const int i = m_spec.indexOf(name);
    if (i < 0) {
        throw std::logic_error(QStringLiteral("%1 has no parameter %2").arg(m_spec.name, name).toStdString());
    }
    if (m_spec.params[i].type != type) {
        throw std::logic_error(QStringLiteral("parameter %1 of %2 is %3")
                                   .arg(name, m_spec.name, paramTypeName(m_spec.params[i].type))
                                   .toStdString());
    }
    return i;
}

int CallArgs::writable(const QString& name, ParamType type) const
{
    const int i = index(name, type);
    if (!m_spec.params[i].isVar) {
        throw std::logic_error(
            QStringLiteral("parameter %1 of %2 is not a var parameter").arg(name, m_spec.name).toStdString());
    }
    return i;
}

QString CallArgs::text(const QString& name) const
{
    return m_values.at(index(name, ParamType::Text)).toString();
}

qint32 CallArgs::integer(const QString& name) const
{
    return qint32(m_values.at(index(name, ParamType::Integer)).toInteger());
}

qint64 CallArgs::currency(const QString& name) const
{
    return m_values.at(index(name, ParamType::Currency)).toInteger();
}

QCborValue CallArgs::variant(const QString& name) const
{
    return m_values.at(index(name, ParamType::Variant));
}

void CallArgs::setText(const QString& name, const QString& value)
{
    m_values[writable(name, ParamType::Text)] = value;
}

void CallArgs::setInteger(const QString& name, qint32 value)
{
    m_values[writable(name, ParamType::Integer)] = qint64(value);
}

void CallArgs::setCurrency(const QString& name, qint64 value)
{
    m_values[writable(name, ParamType::Currency)] = value;
}

void CallArgs::setVariant(const QString& name, const QCborValue& value)
{
    const int i = writable(name, ParamType::Variant);
    m_values[i] = value;
    // The tree now replaces bytes given earlier for this parameter. Left in place, they would win,
    // because Dispatcher::run looks at encodedIndex() before it builds an answer from the array.
    if (i == m_encodedIndex) {
        m_encodedIndex = -1;
        m_encoded = ByteChain();
    }
}

void CallArgs::setEncodedVariant(const QString& name, ByteChain cbor)
{
    const int i = writable(name, ParamType::Variant);
    // Giving the same parameter again is allowed and replaces its bytes; only a second parameter
    // is refused.
    if (m_encodedIndex >= 0 && m_encodedIndex != i) {
        throw std::logic_error(
            QStringLiteral("%1 gives two parameters as bytes").arg(m_spec.name).toStdString());
    }
    // The null drops what the client sent and keeps the array's length, so later parameters stay
    // at their positions.
    m_values[i] = QCborValue(nullptr);
    m_encodedIndex = i;
    m_encoded = std::move(cbor);
}

PacketSink* CallArgs::streamEncoded(const QString& name)
{
    const int i = writable(name, ParamType::Variant);
    // Checked after writable(), so a wrong name raises even for a client that takes no pieces.
    if (!m_makeStream)
        return nullptr;
    if (m_streamed && m_streamedIndex != i) {
        throw std::logic_error(
            QStringLiteral("%1 sends two parameters as they are made").arg(m_spec.name).toStdString());
    }
    // Asking again for the same parameter returns the same sink. It stays owned by this object, so
    // the caller must not delete it.
    if (!m_streamed) {
        m_streamed = m_makeStream(i);
        m_streamedIndex = i;
    }
    return m_streamed.get();
}

} // namespace zd::server
