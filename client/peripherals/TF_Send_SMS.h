#pragma once

#include "client/peripherals/U_SMS.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "发送短信": the automatic notice before it goes out. The operator may change the number and the
// text, send (F5) or cancel (Esc); "不再显示该窗口" turns the window off for later notices.
class TF_Send_SMS : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Send_SMS(QWidget* parent = nullptr);

    // The kind recorded with the message, the member's card number and name, the phone, the text.
    void fill(const QString& kind, const QString& cardNumber, const QString& name, const QString& phone,
              const QString& text);

    // "发送(F5)": the checks with their messages, then SendSms, and the window closes with OK.
    void send();
    // The gateway took the message sent from this window.
    bool sent() const { return m_sent; }

    // Check, send and log one message: the gateway's content check, the send, and one row of
    // SMS_Record with the result text. True when the gateway took the message.
    static bool SendSms(const QString& number, const QString& text, const QString& kind,
                        const SmsCaller& caller = {});

    QString Sms_lx;
    QLabel* Label_hykh;
    QLabel* Label_hymc;
    QLineEdit* Edit_Tel;
    QLabel* Label_Tel;
    QPlainTextEdit* Memo1;
    QLabel* Label_Count;
    QCheckBox* CheckBox1;
    QPushButton* Button_Send;
    QPushButton* Button_Cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPhoneLabel();
    void showPhoneEdit();
    void countText();

    bool m_sent = false;
};
