#pragma once

#include "client/payments/TenderSplit.h"
#include "platform/data/Currency.h"

#include <QList>
#include <memory>
#include <optional>

class QWidget;

// Collects an amount from the customer's pay code: the scan dialogs of the two channels and
// the payment library behind them.
class ScanToPay
{
public:
    virtual ~ScanToPay() = default;
    // Runs the channel's scan dialog for that amount over parent. The collection when the
    // dialog ended with OK, nothing when the cashier left it without one.
    virtual std::optional<CollectedScan> collect(PayChannel channel, zd::Currency amount,
                                                 QWidget* parent) = 0;
};

// The scan-to-pay the tender dialogs use: by default the channel's scan dialog (TF_WxFk,
// TF_ZfbFk) and the payment service the settings name.
ScanToPay& scanToPay();
// Installs one; null puts the default back.
void setScanToPay(std::unique_ptr<ScanToPay> scan);

// The code among `held` collected on that channel for that amount, or -1: a payment the customer
// made for an attempt whose save was refused is not collected again.
qsizetype heldScanIndex(const QList<CollectedScan>& held, PayChannel channel, zd::Currency amount);

// "SysSetup.ini" [MvPay] Wx or Zfb: whether an amount of that channel is scanned (default off).
bool scanSwitchedOn(PayChannel channel);
