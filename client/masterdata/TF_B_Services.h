#pragma once

#include "client/masterdata/MasterList.h"

// The service list "服务项目设置" with the service category tree; the editor is
// TF_B_Services_Add.
class TF_B_Services : public MasterList
{
    Q_OBJECT
public:
    explicit TF_B_Services(QWidget* parent = nullptr);

    static MasterListConfig configuration();
};
