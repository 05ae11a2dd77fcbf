#pragma once

#include "client/masterdata/MasterList.h"

// The card-type list "会员卡类型"; the editor is TF_B_Member_Type_Add.
class TF_B_Member_Type : public MasterList
{
    Q_OBJECT
public:
    explicit TF_B_Member_Type(QWidget* parent = nullptr);

    static MasterListConfig configuration();
};
