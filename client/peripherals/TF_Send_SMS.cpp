/*
 * Shows a notice for checking, then sends it and records the outcome. The caller fills the window
 * and runs it; send checks the text, passes number, text and kind to SendSms and closes. An
 * accepted window therefore means only that sending was tried, and sent() tells whether it worked.
 * SendSms is static and uses nothing of the window, so a message can also go out without one.
 */
#include "client/peripherals/TF_Send_SMS.h"

#include "client/core/WindowKit.h"
#include "platform/data/GbkText.h"
#include "platform/devices/SmsGateway.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

TF_Send_SMS::TF_Send_SMS(QWidget* parent)
    : QDialog(parent), Label_hykh(new QLabel), Label_hymc(new QLabel), Edit_Tel(new QLineEdit),
      Label_Tel(new QLabel), Memo1(new QPlainTextEdit), Label_Count(new QLabel), CheckBox1(new QCheckBox),
      Button_Send(new QPushButton), Button_Cancel(new QPushButton)
{
    setObjectName(QStringLiteral("F_Send_SMS"));
    setWindowTitle(QStringLiteral("发送短信"));
    Label_hykh->setObjectName(QStringLiteral("Label_hykh"));
    Label_hymc->setObjectName(QStringLiteral("Label_hymc"));
    Edit_Tel->setObjectName(QStringLiteral("Edit_Tel"));
    Label_Tel->setObjectName(QStringLiteral("Label_Tel"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Label_Count->setObjectName(QStringLiteral("Label_Count"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Button_Send->setObjectName(QStringLiteral("Button_Send"));
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));

    // The number sits on its label: leaving the field shows the label, a click on it the field.
    auto* phone = new QStackedWidget;
    phone->addWidget(Edit_Tel);
    phone->addWidget(Label_Tel);
    Label_Tel->setCursor(Qt::IBeamCursor);
    // Both go through eventFilter, which swaps the two pages of the stack when the field loses
    // focus or the label is clicked.
    Edit_Tel->installEventFilter(this);
    Label_Tel->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号："), Label_hykh);
    form->addRow(QStringLiteral("会员姓名："), Label_hymc);
    form->addRow(QStringLiteral("手机号码："), phone);
    form->addRow(QStringLiteral("短信内容："), Memo1);
    Label_Count->setText(QStringLiteral("您还可以输入60个汉字"));
    form->addRow(QString(), Label_Count);

    CheckBox1->setText(QStringLiteral("不再显示该窗口"));
    Button_Send->setText(QStringLiteral("发送(F5)"));
    Button_Cancel->setText(QStringLiteral("取消(Esc)"));
    // Without this, Enter in the dialog could press one of the buttons, and a message might go out
    // by accident.
    Button_Send->setAutoDefault(false);
    Button_Cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addStretch();
    buttons->addWidget(Button_Send);
    buttons->addWidget(Button_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(Memo1, &QPlainTextEdit::textChanged, this, &TF_Send_SMS::countText);
    connect(Button_Send, &QPushButton::clicked, this, &TF_Send_SMS::send);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, &TF_Send_SMS::send);
    // Written at the click itself, so the choice stays even when the window is then cancelled. A
    // ticked box is stored as true.
    connect(CheckBox1, &QCheckBox::clicked, this, [](bool checked) {
        zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)))
            .writeBool(QStringLiteral("SMS"), QStringLiteral("SMS_Send"), checked);
    });
}

// Sets the phone field only; its label gets the number from showPhoneLabel when the field is left.
void TF_Send_SMS::fill(const QString& kind, const QString& cardNumber, const QString& name,
                       const QString& phone, const QString& text)
{
    Sms_lx = kind;
    Label_hykh->setText(cardNumber);
    Label_hymc->setText(name);
    Edit_Tel->setText(phone);
    // The counter keeps its first caption until the operator changes the text.
    const QSignalBlocker blocker(Memo1);
    Memo1->setPlainText(text);
}

void TF_Send_SMS::countText()
{
    Label_Count->setText(smsCounterText(Memo1->toPlainText()));
}

// The cast relies on the stack being the field's direct parent, which addWidget made it. Placing
// the field in another container would make the cast return null.
void TF_Send_SMS::showPhoneLabel()
{
    Label_Tel->setText(Edit_Tel->text());
    qobject_cast<QStackedWidget*>(Edit_Tel->parentWidget())->setCurrentWidget(Label_Tel);
}

// The page is switched before the focus is set, because a field on the hidden page could not take
// it.
void TF_Send_SMS::showPhoneEdit()
{
    Edit_Tel->setText(Label_Tel->text());
    qobject_cast<QStackedWidget*>(Edit_Tel->parentWidget())->setCurrentWidget(Edit_Tel);
    Edit_Tel->setFocus();
}

bool TF_Send_SMS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit_Tel) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Moving the focus also makes the field lose it, which brings up the label through
                // the branch below. Returning true keeps Enter from reaching the field or the
                // dialog.
                Memo1->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Not consumed: the event goes on to the field, which needs it for its own handling.
            showPhoneLabel();
        }
    } else if (watched == Label_Tel && event->type() == QEvent::MouseButtonRelease) {
        showPhoneEdit();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Checks the text untrimmed, so that a reported position matches the memo and the offending
// character can be selected. A negative position means there is no single character to show. In
// either case the window stays open.
void TF_Send_SMS::send()
{
    const QString text = Memo1->toPlainText();
    if (const std::optional<SmsTextProblem> problem = checkSmsText(text)) {
        zd::MessageBox::showMessage(problem->message);
        Memo1->setFocus();
        if (problem->position >= 0) {
            selectText(Memo1, problem->position, 1);
        }
        return;
    }
    // Edit_Tel holds the current number even while the label is on top, since the label is only a
    // copy of it.
    m_sent = SendSms(Edit_Tel->text(), text, Sms_lx);
    accept();
}

// Trims number and text, has the content checked and sends only if that passed. Each outcome ends
// in the record below, and true needs both the check and the send to return Ok.
bool TF_Send_SMS::SendSms(const QString& number, const QString& text, const QString& kind,
                          const SmsCaller& caller)
{
    const QString tel = number.trimmed();
    const QString message = text.trimmed();
    QString errorText;
    QString result;
    bool sent = false;
    // The check gets the text as GBK bytes, while SMS_Send below takes the string itself.
    const int check = SMS_CheckContent(zd::toGbk(message), errorText, caller);
    if (check == zd::SmsCode::Ok) {
        QStringList failed;
        sent = SMS_Send(tel, message, failed, result) == zd::SmsCode::Ok;
    } else if (check == zd::SmsCode::NotLoggedIn) {
        result = QStringLiteral("用户未登录！");
    } else {
        result = errorText;
    }
    // Only calls marked as a job are logged here; the reason is added when the message was not
    // sent.
    if (caller.job) {
        qCInfo(lcSms) << "job:" << kind << tel << (sent ? "sent" : "not sent:")
                      << (sent ? QString() : result);
    }
    // Written for failures as well, with the reason in zt, so a message that was refused still
    // leaves a row.
    TUpdate_SMS row;
    row.Tel = tel;
    row.nr = message;
    row.zt = result;
    row.sl = 1;
    row.bz = kind;
    Update_SMS(row, caller);
    return sent;
}
