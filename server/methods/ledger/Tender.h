#pragma once

#include "platform/data/Currency.h"

namespace zd::server {

class PacketReader;

// What a customer was charged and paid with, by the journal's column names. `xj` is the net
// cash kept (the packets' `ssxj`), never the cash handed over.
struct Tender
{
    Currency ys, ss, yh, xj, czk, xyk, djq, wx, zfb;

    // What is left owed: ys - ss - yh.
    Currency debt() const { return ys - ss - yh; }
    // The sum of the six tenders, which a bill's ss must equal.
    Currency tendered() const { return xj + czk + xyk + djq + wx + zfb; }
    Tender negated() const { return {-ys, -ss, -yh, -xj, -czk, -xyk, -djq, -wx, -zfb}; }

    bool operator==(const Tender&) const = default;
};

// The tender fields of a packet's first row (names without regard to case): ys, ss, yh, ssxj,
// XYK and DJQ, and CZK, wx and zfb where the packet has them (0 otherwise: the payment packets
// of the member windows and the member import lack some). Refuses a negative amount
// ("现金不能为负数！") and a discount above the receivable.
Tender readTender(const PacketReader& packet);

// A bill's header as the bill form can send it: ss the sum of the tenders, yh ≤ ys and
// ss ≤ ys - yh; refuses the first that fails. ys itself is the cashier's to type.
void checkBillTender(const Tender& t);

} // namespace zd::server
