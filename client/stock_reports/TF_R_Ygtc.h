#pragma once

#include "client/stock_reports/ReportKit.h"

#include <QDialog>

class QLabel;
class QMenu;
class QTabWidget;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "员工提成统计": the commission of each staff member over a day range, the commission rows one
// by one, and under the summary the rows of the staff member on its current row.
class TF_R_Ygtc : public QDialog, public reports::DatedFilterRow
{
    Q_OBJECT
public:
    explicit TF_R_Ygtc(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    zd::DataGrid* DBGridEh1; // 员工提成汇总
    zd::ClientDataSet* CDS_Hz;
    QLabel* Panel1;          // "  [name]的提成明细"
    zd::DataGrid* DBGridEh3; // that staff member's rows
    zd::ClientDataSet* CDS_Yg;
    zd::DataGrid* DBGridEh2; // 员工提成明细
    zd::ClientDataSet* CDS_Mx;
    QMenu* PopupMenu2; // the detail grid's right-click menu

    void query();
    // The panel under the summary follows its current row.
    void showStaffRows();
    void print();
    void exportGrid();

protected:
    void done(int result) override;

private:
    zd::DataGrid* gridInFront() const;
};
