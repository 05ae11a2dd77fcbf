#include "client/payments/ScanToPay.h"

#include "client/core/WindowKit.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"

namespace {

class NoPaymentLibrary : public ScanToPay
{
public:
    std::optional<CollectedScan> collect(PayChannel, zd::Currency, QWidget*) override
    {
        informationBox(QString::fromUtf8(kPaymentLibraryMissing));
        return std::nullopt;
    }
};

std::unique_ptr<ScanToPay>& installed()
{
    static std::unique_ptr<ScanToPay> scan = std::make_unique<NoPaymentLibrary>();
    return scan;
}

} // namespace

ScanToPay& scanToPay()
{
    return *installed();
}

void setScanToPay(std::unique_ptr<ScanToPay> scan)
{
    installed() = scan ? std::move(scan) : std::make_unique<NoPaymentLibrary>();
}

qsizetype heldScanIndex(const QList<CollectedScan>& held, PayChannel channel, zd::Currency amount)
{
    for (qsizetype i = 0; i < held.size(); ++i)
        if (held[i].channel == channel && held[i].amount == amount)
            return i;
    return -1;
}

bool scanSwitchedOn(PayChannel channel)
{
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
    return ini.readBool(QStringLiteral("MvPay"),
                        channel == PayChannel::WeChat ? QStringLiteral("Wx") : QStringLiteral("Zfb"), false);
}
