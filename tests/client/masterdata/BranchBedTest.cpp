/*
 * Tests the branch and bed screens against a test database: each test seeds rows, drives a list or
 * an editor, then compares the message boxes, the stored rows and what the widgets show. A list
 * opens its editor as a modal dialog, so the script for that dialog is handed to ModalRun before
 * the list's add() or change() is called, and the call returns once the dialog has ended.
 * MessageBox works the same way: it records what was shown and takes its answers in advance. Those
 * records are shared between steps, so they are cleared before a step whose messages are compared.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"

#include "client/admin/TF_U_User.h"
#include "client/masterdata/TF_B_Bed.h"
#include "client/masterdata/TF_B_Bed_Add.h"
#include "client/masterdata/TF_B_Chain.h"
#include "client/masterdata/TF_B_Chain_Add.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

using namespace zd::test;
using zd::MessageBox;
using zd::ModalRun;

// The two helpers run the bed editor through the list and return the texts it showed, so a test
// can state a whole add or change as one expected list; an empty list means that nothing was
// complained about.
class client_BranchBed : public MasterdataTest
{
protected:
    // Adds a bed through the list's editor; the messages it showed.
    QStringList addBed(TF_B_Bed& list, const char* code, const char* remark = "")
    {
        // Without this the returned texts would include those of earlier calls in the same test.
        MessageBox::clearRecords();
        // Has to be registered before list.add(), which blocks in the dialog; the captured
        // references stay valid because the handler runs inside that call.
        ModalRun::setNextHandler([&](QDialog& d) {
            auto& e = static_cast<TF_B_Bed_Add&>(d);
            e.Edit1->setText(QString::fromUtf8(code));
            e.Edit2->setText(QString::fromUtf8(remark));
            e.save();
            // A refused save leaves the dialog open, so the handler ends it itself. After a
            // successful save it is already hidden and must keep its accepted result.
            if (e.isVisible())
                e.reject();
        });
        list.add();
        return messageTexts();
    }
    // Opens the editor on the bed with code `from` and saves it under `to`. Passing the same code
    // twice tests a save that leaves the code alone.
    QStringList changeBed(TF_B_Bed& list, const char* from, const char* to)
    {
        MessageBox::clearRecords();
        // change() edits the list's current row, so the row has to be found first. EXPECT is used
        // because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(list.CDS->locate(u"Bed_id", QString::fromUtf8(from)));
        ModalRun::setNextHandler([&](QDialog& d) {
            auto& e = static_cast<TF_B_Bed_Add&>(d);
            EXPECT_EQ(e.windowTitle(), "修改床位");
            EXPECT_TRUE(e.Edit1->isEnabled()) << "a bed's code may change";
            e.Edit1->setText(QString::fromUtf8(to));
            e.save();
            if (e.isVisible())
                e.reject();
        });
        list.change();
        return messageTexts();
    }
};

// Deletion passes two gates: the head office 01 is refused before any question, while use by
// consumption is checked only after the user has said Yes.
TEST_F(client_BranchBed, BranchDeletesRefuseTheHeadOfficeAndBranchesWithConsumption)
{
    // Branch 02 has a consumption record, while 03 has a member and a staff row but no
    // consumption. Deleting 03 therefore shows that members and staff alone do not block a delete.
    exec({"insert into Chain(Chain_ID,Chain_Name) values('02','东店')",
          "insert into Chain(Chain_ID,Chain_Name) values('03','西店')",
          "insert into Member_Consumption(Consumption_id,T_ID,Chain_ID) values('d1','s1','02')",
          "insert into Member(Member_ID,Member_Name,Chain_ID) values('m1','甲','03')",
          "insert into Staff(Staff_ID,Staff_Name,Chain_ID) values('00001','张三','03')"});
    TF_B_Chain list;
    EXPECT_EQ(values(*list.CDS, "Chain_ID"), QStringList({"01", "02", "03"})) << "queried on open";
    struct Case
    {
        const char* code;
        QStringList messages;
        bool deleted;
    };
    // One message means either an immediate refusal (01) or a question followed by the delete
    // (03); the `deleted` flag tells the two apart. Branch 02 shows both the question and the
    // refusal.
    const Case cases[] = {
        {"01", {"该分店是系统默认，不能删除！"}, false},
        {"02", {"是否要删除该分店信息？", "该分店已经在使用，不能删除！"}, false},
        {"03", {"是否要删除该分店信息？"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MessageBox::clearRecords();
        // The refusal of 01 asks nothing, so the Yes queued for it is still there. Dropping it
        // keeps one case's answer from serving the next.
        MessageBox::clearAnswers();
        ASSERT_TRUE(list.CDS->locate(u"Chain_ID", c.code));
        MessageBox::setNextAnswer(MessageBox::Yes);
        list.remove();
        EXPECT_EQ(messageTexts(), c.messages);
        // The table and the list are checked separately: a delete has to reach both, and a refusal
        // has to leave both unchanged.
        EXPECT_EQ(count(QStringLiteral("select count(*) from Chain where Chain_ID=") + QuotedStr(c.code)),
                  c.deleted ? 0 : 1);
        EXPECT_EQ(list.CDS->locate(u"Chain_ID", c.code), !c.deleted);
    }
    // The records still hold the last case's messages, so this is the caption of the question
    // about 03.
    EXPECT_EQ(MessageBox::records().first().caption, "系统提示");
    // Just the completed delete is logged; the two refusals leave no line.
    EXPECT_EQ(logLines(), QStringList{"删除分店：03"});
}

// First the refusals, then a successful add from the keyboard, and last a rename through the list
// that has to reach the copies of the branch name in other tables.
TEST_F(client_BranchBed, TheBranchEditorChecksSavesAndRenames)
{
    exec("insert into Staff(Staff_ID,Staff_Name,Chain_ID,Chain_Name) values('00001','张三','01','总店')");
    TF_B_Chain_Add e;
    e.startNew();
    show(e);
    EXPECT_EQ(e.windowTitle(), "添加分店");
    EXPECT_EQ(e.Edit1->text(), "") << "no proposal";
    const struct
    {
        const char* code;
        const char* name;
        const char* message;
        // The field that should hold the focus after the refusal. The single space in the cases
        // shows that a blank value counts as empty.
        QWidget* focus;
    } cases[] = {{" ", "东店", "分店编号不能为空！", e.Edit1}, {"02", " ", "分店名称不能为空！", e.Edit2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        MessageBox::clearRecords();
        e.Edit1->setText(c.code);
        e.Edit2->setText(QString::fromUtf8(c.name));
        // Parks the focus on a field neither case expects, so that the later check proves save()
        // moved it.
        e.Edit5->setFocus();
        EXPECT_FALSE(e.save());
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
    }
    MessageBox::clearRecords();
    // The spaces around code and name must be gone in the table: the row is looked up as '02' and
    // its name compared as 东店.
    e.Edit1->setText(" 02 ");
    e.Edit2->setText(" 东店 ");
    e.Edit3->setText("5551234");
    e.Edit4->setText("东路1号");
    e.Edit5->setFocus();
    // Enter in the last field is what saves here; save() is not called directly.
    QTest::keyClick(e.Edit5, Qt::Key_Return);
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(column("select Chain_Name+'|'+Chain_Tel+'|'+Chain_Address from Chain where Chain_ID='02'"),
              QStringList{"东店|5551234|东路1号"});

    // Renaming the head office reaches its operators and staff; the list finds the row again.
    TF_B_Chain list;
    ASSERT_TRUE(list.CDS->locate(u"Chain_ID", "01"));
    // The code is locked in a change, and the name is prefilled from the row the list stands on.
    ModalRun::setNextHandler([](QDialog& d) {
        auto& editor = static_cast<TF_B_Chain_Add&>(d);
        EXPECT_EQ(editor.windowTitle(), "修改分店");
        EXPECT_FALSE(editor.Edit1->isEnabled());
        EXPECT_EQ(editor.Edit2->text(), "总店");
        editor.Edit2->setText("总部");
        editor.save();
    });
    list.change();
    EXPECT_EQ(list.CDS->fieldByName(u"Chain_ID").asString(), "01");
    EXPECT_EQ(list.CDS->fieldByName(u"Chain_Name").asString(), "总部");
    // Users and Staff keep their own copy of the branch name, so a rename that updated Chain alone
    // would leave 总店 in both.
    EXPECT_EQ(column("select Chain_Name from Users where U_Name='admin'"), QStringList{"总部"});
    EXPECT_EQ(column("select Chain_Name from Staff"), QStringList{"总部"});
}

// The branch editor can also be opened from the operator editor, which must then offer and select
// the new branch at once.
TEST_F(client_BranchBed, TheOperatorEditorsBranchButtonAddsABranch)
{
    TF_U_User e;
    ASSERT_TRUE(e.BranchButton->isEnabled());
    const int before = e.ComboBox1->count();
    ModalRun::setNextHandler([](QDialog& d) {
        auto& editor = static_cast<TF_B_Chain_Add&>(d);
        EXPECT_EQ(editor.windowTitle(), "添加分店");
        editor.Edit1->setText(" 05 ");
        editor.Edit2->setText(" 南店 ");
        editor.save();
    });
    e.addBranch();
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(e.ComboBox1->count(), before + 1);
    EXPECT_EQ(e.ComboBox1->currentText(), "南店");
    // chainIds is read by the combo box's index, so both have to grow together; otherwise the
    // operator would get another branch's code.
    EXPECT_EQ(e.chainIds.value(e.ComboBox1->currentIndex()), "05");
    EXPECT_EQ(column("select Chain_Name from Chain where Chain_ID='05'"), QStringList{"南店"});

    ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
    e.addBranch();
    EXPECT_EQ(e.ComboBox1->count(), before + 1) << "cancelled: nothing added";
}

// A bed is identified by branch and code together. Branch 02 owns a bed 1 from the start, and the
// steps on the current branch 01 must neither see nor alter it.
TEST_F(client_BranchBed, BedsOfTwoBranchesAreIndependentAndCodesUniqueInABranch)
{
    exec({"insert into Chain(Chain_ID,Chain_Name) values('02','东店')",
          "insert into Bed(Bed_id,Bed_bz,Chain_ID) values('1','东店一号','02')"});
    TF_B_Bed list;
    EXPECT_EQ(list.windowTitle(), "床位设置");
    EXPECT_TRUE(values(*list.CDS, "Bed_id").isEmpty()) << "the other branch's bed is not listed";
    EXPECT_EQ(addBed(list, " 1 ", " 靠窗 "), QStringList{}) << "the same code as in another branch";
    EXPECT_EQ(addBed(list, "2"), QStringList{});
    EXPECT_EQ(values(*list.CDS, "Bed_id"), QStringList({"1", "2"}));
    EXPECT_EQ(list.CDS->fieldByName(u"Bed_id").asString(), "2") << "on the last row";
    EXPECT_EQ(column("select Bed_bz from Bed where Bed_id='1' and Chain_ID='01'"), QStringList{"靠窗"});

    struct Case
    {
        const char* what;
        // Held as a function so that the step runs inside the loop, under its trace, and not while
        // the table is being built.
        std::function<QStringList()> run;
        QStringList messages;
    };
    // The cases share the list and run in order. Bed 2 has to survive the refused and the
    // unchanged save before the last case turns it into 3, which leaves 1 and 3. Keeping code 2
    // must not be taken for a duplicate of itself.
    const Case cases[] = {
        {"an empty code", [&] { return addBed(list, "  "); }, {"床位编号不能为空！"}},
        {"a new code that exists", [&] { return addBed(list, "1"); }, {"床位编号已经存在，请重新输入！"}},
        {"a change to a code that exists",
         [&] { return changeBed(list, "2", "1"); },
         {"床位编号已经存在，请重新输入！"}},
        {"a change that keeps the code", [&] { return changeBed(list, "2", "2"); }, {}},
        {"a change to a new code", [&] { return changeBed(list, "2", "3"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.messages);
    }
    EXPECT_EQ(column("select Bed_id from Bed where Chain_ID='01' order by Bed_id"), QStringList({"1", "3"}));
    EXPECT_EQ(list.CDS->fieldByName(u"Bed_id").asString(), "3") << "on the changed bed";

    // Deleting bed 1 here leaves branch 02's bed 1.
    ASSERT_TRUE(list.CDS->locate(u"Bed_id", "1"));
    MessageBox::clearRecords();
    MessageBox::setNextAnswer(MessageBox::Yes);
    list.remove();
    EXPECT_EQ(messageTexts(), QStringList{"是否要删除该床位信息？"});
    // A delete by code alone would have removed both beds numbered 1; the row 02|1 shows that the
    // branch is part of the condition.
    EXPECT_EQ(column("select Chain_ID+'|'+Bed_id from Bed order by Chain_ID"), QStringList({"01|3", "02|1"}));
    EXPECT_EQ(logLines(), QStringList{"删除床位：1"});
}

// The input must survive a failed statement: save() returns false, something is reported and the
// dialog stays visible.
TEST_F(client_BranchBed, AFailedBedStatementKeepsTheDialogOpen)
{
    TF_B_Bed_Add e;
    e.startNew();
    show(e);
    e.Edit1->setText("9");
    // Taken away only after the dialog is set up, so the failure falls on the save itself.
    server.reset();
    EXPECT_FALSE(e.save());
    EXPECT_TRUE(e.isVisible());
    EXPECT_FALSE(messageTexts().isEmpty());
}
