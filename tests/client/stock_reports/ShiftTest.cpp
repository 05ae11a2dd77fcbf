/*
 * Seeds a test database with shift records and drives two windows over it: TF_jb, which totals and
 * hands over the running shift, and TF_jbjl, which lists ended shifts. The tests insert their rows
 * before building the TF_jb window, because its labels are read straight after construction. The
 * globals Dl_Date and U_Name carry the shift's start and operator, so a handover is observed
 * through them as well as through the U_Jbtj table. Printed reports are examined through the
 * fixture's outputs list, which is emptied before each print so that index 0 is the new one.
 */
#include "client/core/U_Login.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/pCCU.h"
#include "client/stock_reports/TF_jb.h"
#include "client/stock_reports/TF_jbjl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ExitProcess.h"
#include "platform/ui/ModalRun.h"
#include "tests/client/ReceiptFixture.h"
#include "tests/fixtures/PdfText.h"
#include "tests/fixtures/PrinterListener.h"
#include "tests/platform/devices/CupsScheduler.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

using namespace zd;
using namespace zd::test;

namespace {

// Builds one payment row for member M1. The amounts text is pasted in unquoted and must hold seven
// numbers in the order SS, xj, czk, xyk, djq, wx, zfb: "80,20,50,0,10,0,0" is 80 in total, made of
// 20 xj, 50 czk and 10 djq. Nothing is escaped, so the text arguments must not contain a single
// quote.
QString journalRow(const QString& when, const QString& name, const QString& branch, int kind, int record,
                   const QString& bz, const QString& amounts)
{
    return QStringLiteral("insert into Member_Account_FKJL (Member_ID,Date_Time,U_Name,Chain_ID,Fk_zt,"
                          "Consumption_ZT,BZ,SS,xj,czk,xyk,djq,wx,zfb) values ('M1','") +
           when + "','" + name + "','" + branch + "'," + QString::number(kind) + ',' +
           QString::number(record) + ",'" + bz + "'," + amounts + ')';
}

// Adds to the receipt fixture a second branch, a second operator with full rights and a known
// shift start. The tests rely on "admin" at branch 01 being the logged-in operator.
class client_Shift : public ReceiptTest
{
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        exec("insert into Chain (Chain_ID,Chain_Name) values ('02','东店')");
        const QStringList all(6, allRights());
        // The handover test logs in as lina, so her account must exist before any window opens. A
        // failed call aborts the set-up and prints the collected messages.
        ASSERT_TRUE(callServer(&TServerMethods1Client::Update_Users,
                               newOperatorPacket("lina", "", "01", QStringLiteral("总店"), all).toCbor()))
            << messageTexts().join('|').toStdString();
        // A shift that started on the minute before, so that the rows below lie inside it.
        Dl_Date = Clock::now().addSecs(-60).toString(QString::fromLatin1(kDateTimeFormat));
    }

    // Rows of admin's shift: a new member's card, a recharge, a refund, a bill, a repayment;
    // lina's and the day before's rows stay out.
    void sellDay()
    {
        // Thirty seconds ago falls after the shift start, which SetUp places sixty seconds back,
        // and before the moment the window is built.
        const QString now = Clock::now().addSecs(-30).toString(QString::fromLatin1(kDateTimeFormat));
        // The first two payments share kind 0 and record 1, so only their BZ text tells a new
        // member's fee from a recharge. The 999 and 777 rows differ from admin's bill only in
        // operator or date, and their size makes a wrong inclusion obvious in the totals. The two
        // consumption lines, 60 x 1 and 10 x 2, add up to the bill's 80.
        exec(QStringList{
            "insert into Member (Member_ID,Member_Name,Member_JoinDate,Chain_ID) values ('M1','甲','" + now +
                "','02')",
            journalRow(now, "admin", "01", 0, 1, "添加会员时交费;", "100,60,0,40,0,0,0"),
            journalRow(now, "admin", "01", 0, 1, "储值卡交费;", "200,0,0,0,0,150,50"),
            journalRow(now, "admin", "01", 4, 1, "储值退费;", "-30.5,-30.5,0,0,0,0,0"),
            journalRow(now, "admin", "01", 2, 2, "", "80,20,50,0,10,0,0"),
            journalRow(now, "admin", "01", 3, 1, "", "25,25,0,0,0,0,0"),
            journalRow(now, "lina", "01", 2, 2, "", "999,999,0,0,0,0,0"),
            journalRow("2020-01-01 10:00:00", "admin", "01", 2, 2, "", "777,777,0,0,0,0,0"),
            "insert into Member_Consumption "
            "(Consumption_id,Member_ID,T_ID,dj,sl,zt,Date_Time,Chain_ID,u_name) "
            "values ('B1','M1','S1',60,1,1,'" +
                now + "','01','admin'),('B1','M1','P1',10,2,2,'" + now + "','01','admin')",
        });
    }

    static QString label(const TF_jb& w, const char* name)
    {
        // A missing label yields a marker text, so a renamed widget fails the comparison with a
        // readable message instead of dereferencing null.
        const auto* l = w.findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
};

TEST_F(client_Shift, TheWindowShowsTheShiftOfTheLoggedInOperatorAndCombinesIt)
{
    sellDay();
    TF_jb w;
    // The _czk labels of the first three groups are expected to show the amount credited or
    // refunded, not the czk payment column: xzhy_czk is 100.00 although that row's czk is 0.
    // Refunds are stored as -30.5 but shown as 30.50. The bill's 80 splits by the consumption
    // line's zt into 60.00 for xf_hl and 20.00 for xf_cp.
    const struct
    {
        const char* label;
        const char* text;
    } expected[] = {
        {"xzhy", "1人"},
        {"xzhy_czk", "100.00"},
        {"xzhy_ss", "100.00"},
        {"xzhy_xj", "60.00"},
        {"xzhy_xyk", "40.00"},
        {"jf_czk", "200.00"},
        {"jf_ss", "200.00"},
        {"jf_wx", "150.00"},
        {"tf_czk", "30.50"},
        {"tf_ss", "30.50"},
        {"tf_xj", "30.50"},
        {"xf_hl", "60.00"},
        {"xf_cp", "20.00"},
        {"xf_tc", "0.00"},
        {"xf_ss", "80.00"},
        {"xf_czk", "50.00"},
        {"hk_ss", "25.00"},
        {"hk_xj", "25.00"},
        // 100 + 200 - 30.5 + 80 + 25, and the cash 60 + 0 - 30.5 + 20 + 25: stored value not taken off.
        {"zh_yyze", "374.50"},
        {"zh_xj", "74.50"},
        {"zh_wx", "150.00"},
        {"zh_zfb", "50.00"},
        {"zh_djq", "10.00"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(label(w, e.label), QString::fromUtf8(e.text)) << e.label;
}

TEST_F(client_Shift, AnEmptyShiftShowsZeroEverywhereAndCountsEveryBranchsNewMembers)
{
    // The member joins at branch 02 while admin works at 01, so a count limited to the login
    // branch would show nobody.
    exec("insert into Member (Member_ID,Member_Name,Member_JoinDate,Chain_ID) values ('M9','乙','" +
         Clock::now().addSecs(-10).toString(QString::fromLatin1(kDateTimeFormat)) + "','02')");
    TF_jb w;
    int money = 0;
    for (const QLabel* l : w.findChildren<QLabel*>()) {
        // Unnamed labels are skipped along with Qt's own, whose names start with "qt_". The member
        // count is left out because it is a number of people, not an amount.
        if (l->objectName().isEmpty() || l->objectName().startsWith(QLatin1String("qt_")) ||
            l->objectName() == QLatin1String("xzhy"))
            continue;
        EXPECT_EQ(l->text(), QStringLiteral("0.00")) << l->objectName().toStdString();
        ++money;
    }
    // Guards the loop against passing without checking anything: a label that is lost or renamed
    // to an empty name changes the count. Adding a money label to the window means raising this
    // number.
    EXPECT_EQ(money, 48);
    EXPECT_EQ(label(w, "xzhy"), QStringLiteral("1人"));
}

TEST_F(client_Shift, EachPaperHasItsTemplateAndTheA4ReceiptReadsBack)
{
    sellDay();
    TF_jb w;
    const struct
    {
        int paper;
        const char* file;
    } papers[] = {{0, "U_Change2.rmf"}, {1, "U_Change0.rmf"}, {2, "U_Change1.rmf"}};
    // Paper numbers and template numbers do not run in step: 0 takes U_Change2, 1 takes U_Change0
    // and 2 takes U_Change1. The A4 paper comes last on purpose, since the PDF check after the
    // loop uses the report still held in outputs.
    for (const auto& p : papers) {
        outputs.clear();
        w.Printxp(p.paper);
        ASSERT_EQ(outputs.size(), 1) << p.paper;
        EXPECT_EQ(QFileInfo(outputs[0].report.sourcePath()).fileName(), QLatin1String(p.file));
        EXPECT_EQ(outputs[0].show, ReportShow::Preview);
        const Report& r = outputs[0].report;
        EXPECT_EQ(r.variable("营业总额"), QStringLiteral("374.50"));
        EXPECT_EQ(r.variable("新增会员数"), QStringLiteral("1人"));
        EXPECT_EQ(r.variable("会员还款合计"), QStringLiteral("25.00"));
        EXPECT_EQ(r.variable("实退"), QStringLiteral("30.50"));
        EXPECT_EQ(r.variable("操作员"), QStringLiteral("admin"));
        EXPECT_EQ(r.variable("rq1"), Dl_Date);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("a4.pdf");
    QString error;
    ASSERT_TRUE(outputs[0].report.writePdf(pdf, &error)) << error.toStdString();
    const QString text = pdfPageText(pdf, 1);
    // Empty text points to a missing pdftotext tool, so the test stops here rather than report
    // each expected string as absent.
    ASSERT_FALSE(text.isEmpty()) << "pdftotext is needed";
    for (const char* shown : {"交班统计", "admin", "374.50", "30.50", "74.50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
}

// The 58 mm receipt printed from its preview goes through a raw queue to the loopback printer.
TEST_F(client_Shift, TheFiftyEightMillimetreReceiptReachesTheLoopbackPrinter)
{
    sellDay();
    PrinterListener listener;
    CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.error().toStdString();
    // The listener has to exist before the queue, because the queue is created with the listener's
    // printer name as its destination.
    ASSERT_TRUE(cups.addRawQueue("SHIFT58", listener.printerName())) << cups.error().toStdString();
    TF_jb w;
    outputs.clear();
    w.Printxp(0);
    ASSERT_EQ(outputs.size(), 1);
    QPrinter printer;
    printer.setPrinterName("SHIFT58");
    // Reading the name back proves that Qt accepted the queue; without this, a job sent to some
    // other printer would look like a failure of the receipt.
    ASSERT_EQ(printer.printerName(), QStringLiteral("SHIFT58"));
    QString error;
    ASSERT_TRUE(outputs[0].report.printTo(printer, &error)) << error.toStdString();
    const std::optional<QByteArray> document = listener.nextDocument();
    ASSERT_TRUE(document) << "nothing reached the printer";
    // Either signature will do: "%PDF" opens a PDF document and "%!" a PostScript one.
    EXPECT_TRUE(document->startsWith("%PDF") || document->startsWith("%!"))
        << document->left(16).toStdString();
}

TEST_F(client_Shift, TheHandoverWritesTheOutgoingShiftAndTheNextStartsAtTheServersLogin)
{
    sellDay();
    // The handover replaces Dl_Date, so the outgoing start is kept for comparison with Rq_Begin.
    const QString begin = Dl_Date;
    TF_jb w;
    // The answer must be in place before the click, since the login dialog opens during the
    // handover.
    answerLoginWith("lina");
    w.Button_Jb->click();
    EXPECT_EQ(U_Name, QStringLiteral("lina"));
    // Nineteen characters is the full form with seconds, such as 2024-05-01 08:00:00. At that
    // fixed width, comparing the strings also compares the times.
    EXPECT_EQ(Dl_Date.size(), 19);
    EXPECT_GE(Dl_Date, begin);
    ClientDataSet row;
    ASSERT_TRUE(Select_SQL("select Rq_Begin,Rq_End,XJ,CZK,XYK,DJQ,wx,zfb,U_Name,Chain_ID from U_Jbtj", row));
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(row.fieldByName("Rq_Begin").asString(), begin);
    // The row belongs to admin although U_Name already reads lina, so the record must keep the
    // operator who was logged in before the dialog.
    EXPECT_EQ(row.fieldByName("U_Name").asString(), QStringLiteral("admin"));
    EXPECT_EQ(row.fieldByName("Chain_ID").asString(), QStringLiteral("01"));
    // Every kind: 60 + 0 - 30.5 + 20 + 25 cash, 50 from the card, 40 bank card, 10 voucher.
    EXPECT_EQ(row.fieldByName("XJ").asCurrency(), Currency::fromDouble(74.5));
    EXPECT_EQ(row.fieldByName("CZK").asCurrency(), Currency(50));
    EXPECT_EQ(row.fieldByName("XYK").asCurrency(), Currency(40));
    EXPECT_EQ(row.fieldByName("DJQ").asCurrency(), Currency(10));
    EXPECT_EQ(row.fieldByName("wx").asCurrency(), Currency(150));
    EXPECT_EQ(row.fieldByName("zfb").asCurrency(), Currency(50));
    // Rq_End is stored to the minute only, hence the format without seconds.
    EXPECT_EQ(w.DateTimePicker2->dateTime().toString("yyyy-MM-dd HH:mm"),
              row.fieldByName("Rq_End").asString());
    EXPECT_EQ(label(w, "zh_xj"), QStringLiteral("74.50")) << "the ended shift stays shown";
    EXPECT_EQ(label(w, "xf_ss"), QStringLiteral("80.00"));
}

TEST_F(client_Shift, ACancelledHandoverEndsTheProgramAndWritesNothing)
{
    QList<int> codes;
    // Records the exit codes instead of letting the test process end. More than one request is
    // accepted, provided that each carries code 0.
    setExitHandler([&codes](int code) { codes << code; });
    ModalRun::setHandlerFor(QStringLiteral("TF_Login"), [](QDialog& d) { d.reject(); });
    TF_jb w;
    w.handover();
    EXPECT_FALSE(codes.isEmpty());
    for (int code : codes)
        EXPECT_EQ(code, 0);
    // Ending the program logged the run out, so the file itself is read.
    const QList<QVariantList> rows =
        zd::test::DirectDb(databaseFileOf(*server)).rows(QStringLiteral("select count(*) from U_Jbtj"));
    // A count query returns one row even for an empty table, so this separates a failed read from
    // a count of zero.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0).toInt(), 0);
    EXPECT_EQ(U_Name, QStringLiteral("admin"));
}

TEST_F(client_Shift, TheHistoryListsTheLoginBranchAndSummarisesOneShift)
{
    const QString today = Clock::now().date().toString("yyyy-MM-dd");
    // Four ended shifts: two at branch 01 today, one at branch 02 and one from 2020. The last two
    // must be dropped by the branch and the window's initial date range, which the test leaves
    // untouched.
    exec(QStringList{
        "insert into U_Jbtj (Rq_Begin,Rq_End,XJ,CZK,XYK,DJQ,wx,zfb,U_Name,Chain_ID) values ('" + today +
            " 08:00:00','" + today + " 12:00',10,1,2,3,4,5,'admin','01')",
        "insert into U_Jbtj (Rq_Begin,Rq_End,XJ,U_Name,Chain_ID) values ('" + today + " 12:00:05','" + today +
            " 18:30',20,'lina','01')",
        "insert into U_Jbtj (Rq_Begin,Rq_End,XJ,U_Name,Chain_ID) values ('" + today + " 09:00:00','" + today +
            " 17:00',30,'admin','02')",
        "insert into U_Jbtj (Rq_Begin,Rq_End,XJ,U_Name,Chain_ID) values ('2020-01-01 09:00:00','2020-01-01 "
        "17:00',"
        "40,'admin','01')",
        // The first shift's money: a payment, a bill, their debts; a row at its end minute's seconds
        // belongs to it, lina's and branch 02's rows do not.
        journalRow(today + " 09:00:00", "admin", "01", 0, 1, "储值卡交费;", "100,70,0,20,10,0,0"),
        journalRow(today + " 12:00:30", "admin", "01", 2, 2, "", "55,15,30,10,0,0,0"),
        journalRow(today + " 10:00:00", "lina", "01", 2, 2, "", "500,500,0,0,0,0,0"),
        journalRow(today + " 10:00:00", "admin", "02", 2, 2, "", "600,600,0,0,0,0,0"),
        "insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,U_Name,Chain_ID,Consumption_ZT) values "
        "('M1','" +
            today + " 09:00:00',120,100,0,'admin','01',1),('M1','" + today +
            " 12:00:30',70,55,5,'admin','01',2)",
        // A debt a data clearing carried over is none of the shift's.
        "insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,U_Name,Chain_ID,Consumption_ZT,BZ) values "
        "('M2','" +
            today + " 10:30:00',49.7,0,0,'admin','01',1,'期初结转;')",
    });
    TF_jbjl w;
    EXPECT_EQ(w.ComboBox1->itemText(0), QStringLiteral("所有操作员"));
    EXPECT_FALSE(w.CDS->active() && !w.CDS->isEmpty()) << "empty until a query runs";
    w.query();
    // Starting at 12:00:05, lina's shift sorts ahead of admin's 08:00:00 one.
    ASSERT_EQ(w.CDS->recordCount(), 2) << "the login branch only, for the head office too";
    EXPECT_EQ(w.CDS->record(0).asString(u"U_Name"), QStringLiteral("lina")) << "latest start first";
    // Leaves one row, which becomes the current record that detail() summarises.
    w.ComboBox1->setCurrentIndex(w.ComboBox1->findText("admin"));
    w.query();
    ASSERT_EQ(w.CDS->recordCount(), 1);

    outputs.clear();
    w.detail();
    ASSERT_EQ(outputs.size(), 1);
    const Report& r = outputs[0].report;
    EXPECT_EQ(QFileInfo(r.sourcePath()).fileName(), QStringLiteral("U_Change1.rmf"));
    // Debt is YS less SS less YH: 120 - 100 - 0 gives 20.00 for the recharge and 70 - 55 - 5 gives
    // 10.00 for the bill, 30.00 together. Counting the carried-over 49.7 would turn the first into
    // 69.70. Income adds payments and bills, so cash is 70 + 15 = 85.00 and bank card 20 + 10 =
    // 30.00.
    const struct
    {
        const char* name;
        const char* text;
    } expected[] = {
        {"现金交费", "70.00元"},   {"信用卡交费", "20.00元"},
        {"代金券交费", "10.00元"}, {"交费合计", "100.00元"},
        {"现金消费", "15.00元"},   {"信用卡消费", "10.00元"},
        {"代金券消费", "0.00元"},  {"储值卡消费", "30.00元"},
        {"消费合计", "55.00元"},   {"充值或购买套餐欠款", "20.00元"},
        {"消费欠款", "10.00元"},   {"欠款合计", "30.00元"},
        {"现金收入", "85.00元"},   {"信用卡收入", "30.00元"},
        {"代金券收入", "10.00元"}, {"操作员", "admin"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(r.variable(QString::fromUtf8(e.name)), QString::fromUtf8(e.text)) << e.name;
    EXPECT_EQ(r.variable("rq1"), today + " 08:00:00");
    EXPECT_EQ(r.variable("rq2"), today + " 12:00");

    // Closing the data set takes away the current record while the window stays open.
    w.CDS->close();
    outputs.clear();
    w.detail();
    EXPECT_TRUE(outputs.isEmpty()) << "no current row, no summary";
}

// Needs no fixture, because the statement is built from the arguments alone. The dates are
// compared with the first ten characters of Rq_End, so a shift running past midnight is listed
// under the day it ended. An empty operator leaves out the U_Name condition, and a quote inside a
// name is doubled to stay within the SQL literal.
TEST(client_ShiftStatements, TheHistoryStatementFiltersAsTheWindowChooses)
{
    EXPECT_EQ(TF_jbjl::historySql("2024-05-01", "2024-05-06", "", "01"),
              "select Rq_Begin,Rq_End,XJ,CZK,XYK,DJQ,wx,zfb,U_Name,Chain_ID from U_Jbtj where "
              "left(Rq_End,10)>='2024-05-01' and left(Rq_End,10)<='2024-05-06' and Chain_ID='01' "
              "order by Rq_Begin desc");
    EXPECT_TRUE(TF_jbjl::historySql("2024-05-01", "2024-05-06", "o'neil", "01").contains("U_Name='o''neil'"));
}

} // namespace
