/*
 * Takes a payment in six input fields, without stored value, and adds a remark to the split. The
 * constructor binds the fields to the base class, which keeps the model and the result fields
 * current. The key handler adds the shortcuts and the Enter chain, and leaves the remaining keys
 * to the base class.
 */
#include "client/payments/TF_sf.h"

#include "client/core/WindowKit.h"
#include "platform/ui/MoneyEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

TF_sf::TF_sf(QWidget* parent)
    : TenderDialog(TenderKind::NoStoredValue, parent), AdvEdit10(amountField("AdvEdit10")),
      AdvEdit1(amountField("AdvEdit1")), AdvEdit2(amountField("AdvEdit2")),
      AdvEdit_Wx(amountField("AdvEdit_Wx")), AdvEdit_Zfb(amountField("AdvEdit_Zfb")),
      AdvEdit7(amountField("AdvEdit7")), AdvEdit8(amountField("AdvEdit8")),
      AdvEdit9(makeControl<QLineEdit>("AdvEdit9", this)), AdvEdit3(amountField("AdvEdit3")),
      AdvEdit4(amountField("AdvEdit4")), AdvEdit5(amountField("AdvEdit5")), AdvEdit6(amountField("AdvEdit6"))
{
    setObjectName(QStringLiteral("TF_sf"));
    setWindowTitle(QStringLiteral("收费窗口"));

    bindInputs({{TenderField::Cash, AdvEdit10},
                {TenderField::BankCard, AdvEdit1},
                {TenderField::Voucher, AdvEdit2},
                {TenderField::WeChat, AdvEdit_Wx},
                {TenderField::Alipay, AdvEdit_Zfb},
                {TenderField::Discount, AdvEdit7}});
    // Has to run before resultRows() below, which reads the pointers stored here. The change field
    // is not among those rows, so it is placed with the inputs.
    bindResults(AdvEdit3, AdvEdit4, AdvEdit5, AdvEdit6, AdvEdit8);

    auto* remark = new QHBoxLayout;
    remark->addWidget(new QLabel(QStringLiteral("备注：")));
    remark->addWidget(AdvEdit9);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns(fieldGroup({{QStringLiteral("现金收费F2"), AdvEdit10},
                                          {QStringLiteral("信用卡收费F3"), AdvEdit1},
                                          {QStringLiteral("代金券收费F4"), AdvEdit2},
                                          {QStringLiteral("微信收费F5"), AdvEdit_Wx},
                                          {QStringLiteral("支付宝收费F6"), AdvEdit_Zfb},
                                          {QStringLiteral("本单优惠"), AdvEdit7},
                                          {QStringLiteral("找零金额"), AdvEdit8}}),
                              fieldGroup(resultRows())));
    layout->addLayout(remark);
    layout->addLayout(buttonRow(QStringLiteral("确定(F5)"), QStringLiteral("退出(Esc)")));
    watchKeys();
}

TenderSplit TF_sf::split() const
{
    TenderSplit s = TenderDialog::split();
    s.bz = AdvEdit9->text();
    return s;
}

bool TF_sf::handleKey(QWidget* watched, QKeyEvent* event)
{
    const int key = event->key();
    // F5 is left out of this table although the WeChat caption names it, because here it confirms
    // first.
    if (jump(key, {{Qt::Key_F2, AdvEdit10},
                   {Qt::Key_F3, AdvEdit1},
                   {Qt::Key_F4, AdvEdit2},
                   {Qt::Key_F6, AdvEdit_Zfb}}))
        return true;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_F5) {
        // Confirms, and when the dialog stays open the WeChat field (its caption's key) takes
        // the focus.
        QPointer<TF_sf> self(this);
        // After a successful confirm() the dialog is hidden, so isVisible() stops the focus
        // change; self covers a dialog destroyed meanwhile. After a refusal this focus replaces
        // the one confirm() gave to the refused field.
        confirm();
        if (self && isVisible())
            focusField(AdvEdit_Wx);
        return true;
    }
    // Tested before moveOn(): the discount is last in that chain, so moveOn() would return false
    // and Enter would not confirm. Enter in the remark is in neither case and reaches the field as
    // usual.
    if (enter && watched == AdvEdit7) {
        confirm();
        return true;
    }
    if (enter && moveOn(watched, {AdvEdit10, AdvEdit1, AdvEdit2, AdvEdit_Wx, AdvEdit_Zfb, AdvEdit7}))
        return true;
    return TenderDialog::handleKey(watched, event);
}
