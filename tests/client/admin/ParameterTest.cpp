/*
 * Checks how the shop's parameters get from the Sys_Parameter and Jfsz tables into process-wide
 * variables, the [IC] section of Sys_Setup.ini and the search prompt of the main window. The
 * database tests change rows with exec, call Load_Xtcs and read back the variables, the ini file
 * and, where a form was made, the desk that records its prompt. Because the loaded values are
 * shared by the whole process, the fixture resets them around each test. The remaining tests call
 * the prompt, password and scrambling functions directly, without a server.
 */
#include "tests/client/ClientTestSupport.h"
#include "tests/client/PromptDesk.h"
#include "tests/fixtures/MemberPassword.h"

#include "client/core/ClientHooks.h"
#include "client/core/IcSettings.h"
#include "client/core/SysParameters.h"
#include "client/core/TForm1.h"
#include "client/core/WindowTable.h"
#include "common/Scrambler.h"
#include "platform/data/ClientDataSet.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>

using namespace zd::test;

namespace {

// The key that card passwords are scrambled under as long as the settings hold no ICKey; the last
// test checks that icCardKey() falls back to it.
const QString kShippedKey = QStringLiteral("qetnub");

} // namespace

// The parameters outlive a test, so they are reset both before it, to start from a known state,
// and after it, so that other fixtures in the same process do not see its values.
class client_Parameters : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        resetSysParameters();
    }
    void TearDown() override
    {
        // Mirrors SetUp in reverse: the window goes while the server and the settings folder of
        // the base fixture are still there.
        form.reset();
        resetSysParameters();
        FreshServerTest::TearDown();
    }

    // A main window whose consumption section is a recording desk.
    PromptDesk* makeForm()
    {
        // The registration has to come before the TForm1 constructor, because F_Consumption1 is
        // expected to be filled as soon as the form exists.
        registerSectionFrame("TF_Consumption", [](QWidget* parent) { return new PromptDesk(parent); });
        form = std::make_unique<TForm1>();
        // Gives null when the section was built as some other type, so a test can tell that the
        // registration did not take effect.
        return dynamic_cast<PromptDesk*>(form->F_Consumption1);
    }

    // Stays null in the tests that never call makeForm; Load_Xtcs then runs without a main window
    // from this fixture.
    std::unique_ptr<TForm1> form;
};

TEST_F(client_Parameters, FreshDatabaseLoadsTheSeededDefaults)
{
    PromptDesk* desk = makeForm();
    ASSERT_NE(desk, nullptr);
    // Start on another section, so that finding Consumption at the end shows that the load
    // switched to it.
    form->selectSection(TForm1::Reports);
    form->setStatusPanel(2, "before");
    // Values a previous run might have left; the load replaces every one of them.
    xsw = 9;
    CreditCard = true;
    Services_Jf = zd::Currency(3);
    Double_Jf = true;

    Load_Xtcs();

    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
    EXPECT_EQ(MemberBirthday_Remind, 7);
    EXPECT_EQ(MemberMaturity_Remind, 7);
    EXPECT_EQ(MemberReturn_Remind, 7);
    EXPECT_EQ(MemberNursing_Remind, 7);
    EXPECT_TRUE(Fkcxs);
    EXPECT_TRUE(SMS_TX);
    // One true flag is enough to fail this line, and the failure does not say which; look at the
    // flags one by one when it does.
    EXPECT_FALSE(UseID || SavePhoto || FuzzySelect || CreditCard || MemberClear || Telephone);
    EXPECT_EQ(SelectTJ, "111000");
    EXPECT_EQ(xsw, 2);
    EXPECT_EQ(ygtc, 0);
    // Services_Jf was set to 3 above, so equality with a default Currency shows that the load
    // replaced it.
    EXPECT_EQ(Services_Jf, zd::Currency());
    EXPECT_EQ(Product_Jf, zd::Currency());
    EXPECT_EQ(Package_JF, zd::Currency());
    EXPECT_FALSE(Member_Birthday);
    EXPECT_FALSE(Double_Jf);
    EXPECT_EQ(Str_Member, memberQueryText());
    // The text stops right after the table name, so that callers can append a where clause, as the
    // member query test below does.
    EXPECT_TRUE(Str_Member.endsWith("from Member "));

    // The card reader is off: no hint in the status bar; [IC] is copied from the shop.
    EXPECT_EQ(form->statusPanel(2), "before");
    EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICzt"), "0");
    EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "IClx"), "0");
    EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICdk"), "0");
    EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICPWD"), "");

    EXPECT_EQ(desk->prompt, "请输入会员卡号或姓名(F12)：");
    EXPECT_TRUE(desk->hint);
    EXPECT_FALSE(desk->swipeMenu);
    EXPECT_EQ(desk->dates, zd::Clock::now().date());
    EXPECT_EQ(form->currentSection(), TForm1::Consumption);
    EXPECT_TRUE(QDir(memberPhotoFolder()).exists());
    EXPECT_EQ(QDir(memberPhotoFolder()).dirName(), "MemberPhoto");
}

TEST_F(client_Parameters, StoredBooleansReadBackWhateverTheClientWrote)
{
    struct Case
    {
        const char* written;
        bool expected;
    };
    // Both -1 and 1 count as true. The order true, false, true makes each round reverse the one
    // before, so a flag that the load failed to write would keep its old value and be noticed.
    const Case cases[] = {{"-1", true}, {"0", false}, {"1", true}};
    // Column and variable names do not always match: Stock is loaded into Fkcxs. IC has no entry
    // in the loaded array below and is checked through ICzt in the ini file instead.
    const char* const columns[] = {"Stock",       "UseID",     "SavePhoto", "FuzzySelect", "CreditCard",
                                   "MemberClear", "Telephone", "SMS_TX",    "IC"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        QStringList set;
        for (const char* column : columns)
            set << QString("%1=%2").arg(column, c.written);
        exec("update Sys_Parameter set " + set.join(','));
        exec(QString("update Jfsz set Member_Birthday=%1").arg(c.written));
        Load_Xtcs();
        // The array copies the flags, so it has to be built after the load in each round.
        const bool loaded[] = {Fkcxs,      UseID,       SavePhoto, FuzzySelect,
                               CreditCard, MemberClear, Telephone, SMS_TX};
        for (bool value : loaded)
            EXPECT_EQ(value, c.expected);
        EXPECT_EQ(Member_Birthday, c.expected);
        // The ini file gets a normalised value: -1 in the column is written as "1", not as "-1".
        EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICzt"), c.expected ? "1" : "0");
    }
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_Parameters, LoaderCopiesTheReaderAndSetsTheDesk)
{
    PromptDesk* desk = makeForm();
    // The start value is fixed at 77, so the scrambled text can be compared exactly later on.
    // Twelve characters are the length that card type 1 asks for.
    const QString scrambled = EncrypStr("ABCDEFABCDEF", kShippedKey, 77);
    exec("update Sys_Parameter set IC=-1,IC_LX=1,IC_DK=3,IC_MM=" + QuotedStr(scrambled) +
         ",CreditCard=-1,UseID=-1,xsw=3,ygtc=1,SelectTJ='010101',MemberBirthday_Remind=30");
    // Double_Week is all ones, so whichever position the load looks at, it finds a one, and the
    // expected flag does not depend on the day the test runs.
    exec("update Jfsz set "
         "Services_Jf=12.5,Product_Jf=0.0001,Package_JF=100,Double_zt=2,Double_Week='1111111'");

    Load_Xtcs();

    EXPECT_EQ(form->statusPanel(2), "按F12读会员卡");
    EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICzt"), "1");
    EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "IClx"), "1");
    EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICdk"), "3");
    // Copied as stored, still scrambled, and readable by the card-reader code.
    EXPECT_EQ(home->read("Sys_Setup.ini", "IC", "ICPWD"), scrambled);
    EXPECT_EQ(readIcSection().password, "ABCDEFABCDEF");

    // CreditCard and UseID are both on here and FuzzySelect is off; by the order that
    // FollowsTheThreeSwitchesInOrder checks, CreditCard alone already decides for the swipe
    // prompt.
    EXPECT_EQ(desk->prompt, "请刷会员卡(F12)：");
    EXPECT_FALSE(desk->hint);
    EXPECT_TRUE(desk->swipeMenu);
    EXPECT_EQ(xsw, 3);
    EXPECT_EQ(ygtc, 1);
    EXPECT_EQ(SelectTJ, "010101");
    EXPECT_EQ(MemberBirthday_Remind, 30);
    // The expected amounts are parsed from text instead of being given as doubles, so binary
    // rounding cannot creep into the comparison; 0.0001 checks that four decimals survive the
    // load.
    EXPECT_EQ(Services_Jf, *zd::Currency::parse(u"12.5"));
    EXPECT_EQ(Product_Jf, *zd::Currency::parse(u"0.0001"));
    EXPECT_EQ(Package_JF, zd::Currency(100));
    EXPECT_TRUE(Double_Jf);
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_Parameters, UnknownDoublePointsModeLeavesTheFlag)
{
    // Mode 7 is tried from true and from false, because a load that forced the flag either way
    // would pass one of the two. Mode 0 then turns true into false, which shows that a known mode
    // does write the flag.
    const struct
    {
        int mode;
        bool before;
        bool after;
    } cases[] = {{7, true, true}, {7, false, false}, {0, true, false}};
    // Left at all ones for the mode 0 case too, so the false expected there comes from the mode
    // and not from an empty week.
    exec("update Jfsz set Double_Week='1111111'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        exec(QString("update Jfsz set Double_zt=%1").arg(c.mode));
        Double_Jf = c.before;
        Load_Xtcs();
        EXPECT_EQ(Double_Jf, c.after);
    }
}

TEST_F(client_Parameters, FailedQueryKeepsTheValuesAndTheReaderSettingsAndGoesOn)
{
    // A successful load from a fresh database would give 2, so a 3 that survives shows that
    // nothing was assigned.
    xsw = 3;
    home->write("Sys_Setup.ini", "IC", "ICzt", "1");
    home->write("Sys_Setup.ini", "IC", "ICPWD", "ABCD");
    // The file is closed again when the lambda returns, before the load runs. Its whole text is
    // kept, so any added, dropped or rewritten entry would show, not just the two written above.
    const QString before = QString::fromUtf8([&] {
        QFile f(home->filePath("Sys_Setup.ini"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    server->kill();

    Load_Xtcs();

    // One message for the server's preparation and one for the parameters; the points query
    // is not tried after that.
    EXPECT_EQ(messageTexts().size(), 2) << messageTexts().join('|').toStdString();
    EXPECT_EQ(xsw, 3);
    QFile f(home->filePath("Sys_Setup.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), before);
    // The member query text is in place even though the load's own queries failed.
    EXPECT_EQ(Str_Member, memberQueryText());
}

TEST(client_SearchPrompt, FollowsTheThreeSwitchesInOrder)
{
    const QString swipe = "请刷会员卡(F12)：";
    const QString number = "请输入会员卡号(F12)：";
    const QString general = "请输入会员卡号或姓名(F12)：";
    struct Case
    {
        bool creditCard, fuzzySelect, useId;
        QString text;
        bool hint;
    };
    // All eight combinations. CreditCard wins outright, then fuzzySelect asks for the number, then
    // useId asks for a swipe; with none of them set the general prompt appears, the only one with
    // the hint. So {false, true, true} gives the number prompt although useId is on.
    const Case cases[] = {
        {false, false, false, general, true}, {false, false, true, swipe, false},
        {false, true, false, number, false},  {false, true, true, number, false},
        {true, false, false, swipe, false},   {true, false, true, swipe, false},
        {true, true, false, swipe, false},    {true, true, true, swipe, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.creditCard << c.fuzzySelect << c.useId);
        const SearchPrompt p = searchPrompt(c.creditCard, c.fuzzySelect, c.useId);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.showHint, c.hint);
    }
}

TEST_F(client_Parameters, MemberQueryRunsWithAFilterAndHidesThePassword)
{
    // The debt column qkje is Member_YS less Member_SS and Member_YH: 100 - 30 - 20 = 50. The rows
    // for y and z leave these amounts out and are expected to show 0.
    exec("insert into Member (Member_ID,Member_Name,Member_Birthday,Member_Birthday_zt,Member_YS,Member_SS,"
         "Member_YH,Member_Money) values ('x','Anna','1990-01-02',0,100,30,20,12.5)");
    ASSERT_TRUE(setMemberPassword(*server, "x", "s3cret"));
    exec("insert into Member (Member_ID,Member_Name,Member_Birthday,Member_Birthday_zt) "
         "values ('y','Bea','03-04',1)");
    exec("insert into Member (Member_ID,Member_Name,Member_Birthday,Member_Birthday_zt) values "
         "('z','Cai','',3)");
    Load_Xtcs();

    // Names and order are compared as one list, so a column that is added, dropped or moved in the
    // query fails the test.
    const QStringList columns = {"Member_ID",
                                 "Member_Name",
                                 "Member_Name_Code",
                                 "Member_XB",
                                 "Member_Birthday",
                                 "Member_Birthday_zt",
                                 "Member_Integral",
                                 "Member_zt",
                                 "Member_Tel",
                                 "Member_EndDate",
                                 "qkje",
                                 "Member_Money",
                                 "Member_Card_Type",
                                 "Member_Staff",
                                 "Member_Skin",
                                 "Member_Nursing",
                                 "OpenID",
                                 "NickName",
                                 "Member_bz",
                                 "Member_xfje",
                                 "Chain_ID",
                                 "Chain_Name",
                                 "Member_U_ID",
                                 "Member_Pass",
                                 "Member_JoinDate",
                                 "Member_csrq",
                                 "jsr_id",
                                 "jsr_name"};
    struct Case
    {
        const char* id;
        const char* pass;
        const char* csrq;
        const char* debt;
    };
    // Member_Pass shows "1" for the member with a password and nothing for the others, never the
    // password itself. Birthday kind 0 gets the prefix 公历 and kind 1 gets 农历, while an empty
    // birthday with kind 3 stays empty without a prefix.
    const Case cases[] = {
        {"x", "1", "公历1990-01-02", "50"}, {"y", "", "农历03-04", "0"}, {"z", "", "", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        zd::ClientDataSet cds;
        ASSERT_TRUE(Select_SQL(Str_Member + QString(" where Member_ID='%1'").arg(c.id), cds))
            << messageTexts().join('|').toStdString();
        QStringList names;
        for (const zd::Field* f : cds.fields())
            names << f->name();
        EXPECT_EQ(names, columns);
        ASSERT_EQ(cds.recordCount(), 1);
        EXPECT_EQ(cds.fieldByName("Member_ID").asString(), c.id);
        EXPECT_EQ(cds.fieldByName("Member_Pass").asString(), c.pass);
        EXPECT_EQ(cds.fieldByName("Member_csrq").asString(), c.csrq);
        EXPECT_EQ(cds.fieldByName("qkje").asCurrency(), *zd::Currency::parse(QString(c.debt)));
    }
}

TEST(client_IcSettings, RefusesMissingAndWrongLengthPasswordsOnlyWhenOn)
{
    const QString empty = "IC卡密码不能为空，请重新输入！";
    const QString six = "IC卡密码必须是6位，请重新输入！";
    const QString twelve = "IC卡密码必须是12位，请重新输入！";
    struct Case
    {
        bool enabled;
        int type;
        const char* password;
        QString refusal;
    };
    // With the reader off, any password passes. With it on, the password is trimmed first, so
    // three blanks count as empty and " 123456 " passes as six characters; then type 0 needs
    // exactly 6 and type 1 exactly 12.
    const Case cases[] = {
        {false, 1, "", ""},
        {false, 0, "12", ""},
        {true, 0, "", empty},
        {true, 1, "   ", empty},
        {true, 0, "12345", six},
        {true, 0, "1234567", six},
        {true, 0, " 123456 ", ""},
        {true, 1, "123456", twelve},
        {true, 1, "123456789012", ""},
        {true, 1, "1234567890123", twelve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << c.type << "'" << c.password << "'");
        EXPECT_EQ(icSettingsRefusal({c.enabled, c.type, 0, c.password}), c.refusal);
    }
}

TEST(client_IcSettings, FreshScrambleDiffersFromEveryTextToAvoid)
{
    SettingsHome home;
    QStringList avoid;
    // Fills the list with the texts for starts 0 to 254. Only start 255 is left, so the result can
    // be predicted exactly; raising the limit to 256 would leave no free start to find.
    for (int start = 0; start < 255; ++start)
        avoid << EncrypStr("ABCDEF", kShippedKey, quint8(start));
    const QString fresh = freshScramble("ABCDEF", avoid);
    EXPECT_EQ(fresh, EncrypStr("ABCDEF", kShippedKey, 255));
    EXPECT_EQ(UncrypStr(fresh, kShippedKey), "ABCDEF");
}

TEST(client_IcSettings, ReadsTheSectionUnderTheConfiguredKey)
{
    struct Case
    {
        const char* what;
        const char* key; // "" leaves ICKey unset
        QString stored;
        const char* password;
    };
    // The last three rows hold text that cannot be unscrambled or none at all. They must give an
    // empty password while the other three settings are still read as usual.
    const Case cases[] = {
        {"shipped key", "", EncrypStr("654321", kShippedKey, 9), "654321"},
        {"own key", "abcdef", EncrypStr("654321", "abcdef", 9), "654321"},
        {"not hex", "", "XYZ1", ""},
        {"odd length", "", "ABC", ""},
        {"missing", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so that an ICKey or ICPWD from the case before cannot leak
        // into this one.
        SettingsHome home;
        if (*c.key)
            home.write("Sys_Setup.ini", "IC", "ICKey", c.key);
        home.write("Sys_Setup.ini", "IC", "ICzt", "1");
        home.write("Sys_Setup.ini", "IC", "IClx", "1");
        home.write("Sys_Setup.ini", "IC", "ICdk", "2");
        if (!c.stored.isEmpty())
            home.write("Sys_Setup.ini", "IC", "ICPWD", c.stored);
        const IcSettings s = readIcSection();
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.cardType, 1);
        EXPECT_EQ(s.port, 2);
        EXPECT_EQ(s.password, c.password);
    }
    // Nothing is written to this home, so the values below are the defaults for a missing section.
    SettingsHome empty;
    const IcSettings s = readIcSection();
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.cardType, 0);
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(icCardKey(), kShippedKey);
}
