/*
 * Lets tests run the receipt routines without a printer. Setup copies the report templates into
 * the settings folder and puts recorders in place of the report output and the 58 mm routines, so
 * that a print ends up in one of two lists. A test chooses paper and switches with setPrint, fills
 * the database with seedShop if the receipt reads from it, calls printKind and then looks at the
 * lists. The sample records and the seeded rows belong together: their amounts and points add up,
 * so a change to one usually needs a change to the other.
 */
#pragma once

#include "client/core/U_Print.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/Report.h"
#include "tests/client/ClientTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <tuple>

namespace zd::test {

// A fresh server and settings folder with the shipped templates in its report folder. What the
// receipt routines would print is recorded instead: the filled reports and the 58 mm calls.
class ReceiptTest : public FreshServerTest
{
protected:
    // One report handed to the output: the routine that filled it, the report itself and how it
    // was to be shown.
    struct Output
    {
        QString filler;
        Report report;
        ReportShow show;
    };

    void SetUp() override
    {
        // Has to come first, because the folder the templates are copied to is made by the base
        // class.
        FreshServerTest::SetUp();
        const QDir shipped(QStringLiteral(ZD_SOURCE_DIR "/client/report"));
        ASSERT_TRUE(QDir().mkpath(home->filePath("report")));
        // QFile::copy does not overwrite, so a template already in the folder would fail the
        // setup.
        for (const QString& name : shipped.entryList({"*.rmf"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), home->filePath("report/" + name)));
        // The recorders here and below hold a pointer to this fixture, which is why TearDown has
        // to take them out again.
        setReportOutput([this](const QString& filler, const Report& report, ReportShow show) {
            outputs.append({filler, report, show});
        });
        // A reference to the routines the program itself uses, so assigning to its members
        // redirects the real calls. Only the name is recorded, not the data passed.
        Receipt58Routines& raw = receipt58Routines();
        raw.hyxx = [this](const QString&, const ClientDataSet&) { calls << "Print_58_hyxx"; };
        raw.czk = [this](const THycz&) { calls << "Print_hyjf_Czk_58"; };
        raw.tcjf = [this](const THycz_Tcjf&, const ClientDataSet&) { calls << "Print_hyjf_Tcjf_58"; };
        raw.czkRefund = [this](const THycz&) { calls << "Print_hyjf_Czk_58_TF"; };
        raw.tcjfRefund = [this](const THycz_Tcjf&, const ClientDataSet&) {
            calls << "Print_hyjf_Tcjf_58_TF";
        };
        raw.consumption = [this](const THyxx_Print&) { calls << "Print_Member_Consumption_58"; };
    }

    void TearDown() override
    {
        // Both sets of hooks are global and would otherwise call into a destroyed fixture from the
        // next test that prints.
        setReportOutput({});
        receipt58Routines() = Receipt58Routines();
        FreshServerTest::TearDown();
    }

    // [Print] of "Sys_Setup.ini" for one kind.
    void setPrint(int kind, bool on, int paper)
    {
        // Each kind has its own pair of keys, ending in its number: kind 3 is switched by
        // CheckBox3 and takes its paper from AdvComboBox3.
        home->write("Sys_Setup.ini", "Print", "CheckBox" + QString::number(kind), on ? "1" : "0");
        home->write("Sys_Setup.ini", "Print", "AdvComboBox" + QString::number(kind), QString::number(paper));
    }

    // Package rows as the package windows hand them over: name, uses, price per use, uses returned.
    static std::unique_ptr<ClientDataSet>
    packageRows(const QList<std::tuple<QString, int, double, int>>& rows)
    {
        // The data set lives on the heap, so the reference used for filling it stays valid and
        // ownership passes to the caller at the end.
        auto owned = std::make_unique<ClientDataSet>();
        ClientDataSet& ds = *owned;
        ds.addFieldDef("xzzt", FieldType::Boolean);
        ds.addFieldDef("S_ID", FieldType::String, 20);
        ds.addFieldDef("S_Name", FieldType::String, 100);
        ds.addFieldDef("S_Price", FieldType::Float);
        ds.addFieldDef("Package_CS", FieldType::Integer);
        ds.addFieldDef("Package_SYCS", FieldType::Integer);
        ds.addFieldDef("Package_TFCS", FieldType::Integer);
        ds.addFieldDef("Package_DJ", FieldType::Float);
        ds.addFieldDef("ZJE", FieldType::Float);
        ds.addFieldDef("BZ", FieldType::String, 100);
        ds.addFieldDef("Package_LX", FieldType::Integer);
        ds.addFieldDef("Lx", FieldType::String, 20);
        ds.createDataSet();
        int n = 0;
        for (const auto& [name, uses, price, returned] : rows) {
            ds.append();
            // A row counts as selected when at least one of its uses is returned.
            ds.fieldByName("xzzt").setAsBoolean(returned > 0);
            // Numbered from 1 with two digits, so the first two rows are S01 and S02, the same ids
            // as the services in seedShop.
            ds.fieldByName("S_ID").setAsString(QStringLiteral("S%1").arg(++n, 2, 10, QLatin1Char('0')));
            ds.fieldByName("S_Name").setAsString(name);
            // Kept 10 above the price per use, so that a receipt showing the wrong one of the two
            // prices is noticed.
            ds.fieldByName("S_Price").setAsFloat(price + 10);
            ds.fieldByName("Package_CS").setAsInteger(uses);
            // The same number as in the field before: no use has been taken yet.
            ds.fieldByName("Package_SYCS").setAsInteger(uses);
            ds.fieldByName("Package_TFCS").setAsInteger(returned);
            ds.fieldByName("Package_DJ").setAsFloat(price);
            // A row of 5 uses at 100 gives 500 here, while its S_Price is 110.
            ds.fieldByName("ZJE").setAsFloat(price * uses);
            ds.fieldByName("Package_LX").setAsInteger(0);
            ds.fieldByName("Lx").setAsString(QStringLiteral("服务"));
            ds.post();
        }
        // Appending leaves the last row current; the receiver gets the set standing on its first
        // row.
        ds.first();
        return owned;
    }

    // Each amount is different, so a value printed in the wrong place can be told from the right
    // one.
    static THycz sampleCard()
    {
        THycz r;
        r.hykh = "A0001";
        r.hymx = "王小丽";
        r.hylx = "金卡";
        r.lxdh = "13800138000";
        r.czrq = "2024-05-06 10:20:30";
        r.hyjf = 9; // carried only: the receipt reads the points back
        r.knje = Currency(7);
        r.czje = Currency(1000);
        // Raw values count ten-thousandths: 12005000 is 1200.50.
        r.sjcr = Currency::fromRaw(12005000);
        r.xj = Currency(301);
        r.xyk = Currency(302);
        r.wx = Currency::fromRaw(3042500);
        r.zfb = Currency(305);
        r.yg = "张敏";
        r.bz = "储值卡交费";
        r.u_name = "admin";
        return r;
    }

    // Here too no two amounts are equal; the last, raw 5000, is 0.50 and tests an amount below
    // one.
    static THycz_Tcjf samplePackage()
    {
        THycz_Tcjf r;
        r.hykh = "A0001";
        r.hymx = "王小丽";
        r.hylx = "金卡";
        r.lxdh = "13800138000";
        r.czrq = "2024-05-06 11:00:00";
        r.jrrq = "2024-01-02";
        r.hyjf = 66;
        r.tcje = Currency(1800);
        r.jfje = Currency(1500);
        r.xj = Currency(401);
        r.czk = Currency(402);
        r.xyk = Currency(403);
        r.djq = Currency(404);
        r.wx = Currency(405);
        r.zfb = Currency::fromRaw(5000);
        r.yg = "李娜";
        r.bz = "套餐备注";
        r.u_name = "admin";
        return r;
    }

    // Fits the rows of seedShop as the state after the bill: 1250 points and 66 new ones make
    // 1316, and the balance of 2434.5 less 560 from the card leaves 1874.5. The total of 660 is
    // 100 in xj and 560 in czk.
    static THyxx_Print sampleBill()
    {
        THyxx_Print r;
        r.hykh = "A0001";
        r.hyxm = "王小丽";
        r.hyklx = "金卡";
        r.hyjf = 1316;
        r.knje = Currency::fromRaw(18745000);
        r.lxdh = "13800138000";
        r.xfje = Currency(660);
        r.bcjf = 66;
        r.xj = Currency(100);
        r.czk = Currency(560);
        r.wx = Currency::fromRaw(1000);
        r.zl = Currency::fromRaw(55000);
        r.U_Name = "admin";
        r.xfrq = "2024-05-06 10:21:00";
        r.bz = "下次周五";
        r.ID = "XF0001";
        return r;
    }

    // A member, the items and the lines of bill XF0001 (and one line of another bill).
    void seedShop()
    {
        exec({"insert into Member "
              "(Member_ID,Member_Name,Member_Card_Type,Member_Tel,Member_Integral,Member_Money,"
              "Member_EndDate,Member_JoinDate,Member_Staff) values "
              "('A0001','王小丽','金卡','13800138000',1250,"
              "2434.5,'2026-01-02','2024-01-02 09:30:00','张敏')",
              "insert into Services (S_ID,S_Name,S_Price) values ('S01','面部深层清洁护理',138)",
              "insert into Services (S_ID,S_Name,S_Price) values ('S02','肩颈按摩',220)",
              "insert into Product (P_ID,P_Name,P_S_Price) values ('P01','玫瑰补水面膜',50)"});
        // The price is text and goes into the statement unquoted, so it has to be a plain number
        // such as "198.5".
        const auto line = [this](const char* bill, int zt, const char* item, const char* price, int count,
                                 int left, const char* staff) {
            exec(QStringLiteral("insert into Member_Consumption (Consumption_id,Member_ID,T_ID,dj,sl,tcyg,zt,"
                                "SYCS) values (") +
                 QuotedStr(bill) + ",'A0001'," + QuotedStr(item) + "," + price + "," +
                 QString::number(count) + "," + QuotedStr(QString::fromUtf8(staff)) + "," +
                 QString::number(zt) + "," + QString::number(left) + ")");
        };
        // The lines of XF0001 are put in with their zt values mixed, so a receipt cannot get its
        // order from the insertion by luck. Their prices times counts give the sample bill's
        // total: 128 + 3 x 45 + 2 x 198.5 = 660; the lines priced 0 add nothing.
        line("XF0001", 4, "P01", "0", 1, 2, "李娜");
        line("XF0001", 1, "S01", "128", 1, 0, "李娜");
        line("XF0001", 2, "P01", "45", 3, 0, "王芳");
        line("XF0001", 3, "S02", "0", 1, 4, "张敏");
        line("XF0001", 1, "S02", "198.5", 2, 0, "王芳 张敏");
        line("XF0001", 3, "S01", "0", 2, 0, "李娜");
        // Belongs to another bill of the same member and must not appear on the receipt of XF0001.
        line("XF0002", 1, "S01", "128", 1, 0, "别的单");
    }

    // The entry routine of a kind with the sample records.
    void printKind(int kind, const ClientDataSet& rows, bool showPrint)
    {
        // The rows matter only for the member and package kinds, and showPrint only for the
        // consumption bill. A kind not listed prints nothing.
        switch (kind) {
        case Receipt::Member:
            Print_hyxx(QStringLiteral("A0001"), rows);
            break;
        case Receipt::Card:
            Print_hyjf_Czk(sampleCard());
            break;
        case Receipt::Package:
            Print_hyjf_Tcjf(samplePackage(), rows);
            break;
        case Receipt::Card_T:
            Print_hyjf_Czk_TF(sampleCard());
            break;
        case Receipt::Package_T:
            Print_hyjf_Tcjf_TF(samplePackage(), rows);
            break;
        case Receipt::Consumption:
            Print_Member_Consumption(sampleBill(), showPrint);
            break;
        }
    }

    // Both lists grow in the order of the calls and start empty, as each test has its own fixture
    // object.
    QList<Output> outputs;
    QStringList calls;
};

} // namespace zd::test
