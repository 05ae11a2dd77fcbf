#include "client/members/TF_Member.h"

#include "client/core/WindowTable.h"

#include <QColor>
#include <QToolButton>

TF_Member::TF_Member(QWidget* parent)
    : SectionFrame(QStringLiteral("F_Member1"), QStringLiteral("会员管理"), QColor(0xE0, 0x8A, 0x2E), parent)
{
    // The table's entries carry the rights: the list none, payments 8, reminders 10, prospects 9.
    int column = 0;
    for (const WindowEntry& e : frameEntries(objectName()))
        m_buttons << addButton(0, column++, e.button, e.caption, e.name);
}
