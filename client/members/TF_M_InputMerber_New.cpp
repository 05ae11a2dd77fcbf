/*
 * Imports members from a workbook by sending each row as a registration record. The base window
 * calls importMember per row, which fills a one-row dataset with the cells and fixed defaults,
 * packs it and sends it with a purchase list that stays empty. Cells are treated differently when
 * unreadable: dates become empty, while bad points fail the row.
 */
#include "client/members/TF_M_InputMerber_New.h"

#include "client/members/MemberPackages.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/pCCU.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "platform/data/ClientDataSet.h"

#include <QLocale>

namespace {

// The targets in the grid's order; their indexes are the row's values. The joining date and
// the accumulated consumption are offered but the registration record has no field for them.
enum MemberTarget
{
    // The order must match the captions listed in memberImport, since one is used to index the
    // other.
    Card,
    Name,
    CardType,
    Points,
    Balance,
    Consumed,
    Joined,
    Birthday,
    Expiry,
    Phone,
    Remark,
    Sex
};

ImportConfig memberImport(std::function<QString(const ImportRow&)> row)
{
    ImportConfig c;
    c.objectName = QStringLiteral("F_M_InputMerber_New");
    c.title = QStringLiteral("导入会员信息");
    // Captions are matched to MemberTarget by position, so a new one needs its enum entry at the
    // same place.
    for (const char* caption : {"会员卡号", "会员姓名", "会员卡类型", "会员积分", "卡内余额", "累计消费",
                                "加入日期", "会员生日", "到期日期", "联系电话", "备注", "性别"})
        c.targets << ImportTarget{QString::fromUtf8(caption)};
    c.keyMissing = QStringLiteral("请选会员卡号对应字段！");
    c.linePrefix = QStringLiteral("导入会员：");
    c.labelTarget = Name;
    c.importRow = std::move(row);
    c.summaryLog = QStringLiteral("导入会员完成；导入成功");
    c.summaryJournal = QStringLiteral("导入会员；导入成功");
    return c;
}

// A date cell in the given format; empty when it is not a date.
QString dateText(const QString& cell, const char* format)
{
    try {
        // A cell that reads as 17 May 1990 gives "05-17" with MM-dd and "1990-05-17" with
        // yyyy-MM-dd.
        return ChangeDateTime(cell).toString(QString::fromLatin1(format));
    } catch (const DateTimeError&) {
        return QString();
    }
}

// Letters become 0; a number with decimals is no whole number and fails the row.
int pointsOf(const QString& cell)
{
    const QString text = decimalText(cell);
    bool ok = false;
    const int points = text.toInt(&ok);
    // "120" gives 120, while "12.5" throws. importMember does not catch this, so the exception
    // passes on to its caller and the row is never sent.
    if (!ok)
        throw std::runtime_error(
            (QStringLiteral("“") + text + QStringLiteral("”不是有效的整数")).toStdString());
    return points;
}

} // namespace

// The datasets are created after the base has received the callback, so no row may be imported
// before this constructor is done.
TF_M_InputMerber_New::TF_M_InputMerber_New(QWidget* parent)
    : WorkbookImport(memberImport([this](const ImportRow& r) { return importMember(r); }), parent),
      CDS_Dj(std::make_unique<zd::ClientDataSet>()), CDS_Tcxx(std::make_unique<zd::ClientDataSet>())
{
    // The record's layout comes from the window for new members. A field added there may need a
    // value in importMember too.
    TF_Member_Basic_Add::defineRecord(*CDS_Dj, false);
    definePurchaseItems(*CDS_Tcxx);
}

TF_M_InputMerber_New::~TF_M_InputMerber_New() = default;

QString TF_M_InputMerber_New::importMember(const ImportRow& row)
{
    const QStringList& v = row.values;
    // An unmapped points column counts as 0. The conversion stands before the record is touched,
    // so a row that fails here leaves no half-filled record.
    const int points = pointsOf(row.mapped.at(Points) ? v.at(Points) : QStringLiteral("0"));
    // The C locale reads a dot as the decimal sign whatever the desk's regional settings; text
    // that is no number gives 0.
    const double balance = QLocale::c().toDouble(decimalText(v.at(Balance)));
    // The dataset is reused from row to row, and emptying it keeps the previous member out of this
    // request.
    CDS_Dj->emptyDataSet();
    CDS_Dj->append();
    const auto set = [&](const char16_t* name) -> zd::Field& { return CDS_Dj->fieldByName(name); };
    // What the workbook cannot supply is set to definite empty text and zeros rather than left
    // unset. The fields after these lists take the cells, the session's branch and operator, and
    // fixed values such as solar birthdays (srzt 0) and "女" when no sex column is mapped.
    for (const char16_t* empty : {u"Card_id", u"Package_id", u"Package_Name", u"NR", u"Member_U_ID",
                                  u"Member_Pass", u"jsr_id", u"jsr_name", u"Member_Skin", u"Member_Nursing"})
        set(empty).setAsString(QString());
    for (const char16_t* zero :
         {u"Czk_Sj", u"Package_Sj", u"ys", u"ss", u"yh", u"ssxj", u"CZK", u"DJQ", u"XYK", u"jsr_je"})
        set(zero).setAsFloat(0);
    set(u"zt").setAsInteger(0);
    set(u"Member_id").setAsString(v.at(Card).trimmed());
    set(u"Staff_Name").setAsString(QStringLiteral("无"));
    set(u"Card_Name").setAsString(v.at(CardType));
    set(u"hysr").setAsString(dateText(v.at(Birthday), "MM-dd"));
    set(u"srzt").setAsInteger(0);
    set(u"Chain_ID").setAsString(Chain_ID);
    set(u"Chain_Name").setAsString(Chain_Name);
    set(u"U_Name").setAsString(U_Name);
    set(u"Member_Name").setAsString(v.at(Name).trimmed());
    set(u"Member_XB").setAsString(row.mapped.at(Sex) ? v.at(Sex) : QStringLiteral("女"));
    set(u"Member_Integral").setAsInteger(points);
    set(u"Member_zt").setAsInteger(0);
    set(u"Member_Tel").setAsString(v.at(Phone));
    set(u"Member_EndDate").setAsString(dateText(v.at(Expiry), "yyyy-MM-dd"));
    set(u"Member_Money").setAsFloat(balance);
    set(u"Member_bz").setAsString(v.at(Remark));
    set(u"Account_Bz").setAsString(QStringLiteral("导入会员时交费;"));
    set(u"jsr_jf").setAsInteger(0);
    set(u"wx").setAsCurrency(zd::Currency());
    set(u"zfb").setAsCurrency(zd::Currency());
    // The row has to be posted before it is packed, as until then it is still being edited.
    CDS_Dj->post();
    const Variant record = datasetVariant(*CDS_Dj);
    const Variant rows = datasetVariant(*CDS_Tcxx);
    // A balance is stored value: the row's booking carries a request id of its own.
    CallRequestScope request(newRequestId());
    // The request scope above lives until the function returns, so the server call below runs
    // inside it.
    QString reason;
    callServerQuietly(
        [&](TServerMethods1Client& server) { return server.Update_Hyxx(Result_Str, record, rows); }, reason);
    return reason;
}
