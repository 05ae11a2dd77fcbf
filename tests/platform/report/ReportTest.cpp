/*
 * Exercises the report engine from its text markup to finished output: parsing references, storing
 * templates as JSON, laying out bands on pages, writing PDF, choosing a printer and running the
 * preview window. Most tests build a small template, hand it to a Report, set variables and bind
 * rows, and then compare the laid-out texts in reading order, so the expected lists double as a
 * description of the layout. PDF tests read the written file back through the PDF text helpers.
 * Preview tests register handlers for the modal dialogs first, because opening the preview blocks
 * until a handler closes it.
 */
#include "platform/report/Report.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "tests/fixtures/PdfText.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

// The single item fills its 60 x 5 mm band exactly, so a test can count heights in steps of 5 mm.
ReportBand textBand(const QString& content)
{
    return reportBand(5, {reportText(0, 0, 60, 5, content)});
}

// The bands become the summary, which prints without a dataset. On this continuous paper the page
// grows with its content, so callers can read pages[0] and find everything there.
ReportTemplate roll(QList<ReportBand> summary)
{
    ReportTemplate t;
    t.name = QStringLiteral("测试");
    t.page = ReportPage::of(ReportPage::Paper::Roll76);
    t.summary = std::move(summary);
    return t;
}

// The texts of a laid-out page, top to bottom and left to right.
QStringList texts(const LaidOutPage& page)
{
    QList<PageElement> items;
    for (const PageElement& e : page.elements) {
        if (e.kind == PageElement::Kind::Text)
            items.append(e);
    }
    // Tops within 0.01 mm count as one row, so a rounding difference between neighbours cannot put
    // the right-hand text first. The stable sort keeps the drawing order of items that share the
    // same position.
    std::stable_sort(items.begin(), items.end(), [](const PageElement& a, const PageElement& b) {
        if (qAbs(a.rect.top() - b.rect.top()) > 0.01)
            return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    QStringList out;
    for (const PageElement& e : items)
        out << e.text;
    return out;
}

// Gives the first element with exactly this text, or null. The pointer leads into the page's own
// list, so the page has to stay alive while the result is used; callers keep the layout or page in
// a named variable for that reason.
const PageElement* findText(const LaidOutPage& page, const QString& content)
{
    for (const PageElement& e : page.elements) {
        if (e.kind == PageElement::Kind::Text && e.text == content)
            return &e;
    }
    return nullptr;
}

// Lines of services: name, price, count and a money total.
DataPacket serviceLines(const QList<std::tuple<QString, Currency, double>>& rows)
{
    DataPacket p;
    p.fields = {{QStringLiteral("S_Name"), FieldType::String, 50},
                {QStringLiteral("dj"), FieldType::Currency, 0},
                {QStringLiteral("sl"), FieldType::Float, 0},
                {QStringLiteral("zje"), FieldType::Float, 0}};
    // The total is price times count in floating point: 123.45 with a count of 2 gives 246.9. An
    // empty list still yields a packet that has its four fields, which is how tests bind a dataset
    // without rows.
    for (const auto& [name, price, count] : rows)
        p.rows.append({name, QVariant::fromValue(price), count, price.toDouble() * count});
    return p;
}

TEST(report_Text, ReferencesAreReadOnceAndTheRestStaysText)
{
    using K = TextPart::Kind;
    // The last member is the number of decimals; -1 stands for no format given, which differs from
    // 0, the result of a ":0" format.
    const auto lit = [](const QString& t) { return TextPart{K::Literal, t, {}, {}, -1}; };
    const auto var = [](const QString& t) { return TextPart{K::Variable, t, {}, {}, -1}; };
    // Expected reference part. The decimals come from the format after the colon: ":0.00" gives 2,
    // ":0" gives 0, and no format leaves -1.
    const auto ref = [](K kind, const QString& ds = {}, const QString& f = {}, int d = -1) {
        return TextPart{kind, {}, ds, f, d};
    };
    const struct
    {
        // Dataset names come out in upper case ("ds2" becomes "DS2") and function names match in
        // any case, while field names keep their spelling. A doubled opening bracket stands for
        // one literal bracket.
        QString text;
        // A bracket that forms no valid reference stays in the text whole: an unknown function,
        // empty brackets, a format such as ":abc" or one with five decimals. Without a dot a colon
        // belongs to the variable's name, so "[时间:上午]" is one variable and not a format.
        QList<TextPart> parts;
    } cases[] = {
        {QStringLiteral("会员姓名：[会员姓名]"),
         {lit(QStringLiteral("会员姓名：")), var(QStringLiteral("会员姓名"))}},
        {QStringLiteral("[DS1.S_Name]"), {ref(K::Field, QStringLiteral("DS1"), QStringLiteral("S_Name"))}},
        {QStringLiteral("[ds2.zje:0.00]元"),
         {ref(K::Field, QStringLiteral("DS2"), QStringLiteral("zje"), 2), lit(QStringLiteral("元"))}},
        {QStringLiteral("[#SUM(DS1.zje)]"), {ref(K::Sum, QStringLiteral("DS1"), QStringLiteral("zje"))}},
        {QStringLiteral("[#sum(DS3.XFCS):0]"),
         {ref(K::Sum, QStringLiteral("DS3"), QStringLiteral("XFCS"), 0)}},
        {QStringLiteral("[#COUNT(DS1)]项"),
         {ref(K::Count, QStringLiteral("DS1")), lit(QStringLiteral("项"))}},
        {QStringLiteral("[#PAGE]/[#PAGES]"), {ref(K::Page), lit(QStringLiteral("/")), ref(K::Pages)}},
        {QStringLiteral("[#NOW][#DATE][#TIME][#ROW]"),
         {ref(K::Now), ref(K::Date), ref(K::Time), ref(K::Row)}},
        {QStringLiteral("[[会员姓名]"), {lit(QStringLiteral("[会员姓名]"))}},
        {QStringLiteral("a[b"), {lit(QStringLiteral("a[b"))}},
        {QStringLiteral("[#NOPE] []"), {lit(QStringLiteral("[#NOPE] []"))}},
        {QStringLiteral("[DS1.x:abc]"), {lit(QStringLiteral("[DS1.x:abc]"))}},
        {QStringLiteral("[#SUM(DS1.x):0.00000]"), {lit(QStringLiteral("[#SUM(DS1.x):0.00000]"))}},
        {QStringLiteral("[时间:上午]"), {var(QStringLiteral("时间:上午"))}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseReportText(c.text), c.parts) << c.text.toStdString();
}

// Sets values across fonts, borders, alignments, conditions, data bands and page settings, so that
// a property dropped while writing or reading shows up as a difference in the round trip.
ReportTemplate richTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("会员消费小票");
    t.printer = QStringLiteral("XP-80C");
    t.page = ReportPage::of(ReportPage::Paper::Bill);
    t.page.marginLeft = 7.5;
    t.font.family = QStringLiteral("SimSun");
    t.font.size = 10;
    // The quotes, the line break and the backslash all need escaping in JSON, so this text checks
    // that they survive in both directions.
    ReportItem title =
        reportText(0, 0, 190, 8, QStringLiteral("美容院 \"总店\"\n\\"), ReportItem::HAlign::Center);
    title.font.size = 16;
    title.font.bold = true;
    title.valign = ReportItem::VAlign::Top;
    ReportItem cell = reportText(0, 0, 40, 6, QStringLiteral("[DS1.S_Name]"));
    cell.border = true;
    cell.wrap = true;
    cell.lineWidth = 0.3;
    cell.font.italic = false;
    ReportItem dash = reportLine(0, 3, 190);
    // Line style is stored per item: this one is dashed and 0.1 wide, whereas the bordered cell
    // above uses 0.3, so mixing up the two items would be noticed.
    dash.dashed = true;
    dash.lineWidth = 0.1;
    t.title = {reportBand(10, {title}),
               reportBand(4, {dash},
                          reportCondition(ReportCondition::Test::NotEqual, QStringLiteral("[会员卡号]"),
                                          QStringLiteral("无")))};
    // Fills header, row band and footer, each with a different text, so swapping two of them on
    // reading would break the equality.
    ReportDataBand data;
    data.dataset = QStringLiteral("DS1");
    data.header = reportBand(6, {reportText(0, 0, 40, 6, QStringLiteral("名称"))});
    data.band = reportBand(6, {cell});
    data.footer = reportBand(
        6, {reportText(0, 0, 40, 6, QStringLiteral("[#SUM(DS1.zje):0.00]"), ReportItem::HAlign::Right)});
    data.printWhenEmpty = true;
    t.data = {data};
    // This condition has no operand, unlike the NotEqual one in the title; both forms have to
    // survive the round trip.
    t.summary = {reportBand(5, {reportText(0, 0, 60, 5, QStringLiteral("现金：[现金交费]"))},
                            reportCondition(ReportCondition::Test::NotZero, QStringLiteral("[现金交费]")))};
    t.pageFooter = reportBand(
        5, {reportText(0, 0, 190, 5, QStringLiteral("[#PAGE]/[#PAGES]"), ReportItem::HAlign::Right)});
    return t;
}

TEST(report_Template, WritesReadableJsonAndReadsItBack)
{
    const ReportTemplate t = richTemplate();
    const QByteArray json = t.toJson();
    // Fixes the order of the first keys and the two-space indent as well as the values. Anything
    // that reorders the output or makes it compact fails here, even if it could still be read
    // back.
    EXPECT_TRUE(json.startsWith("{\n  \"format\": \"marovi-zaduva-report\",\n  \"version\": 1,"))
        << json.left(80).data();
    EXPECT_TRUE(json.contains("\"paper\": \"bill\"")) << json.data();
    QString error;
    const std::optional<ReportTemplate> back = ReportTemplate::fromJson(json, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Two comparisons complement each other: the objects must be equal, and writing the copy again
    // must give the same bytes. The second also catches a property that got lost on reading but
    // that operator== does not compare.
    EXPECT_EQ(*back, t);
    EXPECT_EQ(back->toJson(), json);
}

TEST(report_Template, RefusesWhatIsNotOurFormatWithTheReason)
{
    // Supplies a valid format and version so that the body alone decides the outcome. The body is
    // placed after a comma and therefore has to contain at least one member.
    const auto doc = [](const char* body) {
        return QByteArray(R"({"format": "marovi-zaduva-report", "version": 1, )") + body + '}';
    };
    const struct
    {
        // The binary sample is built with an explicit length of 13 because its first byte is zero;
        // measured as a C string it would be empty.
        QByteArray json;
        // Part of the expected message. Problems inside the body are reported with the path to the
        // value, indexes counted from 0, as in "summary[0].items[0].align". Types are strict: a
        // height of "5" in quotes is not a number and a text of 5 is not a text. Margins are
        // checked against the paper too: 40 and 40 do not fit into a width of 76.
        QString reason;
    } cases[] = {
        {QByteArray("\x00\x01old binary\xff", 13), QStringLiteral("不是 JSON")},
        {R"([1, 2])", QStringLiteral("不是 JSON")},
        {R"({"format": "other", "version": 1})", QStringLiteral("不是本系统的报表模板")},
        {R"({"version": 1})", QStringLiteral("不是本系统的报表模板")},
        {R"({"format": "marovi-zaduva-report"})", QStringLiteral("版本号")},
        {R"({"format": "marovi-zaduva-report", "version": 1.5})", QStringLiteral("版本号")},
        {R"({"format": "marovi-zaduva-report", "version": 2})", QStringLiteral("版本（2）比本程序新")},
        {doc(R"("summary": [{"height": 5, "items": [{"text": "x", "align": "middle"}]}])"),
         QStringLiteral("summary[0].items[0].align: unknown value \"middle\"")},
        {doc(R"("title": [{"height": 5, "items": [{"type": "image"}]}])"),
         QStringLiteral("title[0].items[0].type: unknown value \"image\"")},
        {doc(R"("title": [{"height": "5"}])"), QStringLiteral("title[0].height: not a number")},
        {doc(R"("title": [{"height": -1}])"), QStringLiteral("title[0].height: out of range")},
        {doc(R"("page": {"paper": "a4", "margins": [1, 2, 3]})"), QStringLiteral("four numbers")},
        {doc(R"("page": {"paper": "custom", "height": 100})"), QStringLiteral("custom paper needs a width")},
        {doc(R"("page": {"paper": "roll76", "margins": [40, 0, 40, 0]})"), QStringLiteral("no room")},
        {doc(R"("data": [{"band": {"height": 5}}])"), QStringLiteral("data[0]: no dataset named")},
        {doc(R"("data": [{"dataset": "DS1", "band": {"height": 5, "printWhen": {"test": "odd"}}}])"),
         QStringLiteral("data[0].band.printWhen.test: unknown value \"odd\"")},
        {doc(R"("summary": [{"height": 5, "items": [{"text": 5}]}])"),
         QStringLiteral("summary[0].items[0].text: not a text")},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a case which sets no message cannot pass on the text
        // left by the one before.
        QString error;
        EXPECT_FALSE(ReportTemplate::fromJson(c.json, &error)) << c.json.data();
        EXPECT_TRUE(error.contains(c.reason)) << c.json.data() << " -> " << error.toStdString();
    }
}

TEST(report_Template, FileProblemsGiveOneMessageNamingTheFile)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("Card0.rmf"));
    ASSERT_TRUE(saveTemplateFile(roll({textBand(QStringLiteral("x"))}), good));
    const QString old = dir.filePath(QStringLiteral("Card1.rmf"));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length of 25 is given because the data has zero bytes in it; taken as a C string it
    // would stop after three bytes.
    f.write(QByteArray("\x07\x01\x02\x00\x00 old binary template", 25));
    // Closing flushes the buffered bytes, so the load below finds the complete file.
    f.close();
    // A directory with a template's name exists but cannot be read as a file. That separates
    // Unreadable from Missing without changing file permissions, which would have no effect for a
    // privileged user.
    const QString folder = dir.filePath(QStringLiteral("Card2.rmf"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const struct
    {
        QString path;
        TemplateLoad::Status status;
        QString lead;
    } cases[] = {
        {good, TemplateLoad::Status::Ok, QString()},
        {dir.filePath(QStringLiteral("Package0.rmf")), TemplateLoad::Status::Missing,
         QStringLiteral("报表模板文件不存在：")},
        {old, TemplateLoad::Status::Foreign, QStringLiteral("报表模板文件格式不对，无法使用：")},
        {folder, TemplateLoad::Status::Unreadable, QStringLiteral("报表模板文件无法读取：")},
    };
    for (const auto& c : cases) {
        const TemplateLoad load = loadTemplateFile(c.path);
        EXPECT_EQ(load.status, c.status) << c.path.toStdString();
        if (c.status == TemplateLoad::Status::Ok) {
            EXPECT_TRUE(load.message.isEmpty());
            // The one summary band shows that the content was loaded and not just the status set.
            EXPECT_EQ(load.report.summary.size(), 1);
            continue;
        }
        EXPECT_TRUE(load.message.startsWith(c.lead)) << load.message.toStdString();
        // The message shows the path with the platform's own separators, so the expected path has
        // to be converted in the same way before comparing.
        EXPECT_TRUE(load.message.contains(QDir::toNativeSeparators(c.path))) << load.message.toStdString();
    }
}

TEST(report_Layout, BandsComeInOrderAndEmptyDatasetsLeaveTheirBandsOut)
{
    // Stands in the summary, outside any row, and still sums and counts the whole of DS1.
    ReportTemplate t = roll({textBand(QStringLiteral("合计：[#SUM(DS1.zje)]元 共[#COUNT(DS1)]项"))});
    t.title = {textBand(QStringLiteral("[店名]"))};
    // Builds the same header, row and footer for each dataset, with the dataset's name in the
    // texts, so the expected list shows which of them printed. The row number, name and price
    // share one top and are read from left to right.
    const auto data = [](const QString& ds, bool printWhenEmpty) {
        ReportDataBand d;
        d.dataset = ds;
        d.header = textBand(ds + QStringLiteral("表头"));
        d.band =
            reportBand(5, {reportText(0, 0, 8, 5, QStringLiteral("[#ROW].")),
                           reportText(8, 0, 40, 5, QStringLiteral("[") + ds + QStringLiteral(".S_Name]")),
                           reportText(48, 0, 20, 5, QStringLiteral("[") + ds + QStringLiteral(".dj:0.00]"),
                                      ReportItem::HAlign::Right)});
        d.footer = textBand(ds + QStringLiteral("表尾"));
        d.printWhenEmpty = printWhenEmpty;
        return d;
    };
    // Four situations side by side: DS1 has rows, DS2 is bound but empty, DS3 is empty with
    // printWhenEmpty set, and DS4 is never bound. DS2 and DS4 leave nothing behind, while DS3
    // prints its header and footer with no row between.
    t.data = {data(QStringLiteral("DS1"), false), data(QStringLiteral("DS2"), false),
              data(QStringLiteral("DS3"), true), data(QStringLiteral("DS4"), false)};
    Report report(t);
    report.setVariable(QStringLiteral("店名"), QStringLiteral("美容院"));
    // Bound in lower case while the template says DS1, so the lookup has to ignore case. Raw
    // currency counts ten-thousandths: 1234500 is 123.45.
    report.bindDataSet(QStringLiteral("ds1"),
                       serviceLines({{QStringLiteral("面部护理"), Currency(88), 1},
                                     {QStringLiteral("肩颈按摩"), Currency::fromRaw(1234500), 2}}));
    report.bindDataSet(QStringLiteral("DS2"), serviceLines({}));
    report.bindDataSet(QStringLiteral("DS3"), serviceLines({}));
    const ReportLayout layout = report.layout();
    ASSERT_EQ(layout.pages.size(), 1);
    // The total is 88 x 1 + 123.45 x 2 = 334.9. It prints without a trailing zero since its
    // reference has no format, whereas the prices use ":0.00" and show 88.00.
    EXPECT_EQ(texts(layout.pages[0]),
              (QStringList{QStringLiteral("美容院"), QStringLiteral("DS1表头"), QStringLiteral("1."),
                           QStringLiteral("面部护理"), QStringLiteral("88.00"), QStringLiteral("2."),
                           QStringLiteral("肩颈按摩"), QStringLiteral("123.45"), QStringLiteral("DS1表尾"),
                           QStringLiteral("DS3表头"), QStringLiteral("DS3表尾"),
                           QStringLiteral("合计：334.9元 共2项")}));
}

TEST(report_Layout, PrintWhenTestsDecideWhichBandsPrint)
{
    using T = ReportCondition::Test;
    const struct
    {
        // NotZero looks at the number a value starts with, so "0.00元" and "-0.0" count as zero
        // despite the unit or sign, and a word without a number counts as not zero. NotEmpty
        // ignores surrounding blanks, but "0" is content.
        T test;
        QString value;
        // Compared with the value after the variable has been filled in. The filled-in text is not
        // parsed again, so the value "[A001]" keeps its brackets and differs from "A001".
        QString operand;
        bool printed;
    } cases[] = {
        {T::NotZero, QStringLiteral("12.50元"), {}, true},
        {T::NotZero, QStringLiteral("0.00元"), {}, false},
        {T::NotZero, QStringLiteral("0分"), {}, false},
        {T::NotZero, QStringLiteral("-0.0"), {}, false},
        {T::NotZero, QString(), {}, false},
        {T::NotZero, QStringLiteral("无"), {}, true},
        {T::NotEmpty, QStringLiteral("  "), {}, false},
        {T::NotEmpty, QStringLiteral("0"), {}, true},
        {T::NotEqual, QStringLiteral("无"), QStringLiteral("无"), false},
        {T::NotEqual, QStringLiteral("A001"), QStringLiteral("无"), true},
        {T::Equal, QStringLiteral("A001"), QStringLiteral("A001"), true},
        {T::Equal, QStringLiteral("[A001]"), QStringLiteral("A001"), false},
        {T::Always, QString(), {}, true},
    };
    for (const auto& c : cases) {
        // The conditional band sits between two unconditional ones, so the result shows both that
        // it was left out and that its neighbours still printed.
        Report report(roll({textBand(QStringLiteral("前")),
                            reportBand(5, {reportText(0, 0, 60, 5, QStringLiteral("条件行"))},
                                       reportCondition(c.test, QStringLiteral("[值]"), c.operand)),
                            textBand(QStringLiteral("后"))}));
        report.setVariable(QStringLiteral("值"), c.value);
        const QStringList shown = texts(report.layout().pages[0]);
        const QStringList expected =
            c.printed ? QStringList{QStringLiteral("前"), QStringLiteral("条件行"), QStringLiteral("后")}
                      : QStringList{QStringLiteral("前"), QStringLiteral("后")};
        EXPECT_EQ(shown, expected) << c.value.toStdString() << " " << int(c.test);
    }
}

TEST(report_Layout, RowsBreakIntoPagesWithTheHeaderRepeatedAndNumberedFooters)
{
    ReportTemplate t;
    t.page.paper = ReportPage::Paper::Custom;
    t.page.width = 100;
    t.page.height = 60;
    // Leaves 60 - 5 - 5 = 50 mm between the margins, of which the page footer takes 5.
    t.page.marginTop = t.page.marginBottom = 5;
    t.title = {textBand(QStringLiteral("标题"))};
    ReportDataBand d;
    d.dataset = QStringLiteral("DS1");
    d.header = textBand(QStringLiteral("表头"));
    d.band = reportBand(5, {reportText(0, 0, 60, 5, QStringLiteral("行[#ROW]"))});
    t.data = {d};
    t.summary = {textBand(QStringLiteral("完"))};
    t.pageFooter = reportBand(5, {reportText(0, 0, 60, 5, QStringLiteral("第[#PAGE]页/共[#PAGES]页"))});
    // Sixteen rows split 7 + 8 + 1: the first page spends two of its nine bands on the title and
    // the header, the second spends one on the repeated header, and the last row falls on page
    // three together with the summary.
    QList<std::tuple<QString, Currency, double>> rows(16, {QStringLiteral("x"), Currency(1), 1});
    Report report(t);
    report.bindDataSet(QStringLiteral("DS1"), serviceLines(rows));
    const ReportLayout layout = report.layout();
    // 45 mm of room above the footer: 9 bands a page, the header among them.
    ASSERT_EQ(layout.pages.size(), 3);
    EXPECT_EQ(texts(layout.pages[0]).first(), QStringLiteral("标题"));
    EXPECT_EQ(texts(layout.pages[0]).mid(1, 2), (QStringList{QStringLiteral("表头"), QStringLiteral("行1")}));
    EXPECT_EQ(texts(layout.pages[0]).last(), QStringLiteral("第1页/共3页"));
    EXPECT_EQ(texts(layout.pages[1]).mid(0, 2), (QStringList{QStringLiteral("表头"), QStringLiteral("行8")}));
    EXPECT_EQ(texts(layout.pages[1]).last(), QStringLiteral("第2页/共3页"));
    const QStringList last = texts(layout.pages[2]);
    EXPECT_EQ(last, (QStringList{QStringLiteral("表头"), QStringLiteral("行16"), QStringLiteral("完"),
                                 QStringLiteral("第3页/共3页")}));
    // The last page is mostly empty, which makes it the page where a footer placed right after the
    // content would be noticed. Its top is 60 - 5 (margin) - 5 (its own height) = 50.
    const PageElement* footer = findText(layout.pages[2], QStringLiteral("第3页/共3页"));
    ASSERT_TRUE(footer);
    EXPECT_DOUBLE_EQ(footer->rect.top(), 50.0) << "the page footer sits at the bottom of every page";
}

TEST(report_Layout, HeaderThatWouldEndAPageAloneGoesWithItsFirstRow)
{
    ReportTemplate t;
    t.page.paper = ReportPage::Paper::Custom;
    t.page.width = 100;
    t.page.height = 40;
    t.page.marginTop = t.page.marginBottom = 5;
    // 30 mm of room: the title leaves 10 mm, enough for the header but not for its first row too.
    t.title = {reportBand(20, {reportText(0, 0, 60, 5, QStringLiteral("标题"))})};
    ReportDataBand d;
    d.dataset = QStringLiteral("DS1");
    d.header = reportBand(6, {reportText(0, 0, 60, 5, QStringLiteral("表头"))});
    // Header and row together need 6 + 5 = 11 mm, one more than is left under the title. Lowering
    // either height by 1 mm would make the pair fit and the test would no longer cover the break.
    d.band = reportBand(5, {reportText(0, 0, 60, 5, QStringLiteral("[DS1.S_Name]"))});
    t.data = {d};
    Report report(t);
    report.bindDataSet(QStringLiteral("DS1"), serviceLines({{QStringLiteral("面部护理"), Currency(1), 1}}));
    const ReportLayout layout = report.layout();
    ASSERT_EQ(layout.pages.size(), 2);
    // The header must be gone from the first page, not merely repeated on the second.
    EXPECT_EQ(texts(layout.pages[0]), QStringList{QStringLiteral("标题")});
    EXPECT_EQ(texts(layout.pages[1]), (QStringList{QStringLiteral("表头"), QStringLiteral("面部护理")}));
}

TEST(report_Layout, ContinuousPaperIsAsLongAsItsContent)
{
    ReportTemplate t = roll({textBand(QStringLiteral("完"))});
    ReportDataBand d;
    d.dataset = QStringLiteral("DS1");
    d.band = reportBand(4, {reportText(0, 0, 60, 4, QStringLiteral("[DS1.S_Name]"))});
    t.data = {d};
    // Lays out n rows of 4 mm each and returns the page height. The paper width stays fixed at 76
    // while the height follows the content, and even 200 rows have to stay on a single page.
    const auto heightWith = [&](int n) {
        Report report(t);
        report.bindDataSet(QStringLiteral("DS1"), serviceLines(QList<std::tuple<QString, Currency, double>>(
                                                      n, {QStringLiteral("x"), {}, 1})));
        const ReportLayout layout = report.layout();
        EXPECT_EQ(layout.pages.size(), 1);
        EXPECT_DOUBLE_EQ(layout.pageSize.width(), 76.0);
        return layout.pageSize.height();
    };
    const double three = heightWith(3);
    // 3 and 6 are the two vertical margins, 3 x 4 the rows and 5 the summary band, 26 mm in total.
    EXPECT_DOUBLE_EQ(three, 3 + 3 * 4 + 5 + 6) << "margins, rows and the summary";
    // Taking the difference cancels margins and summary, so this checks just the 197 additional
    // rows at 4 mm each.
    EXPECT_DOUBLE_EQ(heightWith(200) - three, 197 * 4.0);
}

TEST(report_Layout, WrappedTextGrowsItsBandAndPushesWhatIsBelow)
{
    ReportItem name = reportText(0, 0, 30, 4, QStringLiteral("[名称]"));
    name.wrap = true;
    // Starts at 4, exactly where the wrapping text ends before it grows, so it counts as below it
    // and has to move. The next item starts at the top beside it and must keep its place.
    ReportItem price = reportText(0, 4, 30, 4, QStringLiteral("单价"));
    ReportItem side = reportText(40, 0, 20, 4, QStringLiteral("旁边"));
    const auto layoutWith = [&](const QString& value) {
        Report report(roll({reportBand(8, {name, price, side}), textBand(QStringLiteral("下一行"))}));
        report.setVariable(QStringLiteral("名称"), value);
        return report.layout();
    };
    const ReportLayout shortOne = layoutWith(QStringLiteral("护理"));
    // The repeated character comes without spaces, so the text has to break between characters in
    // order to wrap.
    const ReportLayout longOne = layoutWith(QString(40, QChar(0x62A4)));
    // How far the item under the growing text moved compared with the one-line layout. The next
    // band must move by the same distance, since the band grows by what its content gained.
    const double grown = findText(longOne.pages[0], QStringLiteral("单价"))->rect.top() -
                         findText(shortOne.pages[0], QStringLiteral("单价"))->rect.top();
    EXPECT_GT(grown, 8.0) << "forty characters need several lines of 30 mm";
    EXPECT_DOUBLE_EQ(findText(longOne.pages[0], QStringLiteral("下一行"))->rect.top() -
                         findText(shortOne.pages[0], QStringLiteral("下一行"))->rect.top(),
                     grown);
    EXPECT_DOUBLE_EQ(findText(longOne.pages[0], QStringLiteral("旁边"))->rect.top(),
                     findText(shortOne.pages[0], QStringLiteral("旁边"))->rect.top())
        << "an item beside the growing one stays";
}

TEST(report_Layout, FramedCellsOfARowGrowTogether)
{
    ReportItem name = reportText(0, 0, 30, 5, QStringLiteral("[名称]"));
    name.wrap = true;
    name.border = true;
    ReportItem price = reportText(30, 0, 20, 5, QStringLiteral("88.00"));
    // The price itself fits on one line. Its frame has to grow just because the framed cell next
    // to it does, so that the row keeps one common bottom edge.
    price.border = true;
    Report report(roll({reportBand(5, {name, price}), textBand(QStringLiteral("下一行"))}));
    report.setVariable(QStringLiteral("名称"), QString(40, QChar(0x62A4)));
    const LaidOutPage page = report.layout().pages[0];
    // Borders are laid out as elements of their own, separate from the text they surround, so the
    // cell heights are read from the frames.
    QList<QRectF> frames;
    for (const PageElement& e : page.elements) {
        if (e.kind == PageElement::Kind::Frame)
            frames.append(e.rect);
    }
    // Ends the test if the count is wrong, since the lines below index both frames.
    ASSERT_EQ(frames.size(), 2);
    EXPECT_GT(frames[0].height(), 10.0);
    EXPECT_DOUBLE_EQ(frames[1].height(), frames[0].height());
    // The following band starts exactly at the bottom of the grown frames, with neither a gap nor
    // an overlap.
    EXPECT_DOUBLE_EQ(findText(page, QStringLiteral("下一行"))->rect.top(), frames[0].bottom());
}

TEST(report_Layout, SumsAndFormatsWorkOnMoneyFloatsIntegersAndText)
{
    DataPacket p;
    p.fields = {{QStringLiteral("dj"), FieldType::Currency, 0},
                {QStringLiteral("zje"), FieldType::Float, 0},
                {QStringLiteral("sl"), FieldType::Integer, 0},
                {QStringLiteral("t"), FieldType::String, 20}};
    // Raw 55000 is 5.5 and raw 1 is 0.0001, so the money sum 5.5001 shows that no digit is lost.
    // The text column adds 1.5 and skips "abc". The last row is null throughout: it adds nothing
    // to the sums, yet COUNT includes it and gives 3.
    p.rows = {{QVariant::fromValue(Currency::fromRaw(55000)), 12.5, qint64(2), QStringLiteral("1.5")},
              {QVariant::fromValue(Currency::fromRaw(1)), 7.25, qint64(3), QStringLiteral("abc")},
              {QVariant(), QVariant(), QVariant(), QVariant()}};
    const struct
    {
        // A field reference outside a data band reads the first row, hence 5.5 for dj. The
        // trailing bars leave something visible beside a result that is blank.
        QString text;
        // Halves round up: 19.75 with one decimal shows 19.8 and 12.5 with none shows 13. A sum
        // over an unknown field or dataset is blank, whereas the count of an unknown dataset is 0.
        QString shown;
    } cases[] = {
        {QStringLiteral("[#SUM(DS1.dj)]"), QStringLiteral("5.5001")},
        {QStringLiteral("[#SUM(DS1.dj):0.00]"), QStringLiteral("5.50")},
        {QStringLiteral("[#SUM(DS1.zje)]"), QStringLiteral("19.75")},
        {QStringLiteral("[#SUM(DS1.zje):0.0]"), QStringLiteral("19.8")},
        {QStringLiteral("[#SUM(DS1.sl)]"), QStringLiteral("5")},
        {QStringLiteral("[#SUM(DS1.t)]"), QStringLiteral("1.5")},
        {QStringLiteral("[#SUM(DS1.nope)]|"), QStringLiteral("|")},
        {QStringLiteral("[#SUM(DS9.dj)]|"), QStringLiteral("|")},
        {QStringLiteral("[#COUNT(DS1)]"), QStringLiteral("3")},
        {QStringLiteral("[#COUNT(DS9)]"), QStringLiteral("0")},
        {QStringLiteral("[DS1.dj]|[DS1.dj:0.00]|[DS1.zje:0]|[DS1.t:0.00]"),
         QStringLiteral("5.5|5.50|13|1.50")},
        {QStringLiteral("[DS9.dj]|[没有的变量]|"), QStringLiteral("||")},
    };
    for (const auto& c : cases) {
        Report report(roll({textBand(c.text)}));
        report.bindDataSet(QStringLiteral("DS1"), p);
        EXPECT_EQ(texts(report.layout().pages[0]), QStringList{c.shown}) << c.text.toStdString();
    }
}

TEST(report_Layout, PrintTimeFillsNowDateAndTime)
{
    Report report(roll({textBand(QStringLiteral("[#NOW]|[#DATE]|[#TIME]"))}));
    // A fixed time replaces the clock, so the output can be compared exactly. The single-digit
    // month, day, hour, minute and second show that each is padded to two digits.
    report.setPrintTime(QDateTime(QDate(2024, 3, 9), QTime(7, 8, 9)));
    EXPECT_EQ(texts(report.layout().pages[0]),
              QStringList{QStringLiteral("2024-03-09 07:08:09|2024-03-09|07:08:09")});
}

TEST(report_Data, BindingCopiesTheRowsAsTheDatasetShowsThem)
{
    ClientDataSet ds;
    ds.addFieldDef(QStringLiteral("S_Name"), FieldType::String, 20);
    ds.addFieldDef(QStringLiteral("Package_TFCS"), FieldType::Integer);
    ds.createDataSet();
    const QList<std::pair<QString, int>> rows = {{QStringLiteral("A"), 1},
                                                 {QStringLiteral("B"), 0},
                                                 {QStringLiteral("C"), 2},
                                                 {QStringLiteral("D"), 3}};
    for (const auto& [name, n] : rows) {
        ds.append();
        ds.fieldByName("S_Name").setAsString(name);
        ds.fieldByName("Package_TFCS").setAsInteger(n);
        ds.post();
    }
    // The last argument makes the index descending, so the dataset shows C, B, A although the rows
    // were added in ascending order.
    ds.addIndex(QStringLiteral("byName"), QStringLiteral("S_Name"), true);
    ds.setIndexName(QStringLiteral("byName"));
    // The dataset's own filter hides D. Binding has to respect it, and it must also hold when the
    // binding brings a row test of its own.
    ds.setFilter([](const RecordRef& r) { return r.asString("S_Name") != QStringLiteral("D"); });
    ds.setFiltered(true);

    Report report;
    report.bindDataSet(QStringLiteral("DS1"), ds);
    // The extra test applies on top of the dataset's filter: B drops out because its count is 0,
    // which leaves C and A.
    report.bindDataSet(QStringLiteral("DS2"), ds,
                       [](const RecordRef& r) { return r.asInteger("Package_TFCS") != 0; });
    // Moves to C, the first row in index order, and renames it after the binding. If the report
    // still read from the dataset, the new name would turn up in the lists below.
    ds.first();
    ds.edit();
    ds.fieldByName("S_Name").setAsString(QStringLiteral("changed"));
    ds.post();

    // Looks the rows up by name without regard to case and reads column 0, the first field
    // defined. The lookup gives null for a name that was not bound, so this may be called for
    // bound names only.
    const auto names = [&](const QString& name) {
        QStringList out;
        for (const PacketRow& row : report.dataSet(name)->rows)
            out << row[0].toString();
        return out;
    };
    EXPECT_EQ(names(QStringLiteral("ds1")),
              (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(names(QStringLiteral("DS2")), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(report.dataSet(QStringLiteral("DS3")), nullptr);
}

TEST(report_Values, AreTextEvenWhenTheyLookLikeReferences)
{
    ReportTemplate t =
        roll({textBand(QStringLiteral("姓名：[会员姓名]")), textBand(QStringLiteral("备注：[备注]"))});
    ReportDataBand d;
    d.dataset = QStringLiteral("DS1");
    d.band = textBand(QStringLiteral("[DS1.S_Name]"));
    t.data = {d};
    Report report(t);
    // Contains a function, a field reference, a variable reference and HTML markup. Each must come
    // out as typed: values are inserted after the template text has been parsed and are not parsed
    // themselves.
    const QString hostile = QStringLiteral("[#PAGES][DS1.S_Name][备注]&amp;<b>x</b>");
    report.setVariable(QStringLiteral("会员姓名"), hostile);
    report.setVariable(QStringLiteral("备注"), QStringLiteral("[[会员姓名]]"));
    report.bindDataSet(QStringLiteral("DS1"), serviceLines({{QStringLiteral("[#NOW]"), Currency(1), 1}}));
    const QStringList shown = texts(report.layout().pages[0]);
    // The data row comes first because data bands print before the summary. Its name "[#NOW]"
    // stays as it is and is not replaced by the time.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("[#NOW]"), QStringLiteral("姓名：") + hostile,
                                  QStringLiteral("备注：[[会员姓名]]")}));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("hostile.pdf"));
    ASSERT_TRUE(report.writePdf(pdf));
    // Checks the written file as well as the layout, since drawing the text as HTML would swallow
    // the tags and turn "&amp;" into a plain ampersand.
    const QString pageText = pdfPageText(pdf, 1);
    ASSERT_FALSE(pageText.isEmpty()) << "pdftotext is needed (poppler-utils, scripts/deps.sh)";
    EXPECT_TRUE(pageText.contains(hostile)) << pageText.toStdString();
    EXPECT_TRUE(pageText.contains(QStringLiteral("[[会员姓名]]")));
}

TEST(report_Pdf, PagesHaveThePaperSizeAndTheirText)
{
    // Points per millimetre. PDF measures in points of 1/72 inch, so 76 mm comes to about 215.4
    // points.
    const double pt = 72 / 25.4;
    const struct
    {
        ReportPage::Paper paper;
        double width;
        double height; // 0: the content's
    } cases[] = {
        {ReportPage::Paper::Roll76, 76, 0},
        {ReportPage::Paper::Bill, 210, 95},
        {ReportPage::Paper::A4, 210, 297},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        ReportTemplate t;
        t.page = ReportPage::of(c.paper);
        // The right-aligned item spans the width between the margins, so the end of its text marks
        // the right margin whichever paper is used.
        t.summary = {reportBand(6, {reportText(0, 0, 50, 6, QStringLiteral("左边")),
                                    reportText(0, 0, t.page.width - t.page.marginLeft - t.page.marginRight, 6,
                                               QStringLiteral("右边"), ReportItem::HAlign::Right)}),
                     reportBand(3, {reportLine(0, 1.5, 50)}), textBand(QStringLiteral("第二行"))};
        Report report(t);
        // The paper's number goes into the name, so the three files do not overwrite each other in
        // the shared folder.
        const QString pdf = dir.filePath(QStringLiteral("p%1.pdf").arg(int(c.paper)));
        ASSERT_TRUE(report.writePdf(pdf));
        const QSizeF size = pdfPageSize(pdf);
        // Continuous paper has no fixed height to compare with, so the expected one is taken from
        // the layout.
        const double height = c.height > 0 ? c.height : report.layout().pageSize.height();
        EXPECT_NEAR(size.width(), c.width * pt, 1.0) << int(c.paper);
        EXPECT_NEAR(size.height(), height * pt, 1.0) << int(c.paper);
        double pageWidth = 0;
        const QList<PdfWord> words = pdfWords(pdf, 1, &pageWidth);
        // The results point into the words list, which therefore has to stay in scope until the
        // last check.
        const PdfWord* left = findPdfWord(words, QStringLiteral("左边"));
        const PdfWord* right = findPdfWord(words, QStringLiteral("右边"));
        const PdfWord* second = findPdfWord(words, QStringLiteral("第二行"));
        ASSERT_TRUE(left && right && second) << "pdftotext is needed (poppler-utils, scripts/deps.sh)";
        // Two points of tolerance, about 0.7 mm, leave room for the small blank space a glyph has
        // at its sides.
        EXPECT_NEAR(left->xMin, t.page.marginLeft * pt, 2.0);
        EXPECT_NEAR(right->xMax, (c.width - t.page.marginRight) * pt, 2.0);
        EXPECT_GT(second->yMin, left->yMax) << "bands go down the page";
    }
}

TEST(report_Pdf, UnwritablePathIsAnError)
{
    Report report(roll({textBand(QStringLiteral("x"))}));
    QString error;
    QTemporaryDir dir;
    // The folder "missing" is never created, so opening the output fails. The error has to name
    // the path that was asked for.
    EXPECT_FALSE(report.writePdf(dir.filePath(QStringLiteral("missing/x.pdf")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/x.pdf")));
}

TEST(report_Printer, NamedPrinterElseTheDefault)
{
    const QStringList installed = {QStringLiteral("Office"), QStringLiteral("XP-80C")};
    // The choice falls through in order: the wanted printer if it is installed, then the default,
    // then the first installed one. With nothing installed the result is empty, even when a name
    // was wanted.
    const struct
    {
        QString wanted;
        QStringList installed;
        QString defaultPrinter;
        QString chosen;
    } cases[] = {
        {QStringLiteral("XP-80C"), installed, QStringLiteral("Office"), QStringLiteral("XP-80C")},
        {QStringLiteral("Gone"), installed, QStringLiteral("Office"), QStringLiteral("Office")},
        {QString(), installed, QStringLiteral("XP-80C"), QStringLiteral("XP-80C")},
        {QString(), installed, QString(), QStringLiteral("Office")},
        {QStringLiteral("XP-80C"), {}, QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choosePrinter(c.wanted, c.installed, c.defaultPrinter), c.chosen) << c.wanted.toStdString();
}

// Dialog handlers, canned answers and message records are static and shared by the tests in the
// process, so each test starts by clearing them. Otherwise a record from an earlier test could
// satisfy a check here.
class report_Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalRun::clearHandlers();
        ModalRun::clearRecords();
        MessageBox::clearAnswers();
        MessageBox::clearRecords();
    }
    // The handlers capture local variables of the test by reference. They have to be gone before
    // another test opens a dialog, because those variables no longer exist by then.
    void TearDown() override { ModalRun::clearHandlers(); }

    // Three pages of rows from a dataset that is gone before the preview opens.
    static Report threePages()
    {
        ReportTemplate t;
        t.name = QStringLiteral("预览测试");
        t.page.paper = ReportPage::Paper::Custom;
        t.page.width = 100;
        t.page.height = 60;
        ReportDataBand d;
        d.dataset = QStringLiteral("DS1");
        // Rows of 10 mm on a page 60 mm high: four fit between the margins, so ten rows split 4 +
        // 4 + 2 and the third page holds 9 and 10.
        d.band = reportBand(10, {reportText(0, 0, 60, 10, QStringLiteral("[DS1.S_Name]"))});
        t.data = {d};
        Report report(t);
        // Owned by this function and destroyed on return. The report given back has to work from
        // its own copy of the rows.
        auto ds = std::make_unique<ClientDataSet>();
        ds->addFieldDef(QStringLiteral("S_Name"), FieldType::String, 20);
        ds->createDataSet();
        for (int i = 1; i <= 10; ++i) {
            ds->append();
            ds->fieldByName("S_Name").setAsString(QStringLiteral("项目%1").arg(i));
            ds->post();
        }
        report.bindDataSet(QStringLiteral("DS1"), *ds);
        return report;
    }

    static void click(QDialog& dialog, const char* name)
    {
        auto* b = dialog.findChild<QToolButton*>(QString::fromLatin1(name));
        // Ends this helper only; the calling test runs on after a button was not found. The ASSERT
        // macros also require the function to return void.
        ASSERT_TRUE(b) << name;
        b->click();
    }
};

TEST_F(report_Preview, PagesZoomAndExportFromTheWindow)
{
    const Report report = threePages();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("导出"));
    // Registered by dialog name, because this dialog opens from within the preview's own handler
    // when the PDF button is clicked. It must be in place before the preview starts.
    ModalRun::setHandlerFor(QStringLiteral("SaveDialog1"), [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(target);
        d.accept();
    });
    QStringList pages;
    double zoomedIn = 0;
    double zoomedOut = 0;
    bool lastShowsRows = false;
    // Meant for the preview window, the first dialog to open. It runs while preview() is still
    // blocked and stores what it sees in the variables above, which are checked after the window
    // has closed.
    ModalRun::setNextHandler([&](QDialog& d) {
        auto& preview = static_cast<ReportPreview&>(d);
        auto* label = d.findChild<QLabel*>(QStringLiteral("lblPage"));
        pages << label->text();
        click(d, "btnNext");
        pages << label->text();
        click(d, "btnLast");
        pages << label->text();
        // Already on the last page. The button is disabled there and clicking a disabled button
        // does nothing, so the label has to read page 3 a second time.
        click(d, "btnNext");
        pages << label->text();
        lastShowsRows = texts(preview.pageLayout().pages[2]) ==
                        QStringList{QStringLiteral("项目9"), QStringLiteral("项目10")};
        EXPECT_FALSE(d.findChild<QToolButton*>(QStringLiteral("btnNext"))->isEnabled());
        click(d, "btnFirst");
        pages << label->text();
        // More clicks than the zoom range has steps, in both directions, so the values read are
        // the limits: 4.0 at the top and 0.25 at the bottom.
        for (int i = 0; i < 20; ++i)
            click(d, "btnZoomIn");
        zoomedIn = preview.zoom();
        for (int i = 0; i < 40; ++i)
            click(d, "btnZoomOut");
        zoomedOut = preview.zoom();
        // At full size 100 mm are 100 / 25.4 x 96 = 378 pixels; a quarter of that is about 94,
        // just under the 100 checked here.
        const QSize small = d.findChild<QLabel*>(QStringLiteral("pageView"))->pixmap().size();
        EXPECT_LT(small.width(), 100) << "a quarter of 100 mm at 96 dpi";
        click(d, "btnPdf");
        // Closes the window and so ends the blocked preview() call. Without it the test would hang
        // in the dialog.
        click(d, "btnClose");
    });
    // Closing with the button counts as Rejected, even though a file was exported in between.
    EXPECT_EQ(report.preview(), QDialog::Rejected);
    EXPECT_EQ(pages, (QStringList{QStringLiteral("第1页/共3页"), QStringLiteral("第2页/共3页"),
                                  QStringLiteral("第3页/共3页"), QStringLiteral("第3页/共3页"),
                                  QStringLiteral("第1页/共3页")}));
    EXPECT_TRUE(lastShowsRows) << "the rows outlive the dataset they came from";
    EXPECT_DOUBLE_EQ(zoomedIn, 4.0);
    EXPECT_DOUBLE_EQ(zoomedOut, 0.25);
    // The name picked in the dialog has no extension; the export adds it.
    const QString pdf = target + QStringLiteral(".pdf");
    EXPECT_EQ(pdfPageCount(pdf), 3);
    EXPECT_TRUE(pdfPageText(pdf, 3).contains(QStringLiteral("项目10")));
    // Must come before last(), which may not be called on an empty list.
    ASSERT_FALSE(MessageBox::records().isEmpty());
    EXPECT_EQ(MessageBox::records().last().text, QStringLiteral("导出完成！"));
}

TEST_F(report_Preview, PrintsThroughThePrintDialog)
{
    const Report report = threePages();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    ModalRun::setHandlerFor(QStringLiteral("PrintDialog1"), [&](QDialog& d) {
        QPrinter* printer = static_cast<QPrintDialog&>(d).printer();
        // Sends the job to a file, so the complete path from the preview button to the printed
        // pages runs without a device. This has to be set before the dialog is accepted, since
        // printing starts afterwards.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(out);
        // As a person's OK would, without the dialog's own settings: there is no printer here.
        d.done(QDialog::Accepted);
    });
    ModalRun::setNextHandler([&](QDialog& d) {
        // Returns after the print dialog has been handled and the pages are written, so the
        // preview can be closed right away.
        click(d, "btnPrint");
        d.reject();
    });
    report.preview();
    EXPECT_EQ(pdfPageCount(out), 3);
    EXPECT_TRUE(pdfPageText(out, 1).contains(QStringLiteral("项目1")));
    // The height of 60 mm is about 170 points. It shows that the template's custom paper size
    // reaches the printer and is not replaced by a default such as A4.
    EXPECT_NEAR(pdfPageSize(out).height(), 60 * 72 / 25.4, 1.0);
}

} // namespace
