/*
 * Plays the purchase, return, transfer, stock count and stock query windows as an operator would
 * and checks the effect in the server's tables. Dialogs and message boxes are answered from code:
 * the handler or answer is set first and the action that opens the dialog is called after it, so
 * these two steps cannot be swapped. purchase() gives later tests stock and a price history, and
 * stockOf() reads the resulting stock back. The operator's branch is held in the globals Chain_ID
 * and Chain_Name, which the tests change either directly or through logIn().
 */
#include "../ClientTestSupport.h"

#include "client/core/CategoryView.h"
#include "client/stock_reports/CategoryChooser.h"
#include "client/stock_reports/TF_Stock_Exchange.h"
#include "client/stock_reports/TF_Stock_Exchange_Audit.h"
#include "client/stock_reports/TF_Stock_Select.h"
#include "client/stock_reports/TF_cgjhtj.h"
#include "client/stock_reports/TF_kcpd.h"
#include "client/stock_reports/TFjh.h"
#include "client/stock_reports/TFjhsl.h"
#include "client/stock_reports/TFspChange.h"
#include "client/stock_reports/TFth.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace zd;
using namespace zd::test;
using namespace Qt::StringLiterals;

namespace {

// Two branches, one supplier, a product with a reference price of 12 and none booked yet.
class client_stock_documents : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        // The reference price of 12 differs from the 10 the return test buys at, so that test can
        // tell which source a proposed price came from. The initials XMS are what the stock count
        // test searches by.
        exec({u8("insert into Chain (Chain_ID, Chain_Name) values ('02', '东店')"),
              u8("insert into Product (P_ID, P_Name, Product_Lb, P_P_Price, P_S_Price, P_ZT, P_Name_Code) "
                 "values ('P9', '新面霜', '00000001', 12, 30, 0, 'XMS')"),
              u8("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values ('00001', "
                 "'甲供货', 0)"),
              u8("update Sys_Parameter set Stock=0")});
    }

    // Adds the window's current product (or opens the current line) through the line dialog.
    static void answerLine(const char* price, const char* quantity, const char* branch)
    {
        // The handler runs later, when the dialog opens, so it captures the arguments by value;
        // the pointers must still be valid then, as string literals are. The cast is unchecked, so
        // the next modal dialog has to be a TFjhsl.
        ModalRun::setNextHandler([=](QDialog& d) {
            auto& dialog = static_cast<TFjhsl&>(d);
            dialog.Edit1->setText(QString::fromLatin1(price));
            dialog.Edit2->setText(QString::fromLatin1(quantity));
            // A null branch leaves the dialog's own choice alone, which is what changing an
            // existing line needs.
            if (branch)
                dialog.chooseBranch(u8(branch));
            dialog.confirm();
        });
    }

    // Without a stock row the sum is null and becomes -999, so a missing row can be told from a
    // stock of 0. Several rows for the same product and branch are added up.
    double stockOf(const char* product, const char* chain)
    {
        return serverText(u8("select isnull(sum(P_SL),-999) from Stock where P_ID='%1' and Chain_ID='%2'")
                              .arg(QLatin1String(product), QLatin1String(chain)))
            .toDouble();
    }

    void purchase(const char* price, const char* quantity, const char* branch, int supplier = 1,
                  const char* product = "P9")
    {
        // Books one line through the real window. Supplier index 1 is the one inserted in SetUp(),
        // and index 0 is the entry for none, which makes save() ask a question. On a failure the
        // recorded messages are printed, since they tell why the document was refused.
        TFjh window;
        window.ComboBox1->setCurrentIndex(supplier);
        window.Edit1->setText(QString::fromLatin1(product));
        answerLine(price, quantity, branch);
        window.addLine();
        if (supplier == 0)
            MessageBox::setNextAnswer(MessageBox::Yes); // 供货商为空，是否继续保存?
        window.save();
        ASSERT_EQ(window.result(), int(QDialog::Accepted)) << messageTexts().join(u'|').toStdString();
    }
};

TEST_F(client_stock_documents, TheHeadOfficeBuysOneProductIntoTwoBranchesInOneDocument)
{
    TFjh window;
    EXPECT_EQ(window.ComboBox1->itemText(0), u8("无"));
    // ghsid runs parallel to the combo box, so index 1 there is the supplier's number for entry 1
    // here.
    EXPECT_EQ(window.ghsid.value(1), u"00001"_s);
    window.Edit1->setText(u"P9"_s);
    // Setting the text already narrows the product list, and a single match is what lets Enter
    // open the line dialog further down.
    ASSERT_EQ(window.CDS_Spxx->recordCount(), 1);

    // No history yet: the latest purchase price stays, and the reference prices are offered.
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TFjhsl&>(d);
        EXPECT_EQ(dialog.Edit1->value(), Currency());
        EXPECT_EQ(dialog.PopupMenu1->actions().size(), 2);
        EXPECT_EQ(dialog.PopupMenu1->actions().at(0)->text(), u8("参考进价：12.00"));
        // Choosing the menu entry copies its price into the field, which was 0 until then.
        dialog.PopupMenu1->actions().at(0)->trigger();
        EXPECT_EQ(dialog.Edit1->value(), Currency(12));
        dialog.Edit2->setText(u"0"_s);
        MessageBox::clearRecords();
        dialog.confirm();
        EXPECT_EQ(messageTexts(), QStringList{u8("数量不能为0")});
        // A QDialog's result is 0 until it is closed with another one, so the refused quantity has
        // not accepted the dialog. The same handler can therefore correct it and confirm again.
        EXPECT_EQ(dialog.result(), 0) << "still open";
        dialog.Edit2->setText(u"2"_s);
        dialog.chooseBranch(u8("总店"));
        dialog.confirm();
    });
    QTest::keyClick(window.Edit1, Qt::Key_Return); // exactly one match: the dialog at once
    answerLine("11", "3", "东店");
    window.addLine();
    ASSERT_EQ(window.CDS_SelectSpxx->recordCount(), 2) << "the same product twice gives two lines";
    // The footer adds both lines: 2 × 12 + 3 × 11 = 57.
    EXPECT_DOUBLE_EQ(numberOf(window.DBGridEh2->footerValue(window.DBGridEh2->findColumn(u"zje"_s))), 57);

    // The supplier combo was left alone in this test, so the save has to ask first. The empty
    // DW_ID checked below is the result.
    MessageBox::setNextAnswer(MessageBox::Yes); // 供货商为空，是否继续保存?
    window.save();
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
    EXPECT_EQ(stockOf("P9", "01"), 2);
    EXPECT_EQ(stockOf("P9", "02"), 3);
    // One document, but one movement for each of its lines.
    EXPECT_EQ(serverText(u8("select count(*) from StockChange where zt=2 and DW_ID=''")), u"2"_s);

    // The history's newest row gives the price now, not ZJ_Price.
    TFjhsl dialog;
    dialog.setProduct(u"P9"_s, QString(), QString(), QString());
    // The 99 is there to be overwritten: if loadHistory() left the price alone, the check for 11
    // would fail. The history holds the prices 12 and 11, and the second line counts as the newer.
    dialog.Edit1->setValue(Currency(99));
    dialog.loadHistory();
    EXPECT_EQ(dialog.CDS_jhsp->recordCount(), 2);
    EXPECT_EQ(dialog.Edit1->value(), Currency(11));
}

TEST_F(client_stock_documents, AReturnAboveStockKeepsItsLinesAndAsksBeforeADuplicate)
{
    // Only two pieces are in stock, so the five entered below exceed it. The line dialog accepts
    // them all the same; the refusal comes from the server when the document is saved.
    purchase("10", "2", "总店");
    TFth window;
    EXPECT_EQ(window.windowTitle(), u8("产品退货"));
    window.Edit1->setText(u"P9"_s);
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TFjhsl&>(d);
        EXPECT_EQ(dialog.PopupMenu1->actions().size(), 0) << "no reference prices for a return";
        EXPECT_EQ(dialog.QuantityLabel->text(), u8("退货数量："));
        EXPECT_EQ(dialog.Edit1->value(), Currency(10)) << "the history's price over P_P_Price";
        dialog.Edit2->setText(u"5"_s);
        dialog.confirm();
    });
    window.addLine();
    ASSERT_EQ(window.CDS_SelectSpxx->recordCount(), 1);

    MessageBox::clearRecords();
    MessageBox::setNextAnswer(MessageBox::No);
    // No handler is set here, since answering No must end the action before a line dialog opens.
    window.addLine();
    EXPECT_EQ(messageTexts(), QStringList{u8("该产品已经添加过了，是否要修改该产品?")});
    EXPECT_EQ(window.CDS_SelectSpxx->recordCount(), 1);

    // With a supplier chosen, save() has no question to ask, so the server's refusal is the only
    // message recorded.
    window.ComboBox1->setCurrentIndex(1);
    MessageBox::clearRecords();
    window.save();
    EXPECT_EQ(window.result(), 0) << "stays open";
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts().at(0).startsWith(u8("服务器返回提示！")));
    EXPECT_TRUE(messageTexts().at(0).contains(u8("库存不足"))) << messageTexts().at(0).toStdString();
    EXPECT_EQ(window.CDS_SelectSpxx->recordCount(), 1) << "the lines stay for a retry";

    // Yes to the duplicate question opens the line itself for modification.
    MessageBox::setNextAnswer(MessageBox::Yes);
    answerLine("10", "2", nullptr);
    window.addLine();
    EXPECT_EQ(window.CDS_SelectSpxx->recordCount(), 1);
    // The new quantity replaces the old one. If it were added, the line would hold 5 + 2 = 7 and
    // the save would fail again.
    EXPECT_DOUBLE_EQ(window.CDS_SelectSpxx->fieldByName(u"sl").asFloat(), 2);
    window.save();
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
    // 2 bought and 2 returned; a result of 0 and not -999 also shows that the stock row is still
    // there.
    EXPECT_EQ(stockOf("P9", "01"), 0);
}

TEST_F(client_stock_documents, ABranchOperatorKeepsHisOwnBranchInTheLists)
{
    // The globals are set before the windows are built, because the branch lists are preset on
    // construction. There is no login here, so only the client side is tested.
    Chain_ID = u"02"_s;
    Chain_Name = u8("东店");
    TFjhsl line;
    EXPECT_EQ(line.ComboBox1->currentText(), u8("东店"));
    EXPECT_FALSE(line.ComboBox1->isEnabled());
    TF_Stock_Exchange transfer;
    EXPECT_EQ(transfer.ComboBox1->currentText(), u8("东店"));
    EXPECT_FALSE(transfer.ComboBox1->isEnabled());
    // The receiving branch is left open for the operator to choose, while the shipping branch is
    // fixed to his own.
    EXPECT_EQ(transfer.ComboBox2->currentIndex(), -1);

    // A branch name that the list does not contain cannot be preset. The combo must then stay
    // enabled, or the operator could not get past the question that confirm() raises.
    Chain_Name = u8("不在列表");
    TFjhsl unknown;
    EXPECT_EQ(unknown.ComboBox1->currentIndex(), -1);
    EXPECT_TRUE(unknown.ComboBox1->isEnabled());
    MessageBox::clearRecords();
    unknown.show();
    unknown.confirm();
    EXPECT_EQ(messageTexts(), QStringList{u8("请选择进货分店！")});
}

TEST_F(client_stock_documents, TransfersAreEnteredAuditedAndTheirButtonsFollowTheRecord)
{
    // The operator of the receiving branch is needed for the audit at the end. Until then the
    // login is admin, whose branch ships the goods.
    OperatorSpec dong{u"dong"_s, QString(), u"02"_s, u8("东店")};
    dong.rights[3] = u"1111111111"_s;
    ASSERT_EQ(addOperator(dong), 0);
    ASSERT_TRUE(logIn(u"admin"_s));
    purchase("10", "10", "总店");

    TF_Stock_Exchange window;
    MessageBox::clearRecords();
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(messageTexts(), QStringList{u8("请选择要调出的产品信息！")}) << "and no preview of no records";

    window.show();
    window.Edit1->setText(u"P9"_s);
    QTest::keyClick(window.Edit1, Qt::Key_Return);
    EXPECT_EQ(window.Label_P_ID->text(), u"P9"_s) << "one match is picked at once";
    // One key press reaches several controls if it is passed on. Here it may pick the product but
    // must not also confirm a line with it.
    EXPECT_TRUE(window.CDS_Exchange->isEmpty()) << "the Enter that searched confirms no line";
    window.ComboBox1->setCurrentText(u8("总店"));
    window.ComboBox2->setCurrentText(u8("总店"));
    MessageBox::clearRecords();
    window.confirmLine();
    EXPECT_EQ(messageTexts(), QStringList{u8("请选择出货分店与调入分店不能相同！")});
    window.ComboBox2->setCurrentText(u8("东店"));
    // The page checks the branches but not the quantity, so the 0 gets as far as saveLines() and
    // is refused there.
    window.Edit2->setText(u"0"_s);
    window.confirmLine();
    ASSERT_EQ(window.CDS_Exchange->recordCount(), 1) << "a line of 0 is accepted by the page";
    MessageBox::clearRecords();
    window.saveLines();
    EXPECT_TRUE(messageTexts().value(0).contains(u8("数量必须大于0")))
        << messageTexts().value(0).toStdString();
    EXPECT_EQ(window.CDS_Exchange->recordCount(), 1) << "the refused lines stay";
    // The stored line is changed directly in the dataset, from 0 to 3, so the same line can be
    // saved on the second try.
    window.CDS_Exchange->edit();
    window.CDS_Exchange->fieldByName(u"SL").setAsFloat(3);
    window.CDS_Exchange->post();
    bool previewed = false;
    // The handler is tied to the preview dialog by its name and only sets the flag and closes it.
    // The flag is captured by reference, so it has to outlive both F5 presses.
    ModalRun::setHandlerFor(u"GridPrintPreview"_s, [&](QDialog& d) {
        previewed = true;
        d.reject();
    });
    // F5 has two meanings: with lines waiting it saves them, and with none it previews the
    // records. The first press must do only the former.
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(window.CDS_Exchange->recordCount(), 0) << "saved";
    EXPECT_FALSE(previewed) << "the record grid is still empty";
    EXPECT_EQ(stockOf("P9", "01"), 10) << "nothing moves before the audit";

    window.queryRecords();
    ASSERT_EQ(window.CDS_Record->recordCount(), 1);
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_TRUE(previewed) << "F5 previews the records";

    // The button states by the login branch: shipping, receiving, audited.
    const struct
    {
        const char* chain;
        bool audit, modify, remove;
    } states[] = {{"01", false, true, true}, {"02", true, false, true}, {"03", true, false, true}};
    // Only the client's global is changed here, so the buttons have to be refreshed by hand.
    // Branch 03 is neither end of the transfer and gets the same states as the receiving branch.
    for (const auto& s : states) {
        SCOPED_TRACE(s.chain);
        Chain_ID = QString::fromLatin1(s.chain);
        window.updateRecordButtons();
        EXPECT_EQ(window.BitBtn11->isEnabled(), s.audit);
        EXPECT_EQ(window.BitBtn12->isEnabled(), s.modify);
        EXPECT_EQ(window.BitBtn13->isEnabled(), s.remove);
    }

    // The receiving branch may not delete; the shipping branch's audit is refused by the server.
    Chain_ID = u"02"_s;
    window.updateRecordButtons();
    MessageBox::clearRecords();
    // The delete button is enabled for branch 02 as well; it is deleteRecord() that turns the
    // operator down, before anything is asked or sent.
    window.deleteRecord();
    EXPECT_EQ(messageTexts(), QStringList{u8("未审核的单据，只能由出货分店操作员删除！")});
    // The refused audit keeps its dialog open; the operator leaves it.
    ModalRun::setNextHandler([](QDialog& d) {
        static_cast<TF_Stock_Exchange_Audit&>(d).audit();
        EXPECT_EQ(d.result(), 0);
        d.reject();
    });
    MessageBox::clearRecords();
    // Chain_ID now says 02, so the client lets the audit through, but the session is still that of
    // admin. The server's answer shows that it goes by the login and not by the client's global.
    window.auditRecord();
    EXPECT_TRUE(messageTexts().value(0).contains(u8("调入分店"))) << messageTexts().value(0).toStdString();
    EXPECT_FALSE(window.CDS_Record->fieldByName(u"zt").asBoolean());

    // With a real login at branch 02 the same step succeeds. Only now does the stock move: 10 - 3
    // = 7 at the shipping branch and 3 at the receiving one.
    ASSERT_TRUE(logIn(u"dong"_s));
    ModalRun::setNextHandler([](QDialog& d) { static_cast<TF_Stock_Exchange_Audit&>(d).audit(); });
    window.auditRecord();
    EXPECT_TRUE(window.CDS_Record->fieldByName(u"zt").asBoolean());
    EXPECT_FALSE(window.BitBtn11->isEnabled());
    EXPECT_FALSE(window.BitBtn13->isEnabled());
    EXPECT_EQ(stockOf("P9", "01"), 7);
    EXPECT_EQ(stockOf("P9", "02"), 3);

    // A stale list: the record was audited elsewhere, the delete statement changes nothing.
    window.CDS_Record->edit();
    window.CDS_Record->fieldByName(u"zt").setAsBoolean(false);
    window.CDS_Record->post();
    ASSERT_TRUE(logIn(u"admin"_s));
    window.BitBtn13->setEnabled(true);
    MessageBox::clearRecords();
    MessageBox::setNextAnswer(MessageBox::Yes);
    window.deleteRecord();
    // Entry 0 is the question answered with Yes, and entry 1 is the message after the delete
    // changed nothing.
    EXPECT_EQ(messageTexts().value(1), u8("该调拔已经审核过了，不能删除！"));
    EXPECT_EQ(serverText(u"select count(*) from Stock_Exchange"_s), u"1"_s);
    EXPECT_TRUE(window.CDS_Record->fieldByName(u"zt").asBoolean()) << "queried again";
}

TEST_F(client_stock_documents, CountsOfOneProductAddUpAndTheCorrectionSetsTheStock)
{
    purchase("10", "4", "总店");
    TF_kcpd window;
    window.show();
    // Each round searches by the initials, which puts the product's name into the field and its
    // stock of 4 into the label. Confirming clears both, ready for the next product.
    for (const char* count : {"3", "2"}) {
        window.Edit1->setText(u"XMS"_s);
        QTest::keyClick(window.Edit1, Qt::Key_Return);
        EXPECT_EQ(window.Label3->text(), u"4"_s);
        // In the second round the row from the first is already there, and picking the product
        // again must not add another.
        EXPECT_EQ(window.ClientDataSet1->recordCount(), count[0] == '3' ? 0 : 1) << "picked, not yet counted";
        EXPECT_EQ(window.Edit1->text(), u8("新面霜"));
        window.Edit2->setText(QString::fromLatin1(count));
        window.confirmCount();
        EXPECT_EQ(window.Label3->text(), u"0"_s);
        EXPECT_TRUE(window.Edit1->text().isEmpty());
    }
    ASSERT_EQ(window.ClientDataSet1->recordCount(), 1);
    // The counts add up to 3 + 2 = 5, and the difference is taken against the stock: 5 - 4 = 1.
    EXPECT_DOUBLE_EQ(window.ClientDataSet1->fieldByName(u"pdsl").asFloat(), 5);
    EXPECT_DOUBLE_EQ(window.ClientDataSet1->fieldByName(u"tsl").asFloat(), 1);
    EXPECT_DOUBLE_EQ(numberOf(window.DBGridEh1->footerValue(window.DBGridEh1->findColumn(u"tsl"_s))), 1);

    // While counting, closing asks; No keeps the window.
    MessageBox::clearRecords();
    MessageBox::setNextAnswer(MessageBox::No);
    window.reject();
    EXPECT_EQ(messageTexts(), QStringList{u8("有产品正在盘点，是否确定要退出？")});
    EXPECT_TRUE(window.isVisible());

    MessageBox::clearRecords();
    window.correct();
    EXPECT_EQ(messageTexts(), QStringList{u8("修正库存完成！")});
    EXPECT_TRUE(window.ClientDataSet1->isEmpty());
    EXPECT_EQ(stockOf("P9", "01"), 5);
    // The correction books the difference of 1 as a movement, not the counted 5.
    EXPECT_EQ(serverText(u"select sl from StockChange where zt=8"_s).toDouble(), 1);
    MessageBox::clearRecords();
    // The list is empty after the correction, so closing has nothing to lose and asks nothing.
    window.reject();
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(client_stock_documents, PurchaseStatisticsSignReturnsAndKeepTheRowWithoutSupplier)
{
    purchase("10", "10", "总店");
    // Supplier index 0 books this purchase without a supplier, which gives the statistics a second
    // row with an empty dw_id.
    purchase("8", "4", "东店", 0);
    {
        TFth back;
        back.ComboBox1->setCurrentIndex(1);
        back.Edit1->setText(u"P9"_s);
        answerLine("10", "2", "总店");
        back.addLine();
        back.save();
        ASSERT_EQ(back.result(), int(QDialog::Accepted)) << messageTexts().join(u'|').toStdString();
    }

    TF_cgjhtj window;
    EXPECT_EQ(window.ComboBox1->itemText(0), u8("甲供货"));
    window.query();
    ASSERT_EQ(window.CDS_Hz->recordCount(), 2);
    ASSERT_TRUE(window.CDS_Hz->locate(u"dw_id", u"00001"_s));
    EXPECT_DOUBLE_EQ(window.CDS_Hz->fieldByName(u"tsl").asFloat(), 8) << "10 bought, 2 returned";
    // The return lowers the amount as well: 10 × 10 - 2 × 10 = 80.
    EXPECT_DOUBLE_EQ(numberOf(window.CDS_Hz->fieldByName(u"tje").value()), 80);
    // The footer covers both rows, 8 + 4 = 12. The lines below stay separate, two purchases and
    // one return.
    EXPECT_DOUBLE_EQ(numberOf(window.DBGridEh1->footerValue(window.DBGridEh1->findColumn(u"tsl"_s))), 12);
    EXPECT_EQ(window.CDS_Mx->recordCount(), 3);

    // The row without a supplier: its double click keeps the filter empty and shows every line.
    ASSERT_TRUE(window.CDS_Hz->locate(u"dw_id", QString()));
    // The supplier's number is empty here, and an empty filter does not restrict the lines, so all
    // three are shown and not just the one purchase that lacks a supplier.
    window.showSupplier();
    EXPECT_EQ(window.PageControl1->currentIndex(), 1);
    EXPECT_EQ(window.CDS_Mx->recordCount(), 3);

    // Part of the name is enough. The two lines left are the purchase and the return of that
    // supplier.
    window.ComboBox1->setEditText(u8("甲"));
    window.query();
    EXPECT_EQ(window.CDS_Hz->recordCount(), 1) << "a supplier text drops the row without one";
    EXPECT_EQ(window.CDS_Mx->recordCount(), 2);
}

TEST_F(client_stock_documents, TheCategoryTreeFiltersBothStockQueriesByTheWholeSubtree)
{
    // P5 sits in 00000003 below 00000002, while P9 from SetUp() is in 00000001. A filter by the
    // chosen code alone would find nothing for 00000002.
    exec({u8("insert into Product_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Product_Lb) values "
             "('00000001', '00000002', '面部', 0, 0, '00000002'), "
             "('00000002', '00000003', '面膜类', 0, 0, '00000003')"),
          u8("insert into Product (P_ID, P_Name, Product_Lb, P_P_Price, P_S_Price, P_ZT) "
             "values ('P5', '面膜', '00000003', 2, 5, 0)")});
    purchase("10", "1", "总店");
    // Each product is bought once, so it has one stock row and one movement, and both windows must
    // report the same count.
    purchase("2", "6", "总店", 1, "P5");

    TF_Stock_Select stock;
    TFspChange movements;
    // Selects the node by its code, or the tree's first node for a null code, and then confirms
    // it. Selecting alone does not stand for a choice; choose() takes over the caption and starts
    // the query.
    const auto choose = [](CategoryChooser* chooser, const char* code) {
        const CategoryTree& tree = chooser->TreeView->categoryModel()->tree();
        chooser->TreeView->selectNode(code ? tree.findCode(QString::fromLatin1(code)) : tree.first());
        chooser->choose();
    };
    const struct
    {
        const char* code; // nullptr: the root
        const char* caption;
        int rows;
    } cases[] = {{"00000002", "面部", 1}, {"00000003", "面膜类", 1}, {nullptr, "所有产品", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        choose(stock.Category, c.code);
        EXPECT_EQ(stock.Category->Edit->text(), u8(c.caption));
        EXPECT_EQ(stock.CDS_Stock->recordCount(), c.rows) << "the query ran at once";
        choose(movements.Category, c.code);
        EXPECT_EQ(movements.CDS_Change->recordCount(), c.rows);
    }
    // The loop ended on the root with both products listed, so the category is chosen again to
    // make P5 the only row.
    choose(stock.Category, "00000002");
    EXPECT_EQ(stock.CDS_Stock->fieldByName(u"P_ID").asString(), u"P5"_s) << "a product two levels down";
}

} // namespace
