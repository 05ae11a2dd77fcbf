/*
 * Fills the report section with one button for each window-table entry under its object name, five
 * to a row: the sixth entry, place 5, gets row 1, column 0.
 */
#include "client/stock_reports/TF_Report.h"

#include "client/core/WindowTable.h"

#include <QColor>
#include <QToolButton>

TF_Report::TF_Report(QWidget* parent)
    : SectionFrame(QStringLiteral("F_Report1"), QStringLiteral("统计报表"), QColor(0x7A, 0x5C, 0xC4), parent)
{
    int place = 0;
    for (const WindowEntry& e : frameEntries(objectName())) {
        QToolButton* button = addButton(place / 5, place % 5, e.button, e.caption, e.name);
        if (e.button == 8)
            button->setToolTip(QStringLiteral("库存查询"));
        m_buttons << button;
        ++place;
    }
}
