/*
 * Reads the scan payment settings, keeps the two secrets in files of their own and builds a
 * payment gateway from both. Nothing is cached: load(), the key readers and settingsGateway() go
 * back to the files on each call, so a changed setting counts from the next call, while a gateway
 * already built keeps its values. The same jm() is applied when the WeChat key is stored and when
 * it is read.
 */
#include "client/payments/PaySettings.h"

#include "common/Scrambler.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/OwnerOnlyFile.h"
#include "platform/settings/SettingsDir.h"

#include <QFile>

using zd::IniFile;

namespace {

const QString kSection = QString::fromLatin1(kPaySection);
const QString kKeyName = QStringLiteral("Wx_KEYID");

IniFile sysSetup()
{
    return IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
}

// No value means the file could not be opened; an empty file gives empty bytes instead.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

// Missing keys give false or an empty text, except fs with 1 and kh with 10. The two app ids and
// the merchant id pass through jm(); the other texts are taken as stored.
PaySettings PaySettings::load()
{
    const IniFile ini = sysSetup();
    const auto text = [&](const char* key, const QString& fallback = {}) {
        return ini.readString(kSection, QString::fromLatin1(key), fallback);
    };
    const auto flag = [&](const char* key) {
        return ini.readBool(kSection, QString::fromLatin1(key), false);
    };
    PaySettings s;
    s.zfb = flag("Zfb");
    s.zfbzf = flag("Zfbzf");
    s.zfbAppId = jm(text("Zfb_Appid"));
    s.zfbSubject = text("Zfb_subject");
    s.zfbPrivate = text("Zfb_private");
    s.wx = flag("Wx");
    s.wxzf = flag("Wxzf");
    s.wxAppId = jm(text("Wx_APP_ID"));
    s.wxMchId = jm(text("Wx_MCH_ID"));
    s.wxBody = text("Wx_body");
    s.xp = flag("Xp");
    s.printName = text("Print_Name");
    s.qz = flag("Qz");
    s.mdid = text("Mdid");
    s.mdmc = text("Mdmc");
    s.fs = ini.readInteger(kSection, QStringLiteral("fs"), 1);
    s.kh = ini.readInteger(kSection, QStringLiteral("kh"), 10);
    s.serviceUrl = text("Service_Url");
    s.caFile = text("Ca_File");
    return s;
}

bool PaySettings::scans(zd::PayService service) const
{
    // With wx on and wxzf also on, the result is false: the amount is only recorded. A service
    // other than WeChat is judged by the Alipay switches.
    return service == zd::PayService::WeChat ? wx && !wxzf : zfb && !zfbzf;
}

namespace PaySecrets {

QString keyFilePath()
{
    return zd::SettingsDir::filePath(QStringLiteral("MvPay_Key.ini"));
}

QString privateKeyPath()
{
    return zd::SettingsDir::filePath(QStringLiteral("rsa_private_key.pem"));
}

// The separate key file wins, and the shared settings are asked only when it yields nothing. An
// empty entry counts as no key.
std::optional<QByteArray> weChatKey()
{
    QString stored = IniFile(keyFilePath()).readString(kSection, kKeyName);
    if (stored.isEmpty())
        stored = sysSetup().readString(kSection, kKeyName);
    if (stored.isEmpty())
        return std::nullopt;
    return jm(stored).toUtf8();
}

bool hasWeChatKey()
{
    return weChatKey().has_value();
}

bool storeWeChatKey(const QString& key, QString* error)
{
    // The whole file is replaced, so its section and key name must match what weChatKey() reads.
    // Writing comes before the removal below: if it fails, a key in the shared settings is still
    // there to use.
    if (!zd::replaceOwnerOnly(keyFilePath(),
                              "[MvPay]\n" + kKeyName.toLatin1() + '=' + jm(key).toUtf8() + '\n', error))
        return false;
    // The key no longer belongs in the shared settings, where older versions kept it.
    IniFile ini = sysSetup();
    // Shared settings without the old entry are left alone.
    if (ini.valueExists(kSection, kKeyName))
        ini.deleteKey(kSection, kKeyName);
    return true;
}

bool storePrivateKey(const QByteArray& pem, QString* error)
{
    return zd::replaceOwnerOnly(privateKeyPath(), pem, error);
}

std::optional<QByteArray> privateKey()
{
    return readFile(privateKeyPath());
}

} // namespace PaySecrets

// A missing secret does not stop the build: it becomes an empty value, so callers that need to
// know about the key must ask hasWeChatKey() first.
std::unique_ptr<zd::PaymentGateway> settingsGateway()
{
    const PaySettings s = PaySettings::load();
    zd::HttpsPaymentGateway::Config c;
    c.serviceUrl = s.serviceUrl;
    c.caFile = s.caFile;
    // The values are matched by position: WeChat puts its key third and leaves the fourth empty,
    // while Alipay puts its private key fourth and leaves the second and third empty.
    c.weChat = {s.wxAppId, s.wxMchId, PaySecrets::weChatKey().value_or(QByteArray()), {}, s.wxBody};
    c.alipay = {s.zfbAppId, {}, {}, PaySecrets::privateKey().value_or(QByteArray()), s.zfbSubject};
    c.storeId = s.mdid;
    c.storeName = s.mdmc;
    return std::make_unique<zd::HttpsPaymentGateway>(c);
}
