/*
 * Tests the four dialogs in which the cashier enters a bill line: service, product, package
 * service and package product, together with the staff commission panel that three of them are
 * shown to share. A test gives a dialog its item with setItem, lets priceNewLine fetch the member
 * price where that matters, changes fields or sends keys, and then checks the field texts, the
 * commission rows and the dialog's result. Messages are recorded, not shown, so an answer to a
 * question must be queued before the call that asks it. User rights and the Fkcxs switch are
 * globals that must be set before the dialog or save that reads them.
 */
#include "BillFixture.h"

#include "client/checkout/LineEntry.h"
#include "client/checkout/StaffCommission.h"
#include "client/checkout/TF_Consumption_tccp.h"
#include "client/checkout/TF_Consumption_xfcp.h"
#include "client/checkout/TF_Consumption_xfhl.h"
#include "client/checkout/TF_Consumption_xftc.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/NumberEdit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using zd::Currency;
using zd::test::BillTest;
using zd::test::messageTexts;

namespace {

class client_LineDialogs : public BillTest
{
protected:
    // The staff member found by the text and picked, as the cashier does.
    static void pick(StaffCommission& staff, const char* text)
    {
        // Setting the text already runs the search and fills the result list; pickStaff then takes
        // the current row of that list. The text must therefore put the wanted employee first, as
        // a full number such as Y01 does.
        staff.AdvEditBtn1->setText(QString::fromUtf8(text));
        staff.pickStaff();
    }
    static QString rowText(const StaffCommission& staff, int row, const char* field)
    {
        // Rows count from 0 in the order in which the staff were added.
        return staff.CDS_Ygtc1->record(row).asString(QLatin1String(field));
    }
    static Currency rowMoney(const StaffCommission& staff, int row, const char* field)
    {
        return staff.CDS_Ygtc1->record(row).asCurrency(QLatin1String(field));
    }
};

// One pricing situation: who buys which item at which list price, and the texts the price, rate
// and promotion fields must then show. The expected values are texts because the two decimals are
// part of what is checked.
struct MemberPriceCase
{
    const char* name;
    bool walkIn;
    const char* card;
    const char* item;
    Currency list;
    const char* price;
    const char* rate;
    const char* promotion;
};

TEST_F(client_LineDialogs, TheServiceDialogOpensAtTheMemberPrice)
{
    // S2 appears with two list prices: 80 × 0.75 gives 60.00 and 100 × 0.75 gives 75.00, so the
    // factor must apply to the price passed to setItem. S1 would stay at 100.00 if its fixed price
    // of 68 were recomputed with the rate 1.00.
    const MemberPriceCase cases[] = {
        // A fixed price comes with the rate 1.00, which keeps the server's price.
        {"fixed price", false, "金卡", "S1", Currency(100), "68.00", "1.00",
         "按固定售价优惠，优惠售价为68元"},
        // Any other rate reprices from the list price the dialog was given.
        {"factor", false, "金卡", "S2", Currency(80), "60.00", "0.75", "按折扣率优惠，折扣率为0.75折"},
        {"factor on another list price", false, "金卡", "S2", Currency(100), "75.00", "0.75",
         "按折扣率优惠，折扣率为0.75折"},
        {"no discount scheme", false, "金卡", "S3", Currency(200), "200.00", "1.00", "不优惠"},
        {"card type factor", false, "金卡", "S3", Currency(200), "200.00", "1.00", "不优惠"},
        {"card type without scheme", false, "银卡", "S2", Currency(80), "80.00", "1.00", "无"},
        {"walk-in", true, "", "S1", Currency(100), "100.00", "1.00", ""},
    };
    for (const MemberPriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TF_Consumption_xfhl dialog;
        // The item comes before the pricing, because repricing starts from the list price stored
        // here.
        dialog.setItem(QString::fromLatin1(c.item), QStringLiteral("项目"), c.list);
        priceNewLine(dialog, c.walkIn, QString::fromUtf8(c.card), 1);
        EXPECT_EQ(dialog.AdvEdit6->text(), QString::fromLatin1(c.price));
        EXPECT_EQ(dialog.AdvEdit10->text(), QString::fromLatin1(c.rate));
        EXPECT_EQ(dialog.AdvEdit4->text(), QString::fromUtf8(c.promotion));
        // The list price stays on display undiscounted, whatever price was worked out beside it.
        EXPECT_EQ(dialog.AdvEdit3->text(), c.list.format2() + QStringLiteral("元"));
    }
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
}

TEST_F(client_LineDialogs, TheProductDialogUsesTheProductPriceAndTheCardFallback)
{
    TF_Consumption_xfcp dialog;
    dialog.setItem(QStringLiteral("P1"), QStringLiteral("洁面乳"), Currency(50));
    // 50 × 0.80 gives 40.00. The last argument is 2 for a product, where the service tests pass 1.
    // The promotion text stays 无 although a discount applies, since the rate comes from the card
    // and not from a promotion.
    priceNewLine(dialog, false, QStringLiteral("金卡"), 2);
    EXPECT_EQ(dialog.AdvEdit6->text(), QStringLiteral("40.00"));
    EXPECT_EQ(dialog.AdvEdit10->text(), QStringLiteral("0.80"));
    EXPECT_EQ(dialog.AdvEdit4->text(), QStringLiteral("无"));
}

TEST_F(client_LineDialogs, APriceTheServerRefusesOpensAtThePresets)
{
    TF_Consumption_xfhl dialog;
    dialog.setItem(QStringLiteral("NOPE"), QStringLiteral("项目"), Currency(100));
    // The refusal is reported in a message box, so its answer is queued before the price is asked
    // for.
    zd::MessageBox::setNextAnswer(zd::MessageBox::Ok);
    priceNewLine(dialog, false, QStringLiteral("金卡"), 1);
    // After a refusal the dialog shows price 0.00 and rate 1.00. It does not fall back to the list
    // price of 100.
    EXPECT_EQ(dialog.AdvEdit6->text(), QStringLiteral("0.00"));
    EXPECT_EQ(dialog.AdvEdit10->text(), QStringLiteral("1.00"));
    EXPECT_EQ(dialog.AdvEdit4->text(), QStringLiteral("无"));
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_EQ(messageTexts().at(0), QStringLiteral("服务器返回提示！该服务项目不存在！"));
}

TEST_F(client_LineDialogs, RateAndPriceFieldsOfTheServiceDialog)
{
    TF_Consumption_xfhl dialog;
    dialog.setItem(QStringLiteral("S3"), QStringLiteral("深层补水"), Currency(200));
    // Typing a rate recomputes the price from the list price: 200 × 0.85 = 170.00. The amount
    // equals the price because the quantity is still 1.
    dialog.AdvEdit10->setText(QStringLiteral("0.85"));
    EXPECT_EQ(dialog.AdvEdit6->text(), QStringLiteral("170.00"));
    EXPECT_EQ(dialog.AdvEdit8->text(), QStringLiteral("170.00"));
    // The dependency runs one way: a typed price leaves the rate at 0.85 and feeds the amount, so
    // quantity 3 then gives 3 × 150 = 450.00.
    dialog.AdvEdit6->setText(QStringLiteral("150"));
    EXPECT_EQ(dialog.AdvEdit10->text(), QStringLiteral("0.85"));
    dialog.AdvEdit7->setText(QStringLiteral("3"));
    EXPECT_EQ(dialog.AdvEdit8->text(), QStringLiteral("450.00"));

    // An empty quantity is saved as zero with an amount of 0.00, and the price is kept. The
    // package service dialog, by contrast, refuses an empty count.
    dialog.AdvEdit7->clear();
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.quantity(), Currency());
    EXPECT_EQ(dialog.AdvEdit8->text(), QStringLiteral("0.00"));
    EXPECT_EQ(dialog.price(), Currency(150));
}

TEST_F(client_LineDialogs, CommissionRowsByProgramPercentageOfTheUnitPrice)
{
    TF_Consumption_xfhl dialog;
    dialog.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), Currency(80));
    dialog.AdvEdit6->setValue(Currency(80));
    // Quantity 3 makes the line amount 240, so the two possible bases for a commission differ: 10
    // % of the unit price is 8, of the line it would be 24.
    dialog.AdvEdit7->setValue(3);
    StaffCommission& staff = *dialog.Staff;

    // Y01 is paid a percentage and the employee found by "wj" a fixed amount. Picking switches the
    // label and the unit and fills in the employee's preset, 10.00 or 15.00.
    pick(staff, "Y01");
    EXPECT_EQ(staff.AdvEditBtn1->text(), QStringLiteral("张丽"));
    EXPECT_EQ(staff.Label_Tc->text(), QStringLiteral("提成比例："));
    EXPECT_EQ(staff.Label_Unit->text(), QStringLiteral("%"));
    EXPECT_EQ(staff.AdvEdit_Tcje->text(), QStringLiteral("10.00"));
    staff.addStaff();
    pick(staff, "wj");
    EXPECT_EQ(staff.Label_Tc->text(), QStringLiteral("提成金额："));
    EXPECT_EQ(staff.Label_Unit->text(), QStringLiteral("元"));
    staff.addStaff();

    ASSERT_EQ(staff.CDS_Ygtc1->recordCount(), 2);
    EXPECT_EQ(rowText(staff, 0, "Staff_Name"), QStringLiteral("张丽"));
    EXPECT_EQ(rowText(staff, 0, "bz"), QStringLiteral("提成比例：10.00%"));
    EXPECT_EQ(rowMoney(staff, 0, "tcbl"), Currency(10));
    EXPECT_EQ(rowMoney(staff, 0, "tcje"), Currency(8)) << "of the unit price, not the line amount";
    // tclx records how the commission was set: 1 for a percentage, 2 for an amount. A row of kind
    // 2 keeps its rate tcbl at zero.
    EXPECT_EQ(staff.CDS_Ygtc1->record(0).asInteger(u"tclx"), 1);
    EXPECT_EQ(rowText(staff, 1, "bz"), QStringLiteral("提成金额：15.00元"));
    EXPECT_EQ(rowMoney(staff, 1, "tcbl"), Currency());
    EXPECT_EQ(rowMoney(staff, 1, "tcje"), Currency(15));
    EXPECT_EQ(staff.CDS_Ygtc1->record(1).asInteger(u"tclx"), 2);
    // Each name is followed by a semicolon, the last one too.
    EXPECT_EQ(staff.staffNames(), QStringLiteral("张丽;王静;"));
    // The list shows rate and amount as money.
    const QAbstractItemModel& list = *staff.DBGridEh1->model();
    EXPECT_EQ(list.index(0, 2).data().toString(), QStringLiteral("10.00"));
    EXPECT_EQ(list.index(0, 3).data().toString(), QStringLiteral("8.00"));
    EXPECT_EQ(list.index(1, 3).data().toString(), QStringLiteral("15.00"));
    // Adding a row empties the name and sets the amount back to 0.00, ready for the next employee.
    EXPECT_TRUE(staff.AdvEditBtn1->text().isEmpty());
    EXPECT_EQ(staff.AdvEdit_Tcje->text(), QStringLiteral("0.00"));
}

TEST_F(client_LineDialogs, StaffRowsThatCannotBeAdded)
{
    TF_Consumption_xfhl dialog;
    dialog.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), Currency(80));
    StaffCommission& staff = *dialog.Staff;

    // Y03 earns no commission on this item: a note replaces the amount field, and the add button
    // is disabled.
    pick(staff, "Y03");
    EXPECT_FALSE(staff.Label_Wtc->isHidden());
    EXPECT_TRUE(staff.AdvEdit_Tcje->isHidden());
    EXPECT_FALSE(staff.BitBtn1->isEnabled());

    // The order matters: the third case adds 张丽, and the fourth is refused because she is already
    // in the list. An empty message stands for a row that was added, which makes two rows after
    // the loop.
    const std::pair<const char*, const char*> cases[] = {
        {"  ", "服务员工不能为空，请重新输入！"},
        {"张", "服务员工输入有误，请重新输入！"},
        {"张丽", ""},
        {"张丽", "该员工已经添加过提成，请重新输入！"},
        // Of another branch, typed by hand: known staff, with the amount the fields show.
        {"赵敏", ""},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        zd::MessageBox::clearRecords();
        staff.AdvEditBtn1->setText(QString::fromUtf8(name));
        // Setting the text may have opened the search panel. It is closed without a pick, so
        // addStaff has to find the employee by the typed name alone.
        staff.Panel1->hide();
        staff.addStaff();
        if (*message)
            EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(message)});
        else
            EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
    }
    ASSERT_EQ(staff.CDS_Ygtc1->recordCount(), 2);
    // Nobody was picked for 赵敏, so her row takes the 0.00 the amount field shows and is stored as
    // an amount, kind 2.
    EXPECT_EQ(rowText(staff, 1, "bz"), QStringLiteral("提成金额：0.00元"));
    EXPECT_EQ(staff.CDS_Ygtc1->record(1).asInteger(u"tclx"), 2);

    // Removal acts on the current row, so moving to the first one selects 张丽. Answering No must
    // leave both rows in place.
    staff.CDS_Ygtc1->first();
    zd::MessageBox::setNextAnswer(zd::MessageBox::No);
    staff.removeStaff();
    EXPECT_EQ(staff.CDS_Ygtc1->recordCount(), 2);
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    staff.removeStaff();
    ASSERT_EQ(staff.CDS_Ygtc1->recordCount(), 1);
    EXPECT_EQ(rowText(staff, 0, "Staff_Name"), QStringLiteral("赵敏"));

    // The staff list's pop-up menu removes the current row too, after the same question.
    ASSERT_EQ(staff.DBGridEh1->contextMenuPolicy(), Qt::CustomContextMenu);
    const QList<QAction*> entries = staff.PopupMenu1->actions();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0)->text(), QStringLiteral("删除"));
    zd::MessageBox::clearRecords();
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    entries.at(0)->trigger();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("是否要删除该员工提成?")});
    EXPECT_TRUE(staff.CDS_Ygtc1->isEmpty());
}

TEST_F(client_LineDialogs, TheRowDescriptionShowsTheNumberWithTwoDecimals)
{
    struct Case
    {
        const char* staff;
        const char* typed;
        const char* bz;
        Currency tcje;
    };
    // A typed rate replaces the preset: 12.5 % of 80 is 10, and the description pads the rate to
    // 12.50%. An empty field counts as zero and still adds a row.
    const Case cases[] = {
        {"Y01", "12.5", "提成比例：12.50%", Currency(10)},
        {"Y02", "15", "提成金额：15.00元", Currency(15)},
        {"Y02", "", "提成金额：0.00元", Currency()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TF_Consumption_xfhl dialog;
        dialog.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), Currency(80));
        dialog.AdvEdit6->setValue(Currency(80));
        pick(*dialog.Staff, c.staff);
        // Typed after the pick, because picking fills this field with the employee's preset and
        // would overwrite an earlier entry.
        dialog.Staff->AdvEdit_Tcje->setText(QString::fromLatin1(c.typed));
        dialog.Staff->addStaff();
        ASSERT_EQ(dialog.Staff->CDS_Ygtc1->recordCount(), 1);
        EXPECT_EQ(rowText(*dialog.Staff, 0, "bz"), QString::fromUtf8(c.bz));
        EXPECT_EQ(rowMoney(*dialog.Staff, 0, "tcje"), c.tcje);
    }
}

TEST_F(client_LineDialogs, TheStaffSearchKeepsToTheBranchAndBeginsWithTheText)
{
    TF_Consumption_xfhl dialog;
    StaffCommission& staff = *dialog.Staff;
    staff.AdvEditBtn1->setText(QStringLiteral("z"));
    EXPECT_FALSE(staff.Panel1->isHidden());
    ASSERT_EQ(staff.CDS_Ygxx->recordCount(), 1) << "赵敏 works at the other branch";
    EXPECT_EQ(staff.CDS_Ygxx->record(0).asString(u"Staff_name"), QStringLiteral("张丽"));
    staff.AdvEditBtn1->setText(QStringLiteral("l"));
    EXPECT_EQ(staff.CDS_Ygxx->recordCount(), 1);
    // Typed wildcards are text: no employee's number or name begins with them.
    for (const char* wildcard : {"%", "_", "["}) {
        // In an SQL LIKE pattern % matches any text and _ any single character. Passed on as they
        // are, they would list the branch's staff instead of no rows.
        staff.AdvEditBtn1->setText(QString::fromLatin1(wildcard));
        EXPECT_EQ(staff.CDS_Ygxx->recordCount(), 0) << wildcard;
    }
    // Clearing the text closes the result panel. Listing the whole branch takes Enter in the empty
    // box or the button.
    staff.AdvEditBtn1->clear();
    EXPECT_TRUE(staff.Panel1->isHidden());
}

TEST_F(client_LineDialogs, ThePackageServiceKeepsThePercentageWithoutAnAmount)
{
    TF_Consumption_xftc dialog;
    // Four uses are left and one is being taken now, so the dialog shows 4次 and a remainder of 3.
    dialog.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), QStringLiteral("60.00元"), 4, 1);
    EXPECT_EQ(dialog.AdvEdit4->text(), QStringLiteral("4次"));
    EXPECT_EQ(dialog.AdvEdit6->text(), QStringLiteral("3"));
    pick(*dialog.Staff, "Y01");
    dialog.Staff->addStaff();
    ASSERT_EQ(dialog.Staff->CDS_Ygtc1->recordCount(), 1);
    // The rate of 10 is stored for later, but the amount stays zero, although the dialog was given
    // the text 60.00元.
    EXPECT_EQ(rowMoney(*dialog.Staff, 0, "tcbl"), Currency(10));
    EXPECT_EQ(rowMoney(*dialog.Staff, 0, "tcje"), Currency());

    // Five is more than the four left. Zero and an empty field are both below the minimum of 1 and
    // get the same message.
    const std::pair<const char*, const char*> counts[] = {
        {"5", "消费次数大于剩余次数，请重新输入！"},
        {"0", "消费次数不能小于1，请重新输入！"},
        {"", "消费次数不能小于1，请重新输入！"},
    };
    for (const auto& [count, message] : counts) {
        zd::MessageBox::clearRecords();
        dialog.AdvEdit5->setText(QString::fromLatin1(count));
        dialog.save();
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(message)}) << count;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << count;
    }
    // Using up the whole remainder is allowed: the field for what is left drops to 0 and the save
    // is accepted.
    dialog.AdvEdit5->setText(QStringLiteral("4"));
    EXPECT_EQ(dialog.AdvEdit6->text(), QStringLiteral("0"));
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.count(), 4);
}

TEST_F(client_LineDialogs, ThePackageProductTakesNoMoreThanIsLeft)
{
    TF_Consumption_tccp dialog;
    dialog.setItem(QStringLiteral("P1"), QStringLiteral("洁面乳"), QStringLiteral("40.00元"), 2, 1);
    // The roles of the two fields are swapped against the package service dialog: here the count
    // is typed into AdvEdit6, and AdvEdit5 cannot be edited.
    EXPECT_TRUE(dialog.AdvEdit5->isReadOnly());
    // With two pieces left, 3 is too many and 0 too few, and the dialog stays unaccepted both
    // times. Exactly 2 goes through below.
    const std::pair<const char*, const char*> counts[] = {
        {"3", "消费数量大于剩余数量！"},
        {"0", "消费数量不能小于1，请重新输入！"},
    };
    for (const auto& [count, message] : counts) {
        zd::MessageBox::clearRecords();
        dialog.AdvEdit6->setText(QString::fromLatin1(count));
        dialog.save();
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(message)}) << count;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << count;
    }
    dialog.AdvEdit6->setText(QStringLiteral("2"));
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.count(), 2);
}

// One attempt to sell a product. `fkcxs` goes into the global switch that lets a sale exceed the
// stock, and `otherLines` is added to the typed quantity before the comparison.
struct StockCase
{
    bool fkcxs;
    const char* quantity;
    Currency otherLines;
    bool saved;
};

TEST_F(client_LineDialogs, TheProductDialogKeepsToTheBranchStock)
{
    // The outcomes put the stock of P1 at 5: 5 alone and 3 + 2 are saved, 6 alone and 4 + 2 are
    // refused. With the switch on, even 60 + 2 is saved.
    const StockCase cases[] = {
        {false, "5", {}, true},           {false, "6", {}, false},         {false, "3", Currency(2), true},
        {false, "4", Currency(2), false}, {true, "60", Currency(2), true},
    };
    for (const StockCase& c : cases) {
        SCOPED_TRACE(c.quantity);
        Fkcxs = c.fkcxs;
        zd::MessageBox::clearRecords();
        TF_Consumption_xfcp dialog;
        dialog.setItem(QStringLiteral("P1"), QStringLiteral("洁面乳"), Currency(50));
        dialog.otherLines = c.otherLines;
        dialog.AdvEdit7->setText(QString::fromLatin1(c.quantity));
        dialog.save();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.saved);
        EXPECT_EQ(messageTexts(), c.saved
                                      ? QStringList()
                                      : QStringList{QStringLiteral("销售数量大于库存数量，请重新输入！")});
    }
    // The last case left the global switch on, and the refusal checked below needs it off.
    Fkcxs = false;
    // Without a stock row at the branch nothing may be sold.
    TF_Consumption_xfcp dialog;
    // S1 is a service number and has no stock row, so even the quantity the dialog opens with is
    // refused.
    dialog.setItem(QStringLiteral("S1"), QStringLiteral("无库存"), Currency(50));
    dialog.save();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// Enter in a field of a line dialog as the cashier presses it: in a shown dialog.
void pressEnterIn(QDialog& dialog, QWidget* field)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Keyboard focus follows the active window, so the dialog is shown and activated before the
    // field takes the focus. Without that, QApplication::focusWidget() in the callers would not
    // tell where Enter led.
    dialog.activateWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
}

TEST_F(client_LineDialogs, EnterMovesThroughTheFieldsToTheStaffSearch)
{
    TF_Consumption_xfhl service;
    service.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), Currency(80));
    // Enter leads from the rate to the price, on to the quantity and then into the staff search.
    // The steps share one dialog, so it has to stay open throughout.
    const QList<std::pair<QWidget*, QWidget*>> steps = {{service.AdvEdit10, service.AdvEdit6},
                                                        {service.AdvEdit6, service.AdvEdit7},
                                                        {service.AdvEdit7, service.Staff->AdvEditBtn1}};
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(from->objectName().toStdString());
        zd::MessageBox::clearRecords();
        pressEnterIn(service, from);
        EXPECT_EQ(QApplication::focusWidget(), to);
        EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
        EXPECT_TRUE(service.Staff->CDS_Ygtc1->isEmpty());
        // QDialog normally answers Enter by pressing its default button. Still being visible, with
        // no message and no staff row, shows that the key did nothing but move the focus.
        EXPECT_TRUE(service.isVisible());
    }

    TF_Consumption_xftc package;
    package.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), QStringLiteral("60.00元"), 4, 1);
    // The package dialog has one field to type in before the staff, so a single Enter reaches the
    // search box.
    pressEnterIn(package, package.AdvEdit5);
    EXPECT_EQ(QApplication::focusWidget(), package.Staff->AdvEditBtn1);
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
    EXPECT_TRUE(package.isVisible());
}

TEST_F(client_LineDialogs, F5SavesAndEscCancelsEveryLineDialog)
{
    // The dialogs are built anew for each key, because the first key closes them and sets their
    // result.
    for (const Qt::Key key : {Qt::Key_F5, Qt::Key_Escape}) {
        TF_Consumption_xfhl service;
        service.setItem(QStringLiteral("S1"), QStringLiteral("面部护理"), Currency(100));
        TF_Consumption_xfcp product;
        product.setItem(QStringLiteral("P1"), QStringLiteral("洁面乳"), Currency(50));
        TF_Consumption_xftc package;
        package.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), QStringLiteral("60.00元"), 4, 1);
        TF_Consumption_tccp packageProduct;
        packageProduct.setItem(QStringLiteral("P1"), QStringLiteral("洁面乳"), QStringLiteral("40.00元"), 2,
                               1);
        // The package service is tested from its staff search box, so the keys must also work from
        // inside the embedded panel. With F5 nothing has been typed, so the quantities the dialogs
        // open with have to pass the checks in save().
        const std::pair<QDialog*, QWidget*> dialogs[] = {{&service, service.AdvEdit7},
                                                         {&product, product.AdvEdit7},
                                                         {&package, package.Staff->AdvEditBtn1},
                                                         {&packageProduct, packageProduct.AdvEdit6}};
        for (const auto& [dialog, field] : dialogs) {
            SCOPED_TRACE(dialog->objectName().toStdString() + (key == Qt::Key_F5 ? " F5" : " Esc"));
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            dialog->activateWindow();
            field->setFocus();
            QTest::keyClick(field, key);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), key == Qt::Key_F5 ? QDialog::Accepted : QDialog::Rejected);
        }
    }
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
}

TEST_F(client_LineDialogs, TheStaffSearchByKeys)
{
    TF_Consumption_xfhl dialog;
    dialog.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), Currency(80));
    StaffCommission& staff = *dialog.Staff;
    pressEnterIn(dialog, staff.AdvEditBtn1);
    // Enter in the empty box lists everyone of the branch and goes to the list.
    EXPECT_TRUE(staff.Panel1->isVisible());
    // The three employees of this branch; 赵敏 of the other branch is not among them.
    EXPECT_EQ(staff.CDS_Ygxx->recordCount(), 3);
    EXPECT_EQ(QApplication::focusWidget(), staff.DBGridEh2->view());
    staff.TransparentButton2->click();
    EXPECT_FALSE(staff.Panel1->isVisible());

    // Typing shows the results; Down and Up move through them, Enter picks, Enter adds.
    staff.AdvEditBtn1->setFocus();
    QTest::keyClicks(staff.AdvEditBtn1, QStringLiteral("Y"));
    ASSERT_TRUE(staff.Panel1->isVisible());
    // The list starts on its first row, 张丽. Two steps down and one up end on the second, 王静.
    QTest::keyClick(staff.AdvEditBtn1, Qt::Key_Down);
    QTest::keyClick(staff.AdvEditBtn1, Qt::Key_Down);
    QTest::keyClick(staff.AdvEditBtn1, Qt::Key_Up);
    QTest::keyClick(staff.AdvEditBtn1, Qt::Key_Return);
    EXPECT_EQ(staff.AdvEditBtn1->text(), QStringLiteral("王静"));
    EXPECT_FALSE(staff.Panel1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), staff.AdvEdit_Tcje);
    // Picking moved the focus to the amount, already filled with the preset 15.00, so a second
    // Enter adds the row and returns the focus to the search box for the next employee.
    QTest::keyClick(staff.AdvEdit_Tcje, Qt::Key_Return);
    ASSERT_EQ(staff.CDS_Ygtc1->recordCount(), 1);
    EXPECT_EQ(rowText(staff, 0, "bz"), QStringLiteral("提成金额：15.00元"));
    EXPECT_EQ(QApplication::focusWidget(), staff.AdvEditBtn1);

    // The button lists, Enter in the list picks.
    staff.SpeedButton1->click();
    EXPECT_EQ(QApplication::focusWidget(), staff.DBGridEh2->view());
    // The reopened list is back on its first row, so Enter picks 张丽. The key must stop at the
    // list, or the dialog could close.
    QTest::keyClick(staff.DBGridEh2->view(), Qt::Key_Return);
    EXPECT_EQ(staff.AdvEditBtn1->text(), QStringLiteral("张丽"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
}

TEST_F(client_LineDialogs, TheNoteTakesThePlaceOfTheAmountWithoutMovingTheRow)
{
    TF_Consumption_xfhl dialog;
    dialog.setItem(QStringLiteral("S2"), QStringLiteral("肩颈按摩"), Currency(80));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    StaffCommission& staff = *dialog.Staff;
    // Both positions are taken while the amount field is still in place, as the reference for the
    // two picks that follow.
    const QRect box = staff.AdvEditBtn1->geometry();
    const QRect add = staff.BitBtn1->geometry();
    pick(staff, "Y03");
    // Qt applies layout changes when events are processed. Without this the geometry read below
    // would still be the old one, and a shifted row would go unnoticed.
    QApplication::processEvents();
    ASSERT_TRUE(staff.Label_Wtc->isVisible());
    EXPECT_EQ(staff.AdvEditBtn1->geometry(), box);
    EXPECT_EQ(staff.BitBtn1->geometry(), add);
    pick(staff, "Y01");
    QApplication::processEvents();
    EXPECT_EQ(staff.AdvEditBtn1->geometry(), box);
    // The note is hidden again by now but keeps its last position, so the two left edges show that
    // both use the same place.
    EXPECT_EQ(staff.AdvEdit_Tcje->geometry().left(), staff.Label_Wtc->geometry().left());
}

TEST_F(client_LineDialogs, RightsFiveSixAndEighteenLockTheirFields)
{
    struct Case
    {
        const char* rights; // M_Consume, rights 1 to 18
        bool servicePriceLocked;
        bool productPriceLocked;
        bool commissionLocked;
    };
    // One character is 0 in each of the last three rows. Counted from 1, the fifth locks rate and
    // price of a service, the sixth those of a product and the eighteenth the commission amount.
    const Case cases[] = {
        {"111111111111111111", false, false, false},
        {"111101111111111111", true, false, false},
        {"111110111111111111", false, true, false},
        {"111111111111111110", false, false, true},
    };
    U_Name = QStringLiteral("cashier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        // Set before the dialogs are built, because nothing afterwards tells them to read the
        // rights again.
        Qx[Rights::M_Consume] = QString::fromLatin1(c.rights);
        TF_Consumption_xfhl service;
        TF_Consumption_xfcp product;
        TF_Consumption_xftc package;
        EXPECT_EQ(service.AdvEdit10->isReadOnly(), c.servicePriceLocked);
        EXPECT_EQ(service.AdvEdit6->isReadOnly(), c.servicePriceLocked);
        // The quantity stays open to typing in every case: these rights restrict prices and
        // commission, not how much is sold.
        EXPECT_FALSE(service.AdvEdit7->isReadOnly());
        EXPECT_EQ(product.AdvEdit10->isReadOnly(), c.productPriceLocked);
        EXPECT_EQ(product.AdvEdit6->isReadOnly(), c.productPriceLocked);
        for (StaffCommission* staff : {service.Staff, product.Staff, package.Staff})
            EXPECT_EQ(staff->AdvEdit_Tcje->isReadOnly(), c.commissionLocked);
        EXPECT_FALSE(package.AdvEdit5->isReadOnly());
    }
}

TEST(client_LineKeys, ANewKeyAvoidsEveryKeyTaken)
{
    // A negative start loses its sign, so -42 gives 42.
    EXPECT_EQ(newLineKey(-42, {}), 42);
    // 42 and 43 are taken and 44 is free. The search moves up one at a time and stops at the first
    // gap, without going past the highest key, which would give 46.
    EXPECT_EQ(newLineKey(42, {42, 43, 45}), 44);
    EXPECT_EQ(newLineKey(7, {1, 2}), 7);
}

} // namespace
