/*
 * Changes the password of the SMS gateway account. The input is checked locally first, then the
 * gateway is asked, and only its acceptance updates the kept password and closes the dialog with
 * OK. Every other outcome shows a message and leaves the dialog open with its fields as typed.
 */
#include "client/peripherals/TF_SMS_Pass.h"

#include "client/core/WindowKit.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/GbkText.h"
#include "platform/devices/SmsGateway.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_SMS_Pass::TF_SMS_Pass(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")), Edit2(makeControl<QLineEdit>("Edit2")),
      Edit3(makeControl<QLineEdit>("Edit3")),
      Button_Ok(makeControl<QPushButton>("Button_Ok", QStringLiteral("确认修改"))),
      Button_Exit(makeControl<QPushButton>("Button_Exit", QStringLiteral("退出")))
{
    setObjectName(QStringLiteral("F_SMS_Pass"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto* form = new QFormLayout;
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        e->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("原始密码："), Edit1);
    form->addRow(QStringLiteral("新密码："), Edit2);
    form->addRow(QStringLiteral("确认密码："), Edit3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("修改密码之前请先确认用户状态为已登录")));
    layout->addLayout(buttonRow({Button_Ok, Button_Exit}));

    setWindowKeys(this, {Edit1, Edit2, Edit3}, [this] { confirm(); });
    connect(Button_Ok, &QPushButton::clicked, this, &TF_SMS_Pass::confirm);
    connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_SMS_Pass::confirm()
{
    const QString old = Edit1->text().trimmed();
    const QString fresh = Edit2->text().trimmed();
    const QString again = Edit3->text().trimmed();
    // Returns nothing, so a check can report, move the focus to the field at fault and leave
    // confirm() in a single return statement.
    const auto refuse = [](const QString& text, QLineEdit* field) {
        zd::MessageBox::showMessage(text);
        field->setFocus();
    };
    if (old.isEmpty())
        return refuse(QStringLiteral("原始密码不能为空！"), Edit1);
    // Refuses only when both fields are empty. With "abc" and an empty confirmation the next check
    // answers instead, so past both checks the new password is equal in both fields and not empty.
    if (fresh.isEmpty() && again.isEmpty())
        return refuse(QStringLiteral("新密码不能为空，请重新输入！"), Edit2);
    if (fresh != again)
        return refuse(QStringLiteral("两次输入的密码不相同，请重新输入！"), Edit3);
    // The old password is compared with the kept one here because the gateway call below passes
    // only the new one.
    if (old != smsValues().SMS_Pass)
        return refuse(QStringLiteral("原始密码不能正确，请重新输入！"), Edit1);

    int code = 0;
    {
        zd::HourglassGuard hourglass;
        // The password goes out as GBK bytes, while the kept copy stays a QString. The block ends
        // the hourglass before any result message opens.
        code = SMS_Xgmm(zd::toGbk(fresh));
    }
    if (code == zd::SmsCode::Ok) {
        zd::MessageBox::showMessage(
            QStringLiteral("修改密码成功！请保管好您的帐号和密码，以免被盗用或丢失！"));
        // The automatic login reads the kept password: it must be the new one from now on.
        updateSmsValues([&](SmsValues& v) { v.SMS_Pass = fresh; });
        // Memory and the saved setting are both changed, and only after the gateway has agreed, so
        // a failed attempt leaves the old password in use.
        saveSmsPassword(fresh);
        accept();
    } else if (code == zd::SmsCode::NotLoggedIn) {
        zd::MessageBox::showMessage(QStringLiteral("用户还未登录，请先登录！"));
    } else {
        zd::MessageBox::showMessage(QStringLiteral("出现异常！请查询网络！"));
    }
}
