/*
 * Runs the member registration form and the recharge and refund dialogs against a fresh test
 * server, and checks the records they send, the balances and payments stored, and how the focus
 * moves. A save that has money to settle opens the modal tender dialog and waits for it, so a test
 * arms an answer before it triggers the save. The message and dialog logs and the receipt hooks
 * are global: set-up empties the logs and tear-down resets the hooks. Member rows must be in place
 * before the registration form opens, because it works out its proposed number from them.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/core/U_Print.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/members/TF_Member_Card_Money.h"
#include "client/members/TF_Member_Card_Money_TF.h"
#include "client/payments/TF_sf.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/NumberEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zd::test;

namespace {

// The tender dialog answered with its preset cash, or cancelled; what it was asked for lands in
// `asked`.
void answerTender(bool confirm, zd::Currency* asked = nullptr)
{
    // The handler runs while the save waits on the dialog, so the variable behind `asked` must
    // live until the save returns. A dialog of another class fails the assertion, which leaves
    // only the handler.
    zd::ModalRun::setNextHandler([confirm, asked](QDialog& shown) {
        auto* tender = qobject_cast<TF_sf*>(&shown);
        ASSERT_NE(tender, nullptr) << "the tender dialog";
        if (asked)
            *asked = tender->AdvEdit3->value();
        if (confirm)
            tender->confirm();
        else
            tender->reject();
    });
}

int tenderRuns()
{
    // Counts the tenders opened since the log was last emptied, cancelled ones included.
    int n = 0;
    for (const zd::ModalRun::Record& r : zd::ModalRun::records())
        n += r.className == QLatin1String("TF_sf");
    return n;
}

} // namespace

class client_MemberRecord : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        // A card type whose credit and price differ: 1000 is credited for 800 paid, so a mix-up of
        // the two shows in the amounts checked.
        exec(u8("insert into Card_Type (id,Card_Name,Card_Money,Card_Price,Services_DZL,Product_DZL,Card_zt) "
                "values ('09','钻石卡',1000,800,0.8,0.9,0)"));
        // Both logs outlive a test, and the tests count their entries.
        zd::MessageBox::clearRecords();
        zd::ModalRun::clearRecords();
    }
    void TearDown() override
    {
        // A test's receipt lambdas hold references to its local variables, which are gone by now,
        // so the hooks are replaced with an empty set.
        receipt58Routines() = Receipt58Routines();
        FreshServerTest::TearDown();
    }

    std::unique_ptr<TF_Member_Basic_Add> editor()
    {
        auto w = std::make_unique<TF_Member_Basic_Add>();
        w->show();
        w->activateWindow();
        // EXPECT, since ASSERT returns without a value and cannot be used in a function that
        // returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    void chooseCard(TF_Member_Basic_Add& w)
    {
        w.ComboBox3->setCurrentIndex(w.ComboBox3->findText(u8("钻石卡")));
        // Setting the index in code does not emit the combo's activated signal, so the step that
        // follows an operator's choice is called directly. It fills in the sale price, the credit
        // and the discount label.
        w.cardTypeChosen();
    }
    int scalarInt(const QString& sql)
    {
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(sql, ds)) << sql.toStdString();
        // -1 stands for no row, which cannot be mistaken for a count or a zero.
        return ds.isEmpty() ? -1 : int(ds.field(0).asInteger());
    }
    zd::Currency scalarMoney(const QString& sql)
    {
        zd::ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(sql, ds)) << sql.toStdString();
        return ds.isEmpty() ? zd::Currency(-1) : ds.field(0).asCurrency();
    }
    int members() { return scalarInt(u8("select count(*) from Member")); }
    // The refund of the fixture's member M01, shown, with the balance its opener read.
    std::unique_ptr<TF_Member_Card_Money_TF> refundOfM01(zd::Currency balance)
    {
        auto refund = std::make_unique<TF_Member_Card_Money_TF>();
        refund->setMember(u8("M01"), u8("王芳"), zd::Currency(300), balance);
        refund->setBalance(balance);
        refund->show();
        refund->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(refund.get()));
        return refund;
    }
};

TEST_F(client_MemberRecord, TheNextNumberIsTheLargestAllDigitNumberPlusOne)
{
    // The numbers are compared by value, not as text: as text 99999 would beat 100000, and 7 would
    // beat 00008. Numbers with a letter are skipped, so 00042 and A9 give 00043. Short results are
    // filled with zeros to five digits, and longer ones such as 123457 are kept whole. An empty
    // table starts at 00001, but a table with only A1 gives no proposal.
    const struct
    {
        const char* ids; // inserted before, comma-separated
        const char* proposal;
    } cases[] = {
        {"", "00001"}, {"00099", "00100"},   {"99999,100000", "100001"}, {"00042,A9", "00043"},
        {"A1", ""},    {"123456", "123457"}, {"7,00008", "00009"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids);
        // Each case needs its rows in place before the form opens, which is when the number is
        // proposed.
        exec(u8("delete from Member"));
        for (const QString& id : u8(c.ids).split(u',', Qt::SkipEmptyParts))
            exec(u8("insert into Member (Member_ID,Member_Name) values (") + QuotedStr(id) + u8(",'x')"));
        auto w = editor();
        EXPECT_EQ(w->Edit1->text(), u8(c.proposal));
    }
}

TEST_F(client_MemberRecord, TheChecksStopInOrderWithTheFocusAndNothingSent)
{
    // Each case cures one more fault than the one before. The first has a blank number, a blank
    // name, differing passwords and no card type, yet only the number is reported. Blanks around a
    // value do not count: two spaces are no number, and " 12 " agrees with 12, so the last case
    // gets past the passwords to the card type.
    const struct
    {
        const char* what;
        const char* number;
        const char* name;
        const char* pass;
        const char* confirm;
        bool cardType;
        const char* message;
        const char* focus;
    } cases[] = {
        {"no number", "  ", "", "1", "2", false, "会员卡号不能为空！", "Edit1"},
        {"no name", "00001", " ", "1", "2", false, "会员姓名不能为空！", "Edit2"},
        {"passwords differ", "00001", "王芳", " 12 ", "13", false, "两次输入的消费密码不一致，请重新输入！",
         "Edit5"},
        {"no card type", "00001", "王芳", " 12 ", "12", false, "请选择会员卡类型！", "ComboBox3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zd::MessageBox::clearRecords();
        auto w = editor();
        w->Edit1->setText(u8(c.number));
        w->Edit2->setText(u8(c.name));
        w->Edit5->setText(u8(c.pass));
        w->Edit6->setText(u8(c.confirm));
        if (c.cardType)
            chooseCard(*w);
        // Edit4 is no case's target, so the focus found afterwards was moved there by the check.
        w->Edit4->setFocus();
        QTest::keyClick(w.get(), Qt::Key_F5);
        ASSERT_EQ(zd::MessageBox::records().size(), 1);
        EXPECT_EQ(zd::MessageBox::records().at(0).text, u8(c.message));
        EXPECT_EQ(zd::MessageBox::records().at(0).caption, u8("错误"));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.focus));
        // The field with the fault is on the page in front, where the operator can see it.
        EXPECT_TRUE(QApplication::focusWidget()->isVisible());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(members(), 0);
    EXPECT_EQ(tenderRuns(), 0);
}

TEST_F(client_MemberRecord, ACancelledTenderKeepsTheWindowAndSendsNothing)
{
    auto w = editor();
    w->Edit2->setText(u8("王芳"));
    w->Edit2->setFocus();
    chooseCard(*w);
    EXPECT_EQ(w->Edit13->value(), zd::Currency(800));
    EXPECT_EQ(w->Edit12->value(), zd::Currency(1000));
    EXPECT_EQ(w->Label_Fwzk->text(), u8("0.8折"));
    // The sale price takes the focus, its text selected for a price typed over it.
    EXPECT_TRUE(w->Edit13->hasFocus());
    EXPECT_EQ(w->Edit13->selectedText(), w->Edit13->text());
    zd::Currency asked;
    answerTender(false, &asked);
    w->save();
    // The tender asks for the price of 800, not for the credit of 1000.
    EXPECT_EQ(asked, zd::Currency(800));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->result(), 0);
    EXPECT_EQ(members(), 0);
    EXPECT_EQ(w->Edit2->text(), u8("王芳"));

    // The next save asks again and registers.
    answerTender(true);
    w->save();
    EXPECT_EQ(w->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(tenderRuns(), 2);
    // The credit becomes the balance, while the payment record holds what was paid.
    EXPECT_EQ(scalarMoney(u8("select Member_Money from Member where Member_ID='00001'")), zd::Currency(1000));
    EXPECT_EQ(scalarMoney(u8("select SS from Member_Account_FKJL where Member_ID='00001'")),
              zd::Currency(800));
}

TEST_F(client_MemberRecord, ReceiptsComeInOrderAndTheFormClearsForTheNext)
{
    QStringList calls;
    Receipt58Routines& raw = receipt58Routines();
    // The hooks stand in for the printing and note each receipt as a line, so one comparison
    // checks order, amounts and row count.
    raw.hyxx = [&](const QString& id, const zd::ClientDataSet& rows) {
        calls << u8("hyxx ") + id + u8(" ") + QString::number(rows.recordCount());
    };
    raw.czk = [&](const THycz& r) { calls << u8("czk ") + r.czje.toString() + u8(" ") + r.bz; };
    raw.tcjf = [&](const THycz_Tcjf& r, const zd::ClientDataSet&) {
        calls << u8("tcjf ") + r.jfje.toString() + u8(" ") + r.tcje.toString();
    };
    for (int kind = 1; kind <= 3; ++kind) {
        home->write("Sys_Setup.ini", "Print", "CheckBox" + QString::number(kind), "1");
        home->write("Sys_Setup.ini", "Print", "AdvComboBox" + QString::number(kind), "3");
    }

    auto w = editor();
    w->CheckBox5->setVisible(true);
    // Ticked, CheckBox4 keeps the form open after a save; the tests that leave it alone see the
    // form close as Accepted.
    w->CheckBox4->setChecked(true);
    w->Edit2->setText(u8("王芳"));
    w->Edit_ID->setText(u8("ID-77"));
    w->CheckBox3->setChecked(true);
    w->Edit11->setText(u8("oWx1"));
    chooseCard(*w);
    zd::ClientDataSet& rows = w->packageRows();
    // Two rows of 5 times at 20, so 100 each and 200 together.
    for (int i = 0; i < 2; ++i) {
        rows.append();
        rows.fieldByName(u"S_ID").setAsString(u8("S0") + QString::number(i));
        rows.fieldByName(u"S_Name").setAsString(u8("补水"));
        rows.fieldByName(u"Package_CS").setAsInteger(5);
        rows.fieldByName(u"Package_DJ").setAsFloat(20);
        rows.fieldByName(u"ZJE").setAsFloat(100);
        rows.fieldByName(u"Package_LX").setAsInteger(0);
        rows.fieldByName(u"Lx").setAsString(u8("服务"));
        rows.post();
    }
    w->Edit14->setValue(150);
    zd::Currency asked;
    answerTender(true, &asked);
    w->save();
    // The card at 800 and the 150 paid for the packages go through one tender. The package receipt
    // then names both the 150 paid and the 200 the rows are worth.
    EXPECT_EQ(asked, zd::Currency(950));
    EXPECT_EQ(calls, QStringList({u8("hyxx 00001 2"), u8("czk 800 添加会员时交费"), u8("tcjf 150 200")}));
    EXPECT_EQ(scalarInt(u8("select count(*) from Member_Package where Member_ID='00001'")), 2);

    // Kept open for the next member, without the last one's card inner number and binding.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Edit1->text(), u8("00002"));
    EXPECT_TRUE(w->Edit2->text().isEmpty());
    EXPECT_TRUE(w->Edit_ID->text().isEmpty());
    EXPECT_FALSE(w->CheckBox3->isChecked());
    EXPECT_TRUE(w->Edit11->text().isEmpty());
    EXPECT_EQ(w->packageRows().recordCount(), 0);

    // Unticked, nothing is printed.
    calls.clear();
    w->CheckBox5->setChecked(false);
    w->Edit2->setText(u8("李四"));
    // A price of 0 with no packages leaves nothing to collect, so no tender answer is armed. The
    // card type is not chosen again either: the save passes its check only if the cleared form
    // keeps one.
    w->Edit13->setValue(0);
    w->save();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(members(), 2);
}

TEST_F(client_MemberRecord, AModificationSendsTheImportedBirthdayAndNoPassword)
{
    exec(memberFixture());
    // This birthday has no year. The date picker needs one and shows 2000, a leap year, which
    // leaves room for 02-29; the record must go back as 05-20 and not gain that year.
    exec(u8("update Member set Member_Birthday='05-20',Member_Birthday_zt=1 where Member_ID='M02'"));
    zd::ClientDataSet row;
    ASSERT_TRUE(Select_SQL(u8("select * from Member where Member_ID='M02'"), row));
    auto w = editor();
    w->setUpModification(row);
    EXPECT_EQ(w->windowTitle(), u8("修改会员"));
    EXPECT_FALSE(w->isNewMember());
    EXPECT_TRUE(w->Edit5->text().isEmpty());
    // Both password fields must mask what is typed. They are cleared again because the save is to
    // send an empty password when the operator enters none.
    for (QLineEdit* pass : {w->Edit5, w->Edit6}) {
        pass->setText(u8("a1"));
        EXPECT_EQ(pass->displayText(), u8("**")) << pass->objectName().toStdString();
        pass->clear();
    }
    EXPECT_EQ(w->DateTimePicker1->date(), QDate(2000, 5, 20));
    w->Edit4->setText(u8("13911112222"));
    w->save();
    ASSERT_EQ(w->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(w->record().fieldByName(u"hysr").asString(), u8("05-20"));
    EXPECT_EQ(w->record().fieldByName(u"srzt").asInteger(), 1);
    EXPECT_TRUE(w->record().fieldByName(u"Member_Pass").asString().isEmpty());
    // M02 is a disabled member, and the edit of a phone number must leave that status alone.
    EXPECT_EQ(
        scalarInt(u8("select count(*) from Member where Member_ID='M02' and Member_Birthday='05-20' and "
                     "Member_Tel='13911112222' and Member_zt=1")),
        1);
    EXPECT_EQ(tenderRuns(), 0);
}

TEST_F(client_MemberRecord, RechargeAndRefundDialogsSendWhatTheOperatorSaw)
{
    exec(memberFixture());
    TF_Member_Card_Money recharge;
    recharge.setMember(u8("M01"), u8("王芳"), zd::Currency(300), zd::Currency(500));
    recharge.show();
    // Entering the credit copies it into the amount charged, so the credit has to come first; the
    // charge can then be lowered to 1000 without changing the credit.
    recharge.AdvEdit1->setText(u8("1200"));
    EXPECT_EQ(recharge.AdvEdit2->value(), zd::Currency(1200));
    recharge.AdvEdit2->setValue(1000);
    recharge.AdvEdit3->setText(u8("活动"));
    zd::Currency asked;
    answerTender(true, &asked);
    recharge.save();
    ASSERT_EQ(recharge.result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(asked, zd::Currency(1000));
    EXPECT_EQ(recharge.header().fieldByName(u"Member_Money").asCurrency(), zd::Currency(1200));
    EXPECT_EQ(recharge.header().fieldByName(u"Czk_Sj").asCurrency(), zd::Currency(1000));
    EXPECT_EQ(recharge.header().fieldByName(u"NR").asString(),
              u8("卡内存入：1200.00 ;实际收费：1000.00;活动"));
    // The old balance of 500 plus the credit of 1200; the 1000 charged plays no part.
    EXPECT_EQ(scalarMoney(u8("select Member_Money from Member where Member_ID='M01'")), zd::Currency(1700));

    // One cent over the balance is refused here; the balance itself goes.
    for (const auto& [amount, passes] :
         {std::pair{zd::Currency::fromRaw(17000100), false}, std::pair{zd::Currency(1700), true}}) {
        // Raw values count ten-thousandths, so 17000100 is 1700.01. The refused amount comes
        // first, because the accepted one empties the balance.
        SCOPED_TRACE(amount.toString().toStdString());
        zd::MessageBox::clearRecords();
        TF_Member_Card_Money_TF refund;
        refund.setMember(u8("M01"), u8("王芳"), zd::Currency(300), zd::Currency(1700));
        refund.setBalance(zd::Currency(1700));
        refund.show();
        refund.AdvEdit1->setText(amount.toString());
        // The amount paid back follows the amount deducted until someone changes it.
        EXPECT_EQ(refund.AdvEdit4->value(), amount);
        if (passes)
            answerTender(true, &asked);
        const int tendersBefore = tenderRuns();
        refund.save();
        if (!passes) {
            EXPECT_EQ(messageTexts(), QStringList{u8(kRefundTooLarge)});
            EXPECT_EQ(tenderRuns(), tendersBefore);
            EXPECT_NE(refund.result(), QDialog::Accepted);
            continue;
        }
        ASSERT_EQ(refund.result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
        EXPECT_EQ(asked, zd::Currency(1700));
    }
    EXPECT_TRUE(scalarMoney(u8("select Member_Money from Member where Member_ID='M01'")).isZero());
}

TEST_F(client_MemberRecord, TheCommissionFilterMatchesNumberNameOrInitials)
{
    // C03 has Staff_zt 1 and is left out of the list, so its initials ww find nobody.
    exec(QStringList{u8("insert into Staff (Staff_ID,Staff_Name,Staff_Name_Code,Staff_zt,Chain_ID) values "
                        "('A01','张三','zs',0,'01')"),
                     u8("insert into Staff (Staff_ID,Staff_Name,Staff_Name_Code,Staff_zt,Chain_ID) values "
                        "('B02','李四','ls',0,'01')"),
                     u8("insert into Staff (Staff_ID,Staff_Name,Staff_Name_Code,Staff_zt,Chain_ID) values "
                        "('C03','王五','ww',1,'01')")});
    TF_Member_Card_Money recharge;
    // A later part of the name is enough for a match, and the case of the initials does not
    // matter. A % is an ordinary character here; as a wildcard it would bring back everyone.
    const struct
    {
        const char* text;
        QStringList names;
    } cases[] = {
        {"", {u8("张三"), u8("李四")}},
        {"ZS", {u8("张三")}},
        {"B0", {u8("李四")}},
        {"四", {u8("李四")}},
        {"%", {}},
        {"ww", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        recharge.AdvEdit4->setText(u8(c.text));
        QStringList shown;
        for (int i = 0; i < recharge.ClientDataSet1->recordCount(); ++i)
            shown << recharge.ClientDataSet1->record(i).asString(u"ygmc");
        EXPECT_EQ(sorted(shown), sorted(c.names));
    }
}

TEST_F(client_MemberRecord, TheCommissionPanelHidesWhenTheFocusLeavesIt)
{
    exec(u8("insert into Staff (Staff_ID,Staff_Name,Staff_Name_Code,Staff_zt,Chain_ID) values "
            "('A01','张三','zs',0,'01')"));
    TF_Member_Card_Money recharge;
    recharge.show();
    recharge.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&recharge));
    // Opening the panel must also move the focus into it: the panel hides when the focus leaves,
    // which cannot happen before it has been inside.
    recharge.BitBtn3->click();
    EXPECT_TRUE(recharge.Panel1->isVisible());
    EXPECT_TRUE(recharge.AdvEdit4->hasFocus());
    // Moving about inside the panel keeps it.
    recharge.DBGridEh1->view()->setFocus();
    EXPECT_TRUE(recharge.Panel1->isVisible());
    recharge.AdvEdit1->setFocus();
    EXPECT_FALSE(recharge.Panel1->isVisible());

    // The close button hides it too.
    recharge.BitBtn3->click();
    ASSERT_TRUE(recharge.Panel1->isVisible());
    recharge.Panel1->findChild<QPushButton*>(QStringLiteral("SpeedButton1"))->click();
    EXPECT_FALSE(recharge.Panel1->isVisible());
}

TEST_F(client_MemberRecord, EnterMovesThroughTheFieldsInTheirOrder)
{
    exec(memberFixture());
    zd::ClientDataSet member;
    ASSERT_TRUE(Select_SQL(u8("select * from Member where Member_ID='M01'"), member));
    // Edit3 is left out when a member is modified, so ComboBox1 leads to Edit4, and Edit6 ends the
    // walk instead of going on to Edit7.
    const struct
    {
        bool modify;
        const char* from;
        const char* to; // empty: Enter leaves the focus where it is
    } cases[] = {
        {false, "Edit1", "Edit2"}, {false, "Edit2", "ComboBox1"}, {false, "ComboBox1", "Edit3"},
        {false, "Edit3", "Edit4"}, {false, "Edit4", "Edit5"},     {false, "Edit5", "Edit6"},
        {false, "Edit6", "Edit7"}, {false, "Edit13", "Edit12"},   {false, "Edit8", "Edit9"},
        {false, "Edit9", "Edit4"}, {true, "ComboBox1", "Edit4"},  {true, "Edit6", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modify ? "modify " : "new ") + c.from);
        auto w = editor();
        if (c.modify)
            w->setUpModification(member);
        auto* from = w->findChild<QWidget*>(QLatin1String(c.from));
        ASSERT_NE(from, nullptr);
        // A field on a page that is not in front cannot take the focus.
        w->PageControl1->setCurrentIndex(TF_Member_Basic_Add::PageCard);
        from->setFocus();
        ASSERT_TRUE(from->hasFocus());
        QTest::keyClick(from, Qt::Key_Return);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(*c.to ? c.to : c.from));
        // Typing replaces what the field holds ("0", "0.00"), as after Tab.
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit && *c.to) {
            EXPECT_EQ(edit->selectedText(), edit->text());
        }
        EXPECT_TRUE(zd::MessageBox::records().isEmpty()) << "Enter saves nothing";
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->result(), 0);
        EXPECT_EQ(members(), 6);
    }
}

TEST_F(client_MemberRecord, TheReferrerIsPickedFromUsableMembersAndSentOnlyWhilePicked)
{
    exec(memberFixture());
    auto w = editor();
    w->Edit7->setFocus();
    // Several rows: Enter goes into the list, Enter there picks.
    QTest::keyClicks(w->Edit7, u8("O'Neil"));
    ASSERT_TRUE(w->Panel_Jsr->isVisible());
    EXPECT_EQ(w->DBGridEh_Jsr->dataSet()->recordCount(), 3);
    QTest::keyClick(w->Edit7, Qt::Key_Down);
    QTest::keyClick(w->Edit7, Qt::Key_Return);
    ASSERT_TRUE(w->DBGridEh_Jsr->view()->hasFocus());
    QTest::keyClick(w->DBGridEh_Jsr->view(), Qt::Key_Return);
    EXPECT_FALSE(w->Panel_Jsr->isVisible());
    EXPECT_EQ(w->Edit7->text(), u8("O'Neil 50 xyA"));
    // Writing the name into Edit7 must not count as typing, or the pick would be dropped the
    // moment it is made.
    EXPECT_EQ(w->Jsr_kh, u8("M05"));
    EXPECT_TRUE(w->Edit8->hasFocus());
    EXPECT_EQ(w->Edit8->selectedText(), w->Edit8->text());

    // Disabled and expired members are no referrers; one row is picked by Enter at once.
    w->Edit7->clear();
    w->Edit7->setFocus();
    QTest::keyClicks(w->Edit7, u8("M0"));
    // M0 is part of all six numbers; M02 is disabled and M03 has expired.
    EXPECT_EQ(sorted(columnOf(*w->DBGridEh_Jsr->dataSet(), "Member_ID")),
              QStringList({u8("M01"), u8("M04"), u8("M05"), u8("M06")}));
    w->Edit7->clear();
    // wf are the initials of M01 and match one row, so the first Enter picks it without a stop in
    // the list.
    QTest::keyClicks(w->Edit7, u8("wf"));
    QTest::keyClick(w->Edit7, Qt::Key_Return);
    EXPECT_EQ(w->Jsr_kh, u8("M01"));
    EXPECT_EQ(w->Edit7->text(), u8("王芳"));

    // Typing after the pick drops it: the record carries no referrer, whatever the reward.
    w->Edit1->setText(u8("00100"));
    w->Edit2->setText(u8("新会员"));
    w->Edit13->setValue(0);
    w->Edit8->setValue(10);
    w->Edit7->setFocus();
    // One key is enough: the text no longer stands for the member picked, so that member's number
    // must not be sent.
    QTest::keyClick(w->Edit7, Qt::Key_Backspace);
    w->Panel_Jsr->hide();
    // Only the selection is set, without cardTypeChosen, so the price of 0 is meant to stand and
    // no tender answer is armed.
    w->ComboBox3->setCurrentIndex(w->ComboBox3->findText(u8("金卡")));
    w->save();
    ASSERT_EQ(w->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_TRUE(w->record().fieldByName(u"jsr_id").asString().isEmpty());
    EXPECT_TRUE(w->record().fieldByName(u"jsr_name").asString().isEmpty());
    // A reward of 10 was entered in Edit8, but without a referrer it is sent as 0.
    EXPECT_EQ(w->record().fieldByName(u"jsr_jf").asInteger(), 0);
}

TEST_F(client_MemberRecord, TheRefundWalksToItsRemarkBeforeEnterRefunds)
{
    exec(memberFixture());
    const auto dialog = refundOfM01(zd::Currency(500));
    TF_Member_Card_Money_TF& refund = *dialog;
    refund.AdvEdit1->setFocus();
    refund.AdvEdit1->setText(u8("100"));
    QTest::keyClick(refund.AdvEdit1, Qt::Key_Return);
    EXPECT_TRUE(refund.AdvEdit4->hasFocus());
    QTest::keyClick(refund.AdvEdit4, Qt::Key_Return);
    EXPECT_TRUE(refund.AdvEdit3->hasFocus());
    EXPECT_EQ(tenderRuns(), 0) << "nothing refunded before the remark";
    // The read-only balance hands the focus back to the amount deducted.
    refund.AdvEdit2->setFocus();
    EXPECT_TRUE(refund.AdvEdit1->hasFocus());

    refund.AdvEdit3->setFocus();
    refund.AdvEdit3->setText(u8("退卡"));
    // Armed only now, since neither Enter before this one may open a tender.
    answerTender(true);
    QTest::keyClick(refund.AdvEdit3, Qt::Key_Return);
    EXPECT_EQ(tenderRuns(), 1);
    ASSERT_EQ(refund.result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(refund.header().fieldByName(u"bz").asString(), u8("储值退费;退卡"));
    EXPECT_EQ(scalarMoney(u8("select Member_Money from Member where Member_ID='M01'")), zd::Currency(400));
}

// A clerk types at once: each window opens on its first field with its text selected.
TEST_F(client_MemberRecord, EachWindowOpensReadyForTheFirstField)
{
    exec(memberFixture());
    // The fixture's numbers all begin with M, so 00041 is the only one counted and the form
    // proposes 00042.
    exec(u8("insert into Member (Member_ID,Member_Name) values ('00041','x')"));
    const auto opened = [](QDialog& w) -> QLineEdit* {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    };
    {
        TF_Member_Card_Money recharge;
        QLineEdit* first = opened(recharge);
        ASSERT_EQ(first, recharge.AdvEdit1);
        // With the old text selected, the typed digits replace it; otherwise they would be mixed
        // with the amount already there.
        QTest::keyClicks(first, "100");
        EXPECT_EQ(recharge.AdvEdit1->value(), zd::Currency(100));
        EXPECT_EQ(recharge.AdvEdit2->value(), zd::Currency(100));
    }
    {
        TF_Member_Card_Money_TF refund;
        refund.setBalance(zd::Currency(500));
        QLineEdit* first = opened(refund);
        ASSERT_EQ(first, refund.AdvEdit1);
        QTest::keyClicks(first, "100");
        // 500 less the 100 typed: the remaining balance follows the amount deducted.
        EXPECT_EQ(refund.AdvEdit2->value(), zd::Currency(400));
    }
    {
        auto w = std::make_unique<TF_Member_Basic_Add>();
        QLineEdit* first = opened(*w);
        ASSERT_EQ(first, w->Edit1);
        EXPECT_EQ(first->text(), u8("00042"));
        QTest::keyClicks(first, "00077");
        EXPECT_EQ(w->Edit1->text(), u8("00077"));
    }
    {
        zd::ClientDataSet member;
        ASSERT_TRUE(Select_SQL(u8("select * from Member where Member_ID='M01'"), member));
        auto w = std::make_unique<TF_Member_Basic_Add>();
        w->setUpModification(member);
        EXPECT_EQ(opened(*w), w->Edit2);
    }
}

TEST_F(client_MemberRecord, ARefundPayingNothingBackStillGoesThroughTheTender)
{
    exec(memberFixture());
    const auto dialog = refundOfM01(zd::Currency(500));
    TF_Member_Card_Money_TF& refund = *dialog;
    refund.AdvEdit1->setText(u8("100"));
    // Comes after AdvEdit1, whose change copies its amount into AdvEdit4.
    refund.AdvEdit4->setValue(0);
    // Starts at -1, so a zero below can only come from the tender.
    zd::Currency asked(-1);
    answerTender(true, &asked);
    refund.save();
    ASSERT_EQ(refund.result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(tenderRuns(), 1);
    EXPECT_TRUE(asked.isZero());
    EXPECT_EQ(scalarMoney(u8("select Member_Money from Member where Member_ID='M01'")), zd::Currency(400));
    // scalarMoney gives -1 for no row, so a zero also proves that the payment was recorded.
    EXPECT_TRUE(
        scalarMoney(u8("select SS from Member_Account_FKJL where Member_ID='M01' and Fk_zt=4")).isZero());

    // Nothing deducted: no tender at all.
    const auto nothing = refundOfM01(zd::Currency(400));
    // What opens the tender is the amount deducted, not the amount paid back: 100 deducted with 0
    // paid opened it above, while nothing deducted goes straight to Accepted and the count stays
    // at 1.
    nothing->save();
    EXPECT_EQ(nothing->result(), QDialog::Accepted) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(tenderRuns(), 1);
}
