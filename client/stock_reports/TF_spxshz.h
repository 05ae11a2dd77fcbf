#pragma once

#include "client/stock_reports/ReportKit.h"

#include <QDialog>

class QMenu;
class QTabWidget;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "商品销售统计": products sold over a day range, per product in every branch and row by row
// (the operator's own branch outside the head office).
class TF_spxshz : public QDialog, public reports::DatedFilterRow
{
    Q_OBJECT
public:
    explicit TF_spxshz(QWidget* parent = nullptr);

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
