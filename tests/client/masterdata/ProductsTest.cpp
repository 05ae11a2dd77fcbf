/*
 * Exercises the product list, the product editor and the component picker of a set against a small
 * shop stored in the database. Control runs from the list, whose current row opens in the editor,
 * to the picker, which hands components back to the editor, and from there through a save or
 * delete to the server. Modal dialogs are answered by a handler that must be set before the click
 * that opens them, and message box answers are likewise set beforehand. The tests then compare the
 * widgets, the recorded messages and the stored rows.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"

#include "client/core/CategoryView.h"
#include "client/masterdata/CategoryPanel.h"
#include "client/masterdata/CategoryPicker.h"
#include "client/masterdata/CategoryRoutines.h"
#include "client/masterdata/TF_B_Product.h"
#include "client/masterdata/TF_B_Product_Add.h"
#include "client/masterdata/TF_Product_TZ.h"
#include "client/masterdata/TFsl.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/NumberEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace zd::test;
using zd::MessageBox;
using zd::ModalRun;

namespace {

// Product categories: 00000002 护肤 ( 00000003 面霜 ) 00000004 彩妆; products of them, a set T1
// of A1 and A2, a disabled D1 and X1 whose category row is missing.
const QStringList kShop = {
    "insert into Product_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Product_Lb) "
    "values('00000001','00000002','护肤',0,0,'00000002')",
    "insert into Product_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Product_Lb) "
    "values('00000002','00000003','面霜',0,0,'00000003')",
    "insert into Product_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Product_Lb) "
    "values('00000001','00000004','彩妆',0,0,'00000004')",
    "insert into Product(P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_S_Price,P_ZT,P_Set) "
    "values('A1','洗面奶','xmn','6901001','00000002',50,0,0)",
    "insert into Product(P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_S_Price,P_ZT,P_Set) "
    "values('A2','保湿面霜','bsms','6901002','00000003',80,0,0)",
    "insert into Product(P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_S_Price,P_ZT,P_Set) "
    "values('B1','口红','kh','6902001','00000004',120,0,0)",
    "insert into Product(P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_S_Price,P_ZT,P_Set) "
    "values('D1','停售面膜','tsmm','6901009','00000003',30,1,0)",
    "insert into Product(P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_S_Price,P_ZT,P_Set) "
    "values('T1','护肤礼盒','hflh','6903001','00000002',200,0,1)",
    "insert into Product(P_ID,P_Name,P_Name_Code,P_Tm,Product_Lb,P_S_Price,P_ZT,P_Set) "
    "values('X1','旧货','jh','','00000099',10,0,0)",
    "insert into Product_Tz(t_p_id,p_id,sl) values('T1','A1',1)",
    "insert into Product_Tz(t_p_id,p_id,sl) values('T1','A2',2)",
};

} // namespace

// Fills the shop anew for each test and offers helpers that open the editor the way the program
// does. Each editor belongs to the caller through its unique_ptr.
class client_Products : public MasterdataTest
{
protected:
    void SetUp() override
    {
        MasterdataTest::SetUp();
        exec(kShop);
    }

    // The category tree is handed over before startNew, and the editor is shown because the tests
    // check visibility and keyboard focus, which need a visible window.
    std::unique_ptr<TF_B_Product_Add> newEditor()
    {
        CategoryTree tree;
        EXPECT_TRUE(LoadTree_Splx(tree));
        auto e = std::make_unique<TF_B_Product_Add>();
        e->setCategoryTree(tree);
        e->startNew();
        show(*e);
        return e;
    }
    // The editor on a row of the list, as F3 opens it.
    std::unique_ptr<TF_B_Product_Add> changeEditor(TF_B_Product& list, const char* code)
    {
        // beginChange takes the row on which the dataset stands, so the product has to be located
        // first.
        EXPECT_TRUE(list.CDS->locate(u"P_ID", QString::fromLatin1(code)));
        auto e = std::make_unique<TF_B_Product_Add>();
        e->setCategoryTree(list.categoryTree());
        e->beginChange(*list.CDS);
        show(*e);
        return e;
    }
    // The picker answers with the product of that code and quantity.
    static void pickNext(const char* code, int quantity = 1)
    {
        // The handler runs later, when the next dialog opens, so it captures code and quantity by
        // value. The cast is unchecked: the next modal dialog must be a TF_Product_TZ.
        ModalRun::setNextHandler([code, quantity](QDialog& d) {
            auto& picker = static_cast<TF_Product_TZ&>(d);
            // Changing the search text fills the dataset, which is why the product can be located
            // right after it.
            picker.Edit1->setText(QString::fromLatin1(code));
            // A failed ASSERT leaves only this handler, not the test that set it.
            ASSERT_TRUE(picker.CDS->locate(u"P_ID", QString::fromLatin1(code))) << code;
            picker.Edit2->setValue(quantity);
            picker.add();
        });
    }
    // Gives the stored components in code order, for example "A1x2,B1x1" for two of A1 and one of
    // B1, and an empty string when the set has none.
    QString storedComponents(const char* set)
    {
        return column("select p_id+'x'+cast(sl as varchar(10)) from Product_Tz where t_p_id='" +
                      QString::fromLatin1(set) + "' order by p_id")
            .join(',');
    }
};

TEST_F(client_Products, TheListQueriesOnOpenAndFiltersByTreeAndBarcode)
{
    TF_B_Product w;
    EXPECT_EQ(w.windowTitle(), "产品信息设置");
    // D1 is left out because it is disabled, while X1 stays although its category 00000099 has no
    // row.
    EXPECT_EQ(values(*w.CDS, "P_ID"), QStringList({"A1", "A2", "B1", "T1", "X1"})) << "queried on open";
    EXPECT_EQ(w.CDS->locate(u"P_ID", "X1") ? w.CDS->fieldByName(u"NoteName").asString() : "?", "")
        << "a missing category is listed with an empty caption";
    EXPECT_TRUE(w.ToolButton6->isVisible());
    EXPECT_EQ(w.ToolButton6->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_TRUE(w.ToolButton6->isEnabled());

    struct Case
    {
        const char* search;
        bool showDisabled;
        QStringList codes;
    };
    // The text is matched against barcode, short code and name: 690100 finds the barcodes of A1
    // and A2, bsms the short code of A2, and 面 the names of A1, A2 and D1. The quote in a'1 must
    // reach the query as plain text and simply find nothing.
    const Case searches[] = {
        {"690100", false, {"A1", "A2"}},  {"690100", true, {"A1", "A2", "D1"}}, {"bsms", false, {"A2"}},
        {"面", true, {"A1", "A2", "D1"}}, {"6903001", false, {"T1"}},           {"a'1", true, {}},
    };
    for (const Case& c : searches) {
        SCOPED_TRACE(c.search);
        // With its signals blocked the box changes silently, so the result checked below comes
        // from the button click alone.
        w.CheckBox1->blockSignals(true);
        w.CheckBox1->setChecked(c.showDisabled);
        w.CheckBox1->blockSignals(false);
        w.Edit1->setText(QString::fromUtf8(c.search));
        w.BitBtn1->click();
        EXPECT_EQ(values(*w.CDS, "P_ID"), c.codes);
    }

    // A category includes the ones below it: 00000002 also lists A2 and D1, which are filed under
    // 00000003. The root 00000001 lists even X1, whose category is missing.
    const Case categories[] = {
        {"00000002", false, {"A1", "A2", "T1"}},
        {"00000002", true, {"A1", "A2", "D1", "T1"}},
        {"00000003", false, {"A2"}},
        {"00000001", false, {"A1", "A2", "B1", "T1", "X1"}},
    };
    for (const Case& c : categories) {
        SCOPED_TRACE(c.search);
        w.CheckBox1->blockSignals(true);
        w.CheckBox1->setChecked(c.showDisabled);
        w.CheckBox1->blockSignals(false);
        // Clearing the current index makes the selection a real change. The first two cases both
        // select 00000002, and without this the second would move nothing and query nothing.
        w.Panel1->TreeView1->setCurrentIndex(QModelIndex());
        w.Panel1->TreeView1->selectNode(w.categoryTree().findCode(QString::fromLatin1(c.search)));
        QStringList codes = values(*w.CDS, "P_ID");
        // Only membership is checked here, so the order of the rows is evened out.
        codes.sort();
        EXPECT_EQ(codes, c.codes) << "the search text takes no part";
    }
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
}

TEST_F(client_Products, TheEditorsChecksRunInOrderAndFocusTheirField)
{
    auto e = newEditor();
    EXPECT_EQ(e->windowTitle(), "添加产品信息");
    EXPECT_EQ(e->Edit1->text(), "00001") << "no code is all digits yet";
    EXPECT_EQ(QStringList({e->Edit5->text(), e->Edit6->text()}), QStringList({"0.0000", "0.00"}));
    EXPECT_FALSE(e->GroupBox2->isVisible());
    EXPECT_EQ(e->height(), TF_B_Product_Add::kPlainHeight);
    struct Case
    {
        const char* code;
        const char* name;
        bool category;
        const char* message;
        const char* caption;
        QWidget* focus;
    };
    // Each row passes the checks of the rows before it and fails the next one: code, name,
    // category, then the server's own test for a code in use. Text made of spaces counts as empty.
    // The table is built after the editor because it points at the editor's widgets.
    const Case cases[] = {
        {"  ", " ", false, "产品编号不能为空！", "错误", e->Edit1},
        {"00001", " ", false, "产品名称不能为空！", "错误", e->Edit2},
        {"00001", "爽肤水", false, "产品类别不能为空！", "系统提示", e->Edit4->Edit},
        {"A1", "爽肤水", true, "服务器返回提示！", "系统信息", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MessageBox::clearRecords();
        e->Edit1->setText(QString::fromUtf8(c.code));
        e->Edit2->setText(QString::fromUtf8(c.name));
        e->Edit4->setCategory(c.category ? "护肤" : "", c.category ? "00000002" : "");
        // Focus is parked on a field that no case expects, so finding it elsewhere afterwards
        // proves that save() moved it.
        e->Edit7->setFocus();
        EXPECT_FALSE(e->save());
        ASSERT_FALSE(MessageBox::records().isEmpty());
        EXPECT_TRUE(MessageBox::records().first().text.startsWith(QString::fromUtf8(c.message)))
            << messageTexts().join('\n').toStdString();
        // A check made by the editor itself shows exactly one box and focuses its field; the
        // server's refusal has no field to point to.
        if (c.focus) {
            EXPECT_EQ(captions(), QStringList{QString::fromUtf8(c.caption)});
            EXPECT_EQ(QApplication::focusWidget(), c.focus);
        } else {
            EXPECT_TRUE(messageTexts().join('\n').contains("产品编号“A1”已存在")) << "the server's reason";
        }
        EXPECT_TRUE(e->isVisible());
    }
    // The name appears in two refused attempts, and neither may leave a product behind.
    EXPECT_EQ(count("select count(*) from Product where P_Name='爽肤水'"), 0);
}

TEST_F(client_Products, UnitsAndSpecificationsAreOfferedOnceEachAndMayBeEmpty)
{
    // These rows must exist before the editor is made, since it fills its lists at that moment.
    exec({"insert into P_Unit values('盒')", "insert into P_Specification values('50ml')"});
    auto e = newEditor();
    EXPECT_EQ(e->ComboBox1->count(), 1) << "the list is loaded when the editor is made";
    EXPECT_EQ(e->ComboBox1->itemText(0), "盒");
    e->CheckBox1->setChecked(true);
    e->Edit4->setCategory("护肤", "00000002");
    struct Case
    {
        const char* unit;
        const char* specification;
    };
    // Every text except 瓶, o'clock and the empty one at first use is already stored when it is
    // saved, and o'clock also checks that a quote survives the trip.
    const Case cases[] = {{"盒", "o'clock"}, {"瓶", "50ml"}, {"瓶", "o'clock"}, {"", ""}, {"", "50ml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        MessageBox::clearRecords();
        // The name is set in every round because a successful save empties it, while the category
        // set before the loop stays.
        e->Edit2->setText("产品");
        e->ComboBox1->setCurrentText(QString::fromUtf8(c.unit));
        e->ComboBox2->setCurrentText(QString::fromUtf8(c.specification));
        ASSERT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
        EXPECT_TRUE(MessageBox::records().isEmpty()) << "a repeated text is no failure";
    }
    // Five saves add only 瓶 and the empty text to the 盒 that was there from the start.
    EXPECT_EQ(column("select P_Unit from P_Unit order by P_Unit"), QStringList({"", "瓶", "盒"}));
    EXPECT_EQ(column("select P_Specification from P_Specification order by P_Specification"),
              QStringList({"", "50ml", "o'clock"}));
    // The first save took code 00001, so 00002 is the second case.
    EXPECT_EQ(column("select P_Unit+'|'+P_Specification from Product where P_ID='00002'"),
              QStringList{"瓶|50ml"});
}

TEST_F(client_Products, ASetIsBuiltWithThePickerAndContinueAddStartsAfresh)
{
    auto e = newEditor();
    // The blanks around name and barcode are expected to be gone in the stored row.
    e->Edit2->setText(" 新礼盒 ");
    e->Edit3->setText(" 6909 ");
    e->Edit4->setCategory("护肤", "00000002");
    e->ComboBox1->setCurrentText("套");
    e->Edit5->setText("100.1234");
    e->Edit6->setText("150");
    // Ticking the box turns the product into a set, which reveals the component group and makes
    // the window taller.
    e->CheckBox2->setChecked(true);
    EXPECT_TRUE(e->GroupBox2->isVisible());
    EXPECT_EQ(e->height(), TF_B_Product_Add::kSetHeight);

    // A handler serves one dialog, so each click on BitBtn3 gets its own just before it.
    pickNext("A1", 2);
    e->BitBtn3->click();
    pickNext("B1", 1);
    e->BitBtn3->click();
    // A1 is already in the list, so this pick changes nothing: its quantity stays 2 and does not
    // become 5 or 7.
    pickNext("A1", 5);
    e->BitBtn3->click();
    EXPECT_EQ(values(*e->CDS_TZ, "p_id"), QStringList({"A1", "B1"})) << "a component is listed once";
    EXPECT_TRUE(MessageBox::records().isEmpty()) << "and a repeated pick says nothing";
    EXPECT_EQ(values(*e->CDS_TZ, "sl"), QStringList({"2", "1"}));
    // The amount is sales price times quantity: 50 x 2 = 100 for A1 and 120 x 1 = 120 for B1.
    EXPECT_EQ(values(*e->CDS_TZ, "zje"), QStringList({"100", "120"}));
    // The footer counts components, not pieces: two rows give 2 although the quantities add up to
    // 3. The amounts are summed, 100 + 120 = 220.
    EXPECT_EQ(e->DBGridEh1->footerText(1), "2");
    EXPECT_EQ(e->DBGridEh1->footerText(3), "220.00");

    ASSERT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(
        column("select P_Name+'|'+P_Tm+'|'+P_Unit+'|'+cast(cast(P_Set as int) as varchar(2)) from Product "
               "where P_ID='00001'"),
        QStringList{"新礼盒|6909|套|1"});
    // The prices are compared inside the query, so all four decimals of the purchase price count
    // and no text formatting gets in between.
    EXPECT_EQ(
        count("select count(*) from Product where P_ID='00001' and P_P_Price=100.1234 and P_S_Price=150"), 1);
    EXPECT_EQ(storedComponents("00001"), "A1x2,B1x1");

    EXPECT_TRUE(e->isVisible());
    // The code just saved is taken, so the editor proposes the next one.
    EXPECT_EQ(e->Edit1->text(), "00002");
    EXPECT_EQ(QStringList({e->Edit2->text(), e->Edit3->text(), e->Edit7->text(), e->ComboBox1->currentText(),
                           e->ComboBox2->currentText(), e->Edit5->text(), e->Edit6->text()}),
              QStringList({"", "", "", "", "", "0.0000", "0.00"}));
    EXPECT_FALSE(e->CheckBox2->isChecked());
    EXPECT_FALSE(e->GroupBox2->isVisible());
    EXPECT_EQ(e->CDS_TZ->recordCount(), 0) << "the components are emptied";
    EXPECT_EQ(e->Edit4->code(), "00000002") << "the category stays";
    EXPECT_TRUE(e->State1->RadioButton1->isChecked());
}

TEST_F(client_Products, AChangedSetListsItsComponentsOnceAndSavesTheEditedList)
{
    TF_B_Product list;
    auto e = changeEditor(list, "T1");
    EXPECT_EQ(e->windowTitle(), "修改产品信息");
    EXPECT_FALSE(e->Edit1->isEnabled());
    EXPECT_FALSE(e->CheckBox1->isVisible());
    EXPECT_TRUE(e->CheckBox2->isChecked());
    EXPECT_EQ(e->Edit4->caption(), "护肤");
    // Hiding and showing the components twice must not load them a second time on top of the rows
    // already listed.
    for (int i = 0; i < 2; ++i) {
        e->CheckBox2->setChecked(false);
        EXPECT_FALSE(e->GroupBox2->isVisible());
        e->CheckBox2->setChecked(true);
    }
    EXPECT_EQ(values(*e->CDS_TZ, "p_id"), QStringList({"A1", "A2"})) << "listed once";
    // A2 costs 80 and is needed twice, which gives 160.
    EXPECT_EQ(values(*e->CDS_TZ, "zje"), QStringList({"50", "160"}));

    // TFsl takes 0; the delete asks first.
    ASSERT_TRUE(e->CDS_TZ->locate(u"p_id", "A2"));
    QStringList shown;
    // The handler only collects what the dialog shows; the comparison follows after the click,
    // once the dialog has closed. Return in the quantity field accepts the 0.
    ModalRun::setNextHandler([&](QDialog& d) {
        auto& q = static_cast<TFsl&>(d);
        shown << q.windowTitle() << q.Label3->text() << q.Label4->text() << q.Edit1->text();
        q.Edit1->setText("0");
        QTest::keyClick(q.Edit1, Qt::Key_Return);
    });
    e->BitBtn4->click();
    EXPECT_EQ(shown, QStringList({"修改套装所需产品数量", "A2", "保湿面霜", "2"}));
    // The new quantity applies to the current row alone, and its amount follows: 80 x 0 = 0.
    EXPECT_EQ(values(*e->CDS_TZ, "sl"), QStringList({"1", "0"}));
    EXPECT_EQ(values(*e->CDS_TZ, "zje"), QStringList({"50", "0"}));
    // The delete acts on the current row, so it has to move from A2 to A1 first.
    ASSERT_TRUE(e->CDS_TZ->locate(u"p_id", "A1"));
    MessageBox::setNextAnswer(MessageBox::No);
    e->BitBtn5->click();
    EXPECT_EQ(e->CDS_TZ->recordCount(), 2);
    EXPECT_EQ(MessageBox::records().last().text, "是否要从套装组合中删除该产品?");
    MessageBox::setNextAnswer(MessageBox::Yes);
    e->BitBtn5->click();
    EXPECT_EQ(values(*e->CDS_TZ, "p_id"), QStringList{"A2"});

    MessageBox::clearRecords();
    ASSERT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
    // The saved list replaces the stored one: A1 is gone, and A2 remains with quantity 0 rather
    // than being dropped.
    EXPECT_EQ(storedComponents("T1"), "A2x0");

    // Unticked, the rows still travel and the server drops them.
    auto again = changeEditor(list, "T1");
    // Ticking first guarantees that the next line is a change from ticked to unticked, whatever
    // state the editor opened in.
    again->CheckBox2->setChecked(true);
    again->CheckBox2->setChecked(false);
    ASSERT_TRUE(again->save()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(storedComponents("T1"), "");
}

TEST_F(client_Products, ThePickerOffersOnlyUsablePlainProductsOtherThanTheSet)
{
    CategoryTree tree;
    ASSERT_TRUE(LoadTree_Splx(tree));
    // The second argument is the code of the product being edited, which must not be offered as a
    // component of itself.
    TF_Product_TZ picker(tree, "A2");
    show(picker);
    EXPECT_EQ(picker.windowTitle(), "选择套装产品");
    EXPECT_FALSE(picker.CDS->active()) << "nothing before the first selection or search";
    EXPECT_EQ(picker.Edit2->text(), "1");

    struct Case
    {
        const char* category; // null: the search text
        const char* search;
        QStringList codes;
    };
    // Three products never show up: A2 is the product being edited, D1 is disabled and T1 is
    // itself a set. So 00000002 yields only A1, although A2, D1 and T1 lie in or below it. Unlike
    // the list, this search ignores barcodes: 6902001 belongs to B1 and finds nothing.
    const Case cases[] = {
        {"00000001", "", {"A1", "B1", "X1"}},
        {"00000002", "", {"A1"}},
        {nullptr, "面", {"A1"}},
        {nullptr, "kh", {"B1"}},
        {nullptr, "", {"A1", "B1", "X1"}},
        {nullptr, "6902001", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        if (c.category) {
            picker.TreeView1->setCurrentIndex(QModelIndex());
            picker.TreeView1->selectNode(picker.TreeView1->categoryModel()->tree().findCode(c.category));
        } else {
            // A line edit signals only a real change of text, so another text goes in first and
            // the following one is certain to start a search.
            picker.Edit1->setText("?");
            picker.Edit1->setText(QString::fromUtf8(c.search));
        }
        QStringList codes = values(*picker.CDS, "P_ID");
        codes.sort();
        EXPECT_EQ(codes, c.codes);
    }

    // Empty: the focus goes to the search box.
    picker.Edit2->setFocus();
    // The last case left the dataset without rows, so there is nothing to add.
    EXPECT_FALSE(picker.add());
    EXPECT_EQ(QApplication::focusWidget(), picker.Edit1);
    // An empty text lists all usable products again, and Down steps from A1 to B1 while the
    // keyboard stays in the search box.
    picker.Edit1->setText("");
    QTest::keyClick(picker.Edit1, Qt::Key_Down);
    EXPECT_EQ(picker.CDS->fieldByName(u"P_ID").asString(), "B1") << "Down moves the current row";
    QTest::keyClick(picker.Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), picker.Edit2);
    // An explicit 0 is refused, the dialog stays open and its result remains 0.
    picker.Edit2->setText("0");
    QTest::keyClick(picker.Edit2, Qt::Key_Return);
    EXPECT_EQ(messageTexts(), QStringList{"所需数量不能为0，请重新输入！"});
    EXPECT_EQ(captions(), QStringList{"系统信息"});
    EXPECT_EQ(QApplication::focusWidget(), picker.Edit2);
    EXPECT_EQ(picker.result(), 0);
    // Unlike 0, an empty field is accepted and read as one piece.
    picker.Edit2->setText("");
    QTest::keyClick(picker.Edit2, Qt::Key_Return);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.quantity(), 1) << "an empty quantity is 1";
}

TEST_F(client_Products, TheListDeletesThroughTheServerAndKeepsARefusedRow)
{
    TF_B_Product w;
    struct Case
    {
        const char* code;
        MessageBox::Button answer;
        const char* refusal; // part of the server's text
        bool deleted;
    };
    // The cases build on each other in this order: A1 is refused while T1 still contains it, and
    // the same delete succeeds once T1 has gone together with its component rows. B1 only checks
    // that answering No deletes nothing.
    const Case cases[] = {
        {"B1", MessageBox::No, nullptr, false},
        {"A1", MessageBox::Yes, "该产品是套装“T1”的组成产品，不能删除！", false},
        {"T1", MessageBox::Yes, nullptr, true},
        {"A1", MessageBox::Yes, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MessageBox::clearRecords();
        ASSERT_TRUE(w.CDS->locate(u"P_ID", c.code));
        MessageBox::setNextAnswer(c.answer);
        w.ToolButton3->trigger();
        const QStringList shown = messageTexts();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), "是否要删除该产品？");
        // No is preselected, so a stray Return does not delete.
        EXPECT_EQ(MessageBox::records().first().defaultButton, MessageBox::No);
        if (c.refusal) {
            ASSERT_EQ(shown.size(), 2);
            EXPECT_TRUE(shown.at(1).startsWith("服务器返回提示！")) << shown.at(1).toStdString();
            EXPECT_TRUE(shown.at(1).contains(QString::fromUtf8(c.refusal))) << shown.at(1).toStdString();
        }
        // The list and the database have to agree: a declined or refused product stays in both, a
        // deleted one leaves both.
        EXPECT_EQ(w.CDS->locate(u"P_ID", c.code), !c.deleted);
        EXPECT_EQ(count("select count(*) from Product where P_ID='" + QString::fromLatin1(c.code) + "'"),
                  c.deleted ? 0 : 1);
    }
    // Only completed deletions are logged, so the declined B1 and the first, refused attempt on A1
    // leave no line.
    EXPECT_EQ(logLines(), QStringList({"删除产品：T1;护肤礼盒", "删除产品：A1;洗面奶"}));
    EXPECT_EQ(storedComponents("T1"), "");
}

TEST_F(client_Products, EnterWalksTheProductFieldsAndTheCategoryGoesToTheUnit)
{
    auto e = newEditor();
    e->Edit1->setFocus();
    QStringList walked = {QApplication::focusWidget()->objectName()};
    // Eight presses lead from Edit1 through nine stops. The last one merely lands on BitBtn1 and
    // does not press it, so nothing is saved.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget* at = QApplication::focusWidget();
        // In an editable combo box the focus sits on its inner line edit, so the name is taken
        // from the parent in that case.
        walked << (qobject_cast<QComboBox*>(at->parentWidget()) ? at->parentWidget()->objectName()
                                                                : at->objectName());
    }
    EXPECT_EQ(walked, QStringList({"Edit1", "Edit2", "Edit3", "ComboBox1", "ComboBox2", "Edit5", "Edit6",
                                   "Edit7", "BitBtn1"}));
    // The walk above goes from Edit3 straight to ComboBox1 and passes the category by, so its own
    // Return is checked separately.
    e->Edit4->Edit->setFocus();
    QTest::keyClick(e->Edit4->Edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e->ComboBox1);
    EXPECT_TRUE(MessageBox::records().isEmpty());
}
