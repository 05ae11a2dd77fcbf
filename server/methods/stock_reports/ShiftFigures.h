#pragma once

#include "platform/data/DataPacket.h"

#include <QString>

namespace zd::store {
class Connection;
}

namespace zd::server {

// What the takings figures cover: journal, bill-line and member rows stamped from `from` to `to`
// (texts compared as the tables store them). An end of "yyyy-mm-dd" or "yyyy-mm-dd hh:mm" covers
// that whole day or minute. An empty operator or branch filters nothing; the member count never
// looks at the operator.
struct FigureRange
{
    QString from;
    QString to;
    QString operatorName;
    QString branch;
};

// The end text padded to a whole second: "2024-05-06" ends at "2024-05-06 23:59:59".
QString inclusiveEnd(const QString& to);

// The fifteen takings figures of the shift and general statistics in one row: the member count
// "xzhy" (integer), then money fields, null where no row was summed. Refund figures are the
// absolute values of their sums. Field names in the order of the figures:
//   xzhy_czk, xzhy_tc, xzhy_ss, xzhy_xj, xzhy_xyk, xzhy_djq, xzhy_wx, xzhy_zfb   new members
//   jf_czk, jf_tc, jf_ss, jf_xj, jf_xyk, jf_djq, jf_czkzf, jf_wx, jf_zfb        member payments
//   tf_czk, tf_tc, tf_ss, tf_xj, tf_xyk, tf_djq, tf_wx, tf_zfb                  refunds
//   xf_hl, xf_cp, xf_tc, xf_ss, xf_xj, xf_xyk, xf_djq, xf_czk, xf_wx, xf_zfb     consumption
//   hk_ss, hk_xj, hk_xyk, hk_djq, hk_czk, hk_wx, hk_zfb                         repayments
DataPacket takingsFigures(store::Connection& db, const FigureRange& range);

} // namespace zd::server
