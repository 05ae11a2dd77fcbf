#pragma once

#include "client/core/SectionFrame.h"

#include <QList>

class QToolButton;

// The members section: the member list, the payments window, the reminders and the prospective
// members, each behind its picture button and the right of its entry.
class TF_Member : public SectionFrame
{
    Q_OBJECT
public:
    explicit TF_Member(QWidget* parent = nullptr);

    // AdvShapeButton1 to AdvShapeButton4, in that order.
    QList<QToolButton*> buttons() const { return m_buttons; }

private:
    QList<QToolButton*> m_buttons;
};
