/*
 * Asks a member for the password and lets the caller go on only when the server accepts it.
 * confirmMemberPassword is the way in: it skips the window when the flag is empty, otherwise runs
 * the dialog modally and turns its result into a bool. Inside, confirm sends the text to the
 * server; a match closes the window, while other results leave it open for another try.
 */
#include "client/members/TF_M_Pass.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "common/ResultCodes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_M_Pass::TF_M_Pass(const QString& memberId, QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("确定"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("取消"))), m_memberId(memberId)
{
    setObjectName(QStringLiteral("F_M_Pass"));
    setWindowTitle(QStringLiteral("请输入会员密码"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setMinimumWidth(180);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("会员密码：")));
    field->addWidget(Edit1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->addLayout(field);
    layout->addSpacing(12);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    // The window is fixed at its layout's own size but at least 300 wide; the 0 leaves the height
    // alone.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    connect(BitBtn1, &QPushButton::clicked, this, &TF_M_Pass::confirm);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {Edit1}, [this] { confirm(); });
    Edit1->setFocus();
}

void TF_M_Pass::confirm()
{
    const int result = callServerResult([&](TServerMethods1Client& server) {
        return server.Check_Member_Pass(Result_Str, m_memberId, Edit1->text().trimmed());
    });
    if (result == zd::ResultCode::Ok) {
        accept();
        return;
    }
    // A server that cannot be reached counts as no match; the call layer has spoken.
    if (result == zd::ResultCode::WrongPassword)
        informationBox(QStringLiteral("密码不正确，请重新输入！"));
    else if (result == zd::ResultCode::LockedOut)
        informationBox(Result_Str);
    else if (result != kLocalCallError)
        zd::MessageBox::showMessage(QStringLiteral("服务器返回提示！") + Result_Str);
    // Reached on each result except Ok, a failed call included, so the next typing replaces the
    // old text.
    Edit1->setFocus();
    Edit1->selectAll();
}

void TF_M_Pass::done(int result)
{
    // QDialog's accept and reject both end in done, so this one place covers both buttons; confirm
    // has read the text by then.
    Edit1->clear();
    QDialog::done(result);
}

bool confirmMemberPassword(const QString& memberId, const QString& passFlag, QWidget* parent)
{
    if (passFlag.isEmpty())
        return true;
    TF_M_Pass prompt(memberId, parent);
    return zd::execModal(prompt) == QDialog::Accepted;
}
