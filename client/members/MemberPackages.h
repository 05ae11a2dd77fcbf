#pragma once

#include "platform/ui/DataGridModel.h"

#include <QList>
#include <QString>

namespace zd {
class ClientDataSet;
class RecordRef;
} // namespace zd

// The package lists the package windows, the payments window and the desk share.

// A package's value and price, and its service items followed by its product items (code, name,
// list price, uses, price per use, zje, cycle, remark, kind).
QString packageHeadSql(const QString& packageId);
QString packageItemsSql(const QString& packageId);
// The purchase list's columns (CDS_Tcxx of the package purchase and the member editor).
void definePurchaseItems(zd::ClientDataSet& rows);
// The header both package dialogs send (CDS_DJ).
void definePackageHeader(zd::ClientDataSet& header);
// The purchase list's grid columns: "项目编号" with "记录数：", "项目名称" with a count, "原价",
// "可用次数/数量" and "合计" with sums, "优惠价", "类型", "备注".
QList<zd::GridColumn> purchaseItemColumns();
// Appends the package's items to a purchase list; false when the query failed.
bool appendPackageItems(const QString& packageId, zd::ClientDataSet& rows);

// Every item the member holds, services then products, zje = uses left × price per use; `onlyLeft`
// keeps the items with uses left. Columns id, S_id, s_name, s_price, Package_cs, Package_SYCS,
// Package_dj, zje, Package_zq, bz, Package_lx, lx.
QString memberItemsSql(const QString& memberId, bool onlyLeft);

// Into the row being appended to a package list: the fields every list takes from a package
// query row (id, S_id, s_name, s_price, Package_dj, Package_SYCS, Package_lx), unticked, with its
// kind's text "服务" or "产品".
void setPackageItem(zd::ClientDataSet& target, const zd::RecordRef& row);

// The refund list of the member's items with uses left, unticked, nothing to return, ZJE =
// uses bought × price per use; false when the query failed.
bool loadRefundablePackages(const QString& memberId, zd::ClientDataSet& packages);

// The member's debts, oldest first, unticked (hkzt): Date_Time, BZ, YS, SS, YH, QK, id, DJ_ID;
// false when the query failed.
bool loadMemberDebts(const QString& memberId, zd::ClientDataSet& debts);
