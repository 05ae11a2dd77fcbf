#pragma once

#include "client/stock_reports/MemberReportQueries.h"

#include <QDialog>
#include <QStringList>
#include <array>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace zd {
class ClientDataSet;
class ClockTimer;
class DataGrid;
} // namespace zd

// "会员消费统计": the bills of a day range, every bill line, and the bills with a debt; the
// summary and the debts show the current bill's lines under them.
class TF_R_Hyxftj : public QDialog
{
public:
    explicit TF_R_Hyxftj(QWidget* parent = nullptr);

    // "查询": the page in front only; the others keep their lists.
    void query();
    // The filter row as the queries read it.
    BillReportFilter filter() const;
    // Print and export act on the main grid of the page in front.
    zd::DataGrid* frontGrid() const;
    void print();
    void exportGrid();

    // How many times a bill's lines were fetched (the detail runs once per pause of the cursor).
    int detailQueries() const { return m_detailQueries; }
    // The pause after the last row change before the detail is fetched.
    static constexpr int kDetailPauseMs = 250;

    QPushButton* ToolButton1; // 打印
    QPushButton* ToolButton2; // 导出
    QPushButton* ToolButton3; // 退出
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton1; // the date-range menu
    QPushButton* BitBtn1;      // 查询
    QComboBox* ComboBox1;      // 分店名称
    QLineEdit* Edit1;          // 会员卡号
    QComboBox* ComboBox2;      // 会员类型
    QTabWidget* PageControl1;
    zd::DataGrid* DBGridEh1; // 消费汇总表
    zd::ClientDataSet* CDS_Hz;
    zd::DataGrid* DBGridEh2; // its bill's lines
    zd::ClientDataSet* CDS_HzMx;
    zd::DataGrid* DBGridEh3; // 消费明细
    zd::ClientDataSet* CDS_Mx;
    zd::DataGrid* DBGridEh4; // 会员挂账统计
    zd::ClientDataSet* CDS_Qk;
    zd::DataGrid* DBGridEh5; // its bill's lines
    zd::ClientDataSet* CDS_QkMx;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // Restarts the pause of the master's detail; the query runs when the cursor rests.
    void followMaster(zd::ClientDataSet* master, zd::ClientDataSet* detail, zd::ClockTimer* pause);
    void loadDetail(zd::ClientDataSet* master, zd::ClientDataSet* detail);

    // The main grid of each page: the summary, the lines, the debts.
    static constexpr int kBillPageCount = 3;
    std::array<zd::DataGrid*, kBillPageCount> m_masters{};
    QStringList m_chainIds;
    zd::ClockTimer* m_pauseHz;
    zd::ClockTimer* m_pauseQk;
    int m_detailQueries = 0;
};
