/*
 * Lets the logged-in operator replace a password. The window compares the two new entries itself
 * and leaves the check of the old one to the server, whose result code decides what happens next:
 * success closes the window, anything else keeps it open for another try. The operator sent is the
 * global U_Name, not the text shown in the window.
 */
#include "client/admin/TF_ChangePassword.h"

#include "client/core/DM.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "common/ResultCodes.h"
#include "platform/ui/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_ChangePassword::TF_ChangePassword(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")), Edit2(makeControl<QLineEdit>("Edit2")),
      Edit3(makeControl<QLineEdit>("Edit3")), Edit4(makeControl<QLineEdit>("Edit4")),
      Button1(makeControl<QPushButton>("Button1", QStringLiteral("保存"))),
      Button2(makeControl<QPushButton>("Button2", QStringLiteral("退出(Esc)")))
{
    setObjectName(QStringLiteral("TF_ChangePassword"));
    setWindowTitle(QStringLiteral("修改当前操作员密码"));

    // Edits and labels are paired by position. Row 0 shows the operator's name in the clear; rows
    // 1 to 3 are masked.
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4};
    const char* labels[] = {"当前操作员：", "旧密码：", "新密码：", "确认密码："};
    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(10);
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(new QLabel(QString::fromUtf8(labels[i])), i, 0, Qt::AlignRight);
        fields->addWidget(edits[i], i, 1);
        if (i > 0) {
            edits[i]->setEchoMode(QLineEdit::Password);
        }
    }
    Edit1->setEnabled(false);
    // The operator list the login loaded knows the columns' widths.
    for (QLineEdit* edit : {Edit2, Edit3, Edit4}) {
        // Reads the column from the loaded operator list, so the data module and that list must
        // exist before this window is built.
        fitToField(edit, *DM->CDS_Czy, QStringLiteral("U_Pass"));
    }
    fields->setColumnMinimumWidth(1, 200);

    for (QPushButton* b : {Button1, Button2}) {
        // Otherwise QDialog would click one of these buttons when Enter is pressed in a field,
        // instead of leaving the keys to setWindowKeys.
        b->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(fields);
    layout->addSpacing(14);
    layout->addLayout(buttons);
    // At least 340 wide: a hint of 300 becomes 340, while one of 420 stays. The height comes from
    // the layout.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));

    connect(Button1, &QPushButton::clicked, this, &TF_ChangePassword::save);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {Edit2, Edit3, Edit4, Button1}, [this] { save(); });
    Edit2->setFocus();
}

TF_ChangePassword* TF_ChangePassword::forCurrentOperator(QWidget* parent)
{
    // The constructor alone leaves the name field empty.
    auto* window = new TF_ChangePassword(parent);
    window->Edit1->setText(U_Name);
    return window;
}

void TF_ChangePassword::save()
{
    // Spaces at both ends are dropped from all three entries, so " abc " is sent as "abc"; spaces
    // inside stay.
    const QString oldPassword = Edit2->text().trimmed();
    const QString newPassword = Edit3->text().trimmed();
    // Tested before the call, so a mistyped confirmation never reaches the server.
    if (newPassword != Edit4->text().trimmed()) {
        informationBox(QStringLiteral("新密码与确认密码不相同，请重新输入！"));
        Edit3->setFocus();
        return;
    }
    const int result = callServerResult([&](TServerMethods1Client& server) {
        return server.Change_Password(Result_Str, U_Name, oldPassword, newPassword);
    });
    if (result == zd::ResultCode::Ok) {
        informationBox(QStringLiteral("密码修改完成！"));
        accept();
    } else if (result == zd::ResultCode::WrongPassword) {
        informationBox(QStringLiteral("初始密码错误！"));
        Edit2->setFocus();
        // Selected so that the next typing replaces the wrong password.
        Edit2->selectAll();
    } else if (result != kLocalCallError) {
        // Result_Str is the text the call filled in. A local call error gets no box here, since
        // there is no server answer to show.
        zd::MessageBox::showMessage(QStringLiteral("服务器返回提示！") + Result_Str);
    }
}
