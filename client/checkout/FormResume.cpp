/*
 * Puts a suspended bill back into the form. Saved lines become new service or product rows, saved
 * package uses tick the matching rows already in CDS_Tcxx_Xf, and the totals are recalculated
 * last. The package rows must therefore be loaded before the call.
 */
#include "client/checkout/TF_Consumption_Hyxf.h"

#include "platform/data/ClientDataSet.h"

using namespace Qt::StringLiterals;

void TF_Consumption_Hyxf::resumeSuspended(const zd::ClientDataSet& lines, const zd::ClientDataSet& uses)
{
    for (int r = 0; r < lines.recordCount(); ++r) {
        const zd::RecordRef line = lines.record(r);
        // A zt of 1 is a service; any other value goes to the products, whose field names differ.
        const bool service = line.asInteger(u"zt") == 1;
        zd::ClientDataSet& target = service ? *CDS_Services_Xf : *CDS_Product_Xf;
        const zd::Currency sl = line.asCurrency(u"sl");
        const zd::Currency dj = line.asCurrency(u"dj");
        // The amount is worked out again from price and quantity: 20.00 times 3 gives 60.00.
        const zd::Currency zje = dj * sl.toDouble();
        const bool perPiece = line.asBoolean(u"jfzt");
        const zd::Currency jf = line.asCurrency(u"jf");
        const qint64 key = newKey();
        target.append();
        target.fieldByName(u"ID").setAsInteger(key);
        target.fieldByName(u"T_ID").setAsString(line.asString(u"T_ID"));
        target.fieldByName(service ? u"S_Name" : u"P_Name").setAsString(line.asString(u"name"));
        target.fieldByName(service ? u"S_Price" : u"P_S_Price").setAsCurrency(line.asCurrency(u"price"));
        target.fieldByName(service ? u"S_Jfzt" : u"P_Jfzt").setAsBoolean(perPiece);
        target.fieldByName(service ? u"S_Jf" : u"p_Jf").setAsCurrency(jf);
        target.fieldByName(u"sl").setAsCurrency(sl);
        target.fieldByName(u"dj").setAsCurrency(dj);
        target.fieldByName(u"ZJE").setAsCurrency(zje);
        target.fieldByName(u"tcbz").setAsString(QString());
        // Points and their base amount count only for lines with jfzt set; otherwise both are
        // zero.
        target.fieldByName(u"zjf").setAsCurrency(perPiece ? jf * sl.toDouble() : zd::Currency());
        target.fieldByName(u"tje").setAsCurrency(perPiece ? zje : zd::Currency());
        target.post();
    }
    m_ticking = true;
    for (int r = 0; r < uses.recordCount(); ++r) {
        const zd::RecordRef use = uses.record(r);
        // Uses are stored with zt raised by 3, so zt 4 looks for Package_LX 1. A use without a
        // matching package row is skipped.
        const QVariantList key{use.asString(u"T_ID"), use.asInteger(u"zt") - 3};
        if (!CDS_Tcxx_Xf->locate(QStringList{u"S_ID"_s, u"Package_LX"_s}, key))
            continue;
        // The key set and the row's xzzt flag are updated together so that they agree.
        m_tickedKeys.insert(CDS_Tcxx_Xf->fieldByName(u"ID").asInteger());
        CDS_Tcxx_Xf->edit();
        CDS_Tcxx_Xf->fieldByName(u"xzzt").setAsBoolean(true);
        CDS_Tcxx_Xf->fieldByName(u"Package_XFCS").setAsInteger(qRound(use.asCurrency(u"sl").toDouble()));
        CDS_Tcxx_Xf->post();
    }
    m_ticking = false;
    CDS_Services_Xf->first();
    CDS_Product_Xf->first();
    CDS_Tcxx_Xf->first();
    recalculate();
}
