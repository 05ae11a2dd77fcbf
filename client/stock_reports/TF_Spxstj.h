#pragma once

#include <QDialog>

class CategoryChooser;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "商品销售统计" with cost and profit: the product sale rows of a day range, newest first (the
// operator's own branch outside the head office). Cost and profit need the cost right.
class TF_Spxstj : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Spxstj(QWidget* parent = nullptr);

    QLineEdit* Edit1; // 产品编号
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton1; // the date-range menu
    QMenu* PopupMenu1;
    QPushButton* BitBtn1; // 查询
    CategoryChooser* Category;
    QPushButton* BitBtn2; // 打印
    QPushButton* BitBtn3; // 导出
    QPushButton* BitBtn4; // 退出
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Mx;

    void query();
    void print();
    void exportGrid();

protected:
    void done(int result) override;

private:
    bool m_costs = false;
};
