#pragma once

#include "client/payments/PayAttemptLog.h"
#include "client/payments/TenderSplit.h"
#include "platform/data/Currency.h"
#include "platform/devices/PaymentGateway.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

// The scan dialog of one channel (TF_WxFk, TF_ZfbFk): the customer's pay code is charged for
// `ssje` under an order number fixed for the dialog's life. The service is asked off the
// user-interface thread, one request at a time, with the dialog disabled, so a scanner's second
// Enter cannot charge again. An answer that does not say paid or declined is asked again on the
// same order number, never charged again with a new code: the customer may still be entering a
// password. OK means the amount is collected, scanning is disabled, or the amount is 0.
class ScanPayDialog : public QDialog
{
    Q_OBJECT
public:
    // The texts that tell the two channels apart.
    struct Texts
    {
        QString caption;
        QString orderPrefix;     // "WFK", "ZFK"
        QString notice;          // shown when scanning is disabled
        QString amountUnit;      // after the amount, or empty
        const char* disabledKey; // [MvPay] key of "only record, do not scan"
        QString logoText;
        QColor logoColour;
    };

    zd::Currency ssje; // the amount to collect, set by the opener before showing

    PayChannel channel() const { return m_channel; }
    QString orderNo() const { return m_orderNo; }
    bool scanningDisabled() const { return m_disabled; }
    // A request to the service is under way.
    bool busy() const { return m_state == State::Busy; }
    // The last answer did not settle the payment: "保存" asks the service again.
    bool unconfirmed() const { return m_state == State::Unconfirmed; }

    // "保存".
    void save();
    // Esc and "退出(Esc)": nothing while a request is under way; asks first while the payment is
    // unconfirmed.
    void reject() override;

    QLabel* Label_Ddh;   // the order number
    QLabel* Label_Je;    // the amount
    QLabel* Label3;      // "扫付款码："
    QLineEdit* AdvEdit4; // the pay code
    QLabel* Label_Ts;    // the notice
    QLabel* Image1;      // the channel's logo
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

signals:
    // The dialog has dealt with one answer of the service.
    void answered();

protected:
    ScanPayDialog(PayChannel channel, const Texts& texts, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class State
    {
        Ready,
        Busy,
        Unconfirmed
    };

    void ask(bool charge, const QString& code);
    void handle(const zd::PayAnswer& answer);
    void setBusy(bool busy);

    PayChannel m_channel;
    Texts m_texts;
    QString m_orderNo;
    bool m_disabled = false;
    State m_state = State::Ready;
    PayAttemptLog m_log;
};

// An order number: the prefix, the local time as "yyyyMMddhhmmss" and four random digits, so
// that two desks paying in the same second never share one.
QString newOrderNo(const QString& prefix);

inline constexpr char kPayUnconfirmedQuestion[] = "支付结果尚未确认，退出后本次收款不会记入本单，确定退出吗?";
