/*
 * Prints whole receipts through the client's 58 mm routines into a local listener and checks the
 * exact bytes that arrive. A typical test writes one kind's settings with setKind, runs the print
 * call inside printed, which collects the document and swaps the changing print times for a fixed
 * mark, then compares the result with a golden file or with another print. Settings have to be
 * written before the call, because the routines work from the ini file. The builders for bills,
 * recharges and payments use the same member and bill numbers as the rows SetUp inserts on the
 * server, so both sides have to change together.
 */
#include "client/core/U_PrintRaw.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/GbkText.h"
#include "platform/settings/IniFile.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/fixtures/PrinterListener.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>

using namespace zd;
using namespace zd::test;

namespace {

// The explicit length is needed because the third byte is zero: built from the bare literal, the
// array would end after two bytes.
const QByteArray kPulse("\x1b\x70\x00\x3c\x3f", 5);
// Has 19 characters, exactly as many as a printed time, so putting it in place of one moves no
// other byte.
const QByteArray kTimeMark("yyyy-MM-dd HH:mm:ss");

// One line per printed line: its bytes in hex, then the text for the eye.
QString render(const QByteArray& bytes)
{
    // The hex keeps the closing 0a while the text drops it, so "ab\n" becomes "61620a | ab". A
    // last line without a newline is shown too, and its missing 0a tells the two apart. Any 0a
    // byte splits the output, even one inside a printer command.
    QString out;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(start, end - start);
        QString text = fromGbk(line.endsWith('\n') ? line.chopped(1) : line);
        // Control bytes would disturb the terminal and the golden file's line structure, so the
        // text column shows dots. Nothing is lost, as the hex column still has the real values.
        for (QChar& c : text) {
            if (c.unicode() < 0x20)
                c = u'.';
        }
        out += QString::fromLatin1(line.toHex()) + QStringLiteral(" | ") + text + u'\n';
        start = end;
    }
    return out;
}

// The bytes of a golden file: the hex before each " |", lines starting with '#' left out.
QByteArray parseGolden(const QByteArray& file)
{
    QByteArray hex;
    for (const QByteArray& raw : file.split('\n')) {
        // Trimming also takes off a carriage return and the blank after the bar of an empty line:
        // "0a | " becomes "0a |". That is why the search below is for " |" without a trailing
        // blank.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The first bar counts, so a bar within the receipt text does no harm. The text column is
        // for reading and never reaches the comparison.
        const qsizetype bar = line.indexOf(" |");
        hex += bar < 0 ? line : line.left(bar);
    }
    return QByteArray::fromHex(hex);
}

QString goldenPath(const QString& name)
{
    return QStringLiteral(ZD_SOURCE_DIR "/tests/client/print/golden/") + name + QStringLiteral(".hex");
}

// One row for fillPackages. The amounts are decimal text, so money() gets "58.5" as written and no
// binary fraction comes in between.
struct PackageRow
{
    QString name;
    int uses;
    int returned;
    const char* price;
    const char* total;
};

// The package rows a package window hands over.
void fillPackages(ClientDataSet& ds, const QList<PackageRow>& rows)
{
    // The order of these definitions fixes the indexes 0 to 4 used in the loop below. A field
    // added in the middle would shift the values after it into the wrong columns.
    ds.addFieldDef("S_Name", FieldType::String, 100);
    ds.addFieldDef("Package_cs", FieldType::Integer);
    ds.addFieldDef("Package_TFCS", FieldType::Integer);
    ds.addFieldDef("Package_dj", FieldType::Currency);
    ds.addFieldDef("zje", FieldType::Currency);
    ds.createDataSet();
    for (const PackageRow& r : rows) {
        ds.append();
        ds.field(0).setValue(r.name);
        ds.field(1).setValue(r.uses);
        ds.field(2).setValue(r.returned);
        ds.field(3).setValue(QVariant::fromValue(money(r.price)));
        ds.field(4).setValue(QVariant::fromValue(money(r.total)));
        ds.post();
    }
}

// A shop with a member who has packages, one without, and three bills.
class print_Receipts : public FreshServerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because home and the server behind exec are used right after
        // it. The rows cover the edge cases: a package with no uses left, a member without a phone
        // or packages, and a bill, XF003, whose one line costs nothing.
        FreshServerTest::SetUp();
        home->write("Sys_Setup.ini", "Print58", "AdvComboBox1", m_printer.printerName());
        exec({
            "insert into Services(S_ID,S_Name,S_Price) values ('S01','剪发',30),"
            "('S02','A级水疗深层补水护理',288)",
            "insert into Product(P_ID,P_Name,P_S_Price) values ('P01','洗发水',58.5)",
            "insert into "
            "Member(Member_ID,Member_Name,Member_Card_Type,Member_Tel,Member_Integral,Member_Money,"
            "Member_EndDate,Member_JoinDate,Member_Staff) values "
            "('M0001','张三','金卡','13800000000',120,500.5,'2030-12-31','2024-01-02 09:00:00','李四'),"
            "('M0002','王小明','普通卡','',0,0,'2029-06-30','2024-03-04 10:00:00','')",
            "insert into Member_Package(Member_ID,S_id,Package_SYCS,Package_lx) values "
            "('M0001','S02',4,0),('M0001','P01',1,1),('M0001','S01',0,0)",
            "insert into Member_Consumption(Consumption_id,Member_ID,T_ID,dj,sl,tcyg,zt,SYCS) values "
            "('XF001','M0001','S01',25,2,'王五',1,0),"
            "('XF001','M0001','S02',199.5,1,'',1,0),"
            "('XF001','M0001','P01',50,3,'赵六',2,0),"
            "('XF001','M0001','S02',0,1,'王五',3,4),"
            "('XF001','M0001','P01',0,1,'',4,1),"
            "('XF002','无','S01',30,1,'王五',1,0),"
            "('XF003','M0002','S02',0,2,'钱七',3,3)",
        });
    }

    // One receipt kind's 58 mm settings, replacing what was there.
    void setKind(int kind, const QList<std::pair<const char*, QString>>& values)
    {
        // The section is erased first so that keys of an earlier call in the same test, such as a
        // copy count, fall back to their defaults. An empty list therefore means a kind with
        // default settings. A failed write leaves this helper but not the test that called it.
        IniFile ini(home->filePath("Sys_Setup.ini"));
        const QString section = QStringLiteral("Print58_") + QString::number(kind);
        ini.eraseSection(section);
        for (const auto& [key, value] : values)
            ASSERT_TRUE(ini.writeString(section, QString::fromLatin1(key), value));
    }

    // What one call printed, with the print times checked and replaced by kTimeMark; copies is
    // the number of print times expected.
    QByteArray printed(const std::function<void()>& print, int copies = 1)
    {
        // Printed times have whole seconds, so the window is a second wider at each end. A print
        // at 10:00:00.700 shows 10:00:00, which lies before the unwidened start but after
        // 09:59:59.700.
        const QDateTime before = Clock::now().addSecs(-1);
        print();
        const QDateTime after = Clock::now().addSecs(1);
        // If no document comes, the placeholder takes its place, so the comparison that follows
        // fails with a readable text instead of an empty one.
        QByteArray out = m_printer.nextDocument().value_or(QByteArray("(nothing arrived)"));
        int times = 0;
        // The label occurs with a half-width and a full-width colon, which are different bytes in
        // GBK. Both spellings add to the same count.
        for (const QString& label : {QStringLiteral("打印时间:"), QStringLiteral("打印时间：")}) {
            const QByteArray mark = toGbk(label);
            for (qsizetype at = out.indexOf(mark); at >= 0; at = out.indexOf(mark, at + 1)) {
                const qsizetype from = at + mark.size();
                const QDateTime t = QDateTime::fromString(QString::fromLatin1(out.mid(from, 19)),
                                                          QLatin1String(kDateTimeFormat));
                EXPECT_TRUE(t.isValid() && t >= before && t <= after) << out.mid(from, 19).toStdString();
                // Old and new text are both 19 bytes long, so positions found earlier stay valid
                // and the search can go on from at + 1.
                out.replace(from, 19, kTimeMark);
                ++times;
            }
        }
        EXPECT_EQ(times, copies);
        return out;
    }

    // Compares with the golden file, or writes it when ZD_WRITE_GOLDEN is set.
    void expectGolden(const QString& name, const QByteArray& out)
    {
        QFile file(goldenPath(name));
        // With the variable set nothing is compared: the current output becomes the new
        // expectation, so read the changed files before keeping them. The heading starts with '#',
        // which parseGolden skips.
        if (qEnvironmentVariableIsSet("ZD_WRITE_GOLDEN")) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("# " + name.toUtf8() + ": printed bytes in hex | the line as text\n");
            file.write(render(out).toUtf8());
            return;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << goldenPath(name).toStdString();
        // Both sides pass through render, so a difference shows up as a readable line. The text
        // column is made anew from the stored bytes, and editing it in the golden file has no
        // effect.
        EXPECT_EQ(render(out).toStdString(), render(parseGolden(file.readAll())).toStdString())
            << name.toStdString();
    }

    // Belongs to bill XF001 of SetUp. The three priced lines there give 25 x 2 + 199.5 x 1 + 50 x
    // 3 = 399.5, which is xfje here; the two lines with zt 3 and 4 cost nothing.
    THyxx_Print memberBill() const
    {
        THyxx_Print r;
        r.hykh = QStringLiteral("M0001");
        r.hyxm = QStringLiteral("张三");
        r.hyklx = QStringLiteral("金卡");
        r.hyjf = 120;
        r.knje = money("500.5");
        r.lxdh = QStringLiteral("13800000000");
        r.xfje = money("399.5");
        r.bcjf = 39;
        r.xj = money("100");
        r.czk = money("299.5");
        r.zl = money("0.5");
        r.qk = money("20");
        r.U_Name = QStringLiteral("admin");
        r.xfrq = QStringLiteral("2024-05-01 10:30:00");
        r.bz = QStringLiteral("生日快乐");
        r.ID = QStringLiteral("XF001");
        return r;
    }

    // The sjcr of 120.25 is the czje of 100 plus the 20.25 named in the remark. Points and balance
    // differ from the server's on purpose, so a receipt that printed the passed values would not
    // match its golden file.
    THycz recharge() const
    {
        THycz r;
        r.hykh = QStringLiteral("M0001");
        r.hymx = QStringLiteral("张三");
        r.hylx = QStringLiteral("金卡");
        r.lxdh = QStringLiteral("13800000000");
        r.czrq = QStringLiteral("2024-05-02 11:00:00");
        r.hyjf = 7;          // the receipt prints the server's 120
        r.knje = money("1"); // and the server's 500.5
        r.czje = money("100");
        r.sjcr = money("120.25");
        r.xj = money("100");
        r.yg = QStringLiteral("李四");
        r.bz = QStringLiteral("充100送20.25");
        r.u_name = QStringLiteral("admin");
        return r;
    }

    // The tcje of 1470 is the sum of the two rows bought in the layout test, 1200 + 270. Cash 200
    // and czk 1000 make up the jfje of 1200, which leaves 270 of the total uncovered.
    THycz_Tcjf packagePayment() const
    {
        THycz_Tcjf r;
        r.hykh = QStringLiteral("M0001");
        r.hymx = QStringLiteral("张三");
        r.hylx = QStringLiteral("金卡");
        r.lxdh = QStringLiteral("13800000000");
        r.czrq = QStringLiteral("2024-05-03 12:00:00");
        r.hyjf = 120;
        r.tcje = money("1470");
        r.jfje = money("1200");
        r.xj = money("200");
        r.czk = money("1000");
        r.yg = QStringLiteral("李四");
        r.bz = QStringLiteral("年卡");
        r.u_name = QStringLiteral("admin");
        return r;
    }

    // Built with the fixture, before SetUp asks for its name. Each test gets its own, so
    // connections() starts from zero.
    PrinterListener m_printer;
};

// AdvEdit5, the number of copies, is left out and defaults to 1, which fits the default of
// printed. CheckBox1 is missing as well, so no drawer pulse comes before the text.
const QList<std::pair<const char*, QString>> kFullSettings = {
    {"AdvEdit1", QStringLiteral("Quilora美容院")},
    {"AdvEdit2", QStringLiteral("欢迎光临")},
    {"AdvEdit3", QStringLiteral("谢谢惠顾")},
    {"AdvEdit4", QStringLiteral("地址:幸福路1号")},
    {"AdvEdit6", QStringLiteral("3")},
    {"CheckBox4", QStringLiteral("1")},
};

TEST_F(print_Receipts, EveryLayoutMatchesItsGoldenBytes)
{
    ClientDataSet bought;
    fillPackages(bought, {{QStringLiteral("A级水疗深层补水护理"), 10, 0, "120", "1200"},
                          {QStringLiteral("剪发"), 9, 0, "30", "270"}});
    ClientDataSet returned;
    // Uses bought and uses returned differ here, and the totals follow the returned ones: 2 x 120
    // = 240 and 1 x 58.5 = 58.5. The middle row returns nothing, which covers a row the refund
    // leaves out.
    fillPackages(returned, {{QStringLiteral("A级水疗深层补水护理"), 10, 2, "120", "240"},
                            {QStringLiteral("剪发"), 9, 0, "30", "0"},
                            {QStringLiteral("洗发水"), 1, 1, "58.5", "58.5"}});
    THyxx_Print walkIn;
    walkIn.hykh = kWalkInCard;
    walkIn.hyxm = QStringLiteral("散客") + QString::fromUtf8("\xf0\x9f\x98\x80"); // outside GBK: "?"
    walkIn.hyjf = 5;
    walkIn.knje = money("99");
    walkIn.bcjf = 3;
    // Matches the single line of XF002, 30 x 1, and is split into wx 10 and qk 20.
    walkIn.xfje = money("30");
    walkIn.wx = money("10");
    walkIn.qk = money("20");
    walkIn.U_Name = QStringLiteral("admin");
    walkIn.xfrq = QStringLiteral("2024-05-01 11:00:00");
    walkIn.ID = QStringLiteral("XF002");
    // The amounts stay at their defaults, because XF003 has just one line, with a price of 0.
    THyxx_Print packagesOnly;
    packagesOnly.hykh = QStringLiteral("M0002");
    packagesOnly.hyxm = QStringLiteral("王小明");
    packagesOnly.hyklx = QStringLiteral("普通卡");
    packagesOnly.U_Name = QStringLiteral("admin");
    packagesOnly.xfrq = QStringLiteral("2024-05-01 12:00:00");
    packagesOnly.ID = QStringLiteral("XF003");
    THycz_Tcjf reprint;
    reprint.hykh = QStringLiteral("M0001");
    reprint.hymx = QStringLiteral("张三");
    reprint.hylx = QStringLiteral("金卡");
    reprint.lxdh = QStringLiteral("13800000000");
    reprint.hyjf = 120;
    reprint.czrq = QStringLiteral("2024-04-30 18:00:00");
    // The three amounts agree: 300 less 19.5 is 280.5.
    reprint.ys = money("300");
    reprint.Ss = money("280.5");
    reprint.yh = money("19.5");
    reprint.Sm = QStringLiteral("还款");
    reprint.bz = QStringLiteral("还清欠款");
    reprint.u_name = QStringLiteral("lina");
    THycz refund = recharge();
    refund.czje = money("50");
    refund.sjcr = money("45");
    refund.bz.clear();
    THycz_Tcjf packageRefund = packagePayment();
    // Equals the totals in returned, 240 + 58.5, and is paid back in cash alone, so czk is reset
    // to its default.
    packageRefund.jfje = money("298.5");
    packageRefund.xj = money("298.5");
    packageRefund.czk = Currency();

    // Each row names the golden file, the settings section, its contents and the call. The lambdas
    // hold references to the locals above and so must run within this test. The kind has to be the
    // one the routine reads: payment_reprint uses 2, the same section as recharge. The last row
    // has the phone setting on for a member whose phone is empty.
    const struct
    {
        const char* golden;
        int kind;
        QList<std::pair<const char*, QString>> settings;
        std::function<void()> print;
    } cases[] = {
        {"consumption_member", 6, kFullSettings, [&] { Print_Member_Consumption_58(memberBill()); }},
        {"consumption_walkin", 6, {{"AdvEdit6", "1"}}, [&] { Print_Member_Consumption_58(walkIn); }},
        {"consumption_packages_only",
         6,
         {{"AdvEdit6", "1"}},
         [&] { Print_Member_Consumption_58(packagesOnly); }},
        {"recharge", 2, kFullSettings, [&] { Print_hyjf_Czk_58(recharge()); }},
        {"refund", 4, {{"AdvEdit6", "1"}}, [&] { Print_hyjf_Czk_58_TF(refund); }},
        {"package_purchase", 3, kFullSettings, [&] { Print_hyjf_Tcjf_58(packagePayment(), bought); }},
        {"package_refund",
         5,
         {{"AdvEdit6", "1"}, {"CheckBox4", "1"}},
         [&] { Print_hyjf_Tcjf_58_TF(packageRefund, returned); }},
        {"payment_reprint", 2, kFullSettings, [&] { Print_Member_Money_Pd_58(reprint); }},
        {"new_member", 1, kFullSettings, [&] { Print_58_hyxx(QStringLiteral("M0001"), bought); }},
        {"new_member_no_phone", 1, kFullSettings, [&] { Print_58_hyxx(QStringLiteral("M0002"), bought); }},
    };
    // Set before the loop because Print_58_hyxx gets just a card number and rows; no U_Name
    // travels in its arguments.
    U_Name = QStringLiteral("admin");
    for (const auto& c : cases) {
        setKind(c.kind, c.settings);
        expectGolden(QString::fromLatin1(c.golden), printed(c.print));
    }
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('\n').toStdString();
}

TEST_F(print_Receipts, CopiesRepeatInOneDocumentAfterOneDrawerPulse)
{
    setKind(6, {{"AdvEdit6", "1"}});
    const QByteArray one = printed([&] { Print_Member_Consumption_58(memberBill()); });
    setKind(6, {{"AdvEdit6", "1"}, {"AdvEdit5", "3"}, {"CheckBox1", "1"}});
    const QByteArray three = printed([&] { Print_Member_Consumption_58(memberBill()); }, 3);
    // One pulse, then the same receipt three times. This can be compared byte by byte because
    // printed has replaced the times, which may differ between the two calls.
    EXPECT_EQ(render(three).toStdString(), render(kPulse + one + one + one).toStdString());
    // Two print calls so far, two connections: the three copies shared one.
    EXPECT_EQ(m_printer.connections(), 2);

    // No copies: the document holds the pulse alone.
    setKind(6, {{"AdvEdit5", "0"}, {"CheckBox1", "1"}});
    EXPECT_EQ(printed([&] { Print_Member_Consumption_58(memberBill()); }, 0), kPulse);
}

TEST_F(print_Receipts, OnlyKindsWithADrawerPulseIt)
{
    ClientDataSet rows;
    fillPackages(rows, {{QStringLiteral("剪发"), 9, 1, "30", "270"}});
    // Every case has CheckBox1 switched on, so the routine alone decides. Kind 2 appears twice for
    // that reason: with the same section, the recharge pulses and the payment reprint does not.
    const struct
    {
        int kind;
        bool drawer;
        std::function<void()> print;
    } cases[] = {
        {1, false, [&] { Print_58_hyxx(QStringLiteral("M0001"), rows); }},
        {2, true, [&] { Print_hyjf_Czk_58(recharge()); }},
        {2, false, [&] { Print_Member_Money_Pd_58(packagePayment()); }},
        {3, true, [&] { Print_hyjf_Tcjf_58(packagePayment(), rows); }},
        {4, true, [&] { Print_hyjf_Czk_58_TF(recharge()); }},
        {5, true, [&] { Print_hyjf_Tcjf_58_TF(packagePayment(), rows); }},
        {6, true, [&] { Print_Member_Consumption_58(memberBill()); }},
    };
    for (const auto& c : cases) {
        setKind(c.kind, {{"CheckBox1", "1"}});
        const QByteArray out = printed(c.print);
        EXPECT_EQ(out.startsWith(kPulse), c.drawer) << "kind " << c.kind;
        // The count also catches a second pulse, or one further down the receipt, which the check
        // of the start would miss.
        EXPECT_EQ(out.count(kPulse), c.drawer ? 1 : 0) << "kind " << c.kind;
    }
}

TEST_F(print_Receipts, RefundWithNoReturnedUsesKeepsItsFrame)
{
    ClientDataSet rows;
    fillPackages(rows, {{QStringLiteral("剪发"), 9, 0, "30", "0"}});
    setKind(5, {});
    const QByteArray out = printed([&] { Print_hyjf_Tcjf_58_TF(packagePayment(), rows); });
    // The paper takes 32 bytes a line. The heading below fills it exactly, with two bytes per
    // Chinese character: 4 + 8 blanks + 8 + 1 + 6 + 1 + 4 = 32. The two rules directly after each
    // other show that no row came between them.
    const QByteArray dash(32, '-');
    EXPECT_TRUE(
        out.contains(toGbk(QStringLiteral("名称        退回次数 优惠价 合计\n")) + dash + "\n" + dash + "\n"))
        << render(out).toStdString();
    EXPECT_FALSE(out.contains(toGbk(QStringLiteral("剪发"))));
}

TEST_F(print_Receipts, PicturesAreMadeOnceForAllCopies)
{
    // Three dots wide and two high: the width appears as 0300, low byte first, then three bytes
    // per column. Two black dots at the top of a column are the bits 11000000, hence c00000 three
    // times.
    QImage logo(3, 2, QImage::Format_RGB32);
    logo.fill(qRgb(0, 0, 0));
    const QString logoPath = home->filePath("logo.bmp");
    ASSERT_TRUE(logo.save(logoPath, "BMP"));
    const QByteArray logoDocument = QByteArray::fromHex("1b400a1b3318"
                                                        "1b2a210300c00000c00000c00000"
                                                        "1b331e0a");
    setKind(6, {{"AdvEdit6", "1"}, {"AdvEdit5", "2"}});
    const QByteArray plain = printed([&] { Print_Member_Consumption_58(memberBill()); }, 2);

    setKind(6, {{"AdvEdit6", "1"},
                {"AdvEdit5", "2"},
                {"AdvEdit11", logoPath},
                {"AdvEdit12", home->filePath("missing.jpg")}});
    const QByteArray out = printed([&] { Print_Member_Consumption_58(memberBill()); }, 2);
    // Two copies but a single message for the missing picture, so the files are not read again for
    // the second copy.
    EXPECT_EQ(messageTexts().size(), 1) << messageTexts().join('\n').toStdString();
    EXPECT_EQ(out.count(logoDocument), 2);
    // Each copy: its two empty lines, then the logo.
    QByteArray expected = plain;
    // The first copy starts at offset 0 with this same pattern, so searching from 1 finds the
    // second one.
    const qsizetype second = plain.indexOf("\n\n" + QByteArray(32, '*'), 1);
    ASSERT_GT(second, 0);
    // The later position is filled first. Inserting at 2 beforehand would push the second copy
    // back by the 24 bytes of the logo, and second would point to the wrong place.
    expected.insert(second + 2, logoDocument);
    expected.insert(2, logoDocument);
    EXPECT_EQ(render(out).toStdString(), render(expected).toStdString());
}

TEST_F(print_Receipts, UnknownPrinterShowsTheMessageAndSendsNothing)
{
    home->write("Sys_Setup.ini", "Print58", "AdvComboBox1", "NoSuchQueue");
    ClientDataSet rows;
    fillPackages(rows, {{QStringLiteral("剪发"), 9, 1, "30", "270"}});
    const std::function<void()> receipts[] = {
        [&] { Print_58_hyxx(QStringLiteral("M0001"), rows); },
        [&] { Print_hyjf_Czk_58(recharge()); },
        [&] { Print_Member_Money_Pd_58(packagePayment()); },
        [&] { Print_hyjf_Tcjf_58(packagePayment(), rows); },
        [&] { Print_hyjf_Czk_58_TF(recharge()); },
        [&] { Print_hyjf_Tcjf_58_TF(packagePayment(), rows); },
        [&] { Print_Member_Consumption_58(memberBill()); },
    };
    // The calls are made directly, as printed would look for a document and its print times.
    // Clearing the records before each call makes the comparison mean exactly one message per
    // receipt.
    for (const auto& print : receipts) {
        MessageBox::clearRecords();
        print();
        EXPECT_EQ(messageTexts(), QStringList{kPrintFailedText});
    }
    EXPECT_EQ(m_printer.connections(), 0);
}

} // namespace
