/*
 * Drives the member query window as an operator would, ticking conditions, filling their editors
 * and clicking the query button, and checks which members come back from a freshly seeded test
 * server. One helper builds a window around the fixture's single dataset and a pinned date;
 * another clicks the button and reduces the rows to a sorted list of numbers. Because the dataset
 * is shared, the table-driven tests close it before each case, so that neither rows nor an open
 * state carry over. Other tests cover refused birthdays, the reset of unticked conditions, the
 * locale and a failing query.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/members/TF_M_Query.h"
#include "tests/fixtures/MemberQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>

using namespace zd::test;

namespace {

const QString kBadBirthday = QStringLiteral("请输入正确的会员生日！");

} // namespace

class client_MemberQuery : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        Chain_ID = QStringLiteral("01");
        exec(memberFixture());
    }
    void TearDown() override
    {
        // One test switches the process-wide default locale to German, so it goes back to C here,
        // where it is also reached after a failed assertion.
        QLocale::setDefault(QLocale::c());
        FreshServerTest::TearDown();
    }

    std::unique_ptr<TF_M_Query> builder(bool ownBranch = false)
    {
        auto window = std::make_unique<TF_M_Query>();
        window->T_SQL_Str = QString::fromUtf8(kMemberListQuery);
        // The window keeps a plain pointer to the fixture's dataset, so it must be gone before the
        // fixture is; the tests hold it in a local unique_ptr.
        window->CDS = &result;
        window->OwnBranchOnly = ownBranch;
        // A fixed day in a leap year keeps the date defaults and the 02-29 rule independent of the
        // clock.
        window->setToday(QDate(2024, 6, 15));
        return window;
    }

    // "查询" on the window; the member numbers it brought back, sorted and joined with ",".
    std::string run(TF_M_Query& window)
    {
        window.BitBtn1->click();
        // The rows are read straight after the click, and sorting makes the comparison independent
        // of their order.
        return sorted(columnOf(result, "Member_ID")).join(u',').toStdString();
    }

    zd::ClientDataSet result;
};

TEST_F(client_MemberQuery, EachConditionFindsItsMembers)
{
    using Setup = std::function<void(TF_M_Query&)>;
    const struct
    {
        const char* label;
        Setup setup;
        const char* expected;
    } cases[] = {
        {"card number contains, any case",
         [](TF_M_Query& w) {
             w.CheckBox1->setChecked(true);
             w.Edit1->setText("m04");
         },
         "M04"},
        {"name contains",
         [](TF_M_Query& w) {
             w.CheckBox2->setChecked(true);
             w.Edit2->setText("lily");
         },
         "M02"},
        {"card type",
         [](TF_M_Query& w) {
             w.CheckBox3->setChecked(true);
             w.ComboBox1->setCurrentText("金卡");
         },
         "M01,M03"},
        {"phone contains",
         [](TF_M_Query& w) {
             w.CheckBox4->setChecked(true);
             w.Edit3->setText("139");
         },
         "M03"},
        {"balance at least 100.5",
         [](TF_M_Query& w) {
             w.CheckBox5->setChecked(true);
             w.ComboBox2->setCurrentText(">=");
             w.Edit4->setText("100.5");
         },
         "M01,M03"},
        {"consumption below 100",
         [](TF_M_Query& w) {
             w.CheckBox6->setChecked(true);
             w.ComboBox3->setCurrentText("<");
             w.Edit5->setText("100");
         },
         "M02,M04"},
        {"points above 50",
         [](TF_M_Query& w) {
             w.CheckBox7->setChecked(true);
             w.ComboBox4->setCurrentText(">");
             w.Edit6->setText("50");
         },
         "M01,M04"},
        {"points not 0",
         [](TF_M_Query& w) {
             w.CheckBox7->setChecked(true);
             w.ComboBox4->setCurrentText("<>");
             // Together with the case above this places M03: its points are not 0 yet not above
             // 50, so only <> finds it.
             w.Edit6->setText("0");
         },
         "M01,M03,M04"},
        {"status disabled",
         [](TF_M_Query& w) {
             w.CheckBox8->setChecked(true);
             w.ComboBox5->setCurrentIndex(1);
         },
         "M02"},
        {"birthday from 03-01 to 06-30, by the last five characters",
         [](TF_M_Query& w) {
             // SpinBox1 and 2 are the start month and day, SpinBox3 and 4 the end. Only the mm-dd
             // tail of the stored birthday counts.
             w.CheckBox9->setChecked(true);
             w.SpinBox1->setValue(3);
             w.SpinBox2->setValue(1);
             w.SpinBox3->setValue(6);
             w.SpinBox4->setValue(30);
         },
         "M01,M02"},
        {"expiry within 2025",
         [](TF_M_Query& w) {
             w.CheckBox10->setChecked(true);
             w.DateEdit1->setDate(QDate(2025, 1, 1));
             w.DateEdit2->setDate(QDate(2025, 12, 31));
         },
         "M01"},
        {"joined from 02-29 to 03-10, both days whole",
         [](TF_M_Query& w) {
             w.CheckBox11->setChecked(true);
             w.DateEdit3->setDate(QDate(2024, 2, 29));
             w.DateEdit4->setDate(QDate(2024, 3, 10));
         },
         "M02,M04"},
        {"consultant",
         [](TF_M_Query& w) {
             w.CheckBox12->setChecked(true);
             w.ComboBox6->setCurrentText("张三");
         },
         "M01,M04"},
        {"branch typed",
         [](TF_M_Query& w) {
             w.CheckBox13->setChecked(true);
             w.ComboBox7->setEditText("分店");
         },
         "M03,M04"},
        {"remark with a quote",
         [](TF_M_Query& w) {
             w.CheckBox14->setChecked(true);
             // The quote has to reach the server as data; left as it is inside a SQL literal it
             // would end the string early.
             w.Edit7->setText("O'Neil");
         },
         "M04"},
        {"name with a quote and LIKE wildcards finds exactly that member",
         [](TF_M_Query& w) {
             w.CheckBox2->setChecked(true);
             // Taken as wildcards, % would match " x", _ the y and [A] the A of M05's name, O'Neil
             // 50 xyA, and bring M05 back too. Expecting M04 alone proves that the characters are
             // compared literally.
             w.Edit2->setText("O'Neil 50%_[A]");
         },
         "M04"},
        {"two conditions together",
         [](TF_M_Query& w) {
             // The conditions are joined with AND: M01 belongs to the main branch but holds a gold
             // card, so it drops out.
             w.CheckBox3->setChecked(true);
             w.ComboBox1->setCurrentText("银卡");
             w.CheckBox13->setChecked(true);
             w.ComboBox7->setEditText("总店");
         },
         "M02,M05,M06"},
        {"no tick: every member", [](TF_M_Query&) {}, "M01,M02,M03,M04,M05,M06"},
        {"status ticked without a choice matches nothing",
         [](TF_M_Query& w) { w.CheckBox8->setChecked(true); }, ""},
        {"a birthday range over the year end matches nothing",
         [](TF_M_Query& w) {
             // The bounds compare as mm-dd, and no day is both at or after 12-20 and at or before
             // 01-10. The range is not split at the year end, and no message is shown.
             w.CheckBox9->setChecked(true);
             w.SpinBox1->setValue(12);
             w.SpinBox2->setValue(20);
             w.SpinBox3->setValue(1);
             w.SpinBox4->setValue(10);
         },
         ""},
        {"a condition ticked and unticked again counts for nothing",
         [](TF_M_Query& w) {
             w.CheckBox2->setChecked(true);
             w.Edit2->setText("lily");
             w.CheckBox2->setChecked(false);
         },
         "M01,M02,M03,M04,M05,M06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        result.close();
        auto window = builder();
        c.setup(*window);
        EXPECT_EQ(run(*window), c.expected);
        // A query that finds nothing is still a success: the window closes as Accepted without a
        // message, which tells it apart from a failed one.
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
    }
}

TEST_F(client_MemberQuery, OwnBranchFlagKeepsToTheOperatorsBranch)
{
    // With consumption below 100 the query alone finds M02 and M04; branch 02 holds M03 and M04,
    // so flag and condition together leave M04. With the flag off the operator's branch plays no
    // part.
    const struct
    {
        bool ownBranch;
        const char* branch;
        bool withCondition;
        const char* expected;
    } cases[] = {
        {false, "01", false, "M01,M02,M03,M04,M05,M06"},
        {true, "01", false, "M01,M02,M05,M06"},
        {true, "02", false, "M03,M04"},
        {true, "02", true, "M04"},
        {false, "02", true, "M02,M04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.branch) + (c.ownBranch ? " own branch" : " all branches"));
        Chain_ID = QString::fromLatin1(c.branch);
        result.close();
        auto window = builder(c.ownBranch);
        if (c.withCondition) {
            window->CheckBox6->setChecked(true);
            window->ComboBox3->setCurrentText("<");
            window->Edit5->setText("100");
        }
        EXPECT_EQ(run(*window), c.expected);
    }
}

// 02-29 is a day only in a year whose February has one, whatever year the birthdays carry.
TEST_F(client_MemberQuery, TheTwentyNinthOfFebruaryDependsOnTheCurrentYear)
{
    // 2024 is a leap year and 2025 is not; 2100 divides by 4 but also by 100 and not by 400, so it
    // has no 02-29 either.
    const struct
    {
        QDate today;
        bool accepted;
    } cases[] = {{QDate(2024, 6, 15), true}, {QDate(2025, 6, 15), false}, {QDate(2100, 1, 1), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        zd::MessageBox::clearRecords();
        result.close();
        auto window = builder();
        window->setToday(c.today);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->CheckBox9->setChecked(true);
        window->SpinBox1->setValue(2);
        window->SpinBox2->setValue(29);
        window->SpinBox3->setValue(2);
        window->SpinBox4->setValue(29);
        const std::string found = run(*window);
        if (c.accepted) {
            EXPECT_EQ(found, "M04");
            EXPECT_TRUE(messageTexts().isEmpty());
            EXPECT_FALSE(window->isVisible());
        } else {
            // The dataset was closed at the top of the loop; still inactive, it shows that the
            // check stopped the click before the server was asked.
            EXPECT_FALSE(result.active()) << "no query ran";
            ASSERT_EQ(zd::MessageBox::records().size(), 1);
            EXPECT_EQ(zd::MessageBox::records().first().caption, "错误");
            EXPECT_EQ(zd::MessageBox::records().first().text, kBadBirthday);
            EXPECT_TRUE(window->isVisible());
            // Both ends are wrong here, and the focus on the start month shows that the start is
            // checked first.
            EXPECT_EQ(window->focusWidget(), window->SpinBox1);
        }
    }
}

TEST_F(client_MemberQuery, AnInvalidEndOfTheBirthdayRangeFocusesItsMonth)
{
    auto window = builder();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->CheckBox9->setChecked(true);
    window->SpinBox3->setValue(4);
    // April has 30 days. The day box takes 31 all the same, and the pair is judged only on the
    // click; the untouched start must be valid, or the focus would go there.
    window->SpinBox4->setValue(31);
    window->BitBtn1->click();
    EXPECT_EQ(messageTexts(), QStringList{kBadBirthday});
    EXPECT_EQ(window->focusWidget(), window->SpinBox3);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(client_MemberQuery, TickingEnablesAndFocusesUntickingResets)
{
    auto window = builder();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->windowTitle(), "高级查询");
    EXPECT_EQ(window->ComboBox1->count(), 2) << "active card types";
    EXPECT_EQ(window->Card_id, QStringList({"01", "02"}));
    EXPECT_EQ(window->Chain_Str_id, QStringList({"01", "02"}));
    // The builder sets the date after construction, so setToday has to reach the date editors too.
    for (QDateEdit* d : {window->DateEdit1, window->DateEdit2, window->DateEdit3, window->DateEdit4})
        EXPECT_EQ(d->date(), QDate(2024, 6, 15)) << d->objectName().toStdString();

    EXPECT_FALSE(window->ComboBox2->isEnabled());
    EXPECT_FALSE(window->Edit4->isEnabled());
    window->CheckBox5->setChecked(true);
    EXPECT_TRUE(window->ComboBox2->isEnabled());
    EXPECT_TRUE(window->Edit4->isEnabled());
    EXPECT_EQ(window->focusWidget(), window->ComboBox2);
    window->ComboBox2->setCurrentIndex(3);
    window->Edit4->setText("12.5");
    window->CheckBox5->setChecked(false);
    EXPECT_FALSE(window->Edit4->isEnabled());
    EXPECT_EQ(window->ComboBox2->currentText(), "=");
    // Each kind of editor has its own cleared state: = for an operator, 0.00 for an amount, empty
    // for text, -1 for a choice and the pinned today for a date.
    EXPECT_EQ(window->Edit4->text(), "0.00");

    window->CheckBox2->setChecked(true);
    window->Edit2->setText("x");
    window->CheckBox2->setChecked(false);
    EXPECT_EQ(window->Edit2->text(), "");

    window->CheckBox8->setChecked(true);
    window->ComboBox5->setCurrentIndex(2);
    window->CheckBox8->setChecked(false);
    EXPECT_EQ(window->ComboBox5->currentIndex(), -1);

    window->CheckBox10->setChecked(true);
    window->DateEdit1->setDate(QDate(2020, 1, 1));
    window->CheckBox10->setChecked(false);
    EXPECT_EQ(window->DateEdit1->date(), QDate(2024, 6, 15));

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_FALSE(result.active()) << "Esc runs no query";
}

// Amounts travel as plain numbers whatever the machine writes numbers like.
TEST_F(client_MemberQuery, AmountsAreSentInTheCLocale)
{
    // German writes a decimal comma. An amount formatted by the default locale would put 100,49
    // into the SQL, so the window is built and run under German here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto window = builder();
    window->CheckBox5->setChecked(true);
    window->ComboBox2->setCurrentText(">");
    window->Edit4->setText("100.49");
    EXPECT_EQ(run(*window), "M01,M03");
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
}

TEST_F(client_MemberQuery, AFailedQueryStillClosesAndLeavesTheDataset)
{
    auto window = builder();
    // The dataset starts with one row from another query, so the end of the test can tell whether
    // the failure touched it.
    ASSERT_TRUE(Select_SQL(QStringLiteral("select Member_ID from Member where Member_ID='M01'"), result));
    window->T_SQL_Str = QStringLiteral("select Member_ID from NoSuchTable");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The server rejects the unknown table. Unlike a bad birthday, this closes the window, and
    // Rejected tells the caller that no new rows arrived.
    window->BitBtn1->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_EQ(columnOf(result, "Member_ID"), QStringList{"M01"});
    EXPECT_EQ(messageTexts().size(), 1) << "the call layer's message";
}
