/*
 * Describes the two kinds of scheme, promotions per card type and commissions per staff category,
 * and builds the SQL and the values that depend on them. Each configuration is filled once and
 * handed out as a shared constant. itemSql lists the items a scheme can be set for, detailSql
 * reads an item's stored scheme with its targets, fallbackSql gives the same columns with no
 * benefit set, and outcome turns a type and an entered value into factor, money and note. The type
 * numbers 0, 1 and 2, the column aliases and the field names have to agree in all of them.
 */
#include "client/masterdata/SchemeConfig.h"

#include "client/core/U_Public.h"
#include "client/masterdata/MasterList.h"

namespace {

using zd::FieldType;

// Takes the column by value and returns the changed copy, so it can wrap listColumn inside an
// initialiser list. Without a text the column keeps the footer text it had.
zd::GridColumn footed(zd::GridColumn c, zd::FooterKind kind, const char* text = nullptr)
{
    c.footerKind = kind;
    if (text)
        c.footerText = QString::fromUtf8(text);
    return c;
}

// The caption of a stored type, the default for items without a row.
QString typeCaseSql(const QString& column, const QStringList& captions)
{
    // A target without a stored scheme has null from the left join; isnull makes it 0, which falls
    // to the else branch and gives captions[0], as does any number other than 1 and 2. The list
    // needs at least three entries. For type 2 the result is captions[2].
    return QStringLiteral("case isnull(") + column + QStringLiteral(",0) when 1 then ") +
           QuotedStr(captions.at(1)) + QStringLiteral(" when 2 then ") + QuotedStr(captions.at(2)) +
           QStringLiteral(" else ") + QuotedStr(captions.at(0)) + QStringLiteral(" end");
}

// The values are given by position and must follow the member order of SchemeItemKind; two swapped
// strings would still compile and put a column name in the wrong place. Both schemes read the same
// table and differ in the settings title and the scope choices: a promotion can cover this item,
// all services or one category, with %1 as the place of the category, while a commission offers
// only all services.
SchemeItemKind serviceKind(bool promotions)
{
    return {1,
            QStringLiteral("服务项目"),
            QStringLiteral("Services"),
            QStringLiteral("S_ID"),
            QStringLiteral("S_Name"),
            QStringLiteral("S_Name_Code"),
            QStringLiteral("S_Price"),
            QStringLiteral("S_Bz"),
            QStringLiteral("S_zt"),
            QStringLiteral("Services_Lb"),
            QStringLiteral("Services_Lb"),
            QStringLiteral("服务项目"),
            QStringLiteral("项目编号："),
            QStringLiteral("项目名称："),
            promotions ? QStringLiteral("促销设置")
                       : QStringLiteral("提成设置(该提成是员工服务该项目的提成)"),
            promotions ? QStringList{QStringLiteral("该方案只针对本项目"),
                                     QStringLiteral("所有服务项目都按照该方案促销"),
                                     QStringLiteral("所有“%1”类都按照该方案促销")}
                       : QStringList{QStringLiteral("所有服务项目都按照该方案提成")}};
}

// Built like serviceKind, with number 2 in both schemes. The category choice among the promotion
// scopes relies on products having a category column.
SchemeItemKind productKind(bool promotions)
{
    return {
        2,
        QStringLiteral("产品"),
        QStringLiteral("Product"),
        QStringLiteral("P_ID"),
        QStringLiteral("P_Name"),
        QStringLiteral("P_Name_Code"),
        QStringLiteral("P_S_Price"),
        QStringLiteral("P_BZ"),
        QStringLiteral("P_ZT"),
        QStringLiteral("Product_Lb"),
        QStringLiteral("Product_Lb"),
        QStringLiteral("产品信息"),
        QStringLiteral("产品编号："),
        QStringLiteral("产品名称："),
        promotions ? QStringLiteral("促销设置") : QStringLiteral("提成设置(该提成是员工销售该产品的提成)"),
        promotions
            ? QStringList{QStringLiteral("该方案只针对本产品"), QStringLiteral("所有产品都按照该方案促销"),
                          QStringLiteral("所有“%1”类都按照该方案促销")}
            : QStringList{QStringLiteral("所有产品都按照该方案提成")}};
}

// The number depends on the scheme: 3 for promotions, but 4 for commissions, where cardKind
// already has 3. A stored zt therefore means something only together with its scheme. Packages
// have no category, so both category members are empty and there is no scope choice by category.
SchemeItemKind packageKind(bool promotions)
{
    return {
        promotions ? 3 : 4,
        QStringLiteral("套餐"),
        QStringLiteral("Package"),
        QStringLiteral("Package_ID"),
        QStringLiteral("Package_Name"),
        QStringLiteral("Package_Name_Code"),
        QStringLiteral("Package_Price"),
        QStringLiteral("Package_bz"),
        QStringLiteral("Package_zt"),
        {},
        {},
        QStringLiteral("套餐信息"),
        QStringLiteral("套餐编号："),
        QStringLiteral("套餐名称："),
        promotions ? QStringLiteral("促销设置") : QStringLiteral("提成设置(该提成是员工销售该套餐的提成)"),
        promotions
            ? QStringList{QStringLiteral("该方案只针对本套餐"), QStringLiteral("所有套餐都按照该方案促销")}
            : QStringList{QStringLiteral("所有套餐都按照该方案提成")}};
}

// Cards are items only in the commission scheme; in promotions the card types are the targets that
// get the discount. The item code is the table's id column, and there is no category.
SchemeItemKind cardKind()
{
    return {3,
            QStringLiteral("会员卡"),
            QStringLiteral("Card_Type"),
            QStringLiteral("id"),
            QStringLiteral("Card_Name"),
            QStringLiteral("Card_Name_Code"),
            QStringLiteral("Card_Price"),
            QStringLiteral("Card_BZ"),
            QStringLiteral("Card_zt"),
            {},
            {},
            QStringLiteral("会员卡信息"),
            QStringLiteral("会员卡编号："),
            QStringLiteral("会员卡名称："),
            QStringLiteral("提成设置(该提成是员工销售该会员卡的提成)"),
            {QStringLiteral("所有会员卡都按照该方案提成")}};
}

// The field names set here must match the aliases in detailSql and fallbackSql, since the grid
// columns and the role fields such as typeField refer to those result columns by name.
SchemeConfig makePromotions()
{
    SchemeConfig c;
    c.promotions = true;
    c.windowName = QStringLiteral("F_B_Promotions");
    c.windowCaption = QStringLiteral("促销方案");
    c.pageCaption = QStringLiteral("促销方案设置");
    c.statusText = QStringLiteral("F2-设置促销方案 Esc-退出");
    c.queryOnOpen = true;
    c.queryPage = true;
    // itemSql joins its parts in this order, so unsorted results tend to follow it; the numbers 1,
    // 2 and 3 are distinct, which lets zt pick out one kind.
    c.kinds = {serviceKind(true), productKind(true), packageKind(true)};
    c.detailTitle = QStringLiteral("促销方案明细");
    c.detailColumns = {footed(listColumn("C_Name", "会员卡类型", 120), zd::FooterKind::Text, "记录数："),
                       listColumn("Promotions_Type_BZ", "优惠方式", 120),
                       listColumn("Promotions_dzl", "优惠折扣", 80, "0.###"),
                       listColumn("Promotions_Money", "优惠售价", 90, "0.00"),
                       listColumn("Promotions_bz", "促销说明", 300)};
    c.targetField = QStringLiteral("C_Name");
    // A promotion row is tied to its card type by id, and the name is for display. The commission
    // scheme leaves this field unset because its rows are tied to the staff category by name.
    c.targetIdField = QStringLiteral("C_ID");
    c.typeField = QStringLiteral("Promotions_Type");
    c.factorField = QStringLiteral("Promotions_dzl");
    c.moneyField = QStringLiteral("Promotions_Money");
    c.noteField = QStringLiteral("Promotions_bz");
    c.captionField = QStringLiteral("Promotions_Type_BZ");
    c.perTargetField = QStringLiteral("Promotions_zt");
    // The last value is the size of a String field and 0 for the others. The validity dates are
    // held as text, in line with detailSql, which gives an empty string where no date is stored.
    c.headerFields = {{QStringLiteral("Save_zt"), FieldType::Integer, 0},
                      {QStringLiteral("zt"), FieldType::Integer, 0},
                      {QStringLiteral("t_id"), FieldType::String, 20},
                      {QStringLiteral("Promotions_zt"), FieldType::Integer, 0},
                      {QStringLiteral("Promotions_Type"), FieldType::Integer, 0},
                      {QStringLiteral("Promotions_dzl"), FieldType::Float, 0},
                      {QStringLiteral("Promotions_Money"), FieldType::Float, 0},
                      {QStringLiteral("Promotions_bz"), FieldType::String, 200},
                      {QStringLiteral("Date_Begin"), FieldType::String, 20},
                      {QStringLiteral("Date_End"), FieldType::String, 20}};
    c.rowFields = {{QStringLiteral("C_Name"), FieldType::String, 50},
                   {QStringLiteral("Promotions_Type_BZ"), FieldType::String, 50},
                   {QStringLiteral("Promotions_dzl"), FieldType::Float, 0},
                   {QStringLiteral("Promotions_Money"), FieldType::Currency, 0},
                   {QStringLiteral("C_ID"), FieldType::String, 20},
                   {QStringLiteral("Promotions_bz"), FieldType::String, 100},
                   {QStringLiteral("Promotions_Type"), FieldType::String, 50}};
    c.rowColumns = countedColumns({listColumn("C_Name", "会员卡类型", 120),
                                   listColumn("Promotions_Type_BZ", "优惠方式", 120),
                                   listColumn("Promotions_dzl", "优惠折扣", 80, "0.###"),
                                   listColumn("Promotions_Money", "优惠售价", 90, "0.00")});
    // Takes back the row count that countedColumns puts under the second column, so the footers
    // come out as in detailColumns, with text under the first column only.
    c.rowColumns[1].footerKind = zd::FooterKind::None;
    c.rowColumns[0].footerKind = zd::FooterKind::Text;
    c.editorName = QStringLiteral("F_B_Promotions_Add");
    c.editorCaption = QStringLiteral("促销方案设置");
    c.unifiedCaption = QStringLiteral("所有会员类型统一优惠");
    c.perTargetCaption = QStringLiteral("指定会员类型优惠");
    c.typeLabel = QStringLiteral("促销方式：");
    // The position in the list is the type number: 0 for none, 1 for a factor, 2 for a fixed
    // amount. hints and units below use the same order, and detailSql takes its captions for
    // stored types from this list, so a reordering would mislabel stored rows.
    c.typeCaptions = {QStringLiteral("不优惠"), QStringLiteral("按折扣率优惠"),
                      QStringLiteral("按固定售价优惠")};
    c.hints = {QStringLiteral("提示说明：所有会员卡类型没有优惠"),
               QStringLiteral("提示说明：所有会员卡按照设定的折扣率优惠"),
               QStringLiteral("提示说明：所有会员卡按照设定的固定售价优惠")};
    c.units = {QString(), QStringLiteral("折"), QStringLiteral("元")};
    c.typeChangeSetsValue = true;
    // The promotion factor is a multiplier of the price: 1 is the full price and 0.8 leaves 80
    // percent. Anything above 1 would raise the price.
    c.factorAtMostOne = true;
    // Goes with Date_Begin and Date_End in headerFields and in the promotion queries; the
    // commission scheme has neither.
    c.validity = true;
    c.rowDialogName = QStringLiteral("F_yhsz");
    c.rowDialogCaption = QStringLiteral("优惠设置");
    c.rowTypeLabel = QStringLiteral("优惠方式：");
    c.noneKeepsRow = true;
    // A pointer to member lets shared code call the server method of either scheme, which requires
    // both methods to have the same signature.
    c.method = &TServerMethods1Client::Update_Promotions;
    return c;
}

// Sets the same members as makePromotions apart from targetIdField, with the names of the
// commission columns, so code working from a SchemeConfig can handle both schemes through the role
// fields.
SchemeConfig makeCommission()
{
    SchemeConfig c;
    c.promotions = false;
    c.windowName = QStringLiteral("F_B_Deduct_Program");
    c.windowCaption = QStringLiteral("提成方案");
    c.pageCaption = QStringLiteral("提成方案设置");
    c.statusText = QStringLiteral("F2-设置提成 Esc-退出");
    c.queryOnOpen = false;
    c.queryPage = false;
    // Cards come before packages, in step with their numbers 3 and 4 in this scheme.
    c.kinds = {serviceKind(false), productKind(false), cardKind(), packageKind(false)};
    c.detailTitle = QStringLiteral("提成方案明细");
    c.detailColumns = {footed(listColumn("Staff_LB", "员工类别", 120), zd::FooterKind::Text, "记录数："),
                       listColumn("Deduct_Type_bz", "提成方式", 120),
                       listColumn("Deduct_Proportion", "提成比例(%)", 90, "0.###"),
                       listColumn("Deduct_Money", "提成金额", 90, "0.00"),
                       listColumn("Deduct_bz", "提成说明", 300)};
    c.targetField = QStringLiteral("Staff_LB");
    c.typeField = QStringLiteral("Deduct_Type");
    c.factorField = QStringLiteral("Deduct_Proportion");
    c.moneyField = QStringLiteral("Deduct_Money");
    c.noteField = QStringLiteral("Deduct_bz");
    c.captionField = QStringLiteral("Deduct_Type_bz");
    c.perTargetField = QStringLiteral("Deduct_zt");
    c.headerFields = {{QStringLiteral("Save_zt"), FieldType::Boolean, 0},
                      {QStringLiteral("zt"), FieldType::Integer, 0},
                      {QStringLiteral("t_id"), FieldType::String, 20},
                      {QStringLiteral("Deduct_zt"), FieldType::Integer, 0},
                      {QStringLiteral("Deduct_Type"), FieldType::Integer, 0},
                      {QStringLiteral("Deduct_Proportion"), FieldType::Float, 0},
                      {QStringLiteral("Deduct_Money"), FieldType::Float, 0},
                      {QStringLiteral("Deduct_bz"), FieldType::String, 200}};
    c.rowFields = {{QStringLiteral("Staff_LB"), FieldType::String, 50},
                   {QStringLiteral("Deduct_Type"), FieldType::Integer, 0},
                   {QStringLiteral("Deduct_Proportion"), FieldType::Float, 0},
                   {QStringLiteral("Deduct_Money"), FieldType::Currency, 0},
                   {QStringLiteral("Deduct_bz"), FieldType::String, 100},
                   {QStringLiteral("Deduct_Type_bz"), FieldType::String, 100}};
    c.rowColumns = {footed(listColumn("Staff_LB", "员工类别", 120), zd::FooterKind::Text, "记录数："),
                    listColumn("Deduct_Type_bz", "提成方式", 120),
                    listColumn("Deduct_Proportion", "提成比例(%)", 90, "0.###"),
                    listColumn("Deduct_Money", "提成金额", 90, "0.00")};
    c.editorName = QStringLiteral("F_B_Deduct_Program_Add");
    c.editorCaption = QStringLiteral("提成方案设置");
    c.unifiedCaption = QStringLiteral("所有员工统一提成");
    c.perTargetCaption = QStringLiteral("指定员工类别提成");
    c.typeLabel = QStringLiteral("提成方式：");
    // Ordered by type number, as are hints and units. The (%) here is for the choice of type only:
    // detailSql spells out its own captions without it for the stored rows.
    c.typeCaptions = {QStringLiteral("不提成"), QStringLiteral("按比例提成(%)"),
                      QStringLiteral("按固定金额提成")};
    c.hints = {QStringLiteral("提示说明：所有员工没有提成"),
               QStringLiteral("提示说明：所有员工按照设定的百分比提成"),
               QStringLiteral("提示说明：所有员工按照设定的固定金额提成")};
    c.units = {QString(), QStringLiteral("%"), QStringLiteral("元")};
    c.typeChangeSetsValue = false;
    // The commission factor is a percentage, so 5 means 5 percent and values above 1 are normal;
    // outcome divides by 100 to match.
    c.factorAtMostOne = false;
    c.validity = false;
    c.rowDialogName = QStringLiteral("F_tcsz");
    c.rowDialogCaption = QStringLiteral("提成设置");
    c.rowTypeLabel = QStringLiteral("提成方式：");
    c.noneKeepsRow = false;
    c.method = &TServerMethods1Client::Update_Deduct_Program;
    return c;
}

} // namespace

// The left join gives a row for every card type or staff category, whether or not the item has a
// stored scheme for it. Missing values become those of type 0, so the reader of the result meets
// no null in the type, factor, money and per-target columns.
QString SchemeConfig::detailSql(int zt, const QString& code) const
{
    // These conditions extend the join's on clause. In a where clause they would drop each target
    // without a stored scheme, and the left join would act like an inner one.
    const QString on =
        QStringLiteral(" and b.zt=") + QString::number(zt) + QStringLiteral(" and b.T_ID=") + QuotedStr(code);
    // A missing factor becomes 1, which leaves a price unchanged when multiplied. For type 0 the
    // note is replaced by the fixed text, even when a note is stored.
    if (promotions)
        return QStringLiteral("select a.id as C_ID,a.Card_Name as C_Name,") +
               typeCaseSql(QStringLiteral("b.Promotions_Type"), typeCaptions) +
               QStringLiteral(
                   " as Promotions_Type_BZ,isnull(b.Promotions_dzl,1) as Promotions_dzl,"
                   "isnull(b.Promotions_Money,0) as Promotions_Money,"
                   "case when isnull(b.Promotions_Type,0)=0 then '不优惠' else b.Promotions_bz end "
                   "as Promotions_bz,isnull(b.Promotions_zt,0) as Promotions_zt,"
                   "isnull(b.Promotions_Type,0) as Promotions_Type,isnull(b.Date_Begin,'') as Date_Begin,"
                   "isnull(b.Date_End,'') as Date_End from Card_Type a left join Promotions b on "
                   "b.C_ID=a.id") +
               on + QStringLiteral(" order by a.id");
    // Here a missing factor becomes 0, because a commission of 0 percent is the neutral value.
    // Targets are matched by category name, not by id.
    return QStringLiteral("select a.Staff_LB as Staff_LB,") +
           typeCaseSql(
               QStringLiteral("b.Deduct_Type"),
               {QStringLiteral("不提成"), QStringLiteral("按比例提成"), QStringLiteral("按固定金额提成")}) +
           QStringLiteral(
               " as Deduct_Type_bz,isnull(b.Deduct_Proportion,0) as Deduct_Proportion,"
               "isnull(b.Deduct_Money,0) as Deduct_Money,"
               "case when isnull(b.Deduct_Type,0)=0 then '不提成' else b.Deduct_bz end as Deduct_bz,"
               "isnull(b.Deduct_zt,0) as Deduct_zt,isnull(b.Deduct_Type,0) as Deduct_Type "
               "from Staff_LB a left join Deduct_Program b on b.Staff_Lb=a.Staff_LB") +
           on + QStringLiteral(" order by a.id");
}

// Gives the same columns in the same order as detailSql, so either result can fill the same
// fields. With no promotion the selling price is the item's own: a price of 100 gives each card
// type factor 1.0 and money 100, as outcome does for type 0. The commission branch does not use
// price.
QString SchemeConfig::fallbackSql(zd::Currency price) const
{
    if (promotions)
        return QStringLiteral("select id as C_ID,Card_Name as C_Name,'不优惠' as Promotions_Type_BZ,"
                              "1.0 as Promotions_dzl,") +
               price.toString() +
               QStringLiteral(
                   " as Promotions_Money,'不优惠' as Promotions_bz,0 as Promotions_zt,"
                   "0 as Promotions_Type,'' as Date_Begin,'' as Date_End from Card_Type order by id");
    // Written as 0.0 so that the factor and money columns are decimal; a bare 0 would make them
    // integer columns.
    return QStringLiteral(
        "select Staff_LB,'不提成' as Deduct_Type_bz,0.0 as Deduct_Proportion,0.0 as Deduct_Money,"
        "'不提成' as Deduct_bz,0 as Deduct_zt,0 as Deduct_Type from Staff_LB order by id");
}

// A zt of 0 takes every kind of the scheme, another number only the kind that has it. A number
// that no kind has leaves parts empty, and the result is then an empty string and not a query.
QString SchemeConfig::itemSql(int zt, const QString& text) const
{
    QStringList parts;
    for (const SchemeItemKind& k : kinds) {
        if (zt != 0 && k.zt != zt)
            continue;
        // Each kind's own columns are renamed to common T_ names, because the parts of a union
        // need the same number of columns in the same order. A kind without a category selects ''
        // to keep its place, and the constant zt tells the kinds apart in the joined result.
        QString sql =
            QStringLiteral("select ") + k.codeColumn + QStringLiteral(" as T_ID,") + QuotedStr(k.caption) +
            QStringLiteral(" as T_Lb,") + k.nameColumn + QStringLiteral(" as T_Name,") + k.priceColumn +
            QStringLiteral(" as T_Price,") + k.remarkColumn + QStringLiteral(" as T_Bz,") +
            (k.categoryColumn.isEmpty() ? QStringLiteral("''") : k.categoryColumn) +
            QStringLiteral(" as T_Category,") + QString::number(k.zt) + QStringLiteral(" as zt from ") +
            k.table + QStringLiteral(" where ") + k.disabledColumn + QStringLiteral("=0");
        if (!text.isEmpty()) {
            const QString like = QuotedStr(u'%' + text + u'%');
            // The parentheses matter because "and" binds tighter than "or": without them a
            // disabled item whose name matches would be listed. The text "spa" becomes '%spa%' and
            // may be found in the code, the name or the name code.
            sql += QStringLiteral(" and (") + k.codeColumn + QStringLiteral(" like ") + like +
                   QStringLiteral(" or ") + k.nameColumn + QStringLiteral(" like ") + like +
                   QStringLiteral(" or ") + k.nameCodeColumn + QStringLiteral(" like ") + like + u')';
        }
        parts << sql;
    }
    return parts.join(QStringLiteral(" union all "));
}

// Returns factor, money and note in that order. For promotions the money is the price the customer
// pays, for commissions the amount the staff member gets. Text that cannot be parsed counts as a
// default Currency, while the note repeats the text as it was entered.
SchemeOutcome SchemeConfig::outcome(int type, const QString& valueText, zd::Currency price) const
{
    const zd::Currency value = zd::Currency::parse(valueText).value_or(zd::Currency());
    if (promotions) {
        switch (type) {
        // With "0.8" and a price of 100 the factor is 0.8 and the money 80.
        case 1:
            return {value.toDouble(), price * value.toDouble(),
                    QStringLiteral("按折扣率优惠，折扣率为") + valueText + u'折'};
        // The entered amount replaces the price, and the factor stays at the neutral 1: "88" gives
        // factor 1 and money 88, whatever the price.
        case 2:
            return {1, value, QStringLiteral("按固定售价优惠，优惠售价为") + valueText + u'元'};
        // Type 0 and any unknown type keep the full price.
        default:
            return {1, price, QStringLiteral("不优惠")};
        }
    }
    switch (type) {
    // The factor stays a percentage and only the money is scaled: "5" with a price of 200 gives
    // factor 5 and money 200 * 5 / 100 = 10.
    case 1:
        return {value.toDouble(), price * value.toDouble() / 100,
                QStringLiteral("按比例提成，提成比例") + valueText + u'%'};
    // A fixed commission does not depend on the price, so its factor is 0: "20" gives factor 0 and
    // money 20.
    case 2:
        return {0, value, QStringLiteral("按固定金额提成，提成金额") + valueText + u'元'};
    default:
        return {0, zd::Currency(), QStringLiteral("不提成")};
    }
}

// Built on the first call and kept until the program ends, so callers may hold the reference. It
// is shared and const, so one window cannot change the settings of another.
const SchemeConfig& promotionScheme()
{
    static const SchemeConfig c = makePromotions();
    return c;
}

const SchemeConfig& commissionScheme()
{
    static const SchemeConfig c = makeCommission();
    return c;
}
