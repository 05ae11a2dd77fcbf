/*
 * Drives the receipt print settings windows against a temporary settings home, a local CUPS
 * scheduler and pseudo terminals. A test typically seeds the settings file, constructs a window,
 * which reads its values at that moment, works its widgets and saves. The outcome is then judged
 * outside the window: by reading the file back, by the record the printing code loads for a kind,
 * or by the bytes that reach a terminal. Message boxes and modal dialogs go into shared records,
 * so a test clears them just before the step it wants to judge and installs a dialog handler
 * before the click that opens the dialog.
 */
#include "client/core/PrinterList.h"
#include "client/core/U_Print.h"
#include "client/core/U_PrintRaw.h"
#include "client/core/WindowTable.h"
#include "client/peripherals/TF_Print_Set.h"
#include "client/peripherals/TF_S_Print.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/NumberEdit.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/fixtures/PrinterListener.h"
#include "tests/fixtures/PseudoTerminal.h"
#include "tests/platform/devices/CupsScheduler.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

using namespace zd;
using namespace zd::test;

namespace {

// Most values are seeded and read here; the device printer named under MvPay is in SysSetup.ini, a
// separate file with a similar name.
const QString kSetup = QStringLiteral("Sys_Setup.ini");

// The settings file without the sections named, to see that nothing else changed.
QString fileWithout(const QString& path, const QStringList& sections)
{
    QFile file(path);
    // A file that can't be opened gives the same result as an empty one, so comparing two results
    // means something only once the file exists. The tests write a key before they take a
    // snapshot.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString out;
    // Carries over from one header to the next, so a named section disappears together with its
    // header. Lines before the first header are kept.
    bool skipping = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString t = line.trimmed();
        // The whole name between the brackets is compared, not a prefix: "[Print58_3]" has 11
        // characters, mid(1, 9) gives "Print58_3", and a list holding just "Print58" leaves that
        // section in.
        if (t.startsWith(u'[') && t.endsWith(u']'))
            skipping = sections.contains(t.mid(1, t.size() - 2), Qt::CaseInsensitive);
        // The untrimmed line is kept, so a change of spacing in another section also shows up as a
        // difference. With an empty section list the whole file is returned.
        if (!skipping)
            out += line + u'\n';
    }
    return out;
}

// How many of this process's descriptors are open on the device.
int openDescriptors(const QString& device)
{
    // The links under /proc/self/fd name the resolved device, so the path is resolved too; a path
    // that is itself a link would match nothing.
    const QString target = QFileInfo(device).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because terminals are device files, which QDir::Files alone doesn't
    // list.
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            ++count;
    }
    return count;
}

// Each test has its own scheduler with one raw queue, POS58, whose device is the listener. That
// gives two different names for one printer, the queue's and the listener's, so a test can store
// one and choose the other.
class client_PrintSettings : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // the queue, and the scheduler's own error text goes into the report.
        ASSERT_TRUE(cups.start()) << cups.error().toStdString();
        ASSERT_TRUE(cups.addRawQueue(QStringLiteral("POS58"), listener.printerName()))
            << cups.error().toStdString();
    }

    void write(const QString& section, const QString& key, const QString& value)
    {
        home->write(kSetup, section, key, value);
    }
    QString read(const QString& section, const QString& key) const
    {
        return home->read(kSetup, section, key);
    }

    // A kind's window with the CUPS queue chosen.
    std::unique_ptr<TF_Print_Set> printSet(int kind)
    {
        auto w = std::make_unique<TF_Print_Set>(kind);
        // findText gives -1 for a name that is not offered, which would leave no printer selected
        // and make save refuse for that reason. Callers count on the queue being in the list.
        w->AdvComboBox1->setCurrentIndex(w->AdvComboBox1->findText(QStringLiteral("POS58")));
        return w;
    }

    // Declared before the scheduler and therefore destroyed after it, so the queue's device
    // outlives the queue.
    PrinterListener listener;
    CupsScheduler cups;
};

TEST_F(client_PrintSettings, PrinterListIsTheQueuesThenTheConfiguredNetworkAndDevicePrinters)
{
    const QString fifo = home->filePath(QStringLiteral("lp0"));
    // A FIFO takes the part of a printer device: it exists in the file system, is no regular file
    // and can be made without special rights.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    write(QStringLiteral("Print58"), QStringLiteral("AdvComboBox1"), listener.printerName());
    home->write(QStringLiteral("SysSetup.ini"), QStringLiteral("MvPay"), QStringLiteral("Print_Name"), fifo);
    QStringList names = receiptPrinterNames();
    // The queue has to come before the two configured printers, whose order between themselves is
    // not checked.
    EXPECT_EQ(names.first(), QStringLiteral("POS58"));
    EXPECT_TRUE(names.contains(listener.printerName()));
    EXPECT_TRUE(names.contains(fifo));
    EXPECT_EQ(names.count(QStringLiteral("POS58")), 1);

    // A queue that is gone and a device that is not there are not offered.
    write(QStringLiteral("Print58"), QStringLiteral("AdvComboBox1"), QStringLiteral("OldQueue"));
    home->write(QStringLiteral("SysSetup.ini"), QStringLiteral("MvPay"), QStringLiteral("Print_Name"),
                home->filePath(QStringLiteral("lp9")));
    // The same two keys were overwritten since the first call, so this passes only if the settings
    // are read again on each call.
    names = receiptPrinterNames();
    EXPECT_FALSE(names.contains(QStringLiteral("OldQueue")));
    EXPECT_FALSE(names.contains(home->filePath(QStringLiteral("lp9"))));
    EXPECT_TRUE(names.contains(QStringLiteral("POS58")));
}

TEST_F(client_PrintSettings, SavingOneKindChangesTheSharedPrinterAndThatKindOnly)
{
    // The rows for [Print], kind 2 and kind 4 are there to be left alone. Saving kind 3 may touch
    // [Print58], which holds the printer shared by the kinds, and its own [Print58_3].
    write(QStringLiteral("Print"), QStringLiteral("CheckBox3"), QStringLiteral("1"));
    write(QStringLiteral("Print58"), QStringLiteral("AdvComboBox1"), listener.printerName());
    write(QStringLiteral("Print58_2"), QStringLiteral("AdvEdit1"), QStringLiteral("储值标题"));
    write(QStringLiteral("Print58_3"), QStringLiteral("AdvEdit1"), QStringLiteral("旧标题"));
    write(QStringLiteral("Print58_3"), QStringLiteral("AdvEdit5"), QStringLiteral("2"));
    write(QStringLiteral("Print58_4"), QStringLiteral("CheckBox1"), QStringLiteral("1"));
    // Taken after the seeding and before the window exists, with the two sections that may change
    // cut out, so the later comparison covers the rest of the file.
    const QString untouched =
        fileWithout(home->filePath(kSetup), {QStringLiteral("Print58"), QStringLiteral("Print58_3")});

    auto w = std::make_unique<TF_Print_Set>(3);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("设置打印小票"));
    EXPECT_EQ(w->AdvComboBox1->currentText(), listener.printerName());
    EXPECT_EQ(w->AdvEdit1->text(), QStringLiteral("旧标题"));
    EXPECT_EQ(w->AdvEdit5->text(), QStringLiteral("2"));
    // No AdvEdit6 was stored for this kind, so this is the window's default number of blank lines.
    // The 2 above it was stored.
    EXPECT_EQ(w->AdvEdit6->text(), QStringLiteral("10"));
    w->AdvComboBox1->setCurrentIndex(w->AdvComboBox1->findText(QStringLiteral("POS58")));
    w->CheckBox1->setChecked(true);
    w->AdvEdit1->setText(QStringLiteral("Quilora美容院"));
    w->AdvEdit2->setText(QStringLiteral("欢迎光临"));
    w->AdvEdit3->setText(QStringLiteral("谢谢惠顾"));
    w->AdvEdit4->setText(QStringLiteral("电话 5550123"));
    w->CheckBox4->setChecked(true);
    ASSERT_TRUE(w->save());
    EXPECT_EQ(w->result(), QDialog::Accepted);

    EXPECT_EQ(fileWithout(home->filePath(kSetup), {QStringLiteral("Print58"), QStringLiteral("Print58_3")}),
              untouched);
    TPrint_Record rec;
    // Reads the saved values through the record used for printing, which ties the window's fields
    // to the record's: AdvEdit1 and AdvEdit2 become bt1 and bt2, AdvEdit3 and AdvEdit4 become jz1
    // and jz2, AdvEdit5 becomes fs and AdvEdit6 becomes XP_KH.
    Get_Print_Record(rec, 3);
    EXPECT_EQ(rec.P_Name, QStringLiteral("POS58"));
    EXPECT_TRUE(rec.qx);
    EXPECT_EQ(rec.bt1, QStringLiteral("Quilora美容院"));
    EXPECT_EQ(rec.bt2, QStringLiteral("欢迎光临"));
    EXPECT_EQ(rec.jz1, QStringLiteral("谢谢惠顾"));
    EXPECT_EQ(rec.jz2, QStringLiteral("电话 5550123"));
    EXPECT_EQ(rec.fs, 2);
    EXPECT_EQ(rec.XP_KH, 10);
    EXPECT_TRUE(rec.Print_Tel);
    // Every kind prints on the printer chosen, with its own titles.
    Get_Print_Record(rec, 2);
    EXPECT_EQ(rec.P_Name, QStringLiteral("POS58"));
    EXPECT_EQ(rec.bt1, QStringLiteral("储值标题"));
    // The record still held true from kind 3, so the second load has to overwrite the flag even
    // though kind 2 has no CheckBox1 stored.
    EXPECT_FALSE(rec.qx);
}

TEST_F(client_PrintSettings, CountsAreMadeWholeOrRefused)
{
    struct Case
    {
        const char* copies;
        const char* lines;
        int storedCopies; // -1: refused
        int storedLines;
        const char* message;
    };
    // Zero and empty are not errors but turn into the defaults, 1 copy and 10 blank lines. 9 and
    // 50 are the largest values accepted, 10 and 51 the first ones refused, and negative numbers
    // are refused rather than replaced.
    const Case cases[] = {
        {"0", "0", 1, 10, nullptr},
        {"", "", 1, 10, nullptr},
        {"3", "1", 3, 1, nullptr},
        {"9", "50", 9, 50, nullptr},
        {"10", "5", -1, -1, "打印小票的张数必须在1到9之间！"},
        {"-2", "5", -1, -1, "打印小票的张数必须在1到9之间！"},
        {"1", "51", -1, -1, "小票结尾的空行数必须在1到50之间！"},
        {"1", "-1", -1, -1, "小票结尾的空行数必须在1到50之间！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.copies) + " / " + c.lines);
        // 4 and 7 are results that no row of the table expects, so a refused save that wrote
        // either field would be noticed, and so would an accepted one that wrote nothing.
        write(QStringLiteral("Print58_6"), QStringLiteral("AdvEdit5"), QStringLiteral("4"));
        write(QStringLiteral("Print58_6"), QStringLiteral("AdvEdit6"), QStringLiteral("7"));
        MessageBox::clearRecords();
        auto w = printSet(6);
        w->AdvEdit5->setText(QString::fromLatin1(c.copies));
        w->AdvEdit6->setText(QString::fromLatin1(c.lines));
        const bool saved = w->save();
        // The marker -1 decides which half of the checks applies: a refused row must show its
        // message, leave both old counts in place and keep the dialog from being accepted.
        EXPECT_EQ(saved, c.storedCopies >= 0);
        if (saved) {
            EXPECT_EQ(messageTexts(), QStringList());
            EXPECT_EQ(read(QStringLiteral("Print58_6"), QStringLiteral("AdvEdit5")),
                      QString::number(c.storedCopies));
            EXPECT_EQ(read(QStringLiteral("Print58_6"), QStringLiteral("AdvEdit6")),
                      QString::number(c.storedLines));
        } else {
            EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(read(QStringLiteral("Print58_6"), QStringLiteral("AdvEdit5")), QStringLiteral("4"));
            EXPECT_EQ(read(QStringLiteral("Print58_6"), QStringLiteral("AdvEdit6")), QStringLiteral("7"));
            EXPECT_NE(w->result(), QDialog::Accepted);
        }
    }
    // A negative count left in the file by hand is shown and refused too.
    write(QStringLiteral("Print58_6"), QStringLiteral("AdvEdit5"), QStringLiteral("-3"));
    auto w = printSet(6);
    EXPECT_EQ(w->AdvEdit5->text(), QStringLiteral("-3"));
    // printSet has already chosen a valid printer, so the refusal can't come from the printer
    // check.
    EXPECT_FALSE(w->save());
}

TEST_F(client_PrintSettings, ChecksComeInOrderWithTheirMessageAndField)
{
    write(QStringLiteral("Print58"), QStringLiteral("AdvComboBox1"), QStringLiteral("GonePrinter"));
    write(QStringLiteral("Print58_1"), QStringLiteral("AdvEdit1"), QStringLiteral("旧"));
    // An empty section list takes the whole file, so any write during a refused save would show.
    const QString before = fileWithout(home->filePath(kSetup), {});

    auto w = std::make_unique<TF_Print_Set>(1);
    w->show();
    // A stored printer that is not offered selects nothing.
    EXPECT_EQ(w->AdvComboBox1->currentIndex(), -1);
    w->CheckBox2->setChecked(true);
    w->CheckBox3->setChecked(true);
    // Blanks count as no path: the third step is refused with this text still in the field.
    w->AdvEdit12->setText(QStringLiteral("   "));

    struct Step
    {
        // Puts right what the step before complained about. The mends add up, so the order of the
        // array is the order in which save makes its checks.
        std::function<void()> mend;
        const char* message;
        QWidget* field;
    };
    const Step steps[] = {
        {[] {}, "请选择打印机！", w->AdvComboBox1},
        {[&] { w->AdvComboBox1->setCurrentIndex(w->AdvComboBox1->findText(QStringLiteral("POS58"))); },
         "请选择要打印的图片！", w->AdvEdit11},
        {[&] { w->AdvEdit11->setText(QStringLiteral("/shop/logo.bmp")); }, "请选择要打印的二维码图片！",
         w->AdvEdit12},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        s.mend();
        MessageBox::clearRecords();
        EXPECT_FALSE(w->save());
        // Fatal, because first() on an empty list below is not allowed.
        ASSERT_EQ(MessageBox::records().size(), 1);
        EXPECT_EQ(MessageBox::records().first().caption, QStringLiteral("系统提示"));
        EXPECT_EQ(MessageBox::records().first().text, QString::fromUtf8(s.message));
        EXPECT_EQ(w->focusWidget(), s.field);
        // Checked after each refusal, including the last, when printer and logo are already valid:
        // nothing is written until all three checks pass.
        EXPECT_EQ(fileWithout(home->filePath(kSetup), {}), before);
    }
    w->AdvEdit12->setText(QStringLiteral("/shop/qr.jpg"));
    // The test creates no file at either picture path, so save goes by the field having text.
    EXPECT_TRUE(w->save());
}

TEST_F(client_PrintSettings, PictureBoxesSwitchTheirFieldsAndAnUntickedOneClearsItsPath)
{
    write(QStringLiteral("Print58"), QStringLiteral("AdvComboBox1"), QStringLiteral("POS58"));
    // Only the first picture's box is stored as ticked. The second has a path but no stored tick,
    // so its field and button must start disabled.
    write(QStringLiteral("Print58_2"), QStringLiteral("CheckBox2"), QStringLiteral("1"));
    write(QStringLiteral("Print58_2"), QStringLiteral("AdvEdit11"), QStringLiteral("/shop/logo.bmp"));
    write(QStringLiteral("Print58_2"), QStringLiteral("AdvEdit12"), QStringLiteral("/shop/qr.bmp"));

    auto w = std::make_unique<TF_Print_Set>(2);
    EXPECT_TRUE(w->AdvEdit11->isEnabled());
    EXPECT_TRUE(w->SpeedButton1->isEnabled());
    EXPECT_FALSE(w->AdvEdit12->isEnabled());
    EXPECT_FALSE(w->SpeedButton2->isEnabled());
    EXPECT_EQ(w->AdvEdit11->text(), QStringLiteral("/shop/logo.bmp"));

    // The picture button puts the file chosen into its field.
    const QString picture = home->filePath(QStringLiteral("qr.jpg"));
    // Runs ImageMagick to write a small black JPEG. QProcess::execute returns a negative number
    // when the program can't be started, so the comparison with 0 also catches a missing tool.
    ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("8x8"),
                                                            QStringLiteral("xc:black"), picture}),
              0);
    w->CheckBox3->setChecked(true);
    EXPECT_TRUE(w->SpeedButton2->isEnabled());
    QString filter;
    // Installed before the click, since the file dialog runs modally inside it; the handler takes
    // the user's place and must close the dialog for click to return.
    ModalRun::setNextHandler([&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        filter = files.nameFilters().join(u'|');
        files.selectFile(picture);
        d.accept();
    });
    w->SpeedButton2->click();
    EXPECT_EQ(filter, QStringLiteral("Bitmaps (*.bmp);JPEG Image File (*.jpg) (*.bmp *.jpg)"));
    EXPECT_EQ(w->AdvEdit12->text(), picture);

    w->CheckBox2->setChecked(false);
    EXPECT_FALSE(w->AdvEdit11->isEnabled());
    ASSERT_TRUE(w->save());
    EXPECT_EQ(read(QStringLiteral("Print58_2"), QStringLiteral("CheckBox2")), QStringLiteral("0"));
    // Unticking clears the stored path as well as the switch, although the window was opened with
    // /shop/logo.bmp in that field.
    EXPECT_EQ(read(QStringLiteral("Print58_2"), QStringLiteral("AdvEdit11")), QString());
    TPrint_Record rec;
    Get_Print_Record(rec, 2);
    EXPECT_FALSE(rec.XP_Image1);
    EXPECT_TRUE(rec.XP_Image2);
    EXPECT_EQ(rec.Image_Str2, picture);
}

TEST_F(client_PrintSettings, SwitchesAndPapersAreReadAndSaved)
{
    // Keys count from 1 and the window's lists from 0, so CheckBox6 is CheckBoxes[5]. The paper is
    // stored as its position in the box: 3 shows the 58 mm receipt and 2 shows A4.
    write(QStringLiteral("Print"), QStringLiteral("CheckBox6"), QStringLiteral("1"));
    write(QStringLiteral("Print"), QStringLiteral("AdvComboBox6"), QStringLiteral("3"));
    write(QStringLiteral("Print"), QStringLiteral("AdvComboBox2"), QStringLiteral("2"));
    TF_S_Print w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("打印设置"));
    ASSERT_EQ(w.CheckBoxes.size(), 6);
    const QStringList captions = {"添加会员小票",   "储值卡交费小票", "套餐交费小票",
                                  "储值卡退费小票", "套餐退费小票",   "会员消费小票"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w.CheckBoxes[i]->text(), captions[i]);
    EXPECT_TRUE(w.CheckBoxes[5]->isChecked());
    EXPECT_FALSE(w.CheckBoxes[1]->isChecked());
    EXPECT_EQ(w.PaperBoxes[5]->currentText(), QStringLiteral("58毫米小票"));
    EXPECT_EQ(w.PaperBoxes[1]->currentText(), QStringLiteral("A4 票据"));
    // No paper was stored for the first kind, so the box falls back to its first entry.
    EXPECT_EQ(w.PaperBoxes[0]->currentIndex(), 0);
    EXPECT_EQ(w.COM_KX->currentText(), QStringLiteral("不使用客显"));
    EXPECT_EQ(w.COM_KX->itemText(10), QStringLiteral("CM10"));
    EXPECT_EQ(w.AdvEdit1->text(), QStringLiteral("0.00"));

    w.CheckBoxes[0]->setChecked(true);
    w.PaperBoxes[0]->setCurrentIndex(1);
    w.CheckBoxes[5]->setChecked(false);
    w.COM_KX->setCurrentIndex(4);
    MessageBox::clearRecords();
    ASSERT_TRUE(w.save());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(receiptSwitch(1));
    EXPECT_EQ(receiptPaper(1), 1);
    EXPECT_FALSE(receiptSwitch(6));
    // Switching a kind off leaves its paper alone: kind 6 was stored with 3 and keeps it.
    EXPECT_EQ(receiptPaper(6), 3);
    // The port is stored as its position in the box, where 0 means no display, not as its caption.
    EXPECT_EQ(read(QStringLiteral("KX"), QStringLiteral("COM_KX")), QStringLiteral("4"));

    // Esc leaves the file as it was.
    const QString before = fileWithout(home->filePath(kSetup), {});
    TF_S_Print again;
    again.CheckBoxes[3]->setChecked(true);
    again.reject();
    EXPECT_EQ(fileWithout(home->filePath(kSetup), {}), before);
}

TEST_F(client_PrintSettings, DesignOfA58mmKindOpensItsSettingsAndAnUntickedKindNothing)
{
    write(QStringLiteral("Print"), QStringLiteral("CheckBox4"), QStringLiteral("1"));
    write(QStringLiteral("Print"), QStringLiteral("AdvComboBox4"), QStringLiteral("3"));
    write(QStringLiteral("Print"), QStringLiteral("AdvComboBox5"), QStringLiteral("3"));
    TF_S_Print w;
    ModalRun::clearRecords();
    // Link 4 belongs to kind 5, which has the 58 mm paper stored but no tick, so paper alone
    // doesn't open anything.
    w.DesignLinks[4]->click();
    EXPECT_TRUE(ModalRun::records().isEmpty());

    int tag = 0;
    // The handler is found by the dialog's class name. It notes which kind was opened and rejects,
    // so the click can return.
    ModalRun::setHandlerFor(QStringLiteral("TF_Print_Set"), [&](QDialog& d) {
        tag = static_cast<TF_Print_Set&>(d).tag();
        d.reject();
    });
    // Link 3 belongs to kind 4, which is both ticked and on 58 mm paper; the tag is the kind,
    // counted from 1.
    w.DesignLinks[3]->click();
    EXPECT_EQ(tag, 4);
    ASSERT_EQ(ModalRun::records().size(), 1);
    EXPECT_EQ(ModalRun::records().first().title, QStringLiteral("设置打印小票"));
}

TEST_F(client_PrintSettings, DisplayPortOpensOnChoiceAndTestSendsTheAmount)
{
    PseudoTerminal first;
    PseudoTerminal second;
    PseudoTerminal tenth;
    ASSERT_TRUE(first.ok() && second.ok() && tenth.ok());
    // Each COMn key maps a port number to a device path, so the three terminals can stand behind
    // ports 3, 5 and 10.
    write(QStringLiteral("KX"), QStringLiteral("COM3"), first.slave());
    write(QStringLiteral("KX"), QStringLiteral("COM5"), second.slave());
    write(QStringLiteral("KX"), QStringLiteral("COM10"), tenth.slave());
    write(QStringLiteral("KX"), QStringLiteral("COM_KX"), QStringLiteral("3"));

    // The stored port is opened as the window opens, and emptied.
    TF_S_Print w;
    EXPECT_EQ(w.COM_KX->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(first.read(1), QByteArray::fromHex("0C"));
    EXPECT_EQ(first.outputSpeed(), speed_t(B2400));
    // One descriptor is the window's and one belongs to the test's own PseudoTerminal. A count of
    // 1 further down therefore means that the window has closed the port.
    EXPECT_EQ(openDescriptors(first.slave()), 2);

    w.AdvEdit1->setText(QStringLiteral("128.50"));
    w.TestButton->click();
    // The amount goes out as a number without trailing zeros: "128.50" is sent as "128.5" and,
    // further down, "0.00" as "0".
    EXPECT_EQ(first.read(11), QByteArray::fromHex("1B7332") + QByteArray::fromHex("1B5141") + "128.5" +
                                  QByteArray::fromHex("0D"));

    // Another port closes the first one.
    w.COM_KX->setCurrentIndex(5);
    EXPECT_EQ(second.read(1), QByteArray::fromHex("0C"));
    EXPECT_EQ(openDescriptors(first.slave()), 1);
    w.AdvEdit1->setText(QStringLiteral("0.00"));
    w.TestButton->click();
    EXPECT_EQ(second.read(7), QByteArray::fromHex("1B7332") + QByteArray::fromHex("1B5141") + "0" +
                                  QByteArray::fromHex("0D"));
    EXPECT_EQ(first.read(1, 100), QByteArray());

    // "CM10" is port 10; no display closes the port and opens none.
    w.COM_KX->setCurrentIndex(10);
    EXPECT_EQ(tenth.read(1), QByteArray::fromHex("0C"));
    EXPECT_EQ(openDescriptors(second.slave()), 1);
    w.COM_KX->setCurrentIndex(0);
    EXPECT_EQ(openDescriptors(tenth.slave()), 1);
    EXPECT_FALSE(w.display().isOpen());
    MessageBox::clearRecords();
    // With no display chosen the test button does nothing: it shows no message and sends nothing
    // to the port used last.
    w.TestButton->click();
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(tenth.read(1, 100), QByteArray());
}

TEST_F(client_PrintSettings, TestOnAPortThatDoesNotOpenSaysWhy)
{
    write(QStringLiteral("KX"), QStringLiteral("COM2"), QStringLiteral("/dev/no-such-display"));
    TF_S_Print w;
    w.COM_KX->setCurrentIndex(2);
    // Cleared after the port was chosen, so only what the test button itself reports is counted.
    MessageBox::clearRecords();
    w.TestButton->click();
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts().first().startsWith(QStringLiteral("客显测试失败：")))
        << messageTexts().first().toStdString();
    EXPECT_TRUE(messageTexts().first().contains(QStringLiteral("/dev/no-such-display")));
}

TEST_F(client_PrintSettings, TheSystemMenuEntryOpensTheWindow)
{
    U_Name = QStringLiteral("admin");
    // Stays empty if the window never opens, so the title check also proves that the handler ran.
    QString opened;
    ModalRun::setHandlerFor(QStringLiteral("TF_S_Print"), [&](QDialog& d) {
        opened = d.windowTitle();
        d.reject();
    });
    MessageBox::clearRecords();
    EXPECT_TRUE(runWindowEntry(QStringLiteral("N39"), nullptr));
    EXPECT_EQ(opened, QStringLiteral("打印设置"));
    EXPECT_EQ(messageTexts(), QStringList());
}

} // namespace
