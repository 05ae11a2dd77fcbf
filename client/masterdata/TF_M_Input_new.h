#pragma once

#include "client/core/WorkbookImport.h"

#include <memory>

namespace zd {
class ClientDataSet;
}

// "导入产品信息": products from a workbook, each a new product with its opening stock in the
// operator's branch, booked by Update_Product's import packet.
class TF_M_Input_new : public WorkbookImport
{
    Q_OBJECT
public:
    explicit TF_M_Input_new(QWidget* parent = nullptr);
    ~TF_M_Input_new() override;

private:
    QString importProduct(const ImportRow& row);

    std::unique_ptr<zd::ClientDataSet> CDS;
    std::unique_ptr<zd::ClientDataSet> CDS_TZ;
};
