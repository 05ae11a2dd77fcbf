/*
 * Tests the operator list TF_User and its editor TF_U_User against a server with a fresh database.
 * Operators of unusual shape are written straight into the database file, the windows are then
 * driven by clicks, keys or their own methods, and the results are read back with separate queries
 * as well as from the grid. The list runs the editor modally, so a test queues a handler in
 * ModalRun before opening it, and answers to message boxes are queued in the same way. Rights are
 * compared as strings of 0 and 1, one string per group and one character per right.
 */
#include "tests/client/ClientTestSupport.h"

#include "client/admin/TF_U_User.h"
#include "client/admin/TF_User.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/CheckTree.h"
#include "platform/ui/DataGrid.h"
#include "tests/fixtures/DirectDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <array>

using namespace zd::test;
using zd::MessageBox;
using zd::ModalRun;

namespace {

// The order is shared with Operator::rights and with the groups of the editor's tree, so one index
// means the same group in all three places.
const QStringList kRightsColumns = {"M_Consume", "Member", "Report", "Stock", "Basic_Settings", "System"};

// One Users row as it is inserted and later compared. It holds no password, and an operator
// inserted this way gets in with an empty one, as the login of 丙 shows.
struct Operator
{
    QString id;
    QString name;
    QString chainId;
    QString chainName;
    std::array<QString, 6> rights;
};

// The test operators: full-length strings of every shape, one short and one empty string.
const Operator kJia = {
    "00007",
    "甲",
    "02",
    "东店",
    {"101010101010101010", "11111111111", "00000000", "1100110011", "0000000100", "111111110"}};
// The quote in the id breaks a statement that pastes it in unescaped. Two rights strings are
// shorter than their groups in the tree: 11 where there are 18 rights, and an empty one where
// there are 11.
const Operator kYi = {
    "07'x", "乙", "01", "总店", {"11", "", "10000000", "1111111111", "1111111111", "000000000"}};

// Counts since the records were last cleared, so 0 proves that a key or button did not open the
// editor.
int editorRuns()
{
    int n = 0;
    for (const ModalRun::Record& r : ModalRun::records())
        n += r.className == QLatin1String("TF_U_User");
    return n;
}

// A real server with a fresh database, the connection of a started client and "admin" logged in
// on it, as the operator list needs.
class client_Operator : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        loginAs("admin", "");
        // Joins 总店, which the fresh database already holds as 01. The editor tests rely on exactly
        // these two branches.
        exec("insert into Chain(Chain_ID,Chain_Name) values('02','东店')");
    }
    // czydl for this run's connection id; 0 and 5 admit.
    int loginAs(const QString& name, const QString& password)
    {
        QString result;
        const int r = _Server->czydl(result, name, sGUID, 0, password);
        // The tests cannot go on without admin, so his login is checked on the spot. For others
        // the code is just returned, because a refusal may be what the test expects.
        if (name == QLatin1String("admin")) {
            EXPECT_TRUE(r == 0 || r == 5) << r << " " << result.toStdString();
        }
        return r;
    }

    void insertOperator(const Operator& o)
    {
        // Columns and values have to be listed in the same order: the four fixed ones, then the
        // six groups.
        QString sql = "insert into Users(id,U_Name,Chain_ID,Chain_Name";
        for (const QString& c : kRightsColumns)
            sql += "," + c;
        sql += ") values(" + QuotedStr(o.id) + "," + QuotedStr(o.name) + "," + QuotedStr(o.chainId) + "," +
               QuotedStr(o.chainName);
        for (const QString& r : o.rights)
            sql += "," + QuotedStr(r);
        // Ids and rights strings of every shape, which the editor's save would not make; client SQL
        // cannot change an operator, so straight into the file.
        DirectDb(databaseFileOf(*server)).exec(sql + ")");
    }

    // The Users rows the server holds for that condition.
    std::unique_ptr<zd::ClientDataSet> users(const QString& where = {})
    {
        auto ds = std::make_unique<zd::ClientDataSet>();
        // The condition enters the SQL as it stands, so callers quote their values themselves.
        const QString sql = "select * from Users" + (where.isEmpty() ? QString() : " where " + where);
        EXPECT_TRUE(Select_SQL(sql, *ds)) << messageTexts().join('\n').toStdString();
        return ds;
    }

    // Returns the strings exactly as stored, without padding, so a short or empty one can be told
    // from a full one.
    std::array<QString, 6> rightsOnServer(const QString& id)
    {
        std::array<QString, 6> out;
        auto ds = users("id=" + QuotedStr(id));
        EXPECT_EQ(ds->recordCount(), 1) << id.toStdString();
        for (int g = 0; g < 6; ++g)
            out[size_t(g)] = ds->fieldByName(kRightsColumns[g]).asString();
        return out;
    }

    // The grid's texts of one column, top to bottom.
    static QStringList gridColumn(const TF_User& w, int column)
    {
        QStringList out;
        // Reads the model behind the view and not the dataset, which makes it a check of what the
        // user sees.
        const auto* model = w.DBGridEh1->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->data(model->index(r, column)).toString();
        return out;
    }
};

TEST_F(client_Operator, ListShowsEveryOperatorWithHisBranch)
{
    insertOperator(kJia);
    insertOperator(kYi);
    TF_User w;
    EXPECT_EQ(w.windowTitle(), "操作员设置");
    ASSERT_EQ(w.DBGridEh1->columnCount(), 2);
    EXPECT_EQ(w.DBGridEh1->column(0).title, "操作员名称");
    EXPECT_TRUE(w.DBGridEh1->column(0).readOnly);
    EXPECT_EQ(w.DBGridEh1->column(1).title, "所属分店");
    EXPECT_FALSE(w.DBGridEh1->testOption(zd::DataGrid::Editing));

    // A second query supplies the expected rows, so the grid is compared with the server in both
    // content and order.
    auto expected = users();
    QStringList names;
    QStringList branches;
    for (expected->first(); !expected->eof(); expected->next()) {
        names << expected->fieldByName(u"U_Name").asString();
        branches << expected->fieldByName(u"Chain_Name").asString();
    }
    EXPECT_EQ(names, QStringList({"admin", "甲", "乙"}));
    EXPECT_EQ(gridColumn(w, 0), names);
    EXPECT_EQ(gridColumn(w, 1), branches);
    EXPECT_EQ(w.CDS->fieldCount(), expected->fieldCount()) << "every column of Users";

    const QStringList buttons = {w.BitBtn1->text(), w.BitBtn2->text(), w.BitBtn3->text(), w.BitBtn4->text()};
    EXPECT_EQ(buttons, QStringList({"增加", "修改", "删除", "退出"}));
    const QStringList hints = {w.BitBtn1->toolTip(), w.BitBtn2->toolTip(), w.BitBtn3->toolTip(),
                               w.BitBtn4->toolTip()};
    EXPECT_EQ(hints, QStringList({"快捷键是：F2", "快捷键是：F3", "快捷键是：F4", "快捷键是：Esc"}));
}

TEST_F(client_Operator, OnlyEscIsAKeyOfTheList)
{
    insertOperator(kJia);
    TF_User w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // With 甲 selected instead of admin, a key that reached the modify or delete action would open
    // the editor or ask its question.
    w.CDS->locate(u"U_Name", "甲");
    // The button hints name F2 to F4, but pressed in the grid they must neither open the editor
    // nor raise a message. Esc alone acts there.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        QTest::keyClick(w.DBGridEh1->view(), key);
    EXPECT_EQ(editorRuns(), 0);
    EXPECT_TRUE(MessageBox::records().isEmpty());
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(client_Operator, AdminIsNeitherModifiedNorDeleted)
{
    insertOperator(kJia);
    struct Case
    {
        const char* button;
        const char* message;
    };
    const Case cases[] = {{"BitBtn2", "“admin”为系统管理员，不能修改！"},
                          {"BitBtn3", "admin为系统管理员不能删除！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MessageBox::clearRecords();
        // Both record lists start empty in each round, so first() and editorRuns speak of this
        // button alone.
        ModalRun::clearRecords();
        TF_User w;
        ASSERT_TRUE(w.CDS->locate(u"U_Name", "admin"));
        QTest::mouseClick(w.findChild<QPushButton*>(c.button), Qt::LeftButton);
        ASSERT_EQ(messageTexts(), QStringList({c.message}));
        EXPECT_EQ(MessageBox::records().first().buttons, MessageBox::Buttons(MessageBox::Ok))
            << "a notice, no question";
        EXPECT_EQ(MessageBox::records().first().caption, "系统信息");
        EXPECT_EQ(MessageBox::records().first().icon, MessageBox::Icon::Information);
        EXPECT_EQ(editorRuns(), 0);
        // Both rows, admin and 甲, are still in the window's dataset; the next check asks the
        // server for admin himself.
        EXPECT_EQ(w.CDS->recordCount(), 2);
        EXPECT_EQ(users("U_Name='admin'")->recordCount(), 1);
    }
}

TEST_F(client_Operator, DeleteAsksAndRemovesTheRowOnlyOnYes)
{
    insertOperator(kJia);
    insertOperator(kYi);
    TF_User w;
    ASSERT_TRUE(w.CDS->locate(u"U_Name", "乙"));

    // The answer has to be queued before the question comes up, as nobody is there to click.
    MessageBox::setNextAnswer(MessageBox::No);
    // Called directly here and through the button further down, so both ways into the deletion are
    // covered.
    w.remove();
    ASSERT_EQ(MessageBox::records().size(), 1);
    const MessageBox::Record question = MessageBox::records().first();
    EXPECT_EQ(question.caption, "系统提示");
    EXPECT_EQ(question.text, "是否要删除该操作员?");
    EXPECT_EQ(question.buttons, MessageBox::Buttons(MessageBox::Yes | MessageBox::No));
    // With No as the default, pressing Enter at the question keeps the operator.
    EXPECT_EQ(question.defaultButton, MessageBox::No);
    EXPECT_EQ(gridColumn(w, 0), QStringList({"admin", "甲", "乙"}));
    EXPECT_EQ(users()->recordCount(), 3);

    // The id holds a quote: exactly this row leaves.
    MessageBox::setNextAnswer(MessageBox::Yes);
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(gridColumn(w, 0), QStringList({"admin", "甲"}));
    EXPECT_EQ(users("id=" + QuotedStr(kYi.id))->recordCount(), 0);
    EXPECT_EQ(users()->recordCount(), 2);
    // Nothing but the two questions: a deletion that works reports no message of its own.
    EXPECT_EQ(messageTexts(), QStringList({"是否要删除该操作员?", "是否要删除该操作员?"}));
}

// The server checks the right again: an operator without it keeps the row, and so does a row
// another desk deleted meanwhile.
TEST_F(client_Operator, DeleteRefusedByTheServerKeepsTheRow)
{
    // The fifth string is 1111111011, whose eighth character is 0. In the tree that place is
    // 8、操作员设置, so 丙 lacks the very right that deleting an operator needs while holding the rest of
    // that group.
    const Operator bing = {"00009", "丙", "01", "总店", {"", "", "", "", "1111111011", ""}};
    insertOperator(kJia);
    insertOperator(bing);
    // From here on the connection belongs to 丙, and the server judges the deletion by his rights.
    ASSERT_EQ(loginAs("丙", ""), 5);
    TF_User w;
    ASSERT_TRUE(w.CDS->locate(u"U_Name", "甲"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    w.remove();
    EXPECT_EQ(gridColumn(w, 0), QStringList({"admin", "甲", "丙"}));
    EXPECT_EQ(messageTexts(), QStringList({"是否要删除该操作员?", "服务器返回提示！您没有权限操作该功能！"}));

    // Back to admin, who has the right, so the second refusal can come only from the missing row.
    loginAs("admin", "");
    // Deleted without the window's knowledge: its dataset still holds 甲 and sends the deletion for
    // him.
    DirectDb(databaseFileOf(*server)).exec("delete from Users where U_Name = '甲'");
    MessageBox::clearRecords();
    MessageBox::setNextAnswer(MessageBox::Yes);
    w.remove();
    // The refused deletion does not reload the list, so the row stays visible although the server
    // no longer has it.
    EXPECT_EQ(gridColumn(w, 0), QStringList({"admin", "甲", "丙"}));
    ASSERT_EQ(messageTexts().size(), 2);
    EXPECT_TRUE(messageTexts().at(1).contains("不存在")) << messageTexts().at(1).toStdString();
}

TEST_F(client_Operator, EditorLayoutRightsTreeAndKeys)
{
    TF_U_User e;
    EXPECT_EQ(e.windowTitle(), "增加操作员");
    EXPECT_EQ(e.Edit2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e.Edit3->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e.ComboBox1->count(), 2);
    EXPECT_EQ(e.ComboBox1->currentText(), "总店") << "the first branch";
    EXPECT_EQ(e.chainIds, QStringList({"01", "02"}));
    EXPECT_TRUE(e.BranchButton->isEnabled());

    const QStringList captions = {"一、会员消费", "二、会员管理", "三、统计报表",
                                  "四、库存管理", "五、基本信息", "六、系统设置"};
    // Rights per group, which is also the length of a complete string in the matching column of
    // Users.
    const int lengths[] = {18, 11, 8, 10, 10, 9};
    ASSERT_EQ(e.CheckTree1->groupCount(), 6);
    for (int g = 0; g < 6; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(e.CheckTree1->groupItem(g)->text(0), captions[g]);
        // Fatal on a mismatch, because the loop below reaches the children by index.
        ASSERT_EQ(e.CheckTree1->childCount(g), lengths[g]);
        for (int p = 0; p < lengths[g]; ++p)
            EXPECT_TRUE(e.CheckTree1->childItem(g, p)->text(0).startsWith(QString::number(p + 1) + "、"));
        EXPECT_EQ(e.CheckTree1->groupState(g), Qt::Unchecked);
    }
    EXPECT_EQ(e.CheckTree1->childItem(0, 17)->text(0), "18、会员消费时修改提成");
    EXPECT_EQ(e.CheckTree1->childItem(1, 10)->text(0), "11、会员挂失\\解挂");
    EXPECT_EQ(e.CheckTree1->childItem(4, 7)->text(0), "8、操作员设置");
    EXPECT_EQ(e.CheckTree1->childItem(5, 8)->text(0), "9、会员信息显示所有分店会员");

    e.show();
    // Waits for an active window, not just a visible one, since hasFocus is true only in the
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    // 246 is the height with the rights hidden and 454 with them shown. The check box has to lead
    // there and back again.
    EXPECT_EQ(e.height(), 246);
    EXPECT_FALSE(e.GroupBox1->isVisible());
    QTest::mouseClick(e.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(e.height(), 454);
    EXPECT_TRUE(e.GroupBox1->isVisible());
    EXPECT_EQ(e.GroupBox1->title(), "操作员权限");
    QTest::mouseClick(e.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(e.height(), 246);
    EXPECT_FALSE(e.GroupBox1->isVisible());

    // Enter: name, password, confirmation, then save (refused here for the empty name).
    e.Edit1->setFocus();
    QTest::keyClick(e.Edit1, Qt::Key_Return);
    EXPECT_TRUE(e.Edit2->hasFocus());
    QTest::keyClick(e.Edit2, Qt::Key_Return);
    EXPECT_TRUE(e.Edit3->hasFocus());
    EXPECT_TRUE(MessageBox::records().isEmpty());
    // A branch is preselected and the two empty passwords match, so the missing name is the first
    // thing the save can object to.
    QTest::keyClick(e.Edit3, Qt::Key_Return);
    EXPECT_EQ(messageTexts(), QStringList({"请输入操作员名称！"}));
    EXPECT_TRUE(e.Edit1->hasFocus());
    EXPECT_TRUE(e.isVisible());
    QTest::keyClick(e.Edit1, Qt::Key_Escape);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.result(), QDialog::Rejected);
    EXPECT_EQ(users()->recordCount(), 1);
}

TEST_F(client_Operator, BranchButtonAddsTheDialogsBranchWhenThereIsADialog)
{
    // The dialog is set on the class and not on one editor, so it applies to the editors created
    // afterwards. An empty function means there is none.
    TF_U_User::setBranchDialog({});
    {
        TF_U_User e;
        QTest::mouseClick(e.BranchButton, Qt::LeftButton);
        EXPECT_EQ(messageTexts(), QStringList{"该功能尚未提供（分店设置）。"});
        EXPECT_EQ(e.ComboBox1->count(), 2);
    }
    zd::MessageBox::clearRecords();
    int asked = 0;
    bool ok = false;
    // Fills in id and name even when it returns false, so a cancelled dialog has to be recognised
    // by its result and not by empty strings. ok is captured by reference, which lets the second
    // click succeed.
    TF_U_User::setBranchDialog([&](QWidget*, QString& id, QString& name) {
        ++asked;
        id = "03";
        name = "西店";
        return ok;
    });
    TF_U_User e;
    ASSERT_TRUE(e.BranchButton->isEnabled());
    QTest::mouseClick(e.BranchButton, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(e.ComboBox1->count(), 2) << "cancelled: nothing added";
    ok = true;
    QTest::mouseClick(e.BranchButton, Qt::LeftButton);
    EXPECT_EQ(e.ComboBox1->count(), 3);
    EXPECT_EQ(e.ComboBox1->currentText(), "西店");
    // chainIds runs parallel to the entries of the combo box: the new branch has index 2 in both.
    EXPECT_EQ(e.chainIds.value(e.ComboBox1->currentIndex()), "03");
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(client_Operator, ValidationGoesBranchThenPasswordsThenName)
{
    struct Case
    {
        bool branch;
        const char* password;
        const char* confirmation;
        const char* name;
        const char* message;
        const char* focus;
    };
    // Several rows break more than one rule, and the message shows which check comes first.
    // Without a branch, a against b and an empty name still give the branch message; with a branch
    // they give the password message. The fifth row gets past the passwords because " a " is
    // trimmed to a, and its name of blanks then counts as empty.
    const Case cases[] = {
        {false, "a", "b", "", "请选择所属分店！", "ComboBox1"},
        {false, "", "", "丙", "请选择所属分店！", "ComboBox1"},
        {true, " a", "b", "", "两次输入的密码不正确，请重新输入！", "Edit2"},
        {true, "a", "", "丙", "两次输入的密码不正确，请重新输入！", "Edit2"},
        {true, " a ", "a", "   ", "请输入操作员名称！", "Edit1"},
        {true, "", "", "", "请输入操作员名称！", "Edit1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MessageBox::clearRecords();
        TF_U_User e;
        e.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
        if (!c.branch)
            e.ComboBox1->setCurrentIndex(-1);
        e.Edit1->setText(c.name);
        e.Edit2->setText(c.password);
        e.Edit3->setText(c.confirmation);
        // Starts the focus on a button that no case expects, so the focus check cannot pass unless
        // the save moved it.
        e.BitBtn2->setFocus();
        QTest::mouseClick(e.BitBtn1, Qt::LeftButton);
        ASSERT_EQ(messageTexts(), QStringList({c.message}));
        EXPECT_EQ(MessageBox::records().first().caption, "系统信息");
        EXPECT_EQ(MessageBox::records().first().icon, MessageBox::Icon::Information);
        EXPECT_EQ(QApplication::focusWidget(), e.findChild<QWidget*>(c.focus));
        EXPECT_TRUE(e.isVisible());
    }
    EXPECT_EQ(users()->recordCount(), 1) << "nothing reached the server";
}

TEST_F(client_Operator, NewOperatorSavedWithoutTheTreeGetsNoRights)
{
    insertOperator(kJia);
    TF_User w;
    // Plays the user inside the editor. It has to be queued before the click on BitBtn1, which
    // opens the editor and returns after it has closed.
    ModalRun::setNextHandler([](QDialog& d) {
        auto* e = static_cast<TF_U_User*>(&d);
        EXPECT_EQ(e->windowTitle(), "增加操作员");
        // The blanks around name and password test the trimming: the row is later found as 新人, and
        // pw alone logs in.
        e->Edit1->setText("  新人 ");
        e->Edit2->setText(" pw ");
        e->Edit3->setText("pw");
        e->ComboBox1->setCurrentIndex(e->ComboBox1->findText("东店"));
        EXPECT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
    });
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(editorRuns(), 1);

    auto row = users("U_Name='新人'");
    ASSERT_EQ(row->recordCount(), 1) << messageTexts().join('\n').toStdString();
    // 00007 from 甲 is the largest number, so the next id is 8, padded to five digits.
    EXPECT_EQ(row->fieldByName(u"id").asString(), "00008") << "after the largest numeric id";
    EXPECT_EQ(row->fieldByName(u"Chain_ID").asString(), "02");
    EXPECT_EQ(row->fieldByName(u"Chain_Name").asString(), "东店");
    // A new operator gets complete strings of zeros, 18 of them for M_Consume, and not empty ones.
    // That matters because HasRight grants a right that lies past the end of its string.
    const int lengths[] = {18, 11, 8, 10, 10, 9};
    const std::array<QString, 6> rights = rightsOnServer("00008");
    for (int g = 0; g < 6; ++g)
        EXPECT_EQ(rights[size_t(g)], QString(lengths[g], u'0')) << kRightsColumns[g].toStdString();

    EXPECT_EQ(gridColumn(w, 0), QStringList({"admin", "甲", "新人"}));
    EXPECT_EQ(w.CDS->recNo(), w.CDS->recordCount()) << "the last row is selected";
    EXPECT_EQ(loginAs("新人", "pw"), 0) << "the password was trimmed";
}

TEST_F(client_Operator, EditingWithoutTheTreeKeepsRightsAndPassword)
{
    insertOperator(kJia);
    insertOperator(kYi);
    TF_User w;
    // A password to keep: set through the editor itself.
    ASSERT_TRUE(w.CDS->locate(u"U_Name", "甲"));
    ModalRun::setNextHandler([](QDialog& d) {
        auto* e = static_cast<TF_U_User*>(&d);
        e->Edit2->setText("secret");
        e->Edit3->setText("secret");
        EXPECT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
    });
    w.modify();

    // 甲 has complete strings and 乙 a short and an empty one, so both shapes pass through an edit
    // that leaves the tree alone.
    for (const Operator* o : {&kJia, &kYi}) {
        SCOPED_TRACE(o->name.toStdString());
        ASSERT_TRUE(w.CDS->locate(u"U_Name", o->name));
        ModalRun::setNextHandler([o](QDialog& d) {
            auto* e = static_cast<TF_U_User*>(&d);
            EXPECT_EQ(e->windowTitle(), "修改操作员");
            EXPECT_EQ(e->id, o->id);
            EXPECT_EQ(e->Edit1->text(), o->name);
            // The stored password is not shown; empty fields mean that it stays as it is.
            EXPECT_TRUE(e->Edit2->text().isEmpty());
            EXPECT_TRUE(e->Edit3->text().isEmpty());
            EXPECT_EQ(e->ComboBox1->currentText(), o->chainName);
            EXPECT_FALSE(e->CheckBox1->isChecked());
            EXPECT_EQ(e->height(), 246);
            for (int g = 0; g < 6; ++g) {
                const QString& flags = o->rights[size_t(g)];
                EXPECT_EQ(e->CheckTree1->groupState(g), zd::CheckTree::stateOfFlags(flags)) << g;
                // A right past the end of its string appears unchecked. For 乙 the first string is
                // 11, so children 0 and 1 are checked and 2 to 17 are not.
                for (int p = 0; p < e->CheckTree1->childCount(g); ++p)
                    EXPECT_EQ(e->CheckTree1->isChecked(g, p), p < flags.size() && flags[p] == u'1') << g << p;
            }
            e->Edit1->setText(o->name + "2");
            EXPECT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
        });
        QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        // Equal to the character: 11 must come back as 11 and not padded to 18, since the tree was
        // not touched.
        EXPECT_EQ(rightsOnServer(o->id), o->rights);
        // The name has just changed, so the row has to be found again by its id, which for 乙
        // includes the quote.
        EXPECT_EQ(w.CDS->fieldByName(u"id").asString(), o->id) << "the same row again after the reload";
        EXPECT_EQ(w.CDS->fieldByName(u"U_Name").asString(), o->name + "2");
    }

    EXPECT_EQ(loginAs("甲2", "secret"), 0) << "empty password fields keep the password";
    // 4 is a refusal. Together with the line above it proves that secret is still in force and was
    // not overwritten with an empty password.
    EXPECT_EQ(loginAs("甲2", ""), 4);
}

TEST_F(client_Operator, RightsChangedInTheTreeAreSavedFromTheChildren)
{
    insertOperator(kYi);
    TF_User w;
    ASSERT_TRUE(w.CDS->locate(u"U_Name", "乙"));
    ModalRun::setNextHandler([](QDialog& d) {
        auto* e = static_cast<TF_U_User*>(&d);
        // Shows the rights group, which stays hidden until the box is ticked.
        QTest::mouseClick(e->CheckBox1, Qt::LeftButton);
        e->CheckTree1->setChecked(0, 2, true);   // M_Consume "11" loses its missing tail
        e->CheckTree1->setGroupChecked(1, true); // Member "" becomes full
        e->CheckTree1->setChecked(4, 9, false);  // Basic_Settings loses its last right
        EXPECT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
    });
    w.modify();
    // A changed group is written out in full from its children. In the first, 11 plus the third
    // right gives 111 and fifteen zeros, 18 characters in all. The empty Member string becomes
    // eleven ones, and Basic_Settings ends in 0. The other three were complete already and stay
    // the same.
    const std::array<QString, 6> expected = {"111000000000000000", "11111111111", "10000000",
                                             "1111111111",         "1111111110",  "000000000"};
    EXPECT_EQ(rightsOnServer(kYi.id), expected);
}

TEST_F(client_Operator, DoubleClickOpensTheEditorOnThatRow)
{
    insertOperator(kJia);
    insertOperator(kYi);
    TF_User w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QString opened;
    ModalRun::setNextHandler([&](QDialog& d) {
        opened = static_cast<TF_U_User*>(&d)->Edit1->text();
        d.reject();
    });
    QTableView* view = w.DBGridEh1->view();
    // Row 2 is the third one, after admin and 甲. The rectangle is in viewport coordinates, so the
    // mouse events go to the viewport and not to the view.
    const QRect cell = view->visualRect(view->model()->index(2, 0));
    // The plain click selects the row before the double click reaches it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(opened, "乙");
    EXPECT_EQ(editorRuns(), 1);
}

TEST_F(client_Operator, ServerRefusalKeepsTheEditorOpen)
{
    insertOperator(kJia);
    TF_User w;
    bool stillOpen = false;
    QString refusal;
    ModalRun::setNextHandler([&](QDialog& d) {
        auto* e = static_cast<TF_U_User*>(&d);
        // Differs from the existing admin in case alone. The editor lets it through, and the
        // refusal comes from the server.
        e->Edit1->setText("ADMIN");
        EXPECT_FALSE(e->save());
        refusal = messageTexts().value(0);
        // Has to be read inside the handler, while the editor is still open. A visible window with
        // result 0 means that the refused save has not accepted the dialog.
        stillOpen = e->isVisible() && e->result() == 0;
        // The same editor has to remain usable, so a second save with a free name goes through
        // without reopening it.
        e->Edit1->setText("丁");
        EXPECT_TRUE(e->save()) << messageTexts().join('\n').toStdString();
    });
    w.add();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(refusal.startsWith("服务器返回提示！")) << refusal.toStdString();
    EXPECT_GT(refusal.size(), QString("服务器返回提示！").size()) << "the server's own text follows";
    // One new row in all: the refused attempt left nothing behind.
    EXPECT_EQ(gridColumn(w, 0), QStringList({"admin", "甲", "丁"}));
}

} // namespace
