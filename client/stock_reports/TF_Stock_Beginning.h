#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class RetryRequest;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The products with their stock per branch: every product once per branch holding a stock row,
// once with an empty branch when none does; an operator of a branch but "01" sees only his
// branch's rows. "所有产品" lifts the category condition.
QString stockBeginningSql(const QString& category, const QString& search, const QString& chainId);

// "期初建账": books the opening stock of one product in one branch at a time.
class TF_Stock_Beginning : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Stock_Beginning(QWidget* parent = nullptr);
    ~TF_Stock_Beginning() override;

    QComboBox* ComboBox1; // 产品类别
    QLineEdit* Edit1;     // 产品编号或名称
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 建账
    QPushButton* BitBtn3; // 打印
    QPushButton* BitBtn4; // 导出
    QPushButton* BitBtn5; // 退出
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Spxx;
    QStatusBar* StatusBar1;

    void query();
    // "建账" for the current row.
    void book();
    void print();
    void exportGrid();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    RetryRequest* m_request;
};
