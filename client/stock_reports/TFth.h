#pragma once

#include "client/stock_reports/TFjh.h"

// "产品退货": the purchase window for returns to the supplier; the server takes the lines out.
class TFth : public TFjh
{
    Q_OBJECT
public:
    explicit TFth(QWidget* parent = nullptr);
};
