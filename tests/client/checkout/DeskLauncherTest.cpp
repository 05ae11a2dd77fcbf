/*
 * Runs the checkout desk's launcher buttons against a fresh server and checks which window opens,
 * what it is given and what the desk shows afterwards. A test usually shows a member, queues a
 * handler for the next modal dialog, presses the button or calls the launcher, and then reads the
 * recorded dialogs, the message boxes, the desk's labels and the server's rows. The handler must
 * be queued before the press, because it answers the dialog while the launcher is still running.
 * Windows without a dialog here are watched through the hooks in deskWindows(). User rights, the
 * user name and those hooks are global state that a test sets for itself.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/checkout/DeskLaunchers.h"
#include "client/checkout/TF_Consumption.h"
#include "client/core/DM.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/members/TF_Member_Card_Money.h"
#include "client/members/TF_Member_Card_Money_TF.h"
#include "client/payments/TF_sf.h"
#include "platform/ui/MoneyEdit.h"
#include "tests/fixtures/MemberQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace zd::test;

namespace {

// Keeps the order of the records, so comparing with a one-element list proves both which dialog
// ran and that no second one followed.
QStringList modalClasses()
{
    QStringList out;
    for (const zd::ModalRun::Record& r : zd::ModalRun::records())
        out << r.className;
    return out;
}

// What the desk set up in the editor it opened.
struct EditorSeen
{
    // answerEditor fills this struct by position, so the order of the fields must match its
    // initialiser list.
    QString title;
    QString number;
    QString name;
    bool numberEditable = true;
    bool receiptBox = false;
    // These three start as true while the tests expect false, so a handler that never ran cannot
    // pass for a correct editor.
    bool keepAddingShown = true;
    bool keepAddingTicked = true;
    bool cardPageShown = true;
};

// Answers the next modal run, which must be the member editor: records it, lets `fill` change
// it, then saves without receipts (or closes it when `fill` is empty).
void answerEditor(EditorSeen* seen, std::function<void(TF_Member_Basic_Add&)> fill)
{
    // The handler keeps its own copy of `fill` but a bare pointer to `seen`. The EditorSeen, and
    // whatever `fill` captured by reference, must live until the dialog has run.
    zd::ModalRun::setNextHandler([seen, fill](QDialog& d) {
        auto* editor = qobject_cast<TF_Member_Basic_Add*>(&d);
        if (!editor) {
            // Rejecting comes first because FAIL returns from the lambda at once, and the wrong
            // dialog would otherwise get no answer.
            d.reject();
            FAIL() << "the member editor, not " << d.metaObject()->className();
        }
        *seen = {editor->windowTitle(),          editor->Edit1->text(),
                 editor->Edit2->text(),          editor->Edit1->isEnabled(),
                 !editor->CheckBox5->isHidden(), !editor->CheckBox4->isHidden(),
                 editor->CheckBox4->isChecked(), editor->PageControl1->isTabVisible(1)};
        if (!fill) {
            editor->reject();
            return;
        }
        fill(*editor);
        editor->CheckBox5->setChecked(false);
        editor->save();
    });
}

} // namespace

class client_DeskLaunchers : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        Str_Member = memberQueryText();
        exec(memberFixture());
        desk = std::make_unique<TF_Consumption>();
        desk->resize(1100, 600);
        desk->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.get()));
        // Cleared last, so that messages and dialogs from building and showing the desk do not
        // count in the test.
        zd::MessageBox::clearRecords();
        zd::ModalRun::clearRecords();
    }
    void TearDown() override
    {
        // The desk goes before the parameters are reset and the base fixture is torn down. Left to
        // the fixture's destructor it would outlive both, since TearDown runs earlier.
        desk.reset();
        resetSysParameters();
        FreshServerTest::TearDown();
    }

    // Brings a member onto the desk through the desk's own search. Modal records are cleared at
    // the end, but message records are not, so a test that counts messages after a second call
    // clears them itself.
    void show(const char* memberId)
    {
        FuzzySelect = true;
        desk->AdvEdit1->setText(QString::fromUtf8(memberId));
        desk->SpeedButton2Click();
        // A failed ASSERT leaves this helper, not the calling test, which then runs on with the
        // wrong member shown.
        ASSERT_EQ(desk->Label2->text(), memberId);
        zd::ModalRun::clearRecords();
    }
    QString nameShown() const { return desk->valueLabels.at(1)->text(); }

    std::unique_ptr<TF_Consumption> desk;
};

TEST_F(client_DeskLaunchers, EachButtonAsksForItsOwnRight)
{
    // The first character is the right to add and the second the right to modify: "0111" refuses
    // adding but lets modify through, and "1011" does the reverse. An empty rights string still
    // opens the editor.
    const struct
    {
        bool modify;
        const char* rights;
        bool opens;
    } cases[] = {
        {false, "0111", false}, {false, "1011", true}, {false, "", true},
        {true, "1011", false},  {true, "0111", true},
    };
    show("M01");
    U_Name = QStringLiteral("clerk");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modify ? "modify " : "add ") + c.rights);
        Qx[Rights::M_Consume] = QString::fromLatin1(c.rights);
        zd::ModalRun::clearRecords();
        EditorSeen seen;
        // An empty `fill` makes answerEditor close the editor unsaved. In the refused case the
        // handler rejects whatever comes, and the class name is checked afterwards.
        if (c.opens)
            answerEditor(&seen, {});
        else
            zd::ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
        (c.modify ? desk->SpeedButton6 : desk->SpeedButton5)->click();
        EXPECT_EQ(modalClasses(), QStringList{c.opens ? "TF_Member_Basic_Add" : "TF_Popedom"});
        // In a refused round answerEditor was not used, so `seen` holds just its defaults.
        if (c.opens) {
            EXPECT_EQ(seen.title, c.modify ? "修改会员" : "添加会员");
        }
        EXPECT_EQ(desk->Label2->text(), "M01") << "a closed or refused editor leaves the member shown";
        // Zero means the queued handler was used up, and nothing is left over to answer the next
        // round's dialog.
        EXPECT_EQ(zd::ModalRun::pendingHandlers(), 0);
    }
}

TEST_F(client_DeskLaunchers, ModifyWithoutAMemberDoesNothing)
{
    U_Name = QStringLiteral("clerk");
    // With full rights the editor could open and with none the rights dialog could. Silence in
    // both rounds shows that the missing member is noticed before the right is asked.
    for (const char* rights : {"1111", "0000"}) {
        SCOPED_TRACE(rights);
        Qx[Rights::M_Consume] = QString::fromLatin1(rights);
        desk->SpeedButton8Click();
        desk->SpeedButton6->click();
        EXPECT_TRUE(zd::ModalRun::records().isEmpty()) << modalClasses().join(',').toStdString();
        EXPECT_TRUE(zd::MessageBox::records().isEmpty()) << messageTexts().join('\n').toStdString();
    }
}

TEST_F(client_DeskLaunchers, AnAddedMemberIsOpenedByItsTrimmedNumber)
{
    // A null printKey leaves the print settings at 0. The receipt box is expected for CheckBox1 to
    // CheckBox3 but not for CheckBox4. The first number has spaces to be trimmed, and it and its
    // name contain an apostrophe that must survive the SQL.
    const struct
    {
        const char* printKey;
        const char* number;
        const char* name;
        bool receiptBox;
    } cases[] = {
        {nullptr, " K'01 ", "新会员 O'Neil", false}, {"CheckBox1", "K02", "周杰", true},
        {"CheckBox2", "K03", "钱多多", true},        {"CheckBox3", "K04", "孙丽", true},
        {"CheckBox4", "K05", "李雷", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The settings file is shared by the rounds. Without this reset the 1 written for K02
        // would still show the receipt box in the K05 round, which expects none.
        for (int key = 1; key <= 6; ++key)
            home->write("Sys_Setup.ini", "Print", "CheckBox" + QString::number(key), "0");
        if (c.printKey)
            home->write("Sys_Setup.ini", "Print", c.printKey, "1");
        zd::ModalRun::clearRecords();
        EditorSeen seen;
        answerEditor(&seen, [&c](TF_Member_Basic_Add& e) {
            e.Edit1->setText(QString::fromUtf8(c.number));
            e.Edit2->setText(QString::fromUtf8(c.name));
            e.ComboBox3->setCurrentIndex(e.ComboBox3->findText("金卡"));
            e.cardTypeChosen();
        });
        desk->SpeedButton5->click();
        EXPECT_EQ(seen.title, "添加会员");
        EXPECT_TRUE(seen.numberEditable);
        EXPECT_EQ(seen.receiptBox, c.receiptBox);
        EXPECT_FALSE(seen.keepAddingShown);
        EXPECT_FALSE(seen.keepAddingTicked);
        // " K'01 " must come back as "K'01", both on the label and in the record the desk opened.
        const QString number = QString::fromUtf8(c.number).trimmed();
        EXPECT_EQ(desk->Label2->text(), number) << messageTexts().join('\n').toStdString();
        EXPECT_EQ(nameShown(), QString::fromUtf8(c.name));
        EXPECT_EQ(desk->valueLabels.at(3)->text(), "金卡");
        // fieldByName reads the current record, so there has to be exactly one before its number
        // proves anything.
        ASSERT_EQ(DM->CDS_Select_Hyxx->recordCount(), 1);
        EXPECT_EQ(DM->CDS_Select_Hyxx->fieldByName(u"Member_ID").asString(), number);
    }
    // The six members of the fixture plus the five added above.
    EXPECT_EQ(serverText("select count(*) from Member"), "11");
}

TEST_F(client_DeskLaunchers, AModifiedMemberIsReadAgainAndShown)
{
    home->write("Sys_Setup.ini", "Print", "CheckBox3", "1");
    // A disabled member can be changed too: the editor is where his status is set.
    const struct
    {
        // The second new name contains an apostrophe, which must reach the server unharmed.
        const char* id;
        const char* newName;
    } cases[] = {{"M01", "王小芳"}, {"M02", "Lily O'Chen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        show(c.id);
        // Changed elsewhere after the desk showed him: the editor gets the stored row.
        exec(QStringLiteral("update Member set Member_Name='别处改过' where Member_ID='") + c.id + "'");
        EditorSeen seen;
        answerEditor(&seen, [&c](TF_Member_Basic_Add& e) { e.Edit2->setText(QString::fromUtf8(c.newName)); });
        desk->SpeedButton6->click();
        EXPECT_EQ(seen.title, "修改会员");
        EXPECT_EQ(seen.number, c.id);
        EXPECT_EQ(seen.name, "别处改过");
        EXPECT_FALSE(seen.numberEditable);
        EXPECT_TRUE(seen.receiptBox);
        EXPECT_FALSE(seen.keepAddingShown);
        EXPECT_FALSE(seen.cardPageShown);
        EXPECT_EQ(desk->Label2->text(), c.id) << messageTexts().join('\n').toStdString();
        EXPECT_EQ(nameShown(), QString::fromUtf8(c.newName));
        // The label could merely repeat what was typed, so the stored row is read as well.
        EXPECT_EQ(serverText(QStringLiteral("select Member_Name from Member where Member_ID='") + c.id + "'"),
                  QString::fromUtf8(c.newName));
    }

    // Closed without saving, the panel is left as it was.
    exec(QStringLiteral("update Member set Member_Name='又改过' where Member_ID='M02'"));
    // M02 is still shown from the last round. The editor reads the name now stored, while the
    // panel keeps the one it had, because a closed editor triggers no rereading.
    EditorSeen seen;
    answerEditor(&seen, {});
    desk->SpeedButton6->click();
    EXPECT_EQ(seen.name, "又改过");
    EXPECT_EQ(nameShown(), "Lily O'Chen");
    // Still the six members of the fixture: saving changed rows and inserted none.
    EXPECT_EQ(serverText("select count(*) from Member"), "6");
}

namespace {

// The tender dialog confirmed with what it proposes.
void confirmTender()
{
    // The handler answers the very next modal run, so this must be called directly before the save
    // that opens the tender dialog.
    zd::ModalRun::setNextHandler([](QDialog& shown) {
        auto* tender = qobject_cast<TF_sf*>(&shown);
        ASSERT_NE(tender, nullptr) << "the tender dialog, not " << shown.metaObject()->className();
        tender->confirm();
    });
}

} // namespace

TEST_F(client_DeskLaunchers, EachHistoryLauncherAsksForItsRightFirst)
{
    QStringList opened;
    // The hooks capture `opened` by reference, yet the object behind deskWindows() outlives this
    // test. It is therefore emptied at the end, or a later launch would write to a dead list.
    DeskWindows& w = deskWindows();
    w.buyPackages = [&](QWidget*, const PackageMoneyFacts& m, zd::Currency*) {
        opened << "buy:" + m.balanceText;
        return false;
    };
    w.refundPackages = [&](QWidget*, const PackageMoneyFacts&, const zd::ClientDataSet&, zd::Currency*) {
        opened << "refund";
        return false;
    };
    w.editReminder = [&](QWidget*, const ReminderFacts& r) {
        opened << "remind:" + r.balanceText;
        return false;
    };
    const struct
    {
        void (*launch)(TF_Consumption&);
        // Counted from 1, so right 13 is the character at index 12.
        int right;
        const char* window; // a modal class or what the hook saw
    } cases[] = {
        {Button10Click, 13, "TF_Member_Card_Money"}, {Button11Click, 14, "TF_Member_Card_Money_TF"},
        {Button12Click, 10, "buy:500.00"},           {Button13Click, 11, "refund"},
        {Button14Click, 15, "TF_Integral_Add"},      {Button15Click, 16, "TF_Integral_Dec"},
        {Button19Click, 17, "remind:500.00元"},
    };
    show("M01");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        for (const bool allowed : {false, true}) {
            U_Name = QStringLiteral("clerk");
            // One right is taken away and the other seventeen stay. A launcher that asked for a
            // different right would open its window in the refused round and fail.
            QString rights(18, u'1');
            if (!allowed)
                rights[c.right - 1] = u'0';
            Qx[Rights::M_Consume] = rights;
            opened.clear();
            zd::ModalRun::clearRecords();
            zd::ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
            c.launch(*desk);
            const QList<zd::ModalRun::Record> runs = zd::ModalRun::records();
            if (!allowed) {
                ASSERT_EQ(runs.size(), 1);
                EXPECT_EQ(runs.first().className, "TF_Popedom");
                EXPECT_TRUE(opened.isEmpty());
                // A refused round ends here: the rights dialog was the one modal run and no hook
                // was called.
                continue;
            }
            const QString window = QString::fromUtf8(c.window);
            if (window.startsWith(u"TF_")) {
                ASSERT_EQ(runs.size(), 1);
                EXPECT_EQ(runs.first().className, window);
            } else {
                // A hook opens no dialog, so the handler queued above is still waiting. Left
                // there, it would answer a dialog of a later round.
                zd::ModalRun::clearHandlers();
                EXPECT_EQ(opened, QStringList{window});
            }
        }
    }
    // A disabled member gets the status message before any right is asked.
    show("M02");
    // With every right denied, asking for one would record a TF_Popedom, so an empty record list
    // proves that the status check comes first.
    Qx[Rights::M_Consume] = QString(18, u'0');
    zd::MessageBox::clearRecords();
    Button10Click(*desk);
    EXPECT_EQ(messageTexts(), QStringList{"该会员已被禁用或到期，请重新选择！"});
    EXPECT_TRUE(zd::ModalRun::records().isEmpty());
    deskWindows() = {};
}

TEST_F(client_DeskLaunchers, RechargeAndRefundMoveTheBalanceReadBeforeThem)
{
    show("M01");
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageHyjk);
    // Another desk recharged meanwhile: the window starts from the balance on the server.
    exec(QStringLiteral("update Member set Member_Money=600 where Member_ID='M01'"));
    zd::Currency shown;
    zd::ModalRun::setNextHandler([&shown](QDialog& d) {
        auto* recharge = qobject_cast<TF_Member_Card_Money*>(&d);
        ASSERT_TRUE(recharge);
        recharge->AdvEdit1->setText(QStringLiteral("200"));
        // The handler for the recharge window is already in use at this point, so the next one can
        // be queued from inside it for the dialog that save() opens.
        confirmTender();
        recharge->save();
    });
    Button10Click(*desk);
    // 600 on the server plus 200 gives 800. Starting from the 500 the desk had read would give
    // 700.
    EXPECT_EQ(desk->valueLabels.at(5)->text(), QStringLiteral("800.00元"));
    EXPECT_EQ(desk->CDS_Hyqk->recordCount(), 1) << "the payments were reloaded";
    EXPECT_EQ(serverText("select Member_Money from Member where Member_ID='M01'"), "800");

    zd::ModalRun::setNextHandler([](QDialog& d) {
        auto* refund = qobject_cast<TF_Member_Card_Money_TF*>(&d);
        ASSERT_TRUE(refund);
        refund->AdvEdit1->setText(QStringLiteral("150"));
        confirmTender();
        refund->save();
    });
    Button11Click(*desk);
    // 800 less 150. The refund adds a payment record of its own, so the list grows to two.
    EXPECT_EQ(desk->valueLabels.at(5)->text(), QStringLiteral("650.00元"));
    EXPECT_EQ(desk->CDS_Hyqk->recordCount(), 2);

    // A cancelled window leaves the label alone.
    exec(QStringLiteral("update Member set Member_Money=1 where Member_ID='M01'"));
    zd::ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
    Button10Click(*desk);
    // The server now holds 1, so a reread after the cancelled window would show 1.00元 here.
    EXPECT_EQ(desk->valueLabels.at(5)->text(), QStringLiteral("650.00元"));
}

TEST_F(client_DeskLaunchers, RepaymentNeedsARowOfThePageAndADebt)
{
    int runs = 0;
    deskWindows().repayDebt = [&runs](QWidget*, const DebtFacts& m, const zd::ClientDataSet& debts) {
        ++runs;
        // The account row and the member both carry 100 due and 70 paid, which leaves 30.
        EXPECT_EQ(m.debtText, QStringLiteral("30.00元"));
        EXPECT_EQ(debts.recordCount(), 1);
        EXPECT_FALSE(debts.fieldByName(u"hkzt").asBoolean());
        return false;
    };
    exec({QStringLiteral(
              "insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,DJ_ID,Consumption_ZT) values "
              "('M01','2026-03-01 10:00:00',100,70,0,'B1',2)"),
          QStringLiteral("update Member set Member_YS=100,Member_SS=70 where Member_ID='M01'")});
    show("M01");
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageHyjk);
    // The inserted row belongs to the consumption page, so the payments page has no current record
    // and the launcher stays silent.
    SpeedButton16Click(*desk);
    EXPECT_EQ(runs, 0) << "no payment record, nothing happens";
    EXPECT_TRUE(zd::MessageBox::records().isEmpty());
    desk->PageControl1->setCurrentIndex(TF_Consumption::PageHyxf);
    SpeedButton11Click(*desk);
    EXPECT_EQ(runs, 1);
    exec(QStringLiteral("insert into Member_Account (Member_ID,Date_Time,YS,SS,YH,BZ,Consumption_ZT) values "
                        "('M01','2026-03-02 10:00:00',100,100,0,'储值卡交费;',1)"));
    // The row was inserted behind the desk's back, so the page has to be reloaded. It is fully
    // paid, 100 of 100, which turns the earlier silence into the message about no debt.
    desk->Open_hyqk();
    SpeedButton16Click(*desk);
    EXPECT_EQ(messageTexts(), QStringList{"该会员没有欠款不能回款！"});
    EXPECT_EQ(zd::MessageBox::records().first().caption, "系统信息");
    deskWindows() = {};
}
