/*
 * Checks the single printing routines from which receipts are put together, byte by byte, along
 * with their settings and their behaviour on failure. Most byte checks go through document, which
 * opens the printer, wraps the given step between Print_Begin and Print_End and returns what the
 * listener received. Open_Qx opens the printer by itself, so its tests set the printer name in the
 * ini file instead.
 */
#include "client/core/U_PrintRaw.h"
#include "platform/data/GbkText.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/fixtures/PrinterListener.h"

#include <QImage>
#include <functional>

using namespace zd;
using namespace zd::test;

namespace {

// A settings folder whose receipt printer is a loopback listener.
class print_Routines : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        usePrinter(m_printer.printerName());
    }

    // The name is in the common section Print58, not in Print58_<kind>, so one call changes the
    // printer for all kinds.
    void usePrinter(const QString& name) { home->write("Sys_Setup.ini", "Print58", "AdvComboBox1", name); }

    // The bytes one document of the routine sent, begun and ended around it.
    QByteArray document(const std::function<bool(PrinterHandle&)>& body)
    {
        const auto h = PrinterHandle::open(m_printer.printerName());
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded here and the early return keeps a missing handle from being used.
        EXPECT_TRUE(h);
        if (!h)
            return {};
        EXPECT_TRUE(Print_Begin(*h));
        EXPECT_TRUE(body(*h));
        EXPECT_TRUE(Print_End(*h));
        // The handle is still open at this point, so it is Print_End that has to complete the
        // document, not the handle's destruction.
        return m_printer.nextDocument().value_or(QByteArray("(nothing arrived)"));
    }

    PrinterListener m_printer;
};

TEST_F(print_Routines, SettingsOfOneKind)
{
    home->write("Sys_Setup.ini", "Print58_3", "AdvEdit1", "美容院");
    home->write("Sys_Setup.ini", "Print58_3", "AdvEdit2", "欢迎光临");
    home->write("Sys_Setup.ini", "Print58_3", "AdvEdit3", "谢谢惠顾");
    home->write("Sys_Setup.ini", "Print58_3", "AdvEdit4", "电话 123");
    home->write("Sys_Setup.ini", "Print58_3", "AdvEdit5", "2");
    home->write("Sys_Setup.ini", "Print58_3", "AdvEdit6", "0");
    home->write("Sys_Setup.ini", "Print58_3", "AdvEdit11", "/pics/logo.bmp");
    home->write("Sys_Setup.ini", "Print58_3", "CheckBox1", "1");
    home->write("Sys_Setup.ini", "Print58_3", "CheckBox4", "1");
    // The picture boxes are not what counts: only the paths are.
    home->write("Sys_Setup.ini", "Print58_3", "CheckBox3", "1");

    TPrint_Record three;
    Get_Print_Record(three, 3);
    // The whole record is compared, so a field that is not set here has to keep its default. The
    // written "0" for AdvEdit6 must arrive as 0 and not turn into the default of 10, and XP_Image1
    // follows from the path alone.
    TPrint_Record expected;
    expected.P_Name = m_printer.printerName();
    expected.bt1 = QStringLiteral("美容院");
    expected.bt2 = QStringLiteral("欢迎光临");
    expected.jz1 = QStringLiteral("谢谢惠顾");
    expected.jz2 = QStringLiteral("电话 123");
    expected.fs = 2;
    expected.XP_KH = 0;
    expected.Image_Str1 = QStringLiteral("/pics/logo.bmp");
    expected.XP_Image1 = true;
    expected.qx = true;
    expected.Print_Tel = true;
    EXPECT_EQ(three, expected);

    // Another kind: the same printer, its own (default) values.
    TPrint_Record four;
    Get_Print_Record(four, 4);
    TPrint_Record defaults;
    defaults.P_Name = m_printer.printerName();
    defaults.fs = 1;
    defaults.XP_KH = 10;
    EXPECT_EQ(four, defaults);

    // Text that is not a number gives the default of one copy, not zero, which would print
    // nothing.
    home->write("Sys_Setup.ini", "Print58_4", "AdvEdit5", "zwei");
    Get_Print_Record(four, 4);
    EXPECT_EQ(four.fs, 1);
}

TEST_F(print_Routines, TitlesAreCentredByBytes)
{
    // The padding is half of what is left of 32 bytes, rounded up: 4 bytes get 14 blanks, 2 get
    // 15, and 31 get 1. From 32 on there is none, and 33 bytes are sent uncut. The first title is
    // set between two mode commands, the second is sent plain, and an empty title sends nothing,
    // not even a newline.
    const struct
    {
        QString bt1;
        QString bt2;
        QByteArray expected;
    } cases[] = {
        {QStringLiteral("会员"), QString(),
         QByteArray("\x1b\x21\x10", 3) + QByteArray(14, ' ') + toGbk(QStringLiteral("会员\n")) +
             QByteArray("\x1b\x21\x00", 3)},
        {QString(), QStringLiteral("ab"), QByteArray(15, ' ') + "ab\n"},
        {QString(), QString(31, u'x'), " " + QByteArray(31, 'x') + "\n"},
        {QString(), QString(32, u'x'), QByteArray(32, 'x') + "\n"},
        {QString(), QString(33, u'x'), QByteArray(33, 'x') + "\n"},
        {QString(), QString(), QByteArray()},
    };
    for (const auto& c : cases) {
        const QByteArray out = document([&](PrinterHandle& h) { return Print_Bt(h, c.bt1, c.bt2); });
        EXPECT_EQ(out.toHex().toStdString(), c.expected.toHex().toStdString())
            << c.bt1.toStdString() << "|" << c.bt2.toStdString();
    }
}

TEST_F(print_Routines, FootersBlankLinesAndDrawer)
{
    EXPECT_EQ(document([](PrinterHandle& h) { return Print_Jz(h, QStringLiteral("谢谢"), QString()); }),
              toGbk(QStringLiteral("谢谢\n")));
    // An empty footer is left out with its newline, while blanks around a text are kept.
    EXPECT_EQ(document([](PrinterHandle& h) { return Print_Jz(h, QString(), QStringLiteral(" x ")); }),
              QByteArray(" x \n"));
    EXPECT_EQ(document([](PrinterHandle& h) { return Print_kh(h, 3); }), QByteArray("\n\n\n"));
    // Zero and negative counts succeed without output, so the second call runs too. The document
    // still arrives, only empty, or the placeholder would be returned.
    EXPECT_EQ(document([](PrinterHandle& h) { return Print_kh(h, 0) && Print_kh(h, -2); }), QByteArray());
    EXPECT_EQ(document([](PrinterHandle& h) { return Print_qx(h); }).toHex(), QByteArray("1b70003c3f"));
}

TEST_F(print_Routines, OpenQxPulsesWhateverTheDrawerSetting)
{
    home->write("Sys_Setup.ini", "Print58_6", "CheckBox1", "0");
    Open_Qx();
    const auto got = m_printer.nextDocument();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->toHex(), QByteArray("1b70003c3f"));
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(print_Routines, PrinterThatCannotBeOpenedShowsTheMessageOnce)
{
    // Four ways to fail: no name, an address where nobody listens, an unknown queue and a device
    // path that does not exist. The connection count at the end shows that none of them fell back
    // to the working listener.
    const QString names[] = {QString(), QStringLiteral("socket://127.0.0.1:") + QString::number(closedPort()),
                             QStringLiteral("NoSuchQueue"), QStringLiteral("/nonexistent/lp0")};
    for (const QString& name : names) {
        MessageBox::clearRecords();
        usePrinter(name);
        Open_Qx();
        EXPECT_EQ(messageTexts(), QStringList{kPrintFailedText}) << name.toStdString();
    }
    EXPECT_EQ(m_printer.connections(), 0);
}

TEST_F(print_Routines, FailureWhilePrintingShowsTheMessageOnceAndStops)
{
    PrinterListener resetting(PrinterListener::Mode::ResetOnFirstBytes);
    const auto h = PrinterHandle::open(resetting.printerName());
    ASSERT_TRUE(h);
    ASSERT_TRUE(Print_Begin(*h));
    // Writes until the reset is seen, then every later step fails without another message.
    bool failed = false;
    // A reset may go unnoticed for a while, because the system accepts bytes before they are
    // delivered. The loop therefore keeps writing, up to 10 million newlines, and Print_End gets
    // the last chance to report it.
    for (int i = 0; i < 100000 && !failed; ++i)
        failed = !Print_kh(*h, 100);
    if (!failed)
        failed = !Print_End(*h);
    EXPECT_TRUE(failed);
    // From here on the handle stays failed: later steps return false at once, and the message list
    // must not grow.
    EXPECT_FALSE(h->ok());
    EXPECT_FALSE(Print_qx(*h));
    EXPECT_FALSE(Print_End(*h));
    EXPECT_EQ(messageTexts(), QStringList{kPrintFailedText});
}

TEST_F(print_Routines, PicturesThatCannotBePrintedAreLeftOutWithOneMessage)
{
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(qRgb(0, 0, 0));
    const QString good = home->filePath("logo.bmp");
    ASSERT_TRUE(dot.save(good, "BMP"));
    QImage wide(10918, 1, QImage::Format_RGB32);
    wide.fill(qRgb(255, 255, 255));
    const QString tooLarge = home->filePath("wide.bmp");
    ASSERT_TRUE(wide.save(tooLarge, "BMP"));
    const QString missing = home->filePath("missing.jpg");

    // A single black dot: width 0100, low byte first, and one column whose top bit is set, 800000.
    EXPECT_EQ(document([&](PrinterHandle& h) { return Print_Image1(h, good); }).toHex(),
              QByteArray("1b400a1b3318"
                         "1b2a210100800000"
                         "1b331e0a"));
    EXPECT_TRUE(messageTexts().isEmpty());

    for (const QString& path : {tooLarge, missing}) {
        MessageBox::clearRecords();
        // Print_Image2 has to return true although it prints nothing. With false, the && would
        // skip the blank line and the rest of a receipt would be lost over a picture.
        EXPECT_EQ(document([&](PrinterHandle& h) { return Print_Image2(h, path) && Print_kh(h, 1); }),
                  QByteArray("\n"));
        const QStringList shown = messageTexts();
        ASSERT_EQ(shown.size(), 1) << path.toStdString();
        // The message names the file at fault, which tells it apart from the general text for a
        // printer that fails.
        EXPECT_TRUE(shown[0].contains(path)) << shown[0].toStdString();
        EXPECT_NE(shown[0], kPrintFailedText);
    }
}

} // namespace
