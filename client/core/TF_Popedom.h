#pragma once

#include <QDialog>

// The no-right dialog every refused right shows.
class TF_Popedom : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Popedom(QWidget* parent = nullptr);
};
