/*
 * Lays out one section of the main window: a centred panel with a heading and a grid of picture
 * buttons, and a faint picture in the bottom right corner. standIn builds a frame and fills it
 * from the window table through addButton, whose buttons run their entry by name. The panel and
 * picture are positioned by hand in place(), which runs after each added button and on resize,
 * show or a change of leader.
 */
#include "client/core/SectionFrame.h"

#include "client/core/PictureButton.h"
#include "client/core/WindowTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

SectionFrame::SectionFrame(const QString& name, const QString& title, const QColor& color, QWidget* parent)
    : QFrame(parent), m_color(color), m_panel(new QWidget(this)), m_grid(new QGridLayout),
      m_corner(new QLabel(this))
{
    setObjectName(name);
    // The sections keep the plain look of their own.
    setProperty("Tag", 99);
    // Without this a plain child widget would not paint the white window colour set below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_panel->setObjectName(QStringLiteral("ButtonPanel"));
    auto* heading = new QLabel(title, m_panel);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont font = heading->font();
    font.setPixelSize(22);
    font.setBold(true);
    heading->setFont(font);
    QPalette headingColours = heading->palette();
    headingColours.setColor(QPalette::WindowText, color.darker(130));
    heading->setPalette(headingColours);
    heading->setAlignment(Qt::AlignCenter);
    m_grid->setHorizontalSpacing(28);
    m_grid->setVerticalSpacing(22);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addSpacing(24);
    layout->addLayout(m_grid);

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
    m_corner->setObjectName(QStringLiteral("Image1"));
    m_corner->setPixmap(picture);
    m_corner->resize(picture.size());
}

SectionFrame* SectionFrame::standIn(const QString& name, const QString& title, const QColor& color,
                                    QWidget* parent)
{
    auto* frame = new SectionFrame(name, title, color, parent);
    int i = 0;
    for (const WindowEntry& e : frameEntries(name)) {
        // Four buttons to a row, in table order: the sixth entry has i = 5 and lands in row 1,
        // column 1.
        frame->addButton(i / 4, i % 4, e.button, e.caption, e.name);
        ++i;
    }
    return frame;
}

QToolButton* SectionFrame::addButton(int row, int column, int number, const QString& caption,
                                     const QString& entryName)
{
    auto* button = new PictureButton(QStringLiteral("AdvShapeButton%1").arg(number), caption,
                                     pictureIcon(caption.left(1), m_color), m_panel);
    button->setIconSize(QSize(56, 56));
    button->setMinimumSize(112, 96);
    m_grid->addWidget(button, row, column);
    // The entry name is captured by copy because the argument is gone by the time of a click;
    // window() is looked up at the click, so it is right even if the frame has been reparented.
    connect(button, &QToolButton::clicked, this, [this, entryName] { runWindowEntry(entryName, window()); });
    m_panel->adjustSize();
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

void SectionFrame::followPanelOf(const SectionFrame* leader)
{
    // Following itself counts as having no leader. The pointer is not owned, so the leader must
    // outlive this frame or be replaced first.
    m_leader = leader == this ? nullptr : leader;
    place();
}

int SectionFrame::panelTop(int panelHeight) const
{
    // The panel sits 20 pixels above the middle: a frame 600 high with a panel of 200 gives 300 -
    // 100 - 20 = 180.
    return height() / 2 - panelHeight / 2 - 20;
}

void SectionFrame::place()
{
    m_panel->adjustSize();
    const QSize p = m_panel->size();
    // The leader may never have been shown: its panel's own size hint gives its height.
    const int top = m_leader ? panelTop(m_leader->m_panel->sizeHint().height()) : panelTop(p.height());
    m_panel->move((width() - p.width()) / 2, top);
    m_corner->move(width() - m_corner->width() - 15, height() - m_corner->height() - 15);
}
