#pragma once

#include "client/core/WorkbookImport.h"

#include <memory>

namespace zd {
class ClientDataSet;
}

// "导入会员剩余次数": remaining uses of a service for existing members, one package row per
// workbook row, booked by the server with the session's operator.
class TF_M_InputMember_Sycs : public WorkbookImport
{
    Q_OBJECT
public:
    explicit TF_M_InputMember_Sycs(QWidget* parent = nullptr);
    ~TF_M_InputMember_Sycs() override;

private:
    QString importUses(const ImportRow& row);

    std::unique_ptr<zd::ClientDataSet> CDS_Select;
};
