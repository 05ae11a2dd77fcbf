/*
 * Drives the staff performance, commission and product sales windows against a test server and
 * checks the figures they read back. The fixtures book known bills and stock movements, either a
 * small set of today or a scripted month. The report tests then set a window's combo, page,
 * category or dates, call query() and read the window's datasets through amountOf() or products().
 * The login counts as much as the filters do, because the operator's branch and cost right change
 * which rows and columns come back. One test needs no server and looks only at the SQL text the
 * query builders return.
 */
#include "../ClientTestSupport.h"

#include "client/core/CategoryView.h"
#include "client/core/WindowTable.h"
#include "client/core/pCCU.h"
#include "client/stock_reports/CategoryChooser.h"
#include "client/stock_reports/StaffProductQueries.h"
#include "client/stock_reports/TF_R_Ygtc.h"
#include "client/stock_reports/TF_Spxstj.h"
#include "client/stock_reports/TF_spxshz.h"
#include "client/stock_reports/TF_ygyj.h"
#include "client/stock_reports/TFspChange.h"
#include "platform/ui/DataGrid.h"
#include "tests/fixtures/BillPackets.h"
#include "tests/fixtures/ReportDay.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using namespace zd;
using namespace zd::test;
using namespace Qt::StringLiterals;

namespace {

QString utf(const char* text)
{
    return QString::fromUtf8(text);
}

double amountOf(const zd::ClientDataSet& cds, const char* field)
{
    const QVariant v = cds.fieldByName(QString::fromLatin1(field)).value();
    return v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toDouble() : v.toDouble();
}

// Walk-in bills of today at the head office through the server's own save: "王芳" serves a
// facial, "芳" (a part of her name) sells two creams P1; a second bill of "芳"'s (two facials,
// three creams) is voided. Sale rows of today as earlier bookings left them: P2 (a category below
// P1's) at branch 02 with price 100, factor 0.8, quantity -2 and cost 50, and P3 (another
// category) at the head office stored with +2.
class client_staff_product_reports : public FreshServerTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because the inserts and the bill calls below need a server to
        // talk to.
        FreshServerTest::SetUp();
        // The tests on this fixture leave the date pickers as the windows open them, so the rows
        // inserted by hand carry today's date, like the bills saved further down.
        const QString today = Clock::now().date().toString(u"yyyy-MM-dd"_s);
        // Category 00000003 hangs below 00000002, while 00000004 is its sibling, so choosing
        // 00000002 has to find P1 and P2 but not P3. The two StockChange rows have no bill behind
        // them, which keeps P2 and P3 out of the staff figures. Their quantities differ only in
        // sign, so equal results for both show that the sign does not matter.
        exec(QStringList{
            utf("insert into Chain (Chain_ID, Chain_Name) values ('02', '东店')"),
            utf("insert into Product_Lb (Father_Num, Child_Num, NoteName, Product_Lb) values "
                "('00000001', '00000002', '护肤', '0'), ('00000002', '00000003', '面霜类', '0'), "
                "('00000001', '00000004', '彩妆', '0')"),
            utf("insert into Product (P_ID, P_Name, P_Name_Code, Product_Lb, P_S_Price, P_Unit) values "
                "('P1', '面霜', 'MS', '00000002', 25, '瓶'), ('P2', '眼霜', 'YS', '00000003', 100, '支'), "
                "('P3', '口红', 'KH', '00000004', 100, '支')"),
            utf("insert into Services (S_ID, S_Name, S_Price) values ('S1', '面部护理', 100)"),
            utf("insert into Staff (Staff_ID, Staff_Name, Staff_zt, Chain_ID) values ('Y1', '王芳', 0, "
                "'01'), "
                "('Y2', '芳', 0, '01'), ('Y3', '小李', 0, '01')"),
            utf("insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) values ('P1', '01', '总店', 30, "
                "12)"),
            utf("insert into StockChange (Date_Time, zt, ztsm, p_id, dj, sl, dzl, cb, u_name, kc_sl, "
                "Chain_ID, "
                "Chain_Name, Bill_ID) values ('") +
                today +
                utf(" 11:00:00', 6, '产品销售', 'P2', 100, -2, 0.8, 50, 'lina', 0, '02', '东店', 'X1'), ('") +
                today +
                utf(" 11:30:00', 6, '产品销售', 'P3', 100, 2, 0.8, 50, 'admin', 0, '01', '总店', 'X2')")});

        BillInput kept;
        kept.header.memberId = u"无"_s;
        // The header sums agree with the lines: 100 × 1 + 25 × 2 = 150.
        kept.header.ys = kept.header.ss = kept.header.ssxj = 150;
        // In the lines the staff field is a list with a semicolon after the name, while the
        // commission rows below hold the bare name. The tests on containing and on exact matching
        // rest on this difference.
        kept.services = {{1, u"S1"_s, utf("面部护理"), 100, 1, utf("王芳;")}};
        kept.products = {{2, u"P1"_s, utf("面霜"), 25, 2, utf("芳;")}};
        kept.commissions = {{1, utf("王芳"), 10, u"S1"_s, 1}, {2, utf("芳"), 5, u"P1"_s, 2}};
        save(kept);
        BillInput voided;
        voided.header.memberId = u"无"_s;
        // Again the sum of the lines, 100 × 2 + 25 × 3 = 275. If this bill still counted, "芳"
        // would show two services for 200 and products for 50 + 75 = 125.
        voided.header.ys = voided.header.ss = voided.header.ssxj = 275;
        voided.services = {{1, u"S1"_s, utf("面部护理"), 100, 2, utf("芳;")}};
        voided.products = {{2, u"P1"_s, utf("面霜"), 25, 3, utf("芳;")}};
        voided.commissions = {{1, utf("芳"), 20, u"S1"_s, 1}, {2, utf("芳"), 7, u"P1"_s, 2}};
        // The bill is saved in full before it is voided, and the number returned by save() is what
        // names it to the server.
        const QString number = save(voided);
        QString text;
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs with the
        // second bill still counting.
        ASSERT_EQ(_Server->Delete_Consumption(text, u"无"_s, number, U_Name, Chain_ID, 0), 0)
            << text.toStdString();
    }

    // Books a bill and returns its number, which is the first element of the parameter array and
    // is read again after the call. EXPECT is used since the ASSERT macros need a function
    // returning void.
    QString save(const BillInput& bill)
    {
        const QCborArray p = saveParams(bill);
        QString text;
        QString id = p.at(0).toString();
        EXPECT_EQ(_Server->Update_Save_Consumption(text, id, p.at(1), p.at(2), p.at(3), p.at(4), p.at(5)), 0)
            << text.toStdString();
        return id;
    }

    // An operator of branch 02, with or without the cost right (Stock 8), logged in.
    void logInAtBranch(const char* name, bool costs)
    {
        OperatorSpec op{utf(name), {}, u"02"_s, utf("东店")};
        // The two strings differ in their eighth character alone, so a missing cost column can be
        // put down to that one right. The operator has to be added before logIn() can use the
        // name.
        op.rights[3] = costs ? u"11111111"_s : u"11111110"_s;
        ASSERT_EQ(addOperator(op), 0);
        ASSERT_TRUE(logIn(utf(name)));
        // The windows work with the global Chain_ID, so the login must have switched it before a
        // test opens one.
        ASSERT_EQ(Chain_ID, u"02"_s);
    }

    // The product numbers of the dataset's rows in their order.
    static QStringList products(zd::ClientDataSet& cds)
    {
        // The walk moves the dataset's own cursor and leaves it at the end, so a test that then
        // wants one of several rows has to locate it again.
        QStringList out;
        for (cds.first(); !cds.eof(); cds.next())
            out << cds.fieldByName(u"p_id").asString();
        return out;
    }
};

TEST_F(client_staff_product_reports, ThePerformanceSummaryHasEveryListedStaffMemberAndNoVoidedBill)
{
    TF_ygyj window;
    ASSERT_EQ(window.ComboBox1->itemText(0), utf("所有员工"));
    // Three staff members and the entry for all of them.
    ASSERT_EQ(window.ComboBox1->count(), 4);
    window.query();
    // The reference stays bound to the window's dataset, so the second query() further down shows
    // through it without fetching it again.
    zd::ClientDataSet& rows = *window.CDS_Ygyj;
    ASSERT_EQ(rows.recordCount(), 3) << "zeros included";
    const struct
    {
        const char* name;
        qint64 services;
        double serviceAmount, products;
    } expected[] = {{"王芳", 1, 100, 0}, {"芳", 0, 0, 50}, {"小李", 0, 0, 0}};
    // The rows are located by name, so the test does not depend on their order. "芳" gets 2 × 25 =
    // 50 from the kept bill, and "小李", who served nobody, still has a row of zeros.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(rows.locate(u"ygmc", utf(e.name)));
        EXPECT_EQ(rows.fieldByName(u"fwcs").asInteger(), e.services);
        EXPECT_DOUBLE_EQ(amountOf(rows, "fwje"), e.serviceAmount);
        EXPECT_DOUBLE_EQ(amountOf(rows, "cpze"), e.products);
    }

    // One name: only its own commission rows, though "王芳" contains "芳".
    window.ComboBox1->setCurrentIndex(window.ComboBox1->findText(utf("芳")));
    window.query();
    ASSERT_EQ(rows.recordCount(), 1);
    // A search by containment would bring in the facial of "王芳" and give 1 here.
    EXPECT_EQ(rows.fieldByName(u"fwcs").asInteger(), 0);
    EXPECT_DOUBLE_EQ(amountOf(rows, "cpze"), 50);
}

TEST_F(client_staff_product_reports, TheMenuAndSectionEntriesOpenTheReports)
{
    const struct
    {
        const char* entry;
        const char* window;
    } entries[] = {{"N19", "F_R_Ygtc"},
                   {"F_Report1.AdvShapeButton9", "F_ygyj"},
                   {"N45", "F_spxshz"},
                   {"N44", "F_Spxstj"}};
    // Each entry name must lead to a factory, and the object name of the built dialog tells which
    // window it is. The dialogs get no parent, so the unique_ptr is their only owner.
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        const auto factory = windowFactory(QString::fromLatin1(e.entry));
        ASSERT_TRUE(factory);
        std::unique_ptr<QDialog> window(factory(nullptr));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->objectName(), QString::fromLatin1(e.window));
    }
}

TEST_F(client_staff_product_reports, TheLinePagesFindEveryLineWhoseStaffListContainsTheName)
{
    TF_ygyj window;
    const struct
    {
        const char* staff;
        int page;
        QStringList codes;
    } cases[] = {
        {"芳", 1, {u"P1"_s}}, {"芳", 2, {u"S1"_s}}, // "王芳;" contains it; the voided facials are gone
        {"王芳", 1, {}},      {"王芳", 2, {u"S1"_s}}, {"所有员工", 1, {u"P1"_s}}, {"所有员工", 2, {u"S1"_s}},
    };
    // Staff member and page are both set before query(), and the dataset read afterwards is the
    // one belonging to that page. "王芳" finds nothing on page 1 because the cream line lists only
    // "芳;", which does not contain the longer name.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.staff) + " page " + std::to_string(c.page));
        window.ComboBox1->setCurrentIndex(window.ComboBox1->findText(utf(c.staff)));
        window.PageControl1->setCurrentIndex(c.page);
        window.query();
        zd::ClientDataSet& cds = c.page == 1 ? *window.CDS_Cp : *window.CDS_Fw;
        QStringList codes;
        for (cds.first(); !cds.eof(); cds.next())
            codes << cds.fieldByName(u"T_ID").asString();
        EXPECT_EQ(codes, c.codes);
    }
    // The last case was all staff on page 2, and its single line is still the current record after
    // the walk: 1 × 100. The voided facials would have shown 200.
    EXPECT_DOUBLE_EQ(amountOf(*window.CDS_Fw, "zje"), 100);
}

TEST_F(client_staff_product_reports, TheCommissionWindowMatchesTheTypedNameExactly)
{
    TF_R_Ygtc window;
    // The name is typed rather than picked. An exact match finds only the commission of 5 on P1,
    // whereas a match by containment would add the 10 of "王芳" and a second detail line.
    window.ComboBox1->setEditText(utf("芳"));
    window.query();
    ASSERT_EQ(window.CDS_Hz->recordCount(), 1);
    EXPECT_DOUBLE_EQ(amountOf(*window.CDS_Hz, "zje"), 5);
    ASSERT_EQ(window.CDS_Mx->recordCount(), 1);
    EXPECT_EQ(window.CDS_Mx->fieldByName(u"T_ID").asString(), u"P1"_s);
    // In the detail zje is the amount of the sale line, 2 × 25, while in the summary above the
    // field of the same name holds the commission.
    EXPECT_DOUBLE_EQ(amountOf(*window.CDS_Mx, "zje"), 50);

    // Every staff member; the panel follows the summary's row.
    window.ComboBox1->setEditText(QString());
    window.query();
    // Two rows, not three: "小李" has no commission and is absent here, although the performance
    // summary lists him with zeros.
    ASSERT_EQ(window.CDS_Hz->recordCount(), 2);
    EXPECT_EQ(window.CDS_Mx->recordCount(), 2);
    // Moving the summary's cursor is enough to refill CDS_Yg and the panel's caption; no further
    // query() is called.
    ASSERT_TRUE(window.CDS_Hz->locate(u"Staff_name", utf("王芳")));
    EXPECT_EQ(window.Panel1->text(), utf("  [王芳]的提成明细"));
    ASSERT_EQ(window.CDS_Yg->recordCount(), 1);
    EXPECT_EQ(window.CDS_Yg->fieldByName(u"T_ID").asString(), u"S1"_s);
    EXPECT_DOUBLE_EQ(amountOf(*window.CDS_Yg, "tcje"), 10);
}

TEST_F(client_staff_product_reports, ASaleCountsItsPiecesAmountCostAndProfitAndAVoidedSaleNothing)
{
    TF_spxshz summary;
    summary.query();
    EXPECT_EQ(products(*summary.CDS_Hz), (QStringList{u"P1"_s, u"P2"_s, u"P3"_s}));
    const struct
    {
        const char* product;
        double pieces, amount;
    } sums[] = {{"P1", 2, 50}, {"P2", 2, 160}, {"P3", 2, 160}};
    // P2 and P3 both give 100 × 0.8 × 2 = 160 although one is stored with -2 and the other with
    // +2. P1 gives 25 × 2 = 50 from the kept bill alone.
    for (const auto& s : sums) {
        SCOPED_TRACE(s.product);
        ASSERT_TRUE(summary.CDS_Hz->locate(u"p_id", QString::fromLatin1(s.product)));
        EXPECT_DOUBLE_EQ(amountOf(*summary.CDS_Hz, "sl"), s.pieces);
        EXPECT_DOUBLE_EQ(amountOf(*summary.CDS_Hz, "zje"), s.amount);
    }
    EXPECT_EQ(summary.CDS_Mx->recordCount(), 3) << "the head office sees every branch's rows";

    TF_Spxstj detail;
    detail.query();
    // The cost is 50 × 2 = 100 and the profit what remains of the amount, 160 - 100 = 60, again
    // for either sign of the stored quantity.
    for (const char* product : {"P2", "P3"}) {
        SCOPED_TRACE(product);
        ASSERT_TRUE(detail.CDS_Mx->locate(u"p_id", QString::fromLatin1(product)));
        EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "sl"), 2);
        EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "zje"), 160);
        EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "zcb"), 100);
        EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "zlr"), 60);
    }
    ASSERT_TRUE(detail.CDS_Mx->locate(u"p_id", u"P1"_s));
    EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "sl"), 2) << "the voided three pieces are left out";
}

TEST_F(client_staff_product_reports, ACategoryCountsItselfAndEveryCategoryBelowIt)
{
    TF_spxshz window;
    // With a search text, it matches number, name or initials within the chosen category.
    const struct
    {
        const char* category;
        const char* text;
        QStringList found;
    } cases[] = {
        {"护肤", "", {u"P1"_s, u"P2"_s}},
        {"面霜类", "", {u"P2"_s}},
        {"彩妆", "", {u"P3"_s}},
        {"所有产品", "", {u"P1"_s, u"P2"_s, u"P3"_s}},
        {"所有产品", "p2", {u"P2"_s}},
        {"所有产品", "霜", {u"P1"_s, u"P2"_s}},
        {"所有产品", "kh", {u"P3"_s}},
        {"面霜类", "霜", {u"P2"_s}},
        {"彩妆", "霜", {}},
    };
    // The search text goes in before choose(), because choose() itself runs the query and would
    // otherwise use the text of the previous case. The typed "p2" and "kh" are in lower case while
    // the data is in upper case, so the search must ignore case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " / " + c.text);
        // The search starts at the first top-level node and goes down recursively. It must find a
        // node, or hits.first() below would have nothing to return.
        const QModelIndexList hits = window.Category->TreeView->model()->match(
            window.Category->TreeView->model()->index(0, 0), Qt::DisplayRole, utf(c.category), 1,
            Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(hits.size(), 1);
        window.Edit1->setText(utf(c.text));
        window.Category->TreeView->setCurrentIndex(hits.first());
        window.Category->choose();
        EXPECT_EQ(window.Category->Edit->text(), utf(c.category));
        EXPECT_EQ(products(*window.CDS_Hz), c.found) << "the choice runs the query";
    }
}

TEST_F(client_staff_product_reports, ABranchOperatorSeesEveryBranchInTheSummaryAndHisOwnInTheDetails)
{
    logInAtBranch("lina", true);
    TF_spxshz summary;
    summary.query();
    // The summary still lists the products of both branches; only the line datasets below shrink
    // to P2, the one sale booked at branch 02.
    EXPECT_EQ(products(*summary.CDS_Hz), (QStringList{u"P1"_s, u"P2"_s, u"P3"_s}));
    EXPECT_EQ(products(*summary.CDS_Mx), QStringList{u"P2"_s});
    TF_Spxstj detail;
    detail.query();
    EXPECT_EQ(products(*detail.CDS_Mx), QStringList{u"P2"_s});
    EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "zlr"), 60);
}

TEST_F(client_staff_product_reports, WithoutTheCostRightNoCostOrProfitIsRead)
{
    logInAtBranch("mei", false);
    TF_Spxstj detail;
    detail.query();
    // The sale itself must still be listed. Without this check an empty result could pass for a
    // hidden cost.
    ASSERT_EQ(detail.CDS_Mx->recordCount(), 1);
    // The fields are missing from the dataset altogether, not just blank, and the grid has no
    // profit column either.
    EXPECT_EQ(detail.CDS_Mx->findField(u"zcb"_s), nullptr);
    EXPECT_EQ(detail.CDS_Mx->findField(u"zlr"_s), nullptr);
    EXPECT_LT(detail.DBGridEh1->findColumn(u"zlr"_s), 0);
}

// The product search of the sales and movement windows shows a whole product number, not the
// few letters a bare field in a crowded row is squeezed to.
TEST_F(client_staff_product_reports, TheProductSearchFieldShowsAWholeProductNumber)
{
    TF_spxshz summary;
    TF_Spxstj detail;
    TFspChange movements;
    for (QDialog* window : std::initializer_list<QDialog*>{&summary, &detail, &movements}) {
        // The layout gives the field its real width only once the window is shown, so measuring it
        // earlier would prove nothing. The sample number is measured in the field's own font.
        window->show();
        const QLineEdit* field = window->findChild<QLineEdit*>(u"Edit1"_s);
        ASSERT_NE(field, nullptr) << window->objectName().toStdString();
        EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(u"P202405010"_s))
            << window->objectName().toStdString();
        window->hide();
    }
}

TEST(client_staff_product_queries, TypedTextsStayValues)
{
    // The typed text holds four quotes, and each must come out doubled inside the literal. A
    // single one would end the literal early and turn the rest of the text into SQL. The first
    // query wraps the value in percent signs for a containing match, the second compares it
    // exactly.
    const QDate day(2024, 5, 6);
    const QString typed = utf("芳' or ''='");
    const QString lines = staffLinesSql(day, day, typed, false);
    EXPECT_TRUE(lines.contains(utf("'%芳'' or ''''=''%'"))) << lines.toStdString();
    const QString commission = staffCommissionSummarySql(day, day, typed);
    EXPECT_TRUE(commission.contains(utf("a.Staff_name='芳'' or ''''='''"))) << commission.toStdString();
    // The branch number goes through the same doubling: 0' or '1 becomes '0'' or ''1' with the
    // outer quotes.
    EXPECT_TRUE(
        productSalesDetailSql(day, day, {}, {}, u"0' or '1"_s, false).contains(u"a.Chain_ID='0'' or ''1'"_s));
}

} // namespace

namespace {

namespace rd = zd::test::reportday;

// The scripted month of two branches: its bills, package sale, recharge and voided bill.
class client_staff_product_month : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        // The bookings come from the shared report fixture, which gets the server's port, password
        // and database file, so the base set-up has to have run.
        booked = rd::seedReportDay(server->port(), server->password(), databaseFileOf(*server));
    }

    // A template, so it fits any window that has the two date pickers under these names. It has to
    // be called before query(), since the scripted bookings lie in a fixed period and not on
    // today's date.
    template <typename Window> void setMonth(Window& window)
    {
        window.DateTimePicker1->setDate(QDate::fromString(QString::fromLatin1(rd::kFrom), u"yyyy-MM-dd"_s));
        window.DateTimePicker2->setDate(QDate::fromString(QString::fromLatin1(rd::kTo), u"yyyy-MM-dd"_s));
    }

    rd::Booked booked;
};

TEST_F(client_staff_product_month, TheStaffFiguresOfTheMonthLeaveTheVoidedBillOut)
{
    TF_ygyj window;
    setMonth(window);
    window.query();
    zd::ClientDataSet& rows = *window.CDS_Ygyj;
    ASSERT_EQ(rows.recordCount(), 3);
    // 小王: S1 90 (bill 4), S2 80 (bill 5), two package facials at 45 (bill 10), the package sold
    // for 450; the voided facial of bill 11 nowhere. 小李: S1 100 and P2 2 × 80. 小美: S2 80.
    const struct
    {
        const char* name;
        qint64 services;
        double serviceAmount, products, packages;
    } expected[] = {{"小王", 4, 260, 0, 450}, {"小李", 1, 100, 160, 0}, {"小美", 1, 80, 0, 0}};
    // For 小王 the service amount is 90 + 80 + 2 × 45 = 260 over four services, with the sold
    // package in a column of its own.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(rows.locate(u"ygmc", utf(e.name)));
        EXPECT_EQ(rows.fieldByName(u"fwcs").asInteger(), e.services);
        EXPECT_DOUBLE_EQ(amountOf(rows, "fwje"), e.serviceAmount);
        EXPECT_DOUBLE_EQ(amountOf(rows, "cpze"), e.products);
        EXPECT_DOUBLE_EQ(amountOf(rows, "tcze"), e.packages);
    }

    // The service lines of 小王: bills 4 and 5 (bill 10's package lines carry no staff list).
    window.ComboBox1->setCurrentIndex(window.ComboBox1->findText(utf("小王")));
    window.PageControl1->setCurrentIndex(2);
    window.query();
    // Two lines against four services in the summary above, so the line page cannot be used to
    // check the summary's count.
    EXPECT_EQ(window.CDS_Fw->recordCount(), 2);
    // The cursor stands on the first row after the query. That is the 80 of bill 5; with the
    // oldest first it would be the 90 of bill 4.
    EXPECT_DOUBLE_EQ(amountOf(*window.CDS_Fw, "zje"), 80) << "newest first";

    TF_R_Ygtc commission;
    setMonth(commission);
    commission.ComboBox1->setEditText(utf("小王"));
    commission.query();
    ASSERT_EQ(commission.CDS_Hz->recordCount(), 1);
    // Four commission amounts fall into the single summary row, 42 in all.
    EXPECT_DOUBLE_EQ(amountOf(*commission.CDS_Hz, "zje"), 9 + 8 + 20 + 5);
}

TEST_F(client_staff_product_month, TheProductSalesOfTheMonthWithCostAndProfit)
{
    TF_Spxstj detail;
    setMonth(detail);
    detail.query();
    // P2 of bill 4: list 100, factor 0.8, 2 pieces, cost 50.
    ASSERT_TRUE(detail.CDS_Mx->locate(u"p_id", u"P2"_s));
    // Worked through: 100 × 0.8 × 2 = 160 in sales, 50 × 2 = 100 in cost, 60 in profit.
    EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "sl"), 2);
    EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "zje"), 160);
    EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "zcb"), 100);
    EXPECT_DOUBLE_EQ(amountOf(*detail.CDS_Mx, "zlr"), 60);

    // The login changes before the summary window is built, so its lines are those of the branch
    // operator while its totals still cover both branches.
    ASSERT_TRUE(logIn(QString::fromLatin1(rd::kBranchOperator)));
    TF_spxshz summary;
    setMonth(summary);
    summary.query();
    EXPECT_EQ(summary.CDS_Hz->recordCount(), 2) << "every branch's products";
    ASSERT_EQ(summary.CDS_Mx->recordCount(), 1) << "only bill 6 of branch 02";
    EXPECT_EQ(summary.CDS_Mx->fieldByName(u"Chain_ID").asString(), QString::fromLatin1(rd::kBranch2));
    EXPECT_DOUBLE_EQ(amountOf(*summary.CDS_Mx, "zje"), 40);
}

} // namespace
