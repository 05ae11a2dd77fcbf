/*
 * Draws icons from a single glyph and provides the tool button that shows such a picture above its
 * caption.
 */
#include "client/core/PictureButton.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon pictureIcon(const QString& glyph, const QColor& color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, color.lighter(135));
    fill.setColorAt(1, color.darker(115));
    QPainterPath tile;
    // The inset of 1 leaves room for the outline. At size 48 the tile is 46 wide with corners of
    // radius 9.6, and the glyph below is 48 * 11 / 20 = 26 pixels high in whole numbers.
    tile.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    p.fillPath(tile, fill);
    p.setPen(QPen(color.darker(140), 1));
    p.drawPath(tile);
    QFont font;
    font.setBold(true);
    font.setPixelSize(size * 11 / 20);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

PictureButton::PictureButton(const QString& name, const QString& caption, const QIcon& icon, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(name);
    setText(caption);
    setIcon(icon);
    // This is only the starting size; a caller may set a larger one afterwards, as SectionFrame
    // does.
    setIconSize(QSize(48, 48));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
}
