/*
 * Tests the editors for services and card types, the category picker inside the service editor,
 * and the lists that open them. An editor is either driven directly after startNew() and show(),
 * or scripted through ModalRun when a list or a hook opens it. save() runs its checks in a fixed
 * order, stops at the first failure and focuses that field; afterwards the dialog ends or, with
 * continue-add ticked, resets for the next record. Stored values are read back by query, because
 * what the fields show and what is saved can differ.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"

#include "client/core/CategoryView.h"
#include "client/core/ClientHooks.h"
#include "client/core/CommonRoutines.h"
#include "client/masterdata/CategoryPicker.h"
#include "client/masterdata/CategoryRoutines.h"
#include "client/masterdata/TF_B_Member_Type.h"
#include "client/masterdata/TF_B_Member_Type_Add.h"
#include "client/masterdata/TF_B_Services.h"
#include "client/masterdata/TF_B_Services_Add.h"
#include "platform/ui/NumberEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace zd::test;
using zd::MessageBox;
using zd::ModalRun;

// Helpers for the service editor, which needs a category tree before its picker has anything to
// offer.
class client_Editors : public MasterdataTest
{
protected:
    // A services editor as the list makes it: the category tree copied in, a new record.
    std::unique_ptr<TF_B_Services_Add> servicesEditor()
    {
        // The tree is local, and the editor goes on working after this function returns because
        // the picker keeps a tree of its own. Without seeded categories the tree is simply empty,
        // which the Enter walk relies on.
        CategoryTree tree;
        EXPECT_TRUE(LoadTree_FWlx(tree));
        auto e = std::make_unique<TF_B_Services_Add>();
        e->setCategoryTree(tree);
        e->startNew();
        show(*e);
        return e;
    }
    void pickCategory(TF_B_Services_Add& e, const char* code)
    {
        // Goes through panel, selection and OK button as a user would. The node is looked up in
        // the picker's own tree, since a node of another tree means nothing to this view.
        e.Edit3->openPanel();
        e.Edit3->TreeView->selectNode(
            e.Edit3->TreeView->categoryModel()->tree().findCode(QString::fromLatin1(code)));
        e.Edit3->OkButton->click();
    }
};

// The proposal is the largest purely numeric code plus one, padded to five digits; an empty table
// starts at 00001. The editor's first field has to show what AutoID() returns.
TEST_F(client_Editors, TheCodeProposalIsTheLargestNumberPlusOne)
{
    struct Case
    {
        QStringList codes;
        const char* proposal;
    };
    // Codes are compared as numbers: 7, 00012 and 3 give 00013, and 99999 with 100000 gives
    // 100001, wider than five digits. A100, 9x and the 19-digit code are passed over, so 00004
    // beside the last of these still leads to 00005.
    const Case cases[] = {
        {{}, "00001"},
        {{"00041"}, "00042"},
        {{"7", "00012", "3"}, "00013"},
        {{"99999", "100000"}, "100001"},
        {{"A100", "00008", "9x"}, "00009"},
        {{"abc"}, "00001"},
        {{"1234567890123456789", "00004"}, "00005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes.join(',').toStdString());
        // Empties the table for each case, as a code left from the one before could be the larger.
        exec("delete from Card_Type");
        for (const QString& code : c.codes)
            exec("insert into Card_Type(id,Card_Name) values(" + QuotedStr(code) + "," +
                 QuotedStr("卡" + code) + ")");
        EXPECT_EQ(AutoID("Card_Type", "id"), QString::fromLatin1(c.proposal));
        TF_B_Member_Type_Add e;
        e.startNew();
        EXPECT_EQ(e.Edit1->text(), QString::fromLatin1(c.proposal));
    }
    // Done last, since no further query can succeed in this test.
    server.reset();
    EXPECT_EQ(AutoID("Card_Type", "id"), "") << "no proposal when the query failed";
}

// Each case breaks one rule and expects exactly one message, its caption and the focus on the
// field at fault. The category message uses another caption than the other two.
TEST_F(client_Editors, ServiceChecksRunInOrderAndFocusTheirField)
{
    exec(kServiceCategories);
    auto e = servicesEditor();
    EXPECT_EQ(e->windowTitle(), "服务项目添加");
    EXPECT_EQ(e->Edit1->text(), "00001");
    struct Case
    {
        const char* code;
        const char* name;
        bool category;
        const char* message;
        const char* caption;
        QWidget* focus;
    };
    const Case cases[] = {
        {" ", "洁面", true, "项目编号不能为空！", "错误", e->Edit1},
        {"00001", "  ", true, "项目名称不能为空！", "错误", e->Edit2},
        {"00001", "洁面", false, "项目类别不能为空！", "系统提示", e->Edit3->Edit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MessageBox::clearRecords();
        e->Edit1->setText(QString::fromUtf8(c.code));
        e->Edit2->setText(QString::fromUtf8(c.name));
        // Sets the category without the panel; an empty caption and code clear what the case
        // before may have set.
        e->Edit3->setCategory(c.category ? "面部" : "", c.category ? "00000002" : "");
        // Price is not the expected field in any case, so the focus found afterwards was set by
        // save().
        e->Edit4->setFocus();
        EXPECT_FALSE(e->save());
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(captions(), QStringList{QString::fromUtf8(c.caption)});
        EXPECT_EQ(MessageBox::records().first().icon, MessageBox::Icon::Information);
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
        EXPECT_TRUE(e->isVisible());
    }
    EXPECT_EQ(count("select count(*) from Services"), 0) << "nothing sent";
}

// Follows one record through continue-add: fill in, save, check the row, check the reset, then
// save a second record with continue-add off so that the dialog ends.
TEST_F(client_Editors, ContinueAddSavesResetsAndProposesTheNextCode)
{
    exec(kServiceCategories);
    auto e = servicesEditor();
    ASSERT_TRUE(e->CheckBox1->isChecked());
    e->Edit2->setText(" 洁面 ");
    pickCategory(*e, "00000002");
    EXPECT_EQ(e->Edit3->caption(), "面部");
    e->Edit4->setText("88.5");
    e->Edit5->setText("45");
    e->State1->RadioButton2->setChecked(true);
    e->Edit6->setText(" 夏季 ");
    e->CheckBox2->setChecked(true);
    e->Edit7->setText("7");
    // Types 30 days and then unticks the box. The row must hold 0 for S_Hlzq, so an unticked box
    // overrides the number typed earlier.
    e->CheckBox3->setChecked(true);
    e->Edit8->setText("30");
    e->CheckBox3->setChecked(false);
    EXPECT_FALSE(e->Edit8->isEnabled()) << "the days follow their box";

    ASSERT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
    // Joining the columns checks them in one comparison. The name is trimmed, but the remark keeps
    // its spaces, hence "| 夏季 |". The 1 is RadioButton2's state, 45 the time, 7 the ticked days
    // and 0 the unticked ones.
    EXPECT_EQ(column("select S_Name+'|'+Services_Lb+'|'+S_Bz+'|'+cast(S_ZT as varchar(2))+'|'+cast(S_Time as "
                     "varchar(5))+'|'+cast(S_HF as varchar(5))+'|'+cast(S_Hlzq as varchar(5)) from Services "
                     "where S_ID='00001'"),
              QStringList{"洁面|00000002| 夏季 |1|45|7|0"});
    // The price is compared as a number in the query, which avoids depending on how the server
    // writes it as text.
    EXPECT_EQ(count("select count(*) from Services where S_Price=88.5"), 1);

    EXPECT_TRUE(e->isVisible()) << "the dialog stays for the next record";
    // Neither accepted nor rejected: the result stays 0 while the dialog is in use, so
    // savedCount() is what tells that something was saved.
    EXPECT_EQ(e->result(), 0);
    EXPECT_EQ(e->savedCount(), 1);
    EXPECT_EQ(e->Edit1->text(), "00002");
    EXPECT_EQ(QApplication::focusWidget(), e->Edit1);
    // Taken in one go so that a field missed by the reset shows up by its position in the list.
    const QStringList reset = {e->Edit2->text(), e->Edit4->text(), e->Edit5->text(),
                               e->Edit6->text(), e->Edit7->text(), e->Edit8->text()};
    EXPECT_EQ(reset, QStringList({"", "0.00", "0", "", "0", "0"}));
    EXPECT_FALSE(e->CheckBox2->isChecked());
    EXPECT_FALSE(e->CheckBox3->isChecked());
    EXPECT_TRUE(e->State1->RadioButton1->isChecked());
    EXPECT_EQ(e->Edit3->code(), "00000002") << "the category stays";

    // Ticking the revisit with 0 days stores 0.
    e->Edit2->setText("补水");
    e->CheckBox2->setChecked(true);
    // With continue-add off, the next successful save closes the dialog as accepted.
    e->CheckBox1->setChecked(false);
    ASSERT_TRUE(e->save());
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(count("select S_HF from Services where S_ID='00002'"), 0);
}

// The root can be selected in the panel, but OK does not take it: the panel stays open and the
// field stays empty. The view shows a copy whose captions cannot be edited.
TEST_F(client_Editors, ThePickerOffersEveryCategoryButTheRoot)
{
    exec(kServiceCategories);
    auto e = servicesEditor();
    e->Edit3->openPanel();
    EXPECT_TRUE(e->Edit3->Panel->isVisible());
    EXPECT_EQ(e->Edit3->TreeView->currentNode(), nullptr) << "an empty field selects nothing";
    CategoryItemModel* model = e->Edit3->TreeView->categoryModel();
    EXPECT_FALSE(
        model->flags(model->indexOf(model->tree().findCode("00000002"))).testFlag(Qt::ItemIsEditable))
        << "a read-only copy";
    // Tried before any category is set, so the empty code below shows that nothing was taken.
    e->Edit3->TreeView->selectNode(e->Edit3->TreeView->categoryModel()->tree().first());
    e->Edit3->OkButton->click();
    EXPECT_TRUE(e->Edit3->Panel->isVisible()) << "the root is not taken";
    EXPECT_EQ(e->Edit3->code(), "");
    pickCategory(*e, "00000002");
    EXPECT_FALSE(e->Edit3->Panel->isVisible());
    EXPECT_EQ(e->Edit3->code(), "00000002");
    // Opened again, the field's category is selected.
    e->Edit3->openPanel();
    EXPECT_EQ(e->Edit3->TreeView->currentNode()->code(), "00000002");
    e->Edit3->CancelButton->click();
    EXPECT_FALSE(e->Edit3->Panel->isVisible());
}

// The same picking without the mouse: F4 or Alt+Down opens the panel, the arrows move, and either
// Enter key takes the current category and returns the focus to the field.
TEST_F(client_Editors, ThePickerWorksFromTheKeyboard)
{
    exec(kServiceCategories);
    auto e = servicesEditor();
    CategoryPicker& picker = *e->Edit3;
    picker.Edit->setFocus();
    QTest::keyClick(picker.Edit, Qt::Key_F4);
    ASSERT_TRUE(picker.Panel->isVisible()) << "F4 opens the panel";
    QTest::keyClick(picker.TreeView, Qt::Key_Return);
    EXPECT_TRUE(picker.Panel->isVisible()) << "Enter on the root takes nothing";
    EXPECT_EQ(picker.code(), "");
    // Down from the root to its first child, 面部.
    picker.TreeView->selectNode(picker.TreeView->categoryModel()->tree().first());
    QTest::keyClick(picker.TreeView, Qt::Key_Down);
    QTest::keyClick(picker.TreeView, Qt::Key_Return);
    EXPECT_FALSE(picker.Panel->isVisible());
    EXPECT_EQ(picker.code(), "00000002");
    EXPECT_EQ(picker.caption(), "面部");
    EXPECT_EQ(QApplication::focusWidget(), picker.Edit);

    QTest::keyClick(picker.Edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(picker.Panel->isVisible()) << "Alt+Down opens it too";
    EXPECT_EQ(picker.TreeView->currentNode()->code(), "00000002");
    QTest::keyClick(picker.TreeView, Qt::Key_Down);
    // The category is noted before Enter is pressed, because the test asks only that the current
    // one is taken, whichever Down has reached. The ASSERTs make sure that there is one and that
    // it is a new choice.
    const CategoryNode* current = picker.TreeView->currentNode();
    ASSERT_TRUE(current);
    ASSERT_NE(current->code(), "00000002");
    QTest::keyClick(picker.TreeView, Qt::Key_Enter);
    EXPECT_EQ(picker.code(), current->code()) << "the current node";
    // With the panel closed, Enter in the field must go back to moving on to the next one.
    QTest::keyClick(picker.Edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e->Edit4) << "Enter in the field still walks on";
}

// Enter moves on without validating: empty fields are passed without a message, and the checks run
// only when the save button is reached.
TEST_F(client_Editors, EnterWalksTheServiceFieldsToTheSaveButton)
{
    auto e = servicesEditor();
    e->Edit1->setFocus();
    QStringList walked = {QApplication::focusWidget()->objectName()};
    // Six presses lead from Edit1 over five more stops to the button. The key goes to whatever has
    // the focus, so a wrong stop shows in the list of names. CategoryEdit is the picker's inner
    // field.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked, QStringList({"Edit1", "Edit2", "CategoryEdit", "Edit4", "Edit5", "Edit6", "BitBtn1"}));
    EXPECT_TRUE(MessageBox::records().isEmpty());
    // The code was proposed by startNew(), so the empty name is the first check to fail.
    QTest::keyClick(e->BitBtn1, Qt::Key_Return);
    EXPECT_EQ(messageTexts(), QStringList{"项目名称不能为空！"}) << "Enter on the button saves";
}

// Here the walk passes the state's radio button and ends in the remark Edit7, where a further
// Enter saves directly and does not go to a button.
TEST_F(client_Editors, EnterWalksTheCardTypeFieldsInTheirOrder)
{
    TF_B_Member_Type_Add e;
    e.startNew();
    show(e);
    e.Edit1->setFocus();
    QStringList walked = {QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked,
              QStringList({"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "RadioButton1", "Edit7"}));
    EXPECT_TRUE(MessageBox::records().isEmpty());
    // Walked there with typed fields, Enter in the remark saves.
    e.Edit2->setText("金卡");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(count("select count(*) from Card_Type where Card_Name='金卡'"), 1);
}

// Both discount factors must lie between 0 and 1 with the ends included. Refusals come first; then
// one record with the factors 1 and 0 shows that the bounds themselves are accepted.
TEST_F(client_Editors, CardTypeChecksAndTheFactorBounds)
{
    TF_B_Member_Type_Add e;
    e.startNew();
    show(e);
    EXPECT_EQ(e.windowTitle(), "添加会员卡类型");
    EXPECT_EQ(e.CheckBox1, nullptr) << "no continue-add";
    EXPECT_EQ(QStringList({e.Edit3->text(), e.Edit4->text(), e.Edit5->text(), e.Edit6->text()}),
              QStringList({"0.00", "0.00", "1.000", "1.000"}));
    struct Case
    {
        const char* code;
        const char* name;
        const char* services;
        const char* products;
        const char* message; // null: saved
        QWidget* focus;
    };
    // In the third case both factors are too large, yet only the services message appears: the
    // checks stop at the first failure. 1.001 lies just one step of the three decimals shown above
    // the bound.
    const Case cases[] = {
        {"", "金卡", "1", "1", "会员卡编号不能为空！", e.Edit1},
        {"00001", " ", "1", "1", "会员卡名称不能为空！", e.Edit2},
        {"00001", "金卡", "1.001", "1.5", "服务折扣不能大于1，请重新输入！", e.Edit5},
        {"00001", "金卡", "1", "1.001", "产品折扣不能大于1，请重新输入！", e.Edit6},
        {"00001", "金卡", "-0.5", "1", "服务折扣不能小于0，请重新输入！", e.Edit5},
        {"00001", "金卡", "1", "-1", "产品折扣不能小于0，请重新输入！", e.Edit6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MessageBox::clearRecords();
        e.Edit1->setText(c.code);
        e.Edit2->setText(QString::fromUtf8(c.name));
        e.Edit5->setText(c.services);
        e.Edit6->setText(c.products);
        // Moves the focus off the fields under test, so that its later place is the work of
        // save().
        e.Edit7->setFocus();
        EXPECT_FALSE(e.save());
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(captions(), QStringList{"系统提示"});
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
    }
    EXPECT_EQ(count("select count(*) from Card_Type"), 0);

    // Exactly 1 and 0 are taken; Enter in the remark saves and ends the dialog.
    MessageBox::clearRecords();
    e.Edit1->setText(" 00001 ");
    e.Edit2->setText(" 金卡 ");
    e.Edit3->setText("1000");
    e.Edit4->setText("800");
    e.Edit5->setText("1");
    e.Edit6->setText("0");
    e.Edit7->setFocus();
    QTest::keyClick(e.Edit7, Qt::Key_Return);
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    // Card_Name_Code is filled by the save itself; for 金卡 it is jk, although the test types
    // nothing for it.
    EXPECT_EQ(column("select Card_Name+'|'+Card_Name_Code from Card_Type where id='00001'"),
              QStringList{"金卡|jk"});
    EXPECT_EQ(
        count("select count(*) from Card_Type where Card_Money=1000 and Card_Price=800 and Services_DZL=1 "
              "and Product_DZL=0"),
        1);
}

// A change made from the list: the code is fixed, the fields are loaded from the row, and after
// the save the list stands on the same id even though the name has changed.
TEST_F(client_Editors, AChangeKeepsTheCodeAndTheListFindsTheRowAgain)
{
    // Card 00001 has Card_zt 1, which the editor must show as 禁用. The member refers to its card
    // type by name, not by id, which is why the rename below has to reach it.
    exec({"insert into Card_Type(id,Card_Name,Card_Money,Services_DZL,Product_DZL,Card_zt) "
          "values('00001','金卡',500,0.85,0.9,1)",
          "insert into Card_Type(id,Card_Name,Services_DZL,Product_DZL) values('00002','银卡',1,1)",
          "insert into Member(Member_ID,Member_Name,Member_Card_Type) values('m1','甲','金卡')"});
    TF_B_Member_Type list;
    list.CheckBox1->setChecked(true);
    ASSERT_TRUE(list.CDS->locate(u"id", "00001"));
    QStringList shown;
    // Collects the loaded values before changing anything; they are compared after change()
    // returns, when the dialog has ended.
    ModalRun::setNextHandler([&](QDialog& d) {
        auto& e = static_cast<TF_B_Member_Type_Add&>(d);
        shown << e.windowTitle() << e.Edit1->text() << (e.Edit1->isEnabled() ? "enabled" : "fixed")
              << e.Edit2->text() << e.Edit3->text() << e.Edit5->text() << e.Edit6->text()
              << (e.State1->disabledChosen() ? "禁用" : "可用");
        e.Edit2->setText("金卡二代");
        e.save();
    });
    list.change();
    EXPECT_EQ(shown,
              QStringList({"修改会员卡类型", "00001", "fixed", "金卡", "500.00", "0.850", "0.900", "禁用"}));
    EXPECT_EQ(list.CDS->fieldByName(u"id").asString(), "00001") << "back on the changed row";
    EXPECT_EQ(list.CDS->fieldByName(u"Card_Name").asString(), "金卡二代");
    // Without this follow-up the member would keep naming a card type that no longer exists.
    EXPECT_EQ(column("select Member_Card_Type from Member"), QStringList{"金卡二代"});
}

// With continue-add a user can save several records and then cancel. The list must therefore
// refresh by what was saved and not by the dialog's result.
TEST_F(client_Editors, TheListShowsWhatWasSavedAlsoWhenTheEditorEndsWithoutOk)
{
    exec(kServiceCategories);
    TF_B_Services list;
    ModalRun::setNextHandler([&](QDialog& d) {
        auto& e = static_cast<TF_B_Services_Add&>(d);
        e.Edit3->setCategory("面部", "00000002");
        // The category is set once, since it survives the reset after a save; the name has to be
        // typed again. Both saves happen in the same dialog run and get the proposed codes 00001
        // and 00002.
        for (const char* name : {"洁面", "补水"}) {
            e.Edit2->setText(QString::fromUtf8(name));
            e.save();
        }
        // Ends the run as rejected although two rows are already stored.
        e.reject();
    });
    list.add();
    EXPECT_EQ(values(*list.CDS, "S_ID"), QStringList({"00001", "00002"}));
    EXPECT_EQ(list.CDS->recNo(), 2) << "on the last row";
}

// The hook lets another screen open the card type editor and get back the name to use: the trimmed
// name after a save, an empty string after a cancel.
TEST_F(client_Editors, TheMemberEditorAddsACardTypeThroughItsHook)
{
    // An unset hook would make the calls below fail, so the test stops here if it is missing.
    ASSERT_TRUE(clientHooks().addCardType);
    ModalRun::setNextHandler([](QDialog& d) {
        auto& e = static_cast<TF_B_Member_Type_Add&>(d);
        e.Edit2->setText(" 白金卡 ");
        e.save();
    });
    EXPECT_EQ(clientHooks().addCardType(nullptr), "白金卡");
    EXPECT_EQ(column("select id from Card_Type where Card_Name='白金卡'"), QStringList{"00001"});
    ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
    EXPECT_EQ(clientHooks().addCardType(nullptr), "");
}
