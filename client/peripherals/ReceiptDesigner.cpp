/*
 * Supplies the receipt template designer with the fields that can be placed for a receipt kind and
 * with sample data to fill them. sources() takes the variables from kindVariables and the tables
 * from kindDataSets, lists both as bracketed expressions and wraps them in a function that fills a
 * report. The constructor hands this to the base designer along with the template path and the
 * paper. Everything is joined by the text of the names, so a spelling must be the same wherever it
 * occurs.
 */
#include "client/peripherals/ReceiptDesigner.h"

#include "client/core/U_Print.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/Report.h"

namespace {

// Both texts are UTF-8 literals and must be converted with fromUtf8, as sampleOf does; Latin-1
// conversion would garble them.
struct Variable
{
    const char* name;
    const char* sample;
};

// Every variable a receipt filler sets, with a value of its shape.
const Variable kVariables[] = {
    {"会员卡号", "000128"},     {"单号", "0120261216001"},   {"会员姓名", "王丽"},
    {"会员类型", "金卡"},       {"联系电话", "13800001234"}, {"交费日期", "2026-12-16 10:30:00"},
    {"加入日期", "2026-01-05"}, {"到期日期", "2027-01-05"},  {"会员积分", "560分"},
    {"卡内金额", "1200元"},     {"卡内余额", "1200.00元"},   {"交费金额", "1000元"},
    {"实际存入", "1100元"},     {"退费金额", "200元"},       {"套餐总值", "1580元"},
    {"退费总值", "316元"},      {"消费总额", "356.00元"},    {"本次积分", "36分"},
    {"现金交费", "100元"},      {"储值卡交费", "256元"},     {"信用卡交费", "0元"},
    {"代金券交费", "0元"},      {"微信交费", "0元"},         {"支付宝交费", "0元"},
    {"找零金额", "0.00元"},     {"现金退费", "200元"},       {"储值卡退费", "0元"},
    {"信用卡退费", "0元"},      {"代金券退费", "0元"},       {"微信退费", "0元"},
    {"支付宝退费", "0元"},      {"美容顾问", "李娜"},        {"备注", "生日当月"},
    {"操作员", "admin"},
};

// The variables of each kind, as its filler sets them.
QStringList kindVariables(int kind)
{
    // A name added here needs an entry in kVariables as well, or the field is offered but its
    // sample stays empty. An unknown kind gets no variables.
    switch (kind) {
    case Receipt::Member:
        return {"会员卡号", "会员姓名", "会员类型", "联系电话", "加入日期",
                "到期日期", "会员积分", "卡内金额", "美容顾问", "操作员"};
    case Receipt::Card:
        return {"会员卡号", "会员姓名",   "会员类型", "联系电话", "交费日期",   "会员积分",
                "卡内金额", "交费金额",   "实际存入", "现金交费", "信用卡交费", "代金券交费",
                "微信交费", "支付宝交费", "美容顾问", "备注",     "操作员"};
    case Receipt::Package:
        return {"会员卡号", "会员姓名",   "联系电话", "交费日期",   "加入日期",   "会员积分",
                "交费金额", "套餐总值",   "现金交费", "储值卡交费", "信用卡交费", "代金券交费",
                "微信交费", "支付宝交费", "美容顾问", "备注",       "操作员"};
    // Refunds by stored value, WeChat and Alipay are absent here, while Package_T lists all three.
    case Receipt::Card_T:
        return {"会员卡号",   "会员姓名",   "会员类型", "联系电话", "交费日期",
                "会员积分",   "卡内金额",   "实际存入", "退费金额", "现金退费",
                "信用卡退费", "代金券退费", "美容顾问", "备注",     "操作员"};
    case Receipt::Package_T:
        return {"会员卡号", "会员姓名",   "交费日期",   "会员积分",   "退费金额",
                "退费总值", "现金退费",   "储值卡退费", "信用卡退费", "代金券退费",
                "微信退费", "支付宝退费", "美容顾问",   "备注",       "操作员"};
    case Receipt::Consumption:
        return {"会员卡号",   "单号",     "会员姓名",   "会员类型", "联系电话",   "会员积分",
                "卡内余额",   "消费总额", "本次积分",   "现金交费", "储值卡交费", "信用卡交费",
                "代金券交费", "微信交费", "支付宝交费", "找零金额", "备注",       "操作员"};
    }
    return {};
}

// The name forms the field expression and the dataset column, the caption is what the designer is
// given to describe it, and the type sets how the sample text is stored.
struct Column
{
    const char* name;
    const char* caption;
    zd::FieldType type;
};

// Cells are matched to columns by position alone, so inserting a column means adding a cell at the
// same place in each row.
struct SampleSet
{
    QString name;
    QList<Column> columns;
    QList<QStringList> rows;
};

// The datasets each kind binds, with rows of their shape.
QList<SampleSet> kindDataSets(int kind)
{
    using zd::FieldType;
    // Shared by Member and Package. The samples add up as a real receipt would: 10 times 88 is 880
    // and 5 times 120 is 600.
    const SampleSet packages{QStringLiteral("DS1"),
                             {{"S_Name", "名称", FieldType::String},
                              {"Package_CS", "可用次数", FieldType::Integer},
                              {"Package_DJ", "优惠价", FieldType::Currency},
                              {"ZJE", "合计", FieldType::Currency}},
                             {{"面部护理", "10", "88", "880"}, {"肩颈按摩", "5", "120", "600"}}};
    switch (kind) {
    case Receipt::Member:
    case Receipt::Package:
        return {packages};
    // The same dataset name as for a sale but with returned and remaining counts; the total
    // follows the returned ones, 2 times 88 being 176.
    case Receipt::Package_T:
        return {{QStringLiteral("DS1"),
                 {{"S_Name", "名称", FieldType::String},
                  {"Package_TFCS", "退回次数", FieldType::Integer},
                  {"Package_SYCS", "剩余次数", FieldType::Integer},
                  {"Package_DJ", "优惠价", FieldType::Currency},
                  {"ZJE", "合计", FieldType::Currency}},
                 {{"面部护理", "2", "6", "88", "176"}}}};
    case Receipt::Consumption: {
        // Service lines, which also serve as the pattern for the product lines below.
        const QList<Column> lines = {
            {"T_ID", "编号", FieldType::String},  {"S_Name", "服务名称", FieldType::String},
            {"dj", "单价", FieldType::Currency},  {"sl", "次数", FieldType::Integer},
            {"zje", "总额", FieldType::Currency}, {"tcbz", "服务员工", FieldType::String},
            {"yj", "原价", FieldType::Currency}};
        // The copy differs in three places, replaced by index: 1 is the name, 3 the quantity and 5
        // the staff member. Moving a column in lines means changing these indexes too.
        QList<Column> products = lines;
        products[1] = {"P_Name", "产品名称", FieldType::String};
        products[3] = {"sl", "数量", FieldType::Integer};
        products[5] = {"tcbz", "销售员工", FieldType::String};
        // Totals use the price charged, not the original one in yj: two products at 45 make 90,
        // although yj says 58. DS3 holds package use, with the count used now and the count left.
        return {{QStringLiteral("DS1"), lines, {{"S01", "面部护理", "128", "1", "128", "李娜", "158"}}},
                {QStringLiteral("DS2"), products, {{"P07", "洗面奶", "45", "2", "90", "李娜", "58"}}},
                {QStringLiteral("DS3"),
                 {{"T_ID", "编号", FieldType::String},
                  {"S_Name", "名称", FieldType::String},
                  {"dj", "单价", FieldType::Currency},
                  {"XFCS", "消费数", FieldType::Integer},
                  {"SYCS", "剩余数", FieldType::Integer},
                  {"zje", "总额", FieldType::Currency},
                  {"tcbz", "服务员工", FieldType::String},
                  {"yj", "原价", FieldType::Currency}},
                 {{"S02", "肩颈按摩", "120", "1", "4", "120", "王芳", "150"}}}};
    }
    // Card and Card_T end here as well: their receipts consist of variables only and bind no
    // table.
    default:
        return {};
    }
}

// Compares the full name, without the brackets that sources() adds for the designer.
QString sampleOf(const QString& variable)
{
    for (const Variable& v : kVariables) {
        if (variable == QString::fromUtf8(v.name))
            return QString::fromUtf8(v.sample);
    }
    return {};
}

} // namespace

zd::ReportPage::Paper ReceiptDesigner::pageOf(int paper)
{
    // Any value other than the roll and the bill form falls back to A4.
    switch (paper) {
    case Receipt::Roll76:
        return zd::ReportPage::Paper::Roll76;
    case Receipt::Bill:
        return zd::ReportPage::Paper::Bill;
    default:
        return zd::ReportPage::Paper::A4;
    }
}

// The fields are listed with the variables first, then the table columns, then the four general
// ones. An unknown kind still gets those four.
zd::ReportDesignSources ReceiptDesigner::sources(int kind)
{
    zd::ReportDesignSources s;
    const QStringList variables = kindVariables(kind);
    // A variable becomes, for example, [会员卡号], with no caption because the name already reads as
    // one.
    for (const QString& v : variables)
        s.fields.append({u'[' + v + u']', QString()});
    const QList<SampleSet> sets = kindDataSets(kind);
    for (const SampleSet& set : sets) {
        s.dataSets << set.name;
        // Columns carry their dataset in front, as in [DS1.S_Name] captioned 名称, which keeps equal
        // column names in DS1 and DS2 apart.
        for (const Column& c : set.columns)
            s.fields.append(
                {u'[' + set.name + u'.' + QString::fromLatin1(c.name) + u']', QString::fromUtf8(c.caption)});
    }
    // These are offered for every kind; the sample function below sets no value for them.
    s.fields.append({QStringLiteral("[#NOW]"), QStringLiteral("打印时间")});
    s.fields.append({QStringLiteral("[#PAGE]"), QStringLiteral("页码")});
    s.fields.append({QStringLiteral("[#PAGES]"), QStringLiteral("总页数")});
    s.fields.append({QStringLiteral("[#ROW]"), QStringLiteral("行号")});
    // Captured by value, because the function is returned inside s and runs after these locals are
    // gone.
    s.fillSample = [variables, sets](zd::Report& report) {
        for (const QString& v : variables)
            report.setVariable(v, sampleOf(v));
        for (const SampleSet& set : sets) {
            zd::ClientDataSet rows;
            // The columns must all be defined before createDataSet builds the table from them.
            // Strings get room for 50 characters, while the other types take no size.
            for (const Column& c : set.columns)
                rows.addFieldDef(QString::fromLatin1(c.name), c.type,
                                 c.type == zd::FieldType::String ? 50 : 0);
            rows.createDataSet();
            for (const QStringList& row : set.rows) {
                rows.append();
                // Samples are text, and setAsString converts each to its column's type, so "88"
                // becomes an amount in a currency column. A row shorter than the column list
                // yields empty text for the rest.
                for (int i = 0; i < set.columns.size(); ++i)
                    rows.fieldByName(set.columns[i].name).setAsString(row.value(i));
                // Completes the appended row before the next one starts.
                rows.post();
            }
            report.bindDataSet(set.name, rows);
        }
    };
    return s;
}

// pageOf and sources run before the base class is built, so they must not depend on the object's
// state. Template path and page come from the same paper value, which keeps the two in step.
ReceiptDesigner::ReceiptDesigner(int kind, int paper, QWidget* parent)
    : zd::ReportDesigner(receiptTemplatePath(kind, paper), pageOf(paper), sources(kind), parent)
{
}
