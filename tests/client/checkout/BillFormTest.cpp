/*
 * Drives the consumption bill form up to the point of payment: lines and package items are added,
 * changed and removed through the form's own methods, and its totals, points and commission rows
 * are read back. Dialogs are answered by a handler that has to be queued with ModalRun before the
 * call that opens them. The form works on the fixture's shared packages data set, so ticking an
 * item writes its uses and staff into that row. A commission row carries the ID of its service
 * line or package item. Rights, decimals and display settings are put in place before the form
 * that should follow them is built.
 */
#include "BillFormFixture.h"

#include "client/checkout/StaffCommission.h"
#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/checkout/TF_Consumption_tccp.h"
#include "client/checkout/TF_Consumption_xfhl.h"
#include "client/checkout/TF_Consumption_xftc.h"
#include "client/core/COM_KX.h"
#include "client/core/SysParameters.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/NumberEdit.h"
#include "tests/fixtures/PseudoTerminal.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

using zd::Currency;
using zd::ModalRun;
using zd::test::addPackageItem;
using zd::test::goldMember;
using zd::test::messageTexts;

namespace {

class client_BillForm : public zd::test::BillFormTest
{
protected:
    // Returns the IDs of the commission rows in row order, with duplicates kept, so comparing the
    // whole list also catches a row left behind or written twice.
    static QList<qint64> commissionKeys(const TF_Consumption_Hyxf& form)
    {
        QList<qint64> keys;
        for (int r = 0; r < form.CDS_Ygtc->recordCount(); ++r)
            keys << form.CDS_Ygtc->record(r).asInteger(u"ID");
        return keys;
    }
};

TEST_F(client_BillForm, ServiceAndProductLinesMakeTotalsPointsAndCommission)
{
    TF_Consumption_Hyxf form(goldMember(), &packages);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("会员消费"));
    EXPECT_EQ(form.PageControl1->tabText(2), QStringLiteral("套餐消费"));

    addService(form, "S1", 1, "");
    addService(form, "S2", 2, "Y01");
    ASSERT_EQ(form.CDS_Services_Xf->recordCount(), 2);
    // S1 at the fixed price 68; S2 at 0.75 of 80 = 60, two pieces with 5 points each.
    EXPECT_EQ(form.CDS_Services_Xf->record(1).asCurrency(u"ZJE"), Currency(120));
    EXPECT_EQ(form.CDS_Services_Xf->record(1).asCurrency(u"zjf"), Currency(10));
    EXPECT_EQ(form.CDS_Services_Xf->record(1).asString(u"tcbz"), QStringLiteral("张丽;"));
    // Label_Hlhj sums the service lines only, 68 + 120; Label_Hjje further down takes in the
    // products as well.
    EXPECT_EQ(form.Label_Hlhj->text(), QStringLiteral("188.00元"));
    // Whole part of (188 - 120) / 10 plus 10 piece points.
    EXPECT_EQ(form.AdvEdit3->text(), QStringLiteral("16.00"));
    ASSERT_EQ(form.CDS_Ygtc->recordCount(), 1);
    EXPECT_EQ(form.CDS_Ygtc->record(0).asCurrency(u"tcje"), Currency(6)) << "10% of the unit price 60";
    EXPECT_EQ(form.CDS_Ygtc->record(0).asInteger(u"zt"), 1);
    // The commission row is tied to its line by ID. The two lines must therefore have different
    // IDs, or removing one line could not leave the rows of the other alone.
    EXPECT_EQ(form.CDS_Ygtc->record(0).asInteger(u"ID"), form.CDS_Services_Xf->record(1).asInteger(u"ID"));
    EXPECT_NE(form.CDS_Services_Xf->record(0).asInteger(u"ID"),
              form.CDS_Services_Xf->record(1).asInteger(u"ID"));

    // One product found by its bar code is picked at once.
    form.AdvEdit1->setText(QStringLiteral("6901234567890"));
    // The handler has to be queued before searchProducts, because a search with a single hit opens
    // the line dialog inside that same call.
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<PricedLineDialog&>(d);
        EXPECT_EQ(dialog.AdvEdit6->text(), QStringLiteral("40.00"));
        dialog.save();
    });
    form.searchProducts();
    ASSERT_EQ(form.CDS_Product_Xf->recordCount(), 1);
    EXPECT_EQ(form.Label_Hjje->text(), QStringLiteral("228.00元"));
    EXPECT_EQ(form.AdvEdit10->text(), QStringLiteral("228.00"));
    // The product adds 4 points for its 40.00 to the 16 of the services, while its amount goes
    // into the bill total: 188 + 40 = 228.
    EXPECT_EQ(form.AdvEdit3->text(), QStringLiteral("20.00"));

    // Changing the line: its staff come into the dialog, price and rate stay, rows are replaced.
    form.CDS_Services_Xf->setRecNo(2);
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<PricedLineDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改护理消费"));
        EXPECT_EQ(dialog.AdvEdit10->text(), QStringLiteral("1.00"));
        EXPECT_EQ(dialog.AdvEdit6->text(), QStringLiteral("60.00"));
        EXPECT_EQ(dialog.Staff->CDS_Ygtc1->recordCount(), 1);
        dialog.AdvEdit7->setValue(3);
        dialog.save();
    });
    form.changeService();
    // Three pieces at the kept unit price make 3 x 60 = 180, and 3 x 5 = 15 piece points.
    EXPECT_EQ(form.CDS_Services_Xf->record(1).asCurrency(u"ZJE"), Currency(180));
    EXPECT_EQ(form.CDS_Services_Xf->record(1).asCurrency(u"zjf"), Currency(15));
    // Still one row and still 6: the staff rows are replaced rather than added to, and commission
    // follows the unit price of 60, not the quantity.
    ASSERT_EQ(form.CDS_Ygtc->recordCount(), 1);
    EXPECT_EQ(form.CDS_Ygtc->record(0).asCurrency(u"tcje"), Currency(6));

    // Deleting the staffed line takes its commission rows and only them.
    form.CDS_Services_Xf->setRecNo(2);
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    form.deleteService();
    EXPECT_EQ(form.CDS_Services_Xf->recordCount(), 1);
    EXPECT_TRUE(form.CDS_Ygtc->isEmpty());
    EXPECT_EQ(form.Label_Hlhj->text(), QStringLiteral("68.00元"));
    // What is left earns 6 points for the service of 68.00 and 4 for the product of 40.00; the 15
    // piece points went with the deleted line.
    EXPECT_EQ(form.billPoints(), 10);
}

TEST_F(client_BillForm, MoneyInTheGridsShowsTwoDecimals)
{
    // The package grid needs a row of its own, otherwise the row count assertion in the loop below
    // would stop the test.
    addPackageItem(packages, 901, "S2", "肩颈按摩", 0, 4);
    TF_Consumption_Hyxf form(goldMember(), &packages);
    addService(form, "S1", 1, "");
    addService(form, "S2", 2, "");
    form.AdvEdit1->setText(QStringLiteral("6901234567890"));
    ModalRun::setNextHandler([](QDialog& d) { static_cast<PricedLineDialog&>(d).save(); });
    form.searchProducts();
    ASSERT_EQ(form.CDS_Product_Xf->recordCount(), 1);

    const QStringList money = {"S_Price", "P_S_Price", "dj", "ZJE", "Package_DJ"};
    const QRegularExpression twoDecimals(QStringLiteral("^\\d+\\.\\d\\d$"));
    // Counts the cells actually compared. Without it the test would pass with nothing checked if
    // the money columns were renamed or missing.
    int checked = 0;
    for (const zd::DataGrid* grid : {form.DBGridEh1, form.DBGridEh2, form.DBGridEh4}) {
        const zd::DataGridModel& model = *grid->model();
        ASSERT_GT(model.rowCount(), 0) << grid->objectName().toStdString();
        for (int c = 0; c < model.columnCount(); ++c) {
            if (!money.contains(model.column(c).fieldName))
                continue;
            for (int r = 0; r < model.rowCount(); ++r) {
                const QString text = model.data(model.index(r, c)).toString();
                EXPECT_TRUE(twoDecimals.match(text).hasMatch())
                    << grid->objectName().toStdString() << " " << model.column(c).fieldName.toStdString()
                    << ": " << text.toStdString();
                ++checked;
            }
        }
    }
    // Two service rows with three money columns, one product row with three, and two cells for the
    // package item: 6 + 3 + 2 = 11.
    EXPECT_EQ(checked, 2 * 3 + 1 * 3 + 2);
    EXPECT_EQ(form.DBGridEh1->footerText(form.DBGridEh1->model()->findColumn(QStringLiteral("ZJE"))),
              "188.00");
    EXPECT_EQ(form.Label_Hlhj->text(), QStringLiteral("188.00元"));
}

TEST_F(client_BillForm, AProductWithoutStockCannotBePicked)
{
    TF_Consumption_Hyxf form(goldMember(), &packages);
    form.AdvEdit1->setText(QStringLiteral("P"));
    form.searchProducts();
    // Two hits, so unlike the bar code search nothing is picked automatically and the product
    // without stock can be selected by hand.
    ASSERT_EQ(form.CDS_Product->recordCount(), 2);
    ASSERT_TRUE(form.CDS_Product->locate(u"P_ID", QStringLiteral("P2")));
    // No dialog handler is queued: the stock message comes instead of the line dialog, and no
    // product line is added.
    form.pickProduct();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("库存数量不足，不能销售！")});
    EXPECT_TRUE(form.CDS_Product_Xf->isEmpty());
}

TEST_F(client_BillForm, AWalkInPaysListPricesAndEarnsNoPoints)
{
    // With xsw at 0 the bill total is shown without decimals. It is set before the form is built.
    xsw = 0;
    BillCustomer walkIn;
    TF_Consumption_Hyxf form(walkIn, &packages);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("散客消费"));
    EXPECT_EQ(form.PageControl1->tabText(2), QStringLiteral("散客信息登记"));
    EXPECT_EQ(form.Label_Hyxm->text(), QStringLiteral("散客"));
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<PricedLineDialog&>(d);
        dialog.AdvEdit6->setText(QStringLiteral("12.5"));
        dialog.save();
    });
    form.AdvEdit2->setText(QStringLiteral("S1"));
    form.searchServices();
    form.pickService();
    // The price typed in the dialog is 12.5 and the total shows 13. The points stay at 0.00
    // although there is an amount to pay.
    EXPECT_EQ(form.AdvEdit10->text(), QStringLiteral("13")) << "half away from zero";
    EXPECT_EQ(form.AdvEdit3->text(), QStringLiteral("0.00"));
}

TEST_F(client_BillForm, PackageItemsTickUntickAndTickAgain)
{
    addPackageItem(packages, 901, "S2", "肩颈按摩", 0, 4);
    addPackageItem(packages, 902, "P1", "洁面乳", 1, 2);
    TF_Consumption_Hyxf form(goldMember(), &packages);

    // tickPackage acts on the current record of packages, so the record is chosen before each
    // call.
    packages.setRecNo(1);
    ModalRun::setNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TF_Consumption_xftc&>(d);
        EXPECT_EQ(dialog.count(), 1);
        dialog.AdvEdit5->setValue(2);
        dialog.Staff->AdvEditBtn1->setText(QStringLiteral("Y01"));
        // pickStaff looks up the code typed into the edit and addStaff then turns the person found
        // into a row, so the order of the two calls matters.
        dialog.Staff->pickStaff();
        dialog.Staff->addStaff();
        dialog.save();
    });
    ModalRun::clearRecords();
    form.tickPackage(true);
    // The form's own writes to the row reach the grid's tick handler later; they open nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(ModalRun::records().size(), 1);
    EXPECT_EQ(packages.fieldByName(u"Package_XFCS").asInteger(), 2);
    EXPECT_EQ(packages.fieldByName(u"ygtc").asString(), QStringLiteral("张丽;"));
    // The commission row of a package item is keyed by the item's ID, here 901, and carries zt 3
    // where the row of a service line has 1.
    ASSERT_EQ(commissionKeys(form), QList<qint64>{901});
    EXPECT_EQ(form.CDS_Ygtc->record(0).asInteger(u"zt"), 3);
    EXPECT_EQ(form.CDS_Ygtc->record(0).asCurrency(u"tcbl"), Currency(10));
    // For a package item the form's row holds the rate of 10 but an amount of zero.
    EXPECT_EQ(form.CDS_Ygtc->record(0).asCurrency(u"tcje"), Currency());

    packages.setRecNo(2);
    // A package product opens a different dialog class than a package service. The cast is static,
    // so the handler must match the kind of the current item.
    ModalRun::setNextHandler([](QDialog& d) { static_cast<TF_Consumption_tccp&>(d).save(); });
    form.tickPackage(true);
    EXPECT_EQ(packages.fieldByName(u"Package_XFCS").asInteger(), 1);
    // The label adds up the uses of the ticked items: 2 of the service and 1 of the product.
    // Unticking the service further down leaves 1.
    EXPECT_EQ(form.Label_Tchj->text(), QStringLiteral("3次"));
    EXPECT_EQ(commissionKeys(form), QList<qint64>{901}) << "package products have no staff";

    packages.setRecNo(1);
    // Unticking has to clear everything the tick wrote: the flag, the uses, the staff names and
    // the commission row. Anything left would come back with the next tick.
    form.tickPackage(false);
    EXPECT_FALSE(packages.fieldByName(u"xzzt").asBoolean());
    EXPECT_EQ(packages.fieldByName(u"Package_XFCS").asInteger(), 0);
    EXPECT_TRUE(packages.fieldByName(u"ygtc").asString().isEmpty());
    EXPECT_TRUE(form.CDS_Ygtc->isEmpty());
    EXPECT_EQ(form.Label_Tchj->text(), QStringLiteral("1次"));

    // Ticked again: the count is asked again with 1 proposed; a cancel keeps it ticked at 0.
    ModalRun::setNextHandler([](QDialog& d) {
        EXPECT_EQ(static_cast<TF_Consumption_xftc&>(d).count(), 1);
        // The staff chosen in the first round must not reappear in the new dialog.
        EXPECT_EQ(static_cast<TF_Consumption_xftc&>(d).Staff->CDS_Ygtc1->recordCount(), 0);
        d.reject();
    });
    form.tickPackage(true);
    EXPECT_TRUE(packages.fieldByName(u"xzzt").asBoolean());
    EXPECT_EQ(packages.fieldByName(u"Package_XFCS").asInteger(), 0);
}

TEST_F(client_BillForm, RightsFourAndSevenAndTheNineModes)
{
    // The string is read by position. The fourth character is 0 here, which makes the points edit
    // read-only and leaves mode 5 usable.
    Qx[Rights::M_Consume] = QStringLiteral("111011111");
    U_Name = QStringLiteral("cashier");
    TF_Consumption_Hyxf form(goldMember(), &packages);
    ASSERT_EQ(form.PayModes.size(), 9);
    EXPECT_TRUE(form.AdvEdit3->isReadOnly());
    EXPECT_TRUE(form.PayModes[5]->isEnabled());
    // Now the fourth character is 1 and the seventh is 0, so the effect is reversed: points can be
    // edited and mode 5 is disabled. A second form is built to take up the changed rights.
    Qx[Rights::M_Consume] = QStringLiteral("111111011");
    TF_Consumption_Hyxf other(goldMember(), &packages);
    EXPECT_FALSE(other.AdvEdit3->isReadOnly());
    EXPECT_FALSE(other.PayModes[5]->isEnabled());
    EXPECT_EQ(other.PayModes[5]->text(), QStringLiteral("挂账"));
}

TEST_F(client_BillForm, TheCustomerDisplayShowsEachTotalAndIsClearedAtTheEnd)
{
    zd::test::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    // Maps the name COM3 to the pseudo terminal, so that what the form sends to the display can be
    // read back. The port is only used once COM_KX selects number 3.
    home->write("Sys_Setup.ini", "KX", "COM3", pty.slave());
    {
        TF_Consumption_Hyxf off(goldMember(), &packages);
        EXPECT_FALSE(off.KX_Com);
        // This form is closed and destroyed before the terminal is read, so the empty result
        // covers its whole life, the end included.
        off.reject();
    }
    EXPECT_EQ(pty.read(1, 200), QByteArray()) << "COM_KX 0 opens nothing";

    home->write("Sys_Setup.ini", "KX", "COM_KX", "3");
    BillCustomer walkIn;
    TF_Consumption_Hyxf form(walkIn, &packages);
    EXPECT_TRUE(form.KX_Com);
    // One byte arrives as soon as the form is built, and the same byte again after reject, so the
    // display does not keep the last customer's total.
    EXPECT_EQ(pty.read(1), QByteArray::fromHex("0C"));
    ModalRun::setNextHandler([](QDialog& d) { static_cast<PricedLineDialog&>(d).save(); });
    form.AdvEdit2->setText(QStringLiteral("S1"));
    form.searchServices();
    form.pickService();
    // The total is sent as plain digits without decimals, here the list price 100 of S1, between
    // fixed control bytes.
    EXPECT_EQ(pty.read(9), QByteArray::fromHex("1B73321B5141") + "100" + QByteArray::fromHex("0D"));
    form.reject();
    EXPECT_EQ(pty.read(1), QByteArray::fromHex("0C"));
    // The port is shared by the client and not owned by the form, so the test closes it before the
    // pseudo terminal goes away.
    COM_Close();
}

} // namespace
