#include "../ClientTestSupport.h"

#include "client/checkout/BillCheckout.h"
#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/stock_reports/TF_PartBeginAdd.h"
#include "client/stock_reports/TF_Stock_Beginning.h"
#include "client/stock_reports/TFspChange.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>

using namespace zd;
using namespace zd::test;
using namespace Qt::StringLiterals;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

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
        zd::ClientDataSet packages;
        TF_Consumption_Hyxf form(BillCustomer{}, &packages);
        form.AdvEdit1->setText(code);
        MessageBox::clearRecords();
        form.searchProducts();
        return form.CDS_Product->recordCount();
    }

    // Books the opening stock of the current row through the dialog.
    void bookOpening(TF_Stock_Beginning& window, const char* quantity, const char* cost, const char* branch)
    {
        ModalRun::setNextHandler([=](QDialog& d) {
            auto& dialog = static_cast<TF_PartBeginAdd&>(d);
            dialog.Edit1->setText(QString::fromLatin1(quantity));
            dialog.Edit2->setText(QString::fromLatin1(cost));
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

    TF_Stock_Beginning window;
    ASSERT_EQ(window.CDS_Spxx->recordCount(), 1) << "once, with an empty branch";
    ASSERT_TRUE(window.CDS_Spxx->locate(u"P_ID", QStringLiteral("P9")));

    // The cost starts at the reference purchase price when there is no stock.
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TF_PartBeginAdd&>(d);
        EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("12.00"));
        EXPECT_EQ(dialog.ComboBox1->currentIndex(), -1) << "the row has no branch";
        dialog.chooseBranch(u8("东店"));
        dialog.save();
    });
    window.book();
    EXPECT_EQ(foundAtDesk(QStringLiteral("P9")), 0) << "booked at another branch only";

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
    EXPECT_EQ(window.CDS_Spxx->fieldByName(u"zje").asCurrency(), Currency(25));
}

TEST_F(client_stock, TheDialogKeepsQuantityTimesCostAndTheValueGivesTheCost)
{
    TF_PartBeginAdd dialog;
    EXPECT_EQ(dialog.ComboBox1->currentIndex(), 0) << "head office: the first branch";
    dialog.Edit1->setText(QStringLiteral("2.5"));
    dialog.Edit2->setText(QStringLiteral("10"));
    EXPECT_EQ(dialog.Edit3->text(), QStringLiteral("25.00"));
    dialog.Edit3->setText(QStringLiteral("30"));
    dialog.costFromValue();
    EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("12.00"));

    dialog.Edit1->setText(QStringLiteral("0"));
    dialog.Edit3->setText(QStringLiteral("50"));
    dialog.costFromValue();
    EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("12.00")) << "no quantity: the cost stays";
}

TEST_F(client_stock, ABranchWithOtherMovementsRefusesOpeningStock)
{
    TF_Stock_Beginning window;
    bookOpening(window, "5", "12", "总店");

    // A purchase in the branch blocks it.
    QString result;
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
    ASSERT_EQ(_Server->Update_Stock(result, datasetVariant(header), datasetVariant(lines)), 0)
        << result.toStdString();

    window.query();
    ASSERT_TRUE(window.CDS_Spxx->locate(u"P_ID", QStringLiteral("P9")));
    MessageBox::clearRecords();
    window.book();
    EXPECT_EQ(messageTexts(), QStringList{u8("该产品已经发生过业务，不能期初建账！")});
    EXPECT_DOUBLE_EQ(window.CDS_Spxx->fieldByName(u"P_SL").asFloat(), 6) << "nothing booked";
}

TEST_F(client_stock, TheMovementQueryShowsInAndOutAndHidesPricesWithoutTheRight)
{
    TF_Stock_Beginning window;
    bookOpening(window, "3", "12", "总店");

    TFspChange query;
    query.query();
    ASSERT_EQ(query.CDS_Change->recordCount(), 1);
    EXPECT_DOUBLE_EQ(query.CDS_Change->fieldByName(u"IN_SL").asFloat(), 3);
    EXPECT_DOUBLE_EQ(query.CDS_Change->fieldByName(u"OUT_SL").asFloat(), 0);
    EXPECT_EQ(query.CDS_Change->fieldByName(u"ztsm").asString(), u8("期初建账"));
    EXPECT_TRUE(query.DBGridEh1->isColumnVisible(query.DBGridEh1->findColumn(QStringLiteral("dj"))));

    query.Edit1->setText(QStringLiteral("%"));
    query.query();
    EXPECT_EQ(query.CDS_Change->recordCount(), 0) << "a search text matches only itself";

    Qx[Rights::Stock] = QStringLiteral("1111111011");
    U_Name = QStringLiteral("clerk");
    TFspChange hidden;
    EXPECT_FALSE(hidden.DBGridEh1->isColumnVisible(hidden.DBGridEh1->findColumn(QStringLiteral("dj"))));
    EXPECT_FALSE(hidden.DBGridEh1->isColumnVisible(hidden.DBGridEh1->findColumn(QStringLiteral("zje"))));
}

} // namespace
