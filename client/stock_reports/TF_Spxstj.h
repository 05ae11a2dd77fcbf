#pragma once

#include "client/stock_reports/ReportKit.h"

#include <QDialog>

namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "商品销售统计" with cost and profit: the product sale rows of a day range, newest first (the
// operator's own branch outside the head office). Cost and profit need the cost right.
class TF_Spxstj : public QDialog, public reports::DatedFilterRow
{
    Q_OBJECT
public:
    explicit TF_Spxstj(QWidget* parent = nullptr);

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
