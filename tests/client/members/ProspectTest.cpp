/*
 * Follows a prospect through the client: listed for a branch and date range, added, changed,
 * deleted, turned into a member, or handed on as a phone number for text messages. The setup
 * writes four rows, and most tests open a TF_Member_Temp window whose data set stays closed until
 * a query runs. Clicks on its tool buttons then open dialogs, and a handler or answer registered
 * before the click plays the user. Results are read from the window's data set and, by a separate
 * statement, from the server.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/core/WindowTable.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/members/TF_Member_Temp.h"
#include "client/members/TF_Member_Temp_Add.h"
#include "client/peripherals/TF_SMS.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace zd::test;
using zd::MessageBox;
using zd::ModalRun;

namespace {

class client_Prospect : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        Chain_ID = QStringLiteral("01");
        today = zd::Clock::now().date();
        exec({QStringLiteral(
                  "insert into Staff (Staff_ID,Staff_Name,Staff_zt,Chain_ID) values ('S1','张三',0,'01')"),
              QStringLiteral("insert into Card_Type "
                             "(id,Card_Name,Card_Money,Card_Price,Services_DZL,Product_DZL,Card_zt) "
                             "values ('01','体验卡',0,0,1,1,0)")});
        // These rows differ in what the filters look at: 李娜 came yesterday, 赵敏 belongs to branch
        // 02 and is not to appear for Chain_ID 01, and the last row has no phone. Today's list is
        // therefore 王芳 and 无电话.
        addRow("王芳", "13800000001", "张三", today, "01");
        addRow("李娜", "13912345678", "无", today.addDays(-1), "01");
        addRow("赵敏", "13700000003", "张三", today, "02");
        addRow("无电话", "", "无", today, "01");
        MessageBox::clearRecords();
        ModalRun::clearRecords();
    }

    // Member_Name_Code stays empty here, so a code found after an edit was made by that edit. The
    // consultant is stored as a name, not as a Staff_ID.
    void addRow(const char* name, const char* phone, const char* staff, const QDate& day, const char* branch)
    {
        exec(QStringLiteral(
                 "insert into Member_Temp (Member_Name,Member_Name_Code,Member_Tel,Member_Add,Staff_Name,"
                 "bz,Member_JoinDate,Chain_ID) values (") +
             QuotedStr(QString::fromUtf8(name)) + QStringLiteral(",'',") +
             QuotedStr(QString::fromUtf8(phone)) + QStringLiteral(",'',") +
             QuotedStr(QString::fromUtf8(staff)) + QStringLiteral(",'',") +
             QuotedStr(day.toString("yyyy-MM-dd")) + u',' + QuotedStr(QString::fromUtf8(branch)) + u')');
    }

    // Hands out an unqueried window; a test has to run query or pick a range before it can locate
    // a row.
    std::unique_ptr<TF_Member_Temp> list()
    {
        auto window = std::make_unique<TF_Member_Temp>();
        EXPECT_FALSE(window->CDS->active()) << "the list stays empty until the first query";
        return window;
    }

    // Gives the fields of a row joined by bars and the rows by line breaks, so one comparison
    // covers several columns; no rows give an empty string.
    QString rowsText(const QString& sql)
    {
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(sql, ds));
        QStringList rows;
        for (int r = 0; r < ds.recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < ds.fieldCount(); ++c)
                row << ds.value(r, c).toString();
            rows << row.join(u'|');
        }
        return rows.join(u'\n');
    }

    QDate today;
};

TEST_F(client_Prospect, TheListShowsTheBranchsRowsOfTheRangeAndTheSearch)
{
    auto window = list();
    const struct
    {
        const char* label;
        int range; // a range menu entry, or -1 for the dates as they are
        const char* search;
        QStringList names;
    } cases[] = {
        {"today", -1, "", {"王芳", "无电话"}},
        {"yesterday", 1, "", {"李娜"}},
        {"all", 7, "", {"王芳", "李娜", "无电话"}},
        {"part of a phone number", 7, "2345", {"李娜"}},
        {"a name", 7, "王", {"王芳"}},
        {"wildcards are plain", 7, "%", {}},
    };
    // The first case must come first: it relies on the dates the window opened with, which the
    // menu entries change. Picking an entry also runs the query, so just that case calls query
    // itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The search is matched as plain text inside name or phone: 2345 finds 13912345678, and %
        // finds nobody, as no row contains that character.
        window->Edit1->setText(QString::fromUtf8(c.search));
        if (c.range >= 0)
            window->SpeedButton1->menu()->actions().at(c.range)->trigger();
        else
            ASSERT_TRUE(window->query());
        EXPECT_EQ(sorted(columnOf(*window->CDS, "Member_Name")), sorted(c.names));
    }
    EXPECT_EQ(window->DBGridEh1->footerText(0), "记录数：");
}

TEST_F(client_Prospect, AddAndModifyThroughTheRecordDialog)
{
    auto window = list();
    ASSERT_TRUE(window->query());

    ModalRun::setNextHandler([](QDialog& d) {
        auto& add = static_cast<TF_Member_Temp_Add&>(d);
        EXPECT_EQ(add.windowTitle(), "意向会员添加");
        EXPECT_EQ(add.ComboBox1->currentText(), "无");
        EXPECT_GE(add.ComboBox1->findText("张三"), 1);
        // The blanks around the name are dropped on saving, and the code cj is derived from the
        // name. The quote in the address has to reach the table unchanged.
        add.Edit1->setText(" 陈静 ");
        add.Edit2->setText("13600000006");
        add.Edit3->setText("O'Neil 路 5号");
        add.ComboBox1->setCurrentIndex(add.ComboBox1->findText("张三"));
        add.Edit4->setText("想做护理");
        add.BitBtn1->click();
    });
    window->ToolButton1->click();
    EXPECT_EQ(window->CDS->fieldByName(u"Member_Name").asString(), "陈静") << "the new row is current";
    EXPECT_EQ(
        rowsText("select Member_Name,Member_Name_Code,Member_Tel,Member_Add,Staff_Name,bz,Member_JoinDate,"
                 "Chain_ID from Member_Temp where Member_Tel='13600000006'"),
        "陈静|cj|13600000006|O'Neil 路 5号|张三|想做护理|" + today.toString("yyyy-MM-dd") + "|01");

    ASSERT_TRUE(window->CDS->locate(u"Member_Name", "王芳"));
    // The edit changes the name, so the row is recognised by its id once the dialog has saved.
    const qint64 id = window->CDS->fieldByName(u"id").asInteger();
    ModalRun::setNextHandler([](QDialog& d) {
        auto& edit = static_cast<TF_Member_Temp_Add&>(d);
        EXPECT_EQ(edit.windowTitle(), "修改意向会员");
        EXPECT_EQ(edit.Edit1->text(), "王芳");
        EXPECT_EQ(edit.ComboBox1->currentText(), "张三");
        edit.Edit1->setText("王芳芳");
        edit.BitBtn1->click();
    });
    window->ToolButton2->click();
    EXPECT_EQ(window->CDS->fieldByName(u"id").asInteger(), id) << "the changed row stays current";
    // 王芳 was inserted without a code, so wff shows that the dialog derives it anew from the
    // changed name.
    EXPECT_EQ(rowsText("select Member_Name,Member_Name_Code,Member_JoinDate from Member_Temp where id=" +
                       QString::number(id)),
              "王芳芳|wff|" + today.toString("yyyy-MM-dd"));
}

TEST_F(client_Prospect, TheRecordDialogRefusesAnEmptyNameAndKeepsItsInputWhenTheStatementFails)
{
    TF_Member_Temp_Add add;
    add.Edit1->setText("  ");
    add.save();
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_EQ(MessageBox::records().first().caption, "错误");
    EXPECT_EQ(MessageBox::records().first().text, "会员姓名不能为空！");
    EXPECT_EQ(add.result(), 0);

    // A consultant who has left stays with the row.
    TF_Member_Temp_Add edit;
    edit.setUpModification(1, "王芳", "13800000001", "", "离职的", "");
    EXPECT_EQ(edit.ComboBox1->currentText(), "离职的");

    add.Edit1->setText("陈静");
    add.Edit3->setText("长街 9号");
    // Takes the server away after the dialog is built, so the next statement cannot succeed. The
    // message about the empty name is cleared as well, otherwise it would pass for the report of
    // this failure.
    server.reset();
    MessageBox::clearRecords();
    add.save();
    EXPECT_FALSE(messageTexts().isEmpty()) << "the call layer told the failure";
    EXPECT_EQ(add.result(), 0) << "the dialog stays open";
    EXPECT_EQ(add.Edit1->text(), "陈静");
    EXPECT_EQ(add.Edit3->text(), "长街 9号");
}

TEST_F(client_Prospect, DeleteAsksFirst)
{
    auto window = list();
    ASSERT_TRUE(window->query());
    ASSERT_TRUE(window->CDS->locate(u"Member_Name", "王芳"));
    // The answer is set before the click, because the question is asked inside it. No is also the
    // default button, so a plain Enter deletes nothing.
    MessageBox::setNextAnswer(MessageBox::No);
    window->ToolButton3->click();
    EXPECT_EQ(MessageBox::records().last().text, "是否要删除该会员信息吗?");
    EXPECT_EQ(MessageBox::records().last().defaultButton, MessageBox::No);
    EXPECT_EQ(window->CDS->recordCount(), 2);

    MessageBox::setNextAnswer(MessageBox::Yes);
    window->ToolButton3->click();
    EXPECT_EQ(columnOf(*window->CDS, "Member_Name"), QStringList{"无电话"});
    EXPECT_EQ(serverText("select count(*) from Member_Temp where Member_Name='王芳'"), "0");
}

TEST_F(client_Prospect, ConversionRegistersAMemberPrefilledAndOnlyThenDropsTheProspect)
{
    auto window = list();
    ASSERT_TRUE(window->query());
    ASSERT_TRUE(window->CDS->locate(u"Member_Name", "王芳"));

    // Cancelled: the prospect stays.
    ModalRun::setNextHandler([](QDialog& d) {
        auto& editor = static_cast<TF_Member_Basic_Add&>(d);
        EXPECT_EQ(editor.windowTitle(), "添加会员");
        EXPECT_EQ(editor.Edit2->text(), "王芳");
        EXPECT_EQ(editor.Edit4->text(), "13800000001");
        EXPECT_EQ(editor.ComboBox4->currentText(), "张三");
        EXPECT_FALSE(editor.CheckBox4->isChecked());
        EXPECT_FALSE(editor.CheckBox4->isVisibleTo(&editor));
        EXPECT_FALSE(editor.CheckBox5->isVisibleTo(&editor)) << "no registration receipt is printed";
        editor.reject();
    });
    window->ToolButton7->click();
    EXPECT_EQ(window->CDS->recordCount(), 2);
    EXPECT_EQ(serverText("select count(*) from Member_Temp where Member_Name='王芳'"), "1");

    ModalRun::setNextHandler([](QDialog& d) {
        auto& editor = static_cast<TF_Member_Basic_Add&>(d);
        editor.Edit1->setText("00100");
        editor.ComboBox3->setCurrentIndex(editor.ComboBox3->findText("体验卡"));
        // Qt sends activated only for a choice made by the user, so the reaction to the card type
        // is called directly here.
        editor.cardTypeChosen();
        editor.Edit13->setValue(0);
        editor.save();
        EXPECT_EQ(editor.result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    });
    window->ToolButton7->click();
    // Name, phone and consultant come from the prospect; the handler entered just the number, the
    // card type and Edit13.
    EXPECT_EQ(rowsText("select Member_Name,Member_Tel,Member_Staff from Member where Member_ID='00100'"),
              "王芳|13800000001|张三");
    EXPECT_EQ(serverText("select count(*) from Member_Temp where Member_Name='王芳'"), "0");
    EXPECT_EQ(columnOf(*window->CDS, "Member_Name"), QStringList{"无电话"});

    // Without the right to add members nothing opens.
    U_Name = QStringLiteral("clerk");
    // The first character of the Member rights is 0 and the rest are 1, so a single right is
    // missing. One modal run is still recorded, which must not be the member editor.
    Qx[Rights::Member] = QStringLiteral("0111111111");
    ModalRun::clearRecords();
    window->ToolButton7->click();
    ASSERT_EQ(ModalRun::records().size(), 1);
    EXPECT_NE(ModalRun::records().first().objectName, "F_Member_Basic_Add");
}

TEST_F(client_Prospect, SmsHandsTheListedNumbersToTheCentresCustomPage)
{
    auto window = list();
    window->SpeedButton1->menu()->actions().at(7)->trigger();
    ASSERT_EQ(window->CDS->recordCount(), 3);
    // Picks a row other than the first, so that the check after the click can tell whether
    // collecting the numbers left the current row alone.
    ASSERT_TRUE(window->CDS->locate(u"Member_Name", "李娜"));
    QString numbers;
    int page = -1;
    ModalRun::setNextHandler([&](QDialog& d) {
        auto& centre = static_cast<TF_SMS&>(d);
        numbers = centre.Memo_Tel->toPlainText();
        page = centre.PageControl1->currentIndex();
        centre.reject();
    });
    window->ToolButton8->click();
    EXPECT_EQ(page, TF_SMS::PageCustom);
    EXPECT_EQ(numbers, "13800000001\n13912345678") << "rows without a phone add no line";
    EXPECT_EQ(window->CDS->fieldByName(u"Member_Name").asString(), "李娜") << "the current row stays";

    // With no phone at all the centre opens with an empty list.
    window->Edit1->setText("无电话");
    ASSERT_TRUE(window->query());
    // A marker the handler has to overwrite, so the empty result proves that the centre opened.
    numbers = "unset";
    ModalRun::setNextHandler([&](QDialog& d) {
        numbers = static_cast<TF_SMS&>(d).Memo_Tel->toPlainText();
        d.reject();
    });
    window->ToolButton8->click();
    EXPECT_EQ(numbers, QString());
}

TEST_F(client_Prospect, TheMembersSectionOpensTheList)
{
    ModalRun::setNextHandler([](QDialog& d) {
        // The list opens as a modal window here, so the handler has to close it again before the
        // entry returns.
        EXPECT_EQ(d.windowTitle(), "意向会员管理");
        d.reject();
    });
    EXPECT_TRUE(runWindowEntry(QStringLiteral("N5"), nullptr));
    EXPECT_EQ(ModalRun::records().size(), 1);
}

} // namespace
