/*
 * Checks where a receipt goes and what it is filled with, without rendering it to paper. A test
 * sets switch and paper with setPrint, calls an entry routine, then looks at two lists kept by the
 * fixture: calls names the raw 58 mm routines that ran, and outputs holds the filled reports with
 * filler and show mode. Both lists grow from call to call, so loops that count entries clear them
 * first. Two tests remove the report hook to reach the real preview and the printer check, and the
 * last one compares template files on disk.
 */
#include "client/core/U_Print.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/ReceiptFixture.h"

#include <QFile>
#include <QPrinterInfo>

using namespace zd;
using namespace zd::test;

namespace {

// Indexed by receipt kind, as are the two tables below. Kinds run from 1 to 6, so slot 0 is a
// filler, and the order must follow the numbers of the kinds: kind 2 pairs Print_hyjf_Czk_Dj with
// Print_hyjf_Czk_58 and Card.
const char* const kFillers[] = {"",
                                "Print_hyxx_dj",
                                "Print_hyjf_Czk_Dj",
                                "Print_hyjf_Tcjf_Dj",
                                "Print_hyjf_Czk_Dj_TF",
                                "Print_hyjf_Tcjf_Dj_TF",
                                "Print_Member_Consumption_DJ"};
// Names expected in calls when the paper is 3, the 58 mm roll.
const char* const kRaw[] = {"",
                            "Print_58_hyxx",
                            "Print_hyjf_Czk_58",
                            "Print_hyjf_Tcjf_58",
                            "Print_hyjf_Czk_58_TF",
                            "Print_hyjf_Tcjf_58_TF",
                            "Print_Member_Consumption_58"};
// Stems of the template files. The paper number and .rmf are appended, so kind 2 on paper 0 gives
// Card0.rmf.
const char* const kTemplates[] = {"", "Member", "Card", "Package", "Card_T", "Package_T", "Consumption"};

class client_Receipt : public ReceiptTest
{
};

// Goes through each kind with the switch on and off and with six paper values. Expected is
// silence, one raw call or one filled report, and no message box in any of these cases.
TEST_F(client_Receipt, DispatchFollowsTheSwitchAndPaperOfItsOwnKind)
{
    const auto rows = packageRows({{QStringLiteral("面部护理"), 10, 88, 2}});
    for (int kind = 1; kind <= 6; ++kind) {
        for (bool on : {false, true}) {
            // Papers 0 to 3 are valid; -1 and 4 lie just outside and must print nothing. The other
            // kinds get (paper + 1) % 4, which is a valid paper and differs from the tested one:
            // -1 gives 0, 3 gives 0 and 4 gives 1.
            for (int paper : {-1, 0, 1, 2, 3, 4}) {
                for (bool showPrint : {false, true}) {
                    // The flag makes a difference for consumption alone, so the other kinds run
                    // once per setting.
                    if (showPrint && kind != Receipt::Consumption)
                        continue;
                    // Every other kind says the opposite, so a wrong key shows.
                    for (int other = 1; other <= 6; ++other)
                        setPrint(other, other == kind ? on : !on, other == kind ? paper : (paper + 1) % 4);
                    calls.clear();
                    outputs.clear();
                    printKind(kind, *rows, showPrint);
                    const std::string where = "kind " + std::to_string(kind) + (on ? " on" : " off") +
                                              " paper " + std::to_string(paper) +
                                              (showPrint ? " ShowPrint" : "");
                    EXPECT_TRUE(messageTexts().isEmpty()) << where << messageTexts().join('|').toStdString();
                    // A switched-off kind and an unknown paper are treated alike: nothing is
                    // printed and the operator is not told.
                    if (!on || paper < 0 || paper > 3) {
                        EXPECT_TRUE(calls.isEmpty() && outputs.isEmpty()) << where;
                        continue;
                    }
                    // The 58 mm roll uses no template, so the raw routine must be the one call and
                    // no report may appear beside it.
                    if (paper == 3) {
                        EXPECT_EQ(calls, QStringList{QString::fromLatin1(kRaw[kind])}) << where;
                        EXPECT_TRUE(outputs.isEmpty()) << where;
                        continue;
                    }
                    EXPECT_TRUE(calls.isEmpty()) << where;
                    // Has to stop the test here, since first() below needs an entry.
                    ASSERT_EQ(outputs.size(), 1) << where;
                    const Output& out = outputs.first();
                    EXPECT_EQ(out.filler, QString::fromLatin1(kFillers[kind])) << where;
                    EXPECT_EQ(QFileInfo(out.report.sourcePath()).fileName(),
                              QString::fromLatin1(kTemplates[kind]) + QString::number(paper) + ".rmf")
                        << where;
                    // The folder is compared as well as the name, so a template of the same name
                    // picked up from another place fails.
                    EXPECT_EQ(QFileInfo(out.report.sourcePath()).absolutePath(),
                              QFileInfo(home->filePath("report")).absoluteFilePath())
                        << where;
                    // Both package kinds open a preview regardless of the flag, consumption does
                    // so when ShowPrint is set, and the rest go straight to the printer.
                    const bool preview = kind == Receipt::Package || kind == Receipt::Package_T ||
                                         (kind == Receipt::Consumption && showPrint);
                    EXPECT_EQ(out.show, preview ? ReportShow::Preview : ReportShow::Print) << where;
                }
            }
        }
    }
}

// Includes paper 3, so the raw routines must not run for an empty package either. The lists are
// not cleared between rounds because they have to stay empty throughout.
TEST_F(client_Receipt, PackageKindsWithoutRowsPrintNothingOnAnyPaper)
{
    const auto empty = packageRows({});
    for (int kind : {int(Receipt::Package), int(Receipt::Package_T)}) {
        for (int paper = 0; paper <= 3; ++paper) {
            setPrint(kind, true, paper);
            printKind(kind, *empty, false);
            EXPECT_TRUE(calls.isEmpty() && outputs.isEmpty()) << kind << " on paper " << paper;
        }
    }
    ClientDataSet closed;
    setPrint(Receipt::Package, true, 0);
    Print_hyjf_Tcjf(THycz_Tcjf(), closed);
    EXPECT_TRUE(outputs.isEmpty()) << "a dataset that is not open has no rows either";
}

// Compares the complete variable map of each kind, so a variable that is missing, misformatted or
// added without being listed here fails.
TEST_F(client_Receipt, FillersSetEveryVariableOfTheirKindWithItsFormat)
{
    seedShop();
    U_Name = QStringLiteral("lina");
    using Vars = QMap<QString, QString>;
    // Formats differ by kind and are part of what is checked. Points are 1250 on the member
    // receipt but 1250分 on the card receipt, and amounts are shortened to 1000元 there while
    // consumption keeps two decimals, as in 660.00元. Zero payments are still set, as 0元 or 0.00元.
    const struct
    {
        int kind;
        Vars expected;
    } cases[] = {
        {Receipt::Member,
         {{"会员卡号", "A0001"},
          {"会员姓名", "王小丽"},
          {"会员类型", "金卡"},
          {"联系电话", "13800138000"},
          {"加入日期", "2024-01-02 09:30:00"},
          {"到期日期", "2026-01-02"},
          {"会员积分", "1250"},
          {"卡内金额", "2434.5"},
          {"美容顾问", "张敏"},
          {"操作员", "lina"}}},
        {Receipt::Card,
         {{"会员卡号", "A0001"},
          {"会员姓名", "王小丽"},
          {"会员类型", "金卡"},
          {"联系电话", "13800138000"},
          {"交费日期", "2024-05-06 10:20:30"},
          {"会员积分", "1250分"},
          {"卡内金额", "2434.5元"},
          {"交费金额", "1000元"},
          {"实际存入", "1200.5元"},
          {"现金交费", "301元"},
          {"信用卡交费", "302元"},
          {"代金券交费", "0元"},
          {"微信交费", "304.25元"},
          {"支付宝交费", "305元"},
          {"美容顾问", "张敏"},
          {"备注", "储值卡交费"},
          {"操作员", "admin"}}},
        {Receipt::Package,
         {{"会员卡号", "A0001"},
          {"会员姓名", "王小丽"},
          {"联系电话", "13800138000"},
          {"交费日期", "2024-05-06 11:00:00"},
          {"加入日期", "2024-01-02"},
          {"会员积分", "66分"},
          {"交费金额", "1500元"},
          {"套餐总值", "1800元"},
          {"现金交费", "401元"},
          {"储值卡交费", "402元"},
          {"信用卡交费", "403元"},
          {"代金券交费", "404元"},
          {"微信交费", "405元"},
          {"支付宝交费", "0.5元"},
          {"美容顾问", "李娜"},
          {"备注", "套餐备注"},
          {"操作员", "admin"}}},
        {Receipt::Card_T,
         {{"会员卡号", "A0001"},
          {"会员姓名", "王小丽"},
          {"会员类型", "金卡"},
          {"联系电话", "13800138000"},
          {"交费日期", "2024-05-06 10:20:30"},
          {"会员积分", "1250分"},
          {"卡内金额", "2434.5元"},
          {"实际存入", "1200.5元"},
          {"退费金额", "1000元"},
          {"现金退费", "301元"},
          {"信用卡退费", "302元"},
          {"代金券退费", "0元"},
          {"美容顾问", "张敏"},
          {"备注", "储值卡交费"},
          {"操作员", "admin"}}},
        {Receipt::Package_T,
         {{"会员卡号", "A0001"},
          {"会员姓名", "王小丽"},
          {"交费日期", "2024-05-06 11:00:00"},
          {"会员积分", "66分"},
          {"退费金额", "1500元"},
          {"退费总值", "1800元"},
          {"现金退费", "401元"},
          {"储值卡退费", "402元"},
          {"信用卡退费", "403元"},
          {"代金券退费", "404元"},
          {"微信退费", "405元"},
          {"支付宝退费", "0.5元"},
          {"美容顾问", "李娜"},
          {"备注", "套餐备注"},
          {"操作员", "admin"}}},
        {Receipt::Consumption,
         {{"会员卡号", "A0001"},
          {"单号", "XF0001"},
          {"会员姓名", "王小丽"},
          {"会员类型", "金卡"},
          {"联系电话", "13800138000"},
          {"会员积分", "1316分"},
          {"卡内余额", "1874.50元"},
          {"消费总额", "660.00元"},
          {"本次积分", "66分"},
          {"现金交费", "100.00元"},
          {"储值卡交费", "560.00元"},
          {"信用卡交费", "0.00元"},
          {"代金券交费", "0.00元"},
          {"微信交费", "0.10元"},
          {"支付宝交费", "0.00元"},
          {"找零金额", "5.50元"},
          {"备注", "下次周五"},
          {"操作员", "admin"}}},
    };
    // One row is needed, because the package kinds print nothing without rows; its 2 returned uses
    // keep it on the refund as well.
    const auto rows = packageRows({{QStringLiteral("面部护理"), 10, 88, 2}});
    for (const auto& c : cases) {
        setPrint(c.kind, true, Receipt::A4);
        outputs.clear();
        printKind(c.kind, *rows, false);
        ASSERT_EQ(outputs.size(), 1) << c.kind;
        EXPECT_EQ(outputs.first().report.variables(), c.expected) << c.kind;
        EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
    }
}

// The filler still sets both variables, but to zero. If it took the bill's own figures, they would
// read 300分 and 88.00元. The card number is replaced by 无.
TEST_F(client_Receipt, WalkInBillGetsNoBalanceOrPoints)
{
    THyxx_Print bill = sampleBill();
    bill.hykh = kWalkInCard;
    bill.hyjf = 300;
    bill.knje = Currency(88);
    setPrint(Receipt::Consumption, true, Receipt::Roll76);
    Print_Member_Consumption(bill, true);
    ASSERT_EQ(outputs.size(), 1);
    const Report& report = outputs.first().report;
    EXPECT_EQ(report.variable("会员积分"), QStringLiteral("0分"));
    EXPECT_EQ(report.variable("卡内余额"), QStringLiteral("0.00元"));
    EXPECT_EQ(report.variable("会员卡号"), QStringLiteral("无"));
}

// Checks how the lines of one bill are split: DS1 gets the single services, DS2 the products and
// DS3 what is taken from packages, whether service or product.
TEST_F(client_Receipt, ConsumptionDatasetsHoldTheBillLinesInOrder)
{
    seedShop();
    setPrint(Receipt::Consumption, true, Receipt::Roll76);
    Print_Member_Consumption(sampleBill(), false);
    ASSERT_EQ(outputs.size(), 1);
    const Report& report = outputs.first().report;
    // Collects one field over the rows as text. A missing dataset or field comes back as a marker
    // string, so the comparison fails with a readable message and neither a null pointer nor index
    // -1 is used.
    const auto column = [&](const char* ds, const char* field) {
        QStringList out;
        const DataPacket* p = report.dataSet(ds);
        if (!p)
            return QStringList{QStringLiteral("no dataset")};
        const int c = p->fieldIndex(field);
        for (const PacketRow& row : p->rows)
            out << (c < 0 ? QStringLiteral("no field") : fieldconv::toString(p->fields[c], row[c]));
        return out;
    };
    EXPECT_EQ(column("DS1", "S_Name"), (QStringList{"面部深层清洁护理", "肩颈按摩"}));
    // The dataset holds the bare number 128, while the rendered receipt shows 128.00; the decimals
    // are added after this stage.
    EXPECT_EQ(column("DS1", "zje"), (QStringList{"128", "397"}));
    EXPECT_EQ(column("DS1", "yj"), (QStringList{"138", "220"}));
    // A line with two names holds them in one field, separated by a space.
    EXPECT_EQ(column("DS1", "tcbz"), (QStringList{"李娜", "王芳 张敏"}));
    EXPECT_EQ(column("DS2", "P_Name"), (QStringList{"玫瑰补水面膜"}));
    EXPECT_EQ(column("DS2", "zje"), (QStringList{"135"}));
    // The package product was entered first, yet prints after the package services.
    EXPECT_EQ(column("DS3", "S_Name"), (QStringList{"肩颈按摩", "面部深层清洁护理", "玫瑰补水面膜"}));
    EXPECT_EQ(column("DS3", "XFCS"), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(column("DS3", "SYCS"), (QStringList{"4", "0", "2"}));
}

TEST_F(client_Receipt, PackageRefundPrintsACopyAndLeavesTheCallersRowsAlone)
{
    auto rows = packageRows({{QStringLiteral("面部护理"), 10, 88, 2},
                             {QStringLiteral("肩颈按摩"), 5, 120, 0},
                             {QStringLiteral("洗面奶"), 2, 45, 1}});
    // Puts the cursor on the middle row, which is also the one left out. A routine that walked or
    // filtered the caller's set without restoring it would show in the three checks on rows below.
    rows->setRecNo(2);
    setPrint(Receipt::Package_T, true, Receipt::Roll76);
    Print_hyjf_Tcjf_TF(samplePackage(), *rows);
    ASSERT_EQ(outputs.size(), 1);
    const DataPacket* printed = outputs.first().report.dataSet("DS1");
    ASSERT_TRUE(printed);
    QStringList names;
    for (const PacketRow& row : printed->rows)
        names << row[printed->fieldIndex("S_Name")].toString();
    // Three rows go in and two come out, as the one with 0 returned uses is skipped.
    EXPECT_EQ(names, (QStringList{"面部护理", "洗面奶"}));
    EXPECT_EQ(rows->recordCount(), 3);
    EXPECT_FALSE(rows->filtered());
    EXPECT_EQ(rows->recNo(), 2);

    setPrint(Receipt::Package_T, true, Receipt::Roll58);
    ClientDataSet seen;
    // Takes over the raw routine to keep a copy of the rows it is given, so they can be counted
    // after the call has returned.
    receipt58Routines().tcjfRefund = [&](const THycz_Tcjf&, const ClientDataSet& given) {
        seen.loadPacket(given.toPacket());
    };
    Print_hyjf_Tcjf_TF(samplePackage(), *rows);
    EXPECT_EQ(seen.recordCount(), 3) << "the 58 mm receipt gets the rows as they are and skips on its own";
}

TEST_F(client_Receipt, RawRoutinesGetTheCallersRecord)
{
    const THycz card = sampleCard();
    const THyxx_Print bill = sampleBill();
    THycz got;
    THyxx_Print gotBill;
    receipt58Routines().czkRefund = [&](const THycz& r) { got = r; };
    receipt58Routines().consumption = [&](const THyxx_Print& r) { gotBill = r; };
    setPrint(Receipt::Card_T, true, Receipt::Roll58);
    setPrint(Receipt::Consumption, true, Receipt::Roll58);
    Print_hyjf_Czk_TF(card);
    // ShowPrint is true here, yet on the 58 mm roll the raw routine is still used and there is no
    // preview.
    Print_Member_Consumption(bill, true);
    EXPECT_EQ(got, card);
    EXPECT_EQ(gotBill, bill);
}

TEST_F(client_Receipt, BadTemplateShowsOneMessageNamingItAndPrintsNothing)
{
    const QString path = home->filePath("report/Card0.rmf");
    const struct
    {
        // Damages the template just before the print. The cases run in this order on the same
        // path: the first removes the file, the second creates it again with unusable content.
        std::function<void()> spoil;
        QString lead;
    } cases[] = {
        {[&] { QFile::remove(path); }, QStringLiteral("报表模板文件不存在：")},
        {[&] {
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             // The length is given because the data contains a zero byte, at which a plain C
             // string would end: 3 + 6 + 2 = 11 bytes. The literal is split since b is a hex digit
             // and would otherwise be read as part of \x00.
             f.write(QByteArray("\x01\x02\x00"
                                "binary\xff\xfe",
                                11));
         },
         QStringLiteral("报表模板文件格式不对，无法使用：")},
    };
    for (const auto& c : cases) {
        c.spoil();
        // Drops the message of the round before, so that the count of one applies to this print.
        MessageBox::clearRecords();
        outputs.clear();
        setPrint(Receipt::Card, true, Receipt::Roll76);
        Print_hyjf_Czk(sampleCard());
        EXPECT_TRUE(outputs.isEmpty());
        ASSERT_EQ(messageTexts().size(), 1);
        EXPECT_TRUE(messageTexts().first().startsWith(c.lead)) << messageTexts().first().toStdString();
        // The operator has to see the full path, written with the separators of the platform.
        EXPECT_TRUE(
            messageTexts().first().contains(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    }
}

// Points and balance are looked up by card number, so an unknown card leaves them empty, without a
// unit or a zero. The paid amount comes from the record itself and is printed all the same; the
// receipt is not held back.
TEST_F(client_Receipt, MemberThatCannotBeReadLeavesItsValuesEmpty)
{
    THycz card = sampleCard();
    card.hykh = QStringLiteral("nobody");
    setPrint(Receipt::Card, true, Receipt::Roll76);
    Print_hyjf_Czk(card);
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs.first().report.variable("会员积分"), QString());
    EXPECT_EQ(outputs.first().report.variable("卡内金额"), QString());
    EXPECT_EQ(outputs.first().report.variable("交费金额"), QStringLiteral("1000元"));
}

TEST_F(client_Receipt, PreviewOpensWithTheFilledReport)
{
    seedShop();
    // Removes the fixture's hook that collects reports, so the real preview dialog opens.
    setReportOutput({});
    setPrint(Receipt::Consumption, true, Receipt::Roll76);
    QStringList shown;
    // Must be installed before the print call, because the dialog is modal and the call does not
    // return until it closes. If the handler never ran, shown would stay empty and the checks
    // below would fail.
    ModalRun::setNextHandler([&](QDialog& d) {
        auto* preview = qobject_cast<ReportPreview*>(&d);
        ASSERT_TRUE(preview);
        for (const PageElement& e : preview->pageLayout().pages.first().elements)
            shown << e.text;
        // Closes the preview without printing, which lets the print call return.
        d.reject();
    });
    Print_Member_Consumption(sampleBill(), true);
    // Label and value form one text element, so this also shows that a field inside a longer text
    // is replaced.
    EXPECT_TRUE(shown.contains(QStringLiteral("会员姓名：王小丽")));
    EXPECT_TRUE(shown.contains(QStringLiteral("面部深层清洁护理")));
    EXPECT_TRUE(shown.contains(QStringLiteral("660.00元")));
}

TEST_F(client_Receipt, PrintingWithoutAPrinterSaysSo)
{
    // With the hook removed the receipt would really be printed, so the test runs just on machines
    // without a printer.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer: the receipt would go to it";
    setReportOutput({});
    setPrint(Receipt::Card, true, Receipt::Roll76);
    Print_hyjf_Czk(sampleCard());
    // Comparing the whole list also rules out a second message.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("没有可用的打印机，报表未打印。")});
}

TEST_F(client_Receipt, TheBuildPutsTheTemplatesBesideTheClient)
{
    const QDir shipped(QStringLiteral(ZD_SOURCE_DIR "/client/report"));
    const QDir installed(QFileInfo(QStringLiteral(ZD_CLIENT_EXE)).absolutePath() + QStringLiteral("/report"));
    const QStringList names = shipped.entryList({"*.rmf"}, QDir::Files, QDir::Name);
    // Six receipt kinds on three papers make 18, and the two statistics sets on three papers add
    // 6. A template added to or dropped from the source folder needs this number changed.
    EXPECT_EQ(names.size(), 24);
    // Both lists are sorted by name, so a template left over beside the client fails just like a
    // missing one.
    EXPECT_EQ(installed.entryList({"*.rmf"}, QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        QFile a(shipped.filePath(name));
        QFile b(installed.filePath(name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
        // Compares the bytes, which catches an old copy that the build did not refresh.
        EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
    }
}

} // namespace
