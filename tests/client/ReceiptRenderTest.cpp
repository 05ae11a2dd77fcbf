/*
 * Renders filled reports to PDF, reads the text back and checks that the expected values appear in
 * order and that lines meant to be left out are gone. Receipts take the client's own path:
 * setPrint picks kind and paper, the entry routine fills a report, and the fixture's outputs list
 * hands it over for rendering. Statistics templates are loaded directly and get numbered test
 * values instead. The PDFs land in a temporary directory, and reading them back needs pdftotext.
 */
#include "client/core/U_Print.h"
#include "platform/report/Report.h"
#include "tests/client/ReceiptFixture.h"
#include "tests/fixtures/PdfText.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zd;
using namespace zd::test;

namespace {

// The default templates, filled by the real fillers and read back from their PDF.
class client_ReceiptRender : public ReceiptTest
{
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        seedShop();
        // The member receipt is expected to print this global as operator. The other kinds must
        // show admin, so a filler that takes the operator from the wrong place is noticed.
        U_Name = QStringLiteral("lina");
        // Uses times price must add up to the 1570.00 looked for below: 10 × 88 + 5 × 120 + 2 × 45
        // = 880 + 600 + 90. The last number is the returned uses; the 0 in the second row is what
        // makes a package refund skip that row.
        rows = packageRows({{QStringLiteral("面部护理"), 10, 88, 2},
                            {QStringLiteral("肩颈按摩"), 5, 120, 0},
                            {QStringLiteral("洗面奶"), 2, 45, 1}});
    }

    // Every page's text, top to bottom.
    QString render(const Report& report, const QString& name)
    {
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        QString error;
        EXPECT_TRUE(report.writePdf(pdf, &error)) << error.toStdString();
        QString all;
        // Pages count from 1 and are joined without a separator, so a search in order runs across
        // page breaks.
        for (int page = 1; page <= pdfPageCount(pdf); ++page)
            all += pdfPageText(pdf, page);
        return all;
    }

    // The receipt of a kind on a paper, as the entry routine fills it.
    Report receipt(int kind, int paper, const THyxx_Print& bill = sampleBill())
    {
        // Selects the paper before the call, because the entry routine takes its template from
        // this setting. Clearing outputs makes the size check below count this call alone.
        setPrint(kind, true, paper);
        outputs.clear();
        // The consumption kind is called directly so that a test can pass a changed bill. For the
        // other kinds the bill argument has no effect.
        if (kind == Receipt::Consumption)
            Print_Member_Consumption(bill, false);
        else
            printKind(kind, *rows, false);
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns a Report. If nothing was printed, an empty Report goes back,
        // as first() must not be called on an empty list.
        EXPECT_EQ(outputs.size(), 1);
        return outputs.isEmpty() ? Report() : outputs.first().report;
    }

    static QString withoutSpace(QString s)
    {
        s.remove(QRegularExpression(QStringLiteral("\\s")));
        return s;
    }

    // Each text is found after the one before it; white space does not count, since long lines wrap.
    static void expectInOrder(const QString& pageText, const QStringList& anchors, const std::string& where)
    {
        // Both sides lose their white space, so "2024-01-02 09:30:00" is searched as
        // "2024-01-0209:30:00" and matches even when the date and time wrap onto two lines.
        const QString text = withoutSpace(pageText);
        qsizetype at = 0;
        for (const QString& anchor : anchors) {
            const QString a = withoutSpace(anchor);
            const qsizetype found = text.indexOf(a, at);
            EXPECT_GE(found, 0) << where << ": \"" << a.toStdString() << "\" missing after position " << at
                                << "\n"
                                << text.toStdString();
            // Ends this helper at the first gap, since there is no position to search on from; the
            // calling test goes on.
            if (found < 0)
                return;
            // Moves past the match, so an anchor listed twice has to be printed twice. The
            // consumption case relies on this for 肩颈按摩, once as a single service and once as a
            // package line.
            at = found + a.size();
        }
    }

    // Holds the PDFs and removes them with the fixture, so a failed run leaves none to look at.
    QTemporaryDir dir;
    std::unique_ptr<ClientDataSet> rows;
};

// Renders 18 receipts, six kinds on three papers. The 58 mm roll is not among them because it goes
// to a raw routine and yields no report.
TEST_F(client_ReceiptRender, EveryReceiptTemplateShowsItsValuesAndRowsInOrder)
{
    const QString shop = QStringLiteral("Quilora美容院");
    const struct
    {
        int kind;
        // Listed as they are printed from top to bottom; moving a field in a template means moving
        // it here too. In the consumption case the amounts also add up: 128.00 + 397.00 = 525.00
        // for services, and with 135.00 for the product 660.00.
        QStringList anchors;
        QStringList zeroLabels; // left out on the 76 mm roll, shown on the forms
    } cases[] = {
        {Receipt::Member,
         {shop, "会员信息", "A0001", "王小丽", "金卡", "13800138000", "2024-01-02 09:30:00", "2026-01-02",
          "面部护理", "肩颈按摩", "洗面奶", "1570.00", "2434.5元", "1250分", "张敏", "lina", "打印时间"},
         {}},
        {Receipt::Card,
         {shop, "会员交费", "A0001", "王小丽", "金卡", "13800138000", "2024-05-06 10:20:30", "1000元",
          "1200.5元", "2434.5元", "1250分", "301元", "302元", "304.25元", "305元", "储值卡交费", "张敏",
          "admin", "打印时间"},
         {"代金券交费"}},
        {Receipt::Package,
         {shop,    "会员套餐交费", "A0001",    "王小丽", "13800138000", "2024-01-02", "2024-05-06 11:00:00",
          "66分",  "面部护理",     "肩颈按摩", "洗面奶", "1570.00",     "1500元",     "1800元",
          "401元", "402元",        "403元",    "404元",  "405元",       "0.5元",      "套餐备注",
          "李娜",  "admin"},
         {}},
        {Receipt::Card_T,
         {shop, "会员退费", "A0001", "王小丽", "金卡", "13800138000", "2024-05-06 10:20:30", "1000元",
          "1200.5元", "2434.5元", "1250分", "301元", "302元", "储值卡交费", "张敏", "admin"},
         {"代金券退费"}},
        {Receipt::Package_T,
         {shop, "会员套餐退费", "A0001", "王小丽", "2024-05-06 11:00:00", "66分", "面部护理", "洗面奶",
          "1500元", "1800元", "401元", "402元", "403元", "404元", "405元", "0.5元", "套餐备注", "李娜",
          "admin"},
         {}},
        {Receipt::Consumption,
         {shop,       "会员消费",    "XF0001",           "A0001",        "王小丽",
          "金卡",     "13800138000", "1874.50元",        "1316分",       "面部深层清洁护理",
          "128.00",   "肩颈按摩",    "397.00",           "525.00",       "玫瑰补水面膜",
          "135.00",   "肩颈按摩",    "面部深层清洁护理", "玫瑰补水面膜", "660.00元",
          "66分",     "100.00元",    "560.00元",         "0.10元",       "5.50元",
          "下次周五", "admin",       "打印时间"},
         {"信用卡交费", "代金券交费", "支付宝交费"}},
    };
    for (const auto& c : cases) {
        for (int paper : {int(Receipt::Roll76), int(Receipt::Bill), int(Receipt::A4)}) {
            const std::string where = "kind " + std::to_string(c.kind) + " paper " + std::to_string(paper);
            // Kind and paper go into the file name, such as k2p0 for the card receipt on the 76 mm
            // roll, so that no round overwrites the PDF of another.
            const QString text =
                render(receipt(c.kind, paper),
                       QStringLiteral("k%1p%2").arg(QString::number(c.kind), QString::number(paper)));
            // Stops the test at once, because without extracted text the remaining rounds would
            // just report missing anchors.
            ASSERT_FALSE(text.isEmpty()) << where << ": pdftotext is needed (poppler-utils, scripts/deps.sh)";
            expectInOrder(text, c.anchors, where);
            // One comparison covers both directions: on the roll the label must be absent, on the
            // two forms it must be present.
            for (const QString& label : c.zeroLabels)
                EXPECT_EQ(text.contains(label), paper != Receipt::Roll76)
                    << where << " " << label.toStdString();
        }
    }
}

TEST_F(client_ReceiptRender, PackageRefundLeavesOutRowsWithoutReturnedUses)
{
    for (int paper : {int(Receipt::Roll76), int(Receipt::Bill), int(Receipt::A4)}) {
        const QString text =
            render(receipt(Receipt::Package_T, paper), QStringLiteral("refund%1").arg(paper));
        EXPECT_TRUE(text.contains(QStringLiteral("面部护理")) && text.contains(QStringLiteral("洗面奶")));
        EXPECT_FALSE(text.contains(QStringLiteral("肩颈按摩"))) << paper;
    }
}

TEST_F(client_ReceiptRender, WalkInReceiptHasNoBalanceOrPointsLines)
{
    THyxx_Print bill = sampleBill();
    bill.hykh = kWalkInCard;
    bill.hyxm = QStringLiteral("散客张女士");
    // Set to a value other than zero, so that a missing points line cannot be explained by a zero
    // line being dropped, as happens on the roll.
    bill.bcjf = 12;
    for (int paper : {int(Receipt::Roll76), int(Receipt::Bill), int(Receipt::A4)}) {
        const QString text =
            render(receipt(Receipt::Consumption, paper, bill), QStringLiteral("walkin%1").arg(paper));
        EXPECT_TRUE(text.contains(QStringLiteral("散客张女士"))) << paper;
        for (const char* label : {"卡内余额", "会员积分", "本次积分"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(label))) << paper << " " << label;
    }
}

TEST_F(client_ReceiptRender, HostileMemberNamePrintsAsItIs)
{
    THyxx_Print bill = sampleBill();
    // Brackets, field names and tags that look like template syntax. If a filled-in value were
    // evaluated a second time or read as markup, the literal text would no longer be found.
    bill.hyxm = QStringLiteral("[会员卡号][#PAGES][DS1.S_Name]&<b>");
    bill.bz = QStringLiteral("[[备注]] [#SUM(DS1.zje)]");
    for (int paper : {int(Receipt::Roll76), int(Receipt::Bill), int(Receipt::A4)}) {
        const QString text =
            render(receipt(Receipt::Consumption, paper, bill), QStringLiteral("hostile%1").arg(paper));
        expectInOrder(text, {bill.hyxm, bill.bz}, "paper " + std::to_string(paper));
    }
}

TEST_F(client_ReceiptRender, StatisticsTemplatesShowTheirValues)
{
    const QStringList shiftNames = {
        "新增会员储值卡交费", "新增会员套餐交费", "新增会员实收",   "新增会员现金",       "新增会员信用卡",
        "新增会员代金券",     "新增会员微信",     "新增会员支付宝", "会员交费储值卡交费", "会员交费套餐交费",
        "会员交费实收",       "会员交费现金",     "会员交费信用卡", "会员交费代金券",     "会员交费储值卡",
        "会员交费微信",       "会员交费支付宝",   "储值卡退费",     "套餐退费",           "实退",
        "会员退费现金",       "会员退费信用卡",   "会员退费代金券", "会员退费微信",       "会员退费支付宝",
        "单次护理",           "产品消费",         "套餐消费",       "实收金额",           "会员消费现金",
        "会员消费信用卡",     "会员消费代金券",   "会员消费储值卡", "会员消费微信",       "会员消费支付宝",
        "会员还款合计",       "会员还款现金",     "会员还款信用卡", "会员还款代金券",     "会员还款储值卡",
        "会员还款微信",       "会员还款支付宝",   "营业总额",       "现金收入",           "信用卡收入",
        "代金券收入",         "微信收入",         "支付宝收入"};
    // Numbers the figures from 101.00 upwards and returns them in the same order. As no two are
    // equal, two swapped fields in a template break the search: with 102.00 printed before 101.00,
    // nothing is found after 101.00.
    const auto fill = [](Report& report, const QStringList& names) {
        QStringList values;
        for (int i = 0; i < names.size(); ++i) {
            values << QString::number(101 + i) + QStringLiteral(".00");
            report.setVariable(names[i], values.last());
        }
        return values;
    };
    const struct
    {
        QString file;
        bool general;
    } cases[] = {{"U_Change0", false}, {"U_Change1", false}, {"U_Change2", false},
                 {"zhtj0", true},      {"zhtj1", true},      {"zhtj2", true}};
    for (const auto& c : cases) {
        std::optional<Report> loaded = loadReportTemplate(c.file + ".rmf");
        ASSERT_TRUE(loaded) << messageTexts().join('|').toStdString();
        Report& report = *loaded;
        QStringList names = shiftNames;
        // Comes last and so gets 149.00, after the 48 shared figures from 101.00 to 148.00. The
        // general templates must print it at the end.
        if (c.general)
            names << QStringLiteral("储值卡消费");
        const QStringList values = fill(report, names);
        report.setVariable("新增会员数", "17人");
        report.setVariable("rq1", "2024-05-06 09:00");
        report.setVariable("rq2", "2024-05-06 18:30");
        // The general statistics name a branch where the shift statistics name an operator.
        report.setVariable(c.general ? "分店" : "操作员", c.general ? "东店" : "lina");
        const QString text = render(report, c.file);
        // Heading and figures are searched separately, and each search starts at the top, so their
        // order relative to each other is not checked.
        expectInOrder(text,
                      {c.general ? "综合统计" : "交班统计", "2024-05-06 09:00", "2024-05-06 18:30",
                       c.general ? "东店" : "lina", "17人"},
                      c.file.toStdString());
        // Each figure once, in the order the windows show them.
        expectInOrder(text, values, c.file.toStdString());
    }
}

TEST_F(client_ReceiptRender, ShiftSummaryUsesTheA4ShiftTemplateAlone)
{
    // The same template also serves the shift statistics above. Here just the summary's variables
    // are set, and the block titled 新增会员统计 must then disappear. The last three names belong to
    // both sets.
    std::optional<Report> loaded = loadReportTemplate("U_Change1.rmf");
    ASSERT_TRUE(loaded) << messageTexts().join('|').toStdString();
    Report& report = *loaded;
    const QStringList names = {"现金交费",   "信用卡交费", "代金券交费", "交费合计",   "现金消费",
                               "信用卡消费", "代金券消费", "储值卡消费", "消费合计",   "充值或购买套餐欠款",
                               "消费欠款",   "欠款合计",   "现金收入",   "信用卡收入", "代金券收入"};
    QStringList values;
    for (int i = 0; i < names.size(); ++i) {
        // Gives 201.00元 to 215.00元, again distinct and rising so that the order can be checked.
        values << QString::number(201 + i) + QStringLiteral(".00元");
        report.setVariable(names[i], values.last());
    }
    report.setVariable("rq1", "2024-05-06 09:00:00");
    report.setVariable("rq2", "2024-05-06 18:30");
    report.setVariable("操作员", "lina");
    const QString text = render(report, "summary");
    expectInOrder(text, QStringList{"交班统计", "2024-05-06 09:00:00", "lina"} + values, "summary");
    EXPECT_FALSE(text.contains(QStringLiteral("新增会员统计"))) << "the shift window's figures stay out";
}

} // namespace
