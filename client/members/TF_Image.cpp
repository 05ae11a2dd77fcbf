/*
 * Shows one picture unscaled in a scrolling window. The label that carries the pixmap is watched
 * through an event filter, because QLabel has no double-click signal.
 */
#include "client/members/TF_Image.h"

#include "client/core/WindowKit.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

TF_Image::TF_Image(const QImage& image, QWidget* parent)
    : QDialog(parent), Image1(makeControl<QLabel>("Image1"))
{
    setObjectName(QStringLiteral("F_Image"));
    setWindowTitle(QStringLiteral("浏览图片"));
    Image1->setPixmap(QPixmap::fromImage(image));
    Image1->setToolTip(QStringLiteral("双击关闭窗口"));
    Image1->installEventFilter(this);
    auto* area = new QScrollArea;
    area->setWidget(Image1);
    area->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    // Leaves 24 pixels around the picture up to a limit: 800 x 600 opens at 824 x 624, while 3000
    // x 2000 opens at 1200 x 860 and scrolls.
    resize(qMin(image.width() + 24, 1200), qMin(image.height() + 24, 860));
}

bool TF_Image::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        accept();
        // The event is used up here, as the dialog is already closing.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
