#pragma once

#include <QDialog>

class CategoryNode;
class CategoryTree;
class CategoryTreeView;
class QLineEdit;
class QPushButton;
namespace zd {
class ClientDataSet;
class DataGrid;
class NumberEdit;
} // namespace zd

// "选择套装产品", the component picker of the product editor: a read-only copy of the category
// tree, the products a set may hold (usable, no set, not the set being edited) and the quantity.
// Nothing is listed before the first category or search. On OK the caller reads the current row
// of CDS (P_ID, p_name, P_S_Price) and quantity().
class TF_Product_TZ : public QDialog
{
    Q_OBJECT
public:
    // excludedCode: the set being edited, which cannot hold itself.
    TF_Product_TZ(const CategoryTree& tree, const QString& excludedCode, QWidget* parent = nullptr);

    CategoryTreeView* TreeView1;
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
    QLineEdit* Edit1;      // 产品编号或名称
    zd::NumberEdit* Edit2; // 所需数量
    QPushButton* BitBtn1;  // 添加
    QPushButton* BitBtn2;  // 退出

    // The offered products of the category and every category below it; the root lists all.
    bool queryCategory(const CategoryNode* node);
    // The offered products whose code, name or name code contains the search text; all of them
    // for an empty text.
    bool querySearch();
    // "添加": no current product puts the focus into the search box; a quantity of 0 is refused;
    // otherwise the picker ends with OK.
    bool add();
    int quantity() const;

    // The query of the offered products with one more condition (none when empty).
    QString offeredSql(const QString& condition) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_excludedCode;
};
