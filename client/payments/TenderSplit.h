#pragma once

#include "platform/data/Currency.h"
#include "platform/devices/PaymentGateway.h"

#include <QList>
#include <QString>

// The two channels a customer pays by showing a pay code.
using PayChannel = zd::PayService;

// One amount taken from a customer's pay code while a tender dialog was open. The money has
// left the customer's account, so it must reach the caller's bookkeeping.
struct CollectedScan
{
    PayChannel channel = PayChannel::WeChat;
    QString orderNo;
    zd::Currency amount;

    bool operator==(const CollectedScan&) const = default;
};

// What a tender dialog that ended with OK hands to the window that opened it. Every amount has
// two decimals, as its field showed it; an amount a dialog does not collect is 0.
struct TenderSplit
{
    zd::Currency ys;   // receivable
    zd::Currency ss;   // received
    zd::Currency yh;   // discount
    zd::Currency xj;   // cash tendered (before change)
    zd::Currency czk;  // stored-value card
    zd::Currency xyk;  // bank card
    zd::Currency djq;  // voucher
    zd::Currency wx;   // WeChat
    zd::Currency zfb;  // Alipay
    zd::Currency zl;   // change, never negative
    zd::Currency qk;   // debt left: ys - ss - yh
    zd::Currency ssxj; // net cash kept: xj - zl
    QString bz;        // remark (only the dialog without stored value has one)
    // The WeChat and Alipay amounts collected by scanning, in the order they were taken.
    QList<CollectedScan> scans;

    bool operator==(const TenderSplit&) const = default;
};
