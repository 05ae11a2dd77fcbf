/*
 * Supports the entry of a bill line: it prices the item, finds a free line key and removes the
 * commission rows of a key.
 */
#include "client/checkout/LineEntry.h"

#include "client/checkout/PricedLineDialog.h"
#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MoneyEdit.h"

#include <QLineEdit>
#include <cstdlib>

void Select_ServicesMoney(const QString& Card_Name, const QString& S_id, const QString& RQ, int zt,
                          QString& S_bz, zd::Currency& dzl, zd::Currency& S_Price)
{
    S_Price = zd::Currency();
    dzl = zd::Currency(1);
    S_bz = QStringLiteral("无");
    // Other kinds keep the presets and make no server call.
    if (zt != 1 && zt != 2)
        return;
    callServer(ServerCall([&](TServerMethods1Client& server) {
        return zt == 1 ? server.Select_ServicesMoney(Result_Str, Card_Name, S_id, RQ, zt, S_Price, dzl, S_bz)
                       : server.Select_ProductMoney(Result_Str, Card_Name, S_id, RQ, zt, S_Price, dzl, S_bz);
    }));
}

void priceNewLine(PricedLineDialog& dialog, bool walkIn, const QString& cardName, int zt)
{
    QString promotion;
    zd::Currency rate(1);
    zd::Currency price = dialog.dj;
    // The call resets price to 0 first, so after a failure a member's line may open at 0, not at
    // the list price.
    if (!walkIn)
        Select_ServicesMoney(cardName, dialog.AdvEdit1->text(), zd::Clock::now().date().toString(kDateFormat),
                             zt, promotion, rate, price);
    // The price goes in before the rate, because a changed rate reprices: list price 100 at rate
    // 0.80 ends as 80.
    dialog.AdvEdit6->setValue(price);
    dialog.AdvEdit4->setText(promotion);
    dialog.AdvEdit10->setValue(rate);
}

void Delete_Temp_Ygtc(zd::ClientDataSet& CDS, qint64 key)
{
    CDS.first();
    while (CDS.locate(u"ID", key))
        CDS.del();
}

qint64 newLineKey(qint64 tickCount, const QSet<qint64>& taken)
{
    // With 1000 and 1001 taken, a tick count of 1000 gives 1002.
    qint64 key = std::llabs(tickCount);
    while (taken.contains(key))
        ++key;
    return key;
}
