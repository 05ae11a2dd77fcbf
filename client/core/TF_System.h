#pragma once

#include "client/core/SectionFrame.h"

class QToolButton;

// The system section: parameters, password, points; print settings, log, data clearing.
// Backup and restore are hidden and only check their rights.
class TF_System : public SectionFrame
{
    Q_OBJECT
public:
    explicit TF_System(QWidget* parent = nullptr);

    QToolButton* AdvShapeButton1;
    QToolButton* AdvShapeButton2;
    QToolButton* AdvShapeButton3;
    QToolButton* AdvShapeButton4;
    QToolButton* AdvShapeButton5;
    QToolButton* AdvShapeButton6;
    QToolButton* AdvShapeButton7;
    QToolButton* AdvShapeButton8;
};
