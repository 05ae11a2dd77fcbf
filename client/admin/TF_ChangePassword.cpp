#include "client/admin/TF_ChangePassword.h"

#include "client/core/U_Login.h"
#include "client/core/WindowKit.h"
#include "platform/ui/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Change_Password: the old password is not the operator's.
constexpr int kOldPasswordWrong = 4;

} // namespace

TF_ChangePassword::TF_ChangePassword(QWidget* parent)
    : QDialog(parent), Edit1(new QLineEdit), Edit2(new QLineEdit), Edit3(new QLineEdit), Edit4(new QLineEdit),
      Button1(new QPushButton(QStringLiteral("保存"))), Button2(new QPushButton(QStringLiteral("退出(Esc)")))
{
    setObjectName(QStringLiteral("TF_ChangePassword"));
    setWindowTitle(QStringLiteral("修改当前操作员密码"));

    const char* names[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4};
    const char* labels[] = {"当前操作员：", "旧密码：", "新密码：", "确认密码："};
    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(10);
    for (int i = 0; i < 4; ++i) {
        edits[i]->setObjectName(QLatin1String(names[i]));
        edits[i]->installEventFilter(this);
        fields->addWidget(new QLabel(QString::fromUtf8(labels[i])), i, 0, Qt::AlignRight);
        fields->addWidget(edits[i], i, 1);
        if (i > 0) {
            edits[i]->setEchoMode(QLineEdit::Password);
        }
    }
    Edit1->setEnabled(false);
    fields->setColumnMinimumWidth(1, 200);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
    }
    Button1->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(fields);
    layout->addSpacing(14);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));

    connect(Button1, &QPushButton::clicked, this, &TF_ChangePassword::save);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    Edit2->setFocus();
}

TF_ChangePassword* TF_ChangePassword::forCurrentOperator(QWidget* parent)
{
    auto* window = new TF_ChangePassword(parent);
    window->Edit1->setText(U_Name);
    return window;
}

void TF_ChangePassword::save()
{
    const QString oldPassword = Edit2->text().trimmed();
    const QString newPassword = Edit3->text().trimmed();
    if (newPassword != Edit4->text().trimmed()) {
        informationBox(QStringLiteral("新密码与确认密码不相同，请重新输入！"));
        Edit3->setFocus();
        return;
    }
    const int result = callServerResult([&](TServerMethods1Client& server) {
        return server.Change_Password(Result_Str, U_Name, oldPassword, newPassword);
    });
    if (result == 0) {
        informationBox(QStringLiteral("密码修改完成！"));
        accept();
    } else if (result == kOldPasswordWrong) {
        informationBox(QStringLiteral("初始密码错误！"));
        Edit2->setFocus();
        Edit2->selectAll();
    } else if (result != kLocalCallError) {
        zd::MessageBox::showMessage(QStringLiteral("服务器返回提示！") + Result_Str);
    }
}

bool TF_ChangePassword::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit2 || watched == Edit1) {
                Edit3->setFocus();
            } else if (watched == Edit3) {
                Edit4->setFocus();
            } else if (watched == Edit4) {
                Button1->setFocus();
            } else if (watched == Button1) {
                save();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
