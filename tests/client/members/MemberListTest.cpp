/*
 * Drives the member list window and the dialogs it opens against a server seeded with
 * memberFixture. Tests call the window's methods directly, then compare its data set CDS, the
 * footers, the recorded messages and the server's own rows. Dialogs run modally inside those
 * calls, so their handler, and the answer to a question, must be set before the call that opens
 * them. The list starts empty, and rows have to be loaded by a query before locate can make one
 * current for an action.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/members/TF_M_Change.h"
#include "client/members/TF_M_Query.h"
#include "client/members/TF_Member_Basic.h"
#include "client/members/TF_Member_Type.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace zd::test;
using zd::MessageBox;
using zd::ModalRun;

namespace {

// Holds the helpers that open the list in a known state. The list shows what its last query
// loaded, so a test that changes a member by SQL afterwards has to query again.
class client_MemberList : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        // Tests that log in no clerk of their own rely on this: with the branch box unticked they
        // expect the rows of branch 01.
        Chain_ID = QStringLiteral("01");
        exec(memberFixture());
        // Clears what logging in and seeding may have left, so that checks of the message texts
        // see only what the test itself caused.
        MessageBox::clearRecords();
        ModalRun::clearRecords();
    }

    // An operator of branch 01 holding every right but those refused ("group:position").
    void logInClerk(const QString& name, bool allBranches)
    {
        OperatorSpec op;
        op.name = name;
        // One string per right group and one character per right, where 1 grants it.
        op.rights = {QString(18, u'1'), QString(11, u'1'), QString(8, u'1'),
                     QString(10, u'1'), QString(10, u'1'), QString(9, u'1')};
        // The ninth position of the sixth group, called System 9 below. It decides whether the
        // operator may see other branches.
        if (!allBranches)
            op.rights[5][8] = u'0';
        // A failed ASSERT leaves just this helper, not the test that called it; the test goes on
        // with the operator it had before.
        ASSERT_EQ(addOperator(op), 0);
        ASSERT_TRUE(logIn(name));
    }

    // Opens the window without loading anything. A test must call query or queryStatus before it
    // reads or locates rows.
    std::unique_ptr<TF_Member_Basic> list()
    {
        auto window = std::make_unique<TF_Member_Basic>();
        EXPECT_FALSE(window->CDS->active()) << "the list stays empty until the first query";
        return window;
    }

    // Every member of the list, the window's status menu showing all of them and all branches.
    std::unique_ptr<TF_Member_Basic> fullList()
    {
        auto window = list();
        window->CheckBox1->setChecked(true);
        // A status of -1 stands for every status, so this also loads M02 and M03, which a plain
        // query leaves out.
        EXPECT_TRUE(window->queryStatus(-1));
        return window;
    }

    // Finds the column by field name, so the footer checks survive a change in column order.
    static QString footer(const TF_Member_Basic& w, const char* field)
    {
        return w.DBGridEh1->footerText(w.DBGridEh1->findColumn(QString::fromLatin1(field)));
    }
    // Joins the log texts in the order they were written, so one comparison covers their wording,
    // number and order.
    QString logLines()
    {
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(QStringLiteral("select nr from Sys_Log order by id"), ds));
        return columnOf(ds, "nr").join(u'|');
    }
};

// Crosses the right, the tick and the three ways to run a query. The two status-blind ways,
// StatusAll and Builder, must agree for the same right and tick, while Query also drops M02 and
// M03, whose status is not 0.
TEST_F(client_MemberList, WhichBranchesTheBoxTheRightAndTheMenuShow)
{
    enum Run
    {
        Query,
        StatusAll,
        Builder
    };
    const struct
    {
        bool right;
        bool ticked;
        Run run;
        // Expected card numbers in ascending order, because the result is sorted before it is
        // compared.
        QStringList members;
    } cases[] = {
        {true, false, Query, {"M01", "M05", "M06"}},
        {true, true, Query, {"M01", "M04", "M05", "M06"}},
        {true, false, StatusAll, {"M01", "M02", "M05", "M06"}},
        {true, true, StatusAll, {"M01", "M02", "M03", "M04", "M05", "M06"}},
        {true, false, Builder, {"M01", "M02", "M05", "M06"}},
        {true, true, Builder, {"M01", "M02", "M03", "M04", "M05", "M06"}},
        // Without System 9 a tick, however it got there, shows the own branch only.
        {false, true, Query, {"M01", "M05", "M06"}},
        {false, true, StatusAll, {"M01", "M02", "M05", "M06"}},
        {false, true, Builder, {"M01", "M02", "M05", "M06"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "right " << c.right << " ticked " << c.ticked << " run " << c.run);
        // A new operator for each case, clerk1 to clerk9, since the rights are fixed when the
        // operator is added.
        logInClerk(QStringLiteral("clerk%1").arg(++n), c.right);
        auto w = list();
        EXPECT_EQ(w->CheckBox1->isEnabled(), c.right);
        // Qt lets code tick a disabled box, which is how the last three cases get a tick without
        // the right.
        w->CheckBox1->setChecked(c.ticked);
        if (c.run == Query) {
            ASSERT_TRUE(w->query());
        } else if (c.run == StatusAll) {
            ASSERT_TRUE(w->queryStatus(-1));
        } else {
            // Set before advancedQuery, which opens the builder modally and returns only after it
            // has closed. The handler runs the builder with no conditions added.
            ModalRun::setNextHandler([](QDialog& d) { qobject_cast<TF_M_Query*>(&d)->query(); });
            w->advancedQuery();
        }
        EXPECT_EQ(sorted(columnOf(*w->CDS, "Member_ID")), c.members);
    }
}

TEST_F(client_MemberList, SearchCardTypeAndStatusNarrowTheList)
{
    auto w = list();
    w->CheckBox1->setChecked(true);
    w->Edit1->setText(QStringLiteral("O'Neil 50%_[A]"));
    ASSERT_TRUE(w->query());
    EXPECT_EQ(columnOf(*w->CDS, "Member_ID"), QStringList{"M04"}) << "quote and wildcards taken as typed";
    w->Edit1->setText(QStringLiteral("wf"));
    ASSERT_TRUE(w->query());
    EXPECT_EQ(columnOf(*w->CDS, "Member_ID"), QStringList{"M01"}) << "by the name code";
    w->Edit1->clear();
    // Choosing a card type runs the query by itself; no call to query follows. M02 also has a
    // silver card but is missing, as its status is 1.
    w->ComboBox1->setCurrentIndex(w->ComboBox1->findText(QStringLiteral("银卡")));
    EXPECT_EQ(sorted(columnOf(*w->CDS, "Member_ID")), (QStringList{"M04", "M05", "M06"}));
    // The status query keeps the card type chosen above, so both conditions have to hold. Index 0
    // of the box lifts the card type again.
    ASSERT_TRUE(w->queryStatus(2));
    EXPECT_TRUE(w->CDS->isEmpty()) << "M03 is expired but holds a gold card";
    w->ComboBox1->setCurrentIndex(0);
    ASSERT_TRUE(w->queryStatus(2));
    EXPECT_EQ(columnOf(*w->CDS, "Member_ID"), QStringList{"M03"});
    EXPECT_EQ(columnOf(*w->CDS, "Member_zt_bz"), QStringList{"到期"});
    // The shown birthday puts the calendar in front of the stored date; M03 has birthday state 0,
    // which gives 公历.
    EXPECT_EQ(columnOf(*w->CDS, "Member_csrq"), QStringList{"公历1985-12-25"});
    EXPECT_EQ(columnOf(*w->CDS, "Member_Pass"), QStringList{""}) << "selected, and always empty";
    EXPECT_EQ(w->DBGridEh1->findColumn(QStringLiteral("Member_Pass")), -1);
}

TEST_F(client_MemberList, RemainingUsesAndFooterSums)
{
    // Three package rows for two cases: M01 has 3 + 2 = 5 uses left, and M06 has a package with
    // none left. M05 gets no package, so its sum runs over no rows and must still show 0.
    exec(
        {QStringLiteral(
             "insert into Member_Package (Member_ID,S_id,Package_SYCS,Package_lx) values ('M01','S1',3,0)"),
         QStringLiteral(
             "insert into Member_Package (Member_ID,S_id,Package_SYCS,Package_lx) values ('M01','S2',2,0)"),
         QStringLiteral(
             "insert into Member_Package (Member_ID,S_id,Package_SYCS,Package_lx) values ('M06','S1',0,0)")});
    auto w = list();
    ASSERT_TRUE(w->query());
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M01")));
    EXPECT_EQ(w->CDS->fieldByName(u"zcs").asInteger(), 5);
    for (const char* id : {"M05", "M06"}) {
        ASSERT_TRUE(w->CDS->locate(u"Member_ID", QString::fromLatin1(id)));
        EXPECT_EQ(w->CDS->fieldByName(u"zcs").asString(), "0") << id << ": none, or none left";
    }
    // Totals over the three listed members M01, M05 and M06: money 500 + 0 + 0, spending 300 + 150
    // + 200 = 650.
    EXPECT_EQ(footer(*w, "Member_ID"), "记录数：");
    EXPECT_EQ(footer(*w, "Member_Name"), "3");
    EXPECT_EQ(footer(*w, "Member_Money"), "500.00");
    EXPECT_EQ(footer(*w, "Member_xfje"), "650.00");
    EXPECT_EQ(footer(*w, "zcs"), "5");
}

// Reports cards lost and reverses the reports, checking status, remark, question and log. The
// cases share one server and depend on their order: M04 can be refused the second time only
// because the first report went through.
TEST_F(client_MemberList, LossReportAndReversal)
{
    exec(QStringLiteral("update Member set Member_bz='' where Member_ID='M02'"));
    const struct
    {
        const char* member;
        bool lost; // the report, else the reversal
        int statusAfter;
        const char* refusal;
    } cases[] = {
        {"M04", true, 1, nullptr},
        {"M03", true, 1, nullptr},
        {"M04", true, 1, "该会员已被禁用，不能挂失！"},
        {"M03", false, 0, nullptr},
        {"M06", false, 0, "该会员未被挂失，不能解挂！"},
    };
    QStringList logs;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + (c.lost ? " lost" : " found"));
        // A fresh window for each case, so its list shows what the cases before it stored.
        auto w = fullList();
        const QString before = serverText(
            QStringLiteral("select Member_bz from Member where Member_ID='%1'").arg(QLatin1String(c.member)));
        ASSERT_TRUE(w->CDS->locate(u"Member_ID", QString::fromLatin1(c.member)));
        MessageBox::clearRecords();
        // A refusal comes before any question, so an answer is prepared only where a question is
        // expected.
        if (!c.refusal)
            MessageBox::setNextAnswer(MessageBox::Button::Yes);
        c.lost ? w->reportLoss() : w->reverseLoss();
        const QString after = serverText(
            QStringLiteral("select Member_bz from Member where Member_ID='%1'").arg(QLatin1String(c.member)));
        EXPECT_EQ(serverText(QStringLiteral("select Member_zt from Member where Member_ID='%1'")
                                 .arg(QLatin1String(c.member))),
                  QString::number(c.statusAfter));
        // A refused action must leave its message and nothing else. The continue also skips the
        // entry in logs, so the comparison after the loop proves that refusals are not logged.
        if (c.refusal) {
            EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(messageTexts(), QStringList{c.lost ? "确定要对该会员挂失吗?" : "确定要对该会员解挂吗?"});
        // The appended text starts with a line feed followed by a carriage return, in that order,
        // then the time and the action. The pattern is anchored at both ends, so anything extra
        // after the old remark fails.
        const QRegularExpression added(QStringLiteral("^\n\r\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ") +
                                       (c.lost ? "对该会员挂失$" : "对该会员解挂$"));
        ASSERT_TRUE(after.startsWith(before)) << after.toStdString();
        EXPECT_TRUE(added.match(after.mid(before.size())).hasMatch()) << after.toStdString();
        // The list ran again; the reversed member is current.
        if (!c.lost) {
            EXPECT_EQ(w->CDS->fieldByName(u"Member_ID").asString(), c.member);
            EXPECT_EQ(w->CDS->fieldByName(u"Member_bz").asString(), after);
        }
        const QString name = serverText(QStringLiteral("select Member_Name from Member where Member_ID='%1'")
                                            .arg(QLatin1String(c.member)));
        logs << (c.lost ? "挂失会员：" : "解挂会员：") + QString::fromLatin1(c.member) + u';' + name;
    }
    EXPECT_EQ(logLines(), logs.join(u'|'));
    // M04's remark, with its quote, kept in front of both lines.
    const QString stored = serverText(QStringLiteral("select Member_bz from Member where Member_ID='M04'"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("会员O'Neil\n\r"))) << stored.toStdString();

    // The editor shows each appended line after one line break.
    auto w = fullList();
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M04")));
    QString memo;
    // Reads the remark as the editor shows it and rejects the dialog, so opening it for this check
    // saves nothing.
    ModalRun::setHandlerFor(QStringLiteral("TF_Member_Basic_Add"), [&](QDialog& d) {
        memo = d.findChild<QPlainTextEdit*>(QStringLiteral("Memo3"))->toPlainText();
        d.reject();
    });
    w->modify();
    EXPECT_EQ(memo, QString(stored).replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
    EXPECT_EQ(memo.count(u'\n'), 1) << "one report, the second was refused";
    EXPECT_FALSE(memo.contains(u'\r'));
}

// Tries an empty number, one in use and a free one in the same open dialog. Only the third save
// accepts it; the other two leave it open for the next attempt.
TEST_F(client_MemberList, AChangedCardShowsInTheRowAtOnce)
{
    auto w = fullList();
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M01")));
    const int rows = w->CDS->recordCount();
    const int at = w->CDS->recNo();
    QStringList shown;
    ModalRun::setHandlerFor(QStringLiteral("F_M_Change"), [&](QDialog& d) {
        auto& dialog = static_cast<TF_M_Change&>(d);
        shown << dialog.Label_Name->text() << dialog.Label_Money->text() << dialog.Label_Points->text();
        dialog.save();
        EXPECT_EQ(messageTexts(), QStringList{"更换的新卡号不能为空！"});
        EXPECT_FALSE(dialog.result() == QDialog::Accepted);
        // The spaces around both numbers test trimming: M02 must still be seen as taken, and K01
        // must be stored without them.
        dialog.Edit1->setText(QStringLiteral(" M02 "));
        dialog.save();
        EXPECT_FALSE(dialog.result() == QDialog::Accepted) << "M02 exists";
        dialog.Edit1->setText(QStringLiteral(" K01 "));
        dialog.save();
    });
    w->changeCard();
    EXPECT_EQ(shown, (QStringList{"王芳", "500.00元", "120分"}));
    // The count and position are unchanged while the number is new, so the row was updated in
    // place and the user keeps their spot in the list.
    EXPECT_EQ(w->CDS->recordCount(), rows);
    EXPECT_EQ(w->CDS->recNo(), at);
    EXPECT_EQ(w->CDS->fieldByName(u"Member_ID").asString(), "K01");
    EXPECT_EQ(serverText(QStringLiteral("select Member_Name from Member where Member_ID='K01'")), "王芳");
    EXPECT_EQ(serverText(QStringLiteral("select count(*) from Member where Member_ID='M01'")), "0");
}

TEST_F(client_MemberList, ACardTypeChangeIsLoggedAndAnEmptyChoiceRefused)
{
    auto w = fullList();
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M01")));
    ModalRun::setHandlerFor(QStringLiteral("F_Member_Type"), [](QDialog& d) {
        auto& dialog = static_cast<TF_Member_Type&>(d);
        // The dialog opens on the member's present type, which the log line later names as the old
        // one.
        EXPECT_EQ(dialog.ComboBox1->currentText(), "金卡");
        dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->findText(QStringLiteral("银卡")));
        dialog.save();
    });
    w->changeCardType();
    EXPECT_EQ(w->CDS->fieldByName(u"Member_Card_Type").asString(), "银卡");
    EXPECT_EQ(serverText(QStringLiteral("select Member_Card_Type from Member where Member_ID='M01'")),
              "银卡");
    EXPECT_EQ(logLines(), "修改会员卡类型：由[金卡]修改成[银卡]");

    // A type no longer active is not in the list: nothing is chosen, and nothing is saved.
    exec(QStringLiteral("update Member set Member_Card_Type='旧卡' where Member_ID='M05'"));
    // Reloads the list so that the row carries the type just written by SQL, which is what the
    // dialog starts from.
    ASSERT_TRUE(w->queryStatus(-1));
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M05")));
    MessageBox::clearRecords();
    ModalRun::setHandlerFor(QStringLiteral("F_Member_Type"), [](QDialog& d) {
        auto& dialog = static_cast<TF_Member_Type&>(d);
        dialog.save();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // The refused save leaves the dialog open, so the handler has to end it before
        // changeCardType can return.
        d.reject();
    });
    w->changeCardType();
    EXPECT_EQ(messageTexts(), QStringList{"请选择新的会员卡类型！"});
    EXPECT_EQ(serverText(QStringLiteral("select Member_Card_Type from Member where Member_ID='M05'")),
              "旧卡");
    EXPECT_EQ(w->CDS->fieldByName(u"Member_Card_Type").asString(), "旧卡");
}

TEST_F(client_MemberList, DeleteRemovesASettledRowAndKeepsOneWithMoney)
{
    auto w = fullList();
    const int rows = w->CDS->recordCount();
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M01")));
    MessageBox::setNextAnswer(MessageBox::Button::Yes);
    // The question is answered with Yes here as well, so what keeps the row is the balance of
    // 500.00 and not the operator.
    w->remove();
    EXPECT_EQ(w->CDS->recordCount(), rows) << "M01 holds 500.00";
    EXPECT_EQ(serverText(QStringLiteral("select count(*) from Member where Member_ID='M01'")), "1");
    // M06 has a balance of 0 and can go, although 200 is recorded as spent: past spending does not
    // hold a member back.
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M06")));
    MessageBox::setNextAnswer(MessageBox::Button::Yes);
    w->remove();
    EXPECT_EQ(w->CDS->recordCount(), rows - 1);
    EXPECT_FALSE(w->CDS->locate(u"Member_ID", QStringLiteral("M06")));
    EXPECT_EQ(serverText(QStringLiteral("select count(*) from Member where Member_ID='M06'")), "0");
}

TEST_F(client_MemberList, ThePackagePanelFollowsTheRow)
{
    // Package_lx tells what S_id refers to, 0 for a service and 1 for a product, so the panel has
    // to take its names from two tables.
    exec(
        {QStringLiteral("insert into Services (S_ID,S_Name,S_Price,Services_lb) values ('S1','洁面',100,'')"),
         QStringLiteral("insert into Product (P_ID,P_Name,P_S_Price,Product_lb) values ('P1','面霜',80,'')"),
         QStringLiteral(
             "insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx) "
             "values ('M01','S1',10,50,4,0)"),
         QStringLiteral(
             "insert into Member_Package (Member_ID,S_id,Package_CS,Package_DJ,Package_SYCS,Package_lx) "
             "values ('M01','P1',2,60,1,1)")});
    auto w = list();
    ASSERT_TRUE(w->query());
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M01")));
    w->togglePackages();
    EXPECT_TRUE(w->N_ShowPackages->isChecked());
    EXPECT_EQ(w->Label_Package->text(), "会员[王芳]可用的服务项目或产品");
    EXPECT_EQ(columnOf(*w->CDS_Package, "s_name"), (QStringList{"洁面", "面霜"}));
    // Counts the uses left, not those bought: 4 × 50 + 1 × 60 = 260.
    EXPECT_EQ(w->DBGridEh2->footerText(w->DBGridEh2->findColumn(QStringLiteral("ZJE"))), "260.00");
    // Moving to another row refills the open panel without a further call; M05 has no packages, so
    // it empties.
    ASSERT_TRUE(w->CDS->locate(u"Member_ID", QStringLiteral("M05")));
    EXPECT_TRUE(w->CDS_Package->isEmpty());
    w->togglePackages();
    EXPECT_FALSE(w->N_ShowPackages->isChecked());
}

} // namespace
