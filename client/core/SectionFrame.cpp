#include "client/core/SectionFrame.h"

#include "client/core/PictureButton.h"
#include "client/core/WindowTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

SectionFrame::SectionFrame(const QString& name, const QString& title, const QColor& color, QWidget* parent)
    : QFrame(parent), color_(color), panel_(new QWidget(this)), grid_(new QGridLayout),
      corner_(new QLabel(this))
{
    setObjectName(name);
    // The sections keep the plain look of their own.
    setProperty("Tag", 99);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    panel_->setObjectName(QStringLiteral("ButtonPanel"));
    auto* heading = new QLabel(title, panel_);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont font = heading->font();
    font.setPixelSize(22);
    font.setBold(true);
    heading->setFont(font);
    QPalette headingColours = heading->palette();
    headingColours.setColor(QPalette::WindowText, color.darker(130));
    heading->setPalette(headingColours);
    heading->setAlignment(Qt::AlignCenter);
    grid_->setHorizontalSpacing(28);
    grid_->setVerticalSpacing(22);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addSpacing(24);
    layout->addLayout(grid_);

    QPixmap picture(120, 120);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor c = color;
        c.setAlpha(40);
        p.setBrush(c);
        p.drawEllipse(QRectF(10, 10, 100, 100));
        c.setAlpha(70);
        p.setBrush(c);
        p.drawEllipse(QRectF(40, 40, 60, 60));
    }
    corner_->setObjectName(QStringLiteral("Image1"));
    corner_->setPixmap(picture);
    corner_->resize(picture.size());
}

SectionFrame* SectionFrame::standIn(const QString& name, const QString& title, const QColor& color,
                                    QWidget* parent)
{
    auto* frame = new SectionFrame(name, title, color, parent);
    int i = 0;
    for (const WindowEntry& e : frameEntries(name)) {
        frame->addButton(i / 4, i % 4, e.button, e.caption, e.name);
        ++i;
    }
    return frame;
}

QToolButton* SectionFrame::addButton(int row, int column, int number, const QString& caption,
                                     const QString& entryName)
{
    auto* button = new PictureButton(QStringLiteral("AdvShapeButton%1").arg(number), caption,
                                     pictureIcon(caption.left(1), color_), panel_);
    button->setIconSize(QSize(56, 56));
    button->setMinimumSize(112, 96);
    grid_->addWidget(button, row, column);
    connect(button, &QToolButton::clicked, this, [this, entryName] { runWindowEntry(entryName, window()); });
    panel_->adjustSize();
    place();
    return button;
}

void SectionFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    place();
}

void SectionFrame::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    place();
}

void SectionFrame::place()
{
    panel_->adjustSize();
    const QSize p = panel_->size();
    panel_->move((width() - p.width()) / 2, height() / 2 - p.height() / 2 - 20);
    corner_->move(width() - corner_->width() - 15, height() - corner_->height() - 15);
}
