#pragma once

#include <QDate>
#include <QString>

// The statements of the member consumption statistics and analysis, one per page, so that the
// windows, the tests and the benchmark send the same text. Typed texts go in as LIKE patterns
// with escape; a voided bill is in none of them (its bill and lines are gone, its sale movements
// are reversed by kind-7 rows and left out).

// The bill pages' common filter.
struct BillReportFilter
{
    QDate from;
    QDate to;
    QString branchId;   // empty: every branch
    QString branchName; // a branch operator's own: only rows stored with that branch name
    QString member;     // member number, name or initials containing it
    bool walkIns = false;
    QString cardType; // empty: every type (ignored with walkIns)
};

// "消费汇总表": the bills of the range, newest first.
QString billSummarySql(const BillReportFilter& filter);
// "消费明细": every bill line of the range, newest first.
QString billLinesSql(const BillReportFilter& filter);
// "会员挂账统计": the bills with a debt, newest first.
QString billDebtsSql(const BillReportFilter& filter);
// The lines of one bill under the summary or the debts.
QString billDetailSql(const QString& billNumber);

// "会员最近消费": the members whose last consumption is on or before `today` minus `days`.
QString inactiveMembersSql(const QDate& today, int days, const QString& member);

// A day range, a branch id (empty: all) and a search text of one analysis page.
struct AnalysisFilter
{
    QDate from;
    QDate to;
    QString branchId;
    QString search;
};

// "会员消费排行": per member, the amount and the number of lines.
QString memberRankingSql(const AnalysisFilter& filter);

// Which lines the service ranking counts.
enum class ServiceLines
{
    All,     // single services and package services
    Package, // "显示套餐消费"
    Single   // "显示单次消费"
};
QString serviceRankingSql(const AnalysisFilter& filter, ServiceLines lines);
// "产品消费排行".
QString productRankingSql(const AnalysisFilter& filter);
// "会员套餐剩余统计": every package item with what is left, service items then product items.
QString packageRemainderSql(const QString& member, const QString& item);
// "会员充值排行": per member, the stored-value recharges.
QString rechargeRankingSql(const AnalysisFilter& filter);
// "产品消费明细": the product sales with cost and profit, newest first.
QString productSalesSql(const AnalysisFilter& filter);
