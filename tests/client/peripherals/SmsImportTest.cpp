/*
 * Tests how phone lists get into the SMS centre from text files and workbooks, and how the
 * business summary is sent to the owner. The import tests write a file into a temporary directory,
 * load it through the import window and compare the resulting list and its count label. Where a
 * window runs modally, a handler queued beforehand with ModalRun plays the operator, so it must be
 * set before the click or call that opens the window. The owner tests use the gateway simulator
 * instead and check its journal together with SMS_Record.
 */
#include "SmsClientTest.h"

#include "client/core/ClientHooks.h"
#include "client/peripherals/TF_SMS.h"
#include "client/peripherals/TF_SMS_Excel.h"
#include "client/peripherals/TF_SMS_Txt.h"
#include "client/peripherals/TF_yybb_sms.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "tests/fixtures/WorkbookMaker.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace zd::test;
using zd::MessageBox;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The QFile closes as it goes out of scope, so the bytes are on disk before the caller opens
    // the returned path.
    return path;
}

// The file dialog of the next import answered with this file.
void chooseFileNext(const QString& path)
{
    // The path is captured by value because the handler runs after this function has returned.
    zd::ModalRun::setNextHandler([path](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(path);
        d.accept();
    });
}

class SmsImportTest : public FreshServerTest
{
protected:
    QTemporaryDir dir;
};

TEST_F(SmsImportTest, TextFilesAreReadInGbkOrByTheirMarkAndSplitAtTheChosenSeparator)
{
    const struct
    {
        const char* label;
        QByteArray bytes;
    } files[] = {
        {"GBK", zd::toGbk(QStringLiteral("13800000001,13800000002;张三 13800000003\r\n"))},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF" + QStringLiteral("13800000001,13800000002;张三 13800000003\r\n").toUtf8()},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.label);
        TF_SMS_Txt window;
        ASSERT_TRUE(window.loadFile(writeFile(dir, QStringLiteral("numbers.txt"), f.bytes)));
        const QString kept = QStringLiteral("13800000001,13800000002;张三 13800000003");
        EXPECT_EQ(window.numbers(), kept);
        // The count follows the lines of the list, not the numbers in it: three numbers on one
        // unsplit line count as 1.
        EXPECT_EQ(window.Label_Count->text(), "共有1个电话") << "the file's final line break starts no line";

        const struct
        {
            QRadioButton* radio;
            QString shown;
        } choices[] = {
            {window.RadioButton2, "13800000001\n13800000002;张三 13800000003"},
            {window.RadioButton3, "13800000001,13800000002\n张三 13800000003"},
            {window.RadioButton4, "13800000001,13800000002;张三\n13800000003"},
            {window.RadioButton1, kept},
        };
        // Each choice splits the text as loaded, not the result of the choice before. After the
        // comma split, the semicolon choice shows the comma again, and RadioButton1 brings back
        // the unsplit text.
        for (const auto& c : choices) {
            c.radio->click();
            EXPECT_EQ(window.Memo1->toPlainText(), c.shown);
        }
        EXPECT_EQ(window.Label_Count->text(), "共有1个电话");

        // "其它": an empty field changes nothing, a text is replaced wherever it stands.
        window.RadioButton2->click();
        window.RadioButton5->click();
        // The signal is emitted by hand because setText does not raise editingFinished.
        emit window.Edit_Other->editingFinished();
        EXPECT_EQ(window.Memo1->toPlainText(), "13800000001\n13800000002;张三 13800000003");
        window.Edit_Other->setText(QStringLiteral("张三 "));
        emit window.Edit_Other->editingFinished();
        // The comma split is gone here too: the replacement works on the loaded text, where "张三 "
        // becomes a line break and leaves two lines.
        EXPECT_EQ(window.numbers(), "13800000001,13800000002;\n13800000003");
        EXPECT_EQ(window.Label_Count->text(), "共有2个电话");
    }
}

TEST_F(SmsImportTest, TheCentreTakesTheImportedListOnOk)
{
    const QString path = writeFile(dir, QStringLiteral("list.txt"), "13800000001;13800000002\n");
    TF_SMS centre;
    centre.Memo_Tel->setPlainText("old");

    // "退出" keeps the list as it was. The file dialog's handler is queued once the import
    // window runs.
    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto& window = static_cast<TF_SMS_Txt&>(d);
        chooseFileNext(path);
        window.Button_File->click();
        window.RadioButton3->click();
        window.Button_Exit->click();
    });
    centre.Button_ImportTxt->click();
    EXPECT_EQ(centre.Memo_Tel->toPlainText(), "old");

    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto& window = static_cast<TF_SMS_Txt&>(d);
        chooseFileNext(path);
        window.Button_File->click();
        window.RadioButton3->click();
        window.Button_Ok->click();
    });
    centre.Button_ImportTxt->click();
    // The file's one semicolon becomes the line break and its final line break adds nothing, which
    // gives two lines and a count of 2.
    EXPECT_EQ(centre.Memo_Tel->toPlainText(), "13800000001\n13800000002");
    EXPECT_EQ(centre.Label_TelCount->text(), "共有2个电话");
}

class SmsWorkbookImportTest : public SmsImportTest, public ::testing::WithParamInterface<const char*>
{
protected:
    // Makes a workbook whose file extension is the test parameter, so the same cells are tried in
    // both formats.
    QString book(const QList<MadeCell>& cells)
    {
        const QString path = dir.filePath(QStringLiteral("numbers.") + QString::fromLatin1(GetParam()));
        QString error;
        EXPECT_TRUE(makeWorkbook(path, cells, &error)) << error.toStdString();
        return path;
    }
};

TEST_P(SmsWorkbookImportTest, AColumnIsReadDownToItsFirstEmptyCell)
{
    // The first two values of a cell are its row and column. Column 2 is filled in rows 1, 2, 3
    // and 5, so reading stops at the empty row 4 and 13800000005 is left out. The blanks around
    // the text number are trimmed, and the number stored as a double comes out as plain digits.
    const QString path = book({
        {1, 1, QStringLiteral("名单"), {}},
        {1, 2, 13800000001LL, {}},
        {2, 2, QStringLiteral(" 13800000002 "), {}},
        {3, 2, 13800000003.0, {}},
        {5, 2, 13800000005LL, {}},
        {2, 1, QStringLiteral("甲"), {}},
    });
    TF_SMS_Excel window;
    EXPECT_EQ(window.SpinEdit1->value(), 1);
    window.SpinEdit1->setValue(2);
    ASSERT_TRUE(window.loadFile(path));
    EXPECT_EQ(window.numbers(), "13800000001\n13800000002\n13800000003");
    EXPECT_EQ(window.Label_Count->text(), "共有3个电话");

    window.SpinEdit1->setValue(0);
    EXPECT_EQ(window.numbers(), "13800000001\n13800000002\n13800000003") << "column 0 leaves the list";
    // The new column is read from the workbook already loaded, without another loadFile. Column 5
    // below is empty from its first row, so it clears the list, unlike column 0.
    window.SpinEdit1->setValue(1);
    EXPECT_EQ(window.numbers(), "名单\n甲");
    window.SpinEdit1->setValue(5);
    EXPECT_EQ(window.numbers(), QString());
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_P(SmsWorkbookImportTest, ADamagedWorkbookGivesItsMessage)
{
    const QString good = book({{1, 1, 13800000001LL, {}}});
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A third of a valid workbook keeps the right extension but cannot be opened.
    const QString path = writeFile(dir, QStringLiteral("broken.") + QString::fromLatin1(GetParam()),
                                   bytes.left(bytes.size() / 3));
    TF_SMS_Excel window;
    window.Memo1->setPlainText("13800000009");
    EXPECT_FALSE(window.loadFile(path));
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_EQ(MessageBox::records().first().caption, "系统提示");
    EXPECT_TRUE(MessageBox::records().first().text.startsWith("打开EXCEL失败,错误信息:"));
    // The text must be longer than its fixed beginning, so that a reason follows the colon
    // whatever its wording.
    EXPECT_GT(MessageBox::records().first().text.size(), QStringLiteral("打开EXCEL失败,错误信息:").size());
    EXPECT_EQ(window.numbers(), "13800000009");
    // Changing the column reads nothing from a workbook that did not open.
    window.SpinEdit1->setValue(2);
    EXPECT_EQ(window.numbers(), "13800000009");
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SmsWorkbookImportTest, ::testing::Values("xlsx", "xls"));

class OwnerSmsTest : public SmsClientTest
{
};

TEST_F(OwnerSmsTest, TheSummaryIsSentWithoutACheckAndLogged)
{
    // The owner's message needs a gateway login, and this step provides it from the settings SetUp
    // wrote.
    SMS_dl();
    ASSERT_TRUE(zd::SmsGateway::instance().loggedIn());
    const QString text = QStringLiteral("查询日期:2024-05-01至2024-05-31,营业总额:100.00,现-金收入:80.00");
    ASSERT_TRUE(clientHooks().sendOwnerSms);
    zd::ModalRun::setNextHandler([&](QDialog& d) {
        auto& window = static_cast<TF_yybb_sms&>(d);
        EXPECT_EQ(window.windowTitle(), "发送短信");
        EXPECT_EQ(window.Memo_Text->toPlainText(), text);
        window.Button_Send->click();
    });
    // The number is passed with a leading blank and a line break; the log row below holds it
    // trimmed.
    clientHooks().sendOwnerSms(nullptr, text, " 13800000001\n");
    EXPECT_EQ(messageTexts(), QStringList{"发送完成！"});
    // Other messages go through the gateway's content check first; an empty check journal shows
    // that this one skipped it.
    EXPECT_TRUE(sim->journal("check").isEmpty());
    EXPECT_EQ(sentTexts(), QStringList{text});
    EXPECT_EQ(smsRecords(),
              QList<QStringList>({{"13800000001", text, "", "发送完成！", "admin", "1", "给老板发短信"}}));

    // A refusal says so and is logged with its text.
    ASSERT_TRUE(sim->control("send-result 7020"));
    MessageBox::clearRecords();
    // Filled and sent directly, without a modal run, so no handler is needed this time.
    TF_yybb_sms window;
    window.fill(text, "13800000001");
    window.send();
    EXPECT_EQ(messageTexts(), QStringList{"发送失败:\n余额不足！"});
    EXPECT_EQ(smsRecords().last().value(3), "余额不足！");
    // The window closes as accepted even though the gateway refused the message.
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

} // namespace
