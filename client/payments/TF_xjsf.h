#pragma once

#include "client/payments/TenderDialog.h"

namespace zd {
class MoneyEdit;
}

// "现金收费窗口": a bill paid in cash, with a discount. The caller sets the receivable and
// puts the same amount into "实收金额".
class TF_xjsf : public TenderDialog
{
    Q_OBJECT
public:
    explicit TF_xjsf(QWidget* parent = nullptr);

    zd::MoneyEdit* AdvEdit3;  // receivable
    zd::MoneyEdit* AdvEdit10; // cash handed over
    zd::MoneyEdit* AdvEdit1;  // discount
    zd::MoneyEdit* AdvEdit8;  // change

protected:
    bool handleKey(QWidget* watched, QKeyEvent* event) override;
};
