#pragma once

#include "client/members/ManualPoints.h"

// "会员积分减少": takes points by hand, with a remark.
class TF_Integral_Dec : public ManualPoints
{
    Q_OBJECT
public:
    explicit TF_Integral_Dec(QWidget* parent = nullptr);
};
