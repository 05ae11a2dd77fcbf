#pragma once

#include "client/checkout/PricedLineDialog.h"

// The service line dialog "添加护理消费" ("修改护理消费" when changing a line).
class TF_Consumption_xfhl : public PricedLineDialog
{
    Q_OBJECT
public:
    explicit TF_Consumption_xfhl(QWidget* parent = nullptr);
};
