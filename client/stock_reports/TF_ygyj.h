#pragma once

#include "client/stock_reports/ReportKit.h"

#include <QDialog>
#include <QString>

class QTabWidget;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "员工业绩查询": per staff member the services, products, packages and cards of a day range
// (computed by the server), and the product and service lines each staff member worked on.
class TF_ygyj : public QDialog, public reports::DatedFilterRow
{
    Q_OBJECT
public:
    explicit TF_ygyj(QWidget* parent = nullptr);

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
