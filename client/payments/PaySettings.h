#pragma once

#include "platform/devices/PaymentGateway.h"

#include <QString>
#include <memory>
#include <optional>

// "SysSetup.ini" [MvPay]: the switches, identifiers (stored scrambled), goods titles and receipt
// settings of both scan-to-pay channels, and where the payment service is. The secrets are not
// here: the WeChat API key and the Alipay private key live in files of their own that only the
// owner may read (PaySecrets).
struct PaySettings
{
    bool zfb = false;   // Zfb
    bool zfbzf = false; // Zfbzf: Alipay amounts are recorded without scanning
    QString zfbAppId;   // Zfb_Appid
    QString zfbSubject; // Zfb_subject
    QString zfbPrivate; // Zfb_private: the key file the operator chose
    bool wx = false;    // Wx
    bool wxzf = false;  // WxZf
    QString wxAppId;    // Wx_APP_ID
    QString wxMchId;    // Wx_MCH_ID
    QString wxBody;     // Wx_body
    bool xp = false;    // Xp: a receipt after a payment
    QString printName;  // Print_Name
    bool qz = false;    // Qz: cut the paper
    QString mdid;       // Mdid
    QString mdmc;       // Mdmc
    int fs = 1;         // fs: receipt copies
    int kh = 10;        // kh: blank lines at the end
    QString serviceUrl; // Service_Url: the payment service, "https://host:port"
    QString caFile;     // Ca_File: the CA certificates the service must chain to (empty: the system's)

    // Every key as stored now (identifiers unscrambled).
    static PaySettings load();
    // Whether amounts of that channel are taken by scanning: switched on and not "only record".
    bool scans(zd::PayService service) const;
};

inline constexpr char kPaySection[] = "MvPay";
inline constexpr char kDefaultGoodsTitle[] = "Sunavel软件消费";

// The payment secrets beside the settings, each in a file of mode 0600: the WeChat API key
// (scrambled, in "MvPay_Key.ini") and the copy of the Alipay private key ("rsa_private_key.pem").
namespace PaySecrets {
QString keyFilePath();
QString privateKeyPath();
// The stored WeChat API key; an older [MvPay] Wx_KEYID is still read until the next save.
std::optional<QByteArray> weChatKey();
bool hasWeChatKey();
// Replaces the stored key; false with the reason when the file cannot be written.
bool storeWeChatKey(const QString& key, QString* error);
// Replaces the private key copy with those bytes; false with the reason.
bool storePrivateKey(const QByteArray& pem, QString* error);
std::optional<QByteArray> privateKey();
} // namespace PaySecrets

// The payment service as the settings and the secrets describe it.
std::unique_ptr<zd::PaymentGateway> settingsGateway();
