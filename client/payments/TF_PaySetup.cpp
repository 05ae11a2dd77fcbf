/*
 * Edits the settings of both payment channels and of the receipt printer, and can try a channel
 * with a real charge. The constructor builds three tab pages around controls it has already made,
 * then load() fills them from PaySettings. saveSettings() is the shared core: it checks the
 * fields, writes the ini values and then stores the key material. save() closes the dialog after
 * it, while testPay() runs it first and then sends a charge through the same settlePayment() path
 * as the scan dialog.
 */
#include "client/payments/TF_PaySetup.h"

#include "client/core/PrinterList.h"
#include "client/core/WindowKit.h"
#include "client/payments/PayAttemptLog.h"
#include "client/payments/ScanPayDialog.h"
#include "client/payments/ServiceCall.h"
#include "common/Scrambler.h"
#include "platform/devices/PaySignature.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/MoneyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using zd::Currency;
using zd::PayService;

namespace {

// The values are used as tab indexes, 0 to 2, so their order must match the addTab() calls in the
// constructor.
enum Page
{
    AlipayPage,
    WeChatPage,
    PrintPage
};

// Used for the empty checks and for most of the stored values, so a field holding only spaces
// counts as empty.
QString trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed();
}

// The printer entry as the library wants it: after the first " on " when there is one.
QString printerOf(const QString& entry)
{
    // The 4 is the length of " on ". For "Receipt on LPT1" the match is at 7, and mid(11) gives
    // "LPT1".
    const qsizetype on = entry.indexOf(QLatin1String(" on "));
    return on >= 0 ? entry.mid(on + 4) : entry;
}

// The controls belong to the dialog's members and are only placed here; the group's layout makes
// them its children.
QWidget* testArea(zd::MoneyEdit* amount, QLineEdit* code, QPushButton* button)
{
    auto* group = new QGroupBox(QStringLiteral("测试"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("付款金额："), amount);
    auto* row = new QHBoxLayout;
    row->addWidget(code, 1);
    row->addWidget(button);
    form->addRow(QStringLiteral("扫描或输入付款码："), row);
    return group;
}

} // namespace

TF_PaySetup::TF_PaySetup(QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QTabWidget>("PageControl1")),
      CheckBox_Zfb(makeControl<QCheckBox>("CheckBox_Zfb", QStringLiteral("启动支付宝支付功能"))),
      CheckBox_Zfbzf(
          makeControl<QCheckBox>("CheckBox_Zfbzf", QStringLiteral("只使用支付宝结账功能，不启用扫码支付"))),
      AdvEdit_ZfbAppID(makeControl<QLineEdit>("AdvEdit_ZfbAppID")),
      AdvEdit_ZfbSpbt(makeControl<QLineEdit>("AdvEdit_ZfbSpbt")),
      AdvEdit_Zfbsswj(makeControl<QLineEdit>("AdvEdit_Zfbsswj")),
      Button_Zfbsswj(makeControl<QPushButton>("Button_Zfbsswj", QStringLiteral("..."))),
      AdvEdit_ZfbCsje(makeControl<zd::MoneyEdit>("AdvEdit_ZfbCsje")),
      AdvEdit_ZfbCsm(makeControl<QLineEdit>("AdvEdit_ZfbCsm")),
      Button_ZfbCs(makeControl<QPushButton>("Button_ZfbCs", QStringLiteral("测试支付"))),
      CheckBox_Wx(makeControl<QCheckBox>("CheckBox_Wx", QStringLiteral("启动微信支付功能"))),
      CheckBox_WxZf(
          makeControl<QCheckBox>("CheckBox_WxZf", QStringLiteral("只使用微信结账功能，不启用扫码支付"))),
      AdvEdit_APP_ID(makeControl<QLineEdit>("AdvEdit_APP_ID")),
      AdvEdit_Wxspbt(makeControl<QLineEdit>("AdvEdit_Wxspbt")),
      AdvEdit_MCH_ID(makeControl<QLineEdit>("AdvEdit_MCH_ID")),
      AdvEdit_KEYID(makeControl<QLineEdit>("AdvEdit_KEYID")),
      AdvEdit_WxCsje(makeControl<zd::MoneyEdit>("AdvEdit_WxCsje")),
      AdvEdit_WxCsm(makeControl<QLineEdit>("AdvEdit_WxCsm")),
      Button_WxCs(makeControl<QPushButton>("Button_WxCs", QStringLiteral("测试支付"))),
      CheckBox_dyxp(makeControl<QCheckBox>("CheckBox_dyxp", QStringLiteral("支付成功后打印小票"))),
      AdvComboBox_Dyj(makeControl<QComboBox>("AdvComboBox_Dyj")),
      CheckBox_Qz(makeControl<QCheckBox>("CheckBox_Qz", QStringLiteral("自动切纸"))),
      AdvEdit_Mdid(makeControl<QLineEdit>("AdvEdit_Mdid")),
      AdvEdit_Mdmc(makeControl<QLineEdit>("AdvEdit_Mdmc")),
      AdvEdit_Dysl(makeControl<zd::NumberEdit>("AdvEdit_Dysl", 0)),
      AdvEdit_Dykh(makeControl<zd::NumberEdit>("AdvEdit_Dykh", 0)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出(Esc)")))
{
    setObjectName(QStringLiteral("TF_PaySetup"));
    setWindowTitle(QStringLiteral("支付设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The tabs are added in the order of the Page values, which refuse() relies on to open the
    // right one.
    PageControl1->addTab(alipayPage(), QStringLiteral("支付宝授权及配置"));
    PageControl1->addTab(weChatPage(), QStringLiteral("微信授权及配置"));
    PageControl1->addTab(printPage(), QStringLiteral("打印设置"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    setMinimumWidth(520);

    // The path can come only from the stored settings or from chooseKeyFile(), not from typing.
    AdvEdit_Zfbsswj->setReadOnly(true);
    AdvEdit_KEYID->setEchoMode(QLineEdit::Password);
    for (zd::MoneyEdit* amount : {AdvEdit_ZfbCsje, AdvEdit_WxCsje})
        amount->setValue(*Currency::parse(u"0.01"));
    // Push buttons in a dialog are auto-default, so Enter in some field could otherwise press one
    // of these, and two of them charge money.
    for (QPushButton* b : {Button_Zfbsswj, Button_ZfbCs, Button_WxCs})
        b->setAutoDefault(false);
    setWindowKeys(this, {AdvEdit_ZfbAppID, AdvEdit_ZfbSpbt, AdvEdit_Zfbsswj}, {});
    setWindowKeys(this, {AdvEdit_APP_ID, AdvEdit_Wxspbt, AdvEdit_MCH_ID, AdvEdit_KEYID}, {});
    setWindowKeys(this, {AdvEdit_Mdid, AdvEdit_Mdmc, AdvEdit_Dysl, AdvEdit_Dykh}, {});

    connect(Button_Zfbsswj, &QPushButton::clicked, this, &TF_PaySetup::chooseKeyFile);
    connect(Button_ZfbCs, &QPushButton::clicked, this, [this] { testPay(PayService::Alipay); });
    connect(Button_WxCs, &QPushButton::clicked, this, [this] { testPay(PayService::WeChat); });
    // Enter in the code field starts the test, as a scanner that ends its input with Enter does.
    // Going through click() means that a disabled button ignores it.
    connect(AdvEdit_ZfbCsm, &QLineEdit::returnPressed, Button_ZfbCs, &QPushButton::click);
    connect(AdvEdit_WxCsm, &QLineEdit::returnPressed, Button_WxCs, &QPushButton::click);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_PaySetup::save);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_PaySetup::reject);

    // The printer names must be in the list before load(), which selects the kept printer by
    // looking it up there.
    AdvComboBox_Dyj->addItems(receiptPrinterNames());
    load();
    PageControl1->setCurrentIndex(AlipayPage);
}

QWidget* TF_PaySetup::alipayPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("App ID："), AdvEdit_ZfbAppID);
    form->addRow(QStringLiteral("商品标题："), AdvEdit_ZfbSpbt);
    auto* key = new QHBoxLayout;
    key->addWidget(AdvEdit_Zfbsswj, 1);
    key->addWidget(Button_Zfbsswj);
    form->addRow(QStringLiteral("私钥文件："), key);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(CheckBox_Zfb);
    layout->addWidget(CheckBox_Zfbzf);
    layout->addLayout(form);
    layout->addWidget(testArea(AdvEdit_ZfbCsje, AdvEdit_ZfbCsm, Button_ZfbCs));
    layout->addStretch();
    return page;
}

QWidget* TF_PaySetup::weChatPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("公众号ID："), AdvEdit_APP_ID);
    form->addRow(QStringLiteral("商品标题："), AdvEdit_Wxspbt);
    form->addRow(QStringLiteral("商 户 号："), AdvEdit_MCH_ID);
    form->addRow(QStringLiteral("密钥(Key)："), AdvEdit_KEYID);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(CheckBox_Wx);
    layout->addWidget(CheckBox_WxZf);
    layout->addLayout(form);
    layout->addWidget(testArea(AdvEdit_WxCsje, AdvEdit_WxCsm, Button_WxCs));
    layout->addStretch();
    return page;
}

// The count and blank-line rows are passed to the form as layouts without a label, so they span
// both of its columns.
QWidget* TF_PaySetup::printPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("选择打印机："), AdvComboBox_Dyj);
    form->addRow(QString(), CheckBox_Qz);
    form->addRow(QStringLiteral("门店代码："), AdvEdit_Mdid);
    form->addRow(QStringLiteral("门店名称："), AdvEdit_Mdmc);
    const auto between = [](const QString& before, QWidget* field, const QString& after) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(before));
        row->addWidget(field);
        row->addWidget(new QLabel(after));
        row->addStretch();
        return row;
    };
    form->addRow(between(QStringLiteral("打印"), AdvEdit_Dysl, QStringLiteral("张小票")));
    form->addRow(between(QStringLiteral("小票结尾留"), AdvEdit_Dykh, QStringLiteral("行空行")));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(CheckBox_dyxp);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

// A channel's fields are filled only when PaySettings says that channel scans; otherwise they stay
// blank. That loses nothing on saving, because saveSettings() leaves the stored values of a
// channel that does not scan untouched.
void TF_PaySetup::load()
{
    const PaySettings s = PaySettings::load();
    CheckBox_Zfb->setChecked(s.zfb);
    CheckBox_Zfbzf->setChecked(s.zfbzf);
    if (s.scans(PayService::Alipay)) {
        AdvEdit_ZfbAppID->setText(s.zfbAppId);
        AdvEdit_ZfbSpbt->setText(s.zfbSubject);
        AdvEdit_Zfbsswj->setText(s.zfbPrivate);
    }
    CheckBox_Wx->setChecked(s.wx);
    CheckBox_WxZf->setChecked(s.wxzf);
    if (s.scans(PayService::WeChat)) {
        AdvEdit_APP_ID->setText(s.wxAppId);
        AdvEdit_MCH_ID->setText(s.wxMchId);
        AdvEdit_Wxspbt->setText(s.wxBody);
    }
    // The key stays in its file: the field only says whether one is kept.
    if (PaySecrets::hasWeChatKey())
        AdvEdit_KEYID->setPlaceholderText(QStringLiteral("已保存，不修改请留空"));
    CheckBox_dyxp->setChecked(s.xp);
    // Adding items to an empty combo box selects the first one. Clearing the selection makes the
    // user pick a printer, since saveSettings() refuses an index below 0 while receipts are
    // switched on.
    AdvComboBox_Dyj->setCurrentIndex(-1);
    // Starting values for a shop that prints no receipts yet: one copy and ten blank lines at its
    // end. The stored numbers replace them below when receipts are on.
    AdvEdit_Dysl->setValue(1);
    AdvEdit_Dykh->setValue(10);
    if (s.xp) {
        AdvComboBox_Dyj->setCurrentIndex(AdvComboBox_Dyj->findText(s.printName, Qt::MatchExactly));
        CheckBox_Qz->setChecked(s.qz);
        AdvEdit_Mdid->setText(s.mdid);
        AdvEdit_Mdmc->setText(s.mdmc);
        AdvEdit_Dysl->setValue(s.fs);
        AdvEdit_Dykh->setValue(s.kh);
    }
}

void TF_PaySetup::chooseKeyFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), AdvEdit_Zfbsswj->text(),
                                                      QStringLiteral("SSL证书 (*.pem)"));
    // The path is empty when the file dialog was cancelled; the earlier choice then stays.
    if (!path.isEmpty())
        AdvEdit_Zfbsswj->setText(path);
}

// Returns false so that a check can report and leave in one statement. The tab is switched before
// the focus is set, because a field on a hidden page cannot show it.
bool TF_PaySetup::refuse(const QString& text, int page, QWidget* field)
{
    informationBox(text);
    PageControl1->setCurrentIndex(page);
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

// Guards the IDs that are written through jm() and the WeChat key. The item titles are stored as
// plain text and do not pass through here.
bool TF_PaySetup::keepable(const QString& value, const QString& caption, int page, QWidget* field)
{
    if (jmKeeps(value))
        return true;
    return refuse(caption + QStringLiteral("不能超过60个字符，也不能含有控制字符！"), page, field);
}

// All field checks come before the first write, so a refused field leaves the stored settings as
// they were. Returns true only when the ini values and the key material of the scanning channels
// were all stored; in the other cases the user has already been told why.
bool TF_PaySetup::saveSettings()
{
    // A channel needs its credentials only when it is on and not limited to recording. With both
    // boxes ticked this is false: nothing of that channel is checked, and only its two flags are
    // written.
    const bool alipay = CheckBox_Zfb->isChecked() && !CheckBox_Zfbzf->isChecked();
    const bool weChat = CheckBox_Wx->isChecked() && !CheckBox_WxZf->isChecked();
    QByteArray privateKey;
    if (alipay) {
        if (trimmed(AdvEdit_ZfbAppID).isEmpty())
            return refuse(QStringLiteral("支付宝App ID不能为空！"), AlipayPage, AdvEdit_ZfbAppID);
        if (trimmed(AdvEdit_ZfbSpbt).isEmpty())
            return refuse(QStringLiteral("商品标题不能为空！"), AlipayPage, AdvEdit_ZfbSpbt);
        if (trimmed(AdvEdit_Zfbsswj).isEmpty())
            return refuse(QStringLiteral("请选择私钥文件！"), AlipayPage, Button_Zfbsswj);
        if (!keepable(trimmed(AdvEdit_ZfbAppID), QStringLiteral("支付宝App ID"), AlipayPage,
                      AdvEdit_ZfbAppID))
            return false;
        // Trimming serves only the empty check above. The path is opened and stored exactly as
        // chosen, since spaces can be part of a file name.
        QFile file(AdvEdit_Zfbsswj->text());
        if (!file.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("私钥文件无法读取！"), AlipayPage, Button_Zfbsswj);
        privateKey = file.readAll();
        // A trial signature over a fixed text shows whether the key can sign; an empty result
        // means it cannot. The bytes stay in privateKey, so what is stored further down is what
        // was tested here.
        if (zd::privateKeySignature(privateKey, "check").isEmpty())
            return refuse(QStringLiteral("私钥文件不是有效的私钥！"), AlipayPage, Button_Zfbsswj);
    }
    const QString weChatKey = trimmed(AdvEdit_KEYID);
    if (weChat) {
        // A null caption marks the title, which is required but not limited by keepable(). The two
        // loops report a missing entry before an unsuitable one.
        const struct
        {
            QLineEdit* field;
            const char* empty;
            const char* caption;
        } required[] = {{AdvEdit_APP_ID, "公众号ID不能为空！", "公众号ID"},
                        {AdvEdit_Wxspbt, "商品标题不能为空！", nullptr},
                        {AdvEdit_MCH_ID, "商户号不能为空！", "商户号"}};
        for (const auto& r : required)
            if (trimmed(r.field).isEmpty())
                return refuse(QString::fromUtf8(r.empty), WeChatPage, r.field);
        // An empty key field is fine when a key is already stored; it then means "keep that one".
        if (weChatKey.isEmpty() && !PaySecrets::hasWeChatKey())
            return refuse(QStringLiteral("密钥不能为空！"), WeChatPage, AdvEdit_KEYID);
        for (const auto& r : required)
            if (r.caption && !keepable(trimmed(r.field), QString::fromUtf8(r.caption), WeChatPage, r.field))
                return false;
        if (!keepable(weChatKey, QStringLiteral("密钥"), WeChatPage, AdvEdit_KEYID))
            return false;
    }
    if (CheckBox_dyxp->isChecked() && AdvComboBox_Dyj->currentIndex() < 0)
        return refuse(QStringLiteral("请选择打印机！"), PrintPage, AdvComboBox_Dyj);

    zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
    const QString section = QString::fromLatin1(kPaySection);
    bool written = true;
    const auto text = [&](const char* key, const QString& value) {
        // The write stands left of && so that it runs even after an earlier one failed. With the
        // operands swapped, the first failure would skip every later write.
        written = ini.writeString(section, QString::fromLatin1(key), value) && written;
    };
    const auto flag = [&](const char* key, bool value) {
        written = ini.writeBool(section, QString::fromLatin1(key), value) && written;
    };
    flag("Zfb", CheckBox_Zfb->isChecked());
    flag("Zfbzf", CheckBox_Zfbzf->isChecked());
    // Written only while the channel scans, so switching it off keeps its stored ID, title and key
    // path.
    if (alipay) {
        text("Zfb_Appid", jm(trimmed(AdvEdit_ZfbAppID)));
        text("Zfb_subject", trimmed(AdvEdit_ZfbSpbt));
        text("Zfb_private", AdvEdit_Zfbsswj->text());
    }
    flag("Wx", CheckBox_Wx->isChecked());
    flag("WxZf", CheckBox_WxZf->isChecked());
    if (weChat) {
        text("Wx_APP_ID", jm(trimmed(AdvEdit_APP_ID)));
        text("Wx_MCH_ID", jm(trimmed(AdvEdit_MCH_ID)));
        text("Wx_body", trimmed(AdvEdit_Wxspbt));
    }
    flag("Xp", CheckBox_dyxp->isChecked());
    // The printer details follow the same rule: with receipts off only the flag changes.
    if (CheckBox_dyxp->isChecked()) {
        text("Print_Name", printerOf(AdvComboBox_Dyj->currentText()));
        flag("Qz", CheckBox_Qz->isChecked());
        text("Mdid", trimmed(AdvEdit_Mdid));
        text("Mdmc", trimmed(AdvEdit_Mdmc));
        written = ini.writeInteger(section, QStringLiteral("fs"), AdvEdit_Dysl->intValue()) && written;
        written = ini.writeInteger(section, QStringLiteral("kh"), AdvEdit_Dykh->intValue()) && written;
    }
    // Failed ini writes end the save here, before any key material is replaced.
    if (!written) {
        informationBox(QStringLiteral("保存失败：") + ini.errorString());
        return false;
    }
    QString error;
    if (alipay && !PaySecrets::storePrivateKey(privateKey, &error)) {
        informationBox(QStringLiteral("私钥文件复制失败：") + error);
        return false;
    }
    // The kept key is stored again too, which moves an older one out of the shared settings.
    const QString keptKey =
        weChatKey.isEmpty() ? QString::fromUtf8(PaySecrets::weChatKey().value_or(QByteArray())) : weChatKey;
    if (weChat) {
        if (!PaySecrets::storeWeChatKey(keptKey, &error)) {
            informationBox(QStringLiteral("密钥保存失败：") + error);
            return false;
        }
        // testPay() leaves the dialog open after saving. With the field empty again, the next save
        // keeps the stored key instead of taking typed text, and the key no longer sits in the
        // window.
        AdvEdit_KEYID->clear();
        AdvEdit_KEYID->setPlaceholderText(QStringLiteral("已保存，不修改请留空"));
    }
    return true;
}

bool TF_PaySetup::save()
{
    // On failure the dialog stays open, so the entries can be corrected and saved again.
    if (!saveSettings())
        return false;
    informationBox(QStringLiteral("保存完成！"));
    accept();
    return true;
}

// Sends a real charge for the test amount. The settings are saved first because the gateway is
// obtained from them, and they stay saved even when the test then stops. Since saveSettings()
// checks every page, a gap in the other channel or in the printer choice also stops the test.
void TF_PaySetup::testPay(PayService service)
{
    const bool alipay = service == PayService::Alipay;
    zd::MoneyEdit* amountField = alipay ? AdvEdit_ZfbCsje : AdvEdit_WxCsje;
    QLineEdit* codeField = alipay ? AdvEdit_ZfbCsm : AdvEdit_WxCsm;
    if (!saveSettings())
        return;
    amountField->fillEmpty();
    const Currency amount = amountField->value();
    // Zero and negative amounts are both turned away before an order number is made.
    if (amount <= Currency()) {
        informationBox(QStringLiteral("请输入正确的测试金额！"));
        amountField->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString code = codeField->text().trimmed();
    if (code.isEmpty()) {
        informationBox(QStringLiteral("请输入或扫描支付码！"));
        codeField->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Each test gets an order number of its own: "FB", the time and four digits, 20 characters in
    // all.
    const QString orderNo = newOrderNo(QStringLiteral("FB"));
    // settlePayment() runs an event loop while it waits, so the whole dialog is disabled to keep a
    // second test from starting. Each way out below has to enable it again.
    setEnabled(false);
    PayAttemptLog log;
    // As in the scan dialog, nothing is charged unless the attempt could be logged first.
    if (!log.start(service, orderNo, amount)) {
        setEnabled(true);
        return;
    }
    const std::unique_ptr<zd::PaymentGateway> gateway = settingsGateway();
    // "admin" stands where the scan dialog passes the user name. The true asks for a charge; the
    // queries that follow an unknown answer happen inside settlePayment().
    const zd::PayAnswer answer = settlePayment(
        *gateway, {service, code, orderNo, QStringLiteral("admin"), zd::fenOf(amount)}, true, log);
    // settlePayment() has logged the earlier unknown answers but not the one it returns.
    log.record(answer.outcome, answer.message);
    // Enabled before the message and the focus call, because a disabled field cannot take the
    // focus.
    setEnabled(true);
    switch (answer.outcome) {
    case zd::PayOutcome::Paid:
        informationBox(QStringLiteral("支付成功！"));
        break;
    case zd::PayOutcome::Declined:
    case zd::PayOutcome::Error:
        informationBox(payMessage(QStringLiteral("支付失败！"), answer.message));
        break;
    // No state is kept for a later query, and pressing the button again makes a new order. The
    // message therefore shows the order number, the only handle on this payment.
    case zd::PayOutcome::Unknown:
        informationBox(payMessage(QStringLiteral("支付结果尚未确认！"), answer.message) +
                       QStringLiteral("\n订单号：") + orderNo);
        break;
    }
    codeField->setFocus(Qt::OtherFocusReason);
}
