#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class CategoryChooser;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// What the stock query filters by.
struct StockFilter
{
    // The quoted codes of the chosen category and those below it; empty for every category.
    QString categories;
    QString search;
    bool showDisabled = false;
    bool showEmpty = false;
    // The head office's branch choice: a branch name, or empty for "所有分店".
    QString branchName;
};

// One row per stock row of a product; a branch but "01" sees only its own rows.
QString stockSelectSql(const StockFilter& filter, const QString& chainId);

// "库存查询": the stock per product and branch, the detail into the movement query and the
// cost edit.
class TF_Stock_Select : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Stock_Select(QWidget* parent = nullptr);

    CategoryChooser* Category; // 产品类型
    QLineEdit* Edit1;          // 产品编号或名称
    QCheckBox* CheckBox1;      // 显示禁用产品
    QCheckBox* CheckBox2;      // 显示0库存产品
    QLabel* Label3;            // 所属分店
    QComboBox* ComboBox1;      // 所属分店
    QPushButton* BitBtn1;      // 查询
    QPushButton* BitBtn2;      // 明细
    QPushButton* BitBtn3;      // 打印
    QPushButton* BitBtn4;      // 导出
    QPushButton* BitBtn5;      // 退出
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Stock;
    QMenu* PopupMenu1;
    QStatusBar* StatusBar1;

    void query();
    // The movement query of the current row's product.
    void detail();
    // "修改成本价" for the current row.
    void changeCost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    QStringList m_chainIds;
};
