/*
 * Compares the length limit of the edit boxes with the size of the column each one feeds. The
 * expected sizes are asked from the server at run time, so the tests follow the schema and hold no
 * widths of their own. A second test types and sets an overlong name, saves it and reads the
 * stored row back.
 */
#include "tests/client/ClientTestSupport.h"

#include "client/admin/TF_ChangePassword.h"
#include "client/admin/TF_Login.h"
#include "client/admin/TF_U_User.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace zd::test;

// Edit boxes of the administration windows take no more text than their column holds.
class client_ColumnWidth : public FreshServerTest
{
protected:
    // The column's text size as the server's schema gives it.
    int columnSize(const QString& column)
    {
        zd::ClientDataSet cds;
        // The condition matches no row, but the empty result still carries the field definitions,
        // and the size is read from those.
        EXPECT_TRUE(Select_SQL("select " + column + " from Users where 1=0", cds));
        const zd::Field* field = cds.findField(column);
        // A missing column gives -1, which the callers reject with ASSERT_GT before comparing.
        return field ? field->size() : -1;
    }
};

TEST_F(client_ColumnWidth, EditsOfTheOperatorWindowsCarryTheColumnSizes)
{
    TF_U_User editor;
    TF_Login login;
    std::unique_ptr<TF_ChangePassword> change(TF_ChangePassword::forCurrentOperator(nullptr));
    struct Case
    {
        const char* what;
        QLineEdit* edit;
        const char* column;
    };
    const Case cases[] = {
        {"editor name", editor.Edit1, "U_Name"},
        {"editor password", editor.Edit2, "U_Pass"},
        {"editor confirmation", editor.Edit3, "U_Pass"},
        {"login name", login.AdvComboBox1->lineEdit(), "U_Name"},
        {"login password", login.AdvEdit1, "U_Pass"},
        {"old password", change->Edit2, "U_Pass"},
        {"new password", change->Edit3, "U_Pass"},
        {"confirmation", change->Edit4, "U_Pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int size = columnSize(c.column);
        ASSERT_GT(size, 0);
        EXPECT_EQ(c.edit->maxLength(), size);
    }
}

TEST_F(client_ColumnWidth, ALongOperatorNameIsCutToTheColumnBeforeItIsSaved)
{
    const int size = columnSize("U_Name");
    ASSERT_GT(size, 0);
    TF_U_User editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // Typed, and pasted in one piece.
    const QString typed = QString(size + 9, u'x');
    // Key by key, the last nine characters are refused.
    QTest::keyClicks(editor.Edit1, typed);
    EXPECT_EQ(editor.Edit1->text(), typed.left(size));
    const QString pasted = QString(size + 9, u'长');
    // Replaces the typed text, so this is the name that gets saved. The limit counts characters,
    // not bytes.
    editor.Edit1->setText(pasted);
    EXPECT_EQ(editor.Edit1->text(), pasted.left(size));
    ASSERT_TRUE(editor.save()) << messageTexts().join('|').toStdString();

    zd::ClientDataSet cds;
    // Leaving out admin should leave just the operator saved above.
    ASSERT_TRUE(Select_SQL("select U_Name from Users where U_Name<>'admin'", cds));
    ASSERT_EQ(cds.recordCount(), 1);
    EXPECT_EQ(cds.fieldByName(u"U_Name").asString(), pasted.left(size));
}
