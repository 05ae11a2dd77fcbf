/*
 * Supplies the building blocks the stock windows share: two empty data sets with fixed fields, the
 * filling of a branch list and a category list, and the product query. The two lists work on boxes
 * the caller owns. The text chosen in the category list can go straight into the product query,
 * because both compare with the same kAllProducts text.
 */
#include "client/stock_reports/StockDocument.h"

#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

void prepareDocument(zd::ClientDataSet& header, zd::ClientDataSet& lines)
{
    // Closing and dropping the old field definitions first lets the same two data sets be prepared
    // again without doubled fields or leftover rows.
    header.close();
    header.clearFieldDefs();
    header.addFieldDef(u"zt"_s, zd::FieldType::Integer);
    header.addFieldDef(u"U_Name"_s, zd::FieldType::String, 50);
    header.addFieldDef(u"dw_id"_s, zd::FieldType::String, 20);
    header.createDataSet();
    lines.close();
    lines.clearFieldDefs();
    lines.addFieldDef(u"p_id"_s, zd::FieldType::String, 50);
    lines.addFieldDef(u"p_Name"_s, zd::FieldType::String, 100);
    lines.addFieldDef(u"dj"_s, zd::FieldType::Currency);
    lines.addFieldDef(u"sl"_s, zd::FieldType::Float);
    lines.addFieldDef(u"zje"_s, zd::FieldType::Currency);
    lines.addFieldDef(u"Chain_Name"_s, zd::FieldType::String, 100);
    lines.addFieldDef(u"p_Unit"_s, zd::FieldType::String, 50);
    lines.addFieldDef(u"Product_Lb"_s, zd::FieldType::String, 50);
    lines.addFieldDef(u"Chain_ID"_s, zd::FieldType::String, 20);
    lines.createDataSet();
}

void chooseOwnBranch(QComboBox* box)
{
    if (Chain_ID != u"01"_s) {
        // findText gives -1 for a missing name, which both clears the choice and leaves the box
        // enabled.
        const int own = box->findText(Chain_Name);
        box->setCurrentIndex(own);
        box->setEnabled(own < 0);
    } else {
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    }
}

void loadProductCategoryNames(QComboBox* box)
{
    zd::ClientDataSet names;
    // A failed select returns before the clear, so the box keeps the items it had.
    if (!Select_SQL(u"select NoteName from Product_Lb where Product_Lb<>'0'"_s, names))
        return;
    box->clear();
    box->addItem(kAllProducts);
    for (names.first(); !names.eof(); names.next())
        box->addItem(names.fieldByName(u"NoteName").asString());
    box->setCurrentIndex(0);
}

QString stockProductSql(const QString& category, const QString& search)
{
    // The inner join drops a product whose category has no row in Product_Lb.
    QString sql = u"select a.p_id,a.p_Name,a.p_Unit,a.P_P_Price,a.ZJ_Price,a.P_S_Price,a.Product_Lb,a.p_Bz,"
                  "a.P_Name_Code,a.p_tm,a.P_Specification,b.NoteName from Product a inner join Product_Lb b "
                  "on a.Product_Lb=b.Child_Num "
                  "where a.p_zt=0"_s;
    if (category != kAllProducts)
        sql += u" and b.NoteName="_s + QuotedStr(category);
    if (!search.trimmed().isEmpty())
        sql += u" and ("_s + containsSql(u"a.p_id"_s, search) + u" or "_s +
               containsSql(u"a.p_Name"_s, search) + u" or "_s + containsSql(u"a.P_Name_Code"_s, search) +
               u" or "_s + containsSql(u"a.p_tm"_s, search) + u')';
    return sql;
}
