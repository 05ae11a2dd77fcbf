#pragma once

#include "client/members/ManualPoints.h"

// "会员积分增加": adds points by hand, with a remark.
class TF_Integral_Add : public ManualPoints
{
    Q_OBJECT
public:
    explicit TF_Integral_Add(QWidget* parent = nullptr);
};
