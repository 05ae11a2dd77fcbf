/*
 * Tests the general statistics window TF_R_Zhtj, and the report section frame TF_Report that opens
 * it, against a test server seeded with a scripted month. The usual path sets the two dates, runs
 * the query by button, by branch choice or by a direct call, and compares the labels with
 * hand-computed lists. The same figures are then followed into the text for the owner's phone and
 * into the printed report. Further tests log in other operators to check the branch limit and the
 * rights behind the section's buttons. Windows are built after the login or ini entry they depend
 * on, because they show its effect from the start.
 */
#include "client/core/U_Public.h"
#include "client/core/WindowTable.h"
#include "client/stock_reports/TF_R_Zhtj.h"
#include "client/stock_reports/TF_Report.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ModalRun.h"
#include "tests/client/ReceiptFixture.h"
#include "tests/fixtures/PdfText.h"
#include "tests/fixtures/ReportDay.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zd;
using namespace zd::test;
namespace rd = zd::test::reportday;

namespace {

// The tables below hold plain char literals with Chinese text, so they must be decoded as UTF-8; a
// Latin-1 conversion would garble the labels they are compared with.
QString zhtjText(const char* s)
{
    return QString::fromUtf8(s);
}

// The figures a day range shows, "field=text", for every value label that names one.
using Shown = QStringList;

// The whole month for all branches, as worked out from the script by hand.
const Shown kMonthAll = {
    "xzhy=2人",
    "xzhy_czk=1300.00",
    "xzhy_tc=300.00",
    "xzhy_ss=1600.00",
    "xzhy_xj=600.00",
    "xzhy_xyk=500.00",
    "xzhy_djq=0.00",
    "xzhy_wx=500.00",
    "xzhy_zfb=0.00",
    "jf_czk=500.00",
    "jf_tc=450.00",
    "jf_ss=950.00",
    "jf_xj=350.00",
    "jf_xyk=100.00",
    "jf_djq=0.00",
    "jf_czkzf=300.00",
    "jf_wx=0.00",
    "jf_zfb=200.00",
    "tf_czk=50.00",
    "tf_tc=135.00",
    "tf_ss=185.00",
    "tf_xj=50.00",
    "tf_xyk=0.00",
    "tf_djq=0.00",
    "tf_wx=0.00",
    "tf_zfb=0.00",
    "xf_hl=430.00",
    "xf_cp=300.00",
    "xf_tc=168.00",
    "xf_ss=680.00",
    "xf_xj=210.00",
    "xf_xyk=50.00",
    "xf_djq=30.00",
    "xf_czk=290.00",
    "xf_wx=60.00",
    "xf_zfb=40.00",
    "hk_ss=50.00",
    "hk_xj=20.00",
    "hk_xyk=0.00",
    "hk_djq=0.00",
    "hk_czk=30.00",
    "hk_wx=0.00",
    "hk_zfb=0.00",
    // 1600 + 950 - 185 + 680 + 50, less the 290 + 30 paid from stored value
    "zh_yyze=2775.00",
    "zh_xj=1130.00",
    "zh_xyk=650.00",
    "zh_djq=30.00",
    "zh_wx=560.00",
    "zh_zfb=240.00",
    "zh_czk=320.00",
};

// The head office alone: branch 02's registration, recharge and bill stay out.
const Shown kMonthHeadOffice = {
    "xzhy=1人",        "xzhy_czk=800.00", "xzhy_tc=300.00", "xzhy_ss=1100.00", "xzhy_xj=600.00",
    "xzhy_xyk=500.00", "xzhy_djq=0.00",   "xzhy_wx=0.00",   "xzhy_zfb=0.00",   "jf_czk=300.00",
    "jf_tc=450.00",    "jf_ss=750.00",    "jf_xj=350.00",   "jf_xyk=100.00",   "jf_djq=0.00",
    "jf_czkzf=300.00", "jf_wx=0.00",      "jf_zfb=0.00",    "tf_czk=50.00",    "tf_tc=135.00",
    "tf_ss=185.00",    "tf_xj=50.00",     "tf_xyk=0.00",    "tf_djq=0.00",     "tf_wx=0.00",
    "tf_zfb=0.00",     "xf_hl=350.00",    "xf_cp=260.00",   "xf_tc=168.00",    "xf_ss=560.00",
    "xf_xj=130.00",    "xf_xyk=50.00",    "xf_djq=30.00",   "xf_czk=250.00",   "xf_wx=60.00",
    "xf_zfb=40.00",    "hk_ss=50.00",     "hk_xj=20.00",    "hk_xyk=0.00",     "hk_djq=0.00",
    "hk_czk=30.00",    "hk_wx=0.00",      "hk_zfb=0.00",    "zh_yyze=1995.00", "zh_xj=1050.00",
    "zh_xyk=650.00",   "zh_djq=30.00",    "zh_wx=60.00",    "zh_zfb=40.00",    "zh_czk=280.00",
};

// Branch 02 alone: 500 registered + 200 recharged + 120 billed - 40 paid from stored value = 780,
// which with the head office's 1995.00 makes the 2775.00 of all branches. The list is shorter than
// the other two, and a field missing from it, such as jf_xj, is simply not checked for this
// branch.
const Shown kMonthBranch2 = {
    "xzhy=1人",    "xzhy_czk=500.00", "xzhy_tc=0.00",  "xzhy_ss=500.00", "xzhy_wx=500.00", "jf_czk=200.00",
    "jf_tc=0.00",  "jf_ss=200.00",    "jf_zfb=200.00", "tf_ss=0.00",     "xf_hl=80.00",    "xf_cp=40.00",
    "xf_tc=0.00",  "xf_ss=120.00",    "xf_xj=80.00",   "xf_czk=40.00",   "hk_ss=0.00",     "zh_yyze=780.00",
    "zh_xj=80.00", "zh_xyk=0.00",     "zh_wx=500.00",  "zh_zfb=200.00",  "zh_czk=40.00",
};

// The base fixture supplies server, home and outputs; this class adds the seeded month and helpers
// that work the window through its own widgets.
class client_GeneralStatistics : public ReceiptTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the seeding needs the port, password and
        // database file of a running server.
        ReceiptTest::SetUp();
        booked = rd::seedReportDay(server->port(), server->password(), databaseFileOf(*server));
        // Records are emptied after the seeding, so that a test which expects no message, or
        // counts dialogs, sees its own ones alone.
        MessageBox::clearRecords();
        ModalRun::clearRecords();
    }

    // Sets the dates without asking for a query; callers follow it with the query button, query()
    // or chooseBranch(). Both strings must be ISO dates such as "2024-05-01", otherwise
    // fromString() gives an invalid date.
    static void setRange(TF_R_Zhtj& w, const char* from, const char* to)
    {
        w.DateTimePicker1->setDate(QDate::fromString(QLatin1String(from), Qt::ISODate));
        w.DateTimePicker2->setDate(QDate::fromString(QLatin1String(to), Qt::ISODate));
    }

    // The branch entry chosen as the operator chooses it: the query runs by itself.
    static void chooseBranch(TF_R_Zhtj& w, const QString& name)
    {
        const int index = w.ComboBox1->findText(name);
        // findText() gives -1 for an unknown name. The assertion leaves this helper alone, not the
        // calling test, which goes on with the figures of the previous query.
        ASSERT_GE(index, 0) << name.toStdString();
        w.ComboBox1->setCurrentIndex(index);
        // Qt emits activated() for a choice made by the user and not for setCurrentIndex(), so the
        // signal that starts the query is sent by hand.
        emit w.ComboBox1->activated(index);
    }

    // Compares the listed fields and no others, so a short list is a partial check. The comparison
    // is on text: "0.00" and an empty label are different results.
    static void expectShown(const TF_R_Zhtj& w, const Shown& expected)
    {
        for (const QString& e : expected) {
            // "xzhy_czk=1300.00" splits into the field "xzhy_czk" and, two lines on, the text
            // "1300.00", which is whatever follows the first equals sign.
            const QString field = e.section(u'=', 0, 0);
            EXPECT_EQ(w.figure(field), e.section(u'=', 1)) << field.toStdString();
        }
    }

    rd::Booked booked;
};

TEST_F(client_GeneralStatistics, TheMonthsFiguresForAllBranchesAndForEachBranch)
{
    TF_R_Zhtj w;
    EXPECT_EQ(w.ComboBox1->currentText(), zhtjText("所有分店"));
    EXPECT_TRUE(w.ComboBox1->isEnabled()) << "admin chooses the branch";
    // The three entries are the one for all branches, the head office and branch 02.
    EXPECT_EQ(w.ComboBox1->count(), 3);
    setRange(w, rd::kFrom, rd::kTo);
    w.Button_Query->click();
    {
        SCOPED_TRACE("所有分店");
        // The payment ways do not add up to the revenue: 1130 + 650 + 30 + 560 + 240 = 2610, which
        // is 165 short of 2775. The gap is the 300 of jf_czkzf, which counts in jf_ss but not in
        // zh_czk, less the 135 of tf_tc, which lowers the revenue but has no payment way of its
        // own.
        expectShown(w, kMonthAll);
    }
    {
        SCOPED_TRACE("总店");
        chooseBranch(w, zhtjText("总店"));
        expectShown(w, kMonthHeadOffice);
    }
    {
        SCOPED_TRACE("东店");
        chooseBranch(w, zhtjText(rd::kBranch2Name));
        expectShown(w, kMonthBranch2);
    }
    // One check at the end covers the three queries, because nothing clears the message records in
    // between.
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
}

TEST_F(client_GeneralStatistics, DaysThatShowTheEdgeCases)
{
    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
        const char* branch;
        // Just the figures the case is about; the rest of the window is left unchecked for that
        // day.
        Shown shown;
    };
    // In the first case revenue is 330 - 250 = 80. It asks for the head office because branch 02
    // has a bill of 120 on the same day, which would raise xf_ss to 450. Refunds themselves are
    // shown as positive amounts, tf_ss=50.00, and turn negative in the zh_ totals.
    const Case cases[] = {
        {"a bill paid wholly from stored value adds nothing to the revenue (05-02: 250 from the card, "
         "80 in cash at 01)",
         "2024-05-02",
         "2024-05-02",
         "总店",
         {"xf_ss=330.00", "xf_czk=250.00", "zh_yyze=80.00", "zh_xj=80.00", "zh_czk=250.00"}},
        {"a refund-only day is negative",
         rd::kRefundOnlyDay,
         rd::kRefundOnlyDay,
         "所有分店",
         {"tf_czk=50.00", "tf_ss=50.00", "tf_xj=50.00", "zh_yyze=-50.00", "zh_xj=-50.00", "xzhy=0人"}},
        {"the voided bill counts in no figure (05-05: the bill and its void)",
         "2024-05-05",
         "2024-05-05",
         "所有分店",
         {"xf_hl=0.00", "xf_ss=0.00", "xf_xj=0.00", "zh_yyze=0.00", "zh_xj=0.00"}},
        {"the member count of all branches covers the day's two registrations",
         rd::kFrom,
         rd::kFrom,
         "所有分店",
         {"xzhy=2人", "xzhy_ss=1600.00"}},
        {"the day after the month is not in it",
         "2024-06-01",
         "2024-06-01",
         "所有分店",
         {"xf_hl=100.00", "xf_ss=100.00", "zh_yyze=100.00"}},
    };
    // One window serves the cases in turn, so a figure that a query failed to replace would show
    // up as a mismatch in the next case.
    TF_R_Zhtj w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The range goes in before the branch, because choosing the branch is what runs the query.
        setRange(w, c.from, c.to);
        chooseBranch(w, zhtjText(c.branch));
        expectShown(w, c.shown);
    }
}

TEST_F(client_GeneralStatistics, OpeningCarryOverRowsCountInNoFigure)
{
    // What a data clearing leaves: a journal row of kind 6 and a bill record marked as carried over.
    DirectDb db(databaseFileOf(*server));
    // Amounts of 999 make a leak easy to see: counted as cash, this row would turn zh_xj from
    // 1130.00 into 2129.00. It is dated inside the queried month, so the date range alone would
    // not keep it out.
    db.exec(
        zhtjText("insert into Member_Account_FKJL (Member_ID,Date_Time,YS,SS,YH,xj,czk,xyk,djq,wx,zfb,"
                 "Member_Money,Fk_zt,Consumption_ZT,BZ,U_Name,Chain_ID) values ('A000','2024-05-10 08:00:00',"
                 "999,999,0,999,0,0,0,0,0,999,6,1,'期初结转;','admin','01')"));
    // The bill record carries its 888 in YS with SS at 0, so it would disturb a figure built from
    // the amount due and not one built from the amount paid. Its mark is Consumption_ZT 2, whereas
    // the journal row above is told by Fk_zt 6.
    db.exec(
        zhtjText("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,BZ,U_Name,Chain_ID,"
                 "Consumption_ZT) values ('A000','2024-05-10 08:00:00',888,0,0,'期初结转;','admin','01',2)"));
    TF_R_Zhtj w;
    setRange(w, rd::kFrom, rd::kTo);
    w.query();
    expectShown(w, kMonthAll);
}

TEST_F(client_GeneralStatistics, TheOwnersTextGoesToTheSmsWindowWithTheNumber)
{
    // The number must be in the ini file before the window is built, since Edit_Tel is expected to
    // hold it straight after construction.
    home->write("SysSetup.ini", "Tel", "Tel", "13912345678");
    QString text, numbers;
    int shown = 0;
    // The handler stands in for the operator while the dialog runs: it copies both memos and
    // rejects. The copies are needed because the checks come after the click has returned.
    ModalRun::setHandlerFor(QStringLiteral("TF_yybb_sms"), [&](QDialog& d) {
        ++shown;
        text = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo_Text"))->toPlainText();
        numbers = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo_Tel"))->toPlainText();
        d.reject();
    });
    TF_R_Zhtj w;
    EXPECT_EQ(w.Edit_Tel->text(), QStringLiteral("13912345678"));
    setRange(w, rd::kFrom, rd::kTo);
    w.query();
    w.Button_Sms->click();
    // Stops here if the dialog did not run exactly once; text and numbers would still be empty and
    // the later failures would mislead.
    ASSERT_EQ(shown, 1);
    // The sentence is compared character by character, including the hyphens inside the words. Its
    // amounts are those of zh_yyze, zh_xj, zh_xyk, zh_djq, zh_wx and zh_zfb in kMonthAll.
    EXPECT_EQ(text, zhtjText("查询日期:2024-05-01至2024-05-31,营业总额:2775.00,现-金收入:1130.00,"
                             "信-用-卡收入:650.00,代金券:30.00,微-信收入:560.00,支-付宝:240.00"));
    // White space around the number in the memo is tolerated.
    EXPECT_EQ(numbers.trimmed(), QStringLiteral("13912345678"));
}

TEST_F(client_GeneralStatistics, WithoutANumberNothingIsSentAndTheSavedNumberIsTrimmed)
{
    int shown = 0;
    ModalRun::setHandlerFor(QStringLiteral("TF_yybb_sms"), [&](QDialog& d) {
        ++shown;
        d.reject();
    });
    TF_R_Zhtj w;
    // Blanks alone count as no number: the click must give the message and open the panel, not the
    // SMS dialog.
    w.Edit_Tel->setText(QStringLiteral("   "));
    w.Button_Sms->click();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(messageTexts(), QStringList{zhtjText("没有设置老板手机号，请先设置手机号码！")});
    EXPECT_FALSE(w.Panel_Tel->isHidden()) << "the phone panel opens for the number";

    w.Edit_Tel->setText(QStringLiteral(" 13800001111 "));
    // setText() does not emit returnPressed(), so the key that saves the number is imitated by
    // sending the signal.
    emit w.Edit_Tel->returnPressed();
    EXPECT_TRUE(w.Panel_Tel->isHidden());
    // Reads the file through a new IniFile, so the check is on what was stored and not on the edit
    // field, where the number was typed with blanks around it.
    EXPECT_EQ(IniFile(home->filePath("SysSetup.ini")).readString("Tel", "Tel"),
              QStringLiteral("13800001111"));

    w.Button_Tel->click();
    // This number is typed but not confirmed with Return; closing the panel must leave the earlier
    // one in the file.
    w.Edit_Tel->setText(QStringLiteral("999"));
    w.Button_CloseTel->click();
    EXPECT_TRUE(w.Panel_Tel->isHidden());
    EXPECT_EQ(IniFile(home->filePath("SysSetup.ini")).readString("Tel", "Tel"), QStringLiteral("13800001111"))
        << "closing the panel saves nothing";
}

TEST_F(client_GeneralStatistics, EachPaperHasItsTemplateAndTheA4PageReadsBack)
{
    TF_R_Zhtj w;
    setRange(w, rd::kFrom, rd::kTo);
    w.query();
    // The paper number differs from the digit in the template's name: 0 takes zhtj2, 1 takes zhtj0
    // and 2 takes zhtj1.
    const struct
    {
        int paper;
        const char* file;
    } papers[] = {{0, "zhtj2.rmf"}, {1, "zhtj0.rmf"}, {2, "zhtj1.rmf"}};
    for (const auto& p : papers) {
        SCOPED_TRACE(p.file);
        // Emptied for each paper, so that outputs[0] is the report just printed.
        outputs.clear();
        w.Printxp(p.paper);
        ASSERT_EQ(outputs.size(), 1);
        EXPECT_EQ(QFileInfo(outputs[0].report.sourcePath()).fileName(), QLatin1String(p.file));
        const Report& r = outputs[0].report;
        EXPECT_EQ(r.variable("rq1"), QStringLiteral("2024-05-01"));
        EXPECT_EQ(r.variable("rq2"), QStringLiteral("2024-05-31"));
        EXPECT_EQ(r.variable(zhtjText("分店")), zhtjText("所有分店"));
        // The template variables have Chinese names but carry the window's figures: this is
        // zh_yyze, and the ones after it are zh_czk, zh_djq, xzhy, hk_czk and tf_xj of the whole
        // month.
        EXPECT_EQ(r.variable(zhtjText("营业总额")), QStringLiteral("2775.00"));
        EXPECT_EQ(r.variable(zhtjText("储值卡消费")), QStringLiteral("320.00"));
        EXPECT_EQ(r.variable(zhtjText("代金券收入")), QStringLiteral("30.00"));
        EXPECT_EQ(r.variable(zhtjText("新增会员数")), zhtjText("2人"));
        EXPECT_EQ(r.variable(zhtjText("会员还款储值卡")), QStringLiteral("30.00"));
        EXPECT_EQ(r.variable(zhtjText("会员退费现金")), QStringLiteral("50.00"));
        EXPECT_TRUE(r.variable(zhtjText("操作员")).isEmpty());
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("a4.pdf");
    QString error;
    // After the loop outputs[0] still holds the last paper, number 2 with zhtj1.rmf. Reordering
    // the papers would change which page is rendered here.
    ASSERT_TRUE(outputs[0].report.writePdf(pdf, &error)) << error.toStdString();
    const QString page = pdfPageText(pdf, 1);
    ASSERT_FALSE(page.isEmpty()) << "pdftotext is needed";
    // Looks for the texts anywhere on the page; their positions are not checked.
    for (const char* shown : {"综合统计", "所有分店", "2024-05-01", "2775.00", "1130.00", "320.00"})
        EXPECT_TRUE(page.contains(zhtjText(shown))) << shown;
}

// Also when his branch has left the branch list (a branch without bills may be deleted while it
// still has operators): then he sees nothing of the others.
TEST_F(client_GeneralStatistics, ABranchOperatorSeesHisBranchOnly)
{
    DirectDb db(databaseFileOf(*server));
    // Branch 03 exists while its operator is added and is deleted afterwards, which leaves "wang"
    // with a branch id that has no row in Chain.
    db.exec(zhtjText("insert into Chain (Chain_ID, Chain_Name) values ('03', '西店')"));
    const QString all = allRights();
    ASSERT_EQ(
        addOperator({zhtjText("wang"), QString(), "03", zhtjText("西店"), {all, all, all, all, all, all}}),
        0);
    db.exec(zhtjText("delete from Chain where Chain_ID='03'"));
    // The first operator's branch is still listed and gives its usual figures. The second expects
    // zeros and "0人", not empty labels, since his query succeeds and finds nothing.
    const struct
    {
        const char* name;
        const char* branch;
        const char* shown;
        Shown figures;
    } cases[] = {
        {rd::kBranchOperator, rd::kBranch2, rd::kBranch2Name, kMonthBranch2},
        {"wang", "03", "西店", {"xzhy=0人", "xzhy_ss=0.00", "xf_ss=0.00", "zh_yyze=0.00", "zh_czk=0.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(logIn(zhtjText(c.name)));
        // The login sets the global Chain_ID; the window is built after it and must come up locked
        // to that branch.
        ASSERT_EQ(Chain_ID, zhtjText(c.branch));
        TF_R_Zhtj w;
        EXPECT_FALSE(w.ComboBox1->isEnabled());
        // For "wang" the name cannot come from the branch list, where it no longer stands, yet the
        // box has to show it.
        EXPECT_EQ(w.ComboBox1->currentText(), zhtjText(c.shown));
        setRange(w, rd::kFrom, rd::kTo);
        w.query();
        expectShown(w, c.figures);
    }
}

TEST_F(client_GeneralStatistics, AFailedReadShowsNoFigureInsteadOfOldOnes)
{
    TF_R_Zhtj w;
    setRange(w, rd::kFrom, rd::kTo);
    w.query();
    // Makes sure there are old figures on display before the server goes away; without them the
    // empty labels below would prove nothing.
    ASSERT_EQ(w.figure("zh_yyze"), QStringLiteral("2775.00"));
    server->kill();
    w.query();
    EXPECT_FALSE(messageTexts().isEmpty()) << "the call layer tells why";
    // The labels must be blank, not "0.00", so that a failed read cannot be taken for a day
    // without business.
    for (const char* field : {"xzhy", "xf_ss", "tf_ss", "zh_yyze", "zh_czk"})
        EXPECT_TRUE(w.figure(field).isEmpty()) << field << ": " << w.figure(field).toStdString();
}

// Each button of the report section with its right: a refused one shows the no-right dialog and
// opens nothing; the others open their windows (or say theirs is not there yet).
TEST_F(client_GeneralStatistics, TheReportSectionsButtonsCheckTheirRights)
{
    const QString all = allRights();
    // report and stock are the operator's right strings for two sections, one digit per right, and
    // allowed lists button numbers counted from 1.
    struct Case
    {
        const char* name;
        QString report;
        QString stock;
        QList<int> allowed;
    };
    // Digits 1 to 6 of the report string govern buttons 1 to 6. Button 7 follows digit 7 of the
    // stock string and button 8 its digit 6, so "0000010" opens 8 and "0000001" opens 7. Button 9
    // needs no right and is allowed even to "none". Together "odd" and "even" show buttons 1 to 8
    // both granted and refused.
    const Case cases[] = {
        {"none", QStringLiteral("000000"), QStringLiteral("0000000"), {9}},
        {"odd", QStringLiteral("101010"), QStringLiteral("0000010"), {1, 3, 5, 8, 9}},
        {"even", QStringLiteral("010101"), QStringLiteral("0000001"), {2, 4, 6, 7, 9}},
    };
    for (const Case& c : cases)
        ASSERT_EQ(addOperator({zhtjText(c.name),
                               QString(),
                               "01",
                               zhtjText("总店"),
                               {all, all, c.report, c.stock, all, all}}),
                  0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(logIn(zhtjText(c.name)));
        TF_Report frame;
        ASSERT_EQ(frame.buttons().size(), 9);
        EXPECT_EQ(frame.property("Tag").toInt(), 99);
        for (int button = 1; button <= 9; ++button) {
            SCOPED_TRACE(button);
            // Cleared before each click, so that the records read after it belong to this button
            // alone.
            ModalRun::clearRecords();
            MessageBox::clearRecords();
            frame.buttons()[button - 1]->click();
            const QList<ModalRun::Record> runs = ModalRun::records();

            if (c.allowed.contains(button)) {
                // A granted button may run a window or just show a message, so the test asks for
                // one of the two and for the first dialog not to be TF_Popedom.
                EXPECT_TRUE(runs.isEmpty() || runs[0].objectName != QLatin1String("TF_Popedom"));
                EXPECT_FALSE(runs.isEmpty() && MessageBox::records().isEmpty()) << "something opened";
            } else {
                // A refusal is exactly one dialog, with no message box beside it.
                ASSERT_EQ(runs.size(), 1);
                EXPECT_EQ(runs[0].objectName, QStringLiteral("TF_Popedom"));
                EXPECT_TRUE(MessageBox::records().isEmpty());
            }
        }
    }
}

TEST_F(client_GeneralStatistics, TheSectionOpensItsOwnWindowsAndThePaymentsJournal)
{
    QString journalTab;
    QList<bool> firstPagesVisible;
    ModalRun::setHandlerFor(QStringLiteral("TF_Member_Money"), [&](QDialog& d) {
        auto* pages = d.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        journalTab = pages->tabText(pages->currentIndex());
        // Notes whether the tabs at index 0 and 1 are visible; opened from here the window must
        // hide both and stand on the payments tab.
        firstPagesVisible = {pages->isTabVisible(0), pages->isTabVisible(1)};
        d.reject();
    });
    // A movement of today, which the movement window's first query finds.
    DirectDb(databaseFileOf(*server))
        .exec(
            zhtjText("insert into StockChange (p_id,Chain_ID,Chain_Name,sl,zt,ztsm,Date_Time,U_Name) values "
                     "('P1','01','总店',1,8,'库存盘点','") +
            Clock::now().toString(QString::fromLatin1(kDateTimeFormat)) + zhtjText("','admin')"));
    // Tells three outcomes apart: -1 means the handler did not run, -2 that the window had no
    // CDS_Change, and another value is the row count.
    int movementRows = -1;
    ModalRun::setHandlerFor(QStringLiteral("TFspChange"), [&](QDialog& d) {
        const auto* rows = d.findChild<ClientDataSet*>(QStringLiteral("CDS_Change"));
        movementRows = rows ? rows->recordCount() : -2;
        d.reject();
    });
    TF_Report frame;
    struct Case
    {
        int button;
        const char* window;
    };
    for (const Case& c : {Case{2, "TF_Member_Money"}, Case{5, "TF_jbjl"}, Case{6, "TF_R_Zhtj"},
                          Case{7, "TFspChange"}, Case{8, "TF_Stock_Select"}}) {
        SCOPED_TRACE(c.window);
        ModalRun::clearRecords();
        frame.buttons()[c.button - 1]->click();
        ASSERT_FALSE(ModalRun::records().isEmpty());
        const ModalRun::Record& run = ModalRun::records().constLast();
        // Either name is accepted, because the window may be recorded under its class name or its
        // object name.
        EXPECT_TRUE(run.className == QLatin1String(c.window) || run.objectName == QLatin1String(c.window))
            << run.className.toStdString() << " " << run.objectName.toStdString();
    }
    EXPECT_EQ(journalTab, zhtjText("会员交费记录"));
    EXPECT_EQ(firstPagesVisible, (QList<bool>{false, false}));
    EXPECT_GT(movementRows, 0) << "the movement query ran before the window showed";
    EXPECT_EQ(frame.buttons()[7]->toolTip(), zhtjText("库存查询"));

    // The main menu's entry of the payments statistics is the same journal.
    journalTab.clear();
    // journalTab was emptied just before, so a match below proves that this entry opened the
    // journal anew.
    EXPECT_TRUE(runWindowEntry(QStringLiteral("N17"), nullptr));
    EXPECT_EQ(journalTab, zhtjText("会员交费记录"));
    const WindowEntry* menu = findWindowEntry(QStringLiteral("N17"));
    // Checked before the pointer is used, as the next line reads the caption through it.
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->caption, zhtjText("会员交费统计"));
}

} // namespace
