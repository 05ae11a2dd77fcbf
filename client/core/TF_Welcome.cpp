/*
 * Shows a frameless splash and runs the client's start-up steps while it is up. run() enters the
 * modal loop, showEvent starts Timer1, and the first tick calls startUp, which ends the dialog
 * itself. The dialog result carries the outcome: Rejected when LinkData fails, Accepted once the
 * whole sequence is through.
 */
#include "client/core/TF_Welcome.h"

#include "client/core/ClientHooks.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Public.h"
#include "platform/ui/Clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QVBoxLayout>

TF_Welcome::TF_Welcome(QWidget* parent)
    : QDialog(parent), Label1(new QLabel(this)), Timer1(new zd::ClockTimer(this))
{
    setObjectName(QStringLiteral("TF_Welcome"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(714, 511);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("正在启动....."));
    QFont font = Label1->font();
    font.setPixelSize(15);
    Label1->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 0, 40, 36);
    layout->addStretch();
    layout->addWidget(Label1);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &zd::ClockTimer::timeout, this, [this] {
        // Stopped first, because startUp lasts longer than the one-second interval and processes
        // events; another tick would start the sequence again inside itself.
        Timer1->stop();
        startUp();
    });

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // On a 1920x1080 screen at the origin the centres are (959, 539) and (356, 255), which
        // puts the window at (603, 284).
        move(screen->geometry().center() - rect().center());
    }
}

int TF_Welcome::run()
{
    // The splash closes itself when its sequence ends; nobody answers it.
    return exec();
}

void TF_Welcome::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Timer1->start();
}

void TF_Welcome::status(const QString& text)
{
    Label1->setText(text);
    m_history << text;
    // startUp runs inside a timer slot, so the label is repainted only if pending events are
    // handled here.
    QCoreApplication::processEvents();
}

void TF_Welcome::startUp()
{
    status(QStringLiteral("正在连接服务器...."));
    Open_Server();
    zd::Clock::delay(1500);
    // This result alone decides whether the sequence goes on; on false neither the parameters nor
    // the SMS hook are reached.
    if (!LinkData()) {
        reject();
        return;
    }
    QCoreApplication::processEvents();

    status(QStringLiteral("正在加载系统参数...."));
    Load_Xtcs();
    zd::Clock::delay(1000);
    QCoreApplication::processEvents();

    status(QStringLiteral("正在验证用户信息...."));
    if (clientHooks().smsStartup) {
        clientHooks().smsStartup();
    }
    zd::Clock::delay(1000);
    QCoreApplication::processEvents();

    accept();
}

void TF_Welcome::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0, QColor(0xE9, 0x6A, 0x9A));
    sky.setColorAt(1, QColor(0x6A, 0x4C, 0xB5));
    p.fillRect(rect(), sky);

    // For the fixed 714x511 window the centre is about (557, 143); the white fades to full
    // transparency at 260 pixels.
    QRadialGradient glow(QPointF(width() * 0.78, height() * 0.28), 260);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(rect(), glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawEllipse(QPointF(width() * 0.82, height() * 0.72), 150, 150);
    p.drawEllipse(QPointF(width() * 0.1, height() * 0.9), 120, 120);

    QFont title = font();
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(40, 150, width() - 80, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Quilora美容院管理系统"));
    QFont version = font();
    version.setPixelSize(18);
    p.setFont(version);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QRect(44, 215, width() - 80, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("v6.5"));
    p.setPen(QColor(255, 255, 255, 120));
    p.drawLine(40, height() - 70, width() - 40, height() - 70);
}
