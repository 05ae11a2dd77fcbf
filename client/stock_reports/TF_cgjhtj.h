#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QComboBox;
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

// The purchases and returns of the days from..to in every branch, signed so that returns
// subtract: per supplier (summary) or line by line. A supplier text keeps the suppliers whose
// name contains it; a product text the products whose number, name or initials contain it.
QString purchaseSummarySql(const QDate& from, const QDate& to, const QString& supplier,
                           const QString& product);
QString purchaseDetailSql(const QDate& from, const QDate& to, const QString& supplier,
                          const QString& product);

// "采购进货统计": read-only totals of the purchase documents.
class TF_cgjhtj : public QDialog
{
    Q_OBJECT
public:
    explicit TF_cgjhtj(QWidget* parent = nullptr);

    QComboBox* ComboBox1; // 供货商, free text with the suppliers' names
    QLineEdit* Edit1;     // 产品编号
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton1; // the date-range menu
    QMenu* PopupMenu1;
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 打印
    QPushButton* BitBtn3; // 导出
    QPushButton* BitBtn4; // 退出
    QTabWidget* PageControl1;
    zd::DataGrid* DBGridEh1; // 供货商进货汇总
    zd::ClientDataSet* CDS_Hz;
    zd::DataGrid* DBGridEh2; // 采购进货明细
    zd::ClientDataSet* CDS_Mx;

    void query();
    // A double click on a summary row: its supplier's detail.
    void showSupplier();
    void print();
    void exportGrid();

protected:
    void done(int result) override;
};
