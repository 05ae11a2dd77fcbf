/*
 * Offers one button that has the server upgrade its database and reports the outcome. The click
 * runs the call through callServerResult, and the global Result_Str supplies the server's text for
 * either message.
 */
#include "client/admin/TF_SET_UpdateDB.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/ui/MessageBox.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_SET_UpdateDB::TF_SET_UpdateDB(QWidget* parent)
    : QDialog(parent), Button1(makeControl<QPushButton>("Button1", u"开始升级数据库"_s))
{
    setObjectName(u"TF_SET_UpdateDB"_s);
    setWindowTitle(u"升级数据库"_s);
    auto* note = makeControl<QLabel>("Label1", u"提示：在程序的使用当中如果遇到缺少某个字段，\n\n"
                                               "或者其它的导常错误，可以使用该功能。在升级\n\n"
                                               "数据库时可能需要较长时间，请耐心等待。"_s);
    Button1->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 16);
    layout->addWidget(note);
    layout->addSpacing(10);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, &TF_SET_UpdateDB::upgrade);
    Button1->setFocus();
}

void TF_SET_UpdateDB::upgrade()
{
    const int result =
        callServerResult([](TServerMethods1Client& server) { return server.Update_Date_Client(Result_Str); });
    // This code ends the method without a message from here. Other nonzero results are shown below
    // together with Result_Str.
    if (result == kLocalCallError)
        return;
    if (result != 0) {
        zd::MessageBox::showMessage(u"服务器返回提示！"_s + Result_Str);
        return;
    }
    // A successful upgrade may still carry text from the server, which is then added on a second
    // line.
    informationBox(Result_Str.isEmpty() ? u"升级数据库完成！"_s : u"升级数据库完成！\n"_s + Result_Str);
}
