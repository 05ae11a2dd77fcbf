/*
 * Shows small notice windows in a column at the bottom right of the primary screen and keeps a
 * process-wide list of what they said. Showing one records its title and text, closes the older
 * windows unless cascading is on, then places the new window by the lowest free slot. An object
 * holds its windows through guarded pointers, so one that was deleted turns null by itself. The
 * record list is shared by all objects and guarded by a mutex; the windows belong to one object
 * and have no lock.
 */
#include "platform/ui/PopupNotice.h"

#include "platform/ui/Clock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace zd {

namespace {

constexpr int kMaxPopupRecords = 500;
constexpr int kMargin = 4;
constexpr char kSlotProperty[] = "zdPopupSlot";

QMutex& recordsMutex()
{
    static QMutex m;
    return m;
}

QList<PopupNotice::Record>& recordList()
{
    static QList<PopupNotice::Record> list;
    return list;
}

class PopupWindow : public QWidget
{
public:
    PopupWindow(const QString& title, const QString& text, const QColor& top, const QColor& bottom)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), top_(top),
          bottom_(bottom)
    {
        setObjectName(QStringLiteral("PopupNoticeWindow"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(title);

        auto* titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("titleLabel"));
        titleLabel->setTextFormat(Qt::PlainText);
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);

        auto* closeButton = new QToolButton(this);
        closeButton->setObjectName(QStringLiteral("closeButton"));
        closeButton->setText(QStringLiteral("×"));
        closeButton->setAutoRaise(true);
        connect(closeButton, &QToolButton::clicked, this, &QWidget::close);

        QString shown = text;
        // CRLF goes first: replacing lone CRs first would turn each CRLF into two line breaks.
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        auto* textLabel = new QLabel(shown, this);
        textLabel->setObjectName(QStringLiteral("textLabel"));
        textLabel->setTextFormat(Qt::PlainText);
        textLabel->setAlignment(Qt::AlignCenter);
        textLabel->setWordWrap(true);

        auto* head = new QHBoxLayout;
        head->addWidget(titleLabel, 1);
        head->addWidget(closeButton);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 6);
        layout->addLayout(head);
        layout->addWidget(textLabel, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, top_);
        gradient.setColorAt(1, bottom_);
        painter.fillRect(rect(), gradient);
        painter.setPen(top_.darker(150));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor top_;
    QColor bottom_;
};

} // namespace

PopupNotice::PopupNotice(QObject* parent) : QObject(parent) {}

PopupNotice::~PopupNotice()
{
    // The windows have no parent widget, so nothing else would delete them along with this object.
    closeAll();
}

void PopupNotice::setColors(const QColor& top, const QColor& bottom)
{
    top_ = top;
    bottom_ = bottom;
}

QWidget* PopupNotice::showPopup(const QString& text)
{
    text_ = text;
    return showPopup();
}

QWidget* PopupNotice::showPopup()
{
    {
        QMutexLocker lock(&recordsMutex());
        recordList().append({title_, text_});
        if (recordList().size() > kMaxPopupRecords)
            recordList().removeFirst();
    }
    // Closed before the slot is chosen, so a replacing notice lands in slot 0 again.
    if (!cascade_)
        closeAll();
    windows_.removeAll(QPointer<QWidget>());

    const int slot = freeSlot();
    auto* window = new PopupWindow(title_, text_, top_, bottom_);
    window->setProperty(kSlotProperty, slot);
    window->resize(size_);

    QRect area(QPoint(0, 0), size_);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // QRect::right() and bottom() are the last pixel inside, hence the + 1. With a 1920x1040 area
    // at the origin and the default 220x120, x is 1919 - 220 - 4 + 1 = 1696; y is 916 for slot 0
    // and 792 for slot 1.
    const int x = area.right() - size_.width() - kMargin + 1;
    const int y = area.bottom() - (slot + 1) * (size_.height() + kMargin) + 1;
    window->move(x, y);
    window->show();
    windows_.append(window);

    if (timeoutMs_ > 0)
        Clock::singleShot(timeoutMs_, window, [window] { window->close(); });
    return window;
}

QList<QWidget*> PopupNotice::windows() const
{
    QList<QWidget*> open;
    for (const QPointer<QWidget>& w : windows_) {
        // A closed window is deleted only later by the event loop, so it may still exist here
        // while hidden; it no longer counts and its slot is free.
        if (w && w->isVisible())
            open.append(w);
    }
    return open;
}

void PopupNotice::closeAll()
{
    // Works on a copy with the member already emptied. Deleting directly, rather than through
    // close(), makes the windows gone on return.
    const QList<QPointer<QWidget>> all = windows_;
    windows_.clear();
    for (const QPointer<QWidget>& w : all) {
        if (w)
            delete w.data();
    }
}

int PopupNotice::freeSlot() const
{
    // With slots 0 and 2 in use this gives 1: a gap left by a closed notice is filled before the
    // stack grows.
    QList<int> used;
    for (QWidget* w : windows())
        used.append(w->property(kSlotProperty).toInt());
    int slot = 0;
    while (used.contains(slot))
        ++slot;
    return slot;
}

QList<PopupNotice::Record> PopupNotice::records()
{
    QMutexLocker lock(&recordsMutex());
    return recordList();
}

void PopupNotice::clearRecords()
{
    QMutexLocker lock(&recordsMutex());
    recordList().clear();
}

} // namespace zd
