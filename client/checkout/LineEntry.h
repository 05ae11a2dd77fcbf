#pragma once

#include "platform/data/Currency.h"

#include <QSet>
#include <QString>

class PricedLineDialog;
namespace zd {
class ClientDataSet;
}

// The member price of an item for a card type on a day (zt 1 service, 2 product): the server's
// price, rate and promotion text. Presets 0, 1 and "无" stay where the call did not run; a local
// failure or a refusal is shown in the call layer's words and the values the call left are kept.
void Select_ServicesMoney(const QString& Card_Name, const QString& S_id, const QString& RQ, int zt,
                          QString& S_bz, zd::Currency& dzl, zd::Currency& S_Price);

// Opens the line dialog's price as the line entry does: a walk-in at the list price with rate 1
// and no promotion text, a member at the server's price; a rate other than 1.00 then reprices the
// line as rate x list price.
void priceNewLine(PricedLineDialog& dialog, bool walkIn, const QString& cardName, int zt);

// Removes every commission row of that line key.
void Delete_Temp_Ygtc(zd::ClientDataSet& CDS, qint64 key);

// A line key from the tick count that no key in `taken` has: the next free number after it.
qint64 newLineKey(qint64 tickCount, const QSet<qint64>& taken);
