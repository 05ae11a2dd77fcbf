/*
 * Takes one payment by scanned code and follows it until it is settled or abandoned. save() acts
 * by state: it charges from Ready, only queries from Unconfirmed and does nothing while Busy.
 * ask() sends the request through settlePayment() and hands the last answer to handle(), which
 * logs it, sets the next state and either closes the dialog or puts the focus where the cashier
 * goes on. reject() reads the same m_state to decide whether the dialog may be left, so the state
 * has to be right before a call that runs an event loop.
 */
#include "client/payments/ScanPayDialog.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/payments/PaySettings.h"
#include "client/payments/ServiceCall.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

using zd::MessageBox;
using zd::PayAnswer;
using zd::PayOutcome;

namespace {

QPixmap logo(const QString& text, const QColor& colour)
{
    QPixmap picture(96, 96);
    // A new pixmap holds undefined pixels; the transparent fill also keeps the corners outside the
    // rounded square see-through.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(picture.rect(), 16, 16);
    // The shape was drawn without a pen, and text drawn without one would not appear.
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    return picture;
}

} // namespace

QString newOrderNo(const QString& prefix)
{
    // The random part is padded to four digits, 42 becoming "0042", so the length is fixed: the
    // prefix plus 18 characters, 21 for "WFK".
    return prefix + zd::Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000), 4, 10, QLatin1Char('0'));
}

ScanPayDialog::ScanPayDialog(PayChannel channel, const Texts& texts, QWidget* parent)
    : QDialog(parent), Label_Ddh(makeControl<QLabel>("Label_Ddh")), Label_Je(makeControl<QLabel>("Label_Je")),
      Label3(makeControl<QLabel>("Label3", QStringLiteral("扫付款码："))),
      AdvEdit4(makeControl<QLineEdit>("AdvEdit4")), Label_Ts(makeControl<QLabel>("Label_Ts", texts.notice)),
      Image1(makeControl<QLabel>("Image1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出(Esc)"))), m_channel(channel),
      m_texts(texts)
{
    setWindowTitle(texts.caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_orderNo = newOrderNo(texts.orderPrefix);
    Label_Ddh->setText(m_orderNo);
    Label_Ddh->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Image1->setPixmap(logo(texts.logoText, texts.logoColour));
    QFont big = Label_Je->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Label_Je->setFont(big);
    Label_Ts->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("订 单 号："), Label_Ddh);
    form->addRow(QStringLiteral("付款金额："), Label_Je);
    form->addRow(Label3, AdvEdit4);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Label_Ts);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    setMinimumWidth(420);

    // Read once, at construction: a change in the settings reaches only dialogs created later.
    // When scanning is disabled the notice takes the place of the code field, and save() then
    // accepts without asking the service.
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
    m_disabled =
        ini.readBool(QString::fromLatin1(kPaySection), QString::fromLatin1(texts.disabledKey), false);
    Label_Ts->setVisible(m_disabled);
    Label3->setVisible(!m_disabled);
    AdvEdit4->setVisible(!m_disabled);

    connect(AdvEdit4, &QLineEdit::returnPressed, this, &ScanPayDialog::save);
    connect(BitBtn1, &QPushButton::clicked, this, &ScanPayDialog::save);
    connect(BitBtn2, &QPushButton::clicked, this, &ScanPayDialog::reject);
}

void ScanPayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The opener sets ssje after construction, so the amount can be filled in only when the dialog
    // is shown.
    Label_Je->setText(ssje.format2() + m_texts.amountUnit);
    if (AdvEdit4->isVisibleTo(this))
        AdvEdit4->setFocus(Qt::OtherFocusReason);
}

void ScanPayDialog::closeEvent(QCloseEvent* event)
{
    // The window's close button goes the way of Esc.
    event->ignore();
    // The event was ignored because reject() may decide to keep the window; when it does not,
    // QDialog::reject() hides it.
    reject();
}

void ScanPayDialog::save()
{
    if (m_state == State::Busy)
        return;
    if (m_disabled) {
        accept();
        return;
    }
    // The first charge may still go through, so this path only queries. The code stays empty
    // because a query uses just the service and the order number.
    if (m_state == State::Unconfirmed) {
        ask(false, QString());
        return;
    }
    const QString code = AdvEdit4->text().trimmed();
    if (code.isEmpty()) {
        informationBox(QStringLiteral("付款码不能为空！"));
        AdvEdit4->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (ssje.isZero()) {
        accept();
        return;
    }
    // Busy before the log call: a second Enter while the server answers must not start another.
    m_state = State::Busy;
    // No charge is sent unless the attempt could be logged first. On failure the state goes back
    // to Ready, or save() and reject() would stay blocked.
    if (!m_log.start(m_channel, m_orderNo, ssje)) {
        m_state = State::Ready;
        return;
    }
    ask(true, code);
}

// Covers the three controls only. Esc and the window's close button still arrive, and reject()
// turns them away by the state.
void ScanPayDialog::setBusy(bool busy)
{
    for (QWidget* w :
         {static_cast<QWidget*>(AdvEdit4), static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2)})
        w->setEnabled(!busy);
}

void ScanPayDialog::ask(bool charge, const QString& code)
{
    // Set here as well because the query path of save() arrives still Unconfirmed.
    m_state = State::Busy;
    setBusy(true);
    const std::unique_ptr<zd::PaymentGateway> gateway = settingsGateway();
    const zd::PayOrder order{m_channel, code, m_orderNo, U_Name, zd::fenOf(ssje)};
    const PayAnswer answer = settlePayment(*gateway, order, charge, m_log);
    setBusy(false);
    handle(answer);
}

void ScanPayDialog::handle(const PayAnswer& answer)
{
    m_log.record(answer.outcome, answer.message);
    switch (answer.outcome) {
    case PayOutcome::Paid:
        m_state = State::Ready;
        informationBox(QStringLiteral("支付成功！"));
        // Emitted before accept(), and the return skips the emit at the end, so one answer gives
        // one signal.
        emit answered();
        accept();
        return;
    case PayOutcome::Declined:
        // The order took no money: the customer may show another code for the same order.
        m_state = State::Ready;
        // An earlier unknown answer may have locked the field; a decline settles that order, so a
        // new code can be typed again.
        AdvEdit4->setReadOnly(false);
        informationBox(payMessage(QStringLiteral("支付失败！"), answer.message));
        AdvEdit4->clear();
        AdvEdit4->setFocus(Qt::OtherFocusReason);
        break;
    // Reached only straight from a charge, since settlePayment() turns a failed query into
    // Unknown. The field was therefore never locked and needs no unlocking here.
    case PayOutcome::Error:
        // The service refused the charge, or it never reached it: nothing was taken.
        m_state = State::Ready;
        informationBox(payMessage(QStringLiteral("支付失败！"), answer.message));
        AdvEdit4->selectAll();
        AdvEdit4->setFocus(Qt::OtherFocusReason);
        break;
    case PayOutcome::Unknown:
        // From here save() queries instead of charging, and the locked field keeps the next scan
        // from replacing the code. The focus moves to the save button, so the query is one key
        // away.
        m_state = State::Unconfirmed;
        AdvEdit4->setReadOnly(true);
        informationBox(payMessage(QStringLiteral("支付结果尚未确认！"), answer.message) +
                       QStringLiteral("\n顾客可能正在输入密码，请稍后按“保存”再次查询，不要重新扫码！"));
        BitBtn1->setFocus(Qt::OtherFocusReason);
        break;
    }
    emit answered();
}

void ScanPayDialog::reject()
{
    // ask() is still waiting for the service. Leaving now would end the dialog as cancelled
    // although the charge could still succeed.
    if (m_state == State::Busy)
        return;
    if (m_state == State::Unconfirmed &&
        !MessageBox::confirm(QStringLiteral("系统提示"), QString::fromUtf8(kPayUnconfirmedQuestion)))
        return;
    QDialog::reject();
}
