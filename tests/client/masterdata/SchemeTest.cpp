/*
 * Drives the scheme window, its editor and the per-row dialog in both of their uses, promotion
 * prices and staff commission, against rows seeded by SQL. A test opens a window through one of
 * the two factory functions, puts CDS_Item on an item, queues a ModalRun handler and calls
 * setScheme, which runs the editor modally with that handler acting as the user. What was saved is
 * then read twice, from the reloaded CDS_Detail and from the table. A handler has to be queued
 * before the call that shows its dialog, and handlers nest when the editor opens the row dialog.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"

#include "client/masterdata/SchemeEditor.h"
#include "client/masterdata/SchemeRowDialog.h"
#include "client/masterdata/SchemeWindow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

using namespace zd::test;
using zd::ClientDataSet;
using zd::MessageBox;
using zd::ModalRun;

namespace {

// The three services share category 00000002, which the category scope relies on. S3 has status 1,
// so it is absent from the item grid yet still reached by a category-wide save. The price 200 of
// S1 is the base of the amounts expected below, such as 170.00 for a factor of 0.85.
const QStringList kSchemeShop = {
    "insert into Services_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) "
    "values('00000001','00000002','面部',0,0,'00000002')",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price) "
    "values('S1','深层补水','scbs','00000002',0,200)",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price) "
    "values('S2','眼部护理','ybhl','00000002',0,80)",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price) "
    "values('S3','停用项目','tyxm','00000002',1,50)",
    "insert into Product(P_ID,P_Name,P_Name_Code,Product_Lb,P_S_Price,P_ZT) "
    "values('P1','洗面奶','xmn','00000001',60,0)",
    "insert into Package(Package_ID,Package_Name,Package_Name_Code,Package_Price,Package_zt) "
    "values('T1','补水套餐','bstc',500,0)",
};

// Promotions get one detail row per card type, commission one per staff category, so two of each
// give two rows to tell apart. The list is separate from the shop rows because one test needs a
// shop without card types.
const QStringList kCardsAndStaff = {
    "insert into Card_Type(id,Card_Name,Card_Name_Code,Card_Price,Card_zt,Services_DZL,Product_DZL) "
    "values('01','金卡','jk',1000,0,1,1)",
    "insert into Card_Type(id,Card_Name,Card_Name_Code,Card_Price,Card_zt,Services_DZL,Product_DZL) "
    "values('02','银卡','yk',300,0,1,1)",
    "insert into Staff_LB(Staff_LB) values('美容师')",
    "insert into Staff_LB(Staff_LB) values('顾问')",
};

class client_Schemes : public MasterdataTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the shop rows. Cards and staff are left to the tests
        // that want them.
        MasterdataTest::SetUp();
        exec(kSchemeShop);
    }

    // Puts the item grid on the item with that code.
    static void pick(SchemeWindow& w, const char* code)
    {
        // A failed ASSERT returns from this helper, not from the test that called it, so the code
        // is added to the message to show which item was missing.
        ASSERT_TRUE(w.CDS_Item->locate(u"T_ID", QString::fromUtf8(code))) << code;
    }

    // Opens the editor on the current item; `fill` acts on it while it is shown.
    static bool runEditor(SchemeWindow& w, std::function<void(SchemeEditor&)> fill)
    {
        // Queued first because setScheme returns after the dialog has ended. The cast holds as
        // long as the next modal dialog is the editor. Since the handler runs inside the call,
        // `fill` may capture the test's locals by reference.
        ModalRun::setNextHandler([fill](QDialog& d) { fill(static_cast<SchemeEditor&>(d)); });
        // The result says that the editor was opened, not that anything was saved: tests whose
        // handler rejects the editor still expect true.
        return w.setScheme();
    }

    // Fills in the editor's choice of one value for all targets. In the promotion editor type 1 is
    // a factor and 2 a fixed price; in the commission editor 2 is an amount.
    static void chooseUnified(SchemeEditor& e, int type, const char* value)
    {
        e.RadioButton1->setChecked(true);
        e.ComboBox1->setCurrentIndex(type);
        // Qt sends activated for a user's choice but not for setCurrentIndex, so it is emitted by
        // hand to run what hangs on it.
        emit e.ComboBox1->activated(type);
        // Null leaves Edit4 as the editor filled it, while an empty string would clear it.
        if (value)
            e.Edit4->setText(QString::fromUtf8(value));
    }

    // "方案设置" on the current per-target row with that type and value.
    static void setRow(SchemeEditor& e, int type, const char* value)
    {
        // This runs inside the editor's own handler, so it queues a second one for the dialog that
        // editRow is about to open on top.
        ModalRun::setNextHandler([type, value](QDialog& d) {
            auto& row = static_cast<SchemeRowDialog&>(d);
            row.ComboBox1->setCurrentIndex(type);
            emit row.ComboBox1->activated(type);
            row.Edit1->setText(QString::fromUtf8(value));
            row.save();
        });
        // The row dialog's result is not passed on; callers look at CDS_Rows to see what arrived
        // there.
        e.editRow();
    }
};

TEST_F(client_Schemes, WithoutACardTypeTheEditorDoesNotOpen)
{
    // Without a parent widget the unique_ptr is the sole owner of the window.
    std::unique_ptr<SchemeWindow> w(newPromotionsWindow(nullptr));
    EXPECT_EQ(w->windowTitle(), "促销方案");
    EXPECT_EQ(w->StatusText->text(), "F2-设置促销方案 Esc-退出");
    EXPECT_EQ(values(*w->CDS_Item, "T_ID"), (QStringList{"S1", "S2", "P1", "T1"}))
        << "usable items, queried on open";
    EXPECT_EQ(values(*w->CDS_Item, "T_Lb"), (QStringList{"服务项目", "服务项目", "产品", "套餐"}));
    // Details are made per card type, so an item without card types has no rows, and setScheme
    // then returns false.
    EXPECT_EQ(w->CDS_Detail->recordCount(), 0);
    EXPECT_FALSE(w->setScheme());
    // No record means that no dialog was run at all, rather than one that was opened and closed.
    EXPECT_TRUE(ModalRun::records().isEmpty());

    std::unique_ptr<SchemeWindow> c(newDeductProgramWindow(nullptr));
    EXPECT_EQ(c->StatusText->text(), "F2-设置提成 Esc-退出");
    EXPECT_EQ(c->PageControl1, nullptr);
    // Holds for a closed dataset as well as for an open one without rows.
    EXPECT_FALSE(c->CDS_Item->active() && !c->CDS_Item->isEmpty()) << "no query on open";
    // Index 3 lists the card types as items, so the grid stays empty until the shop has one.
    c->ComboBox1->setCurrentIndex(3);
    emit c->ComboBox1->activated(3);
    EXPECT_TRUE(c->CDS_Item->isEmpty()) << "no card type yet";
    EXPECT_FALSE(c->setScheme());
}

// Tries the factor at and around its upper bound of 1 and checks that a refusal leaves the table
// untouched.
TEST_F(client_Schemes, TheUnifiedFactorIsCheckedBeforeAnythingIsSent)
{
    exec(kCardsAndStaff);
    std::unique_ptr<SchemeWindow> w(newPromotionsWindow(nullptr));
    pick(*w, "S1");
    EXPECT_EQ(values(*w->CDS_Detail, "C_Name"), (QStringList{"金卡", "银卡"}));
    EXPECT_EQ(values(*w->CDS_Detail, "Promotions_Type_BZ"), (QStringList{"不优惠", "不优惠"}));

    struct Case
    {
        const char* typed;
        bool saved;
        const char* factor;
        const char* price;
        const char* note;
    };
    // For S1 at 200: "0" is stored as factor 1 and its note says 1 as well; "1.000" lies on the
    // bound and the note keeps the typed decimals; "1.001" is just beyond it and is refused;
    // "0.85" gives 200 x 0.85 = 170.00.
    const Case cases[] = {
        {"0", true, "1", "200.00", "按折扣率优惠，折扣率为1折"},
        {"1.000", true, "1", "200.00", "按折扣率优惠，折扣率为1.000折"},
        {"1.001", false, "", "", ""},
        {"0.85", true, "0.85", "170.00", "按折扣率优惠，折扣率为0.85折"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MessageBox::clearRecords();
        // Each case starts from an empty table, otherwise the count of 0 after the refusal would
        // find the rows of the cases before it.
        exec("delete from Promotions");
        bool saved = false;
        EXPECT_TRUE(runEditor(*w, [&](SchemeEditor& e) {
            EXPECT_EQ(e.GroupBox1->title(), "服务项目");
            EXPECT_EQ(e.Edit3->text(), "200.00");
            chooseUnified(e, 1, c.typed);
            saved = e.save();
            // A refused save does not end the editor, so the handler does.
            if (!saved)
                e.reject();
        }));
        EXPECT_EQ(saved, c.saved);
        if (!c.saved) {
            EXPECT_EQ(messageTexts(), QStringList{"按折扣率优惠，折扣率不能大于1！"});
            EXPECT_EQ(captions(), QStringList{"系统信息"});
            EXPECT_EQ(count("select count(*) from Promotions"), 0);
            continue;
        }
        // Factor, price and note are joined into one string so that a single comparison covers the
        // row. It reads card type 02, the second one, to show that the unified value was spread
        // beyond the first.
        EXPECT_EQ(
            column("select cast(Promotions_dzl as varchar(10))+'|'+cast(Promotions_Money as varchar(10))+'|'+"
                   "Promotions_bz from Promotions where C_ID='02'"),
            QStringList{QString::fromUtf8(c.factor) + "|" + c.price + "|" + QString::fromUtf8(c.note)});
        EXPECT_EQ(values(*w->CDS_Detail, "Promotions_bz"), (QStringList{c.note, c.note}))
            << "the details reloaded";
    }
}

// Saves one scheme per card type twice and follows what the second save keeps, first in the
// editor's rows, then in the details and the query page.
TEST_F(client_Schemes, ARowSwitchedBackToNoDiscountKeepsItsFormerPrice)
{
    exec(kCardsAndStaff);
    std::unique_ptr<SchemeWindow> w(newPromotionsWindow(nullptr));
    pick(*w, "S1");
    EXPECT_TRUE(runEditor(*w, [&](SchemeEditor& e) {
        e.RadioButton2->setChecked(true);
        // CDS_Rows has a row per card type, in the order 01 and 02. The first gets the fixed price
        // 68, the last a factor.
        e.CDS_Rows->first();
        setRow(e, 2, "68");
        EXPECT_EQ(e.CDS_Rows->fieldByName(u"Promotions_Type_BZ").asString(), "按固定售价优惠");
        EXPECT_EQ(e.CDS_Rows->fieldByName(u"Promotions_Money").asCurrency(), zd::Currency(68));
        e.CDS_Rows->last();
        setRow(e, 1, "0");
        EXPECT_EQ(e.CDS_Rows->fieldByName(u"Promotions_dzl").asFloat(), 1.0)
            << "a factor of 0 is no discount";
        e.CheckBox1->setChecked(true);
        // A period that is long over, so that the query page below has an ended scheme to leave
        // out.
        e.DateEdit1->setDate(QDate(2020, 1, 1));
        e.DateEdit2->setDate(QDate(2020, 1, 31));
        EXPECT_TRUE(e.save());
    }));
    EXPECT_EQ(values(*w->CDS_Detail, "Promotions_Type_BZ"), (QStringList{"按固定售价优惠", "按折扣率优惠"}));

    // Again: the editor reads the per-type choice and the dates back; the first row goes back to
    // no discount and keeps its former price and text.
    EXPECT_TRUE(runEditor(*w, [&](SchemeEditor& e) {
        EXPECT_TRUE(e.RadioButton2->isChecked());
        EXPECT_TRUE(e.CheckBox1->isChecked());
        EXPECT_EQ(e.DateEdit1->date(), QDate(2020, 1, 1));
        e.CDS_Rows->first();
        // Type 0 changes the type of the row but not its amount or text: 68 and the old sentence
        // are still there until the save.
        setRow(e, 0, "");
        EXPECT_EQ(e.CDS_Rows->fieldByName(u"Promotions_Money").asCurrency(), zd::Currency(68));
        EXPECT_EQ(e.CDS_Rows->fieldByName(u"Promotions_bz").asString(), "按固定售价优惠，优惠售价为68元");
        EXPECT_TRUE(e.save());
    }));
    EXPECT_EQ(values(*w->CDS_Detail, "Promotions_Type_BZ"), (QStringList{"不优惠", "按折扣率优惠"}));
    // After the save the first note reads as no discount, although the editor's row still carried
    // the sentence about 68.
    EXPECT_EQ(values(*w->CDS_Detail, "Promotions_bz"), (QStringList{"不优惠", "按折扣率优惠，折扣率为1折"}));
    EXPECT_EQ(count("select count(*) from Promotions where T_ID='S1'"), 2) << "a re-save never duplicates";

    // The query page: the scheme ended in 2020, so only the box shows it.
    w->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(w->StatusText->text(), "F5-打印 F6-导出 Esc-退出");
    // Even with a date twenty years before the scheme the query finds nothing, so it is the box
    // that decides.
    w->DateEdit1->setDate(QDate(2000, 1, 1));
    ASSERT_TRUE(w->querySchemes());
    EXPECT_EQ(w->CDS_Query->recordCount(), 0);
    // Checking the box is enough to query again; querySchemes is not called a second time.
    w->CheckBox1->setChecked(true);
    EXPECT_EQ(values(*w->CDS_Query, "Period"),
              (QStringList{"2020-01-01至2020-01-31", "2020-01-01至2020-01-31"}));
    EXPECT_EQ(values(*w->CDS_Query, "C_Name"), (QStringList{"金卡", "银卡"}));
}

TEST_F(client_Schemes, TheScopesNameTheCategoryAndCoverTheirItems)
{
    exec(kCardsAndStaff);
    std::unique_ptr<SchemeWindow> w(newPromotionsWindow(nullptr));
    pick(*w, "S1");
    EXPECT_TRUE(runEditor(*w, [&](SchemeEditor& e) {
        // The entries are compared as a whole since the third is built from the data: it quotes
        // the name of the category that S1 belongs to.
        QStringList scopes;
        for (int i = 0; i < e.ComboBox2->count(); ++i)
            scopes << e.ComboBox2->itemText(i);
        EXPECT_EQ(scopes, (QStringList{"该方案只针对本项目", "所有服务项目都按照该方案促销",
                                       "所有“面部”类都按照该方案促销"}));
        chooseUnified(e, 2, "150");
        // Index 2 is the category scope, so the fixed price 150 goes to every service of category
        // 00000002.
        e.ComboBox2->setCurrentIndex(2);
        EXPECT_TRUE(e.save());
    }));
    // S3 is among them though it is disabled and cannot be picked in the grid.
    EXPECT_EQ(column("select T_ID from Promotions where C_ID='01' order by T_ID"),
              (QStringList{"S1", "S2", "S3"}));
    pick(*w, "T1");
    EXPECT_TRUE(runEditor(*w, [&](SchemeEditor& e) {
        EXPECT_EQ(e.GroupBox1->title(), "套餐信息");
        EXPECT_EQ(e.ComboBox2->count(), 2) << "no category scope for a package";
        e.reject();
    }));

    // Commission: one box per kind; a card type is an item of its own.
    std::unique_ptr<SchemeWindow> c(newDeductProgramWindow(nullptr));
    // Kind 3 is the card types; the saved commission rows carry the same 3 in zt.
    c->ComboBox1->setCurrentIndex(3);
    emit c->ComboBox1->activated(3);
    EXPECT_EQ(values(*c->CDS_Item, "T_Name"), (QStringList{"金卡", "银卡"}));
    EXPECT_TRUE(runEditor(*c, [&](SchemeEditor& e) {
        EXPECT_EQ(e.GroupBox1->title(), "会员卡信息");
        EXPECT_EQ(e.Label1->text(), "会员卡编号：");
        EXPECT_EQ(e.GroupBox2->title(), "提成设置(该提成是员工销售该会员卡的提成)");
        EXPECT_EQ(e.CheckBox2->text(), "所有会员卡都按照该方案提成");
        chooseUnified(e, 2, "-5");
        EXPECT_EQ(e.Edit4->text(), "-5") << "the value stays as typed; a negative amount is accepted";
        // In the commission window a check box takes the place of the scope list and spreads the
        // value over all card types.
        e.CheckBox2->setChecked(true);
        EXPECT_TRUE(e.save());
    }));
    // Two card types times two staff categories make four rows, each with -5.00, although the
    // editor was opened on one card type.
    EXPECT_EQ(
        column(
            "select T_ID+'/'+Staff_Lb+'/'+cast(Deduct_Money as varchar(10)) from Deduct_Program where zt=3 "
            "order by T_ID, Staff_Lb"),
        (QStringList{"01/美容师/-5.00", "01/顾问/-5.00", "02/美容师/-5.00", "02/顾问/-5.00"}));
}

TEST_F(client_Schemes, APercentagePerCategoryIsKeptWithItsDecimals)
{
    exec(kCardsAndStaff);
    std::unique_ptr<SchemeWindow> c(newDeductProgramWindow(nullptr));
    // A search by the name code leaves S1 alone in the grid, so the editor opens on the item
    // priced 200.
    c->Edit1->setText("scbs");
    ASSERT_TRUE(c->query());
    EXPECT_EQ(values(*c->CDS_Item, "T_ID"), QStringList{"S1"});
    EXPECT_EQ(values(*c->CDS_Detail, "Deduct_bz"), (QStringList{"不提成", "不提成"}));
    EXPECT_TRUE(runEditor(*c, [&](SchemeEditor& e) {
        e.RadioButton2->setChecked(true);
        e.CDS_Rows->first();
        setRow(e, 1, "12.5");
        EXPECT_EQ(e.CDS_Rows->fieldByName(u"Deduct_Type_bz").asString(), "按比例提成(%)");
        e.CDS_Rows->last();
        // Unlike a discount factor, a percentage above 100 is accepted.
        setRow(e, 1, "150");
        EXPECT_TRUE(e.save());
    }));
    EXPECT_EQ(values(*c->CDS_Detail, "Deduct_Type_bz"), (QStringList{"按比例提成", "按比例提成"}));
    EXPECT_EQ(values(*c->CDS_Detail, "Deduct_bz"),
              (QStringList{"按比例提成，提成比例12.5%", "按比例提成，提成比例150%"}));
    // 200 x 12.5% = 25 and 200 x 150% = 300. A percentage cut to whole numbers would give 24 in
    // the first row.
    EXPECT_EQ(values(*c->CDS_Detail, "Deduct_Money"), (QStringList{"25", "300"})) << "of the price 200";
    EXPECT_EQ(c->DBGridEh2->model()->index(0, 2).data().toString(), "12.5");

    // Loaded again: the percentage with its decimals, in the row dialog too.
    EXPECT_TRUE(runEditor(*c, [&](SchemeEditor& e) {
        EXPECT_TRUE(e.RadioButton2->isChecked());
        e.CDS_Rows->first();
        // Written out instead of using setRow, because this handler reads what the dialog was
        // loaded with and leaves without saving.
        ModalRun::setNextHandler([](QDialog& d) {
            auto& row = static_cast<SchemeRowDialog&>(d);
            EXPECT_EQ(row.windowTitle(), "提成设置");
            EXPECT_EQ(row.Label1->text(), "提成方式：");
            EXPECT_EQ(row.Edit1->text(), "12.5");
            EXPECT_EQ(row.Label2->text(), "%");
            d.reject();
        });
        e.editRow();
        e.reject();
    }));
}

TEST_F(client_Schemes, EachWindowKeepsItsGridsInGridIni)
{
    struct Case
    {
        // The factory function is part of the case, so both windows go through the same steps.
        SchemeWindow* (*open)(QWidget*);
        const char* section;
        QStringList grids;
    };
    const Case cases[] = {{newPromotionsWindow, "F_B_Promotions", {"DBGridEh1", "DBGridEh2", "DBGridEh3"}},
                          {newDeductProgramWindow, "F_B_Deduct_Program", {"DBGridEh1", "DBGridEh2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        {
            std::unique_ptr<SchemeWindow> w(c.open(nullptr));
            // Every grid gets a width of its own, 101, 102 and so on, so widths restored to the
            // wrong grid would show up.
            int width = 101;
            for (zd::DataGrid* grid : w->findChildren<zd::DataGrid*>())
                grid->setColumnWidth(0, width++);
            // The window is closed and, at the end of this block, destroyed before the file is
            // read and a second window opened.
            w->reject();
        }
        for (const QString& grid : c.grids)
            EXPECT_FALSE(home->read("Grid.ini", c.section, grid + ".Columns").isEmpty())
                << grid.toStdString();
        std::unique_ptr<SchemeWindow> again(c.open(nullptr));
        QList<int> widths;
        // The comparison relies on findChildren listing the grids of both windows in the same
        // order.
        for (zd::DataGrid* grid : again->findChildren<zd::DataGrid*>())
            widths << grid->columnWidth(0);
        QList<int> expected;
        for (int i = 0; i < widths.size(); ++i)
            expected << 101 + i;
        EXPECT_EQ(widths, expected);
    }
}

} // namespace
