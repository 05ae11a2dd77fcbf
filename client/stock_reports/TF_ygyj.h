#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "员工业绩查询": per staff member the services, products, packages and cards of a day range
// (computed by the server), and the product and service lines each staff member worked on.
class TF_ygyj : public QDialog
{
    Q_OBJECT
public:
    explicit TF_ygyj(QWidget* parent = nullptr);

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton1; // the date-range menu
    QMenu* PopupMenu1;
    QPushButton* BitBtn1; // 查询
    QComboBox* ComboBox1; // "所有员工" and the staff list
    QPushButton* BitBtn2; // 打印
    QPushButton* BitBtn3; // 导出
    QPushButton* BitBtn4; // 退出
    QTabWidget* PageControl1;
    zd::DataGrid* DBGridEh1; // 员工综合业绩
    zd::ClientDataSet* CDS_Ygyj;
    zd::DataGrid* DBGridEh2; // 员工产品业绩
    zd::ClientDataSet* CDS_Cp;
    zd::DataGrid* DBGridEh3; // 员工服务业绩
    zd::ClientDataSet* CDS_Fw;

    // Refreshes the page in front only.
    void query();
    // What the summary sends as ygmc: the chosen name, or every listed name one per line.
    QString staffArgument() const;
    void print();
    void exportGrid();

protected:
    void done(int result) override;

private:
    zd::DataGrid* gridInFront() const;
};
