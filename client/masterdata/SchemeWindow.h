#pragma once

#include "client/masterdata/SchemeEditor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The window of promotion schemes ("促销方案") or staff commission programs ("提成方案"): the
// usable items with the details of the current one, the editor on F2, "设置" or a double-click,
// and for promotions the query page of the stored schemes. Grid layouts in "Grid.ini" under the
// window's name.
class SchemeWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SchemeWindow(const SchemeConfig& config, QWidget* parent = nullptr);

    QTabWidget* PageControl1; // only with the query page
    QComboBox* ComboBox1;     // 所属类别：
    QLineEdit* Edit1;         // 请输入查询条件：
    QPushButton* BitBtn1;     // 查询
    QPushButton* BitBtn2;     // 设置
    zd::DataGrid* DBGridEh1;  // the items
    QLabel* Label_Detail;     // 促销方案明细 / 提成方案明细
    zd::DataGrid* DBGridEh2;  // the details
    QDateEdit* DateEdit1;     // the query page's dates
    QDateEdit* DateEdit2;
    QToolButton* SpeedButton1; // 更新查询日期
    QLineEdit* Edit2;
    QPushButton* BitBtn3;    // the query page's 查询
    QCheckBox* CheckBox1;    // 显示已过期的促销
    zd::DataGrid* DBGridEh3; // the stored schemes
    QLabel* StatusText;
    zd::ClientDataSet* CDS_Item;
    zd::ClientDataSet* CDS_Detail;
    zd::ClientDataSet* CDS_Query;

    // The items of the chosen kind matching the search text, then the current item's details.
    bool query();
    // The details of the current item: one row per card type or staff category.
    bool loadDetails();
    // F2: the editor for the current item; reloads the details when it saved. False when it did
    // not open (no item, no card type or staff category).
    bool setScheme();
    // The query page: the stored schemes set between the two dates.
    bool querySchemes();
    // The query page's SQL for its current inputs and today.
    QString schemesSql(const QDate& today) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    bool onQueryPage() const;
    SchemeItem currentItem() const;

    const SchemeConfig& m_config;
    bool m_loading = false;
};

// The two windows of the master-data section.
SchemeWindow* newPromotionsWindow(QWidget* parent);
SchemeWindow* newDeductProgramWindow(QWidget* parent);
