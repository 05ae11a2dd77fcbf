/*
 * Asks for the server's address and port, tries them and stores them in the settings. The order is
 * forced: the save button starts disabled, a successful test() enables it, and save() then writes
 * the values and accepts. Ending the dialog in another way ends the program through done(), so
 * code after it continues only once the dialog has been accepted.
 */
#include "client/core/TF_Set_Data.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/ExitProcess.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_Set_Data::TF_Set_Data(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1", this)),
      Edit2(makeControl<QLineEdit>("Edit2", this)),
      Button1(makeControl<QPushButton>("Button1", QStringLiteral("测试"), this)),
      Button2(makeControl<QPushButton>("Button2", QStringLiteral("保存"), this)),
      Button3(makeControl<QPushButton>("Button3", QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("TF_Set_Data"));
    setWindowTitle(QStringLiteral("数据库设置"));
    Button2->setEnabled(false);
    for (QPushButton* b : {Button1, Button2, Button3}) {
        // A QDialog lets Enter press an auto-default button; switched off here so that it does not
        // compete with the key handling set up below.
        b->setAutoDefault(false);
    }

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("服务器地址："), this), 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("端口号："), this), 1, 0);
    fields->addWidget(Edit2, 1, 1);
    fields->setColumnMinimumWidth(1, 220);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(fields);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TF_Set_Data::test);
    connect(Button2, &QPushButton::clicked, this, &TF_Set_Data::save);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the port runs the test, and so does F5: saving needs a test that succeeded.
    setWindowKeys(this, {Edit1, Edit2}, [this] { test(); });
}

void TF_Set_Data::test()
{
    // Trimmed in the same way as in save(), so stray blanks around the text make no difference
    // between the tested and the stored values.
    if (Load_Server(Edit1->text().trimmed(), Edit2->text().trimmed())) {
        informationBox(QStringLiteral("连接服务器成功！"));
        Button2->setEnabled(true);
    } else {
        informationBox(QStringLiteral("连接服务器失败！"));
    }
}

void TF_Set_Data::save()
{
    const QString address = Edit1->text().trimmed();
    const QString port = Edit2->text().trimmed();
    // The empty fields are checked before the button's state, so a blank one gets its message and
    // the focus even when no test has succeeded yet.
    if (address.isEmpty()) {
        informationBox(QStringLiteral("服务器地址不能为空！"));
        Edit1->setFocus();
        return;
    }
    if (port.isEmpty()) {
        informationBox(QStringLiteral("端口号不能为空！"));
        Edit2->setFocus();
        return;
    }
    // A disabled button sends no clicks; this holds back a direct call of save() before a
    // successful test.
    if (!Button2->isEnabled()) {
        return;
    }
    zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
    // The address is written first, and if that fails the port is not attempted. Either failure is
    // only logged, and the dialog still accepts.
    if (!ini.writeString(QStringLiteral("user"), QStringLiteral("server_name"), address) ||
        !ini.writeString(QStringLiteral("user"), QStringLiteral("server_port"), port)) {
        // The endpoint is still used for this run; the next start asks again.
        qWarning("TF_Set_Data: %s", qPrintable(ini.errorString()));
    }
    accept();
}

// QDialog brings accept(), reject(), Escape and the window's close button through here, so one
// override covers each way out. The base call comes first, so the dialog is hidden and its result
// set before the process ends.
void TF_Set_Data::done(int result)
{
    QDialog::done(result);
    if (result != QDialog::Accepted) {
        zd::exitProcess(0);
    }
}
