/*
 * Lays out the stock section's buttons from the window-table entries under its object name, five
 * to a row, and keeps them in table order. The place counts entries and not button numbers, so a
 * gap in the numbers leaves no hole: place 7 gets row 1, column 2.
 */
#include "client/stock_reports/TF_Stock.h"

#include "client/core/WindowTable.h"

#include <QColor>
#include <QToolButton>

namespace {

// The hints the buttons carry; the others show only their caption.
QString hintOf(int button)
{
    switch (button) {
    case 3:
        return QStringLiteral("产品进货");
    case 4:
        return QStringLiteral("产品退货");
    case 6:
        return QStringLiteral("库存查询");
    default:
        return QString();
    }
}

} // namespace

TF_Stock::TF_Stock(QWidget* parent)
    : SectionFrame(QStringLiteral("F_Stock1"), QStringLiteral("库存管理"), QColor(0x3C, 0x9D, 0x5D), parent)
{
    const QList<WindowEntry> entries = frameEntries(objectName());
    int place = 0;
    for (const WindowEntry& e : entries) {
        QToolButton* button = addButton(place / 5, place % 5, e.button, e.caption, e.name);
        const QString hint = hintOf(e.button);
        if (!hint.isEmpty())
            button->setToolTip(hint);
        m_buttons << button;
        ++place;
    }
}
