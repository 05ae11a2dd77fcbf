/*
 * Tests the employee list, its editor and the staff category dialog, together with the hook
 * through which other windows add an employee. The logged-in operator's branch decides which rows
 * the list shows and which branch a new employee gets, while codes, names and categories in use
 * are checked across branches. Dialogs open on top of each other, list over editor over category
 * dialog, and each is operated by a ModalRun handler queued just before the call that opens it.
 * The category dialog holds its changes back until it is saved, so several tests compare the table
 * before and after.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"

#include "client/core/ClientHooks.h"
#include "client/masterdata/TF_B_Staff.h"
#include "client/masterdata/TF_B_Staff_Add.h"
#include "client/masterdata/TF_B_Staff_lb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace zd::test;
using zd::MessageBox;
using zd::ModalRun;

namespace {

// 00001 is active and 00002 disabled in branch 01, 00003 is active in branch 02. Category 学徒 is
// used in both branches, which matters for deleting it.
const QStringList kStaffRows = {
    "insert into Staff_LB(Staff_LB) values('美容师')",
    "insert into Staff_LB(Staff_LB) values('学徒')",
    "insert into Chain(Chain_ID,Chain_Name) values('02','东店')",
    "insert into Staff(Staff_ID,Staff_Name,Staff_Name_Code,Staff_LB,Staff_zt,Chain_ID,Chain_Name) "
    "values('00001','张三','zs','美容师',0,'01','总店')",
    "insert into Staff(Staff_ID,Staff_Name,Staff_Name_Code,Staff_LB,Staff_zt,Chain_ID,Chain_Name) "
    "values('00002','李四','ls','学徒',1,'01','总店')",
    "insert into Staff(Staff_ID,Staff_Name,Staff_Name_Code,Staff_LB,Staff_zt,Chain_ID,Chain_Name) "
    "values('00003','王五','ww','学徒',0,'02','东店')",
};

} // namespace

class client_Staff : public MasterdataTest
{
protected:
    // "小赵" of branch "02" logged in on the connection and in the client's state.
    void logInAtBranch02()
    {
        // The operator is created first, then logged in. The last check makes sure that the
        // client's branch really changed, since lists opened afterwards filter by it.
        OperatorSpec op;
        op.name = "小赵";
        op.chainId = "02";
        op.chainName = "东店";
        ASSERT_EQ(addOperator(op), 0) << Result_Str.toStdString();
        ASSERT_TRUE(logIn("小赵"));
        ASSERT_EQ(Chain_ID, "02");
    }
};

TEST_F(client_Staff, TheListHoldsTheOperatorsOwnBranchWithItsFilters)
{
    exec(kStaffRows);
    struct Case
    {
        const char* category;
        bool showDisabled;
        const char* search;
        QStringList codes;
    };
    // All cases run as an operator of branch 01. 00002 appears once disabled employees are shown,
    // and "ls" finds it by its name code. The last search matches the name of 00003, but that
    // employee belongs to branch 02, so the result is empty.
    const Case cases[] = {
        {"所有类别", false, "", {"00001"}},  {"所有类别", true, "", {"00001", "00002"}},
        {"学徒", true, "", {"00002"}},       {"美容师", true, "", {"00001"}},
        {"所有类别", true, "ls", {"00002"}}, {"所有类别", true, "王五", {}},
    };
    TF_B_Staff list;
    EXPECT_EQ(list.windowTitle(), "员工信息");
    EXPECT_EQ(values(*list.CDS, "Staff_ID"), QStringList{"00001"}) << "queried on open";
    EXPECT_EQ(list.categories(), QStringList({"美容师", "学徒"}));
    EXPECT_EQ(list.ComboBox1->itemText(0), "所有类别");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + "/" + c.search);
        list.Edit1->setText(QString::fromUtf8(c.search));
        {
            // Toggling the box starts a query by itself; it is silenced so that the result comes
            // from the query call below, with all three filters set.
            const QSignalBlocker quiet(list.CheckBox1);
            list.CheckBox1->setChecked(c.showDisabled);
        }
        list.ComboBox1->setCurrentText(QString::fromUtf8(c.category));
        ASSERT_TRUE(list.query());
        EXPECT_EQ(values(*list.CDS, "Staff_ID"), c.codes);
    }
}

TEST_F(client_Staff, AnOperatorOfBranch02SeesAndSavesBranch02)
{
    exec(kStaffRows);
    // Must come before the list is created, because the list queries as it opens.
    logInAtBranch02();
    TF_B_Staff list;
    EXPECT_EQ(values(*list.CDS, "Staff_ID"), QStringList{"00003"});
    ModalRun::setNextHandler([](QDialog& d) {
        auto& e = static_cast<TF_B_Staff_Add&>(d);
        EXPECT_EQ(e.windowTitle(), "添加员工信息");
        EXPECT_EQ(e.Edit1->text(), "00004") << "the proposal counts every branch's codes";
        EXPECT_EQ(e.ComboBox1->currentText(), "美容师") << "the first category";
        // With this box checked the editor would stay open after the save for the next employee.
        e.CheckBox1->setChecked(false);
        // The spaces are trimmed before saving, and the name code "zl" is derived from the name.
        e.Edit2->setText(" 赵六 ");
        e.save();
    });
    list.add();
    EXPECT_EQ(values(*list.CDS, "Staff_ID"), QStringList({"00003", "00004"}));
    EXPECT_EQ(list.CDS->fieldByName(u"Staff_ID").asString(), "00004") << "on the last row";
    EXPECT_EQ(column("select Staff_Name+'|'+Staff_Name_Code+'|'+Chain_ID+'|'+Chain_Name from Staff where "
                     "Staff_ID='00004'"),
              QStringList{"赵六|zl|02|东店"});

    // A change reaches the editor with the row's values, the code fixed.
    ASSERT_TRUE(list.CDS->locate(u"Staff_ID", "00003"));
    // Filled in the handler and compared after change() has returned; if the handler did not run,
    // the list would be empty and the comparison would fail.
    QStringList shown;
    ModalRun::setNextHandler([&](QDialog& d) {
        auto& e = static_cast<TF_B_Staff_Add&>(d);
        shown << e.windowTitle() << e.Edit1->text() << (e.Edit1->isEnabled() ? "enabled" : "fixed")
              << e.Edit2->text() << e.ComboBox1->currentText()
              << (e.CheckBox1->isVisible() ? "continue" : "");
        // This name belongs to 00001 of branch 01, which this operator's list does not show, yet
        // it is refused.
        e.Edit2->setText("张三");
        EXPECT_FALSE(e.save()) << "a name of another branch's employee";
        ASSERT_EQ(messageTexts().size(), 1);
        EXPECT_TRUE(messageTexts().last().contains("已被其他员工使用"))
            << messageTexts().last().toStdString();
        EXPECT_TRUE(e.isVisible());
        // The refused save left the editor open, so the same handler can go on with another name.
        e.Edit2->setText("王伍");
        // The second button stands for a disabled employee and is saved as Staff_zt 1.
        e.State1->RadioButton2->setChecked(true);
        EXPECT_TRUE(e.save());
    });
    list.change();
    // The empty last entry means that the box for continued adding is hidden when an employee is
    // changed.
    EXPECT_EQ(shown, QStringList({"修改员工信息", "00003", "fixed", "王五", "学徒", ""}));
    EXPECT_EQ(column("select Staff_Name+'|'+Staff_LB+'|'+cast(Staff_zt as varchar(2)) from Staff where "
                     "Staff_ID='00003'"),
              QStringList{"王伍|学徒|1"});
}

TEST_F(client_Staff, EditorChecksRunInOrderAndContinueAddKeepsTheCategory)
{
    exec(kStaffRows);
    TF_B_Staff_Add e;
    // The categories are handed in here, not loaded by the editor, so their indexes are known: 0
    // and 1.
    e.setCategories({"美容师", "学徒"});
    e.startNew();
    // The editor has to be visible for the focus checks below.
    show(e);
    struct Case
    {
        const char* code;
        const char* name;
        int category;
        const char* message;
        QWidget* focus;
    };
    // Each case spoils one field and leaves the others valid, so the message can be tied to it.
    // Spaces alone count as empty, and index -1 takes the choice out of the category box.
    const Case cases[] = {
        {" ", "赵六", 0, "员工编号不能为空！", e.Edit1},
        {"00009", "  ", 0, "员工名称不能为空！", e.Edit2},
        {"00009", "赵六", -1, "员工类别不能为空！", e.ComboBox1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MessageBox::clearRecords();
        e.Edit1->setText(c.code);
        e.Edit2->setText(QString::fromUtf8(c.name));
        e.ComboBox1->setCurrentIndex(c.category);
        // The focus starts on a field that none of the cases expects, so finding it elsewhere
        // shows that save moved it.
        e.Edit3->setFocus();
        EXPECT_FALSE(e.save());
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(captions(), QStringList{"系统提示"});
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
    }
    EXPECT_EQ(count("select count(*) from Staff"), 3) << "nothing sent";

    MessageBox::clearRecords();
    e.Edit1->setText("00004");
    e.Edit2->setText("赵六");
    e.ComboBox1->setCurrentIndex(1);
    e.State1->RadioButton2->setChecked(true);
    e.Edit3->setText("晚班");
    e.Edit3->setFocus();
    // Return in the last field saves, as the row read below proves; save is not called here.
    QTest::keyClick(e.Edit3, Qt::Key_Return);
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
    EXPECT_TRUE(e.isVisible()) << "保存后继续添加";
    // The next code is proposed, name and remark are cleared, and the category stays for the next
    // employee.
    EXPECT_EQ(QStringList({e.Edit1->text(), e.Edit2->text(), e.Edit3->text(), e.ComboBox1->currentText()}),
              QStringList({"00005", "", "", "学徒"}));
    // The status does not stay: it returns to the first button, though the employee just saved was
    // disabled.
    EXPECT_TRUE(e.State1->RadioButton1->isChecked());
    EXPECT_EQ(column("select Staff_LB+'|'+Staff_bz+'|'+cast(Staff_zt as varchar(2)) from Staff where "
                     "Staff_ID='00004'"),
              QStringList{"学徒|晚班|1"});
}

TEST_F(client_Staff, DeletesAreRefusedWhileInUseAlsoInAnotherBranch)
{
    exec(kStaffRows);
    // The commission of a namesake's bill in branch "02" counts: the name is the key.
    exec("insert into StaffTC(Staff_name,tcje,Chain_ID) values('张三',5,'02')");
    TF_B_Staff list;
    // 00002 is disabled, so without this box it would not be in the list to be located.
    list.CheckBox1->setChecked(true);
    struct Case
    {
        const char* code;
        QStringList messages;
        int left;
    };
    // Both deletes are confirmed. 00001 is then refused because of the commission row, so 3
    // employees stay; 00002 has no such row and goes, which leaves 2.
    const Case cases[] = {
        {"00001", {"是否要删除该员工？", "该员工已经在使用，不能删除！"}, 3},
        {"00002", {"是否要删除该员工？"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MessageBox::clearRecords();
        ASSERT_TRUE(list.CDS->locate(u"Staff_ID", c.code));
        // The answer is queued first, since remove() asks its question before it returns.
        MessageBox::setNextAnswer(MessageBox::Yes);
        list.remove();
        EXPECT_EQ(messageTexts(), c.messages);
        EXPECT_EQ(count("select count(*) from Staff"), c.left);
    }
    // The refused delete leaves no line in the log.
    EXPECT_EQ(logLines(), QStringList{"删除员工信息：00002;李四"});

    // 学徒 is left only to 王五 of branch "02"; a rename typed in the grid does not free it.
    MessageBox::clearRecords();
    TF_B_Staff_lb dialog;
    ASSERT_TRUE(dialog.CDS->locate(u"Staff_LB", "学徒"));
    // Edit and post change the dialog's dataset but not the table, so the check has to go by the
    // name the category was loaded with.
    dialog.CDS->edit();
    dialog.CDS->fieldByName(u"Staff_LB").setAsString("新名");
    dialog.CDS->post();
    EXPECT_FALSE(dialog.deleteCategory());
    EXPECT_EQ(messageTexts(), QStringList{"该类别有员工在使用，不能删除！"});
    EXPECT_EQ(dialog.CDS->recordCount(), 2);
}

TEST_F(client_Staff, TheCategoryDialogSavesAddChangeAndDeleteAtOnce)
{
    // 前台 has no employee and can be deleted; 学徒 has one, who must follow when the category is
    // renamed.
    exec({"insert into Staff_LB(Staff_LB) values('美容师')", "insert into Staff_LB(Staff_LB) values('学徒')",
          "insert into Staff_LB(Staff_LB) values('前台')",
          "insert into Staff(Staff_ID,Staff_Name,Staff_LB,Chain_ID) values('00001','张三','学徒','01')"});
    {
        // Deleted, then left: nothing is lost.
        TF_B_Staff_lb dialog;
        ASSERT_TRUE(dialog.CDS->locate(u"Staff_LB", "前台"));
        EXPECT_TRUE(dialog.deleteCategory());
        // Leaves the dialog without saving, which discards the delete made in it.
        dialog.BitBtn5->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(column("select Staff_LB from Staff_LB order by id"), QStringList({"美容师", "学徒", "前台"}));

    TF_B_Staff_lb dialog;
    EXPECT_EQ(dialog.windowTitle(), "员工类别设置");
    ASSERT_TRUE(dialog.CDS->locate(u"Staff_LB", "前台"));
    // A delete, a rename and an addition are gathered in one dialog and sent by a single save.
    EXPECT_TRUE(dialog.deleteCategory());
    ASSERT_TRUE(dialog.CDS->locate(u"Staff_LB", "学徒"));
    // Puts the current row into edit mode, so the text set next renames 学徒.
    dialog.BitBtn2->click();
    dialog.CDS->fieldByName(u"Staff_LB").setAsString("助理");
    // Appends a row while the rename is still being edited; the table read below shows that the
    // rename was not lost.
    dialog.BitBtn1->click();
    dialog.CDS->fieldByName(u"Staff_LB").setAsString("技师");
    // Saves, including the new row, which was not posted by hand.
    dialog.BitBtn4->click();
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Sorted by id, 助理 stands where 学徒 was, so the row was changed in place and not deleted and
    // added again.
    EXPECT_EQ(column("select Staff_LB from Staff_LB order by id"), QStringList({"美容师", "助理", "技师"}));
    // The employee's row holds the category by name, so the rename has to be written there too.
    EXPECT_EQ(column("select Staff_LB from Staff"), QStringList{"助理"});

    // A refused save keeps the dialog and writes nothing.
    TF_B_Staff_lb again;
    // Adds a category that already exists. The dialog lets it be typed, and the refusal comes from
    // the server at the save.
    again.BitBtn1->click();
    again.CDS->fieldByName(u"Staff_LB").setAsString("美容师");
    again.BitBtn4->click();
    EXPECT_NE(again.result(), QDialog::Accepted);
    // Nothing was cleared since the check above found no message, so the one counted here belongs
    // to this save.
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts().first().startsWith("服务器返回提示！"))
        << messageTexts().first().toStdString();
    EXPECT_TRUE(messageTexts().first().contains("已存在")) << messageTexts().first().toStdString();
    EXPECT_TRUE(again.CDS->locate(u"Staff_LB", "美容师")) << "the input stays";
    EXPECT_EQ(count("select count(*) from Staff_LB"), 3);
}

TEST_F(client_Staff, TheEditorsCategoryButtonReloadsAndTheListFollows)
{
    exec(kStaffRows);
    TF_B_Staff list;
    // A choice other than the default, so that the return to all categories at the end can be
    // seen.
    list.ComboBox1->setCurrentText("学徒");
    ModalRun::setNextHandler([](QDialog& d) {
        auto& e = static_cast<TF_B_Staff_Add&>(d);
        e.ComboBox1->setCurrentText("学徒");
        // Queued from within the editor's handler for the dialog that the button below opens.
        ModalRun::setNextHandler([](QDialog& lb) {
            auto& dialog = static_cast<TF_B_Staff_lb&>(lb);
            dialog.BitBtn1->click();
            dialog.CDS->fieldByName(u"Staff_LB").setAsString("店长");
            dialog.BitBtn4->click();
        });
        e.SpeedButton1->click();
        EXPECT_EQ(e.categories(), QStringList({"美容师", "学徒", "店长"}));
        EXPECT_EQ(e.ComboBox1->currentText(), "店长") << "the category just added is chosen";
        // Saved without a new category: the chosen one stays chosen.
        e.ComboBox1->setCurrentText("学徒");
        // This time a category is renamed and none added, so there is no new one to choose.
        ModalRun::setNextHandler([](QDialog& lb) {
            auto& dialog = static_cast<TF_B_Staff_lb&>(lb);
            ASSERT_TRUE(dialog.CDS->locate(u"Staff_LB", "美容师"));
            dialog.BitBtn2->click();
            dialog.CDS->fieldByName(u"Staff_LB").setAsString("技师");
            dialog.BitBtn4->click();
        });
        e.SpeedButton1->click();
        EXPECT_EQ(e.categories(), QStringList({"技师", "学徒", "店长"}));
        EXPECT_EQ(e.ComboBox1->currentText(), "学徒");
        // The editor is given up, but the category dialog has already saved, so the list must
        // reload its categories all the same.
        e.reject();
    });
    list.add();
    EXPECT_EQ(list.categories(), QStringList({"技师", "学徒", "店长"}));
    EXPECT_EQ(list.ComboBox1->currentText(), "所有类别");
    // The employee's category was renamed meanwhile; with the filter back on all categories the
    // row is still listed.
    EXPECT_EQ(values(*list.CDS, "Staff_ID"), QStringList{"00001"});
}

TEST_F(client_Staff, AFirstCategoryAddedFromTheEditorIsChosenAndSaves)
{
    TF_B_Staff_Add e;
    // Loads from an empty table, so startNew has no first category to choose.
    e.loadAllCategories();
    e.startNew();
    ASSERT_EQ(e.ComboBox1->count(), 0) << "a fresh shop has no category";
    ModalRun::setNextHandler([](QDialog& lb) {
        auto& dialog = static_cast<TF_B_Staff_lb&>(lb);
        dialog.BitBtn1->click();
        dialog.CDS->fieldByName(u"Staff_LB").setAsString("美容师");
        dialog.BitBtn4->click();
    });
    e.SpeedButton1->click();
    EXPECT_EQ(e.ComboBox1->currentText(), "美容师");
    e.Edit2->setText("张三");
    // Save refuses an employee without a category, so this succeeds because the added one was
    // chosen. The code was not typed either; it is the one startNew proposed.
    EXPECT_TRUE(e.save()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(column("select Staff_LB from Staff where Staff_Name='张三'"), QStringList{"美容师"});
}

TEST_F(client_Staff, TheMemberEditorAddsAnEmployeeThroughItsHook)
{
    exec(kStaffRows);
    // Stops the test here if the hook was not set, before it is called below.
    ASSERT_TRUE(clientHooks().addStaff);
    ModalRun::setNextHandler([](QDialog& d) {
        auto& e = static_cast<TF_B_Staff_Add&>(d);
        // The caller wants one employee, so continued adding is neither offered nor active and the
        // save ends the editor.
        EXPECT_FALSE(e.CheckBox1->isVisible());
        EXPECT_FALSE(e.CheckBox1->isChecked());
        EXPECT_EQ(e.categories(), QStringList({"美容师", "学徒"}));
        EXPECT_EQ(e.ComboBox1->currentText(), "美容师");
        e.Edit2->setText(" 赵六 ");
        e.save();
    });
    // The hook returns the name as it was saved, without the spaces typed around it.
    EXPECT_EQ(clientHooks().addStaff(nullptr), "赵六");
    EXPECT_EQ(column("select Staff_ID+'|'+Staff_LB+'|'+Chain_ID from Staff where Staff_Name='赵六'"),
              QStringList{"00004|美容师|01"});
    // Giving up the editor yields an empty name, which is how the caller learns that nobody was
    // added.
    ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
    EXPECT_EQ(clientHooks().addStaff(nullptr), "");
}
