/*
 * Loads the rows of Sys_Parameter and Jfsz into the process-wide variables and passes what follows
 * from them to the main form, the member desk and the [IC] settings. Load_Xtcs() drives the
 * sequence: query, copy through RowReader, update the desk, write the settings, then query the
 * points rules. RowReader turns a missing row, column or value into a default, so the copying
 * functions need no checks of their own. resetSysParameters() uses the same path with an empty
 * data set. Steps that need the form or the desk are skipped when it does not exist.
 */
#include "client/core/SysParameters.h"

#include "client/core/ClientHooks.h"
#include "client/core/CommonRoutines.h"
#include "client/core/TForm1.h"
#include "client/core/U_Public.h"
#include "common/DoublePoints.h"
#include "platform/data/ClientDataSet.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HourglassGuard.h"

#include <QCoreApplication>
#include <QDir>

// These starting values are the ones resetSysParameters() restores; a new variable needs its
// default in both places.
int MemberBirthday_Remind = 0;
int MemberMaturity_Remind = 0;
int MemberReturn_Remind = 0;
int MemberNursing_Remind = 0;
bool Fkcxs = false;
bool UseID = false;
bool SavePhoto = false;
bool FuzzySelect = false;
bool CreditCard = false;
bool MemberClear = false;
bool Telephone = false;
bool SMS_TX = false;
QString SelectTJ;
int xsw = 0;
int ygtc = 0;
zd::Currency Services_Jf;
zd::Currency Product_Jf;
zd::Currency Package_JF;
bool Member_Birthday = false;
bool Double_Jf = false;
QString Str_Member;

namespace {

const QString kParameterQuery = QStringLiteral("select * from Sys_Parameter");
const QString kPointsQuery = QStringLiteral("select * from Jfsz");

// A value of the current row; the default when the table has no row or no such column.
class RowReader
{
public:
    // Keeps a reference, not a copy: the data set must outlive the reader, and a new query into
    // the same set changes what the reader returns.
    explicit RowReader(const zd::ClientDataSet& cds) : cds_(cds) {}
    bool flag(const char* name) const
    {
        const zd::Field* f = field(name);
        return f && f->asBoolean();
    }
    int integer(const char* name) const
    {
        const zd::Field* f = field(name);
        return f ? int(f->asInteger()) : 0;
    }
    QString text(const char* name) const
    {
        const zd::Field* f = field(name);
        return f ? f->asString() : QString();
    }
    zd::Currency money(const char* name) const
    {
        const zd::Field* f = field(name);
        return f ? f->asCurrency() : zd::Currency();
    }

private:
    const zd::Field* field(const char* name) const
    {
        if (cds_.isEmpty()) {
            return nullptr;
        }
        const zd::Field* f = cds_.findField(QLatin1String(name));
        // A null field is treated like a missing column, so a null xsw reads as 0 and a null flag
        // as false.
        return f && !f->isNull() ? f : nullptr;
    }
    const zd::ClientDataSet& cds_;
};

// Assigns each variable whether or not its column exists, so a column that is absent resets the
// variable instead of leaving an older value in force.
void takeParameters(const RowReader& row)
{
    MemberBirthday_Remind = row.integer("MemberBirthday_Remind");
    MemberMaturity_Remind = row.integer("MemberMaturity_Remind");
    MemberReturn_Remind = row.integer("MemberReturn_Remind");
    MemberNursing_Remind = row.integer("MemberNursing_Remind");
    Fkcxs = row.flag("Stock");
    UseID = row.flag("UseID");
    SavePhoto = row.flag("SavePhoto");
    FuzzySelect = row.flag("FuzzySelect");
    CreditCard = row.flag("CreditCard");
    MemberClear = row.flag("MemberClear");
    Telephone = row.flag("Telephone");
    SMS_TX = row.flag("SMS_TX");
    SelectTJ = row.text("SelectTJ");
    xsw = row.integer("xsw");
    ygtc = row.integer("ygtc");
}

// [IC] gets the shop's settings with the password as stored, still scrambled.
void copyIcSection(const RowReader& row)
{
    zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    const QString section = QStringLiteral("IC");
    // The && chain stops at the first write that fails, so the logged error belongs to that write.
    // A failure is only logged and the loading goes on.
    if (!(ini.writeBool(section, QStringLiteral("ICzt"), row.flag("IC")) &&
          ini.writeInteger(section, QStringLiteral("IClx"), row.integer("IC_LX")) &&
          ini.writeInteger(section, QStringLiteral("ICdk"), row.integer("IC_DK")) &&
          ini.writeString(section, QStringLiteral("ICPWD"), row.text("IC_MM")))) {
        qWarning("Load_Xtcs: %s: %s", qPrintable(ini.path()), qPrintable(ini.errorString()));
    }
}

void takePoints(const RowReader& row, const QDate& today)
{
    Services_Jf = row.money("Services_Jf");
    Product_Jf = row.money("Product_Jf");
    Package_JF = row.money("Package_JF");
    Member_Birthday = row.flag("Member_Birthday");
    const std::optional<bool> doubled = zd::Double_Jf(row.integer("Double_zt"), row.text("Double_Begin"),
                                                      row.text("Double_End"), row.text("Double_Week"), today);
    // Without a result from the rule Double_Jf keeps its previous value, which is false at start.
    if (doubled) {
        Double_Jf = *doubled;
    }
}

// Null when there is no main form, when the form has no such frame, or when the frame is not a
// MemberDesk; callers must test the result.
MemberDesk* desk()
{
    return Form1 ? dynamic_cast<MemberDesk*>(Form1->F_Consumption1) : nullptr;
}

} // namespace

void resetSysParameters()
{
    // The empty data set makes every read return its default. The temporary lives until the end of
    // this statement, long enough for the reader's reference to it.
    takeParameters(RowReader(zd::ClientDataSet()));
    Services_Jf = Product_Jf = Package_JF = zd::Currency();
    Member_Birthday = false;
    Double_Jf = false;
    Str_Member.clear();
}

QString memberQueryText()
{
    // The head ends with a comma and the tail begins with one, so the password flag fits between
    // them as a single select item; both commas must stay when columns change. The column qkje is
    // Member_YS less Member_SS and Member_YH: 100, 80 and 5 give 15.
    const QString head = QStringLiteral(
        "select Member_ID,Member_Name,Member_Name_Code,Member_XB,Member_Birthday,Member_Birthday_zt,"
        "Member_Integral,Member_zt,Member_Tel,Member_EndDate,Member_YS-Member_SS-Member_YH as qkje,"
        "Member_Money,Member_Card_Type,Member_Staff,Member_Skin,Member_Nursing,OpenID,NickName,Member_bz,"
        "Member_xfje,Chain_ID,Chain_Name,Member_U_ID,");
    const QString tail = QStringLiteral(
        ",Member_JoinDate,case Member_Birthday_zt when 0 then '公历'+Member_Birthday when 1 then "
        "'农历'+Member_Birthday else '' end as Member_csrq,jsr_id,jsr_name from Member ");
    return head + QLatin1String(kMemberPassFlag) + tail;
}

SearchPrompt searchPrompt(bool creditCard, bool fuzzySelect, bool useId)
{
    // A card-only desk wins over the other switches, and useId counts only while fuzzySelect is
    // off: with creditCard off, useId alone gives the swipe prompt, but useId with fuzzySelect
    // gives the card number prompt.
    if (creditCard || (!fuzzySelect && useId)) {
        return {QStringLiteral("请刷会员卡(F12)："), false};
    }
    if (fuzzySelect) {
        return {QStringLiteral("请输入会员卡号(F12)："), false};
    }
    return {QStringLiteral("请输入会员卡号或姓名(F12)："), true};
}

void applyParametersToDesk()
{
    if (MemberDesk* d = desk()) {
        const SearchPrompt prompt = searchPrompt(CreditCard, FuzzySelect, UseID);
        d->setSearchPrompt(prompt.text, prompt.showHint);
        d->setSwipeOnlyMenu(CreditCard);
    }
}

QString memberPhotoFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MemberPhoto"));
}

void Load_Xtcs()
{
    zd::HourglassGuard hourglass;
    Xtcsh_Hydq();
    SetDateFormat();

    // Taken once, so the desk's query dates and the double-points rule use the same day even when
    // the start runs across midnight.
    const QDate today = zd::Clock::now().date();
    zd::ClientDataSet cds;
    // If this query fails, the points query is not tried either; only the folder and Str_Member
    // below are still handled.
    if (Select_SQL(kParameterQuery, cds)) {
        const RowReader row(cds);
        takeParameters(row);
        if (row.flag("IC") && Form1) {
            Form1->setStatusPanel(2, QStringLiteral("按F12读会员卡"));
        }
        applyParametersToDesk();
        if (Form1) {
            Form1->selectSection(TForm1::Consumption);
        }
        if (MemberDesk* d = desk()) {
            d->setQueryDates(today);
        }
        // Must run before the next query: row reads from cds, which is about to be refilled from
        // Jfsz and would no longer hold the IC columns.
        copyIcSection(row);

        // A failed query leaves the points values untouched, whereas a successful one without rows
        // sets the three rates to zero through the reader's defaults.
        if (Select_SQL(kPointsQuery, cds)) {
            takePoints(RowReader(cds), today);
        }
    }

    // An existing folder, or one that cannot be made, is no reason to stop.
    QDir().mkpath(memberPhotoFolder());
    // Set outside the query's branch, so the desk and the member picker have their select text
    // even when the parameters could not be read.
    Str_Member = memberQueryText();
}
