#include "server/methods/Dispatcher.h"

#include <algorithm>

namespace zd::server {

namespace {

QCborValue echoString(CallContext&, CallArgs& args)
{
    return args.text(QStringLiteral("Value"));
}

// Reversed by code points, so characters outside the Basic Multilingual Plane stay whole.
QCborValue reverseString(CallContext&, CallArgs& args)
{
    QList<uint> chars = args.text(QStringLiteral("Value")).toUcs4();
    std::reverse(chars.begin(), chars.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

} // namespace

void registerCoreMethods(Dispatcher& d)
{
    d.handle(QStringLiteral("EchoString"), echoString);
    d.handle(QStringLiteral("ReverseString"), reverseString);
}

} // namespace zd::server
