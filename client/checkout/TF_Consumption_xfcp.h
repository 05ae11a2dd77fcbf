#pragma once

#include "client/checkout/PricedLineDialog.h"

// The product line dialog "添加消费产品" ("修改产品消费" when changing a line). Unless the shop
// sells below zero stock, it will not save more than the branch holds.
class TF_Consumption_xfcp : public PricedLineDialog
{
    Q_OBJECT
public:
    explicit TF_Consumption_xfcp(QWidget* parent = nullptr);

    // The quantity of this product on the bill's other lines, which the stock must cover too.
    zd::Currency otherLines;

protected:
    bool mayClose() override;
};
