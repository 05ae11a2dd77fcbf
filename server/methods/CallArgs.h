#pragma once

#include "platform/wire/ByteChain.h"
#include "server/methods/MethodTable.h"

#include <QCborArray>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace zd::server {

class PacketSink;
class StreamedAnswer;

// The parameters of one call, read and written by their names in the method table. The values
// have been checked against their types before a handler sees them. Naming a parameter the
// method does not have, or writing one that is not var, raises std::logic_error: a handler bug,
// answered as an error rather than sent back silently.
class CallArgs
{
public:
    CallArgs(const MethodSpec& spec, QCborArray values, QString request = {})
        : m_spec(spec), m_values(std::move(values)), m_request(std::move(request))
    {
    }

    const MethodSpec& spec() const { return m_spec; }
    const QCborArray& values() const { return m_values; }
    // The request id the call carries (a UUID text), or empty.
    const QString& request() const { return m_request; }
    // Replaces every value, for an answer given again; `values` must fit the table.
    void setValues(QCborArray values)
    {
        m_values = std::move(values);
        m_encodedIndex = -1;
        m_encoded = ByteChain();
    }

    QString text(const QString& name) const;
    qint32 integer(const QString& name) const;
    qint64 currency(const QString& name) const; // scaled by 10000
    QCborValue variant(const QString& name) const;

    void setText(const QString& name, const QString& value);
    void setInteger(const QString& name, qint32 value);
    void setCurrency(const QString& name, qint64 value);
    void setVariant(const QString& name, const QCborValue& value);
    // A Variant given as its CBOR bytes, for a value too large to build as a tree first (a query's
    // packet). At most one per call; the answer carries these bytes in that parameter's place.
    void setEncodedVariant(const QString& name, ByteChain cbor);
    int encodedIndex() const { return m_encodedIndex; }
    ByteChain takeEncoded() { return std::exchange(m_encoded, ByteChain()); }
    qsizetype encodedSize() const { return m_encoded.size(); }

    // Set by the dispatcher when the client takes answers in pieces: the sink for parameter index.
    using StreamMaker = std::function<std::shared_ptr<StreamedAnswer>(int index)>;
    void allowStreaming(StreamMaker make) { m_makeStream = std::move(make); }
    // A sink that sends the named Variant's packet to the client while it is still being made,
    // or null when the client cannot take that; its bytes are then given with
    // setEncodedVariant(name, nothing). The answer's start is taken as the parameters are when
    // the sink begins: set them first.
    PacketSink* streamEncoded(const QString& name);
    StreamedAnswer* streamed() const { return m_streamed.get(); }
    int streamedIndex() const { return m_streamedIndex; }

    // The secret of a new login, which the answer carries in a key of our own.
    void setSessionSecret(const QString& secret) { m_sessionSecret = secret; }
    const QString& sessionSecret() const { return m_sessionSecret; }

    QString resultStr() const { return text(QString::fromLatin1(kResultStr)); }
    void setResultStr(const QString& value) { setText(QString::fromLatin1(kResultStr), value); }

private:
    int index(const QString& name, ParamType type) const;
    int writable(const QString& name, ParamType type) const;

    const MethodSpec& m_spec;
    QCborArray m_values;
    QString m_request;
    int m_encodedIndex = -1;
    ByteChain m_encoded;
    StreamMaker m_makeStream;
    std::shared_ptr<StreamedAnswer> m_streamed;
    int m_streamedIndex = -1;
    QString m_sessionSecret;
};

} // namespace zd::server
