#pragma once

#include "platform/devices/PaymentGateway.h"

#include <QString>
#include <functional>

class PayAttemptLog;

// Runs one request to the payment service on a thread of its own and returns its answer. The
// event loop runs meanwhile, with the hourglass, so the window stays painted; the caller keeps
// its controls disabled so that nothing starts a second request.
zd::PayAnswer askService(const std::function<zd::PayAnswer()>& request);

// How often, and how far apart, an unknown outcome is asked again before the cashier decides.
inline constexpr int kAutoQueries = 5;
inline constexpr int kQueryIntervalMs = 3000;

// Charges the order (or, with charge false, only asks about it), then asks again on the same
// order number while the outcome is unknown: the customer may still be confirming on the phone.
// A query that fails counts as unknown. Every answer but the last goes to the log; the caller
// records the last.
zd::PayAnswer settlePayment(zd::PaymentGateway& gateway, const zd::PayOrder& order, bool charge,
                            PayAttemptLog& log);

// The message of an outcome: the system's own words first, the service's reason beneath them.
QString payMessage(const QString& lead, const QString& reason);
