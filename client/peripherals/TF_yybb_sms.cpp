/*
 * Lets the user edit a message and a number list, sends them through SMS_Send and records the
 * attempt. fill() preloads both memos; send() then goes through the gateway call, the outcome
 * message, the log row and the closing of the window, in that order. The outcome text travels in
 * the shared Result_Str, which both the message box and the log row read.
 */
#include "client/peripherals/TF_yybb_sms.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/peripherals/U_SMS.h"
#include "platform/devices/SmsGateway.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_yybb_sms::TF_yybb_sms(QWidget* parent)
    : QDialog(parent), Memo_Text(makeControl<QPlainTextEdit>("Memo_Text")),
      Memo_Tel(makeControl<QPlainTextEdit>("Memo_Tel")),
      Button_Send(makeControl<QPushButton>("Button_Send", QStringLiteral("发送"))),
      Button_Exit(makeControl<QPushButton>("Button_Exit", QStringLiteral("退出")))
{
    setObjectName(QStringLiteral("F_yybb_sms"));
    setWindowTitle(QStringLiteral("发送短信"));
    Memo_Text->setTabChangesFocus(true);
    Memo_Tel->setTabChangesFocus(true);
    Memo_Tel->setMaximumHeight(80);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("发送短信内容"), Memo_Text);
    form->addRow(QStringLiteral("发送手机号"), Memo_Tel);
    // The controls were made without a parent; joining this layout gives them the dialog as
    // parent, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({Button_Send, Button_Exit}));
    resize(420, 300);

    connect(Button_Send, &QPushButton::clicked, this, &TF_yybb_sms::send);
    connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_yybb_sms::fill(const QString& text, const QString& numbers)
{
    Memo_Text->setPlainText(text);
    Memo_Tel->setPlainText(numbers);
}

void TF_yybb_sms::send()
{
    const QString numbers = Memo_Tel->toPlainText().trimmed();
    const QString text = Memo_Text->toPlainText().trimmed();
    QStringList failed;
    // A code the gateway does not document leaves the text as passed: empty, not a stale reply.
    Result_Str.clear();
    int code = 0;
    {
        // The inner scope ends the hourglass before a message box waits for the user.
        zd::HourglassGuard hourglass;
        code = SMS_Send(numbers, text, failed, Result_Str);
    }
    if (code != zd::SmsCode::Ok)
        zd::MessageBox::showMessage(QStringLiteral("发送失败:\n") + Result_Str);
    else
        zd::MessageBox::showMessage(QStringLiteral("发送完成！"));

    // A failed send is logged as well, with the refusal text in zt.
    TUpdate_SMS row;
    row.Tel = numbers;
    row.nr = text;
    row.zt = Result_Str;
    row.sl = 1;
    row.bz = QString::fromUtf8(kSmsKindOwner);
    Update_SMS(row);
    accept();
}
