#include "client/masterdata/TF_Basic_Settings.h"

#include "client/core/WindowTable.h"

#include <QColor>
#include <QToolButton>

const QList<const char*>& TF_Basic_Settings::windowsInPlaceOrder()
{
    static const QList<const char*> windows = {
        "TF_B_Product", "TF_B_Services", "TF_B_Package", "TF_B_Member_Type", "TF_User",
        "TF_B_Staff",   "TF_B_Bed",      "TF_B_Chain",   "TF_B_Promotions",  "TF_B_Deduct_Program"};
    return windows;
}

TF_Basic_Settings::TF_Basic_Settings(QWidget* parent)
    : SectionFrame(QStringLiteral("F_Basic_Settings1"), QStringLiteral("基本信息"), QColor(0x2E, 0x9C, 0xA6),
                   parent)
{
    // The main menu numbers these buttons otherwise than their places: each place takes the entry
    // of the window it opens, so a menu entry and its button run the same entry.
    const QList<WindowEntry> entries = frameEntries(objectName());
    int place = 0;
    for (const char* window : windowsInPlaceOrder()) {
        const QString target = QString::fromLatin1(window);
        for (const WindowEntry& e : entries) {
            if (e.window != target)
                continue;
            m_buttons << addButton(place / 5, place % 5, e.button, e.caption, e.name);
            m_entries << e.name;
            break;
        }
        ++place;
    }
    updateButtons();
}

void TF_Basic_Settings::updateButtons()
{
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setEnabled(bool(windowFactory(m_entries.at(i))));
}

void TF_Basic_Settings::showEvent(QShowEvent* event)
{
    updateButtons();
    SectionFrame::showEvent(event);
}
