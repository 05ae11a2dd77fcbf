#pragma once

#include "client/masterdata/MasterList.h"

// The package list "套餐信息"; the editor is TF_B_Package_Add. A package is deleted with its
// items by the server in one call.
class TF_B_Package : public MasterList
{
    Q_OBJECT
public:
    explicit TF_B_Package(QWidget* parent = nullptr);

    static MasterListConfig configuration();

    void remove() override;
};
