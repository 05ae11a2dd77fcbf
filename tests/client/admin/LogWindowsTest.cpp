/*
 * Drives the log, initialisation and upgrade windows against a fresh server. Rows are written
 * behind the client's back, the windows are worked through clicks and keys, and the outcome is
 * read from their datasets, the recorded message boxes or the database itself. The tests change
 * global state such as U_Name and Qx, and some checks depend on what an earlier step left there.
 */
#include "tests/client/ClientTestSupport.h"

#include "client/admin/TF_Log.h"
#include "client/admin/TF_SET_UpdateDB.h"
#include "client/admin/TF_Set_Initialization.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace zd::test;
using zd::MessageBox;

namespace {

QString today()
{
    // Uses zd::Clock, as the checks on the date pickers do, so seeded rows and opened windows
    // agree on the day.
    return zd::Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

class client_AdminLog : public FreshServerTest
{
protected:
    // Writes straight into the server's database file, so no client rights are needed. The
    // argument fills the System column; left empty, lina has no system rights.
    void addLina(const char* systemRights = "")
    {
        zd::test::DirectDb(databaseFileOf(*server))
            .exec(
                QStringLiteral("INSERT INTO Users (id, U_Name, U_Pass, Chain_ID, Chain_Name, System) VALUES "
                               "('00009', 'lina', '', '01', '总店', '%1')")
                    .arg(QString::fromLatin1(systemRights)));
    }

    void SetUp() override
    {
        FreshServerTest::SetUp();
        // After the base set-up, so that boxes or answers left from it cannot be taken for the
        // test's own.
        MessageBox::clearRecords();
        MessageBox::clearAnswers();
    }

    // The operator lina; log rows of today by two operators and one of 2020.
    void seedLog()
    {
        addLina();
        const QString t = today();
        // Two rows of today, one per operator, and an old one of lina's: three in all, of which a
        // query for today finds two.
        exec({"insert into Sys_Log (U_Name,rq,nr,Chain_ID) values ('admin','" + t + " 09:00:00','登录','01')",
              "insert into Sys_Log (U_Name,rq,nr,Chain_ID) values ('lina','" + t + " 10:00:00','收银','01')",
              "insert into Sys_Log (U_Name,rq,nr,Chain_ID) values ('lina','2020-01-01 10:00:00','旧','01')"});
    }
};

TEST_F(client_AdminLog, TheLogWindowOpensOnTodayForEveryOperator)
{
    TF_Log w;
    EXPECT_EQ(w.windowTitle(), "查看日志");
    EXPECT_EQ(w.PageControl1->tabText(0), "操作日志");
    EXPECT_EQ(w.PageControl1->tabText(1), "公众号推送日志");
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    for (QDateEdit* d : {w.DateTimePicker1, w.DateTimePicker2, w.DateTimePicker3})
        EXPECT_EQ(d->date(), zd::Clock::now().date()) << d->objectName().toStdString();
    EXPECT_EQ(w.ComboBox1->itemText(0), "所有操作员");
    EXPECT_EQ(w.ComboBox1->currentIndex(), 0);
    // At least 1, because index 0 is the entry for all operators. A name that is not found would
    // give -1.
    EXPECT_GE(w.ComboBox1->findText("admin"), 1);
    EXPECT_EQ(w.StatusBar1->text(), "  F2-删除日志 Esc-退出");
    EXPECT_TRUE(w.Memo1->isReadOnly());
}

TEST_F(client_AdminLog, AQueryTakesTheDaysBothInclusiveAndTheOperator)
{
    seedLog();
    TF_Log w;
    const QDate t = zd::Clock::now().date();
    struct Case
    {
        const char* what;
        QDate from, to;
        const char* name; // nullptr: 所有操作员
        int rows;
    };
    // The rows of today carry times of 09:00 and 10:00, so finding both with from and to on the
    // same day shows that the end day counts in full. A reversed range gives an open dataset with
    // no rows.
    const Case cases[] = {
        {"today, everybody", t, t, nullptr, 2},
        {"today, lina", t, t, "lina", 1},
        {"since 2020", QDate(2020, 1, 1), t, nullptr, 3},
        {"from after to", t, t.addDays(-1), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.DateTimePicker1->setDate(c.from);
        w.DateTimePicker2->setDate(c.to);
        w.ComboBox1->setCurrentIndex(c.name ? w.ComboBox1->findText(QString::fromUtf8(c.name)) : 0);
        // findText() gives -1 for a name not in the list, so this catches a missing lina before
        // the query runs.
        ASSERT_GE(w.ComboBox1->currentIndex(), 0);
        w.BitBtn1->click();
        ASSERT_TRUE(w.CDS->active());
        EXPECT_EQ(w.CDS->recordCount(), c.rows);
    }
    // Enter in the operator list queries too.
    w.DateTimePicker1->setDate(t);
    w.DateTimePicker2->setDate(t);
    w.ComboBox1->setCurrentIndex(0);
    // The last case left no rows, so a count of 2 can only come from a new query.
    QTest::keyClick(w.ComboBox1, Qt::Key_Return);
    EXPECT_EQ(w.CDS->recordCount(), 2);
}

TEST_F(client_AdminLog, ClearingLeavesOneRowByTheOperatorWhoClearedIt)
{
    seedLog();
    TF_Log w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.BitBtn1->click();
    ASSERT_EQ(w.CDS->recordCount(), 2);

    // No: nothing goes.
    QTest::keyClick(&w, Qt::Key_F2);
    ASSERT_FALSE(MessageBox::records().isEmpty());
    const MessageBox::Record asked = MessageBox::records().last();
    EXPECT_EQ(asked.caption, "系统提示");
    EXPECT_EQ(asked.text, "是否要删除所有日志吗?");
    EXPECT_EQ(asked.icon, MessageBox::Icon::Question);
    EXPECT_EQ(asked.defaultButton, MessageBox::No);
    EXPECT_EQ(serverText("select count(*) from Sys_Log"), "3");

    // Without right System 7 the question is not even asked.
    MessageBox::clearRecords();
    // The seventh digit is the 0. The name has to change too: further down Qx still lacks this
    // right, yet clearing works once U_Name is admin again.
    Qx[Rights::System] = QStringLiteral("111111011");
    U_Name = QStringLiteral("anna");
    // Emptied so that the single record expected below is the one from this click.
    zd::ModalRun::clearRecords();
    w.BitBtn2->click();
    EXPECT_TRUE(MessageBox::records().isEmpty());
    ASSERT_EQ(zd::ModalRun::records().size(), 1);
    EXPECT_EQ(zd::ModalRun::records()[0].objectName, "TF_Popedom");
    EXPECT_EQ(serverText("select count(*) from Sys_Log"), "3");
    U_Name = QStringLiteral("admin");

    // Has to be queued before the key press, because the question is asked and answered within it.
    MessageBox::setNextAnswer(MessageBox::Yes);
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_FALSE(w.CDS->active()) << "the grid's dataset is closed";
    // Clearing closed the dataset, so the log is queried again. The one row found is the entry
    // written about the clearing itself.
    w.BitBtn1->click();
    ASSERT_EQ(w.CDS->recordCount(), 1);
    EXPECT_EQ(w.CDS->record(0).asString(u"nr"), "清除所有日志");
    EXPECT_EQ(w.CDS->record(0).asString(u"U_Name"), "admin");
}

TEST_F(client_AdminLog, TheWeChatLogShowsTheDaysTextAndNothingForAnEmptyDay)
{
    zd::test::DirectDb(databaseFileOf(*server))
        .exec("INSERT INTO srv_wechat_log (Date_Time, Log_Text) VALUES ('" + today() +
              " 08:00:00', '推送成功：M1'), ('2020-01-01 08:00:00', '旧')");
    TF_Log w;
    w.BitBtn4->click();
    // Time and text are joined by a blank, and the row of 2020 is left out.
    EXPECT_EQ(w.Memo1->toPlainText(), today() + " 08:00:00 推送成功：M1");
    w.DateTimePicker3->setDate(QDate(2021, 3, 3));
    // The memo still holds the text of the first day, so an empty one shows that it was replaced.
    // An empty day is not reported with a message.
    w.BitBtn4->click();
    EXPECT_EQ(w.Memo1->toPlainText(), "");
    EXPECT_TRUE(MessageBox::records().isEmpty());
}

TEST_F(client_AdminLog, ClearingKindOneWithItsPickersOffStillSendsTodayTwice)
{
    TF_Set_Initialization w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "系统初始化");
    EXPECT_TRUE(w.RadioButton1->isChecked());
    struct Case
    {
        QRadioButton* button;
        int zt;
        bool pickers;
    };
    // Starts with the third button because the first is already checked, which makes each click a
    // real change. Ending on the first leaves kind 1 selected for the request and the clearing
    // below.
    for (const Case& c : {Case{w.RadioButton3, 3, true}, Case{w.RadioButton4, 4, false},
                          Case{w.RadioButton2, 2, false}, Case{w.RadioButton1, 1, false}}) {
        SCOPED_TRACE(c.zt);
        c.button->click();
        EXPECT_EQ(w.request().zt, c.zt);
        EXPECT_EQ(w.DateTimePicker1->isEnabled(), c.pickers);
        EXPECT_EQ(w.DateTimePicker2->isEnabled(), c.pickers);
    }
    // The pickers are disabled at this point, yet the request still carries both dates.
    EXPECT_EQ(w.request().rq1, today());
    EXPECT_EQ(w.request().rq2, today());

    // A second user, so that the count of 1 at the end proves that clearing removed a row.
    addLina();
    w.Button1->click();
    ASSERT_FALSE(MessageBox::records().isEmpty());
    // Only the beginning is compared, since the text goes on with where the backup was put.
    EXPECT_TRUE(MessageBox::records().last().text.startsWith("初始化数据库完成！\n清除前的数据库已备份为："))
        << MessageBox::records().last().text.toStdString();
    EXPECT_EQ(MessageBox::records().last().caption, "系统信息");
    EXPECT_FALSE(w.isVisible()) << "closed after success";
    EXPECT_EQ(serverText("select count(*) from Users"), "1");
}

TEST_F(client_AdminLog, ARefusedClearingKeepsTheWindowAndTheUpgradeStaysOpen)
{
    // All nine system rights are granted, so the refusal below depends on the operator's name and
    // not on a missing right.
    addLina("111111111");
    ASSERT_TRUE(logIn(QStringLiteral("lina")));
    TF_Set_Initialization w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.RadioButton2->click();
    w.Button1->click();
    ASSERT_FALSE(MessageBox::records().isEmpty());
    EXPECT_EQ(MessageBox::records().last().text, "服务器返回提示！只有系统管理员admin才能初始化数据库！");
    // A refusal leaves the window open, whereas a successful clearing closes it.
    EXPECT_TRUE(w.isVisible());

    TF_SET_UpdateDB u;
    u.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&u));
    EXPECT_EQ(u.windowTitle(), "升级数据库");
    u.Button1->click();
    EXPECT_TRUE(MessageBox::records().last().text.startsWith("升级数据库完成！\n"))
        << MessageBox::records().last().text.toStdString();
    // Here the window stays open even after success, unlike the initialisation window.
    EXPECT_TRUE(u.isVisible());
}
