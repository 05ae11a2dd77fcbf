#pragma once

#include "client/payments/PaySettings.h"
#include "platform/devices/PaymentGateway.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace zd {
class MoneyEdit;
class NumberEdit;
} // namespace zd

// "支付设置": the switches, identifiers, goods titles and receipt settings of both scan-to-pay
// channels in [MvPay], the private key's copy, and a test payment per channel. The WeChat API key
// is never shown again once stored: an empty key field keeps it.
class TF_PaySetup : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PaySetup(QWidget* parent = nullptr);

    // "保存": the checks, then the settings; "保存完成！" and OK. False when a check failed or a
    // file could not be written, and then the settings are as they were.
    bool save();
    // The checks and the writes that "保存" and both test payments share.
    bool saveSettings();
    // "测试支付" of a page.
    void testPay(zd::PayService service);

    QTabWidget* PageControl1;
    // Alipay page.
    QCheckBox* CheckBox_Zfb;
    QCheckBox* CheckBox_Zfbzf;
    QLineEdit* AdvEdit_ZfbAppID;
    QLineEdit* AdvEdit_ZfbSpbt;
    QLineEdit* AdvEdit_Zfbsswj;
    QPushButton* Button_Zfbsswj;
    zd::MoneyEdit* AdvEdit_ZfbCsje;
    QLineEdit* AdvEdit_ZfbCsm;
    QPushButton* Button_ZfbCs;
    // WeChat page.
    QCheckBox* CheckBox_Wx;
    QCheckBox* CheckBox_WxZf;
    QLineEdit* AdvEdit_APP_ID;
    QLineEdit* AdvEdit_Wxspbt;
    QLineEdit* AdvEdit_MCH_ID;
    QLineEdit* AdvEdit_KEYID;
    zd::MoneyEdit* AdvEdit_WxCsje;
    QLineEdit* AdvEdit_WxCsm;
    QPushButton* Button_WxCs;
    // Print page.
    QCheckBox* CheckBox_dyxp;
    QComboBox* AdvComboBox_Dyj;
    QCheckBox* CheckBox_Qz;
    QLineEdit* AdvEdit_Mdid;
    QLineEdit* AdvEdit_Mdmc;
    zd::NumberEdit* AdvEdit_Dysl;
    zd::NumberEdit* AdvEdit_Dykh;

    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    QWidget* alipayPage();
    QWidget* weChatPage();
    QWidget* printPage();
    void load();
    void chooseKeyFile();
    // The message of a failed check, the page in front and the focus in the field; false.
    bool refuse(const QString& text, int page, QWidget* field);
    // An identifier the scrambler must keep: false with its message when it cannot.
    bool keepable(const QString& value, const QString& caption, int page, QWidget* field);
};
