#pragma once

#include <QDialog>

class CategoryChooser;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "商品销售统计": products sold over a day range, per product in every branch and row by row
// (the operator's own branch outside the head office).
class TF_spxshz : public QDialog
{
    Q_OBJECT
public:
    explicit TF_spxshz(QWidget* parent = nullptr);

    QLineEdit* Edit1; // 查询条件
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton1; // the date-range menu
    QMenu* PopupMenu1;
    QPushButton* BitBtn1; // 查询
    CategoryChooser* Category;
    QPushButton* BitBtn2; // 打印
    QPushButton* BitBtn3; // 导出
    QPushButton* BitBtn4; // 退出
    QTabWidget* PageControl1;
    zd::DataGrid* DBGridEh1; // 商品销售汇总
    zd::ClientDataSet* CDS_Hz;
    zd::DataGrid* DBGridEh2; // 商品销售明细
    zd::ClientDataSet* CDS_Mx;
    QMenu* PopupMenu2; // the detail grid's right-click menu

    void query();
    // Print and export take the summary whichever page is in front.
    void print();
    void exportGrid();

protected:
    void done(int result) override;
};
