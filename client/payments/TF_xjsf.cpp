/*
 * Takes a cash payment with an optional discount. The cash field itself stands for the received
 * amount, so just the receivable and the change are bound as results, and refresh() skips the null
 * ones. AdvEdit1 is the discount here, whereas TF_sf and TF_xfsf use that name for the bank card.
 */
#include "client/payments/TF_xjsf.h"

#include "platform/ui/MoneyEdit.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TF_xjsf::TF_xjsf(QWidget* parent)
    : TenderDialog(TenderKind::CashOnly, parent), AdvEdit3(amountField("AdvEdit3")),
      AdvEdit10(amountField("AdvEdit10")), AdvEdit1(amountField("AdvEdit1")),
      AdvEdit8(amountField("AdvEdit8"))
{
    setObjectName(QStringLiteral("TF_xjsf"));
    setWindowTitle(QStringLiteral("现金收费窗口"));

    bindInputs({{TenderField::Cash, AdvEdit10}, {TenderField::Discount, AdvEdit1}});
    bindResults(AdvEdit3, nullptr, nullptr, nullptr, AdvEdit8);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fieldGroup({{QStringLiteral("应收金额"), AdvEdit3},
                                  {QStringLiteral("实收金额"), AdvEdit10},
                                  {QStringLiteral("优惠金额"), AdvEdit1},
                                  {QStringLiteral("找零金额"), AdvEdit8}}));
    layout->addLayout(buttonRow(QStringLiteral("确定(F5)"), QStringLiteral("退出(Esc)")));
    watchKeys();
}

bool TF_xjsf::handleKey(QWidget* watched, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter confirms from both inputs, without a stop at the button; after a refusal confirm()
    // puts the focus back itself.
    if (event->key() == Qt::Key_F5 || (enter && (watched == AdvEdit10 || watched == AdvEdit1))) {
        confirm();
        return true;
    }
    return TenderDialog::handleKey(watched, event);
}
