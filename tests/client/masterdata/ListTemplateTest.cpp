/*
 * Runs the card type and service list windows against a real database and checks the rows,
 * messages and log entries that result. A typical test seeds tables with exec, opens a window,
 * starts a query through the button, the check box or the category tree, and reads the outcome
 * from the window's CDS dataset. Deletion works on the current row of that dataset, so the
 * deletion tests locate a row first. Message boxes and modal dialogs do not wait for a person: an
 * answer or handler is queued before the action, and the recorded texts are compared afterwards.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"

#include "client/masterdata/CategoryPanel.h"
#include "client/masterdata/CategoryPicker.h"
#include "client/masterdata/TF_B_Member_Type.h"
#include "client/masterdata/TF_B_Services.h"
#include "client/masterdata/TF_B_Services_Add.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

using namespace zd::test;
using zd::MessageBox;

namespace {

// The rows differ in what can hide or match them: 00002 has Card_zt 1 and shows up only with the
// box ticked, 00003 holds a literal percent sign, 00004 starts with the same "50", and 00005 has a
// blank name and code. No expected list below contains 00005, not even with disabled rows shown.
const QStringList kCardTypes = {
    "insert into Card_Type(id,Card_Name,Card_Name_Code,Card_zt) values('00001','金卡','jk',0)",
    "insert into Card_Type(id,Card_Name,Card_Name_Code,Card_zt) values('00002','银卡','yk',1)",
    "insert into Card_Type(id,Card_Name,Card_Name_Code,Card_zt) values('00003','50%折扣卡','50%zkk',0)",
    "insert into Card_Type(id,Card_Name,Card_Name_Code,Card_zt) values('00004','500卡','500k',0)",
    "insert into Card_Type(id,Card_Name,Card_Name_Code,Card_zt) values('00005','','',0)",
};

// Services of the categories; S05's category row is missing.
const QStringList kServices = {
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT) values('S01','洁面','jm','00000002',0)",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT) "
    "values('S02','补水面膜','bsmm','00000003',0)",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT) "
    "values('S03','停用护理','tyhl','00000003',1)",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT) "
    "values('S04','全身按摩','qsam','00000004',0)",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT) "
    "values('S05','旧项目','jxm','00000099',0)",
};

} // namespace

// Adds the tree selection that the service tests use as their second way to start a query.
class client_ListTemplate : public MasterdataTest
{
protected:
    void selectCategory(MasterList& list, const char* code)
    {
        // A fatal assertion leaves just this helper, not the test that called it. With an unknown
        // code the test goes on with the old selection, and its later checks fail too.
        const CategoryNode* node = list.categoryTree().findCode(QString::fromLatin1(code));
        ASSERT_NE(node, nullptr) << code;
        list.Panel1->TreeView1->selectNode(node);
    }
};

// Table of search text and box state against the ids expected, followed by the box acting on its
// own.
TEST_F(client_ListTemplate, QueryAppliesTheDisabledBoxAndTheSearchColumns)
{
    exec(kCardTypes);
    TF_B_Member_Type w;
    EXPECT_FALSE(w.CDS->active()) << "no query when the window opens";
    struct Case
    {
        const char* search;
        bool showDisabled;
        QStringList ids;
    };
    // The search is trimmed and compared with id, name and code as plain text. "50%" must find
    // 00003 but not 00004, which a wildcard percent would also match; "_" would match any
    // character as a wildcard but finds nothing here; the quote in "o'k" must not break the
    // statement. "0002" without disabled rows is empty because its one match, 00002, is disabled.
    const Case cases[] = {
        {"", false, {"00001", "00003", "00004"}},
        {"", true, {"00001", "00002", "00003", "00004"}},
        {"jk", false, {"00001"}},
        {"金", false, {"00001"}},
        {"0002", false, {}},
        {"0002", true, {"00002"}},
        {"  yk ", true, {"00002"}},
        {"50%", true, {"00003"}},
        {"_", true, {}},
        {"o'k", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.search) + (c.showDisabled ? " with disabled" : ""));
        // Ticking the box runs a query by itself. Its signals are blocked so that the rows
        // compared come from the button click.
        w.CheckBox1->blockSignals(true);
        w.CheckBox1->setChecked(c.showDisabled);
        w.CheckBox1->blockSignals(false);
        w.Edit1->setText(QString::fromUtf8(c.search));
        w.BitBtn1->click();
        EXPECT_EQ(values(*w.CDS, "id"), c.ids);
    }
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();

    // Ticking the box queries at once, with the search text.
    w.Edit1->setText("卡");
    // The last case left the box ticked, and setting it to the state it already has emits no
    // signal. Unticking first makes the next line a real change.
    w.CheckBox1->setChecked(false);
    w.CheckBox1->setChecked(true);
    EXPECT_EQ(values(*w.CDS, "id"), QStringList({"00001", "00002", "00003", "00004"}));
    w.CheckBox1->setChecked(false);
    EXPECT_EQ(values(*w.CDS, "id"), QStringList({"00001", "00003", "00004"}));
}

TEST_F(client_ListTemplate, AListMayQueryWhenItOpens)
{
    exec(kCardTypes);
    MasterListConfig config = TF_B_Member_Type::configuration();
    config.queryOnOpen = true;
    MasterList w(config, nullptr);
    // Three of the five seeded rows remain: 00002 is disabled and 00005 has a blank name. The
    // footer count below must agree with that 3.
    EXPECT_EQ(values(*w.CDS, "Card_Name"), QStringList({"金卡", "50%折扣卡", "500卡"}));
    EXPECT_EQ(w.DBGridEh1->footerText(0), "记录数：");
    EXPECT_EQ(w.DBGridEh1->footerText(1), "3");
}

// The two ways to query exclude each other: a tree selection ignores the search text, and the
// button ignores the tree. The search text set here matches just S04, so a leak from one way into
// the other changes the ids.
TEST_F(client_ListTemplate, TheTreeFiltersBySubtreeAndTheSearchByText)
{
    exec(kServiceCategories);
    exec(kServices);
    TF_B_Services w;
    EXPECT_FALSE(w.CDS->active()) << "no query when the window opens";
    ASSERT_NE(w.Panel1, nullptr);
    w.Edit1->setText("按摩");

    struct Case
    {
        const char* code;
        bool showDisabled;
        QStringList ids;
    };
    // A category brings in its descendants: 00000002 yields S01 and, through its child 00000003,
    // S02, plus the disabled S03 when the box is ticked. S05 is missing even under the root, since
    // its category 00000099 has no row that would link it to the tree.
    const Case cases[] = {
        {"00000002", false, {"S01", "S02"}},
        {"00000002", true, {"S01", "S02", "S03"}},
        {"00000003", false, {"S02"}},
        {"00000004", false, {"S04"}},
        {"00000001", false, {"S01", "S02", "S04"}},
        {"00000001", true, {"S01", "S02", "S03", "S04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        w.CheckBox1->blockSignals(true);
        w.CheckBox1->setChecked(c.showDisabled);
        w.CheckBox1->blockSignals(false);
        // Neighbouring cases pick the same node with a different box state. Without clearing the
        // selection and the current index, picking 00000002 again would be no change for the view,
        // and the list could keep the rows of the case before.
        w.Panel1->TreeView1->clearSelection();
        w.Panel1->TreeView1->setCurrentIndex(QModelIndex());
        selectCategory(w, c.code);
        EXPECT_EQ(values(*w.CDS, "S_ID"), c.ids) << "the search text takes no part";
    }
    // "查询" takes the text and no tree selection.
    w.CheckBox1->blockSignals(true);
    w.CheckBox1->setChecked(false);
    w.CheckBox1->blockSignals(false);
    // S04 lies outside 00000003, so finding it after the click shows that the selected category
    // was dropped from the query.
    selectCategory(w, "00000003");
    w.BitBtn1->click();
    EXPECT_EQ(values(*w.CDS, "S_ID"), QStringList{"S04"});
    EXPECT_EQ(values(*w.CDS, "NoteName"), QStringList{"身体"});
}

// Walks through a declined, a refused and a completed deletion in one window, so a row that
// survives one case is there for the next.
TEST_F(client_ListTemplate, DeleteChecksUseThenDeletesLogsAndDropsTheRow)
{
    exec(kCardTypes);
    exec("insert into Member(Member_ID,Member_Name,Member_Card_Type,Member_zt) values('m1','甲','金卡',2)");
    TF_B_Member_Type w;
    // The window opens without a query. Ticking the box runs one and also brings in the disabled
    // 00002, which two of the cases need.
    w.CheckBox1->setChecked(true);
    struct Case
    {
        const char* id;
        MessageBox::Button answer;
        const char* refusal;
        bool deleted;
    };
    // The member seeded above refers to its card type by name, 金卡, which is the Card_Name of
    // 00001; that is the use that blocks it. A null refusal means that the question is the one
    // message expected.
    const Case cases[] = {
        {"00002", MessageBox::No, nullptr, false},
        {"00001", MessageBox::Yes, "该会员卡已经在使用，不能删除！", false},
        {"00002", MessageBox::Yes, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MessageBox::clearRecords();
        ASSERT_TRUE(w.CDS->locate(u"id", c.id));
        const int rows = w.CDS->recordCount();
        MessageBox::setNextAnswer(c.answer);
        w.ToolButton3->trigger();
        const QList<MessageBox::Record> shown = MessageBox::records();
        // Fatal on purpose: first() and at(1) below need the records to exist.
        ASSERT_EQ(shown.size(), c.refusal ? 2 : 1);
        EXPECT_EQ(shown.first().text, "是否要删除该会员卡类型？");
        EXPECT_EQ(shown.first().caption, "系统提示");
        EXPECT_EQ(shown.first().defaultButton, MessageBox::No);
        if (c.refusal) {
            EXPECT_EQ(shown.at(1).text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(shown.at(1).caption, "系统提示");
            EXPECT_EQ(shown.at(1).icon, MessageBox::Icon::Information);
        }
        EXPECT_EQ(w.CDS->recordCount(), rows - (c.deleted ? 1 : 0));
        EXPECT_EQ(w.CDS->locate(u"id", c.id), !c.deleted);
        EXPECT_EQ(count(QStringLiteral("select count(*) from Card_Type where id='%1'").arg(c.id)),
                  c.deleted ? 0 : 1);
    }
    // One entry after three attempts: the declined and the refused deletion wrote nothing to the
    // log.
    EXPECT_EQ(logLines(), QStringList{"删除会员卡类型：银卡"});
    EXPECT_EQ(column("select U_Name from Sys_Log"), QStringList{"admin"});
}

TEST_F(client_ListTemplate, AFailedDeleteLeavesTheRowAndTheLogAlone)
{
    exec(kCardTypes);
    // Takes the real configuration and replaces just the delete statement, so the question and the
    // use check stay as they are in the product.
    MasterListConfig config = TF_B_Member_Type::configuration();
    // A statement the server refuses: the delete fails after every check passed.
    config.deletion.statements = [](const zd::ClientDataSet&) {
        return QStringLiteral("delete from Card_Type where nosuchcolumn=1");
    };
    MasterList w(config, nullptr);
    ASSERT_TRUE(w.query());
    ASSERT_TRUE(w.CDS->locate(u"id", "00004"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    w.remove();
    EXPECT_EQ(MessageBox::records().size(), 2) << "the question and the server's refusal";
    // 00001, 00003 and 00004 were listed, and the failed statement must leave them there with
    // 00004 still current.
    EXPECT_EQ(w.CDS->recordCount(), 3);
    EXPECT_EQ(w.CDS->fieldByName(u"id").asString(), "00004");
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(count("select count(*) from Card_Type where id='00004'"), 1);
}

// Separates the records that block a deletion from those that do not, with S01 as the service
// throughout.
TEST_F(client_ListTemplate, AServiceInUseOrHeldInPackagesIsNotDeleted)
{
    exec(kServiceCategories);
    exec(kServices);
    struct Case
    {
        const char* what;
        QStringList rows;
        const char* refusal;
    };
    // For consumption lines zt decides: 1 and 3 block, 2 does not. A member's package blocks with
    // Package_lx 0 and uses left (Package_SYCS 2), but not with 0 left or with Package_lx 1. A
    // package definition in Package_MX does not block either. The last case deletes S01 and the
    // services are seeded once, so it has to stay last.
    const Case cases[] = {
        {"a service line",
         {"insert into Member_Consumption(T_ID,zt) values('S01',1)"},
         "该服务已经在使用，不能删除！"},
        {"a package service line",
         {"insert into Member_Consumption(T_ID,zt) values('S01',3)"},
         "该服务已经在使用，不能删除！"},
        {"uses left in a member's package",
         {"insert into Member_Package(Member_ID,S_id,Package_lx,Package_SYCS) values('m1','S01',0,2)"},
         "该服务在会员套餐中还有剩余次数，不能删除！"},
        {"only a product line, a used-up package and a product package",
         {"insert into Member_Consumption(T_ID,zt) values('S01',2)",
          "insert into Member_Package(Member_ID,S_id,Package_lx,Package_SYCS) values('m1','S01',0,0)",
          "insert into Member_Package(Member_ID,S_id,Package_lx,Package_SYCS) values('m1','S01',1,5)",
          "insert into Package_MX(Package_id,s_id,Package_lx) values('P1','S01',0)"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the blocking rows of the previous case, which would otherwise cause the refusal
        // in this one.
        exec({"delete from Member_Consumption", "delete from Member_Package"});
        exec(c.rows);
        MessageBox::clearRecords();
        TF_B_Services w;
        w.BitBtn1->click();
        ASSERT_TRUE(w.CDS->locate(u"S_ID", "S01"));
        MessageBox::setNextAnswer(MessageBox::Yes);
        w.remove();
        if (c.refusal) {
            EXPECT_EQ(messageTexts(), QStringList({"是否要删除该服务项目？", QString::fromUtf8(c.refusal)}));
            EXPECT_EQ(count("select count(*) from Services where S_ID='S01'"), 1);
            EXPECT_TRUE(w.CDS->locate(u"S_ID", "S01"));
        } else {
            EXPECT_EQ(messageTexts(), QStringList{"是否要删除该服务项目？"});
            EXPECT_EQ(count("select count(*) from Services where S_ID='S01'"), 0);
            EXPECT_FALSE(w.CDS->locate(u"S_ID", "S01"));
            // The log is not cleared between cases, so a single line also proves that the refused
            // deletions logged nothing.
            EXPECT_EQ(logLines(), QStringList{"删除服务项目：S01;洁面"});
        }
    }
}

TEST_F(client_ListTemplate, KeysToolBarAndStatusOfTheServiceList)
{
    TF_B_Services w;
    EXPECT_EQ(w.windowTitle(), "服务项目设置");
    EXPECT_EQ(w.objectName(), "F_B_Services");
    EXPECT_TRUE(w.windowState().testFlag(Qt::WindowMaximized));
    const QList<QAction*> tools = {w.ToolButton1, w.ToolButton2, w.ToolButton3, w.ToolButton4,
                                   w.ToolButton5, w.ToolButton6, w.ToolButton7};
    QStringList texts;
    QStringList hints;
    QStringList keys;
    for (QAction* a : tools) {
        // One of the seven actions is hidden, which is why six texts are expected while the popup
        // menu below holds the full seven.
        if (!a->isVisible())
            continue;
        texts << a->text();
        hints << a->toolTip();
        keys << a->shortcut().toString();
    }
    EXPECT_EQ(texts, QStringList({"增加", "修改", "删除", "打印", "导出", "退出"}));
    EXPECT_EQ(hints, QStringList({"快捷键是：F2", "快捷键是：F3", "快捷键是：F4", "快捷键是：F5",
                                  "快捷键是：F6", "快捷键是：Esc"}));
    // The exit action has no shortcut of its own although its hint names Esc; the key press at the
    // end of the test checks that Esc closes the window anyway.
    EXPECT_EQ(keys, QStringList({"F2", "F3", "F4", "F5", "F6", ""}));
    EXPECT_EQ(w.PopupMenu1->actions(), tools);
    EXPECT_EQ(w.findChild<QLabel*>("StatusText")->text(),
              "F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 Esc-退出");
    EXPECT_EQ(w.CheckBox1->text(), "显示禁用项目");
    EXPECT_EQ(w.Label1->text(), "项目编号或名称：");
    QStringList titles;
    for (int i = 0; i < w.DBGridEh1->columnCount(); ++i)
        titles << w.DBGridEh1->column(i).title;
    EXPECT_EQ(titles, QStringList({"项目编号", "项目名称", "项目类别", "售价", "是否禁用", "所需时间",
                                   "回访时间(天)", "护理周期(天)", "备注"}));

    // The keys reach the window from the grid; F3 and F4 need a row.
    show(w);
    const auto editorRuns = [] {
        QStringList out;
        for (const zd::ModalRun::Record& r : zd::ModalRun::records())
            out << r.className + u' ' + r.title;
        return out;
    };
    // The dataset has not been queried yet, so there is no current row and both keys must do
    // nothing, without a message or an editor.
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_F3);
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_F4);
    EXPECT_TRUE(MessageBox::records().isEmpty());
    EXPECT_TRUE(editorRuns().isEmpty());
    exec(kServiceCategories);
    exec(kServices);
    w.BitBtn1->click();
    // No row is located first: the query itself leaves a current row for F3 and F4 to work on.
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_F2);
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_F3);
    EXPECT_EQ(editorRuns(),
              QStringList({"TF_B_Services_Add 服务项目添加", "TF_B_Services_Add 修改服务项目"}));
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_F4);
    EXPECT_EQ(messageTexts(), QStringList{"是否要删除该服务项目？"});
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// Records saved with "保存后继续添加" are listed however the editor ends afterwards.
TEST_F(client_ListTemplate, RecordsSavedWithContinueAddAreListedAfterAnyClose)
{
    exec(kServiceCategories);
    const std::function<void(QDialog&)> closes[] = {
        [](QDialog& d) { d.reject(); },
        [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](QDialog& d) { d.close(); },
    };
    // Counts over the whole test. Each round saves two more into the same database, so the lists
    // must show 2, 4 and 6 rows.
    int saved = 0;
    for (const auto& close : closes) {
        SCOPED_TRACE(saved);
        TF_B_Services list;
        selectCategory(list, "00000002");
        zd::ModalRun::setNextHandler([&](QDialog& d) {
            // The cast holds because the handler is queued for the next modal dialog, and add()
            // below opens this editor.
            auto& e = static_cast<TF_B_Services_Add&>(d);
            for (int i = 0; i < 2; ++i) {
                e.Edit2->setText(QStringLiteral("项目%1").arg(++saved));
                // The same category is selected in the list's tree; a record saved under an
                // unrelated one would fall outside that filter.
                e.Edit3->setCategory(QStringLiteral("面部"), QStringLiteral("00000002"));
                ASSERT_TRUE(e.save()) << messageTexts().join('\n').toStdString();
            }
            close(d);
        });
        list.add();
        EXPECT_EQ(values(*list.CDS, "S_Name").size(), saved);
        EXPECT_EQ(list.CDS->fieldByName(u"S_Name").asString(), QStringLiteral("项目%1").arg(saved))
            << "the last saved is current";
    }
}
