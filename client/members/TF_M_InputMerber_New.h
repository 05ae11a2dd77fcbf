#pragma once

#include "client/core/WorkbookImport.h"

#include <memory>

namespace zd {
class ClientDataSet;
}

// "导入会员信息": one registration (Update_Hyxx) per workbook row, with a summary in the log and
// the operation log.
class TF_M_InputMerber_New : public WorkbookImport
{
    Q_OBJECT
public:
    explicit TF_M_InputMerber_New(QWidget* parent = nullptr);
    ~TF_M_InputMerber_New() override;

private:
    QString importMember(const ImportRow& row);

    std::unique_ptr<zd::ClientDataSet> CDS_Dj;
    std::unique_ptr<zd::ClientDataSet> CDS_Tcxx;
};
