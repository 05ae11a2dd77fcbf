/*
 * Prepares what tests of the bill form need beyond the database rows: a customer, an optional
 * package list and fixed system parameters. SetUp creates the columns of the package list before a
 * test can add items or pass the list to a form, and TearDown puts the parameters back because
 * they are globals shared with other tests. addService adds a service line through the form's own
 * search and dialog, so such lines come about as they would at the desk.
 */
#pragma once

#include "BillFixture.h"

#include "client/checkout/StaffCommission.h"
#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/checkout/TF_Consumption_xfhl.h"
#include "client/core/SysParameters.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/NumberEdit.h"

namespace zd::test {

// The gold-card member of the bill tests, as the desk hands him over.
inline BillCustomer goldMember()
{
    // The card type matches the gold card of the fixture by name, which is how its promotion rows
    // name it too. The balance is display text with its unit, not a number.
    BillCustomer c;
    c.memberId = QStringLiteral("M01");
    c.memberName = QStringLiteral("王芳");
    c.cardType = QStringLiteral("金卡");
    c.balanceText = QStringLiteral("500.00元");
    c.birthday = QStringLiteral("1990-01-01");
    return c;
}

// Appends one package row with a list price of 80, a package price of 60, "left" uses remaining
// and none used. Kind 0 is labelled a service and any other kind a product. The data set must
// already have its columns, which createPackageItems provides.
inline void addPackageItem(ClientDataSet& items, qint64 id, const char* code, const char* name, int kind,
                           int left)
{
    items.append();
    items.fieldByName(u"xzzt").setAsBoolean(false);
    items.fieldByName(u"S_ID").setAsString(QString::fromUtf8(code));
    items.fieldByName(u"S_Name").setAsString(QString::fromUtf8(name));
    items.fieldByName(u"S_Price").setAsCurrency(Currency(80));
    items.fieldByName(u"Package_SYCS").setAsInteger(left);
    items.fieldByName(u"Package_XFCS").setAsInteger(0);
    items.fieldByName(u"Package_DJ").setAsCurrency(Currency(60));
    items.fieldByName(u"Package_LX").setAsInteger(kind);
    items.fieldByName(u"Lx").setAsString(kind == 0 ? QStringLiteral("服务") : QStringLiteral("产品"));
    items.fieldByName(u"ID").setAsInteger(id);
    items.post();
}

// The bill fixture, the desk's package list and points of one per 10.00 spent.
class BillFormTest : public BillTest
{
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        TF_Consumption_Hyxf::createPackageItems(packages);
        Services_Jf = Currency(10);
        Product_Jf = Currency(10);
        Double_Jf = false;
        Member_Birthday = false;
        xsw = 2;
        Fkcxs = false;
    }
    void TearDown() override
    {
        // Runs before the base class teardown, so the values set above do not carry over into the
        // next test.
        resetSysParameters();
        BillTest::TearDown();
    }

    // Searches the service and answers its dialog with a quantity and one staff member.
    static void addService(TF_Consumption_Hyxf& form, const char* code, int quantity, const char* staff)
    {
        form.AdvEdit2->setText(QString::fromLatin1(code));
        form.searchServices();
        // Queued before pickService, because that call opens the dialog modally and comes back
        // only once it has been answered.
        ModalRun::setNextHandler([quantity, staff](QDialog& d) {
            auto& dialog = static_cast<TF_Consumption_xfhl&>(d);
            dialog.AdvEdit7->setValue(quantity);
            // An empty string adds the line without staff. Otherwise the text is first resolved by
            // pickStaff and then entered by addStaff.
            if (*staff) {
                dialog.Staff->AdvEditBtn1->setText(QString::fromUtf8(staff));
                dialog.Staff->pickStaff();
                dialog.Staff->addStaff();
            }
            dialog.save();
        });
        form.pickService();
    }

    ClientDataSet packages;
};

} // namespace zd::test
