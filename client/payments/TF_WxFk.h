#pragma once

#include "client/payments/ScanPayDialog.h"

// The WeChat scan dialog.
class TF_WxFk : public ScanPayDialog
{
    Q_OBJECT
public:
    explicit TF_WxFk(QWidget* parent = nullptr);
};
