#pragma once

#include <QString>

class QComboBox;
namespace zd {
class ClientDataSet;
}

// What the stock documents share: the packets of Update_Stock and the product lists.

// The header (zt, U_Name, dw_id) and the lines (p_id, p_Name, dj, sl, zje, Chain_Name, p_Unit,
// Product_Lb, Chain_ID) of Update_Stock, empty.
void prepareDocument(zd::ClientDataSet& header, zd::ClientDataSet& lines);

// The branch list of a line dialog on opening: an operator of a branch but "01" gets his own
// branch, the list disabled (left enabled with nothing chosen when his branch is not in it); the
// head office gets the first branch.
void chooseOwnBranch(QComboBox* box);

// The category list's first item, which lifts the category condition.
inline const QString kAllProducts = QStringLiteral("所有产品");

// Fills the list with "所有产品" and the names of the product categories, the first chosen.
void loadProductCategoryNames(QComboBox* box);

// The usable products with their category's name; a category name but "所有产品" keeps that
// category's products only; a search text keeps those whose number, name, initials or bar
// code contain it.
QString stockProductSql(const QString& category, const QString& search);
