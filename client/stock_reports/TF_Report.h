#pragma once

#include "client/core/SectionFrame.h"

#include <QList>

class QToolButton;

// The report section: nine picture buttons, each running its entry of the window table (the
// entry checks its Report or Stock right, then opens its window with the hourglass).
class TF_Report : public SectionFrame
{
    Q_OBJECT
public:
    explicit TF_Report(QWidget* parent = nullptr);

    // AdvShapeButton1..9 in their order.
    QList<QToolButton*> buttons() const { return m_buttons; }

private:
    QList<QToolButton*> m_buttons;
};
