/*
 * Checks the receipt designer from the keyboard to the printed page. A test sets a kind's paper,
 * opens the designer through the settings window's design link and edits inside a modal handler,
 * because the click returns only after the dialog closes. The saved template is then loaded again
 * from disk, and in the first test also printed through CUPS to a listener, so positions can be
 * measured in the resulting PDF. The last test opens no window and compares the references in the
 * shipped templates with the fields offered for their kind.
 */
#include "client/peripherals/ReceiptDesigner.h"
#include "client/peripherals/TF_S_Print.h"
#include "tests/client/ReceiptFixture.h"
#include "tests/fixtures/PdfText.h"
#include "tests/fixtures/PrinterListener.h"
#include "tests/platform/devices/CupsScheduler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace zd;
using namespace zd::test;

namespace {

// Template positions are in millimetres and PDF positions in points, 72 to the inch, so a move of
// 10 mm is about 28.35 points.
constexpr double kPointsPerMm = 72 / 25.4;

// The shipped templates and a raw CUPS queue whose device is a loopback printer: a template
// printed on it arrives as the PDF the print system was given.
class client_ReceiptDesigner : public ReceiptTest
{
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        ASSERT_TRUE(cups.start()) << cups.error().toStdString();
        ASSERT_TRUE(cups.addRawQueue(QStringLiteral("POS58"), listener.printerName()))
            << cups.error().toStdString();
    }

    // The recharge receipt as it leaves the program, read back: the word that starts with the text.
    std::optional<PdfWord> printedWord(const QString& start)
    {
        setReportOutput({});
        Print_hyjf_Czk(sampleCard());
        // Empty when no document arrived. That return, like a failed write below, adds no failure
        // of its own, so callers must assert the result before using it.
        const std::optional<QByteArray> document = listener.nextDocument();
        if (!document)
            return std::nullopt;
        // The counter gives each call its own file, printed1.pdf and then printed2.pdf, so a
        // second printout doesn't overwrite the first.
        const QString pdf = home->filePath(QStringLiteral("printed%1.pdf").arg(++printed));
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly) || file.write(*document) != document->size())
            return std::nullopt;
        // Closing flushes the buffered bytes, which have to be on disk before the PDF is read by
        // its path.
        file.close();
        for (const PdfWord& w : pdfWords(pdf, 1)) {
            if (w.text.startsWith(start))
                return w;
        }
        ADD_FAILURE() << "no word starting with " << start.toStdString() << " in "
                      << pdfPageText(pdf, 1).toStdString();
        return std::nullopt;
    }

    PrinterListener listener;
    CupsScheduler cups;
    int printed = 0;
};

TEST_F(client_ReceiptDesigner, AnItemMovedByKeysAndGivenAnotherVariablePrintsWhereItWasMoved)
{
    setPrint(Receipt::Card, true, Receipt::Roll76);
    // Printed from the untouched template and kept as the reference for the move; the later
    // measurement is a difference, so the printer's margins don't matter.
    const std::optional<PdfWord> before = printedWord(QStringLiteral("会员卡号："));
    ASSERT_TRUE(before);
    EXPECT_EQ(before->text, QStringLiteral("会员卡号：A0001"));

    TF_S_Print settings;
    ReportTemplate designed;
    QString title;
    ModalRun::setHandlerFor(QStringLiteral("ReportDesigner"), [&](QDialog& d) {
        auto& designer = static_cast<ReceiptDesigner&>(d);
        title = d.windowTitle();
        designer.selectItem(designer.findItem(QStringLiteral("[会员卡号]")));
        QWidget* page = designer.view();
        page->setFocus();
        // Shift with an arrow is for the width and the plain arrow for the position. Ten presses
        // to the right make the 10 mm checked below, so one press is 1 mm.
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(page, Qt::Key_Left, Qt::ShiftModifier);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(page, Qt::Key_Right);
        QListWidget* fields = designer.fieldList();
        const QList<QListWidgetItem*> name =
            fields->findItems(QStringLiteral("[会员姓名]"), Qt::MatchExactly);
        // A failed ASSERT here leaves only the handler, not the test.
        ASSERT_EQ(name.size(), 1);
        fields->setCurrentItem(name.first());
        // Return swaps the selected item's variable and keeps the label before it: "会员卡号：[会员卡号]"
        // becomes "会员卡号：[会员姓名]".
        QTest::keyClick(fields, Qt::Key_Return);
        QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
        // Copied before Escape closes the designer, for the comparison with the file afterwards.
        designed = designer.reportTemplate();
        QTest::keyClick(page, Qt::Key_Escape);
    });
    settings.DesignLinks[1]->click();
    EXPECT_EQ(title, QStringLiteral("报表设计 - Card0.rmf"));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("保存成功！")});

    // The file holds what was designed.
    const TemplateLoad back = loadTemplateFile(receiptTemplatePath(Receipt::Card, Receipt::Roll76));
    ASSERT_TRUE(back.ok()) << back.message.toStdString();
    EXPECT_EQ(back.report, designed);
    const ReportItem& item = back.report.title[3].items[0];
    EXPECT_EQ(item.text, QStringLiteral("会员卡号：[会员姓名]"));
    EXPECT_DOUBLE_EQ(item.x, 10);
    EXPECT_DOUBLE_EQ(item.w, 38);

    const std::optional<PdfWord> after = printedWord(QStringLiteral("会员卡号："));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->text, QStringLiteral("会员卡号：王小丽"));
    EXPECT_NEAR(after->xMin - before->xMin, 10 * kPointsPerMm, 0.5);
    EXPECT_NEAR(after->yMin, before->yMin, 0.5);
}

TEST_F(client_ReceiptDesigner, AMissingTemplateOpensEmptyOnItsPaperAndSavesUnderItsName)
{
    ASSERT_TRUE(QFile::remove(receiptTemplatePath(Receipt::Package_T, Receipt::A4)));
    setPrint(Receipt::Package_T, true, Receipt::A4);
    TF_S_Print settings;
    bool wasEmpty = false;
    QStringList offered;
    ModalRun::setHandlerFor(QStringLiteral("ReportDesigner"), [&](QDialog& d) {
        auto& designer = static_cast<ReceiptDesigner&>(d);
        wasEmpty = designer.isNew() && designer.bandCount() == 0 &&
                   designer.reportTemplate().page == ReportPage::of(ReportPage::Paper::A4);
        for (int i = 0; i < designer.fieldList()->count(); ++i)
            offered << designer.fieldList()->item(i)->data(Qt::UserRole).toString();
        // A new text item has no variable to replace, so the reference is appended to its initial
        // text, giving "文本[退费金额]".
        designer.addText();
        designer.useReference(QStringLiteral("[退费金额]"));
        designer.save();
        // The dialog is rejected after an explicit save, which must not undo the file already
        // written.
        d.reject();
    });
    settings.DesignLinks[4]->click();
    EXPECT_TRUE(wasEmpty);
    // The kind's variables and its dataset's fields, as its filler provides them.
    EXPECT_TRUE(offered.contains(QStringLiteral("[退费总值]")));
    EXPECT_TRUE(offered.contains(QStringLiteral("[DS1.Package_TFCS]")));
    EXPECT_FALSE(offered.contains(QStringLiteral("[消费总额]")));

    const TemplateLoad back = loadTemplateFile(receiptTemplatePath(Receipt::Package_T, Receipt::A4));
    ASSERT_TRUE(back.ok()) << back.message.toStdString();
    EXPECT_EQ(back.report.name, QStringLiteral("Package_T2"));
    EXPECT_EQ(back.report.page, ReportPage::of(ReportPage::Paper::A4));
    // value(0) gives an empty default when the list is empty, so a missing band or item fails the
    // comparison instead of crashing.
    EXPECT_EQ(back.report.title.value(0).items.value(0).text, QStringLiteral("文本[退费金额]"));
}

TEST_F(client_ReceiptDesigner, EveryReferenceOfTheDefaultTemplatesIsOffered)
{
    int found = 0;
    for (int kind = Receipt::Member; kind <= Receipt::Consumption; ++kind) {
        const ReportDesignSources sources = ReceiptDesigner::sources(kind);
        QStringList offered;
        for (const ReportDesignSources::Field& f : sources.fields)
            offered << f.reference;
        for (int paper = Receipt::Roll76; paper <= Receipt::A4; ++paper) {
            SCOPED_TRACE(receiptTemplatePath(kind, paper).toStdString());
            const TemplateLoad shipped = loadTemplateFile(receiptTemplatePath(kind, paper));
            ASSERT_TRUE(shipped.ok());
            QFile file(receiptTemplatePath(kind, paper));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // Captures a name in brackets that doesn't start with a digit, blank or comma, and
            // drops a number format after a colon: "[DS1.Package_TFCS:0.00]" gives
            // "DS1.Package_TFCS".
            static const QRegularExpression reference(
                QStringLiteral("\\[([^\\[\\]#\"{}0-9, ][^\\[\\]#\"{}]*?)(?::[0-9.]+)?\\]"));
            for (auto m = reference.globalMatch(text); m.hasNext();) {
                const QString ref = u'[' + m.next().captured(1) + u']';
                ++found;
                EXPECT_TRUE(offered.contains(ref, Qt::CaseInsensitive)) << ref.toStdString();
            }
        }
    }
    // Each of the eighteen templates shows a dozen values or more.
    EXPECT_GT(found, 18 * 12);
}

} // namespace
