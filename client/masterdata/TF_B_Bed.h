#pragma once

#include "client/masterdata/MasterList.h"

// The bed list "床位设置": the beds of the operator's branch; the editor is TF_B_Bed_Add.
class TF_B_Bed : public MasterList
{
    Q_OBJECT
public:
    explicit TF_B_Bed(QWidget* parent = nullptr);

    static MasterListConfig configuration();
};
