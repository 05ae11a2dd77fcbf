/*
 * Drives the stock windows and their dialogs without a user, on a database prepared with SQL in
 * SetUp. Window methods such as book() and changeCost() run modal dialogs, so a handler registered
 * with ModalRun beforehand plays the user: it fills in the fields and then saves, accepts or
 * rejects. Message boxes are recorded and read back with messageTexts(), which is why the record
 * is cleared before an action whose messages are compared. Results are read from the window's own
 * dataset and, for logs and suppliers, from the database as well. Some tests also change the
 * globals Qx, U_Name, Chain_ID and Chain_Name before they open a window.
 */
#include "../ClientTestSupport.h"

#include "client/checkout/BillCheckout.h"
#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/core/CommonRoutines.h"
#include "client/stock_reports/TF_ChangeCB.h"
#include "client/stock_reports/TF_PartBeginAdd.h"
#include "client/stock_reports/TF_Set_Provide.h"
#include "client/stock_reports/TF_Set_ProvideAdd.h"
#include "client/stock_reports/TF_Stock_Beginning.h"
#include "client/stock_reports/TF_Stock_Select.h"
#include "client/stock_reports/TFspChange.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/NumberEdit.h"
#include "tests/fixtures/DirectDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace zd;
using namespace zd::test;
using namespace Qt::StringLiterals;

namespace {

// Adds branch 02 and the product P9, with a purchase price of 12, to what the base fixture sets
// up. Branch 01, the head office 总店, is used by the tests but not inserted here, so it has to
// exist already.
class client_stock : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        ASSERT_TRUE(Exec_SQL(u8("insert into Chain (Chain_ID, Chain_Name) values ('02', '东店')")));
        // A product as master data creates it: no stock row anywhere yet.
        ASSERT_TRUE(Exec_SQL(u8("insert into Product (P_ID, P_Name, Product_Lb, P_P_Price, P_S_Price, P_ZT) "
                                "values ('P9', '新面霜', '00000001', 12, 30, 0)")));
    }

    // The desk's product search at the operator's branch: the rows it finds.
    int foundAtDesk(const QString& code)
    {
        // Declared before the form, which receives its address, so that it is destroyed after the
        // form.
        zd::ClientDataSet packages;
        TF_Consumption_Hyxf form(BillCustomer{}, &packages);
        form.AdvEdit1->setText(code);
        // Messages from earlier steps are dropped here, so after this call messageTexts() holds
        // only what this search reported. Callers rely on that when they check for the "not found"
        // message.
        MessageBox::clearRecords();
        form.searchProducts();
        return form.CDS_Product->recordCount();
    }

    // Books the opening stock of the current row through the dialog.
    void bookOpening(TF_Stock_Beginning& window, const char* quantity, const char* cost, const char* branch)
    {
        // The handler must be in place before book() is called, because the dialog runs inside
        // that call. The lambda copies the char pointers, not the texts, so pass string literals
        // or other text that outlives the dialog.
        ModalRun::setNextHandler([=](QDialog& d) {
            // The cast is unchecked: this handler may only ever meet a TF_PartBeginAdd.
            auto& dialog = static_cast<TF_PartBeginAdd&>(d);
            dialog.Edit1->setText(QString::fromLatin1(quantity));
            dialog.Edit2->setText(QString::fromLatin1(cost));
            // The branch comes from the argument, not from the current row, so a row of one branch
            // can be used to book at another.
            dialog.chooseBranch(u8(branch));
            dialog.save();
        });
        window.book();
    }
};

TEST_F(client_stock, AnOpeningStockOfZeroMakesANewProductSellableAtThatBranch)
{
    EXPECT_EQ(foundAtDesk(QStringLiteral("P9")), 0);
    EXPECT_EQ(messageTexts(), QStringList{u8("查询的产品不存在，请重新输入！")});

    // The window loads its rows while it is constructed; no query() is needed before the first
    // check.
    TF_Stock_Beginning window;
    ASSERT_EQ(window.CDS_Spxx->recordCount(), 1) << "once, with an empty branch";
    ASSERT_TRUE(window.CDS_Spxx->locate(u"P_ID", QStringLiteral("P9")));

    // The cost starts at the reference purchase price when there is no stock.
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TF_PartBeginAdd&>(d);
        EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("12.00"));
        EXPECT_EQ(dialog.ComboBox1->currentIndex(), -1) << "the row has no branch";
        // With no branch preselected, one has to be chosen before saving. 东店 is deliberately not
        // the operator's branch, so the desk search that follows must still find nothing.
        dialog.chooseBranch(u8("东店"));
        dialog.save();
    });
    window.book();
    EXPECT_EQ(foundAtDesk(QStringLiteral("P9")), 0) << "booked at another branch only";

    // Booking reloads or moves the rows, so the product is located again instead of trusting the
    // current position.
    ASSERT_TRUE(window.CDS_Spxx->locate(u"P_ID", QStringLiteral("P9")));
    bookOpening(window, "0", "12", "总店");
    EXPECT_EQ(foundAtDesk(QStringLiteral("P9")), 1);
    EXPECT_FALSE(messageTexts().contains(u8("查询的产品不存在，请重新输入！")))
        << "found; the desk's own stock rule decides whether 0 pieces sell";
    EXPECT_EQ(window.CDS_Spxx->recordCount(), 2) << "a row per branch now";
    EXPECT_EQ(window.CDS_Spxx->fieldByName(u"Chain_Name").asString(), u8("总店")) << "back on the booked row";

    // Re-booked with a quantity, the row shows the new stock and value.
    bookOpening(window, "2.5", "10", "总店");
    EXPECT_DOUBLE_EQ(window.CDS_Spxx->fieldByName(u"P_SL").asFloat(), 2.5);
    // The value is quantity times cost: 2.5 × 10 = 25. The earlier booking of 0 pieces at 12 adds
    // nothing to it.
    EXPECT_EQ(window.CDS_Spxx->fieldByName(u"zje").asCurrency(), Currency(25));
}

// Works on the dialog alone, without a window or a row behind it. Edit1 is the quantity, Edit2 the
// cost and Edit3 the value. Typing a quantity or cost refreshes the value, while the way back from
// value to cost is the explicit call costFromValue().
TEST_F(client_stock, TheDialogKeepsQuantityTimesCostAndTheValueGivesTheCost)
{
    TF_PartBeginAdd dialog;
    EXPECT_EQ(dialog.ComboBox1->currentIndex(), 0) << "head office: the first branch";
    dialog.Edit1->setText(QStringLiteral("2.5"));
    dialog.Edit2->setText(QStringLiteral("10"));
    EXPECT_EQ(dialog.Edit3->text(), QStringLiteral("25.00"));
    dialog.Edit3->setText(QStringLiteral("30"));
    // Divides the value by the quantity: 30 / 2.5 = 12.00, which replaces the typed cost of 10.
    dialog.costFromValue();
    EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("12.00"));

    dialog.Edit1->setText(QStringLiteral("0"));
    // The value is set after the quantity, since a change of quantity recalculates it. With 50
    // against 0 pieces there is no cost to derive, so the 12.00 from the step before must survive.
    dialog.Edit3->setText(QStringLiteral("50"));
    dialog.costFromValue();
    EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("12.00")) << "no quantity: the cost stays";
}

TEST_F(client_stock, ABranchWithOtherMovementsRefusesOpeningStock)
{
    TF_Stock_Beginning window;
    // An opening booking alone does not block the branch; the purchase booked below makes the
    // difference. It also leaves 5 pieces to count from.
    bookOpening(window, "5", "12", "总店");

    // A purchase in the branch blocks it.
    QString result;
    // The server takes a movement as two datasets: one header row with the kind of movement, and
    // one line per product with price, quantity and branch. They are built by hand here, so no
    // purchase window is involved.
    zd::ClientDataSet header, lines;
    header.addFieldDef(u"zt"_s, FieldType::Integer);
    header.addFieldDef(u"dw_id"_s, FieldType::String, 20);
    header.createDataSet();
    header.append();
    header.fieldByName(u"zt").setAsInteger(2);
    header.post();
    lines.addFieldDef(u"p_id"_s, FieldType::String, 50);
    lines.addFieldDef(u"dj"_s, FieldType::Currency);
    lines.addFieldDef(u"sl"_s, FieldType::Float);
    lines.addFieldDef(u"Chain_ID"_s, FieldType::String, 20);
    lines.createDataSet();
    lines.append();
    lines.fieldByName(u"p_id").setAsString(QStringLiteral("P9"));
    lines.fieldByName(u"dj").setAsCurrency(Currency(11));
    lines.fieldByName(u"sl").setAsFloat(1);
    lines.fieldByName(u"Chain_ID").setAsString(QStringLiteral("01"));
    lines.post();
    // Zero means the movement was booked. Any other value ends the test with the server's text, as
    // the refusal below would have nothing to react to.
    ASSERT_EQ(_Server->Update_Stock(result, datasetVariant(header), datasetVariant(lines)), 0)
        << result.toStdString();

    // The purchase went straight to the server, so the window still holds the old rows until it is
    // queried again.
    window.query();
    ASSERT_TRUE(window.CDS_Spxx->locate(u"P_ID", QStringLiteral("P9")));
    MessageBox::clearRecords();
    // No modal handler is registered, because the refusal must come before the dialog opens.
    window.book();
    EXPECT_EQ(messageTexts(), QStringList{u8("该产品已经发生过业务，不能期初建账！")});
    // 5 opening pieces plus 1 purchased make 6.
    EXPECT_DOUBLE_EQ(window.CDS_Spxx->fieldByName(u"P_SL").asFloat(), 6) << "nothing booked";
}

TEST_F(client_stock, TheMovementQueryShowsInAndOutAndHidesPricesWithoutTheRight)
{
    TF_Stock_Beginning window;
    bookOpening(window, "3", "12", "总店");

    TFspChange query;
    query.query();
    // The booking of 3 pieces gives one movement row, with the quantity on the IN side and 0 on
    // the OUT side.
    ASSERT_EQ(query.CDS_Change->recordCount(), 1);
    EXPECT_DOUBLE_EQ(query.CDS_Change->fieldByName(u"IN_SL").asFloat(), 3);
    EXPECT_DOUBLE_EQ(query.CDS_Change->fieldByName(u"OUT_SL").asFloat(), 0);
    EXPECT_EQ(query.CDS_Change->fieldByName(u"ztsm").asString(), u8("期初建账"));
    EXPECT_TRUE(query.DBGridEh1->isColumnVisible(query.DBGridEh1->findColumn(QStringLiteral("dj"))));

    // In an SQL LIKE pattern a bare % would match all rows. Finding none shows that the typed
    // character is taken literally.
    query.Edit1->setText(QStringLiteral("%"));
    query.query();
    EXPECT_EQ(query.CDS_Change->recordCount(), 0) << "a search text matches only itself";

    // Each character of the string is one right, counted from 1. The eighth is 0 here, which takes
    // away the price and value columns. It is set before the window is constructed, because the
    // columns are checked without running a query.
    Qx[Rights::Stock] = QStringLiteral("1111111011");
    U_Name = QStringLiteral("clerk");
    TFspChange hidden;
    EXPECT_FALSE(hidden.DBGridEh1->isColumnVisible(hidden.DBGridEh1->findColumn(QStringLiteral("dj"))));
    EXPECT_FALSE(hidden.DBGridEh1->isColumnVisible(hidden.DBGridEh1->findColumn(QStringLiteral("zje"))));
}

// P9 at both branches (3 and 0 pieces), P8 disabled with 2 pieces at the head office, and
// P7 without any stock row.
class client_stock_query : public client_stock
{
protected:
    void SetUp() override
    {
        // Creates P9 and branch 02, which the bookings below need. A failed ASSERT in there
        // returns only from the base method, so the lines below would still run.
        client_stock::SetUp();
        ASSERT_TRUE(Exec_SQL(u8("insert into Product (P_ID, P_Name, Product_Lb, P_P_Price, P_S_Price, P_ZT) "
                                "values ('P8', '旧精华', '00000001', 20, 50, -1)")));
        ASSERT_TRUE(Exec_SQL(u8("insert into Product (P_ID, P_Name, Product_Lb, P_P_Price, P_S_Price, P_ZT) "
                                "values ('P7', '面膜', '00000001', 2, 5, 0)")));
        TF_Stock_Beginning window;
        for (const auto& [product, quantity, branch] :
             {std::tuple{"P9", "3", "总店"}, std::tuple{"P9", "0", "东店"}}) {
            // Each booking changes the stock rows, so they are loaded afresh before P9 is located
            // for the next branch.
            window.query();
            ASSERT_TRUE(window.CDS_Spxx->locate(u"P_ID", QString::fromLatin1(product)));
            bookOpening(window, quantity, "12", branch);
        }
        // A disabled product keeps its stock; it was booked before it was disabled.
        ASSERT_TRUE(Exec_SQL(u8("update Product set P_ZT=0 where P_ID='P8'")));
        window.query();
        ASSERT_TRUE(window.CDS_Spxx->locate(u"P_ID", QStringLiteral("P8")));
        // Leaves P8 with 2 × 20 = 40 of stock value, which the filter test expects to see once
        // disabled products are included.
        bookOpening(window, "2", "20", "总店");
        ASSERT_TRUE(Exec_SQL(u8("update Product set P_ZT=-1 where P_ID='P8'")));
    }
};

TEST_F(client_stock_query, TheFiltersChooseStockRows)
{
    TF_Stock_Select window;
    EXPECT_EQ(window.ComboBox1->itemText(0), u8("所有分店"));
    const struct
    {
        const char* what;
        // States of the two check boxes: CheckBox1 includes disabled products, CheckBox2 includes
        // stock rows of 0 pieces.
        bool disabled, empty;
        const char* branch; // nullptr: 所有分店
        const char* search;
        QStringList rows; // P_ID|Chain_Name
        // Expected footer sums. P9 gives 3 pieces and 3 × 12 = 36; P8 adds 2 pieces and 40, making
        // 5 and 76. The empty row at 东店 adds a line but no quantity or value.
        double quantity, value;
    } cases[] = {
        {"the default: usable products with stock", false, false, nullptr, "", {u8("P9|总店")}, 3, 36},
        {"with empty stock rows; never a product without a row",
         false,
         true,
         nullptr,
         "",
         {u8("P9|总店"), u8("P9|东店")},
         3,
         36},
        {"with disabled products", true, false, nullptr, "", {u8("P9|总店"), u8("P8|总店")}, 5, 76},
        {"one branch by name", true, true, "东店", "", {u8("P9|东店")}, 0, 0},
        {"a search text", true, true, nullptr, "旧", {u8("P8|总店")}, 2, 40},
    };
    // One window serves all the cases, so each case sets all four filters; one left out would
    // carry over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.CheckBox1->setChecked(c.disabled);
        window.CheckBox2->setChecked(c.empty);
        window.ComboBox1->setCurrentText(c.branch ? u8(c.branch) : u8("所有分店"));
        window.Edit1->setText(u8(c.search));
        window.query();
        QStringList rows;
        // The rows are compared as an ordered list, so the sort order of the query is part of the
        // expectation.
        for (window.CDS_Stock->first(); !window.CDS_Stock->eof(); window.CDS_Stock->next())
            rows << window.CDS_Stock->fieldByName(u"P_ID").asString() + u'|' +
                        window.CDS_Stock->fieldByName(u"Chain_Name").asString();
        EXPECT_EQ(rows, c.rows);
        // The second footer cell holds the number of rows, not a sum.
        EXPECT_EQ(window.DBGridEh1->footerText(1), QString::number(c.rows.size()));
        EXPECT_DOUBLE_EQ(numberOf(window.DBGridEh1->footerValue(window.DBGridEh1->findColumn(u"P_SL"_s))),
                         c.quantity);
        EXPECT_DOUBLE_EQ(numberOf(window.DBGridEh1->footerValue(window.DBGridEh1->findColumn(u"zcb"_s))),
                         c.value);
    }
}

// The filter row is wider than the window's first size; the search box must still show a name.
TEST_F(client_stock_query, TheSearchFieldHasRoomForAProductNameWhenTheWindowOpens)
{
    TF_Stock_Select window;
    window.show();
    // The layout assigns the final widths while events are processed; before that the width of the
    // edit would mean nothing.
    QApplication::processEvents();
    EXPECT_GE(window.Edit1->width(), window.Edit1->fontMetrics().horizontalAdvance(u8("可以输入产品编号")));
}

TEST_F(client_stock_query, ABranchSeesItsOwnRowsAndCostsNeedTheRight)
{
    // Branch, user and rights are set before the window exists, so that it is built for a branch
    // clerk.
    Chain_ID = QStringLiteral("02");
    Chain_Name = u8("东店");
    U_Name = QStringLiteral("clerk");
    Qx[Rights::Stock] = QStringLiteral("1111111011");
    TF_Stock_Select window;
    // isHidden() is the right question for a window that was not shown: isVisible() would be false
    // for its visible children too.
    EXPECT_TRUE(window.ComboBox1->isHidden());
    // The only stock row of 东店 has 0 pieces and would be left out by the default filter.
    window.CheckBox2->setChecked(true);
    window.query();
    ASSERT_EQ(window.CDS_Stock->recordCount(), 1);
    EXPECT_EQ(window.CDS_Stock->fieldByName(u"Chain_ID").asString(), QStringLiteral("02"));
    for (const char* field : {"P_CBJ", "zcb"})
        EXPECT_FALSE(
            window.DBGridEh1->isColumnVisible(window.DBGridEh1->findColumn(QString::fromLatin1(field))))
            << field;
    EXPECT_TRUE(window.DBGridEh1->isColumnVisible(window.DBGridEh1->findColumn(u"zxs"_s)));
}

TEST_F(client_stock_query, TheCostEditLogsOnlyWhatItChanged)
{
    TF_Stock_Select window;
    ASSERT_TRUE(window.CDS_Stock->locate(u"P_ID", QStringLiteral("P9")));
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TF_ChangeCB&>(d);
        // The label shows the old cost without padding, while the edit shows two decimals. The log
        // text further down mixes the two in the same way: from 12 to 13.50.
        EXPECT_EQ(dialog.Label8->text(), u8("12元"));
        EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("12.00"));
        dialog.Edit1->setText(QStringLiteral("13.5"));
        dialog.accept();
    });
    window.changeCost();
    // The current row shows the new cost without another query().
    EXPECT_EQ(window.CDS_Stock->fieldByName(u"P_CBJ").asCurrency(), Currency::fromDouble(13.5));
    EXPECT_EQ(
        queryInteger(
            u8("select count(*) from Sys_Log where nr='修改成本价：产品编号：P9 由成本价：12修改成：13.50'")),
        1);

    // Without Stock 10: the no-right dialog, no editor, nothing written.
    Qx[Rights::Stock] = QStringLiteral("1111111110");
    U_Name = QStringLiteral("clerk");
    bool editorShown = false;
    // Handlers are registered per dialog name here, since it matters which dialog appears. The
    // editor's handler only notes that it ran and closes it, so a wrong path fails the check
    // instead of blocking the test.
    ModalRun::setHandlerFor(QStringLiteral("F_ChangeCB"), [&](QDialog& d) {
        editorShown = true;
        d.reject();
    });
    ModalRun::setHandlerFor(QStringLiteral("TF_Popedom"), [](QDialog& d) { d.accept(); });
    window.changeCost();
    EXPECT_FALSE(editorShown);
    // The one entry is from the permitted edit above; the refused attempt adds none.
    EXPECT_EQ(queryInteger(u8("select count(*) from Sys_Log where nr like '修改成本价%'")), 1);
}

TEST_F(client_stock, TheSupplierEditorKeepsItsFieldsWhenTheStatementFails)
{
    TF_Set_ProvideAdd editor;
    EXPECT_EQ(editor.AdvEdit1->text(), QStringLiteral("00001"));
    editor.CheckBox3->setChecked(false);
    editor.AdvEdit2->setText(u8("供货商甲"));
    {
        DirectDb db(databaseFileOf(*server));
        // SQLite aborts each insert into ProvideBasic with this trigger in place, so save() meets
        // a real statement failure while the rest of the database keeps working.
        db.exec(QStringLiteral("CREATE TRIGGER t_full BEFORE INSERT ON ProvideBasic BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));
    }
    MessageBox::clearRecords();
    editor.save();
    EXPECT_EQ(editor.result(), 0) << "still open";
    EXPECT_EQ(editor.AdvEdit2->text(), u8("供货商甲"));
    EXPECT_FALSE(messageTexts().isEmpty()) << "the failure is shown";
    {
        DirectDb db(databaseFileOf(*server));
        db.exec(QStringLiteral("DROP TRIGGER t_full"));
    }
    // Nothing is typed again: the second attempt has to succeed with the fields kept from the
    // first.
    editor.save();
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    // The short name was never entered. The editor derives it from the name, one initial per
    // character: 供货商甲 gives GHSJ.
    EXPECT_EQ(queryInteger(u8("select count(*) from ProvideBasic where Provide_id='00001' and "
                              "Provide_NameShort='GHSJ'")),
              1);
}

TEST_F(client_stock, ASupplierNamedInAMovementCannotBeDeleted)
{
    ASSERT_TRUE(Exec_SQL(u8("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values "
                            "('00001', '甲', 0), ('00002', '乙', 0)")));
    QString result;
    zd::ClientDataSet header, lines;
    header.addFieldDef(u"zt"_s, FieldType::Integer);
    header.addFieldDef(u"dw_id"_s, FieldType::String, 20);
    header.createDataSet();
    header.append();
    header.fieldByName(u"zt").setAsInteger(2);
    // This field ties the movement to supplier 00001. Supplier 00002 appears in no movement and
    // stays deletable.
    header.fieldByName(u"dw_id").setAsString(QStringLiteral("00001"));
    header.post();
    lines.addFieldDef(u"p_id"_s, FieldType::String, 50);
    lines.addFieldDef(u"dj"_s, FieldType::Currency);
    lines.addFieldDef(u"sl"_s, FieldType::Float);
    lines.addFieldDef(u"Chain_ID"_s, FieldType::String, 20);
    lines.createDataSet();
    lines.append();
    lines.fieldByName(u"p_id").setAsString(QStringLiteral("P9"));
    lines.fieldByName(u"dj").setAsCurrency(Currency(11));
    lines.fieldByName(u"sl").setAsFloat(1);
    lines.fieldByName(u"Chain_ID").setAsString(QStringLiteral("01"));
    lines.post();
    ASSERT_EQ(_Server->Update_Stock(result, datasetVariant(header), datasetVariant(lines)), 0)
        << result.toStdString();

    TF_Set_Provide list;
    ASSERT_EQ(list.CDS_Provide->recordCount(), 2);
    ASSERT_TRUE(list.CDS_Provide->locate(u"Provide_id", QStringLiteral("00001")));
    MessageBox::clearRecords();
    list.remove();
    // The list is compared whole, so the refusal must be the only message, with no question asked
    // before it.
    EXPECT_EQ(messageTexts(), QStringList{u8("该供货商已经有往来账务，不能删除！")});
    ASSERT_TRUE(list.CDS_Provide->locate(u"Provide_id", QStringLiteral("00002")));
    // Answers the confirmation that remove() asks for a supplier it may delete; it has to be
    // queued before the call.
    MessageBox::setNextAnswer(MessageBox::Yes);
    list.remove();
    EXPECT_EQ(list.CDS_Provide->recordCount(), 1);
    EXPECT_EQ(queryInteger(u8("select count(*) from ProvideBasic")), 1);
}

} // namespace
