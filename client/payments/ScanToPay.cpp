/*
 * Gives the tender code one replaceable object that collects an amount by scan. The default opens
 * the channel's dialog modally and turns its result into a CollectedScan, or nothing when it was
 * cancelled. Two helpers find a collection that is already held and read whether a channel scans
 * at all.
 */
#include "client/payments/ScanToPay.h"

#include "client/payments/TF_WxFk.h"
#include "client/payments/TF_ZfbFk.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/ModalRun.h"

namespace {

// The channel's scan dialog and the payment service behind it.
class DialogScanToPay : public ScanToPay
{
public:
    std::optional<CollectedScan> collect(PayChannel channel, zd::Currency amount, QWidget* parent) override
    {
        std::unique_ptr<ScanPayDialog> dialog;
        if (channel == PayChannel::WeChat)
            dialog = std::make_unique<TF_WxFk>(parent);
        else
            dialog = std::make_unique<TF_ZfbFk>(parent);
        dialog->ssje = amount;
        if (zd::execModal(*dialog) != QDialog::Accepted)
            return std::nullopt;
        // Nothing was charged when scanning is disabled or the amount is 0: no order to link.
        const bool charged = !dialog->scanningDisabled() && !amount.isZero();
        // An accepted amount of 0 still returns a collection, but with an empty order number.
        return CollectedScan{channel, charged ? dialog->orderNo() : QString(), amount};
    }
};

std::unique_ptr<ScanToPay>& installed()
{
    // Built on first use and returned by reference, so that setScanToPay() can swap the owner.
    static std::unique_ptr<ScanToPay> scan = std::make_unique<DialogScanToPay>();
    return scan;
}

} // namespace

ScanToPay& scanToPay()
{
    return *installed();
}

void setScanToPay(std::unique_ptr<ScanToPay> scan)
{
    // The previous object is destroyed here; a reference obtained earlier from scanToPay() must
    // not be used afterwards.
    installed() = scan ? std::move(scan) : std::make_unique<DialogScanToPay>();
}

qsizetype heldScanIndex(const QList<CollectedScan>& held, PayChannel channel, zd::Currency amount)
{
    // The amount must match exactly. With two equal entries the first is returned, and returned
    // again until the caller takes it off the list.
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
