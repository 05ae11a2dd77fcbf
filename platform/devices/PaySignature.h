#pragma once

#include <QByteArray>

namespace zd {

// The signatures of the payment service's requests, over the exact body bytes.

// Lower-case hex HMAC-SHA256 with the key; empty for an empty key.
QByteArray hmacSignature(const QByteArray& key, const QByteArray& body);
// Base64 of the signature with a PEM private key (RSA or EC with SHA-256, Ed25519 plain); empty
// when the key does not load.
QByteArray privateKeySignature(const QByteArray& privateKeyPem, const QByteArray& body);
// Whether `signature` (as privateKeySignature gives it) is the body's under the PEM public key.
bool publicKeyVerifies(const QByteArray& publicKeyPem, const QByteArray& body, const QByteArray& signature);

} // namespace zd
