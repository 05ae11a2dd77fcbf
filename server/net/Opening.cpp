/*
 * Decides whether a client's opening request is accepted, comparing passwords through fixed-length
 * hashes. Server::process() calls checkOpening() before it claims the connection id.
 */
#include "server/net/Opening.h"

#include <sodium.h>

namespace zd::server {

namespace {

using Digest = unsigned char[crypto_generichash_BYTES];

void digest(const QString& text, Digest out)
{
    // A static initializer runs once even when several workers arrive together.
    [[maybe_unused]] static const int ready = sodium_init();
    const QByteArray bytes = text.toUtf8();
    // Uses the constant because out is a pointer here, whose sizeof would be wrong.
    crypto_generichash(out, crypto_generichash_BYTES,
                       reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
                       nullptr, 0);
}

} // namespace

bool passwordMatches(const QString& given, const QString& expected)
{
    // Equal-length digests, so neither the length nor the first difference shows in the timing.
    Digest a;
    Digest b;
    digest(given, a);
    digest(expected, b);
    return sodium_memcmp(a, b, sizeof a) == 0;
}

QString checkOpening(const OpenRequest& request, const QString& password)
{
    if (request.context != QLatin1String(kContext)) {
        return QStringLiteral("unknown context");
    }
    // Trimmed for this test only: an id of mere blanks is refused, others stay as sent.
    if (request.user.trimmed().isEmpty()) {
        return QStringLiteral("the connection id is missing");
    }
    if (!passwordMatches(request.password, password)) {
        return QStringLiteral("wrong connection password");
    }
    return {};
}

} // namespace zd::server
