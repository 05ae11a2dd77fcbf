/*
 * Converts text to and from GBK with a new codec object for each call, so no decoding state
 * carries over from one text to the next.
 */
#include "platform/data/GbkText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace zd {

namespace {
constexpr const char* kGbk = "GBK";

[[noreturn]] void missingCodec()
{
    throw std::runtime_error("This Qt has no GBK text codec (Qt must be built with ICU)");
}
} // namespace

QByteArray toGbk(const QString& text)
{
    QStringEncoder encoder(kGbk);
    if (!encoder.isValid())
        missingCodec();
    return encoder.encode(text);
}

QString fromGbk(const QByteArray& bytes)
{
    QStringDecoder decoder(kGbk);
    if (!decoder.isValid())
        missingCodec();
    return decoder.decode(bytes);
}

// Encodes the whole text just to count its bytes.
int gbkLength(const QString& text)
{
    return static_cast<int>(toGbk(text).size());
}

} // namespace zd
