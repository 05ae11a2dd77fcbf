#pragma once

#include "client/payments/ScanPayDialog.h"

// The Alipay scan dialog; its amount has no unit.
class TF_ZfbFk : public ScanPayDialog
{
    Q_OBJECT
public:
    explicit TF_ZfbFk(QWidget* parent = nullptr);
};
