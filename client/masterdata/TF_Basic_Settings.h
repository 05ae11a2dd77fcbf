#pragma once

#include "client/core/SectionFrame.h"

#include <QList>

class QToolButton;

// The master-data section: ten picture buttons in two rows of five, each opening its list window
// after the check of its Basic_Settings right, with the hourglass while the window is created.
// A button whose window no area has registered yet is disabled.
class TF_Basic_Settings : public SectionFrame
{
    Q_OBJECT
public:
    explicit TF_Basic_Settings(QWidget* parent = nullptr);

    // In their places, row by row: products, services, packages, card types, operators; staff,
    // beds, branches, promotions, commission programs. Each is named after its entry's button.
    QList<QToolButton*> buttons() const { return m_buttons; }
    // The window class each button of buttons() opens.
    static const QList<const char*>& windowsInPlaceOrder();

    // Enables the buttons whose windows are registered now.
    void updateButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QToolButton*> m_buttons;
    QStringList m_entries;
};
