/*
 * Asks which kind of data the server should clear and sends that choice together with two days.
 * The four radio buttons hold the state: updatePickers() enables the date pickers from them, and
 * request() turns them into a number from 1 to 4. confirm() sends the request and ends the dialog
 * with OK only when the result is 0, so a failed attempt leaves the choice on screen for another
 * try.
 */
#include "client/admin/TF_Set_Initialization.h"

#include "client/admin/AdminControls.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_Set_Initialization::TF_Set_Initialization(QWidget* parent)
    : QDialog(parent),
      RadioButton1(makeControl<QRadioButton>("RadioButton1", u"清除所有信息，只保留admin用户"_s)),
      RadioButton2(makeControl<QRadioButton>("RadioButton2", u"清除所有营业数据，保留会员信息"_s)),
      RadioButton3(makeControl<QRadioButton>("RadioButton3", u"清除指定时间段的营业数据"_s)),
      RadioButton4(makeControl<QRadioButton>("RadioButton4", u"清除产品库存数量，包含进货、销售记录。"_s)),
      DateTimePicker1(makeDayPicker("DateTimePicker1")), DateTimePicker2(makeDayPicker("DateTimePicker2")),
      Button1(makeControl<QPushButton>("Button1", u"确定"_s)),
      Button2(makeControl<QPushButton>("Button2", u"退出"_s))
{
    setObjectName(u"TF_Set_Initialization"_s);
    setWindowTitle(u"系统初始化"_s);
    // Checked before any signal is connected, so updatePickers() does not run for it; the call at
    // the end of the constructor gives the pickers their first state.
    RadioButton1->setChecked(true);

    auto* dates = new QHBoxLayout;
    dates->addSpacing(24);
    dates->addWidget(new QLabel(u"营业时间"_s));
    dates->addWidget(DateTimePicker1);
    dates->addWidget(new QLabel(u"至"_s));
    dates->addWidget(DateTimePicker2);
    dates->addStretch();

    auto* note = makeControl<QLabel>("Label1", u"初始化数据库之前请先备份数据库"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(10);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
        layout->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TF_Set_Initialization::updatePickers);
    }
    // The days belong to the third choice, so their row goes right below it; RadioButton4 is
    // therefore added and connected outside the loop.
    layout->addLayout(dates);
    layout->addWidget(RadioButton4);
    connect(RadioButton4, &QRadioButton::clicked, this, &TF_Set_Initialization::updatePickers);
    // Arrow keys move the choice without a click.
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        connect(r, &QRadioButton::toggled, this, &TF_Set_Initialization::updatePickers);
    layout->addSpacing(6);
    layout->addWidget(note);
    layout->addLayout(buttonRow({Button1, Button2}));

    connect(Button1, &QPushButton::clicked, this, &TF_Set_Initialization::confirm);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    updatePickers();
    RadioButton1->setFocus();
}

void TF_Set_Initialization::updatePickers()
{
    const bool range = RadioButton3->isChecked();
    DateTimePicker1->setEnabled(range);
    DateTimePicker2->setEnabled(range);
}

TF_Set_Initialization::Request TF_Set_Initialization::request() const
{
    Request r;
    // The order of this array defines the number sent: index 0 gives 1, so RadioButton3 at index 2
    // gives zt 3. Reordering it would ask the server to clear another kind than the one chosen.
    const QRadioButton* kinds[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    for (int i = 0; i < 4; ++i)
        if (kinds[i]->isChecked())
            r.zt = i + 1;
    r.rq1 = DateTimePicker1->date().toString(u"yyyy-MM-dd"_s);
    r.rq2 = DateTimePicker2->date().toString(u"yyyy-MM-dd"_s);
    return r;
}

void TF_Set_Initialization::confirm()
{
    const Request r = request();
    const int result = callServerResult([&](TServerMethods1Client& server) {
        return server.Update_Initialization(Result_Str, r.zt, r.rq1, r.rq2, U_Name, Chain_ID);
    });
    // A local call failure ends here without a further message, and the dialog stays open.
    if (result == kLocalCallError)
        return;
    // Any other nonzero result is the server's answer, with its text in Result_Str.
    if (result != 0) {
        zd::MessageBox::showMessage(u"服务器返回提示！"_s + Result_Str);
        return;
    }
    // The server names the backup it made before clearing.
    informationBox(Result_Str.isEmpty() ? u"初始化数据库完成！"_s : u"初始化数据库完成！\n"_s + Result_Str);
    accept();
}
