/*
 * Tests the panel that shows the service categories as a tree and lets the user add, rename and
 * delete them. The fixture seeds Services_Lb and loads the panel, and the tests then act through
 * its buttons, its menu actions or its methods. After a step they compare the panel's tree with
 * the table, since an edit has to reach both or neither. The server's identity value and the
 * category code are separate numbers, and several checks depend on keeping them apart. Failures
 * are produced by dropping the server in mid-test.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"

#include "client/masterdata/CategoryPanel.h"
#include "client/masterdata/CategoryRoutines.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>

using namespace zd::test;
using zd::MessageBox;

// Holds a loaded, visible panel over the seeded categories: the root 00000001, with 00000002
// (holding 00000003) and 00000004 below it.
class client_CategoryPanel : public MasterdataTest
{
protected:
    // The rows have to be in the table before load(), and the panel is shown because later tests
    // look for the caption editor and send it keys. Clearing the records last lets a test assume
    // that the messages start empty.
    void SetUp() override
    {
        MasterdataTest::SetUp();
        exec(kServiceCategories);
        panel = std::make_unique<CategoryPanel>(kServicesLb);
        panel->resize(300, 400);
        show(*panel);
        ASSERT_TRUE(panel->load());
        MessageBox::clearRecords();
    }
    void TearDown() override
    {
        // The panel goes before the base class takes down what the panel was working with.
        panel.reset();
        MasterdataTest::TearDown();
    }

    // Makes the category current, as a click would. An ASSERT in a helper returns from the helper
    // alone, so after an unknown code the test runs on with its failure already recorded.
    void select(const char* code)
    {
        const CategoryNode* node = panel->tree().findCode(QString::fromLatin1(code));
        ASSERT_NE(node, nullptr) << code;
        panel->TreeView1->selectNode(node);
    }
    // Whether the tree and the table hold that code.
    bool inTree(const char* code) const { return panel->tree().findCode(QString::fromLatin1(code)); }
    int rowsOf(const char* code)
    {
        return count(QStringLiteral("select count(*) from Services_Lb where Child_Num='%1'").arg(code));
    }

    std::unique_ptr<CategoryPanel> panel;
};

// Checks structure and ids after a load: two branches under an expanded root, 00000003 hanging
// under 面部, and the node carrying the table's id.
TEST_F(client_CategoryPanel, LoadsTheTableWithTheRootOpen)
{
    const CategoryNode* root = panel->tree().first();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->caption(), "所有项目");
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_TRUE(panel->TreeView1->isExpanded(panel->TreeView1->categoryModel()->indexOf(root)));
    EXPECT_EQ(panel->tree().findCode("00000003")->parent()->caption(), "面部");
    // count() reads the single number a query returns, here an id and not a number of rows.
    EXPECT_EQ(panel->tree().findCode("00000004")->id(),
              count("select id from Services_Lb where Child_Num='00000004'"));
}

TEST_F(client_CategoryPanel, AddStoresANewCategoryAndReadsItBackByItsCode)
{
    // A code above the identity, as an import may leave: the next code passes both.
    exec("insert into Services_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) "
         "values('00000004','00000009','旧类',0,0,'00000009')");
    // Inserting and deleting the row uses up identity 5 while the largest stored code is 00000004
    // again. The next code must be 00000006, one above the larger of the two.
    exec("delete from Services_Lb where Child_Num='00000009'");
    ASSERT_TRUE(panel->load());
    select("00000002");
    panel->ToolButton1->click();
    EXPECT_TRUE(MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();

    const CategoryNode* added = panel->tree().findCode("00000006");
    ASSERT_NE(added, nullptr) << "one above the identity 5";
    EXPECT_EQ(added->caption(), "新类型");
    EXPECT_EQ(added->parent()->code(), "00000002");
    EXPECT_EQ(panel->TreeView1->currentNode(), added);
    EXPECT_TRUE(panel->TreeView1->isEditing()) << "its caption in the editor";
    // column() gives the first selected column, so this line compares the id alone; the query
    // after it checks the other columns.
    EXPECT_EQ(column("select id,Father_Num,NoteName,Folder,FileType,Services_Lb from Services_Lb "
                     "where Child_Num='00000006'"),
              QStringList{QString::number(added->id())});
    EXPECT_EQ(
        count("select count(*) from Services_Lb where Child_Num='00000006' and Father_Num='00000002' and "
              "NoteName='新类型' and Folder=0 and FileType=0 and Services_Lb='00000006'"),
        1);

    // A code taken by a row the identity does not know of is passed too.
    exec("insert into Services_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) "
         "values('00000001','00000020','导入',0,0,'00000020')");
    // The identity is still in single figures while the largest code is 00000020, so this time the
    // code decides and the result is 00000021.
    panel->N1->trigger();
    ASSERT_TRUE(inTree("00000021"));
    EXPECT_EQ(rowsOf("00000021"), 1);
    // Rename and delete go by the id the server gave, which is not the code's number.
    const qint64 id = panel->tree().findCode("00000021")->id();
    EXPECT_EQ(id, count("select id from Services_Lb where Child_Num='00000021'"));
    EXPECT_NE(id, 21);
}

// Adding without a selection is silently ignored, while a lost server gives two messages. In
// neither case may a node appear in the tree.
TEST_F(client_CategoryPanel, AddRefusals)
{
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        QStringList messages;
    };
    // The server case has to come last, because the server is not brought back for later cases.
    const Case cases[] = {
        {"nothing selected", [] {}, {}},
        {"the server gone",
         [this] {
             select("00000001");
             server.reset();
         },
         {"本地提示：\n连接服务器失败！", "添加类型失败!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clearRecords();
        // Removes both the current index and the selection, so that the first case really starts
        // with nothing chosen; prepare() then selects what its case needs.
        panel->TreeView1->setCurrentIndex(QModelIndex());
        panel->TreeView1->clearSelection();
        c.prepare();
        const int before = int(panel->tree().preorder().size());
        panel->addCategory();
        EXPECT_EQ(messageTexts(), c.messages);
        EXPECT_EQ(panel->tree().preorder().size(), before);
    }
    // What follows looks at the last case's records: the final message, 添加类型失败!, is the one shown
    // as an error.
    ASSERT_FALSE(MessageBox::records().isEmpty());
    EXPECT_EQ(MessageBox::records().last().caption, "信息提示");
    EXPECT_EQ(MessageBox::records().last().icon, MessageBox::Icon::Error);
}

// The new caption is stored without its outer spaces, in the node and in the table alike. The root
// refuses twice: the menu action opens no editor, and the model does not mark the root editable.
TEST_F(client_CategoryPanel, RenameStoresTheCaptionAndNeverTouchesTheRoot)
{
    select("00000003");
    panel->renameCategory();
    // The view creates the editor as a child of its viewport when editing starts, so it has to be
    // looked up after renameCategory().
    auto* editor = panel->TreeView1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(" 深层补水 ");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits after the key, from the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->tree().findCode("00000003")->caption(), "深层补水");
    EXPECT_EQ(column("select NoteName from Services_Lb where Child_Num='00000003'"), QStringList{"深层补水"});

    select("00000001");
    panel->N2->trigger();
    EXPECT_FALSE(panel->TreeView1->isEditing());
    const QModelIndex root = panel->TreeView1->categoryModel()->indexOf(panel->tree().first());
    EXPECT_FALSE(panel->TreeView1->categoryModel()->flags(root).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(column("select NoteName from Services_Lb where Child_Num='00000001'"), QStringList{"所有项目"});
}

// Calls the model's setData() directly, the step in which a finished edit is handed over. It must
// return false and keep 身体, or the tree would show a caption the table does not have.
TEST_F(client_CategoryPanel, AFailedRenameSaysSoAndKeepsTheStoredCaption)
{
    server.reset();
    const QModelIndex at = panel->TreeView1->categoryModel()->indexOf(panel->tree().findCode("00000004"));
    EXPECT_FALSE(panel->TreeView1->categoryModel()->setData(at, "四肢"));
    EXPECT_EQ(messageTexts(), QStringList({"本地提示：\n连接服务器失败！", "修改类型失败!"}));
    EXPECT_EQ(MessageBox::records().last().caption, "信息提示");
    EXPECT_EQ(panel->tree().findCode("00000004")->caption(), "身体");
}

// The question always comes first, and the checks for subcategories and items follow a Yes. The
// two refusals carry different captions, 信息提示 and 系统信息, which are compared as well.
TEST_F(client_CategoryPanel, DeleteAsksThenRefusesCategoriesInUse)
{
    exec("insert into Services(S_ID,S_Name,Services_Lb) values('00001','面膜','00000004')");
    struct Case
    {
        const char* what;
        const char* code;
        MessageBox::Button answer;
        const char* refusal; // null: nothing said after the question
        const char* refusalCaption;
        bool deleted;
    };
    // The order matters. 00000002 is refused while 00000003 is under it; once the fourth case has
    // deleted that leaf, the same category can go in the fifth. 00000004 stays blocked by the
    // service row inserted above.
    const Case cases[] = {
        {"answered No", "00000003", MessageBox::No, nullptr, nullptr, false},
        {"with a subcategory, even an empty one", "00000002", MessageBox::Yes, "该类型下有子类型不能删除!",
         "信息提示", false},
        {"with an item", "00000004", MessageBox::Yes, "该类型下有项目，不能删除！", "系统信息", false},
        {"an empty leaf", "00000003", MessageBox::Yes, nullptr, nullptr, true},
        {"its parent, empty now", "00000002", MessageBox::Yes, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clearRecords();
        select(c.code);
        MessageBox::setNextAnswer(c.answer);
        panel->ToolButton3->click();
        const QList<MessageBox::Record> shown = MessageBox::records();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first().text, "是否要删除该类型?");
        EXPECT_EQ(shown.first().caption, "系统提示");
        // No is the default button, so a stray Enter does not delete.
        EXPECT_EQ(shown.first().defaultButton, MessageBox::No);
        // Size 2 means question plus refusal. It is an ASSERT because at(1) below needs the second
        // record.
        ASSERT_EQ(shown.size(), c.refusal ? 2 : 1);
        if (c.refusal) {
            EXPECT_EQ(shown.at(1).text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(shown.at(1).caption, QString::fromUtf8(c.refusalCaption));
            EXPECT_EQ(shown.at(1).icon, MessageBox::Icon::Information);
        }
        EXPECT_EQ(inTree(c.code), !c.deleted);
        EXPECT_EQ(rowsOf(c.code), c.deleted ? 0 : 1);
    }
    EXPECT_TRUE(logLines().isEmpty()) << "category deletes are not logged";
}

// The root itself can be deleted once nothing is under it. After that the add has no parent to
// use, so it is refused and must not write a row.
TEST_F(client_CategoryPanel, WithoutARootNothingCanBeAdded)
{
    // Leaves the root as a childless category, since a delete is refused while subcategories
    // exist.
    exec("delete from Services_Lb where Child_Num<>'00000001'");
    ASSERT_TRUE(panel->load());
    select("00000001");
    MessageBox::setNextAnswer(MessageBox::Yes);
    panel->deleteCategory();
    EXPECT_TRUE(panel->tree().isEmpty());
    EXPECT_EQ(count("select count(*) from Services_Lb"), 0);

    MessageBox::clearRecords();
    panel->addCategory();
    EXPECT_EQ(messageTexts(), QStringList{"请先添加根类型!"});
    EXPECT_EQ(MessageBox::records().first().icon, MessageBox::Icon::Error);
    EXPECT_EQ(count("select count(*) from Services_Lb"), 0);
}
