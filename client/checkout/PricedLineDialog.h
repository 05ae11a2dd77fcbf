#pragma once

#include "platform/data/Currency.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StaffCommission;
namespace zd {
class MoneyEdit;
class NumberEdit;
} // namespace zd

// What tells the service dialog from the product dialog.
struct PricedLineKind
{
    int zt;                 // 1 service, 2 product: the commission programs read
    int priceRight;         // the M_Consume right that opens rate and price
    bool totalOnCommission; // the total follows commission changes too (service)
    const char* itemGroup;
    const char* codeLabel;
    const char* nameLabel;
    const char* priceGroup;
    const char* countLabel;
};

// The line dialog of a service or product at a price: list price, promotion, rate, unit price,
// quantity, total, and the staff who earn commission on it.
class PricedLineDialog : public QDialog
{
    Q_OBJECT
public:
    PricedLineDialog(const PricedLineKind& kind, QWidget* parent);

    QLineEdit* AdvEdit1;       // code
    QLineEdit* AdvEdit2;       // name
    QLineEdit* AdvEdit3;       // 销售价格： (text set by the caller)
    QLineEdit* AdvEdit4;       // 促销方案：
    zd::NumberEdit* AdvEdit10; // 销售折扣：
    zd::MoneyEdit* AdvEdit6;   // 优惠价格：
    zd::NumberEdit* AdvEdit7;  // 消费次数： / 消费数量：
    zd::MoneyEdit* AdvEdit8;   // 合计金额：
    StaffCommission* Staff;    // 员工提成
    QPushButton* Button1;      // 保存(F5)
    QPushButton* Button2;      // 取消(Esc)

    // The list price, base of the rate.
    zd::Currency dj;

    // The item: code and name, the list price as base and shown with "元", the promotion text.
    void setItem(const QString& code, const QString& name, zd::Currency listPrice);
    // "保存(F5)": empty fields take their defaults; OK unless a check of the kind refuses.
    void save();

    zd::Currency rate() const;
    zd::Currency price() const;
    zd::Currency quantity() const;

protected:
    // A check before closing; false keeps the dialog open.
    virtual bool mayClose() { return true; }

private:
    void updateTotal();
};
