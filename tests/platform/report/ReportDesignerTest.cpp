/*
 * Works the report designer as a user would, by keys, mouse, field list and text box, and compares
 * the template it holds with the file on disk. The fixture saves a sample template in a temporary
 * folder, and open() shows a designer on it. Items are addressed by band and item number, both
 * from 0, with the bands in print order. Edits go to the selected item or the current band, can be
 * undone one at a time, and reach the file on saving. MessageBox and ModalRun supply the answers
 * to questions and dialogs.
 */
#include "platform/report/ReportDesigner.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zd;

namespace {

ReportTemplate sampleTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("样例");
    t.page = ReportPage::of(ReportPage::Paper::Roll76);
    // The template has five bands with six items. Numbered from 0 in print order, the bands are
    // the two titles, the table header, the data row and the summary, and the tests refer to them
    // by these numbers.
    t.title = {
        reportBand(10, {reportText(0, 0, 60, 8, QStringLiteral("会员消费"), ReportItem::HAlign::Center)}),
        reportBand(6,
                   {reportText(2, 1, 40, 5, QStringLiteral("会员卡号：[会员卡号]")), reportLine(0, 5, 60)})};
    ReportDataBand rows;
    rows.dataset = QStringLiteral("DS1");
    rows.header = reportBand(5, {reportText(0, 0, 30, 5, QStringLiteral("名称"))});
    rows.band = reportBand(5, {reportText(0, 0, 30, 5, QStringLiteral("[DS1.S_Name]"))});
    t.data = {rows};
    t.summary = {reportBand(6, {reportText(0, 0, 50, 5, QStringLiteral("合计：[#SUM(DS1.zje):0.00]"))})};
    return t;
}

ReportDesignSources sampleSources()
{
    ReportDesignSources s;
    s.fields = {{QStringLiteral("[会员卡号]"), {}},
                {QStringLiteral("[会员姓名]"), {}},
                {QStringLiteral("[DS1.S_Name]"), QStringLiteral("名称")}};
    s.dataSets = {QStringLiteral("DS1")};
    s.fillSample = [](Report& r) { r.setVariable(QStringLiteral("会员卡号"), QStringLiteral("000128")); };
    return s;
}

class report_Designer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Answers, handlers and records are static and outlive a test, so they are cleared before
        // a designer can ask anything. TearDown clears answers and handlers again, so that an
        // unused one does not pass to another suite.
        MessageBox::clearAnswers();
        MessageBox::clearRecords();
        ModalRun::clearHandlers();
        ModalRun::clearRecords();
        path = dir.filePath(QStringLiteral("Card0.rmf"));
        ASSERT_TRUE(saveTemplateFile(sampleTemplate(), path));
    }
    void TearDown() override
    {
        MessageBox::clearAnswers();
        ModalRun::clearHandlers();
    }

    std::unique_ptr<ReportDesigner> open(const QString& file)
    {
        auto d = std::make_unique<ReportDesigner>(file, ReportPage::Paper::Bill, sampleSources());
        d->show();
        d->view()->setFocus();
        return d;
    }

    static void keys(QWidget* w, Qt::Key key, int times, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(w, key, mods);
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(report_Designer, ShowsTheBandsInPrintOrder)
{
    auto d = open(path);
    ASSERT_TRUE(d->isOpen());
    EXPECT_FALSE(d->isNew());
    QStringList captions;
    for (int b = 0; b < d->bandCount(); ++b)
        captions << d->bandCaption(b);
    EXPECT_EQ(captions, (QStringList{"标题栏1", "标题栏2", "表头 DS1", "数据栏 DS1", "汇总栏1"}));
    EXPECT_EQ(d->item({1, 0}).text, QStringLiteral("会员卡号：[会员卡号]"));
    // Every item of the template is on the page.
    int items = 0;
    // Being movable tells the template's items from other graphics in the scene. The five bands
    // hold 1 + 2 + 1 + 1 + 1 = 6.
    for (QGraphicsItem* g : d->view()->scene()->items())
        items += (g->flags() & QGraphicsItem::ItemIsMovable) ? 1 : 0;
    EXPECT_EQ(items, 6);
}

TEST_F(report_Designer, KeysMoveAndSizeTheSelectedItemAndItsBandGrowsToHoldIt)
{
    auto d = open(path);
    d->selectItem(d->findItem(QStringLiteral("[会员卡号]")));
    QWidget* page = d->view();
    // A plain arrow moves by 1 mm, one with Ctrl by 0.1 mm, and one with Shift changes the size by
    // 1 mm: x = 2 + 3 + 0.2 = 5.2 and w = 40 + 4 = 44.
    keys(page, Qt::Key_Right, 3);
    keys(page, Qt::Key_Right, 2, Qt::ControlModifier);
    keys(page, Qt::Key_Right, 4, Qt::ShiftModifier);
    const ReportItem& moved = d->item({1, 0});
    EXPECT_DOUBLE_EQ(moved.x, 5.2);
    EXPECT_DOUBLE_EQ(moved.w, 44);
    // Below its 6 mm band the item makes the band taller.
    keys(page, Qt::Key_Down, 3);
    EXPECT_DOUBLE_EQ(d->item({1, 0}).y, 4);
    // The item is 5 mm high and now starts at 4, so the band needs 4 + 5 = 9.
    EXPECT_DOUBLE_EQ(d->band(1).height, 9);
    EXPECT_EQ(d->selectedItem(), (DesignItemRef{1, 0}));
    // Five steps up from 4 and twenty to the left from 5.2 would both pass zero, but the item
    // stops at the edge.
    keys(page, Qt::Key_Up, 5);
    EXPECT_DOUBLE_EQ(d->item({1, 0}).y, 0);
    keys(page, Qt::Key_Left, 20);
    EXPECT_DOUBLE_EQ(d->item({1, 0}).x, 0);
    EXPECT_TRUE(d->isModified());
    // The page shows where the item is now.
    for (QGraphicsItem* g : d->view()->scene()->selectedItems())
        EXPECT_EQ(g->pos(), QPointF(0, 0));
}

TEST_F(report_Designer, TheMouseDragsAnItemAndItsCornerSizesIt)
{
    auto d = open(path);
    const DesignItemRef ref = d->findItem(QStringLiteral("会员消费"));
    d->selectItem(ref);
    QGraphicsItem* item = d->view()->scene()->selectedItems().value(0);
    ASSERT_TRUE(item);
    QWidget* viewport = d->view()->viewport();
    // Turns a point in the item's own millimetres into viewport pixels. It uses the item's
    // position at the time of the call, so the corner taken further down already allows for the
    // first drag.
    const auto at = [&](QPointF itemPoint) { return d->view()->mapFromScene(item->mapToScene(itemPoint)); };

    const QPoint from = at(QPointF(30, 4));
    // The target is worked out before the press, because the item moves during the drag.
    const QPoint to = d->view()->mapFromScene(item->mapToScene(QPointF(30, 4)) + QPointF(5, 1));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    // Mouse positions are whole pixels, so the result can miss the exact millimetres a little,
    // hence the tolerance.
    EXPECT_NEAR(d->item(ref).x, 5, 0.35);
    EXPECT_NEAR(d->item(ref).y, 1, 0.35);

    const QPoint corner = at(QPointF(60, 8));
    const QPoint larger = d->view()->mapFromScene(item->mapToScene(QPointF(60, 8)) - QPointF(10, 2));
    QTest::mousePress(viewport, Qt::LeftButton, {}, corner);
    QTest::mouseMove(viewport, larger);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, larger);
    // Dragging the lower right corner gives 60 - 10 = 50 and 8 - 2 = 6, and must leave the left
    // edge where the first drag put it.
    EXPECT_NEAR(d->item(ref).w, 50, 0.35);
    EXPECT_NEAR(d->item(ref).h, 6, 0.35);
    EXPECT_NEAR(d->item(ref).x, 5, 0.35);
}

TEST_F(report_Designer, TheChosenVariableTakesThePlaceOfTheOneTheTextShows)
{
    auto d = open(path);
    d->selectItem(d->findItem(QStringLiteral("[会员卡号]")));
    EXPECT_EQ(d->textEdit()->text(), QStringLiteral("会员卡号：[会员卡号]"));
    QListWidget* list = d->fieldList();
    ASSERT_EQ(list->count(), 3);
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(d->item({1, 0}).text, QStringLiteral("会员卡号：[会员姓名]"));
    EXPECT_EQ(d->textEdit()->text(), QStringLiteral("会员卡号：[会员姓名]"));

    // A text without a reference gets it at its end; one typed replaces the text.
    d->selectItem(d->findItem(QStringLiteral("会员消费")));
    d->useReference(QStringLiteral("[会员卡号]"));
    EXPECT_EQ(d->item({0, 0}).text, QStringLiteral("会员消费[会员卡号]"));
    d->textEdit()->setText(QStringLiteral("消费小票"));
    // setText does not emit editingFinished, which a user's Return or loss of focus would, so the
    // test emits it.
    emit d->textEdit()->editingFinished();
    EXPECT_EQ(d->item({0, 0}).text, QStringLiteral("消费小票"));
    // A line shows no text and takes none.
    d->selectItem({1, 1});
    EXPECT_FALSE(d->textEdit()->isEnabled());
    d->useReference(QStringLiteral("[会员卡号]"));
    EXPECT_EQ(d->item({1, 1}).kind, ReportItem::Kind::Line);
}

TEST_F(report_Designer, SavedTemplateReadsBackAsDesigned)
{
    auto d = open(path);
    d->selectItem(d->findItem(QStringLiteral("[DS1.S_Name]")));
    // Positions are kept to a tenth of a millimetre, so 12.34 comes back from the file as 12.3.
    d->moveSelected(12.34, 0);
    d->setSelectedAlign(ReportItem::HAlign::Right);
    ReportFont f;
    f.size = 12;
    f.bold = true;
    d->setSelectedFont(f);
    // The new text joins the band of the selected item and becomes the selection itself. That is
    // why setSelectedText reaches it and it is later found as item 1 of the data band.
    d->addText();
    d->setSelectedText(QStringLiteral("新文本[#PAGE]"));
    d->addBand(ReportDesigner::BandKind::PageFooter);
    // addBand makes the new band current, so the line goes into the page footer.
    d->addLine();
    EXPECT_EQ(d->bandCaption(d->currentBand()), QStringLiteral("页脚栏"));
    EXPECT_TRUE(d->isModified());

    QTest::keyClick(d->view(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(d->isModified());
    EXPECT_EQ(MessageBox::records().last().text, QStringLiteral("保存成功！"));
    const TemplateLoad back = loadTemplateFile(path);
    ASSERT_TRUE(back.ok()) << back.message.toStdString();
    EXPECT_EQ(back.report, d->reportTemplate());
    const ReportItem& row = back.report.data[0].band.items[0];
    EXPECT_DOUBLE_EQ(row.x, 12.3);
    EXPECT_EQ(row.align, ReportItem::HAlign::Right);
    EXPECT_EQ(row.font.size, 12);
    EXPECT_EQ(row.font.bold, true);
    EXPECT_EQ(back.report.data[0].band.items[1].text, QStringLiteral("新文本[#PAGE]"));
    ASSERT_TRUE(back.report.pageFooter);
    EXPECT_EQ(back.report.pageFooter->items.size(), 1);
}

TEST_F(report_Designer, UndoTakesBackTheLastEditsOneByOne)
{
    auto d = open(path);
    const ReportTemplate original = d->reportTemplate();
    d->selectItem(d->findItem(QStringLiteral("名称")));
    d->moveSelected(3, 0);
    const ReportTemplate moved = d->reportTemplate();
    d->deleteSelected();
    // Deleting leaves band 2 current, so the new text lands there. Three edits can now be undone:
    // the move, the deletion and the added text.
    d->addText();
    EXPECT_EQ(d->band(2).items.size(), 1);

    QTest::keyClick(d->view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(d->band(2).items.isEmpty());
    ASSERT_TRUE(d->undo());
    EXPECT_EQ(d->reportTemplate(), moved);
    ASSERT_TRUE(d->undo());
    EXPECT_EQ(d->reportTemplate(), original);
    // Back at the loaded state the designer counts as unmodified, and with no edit left undo
    // returns false.
    EXPECT_FALSE(d->isModified());
    EXPECT_FALSE(d->undo());
}

TEST_F(report_Designer, AMissingTemplateOpensEmptyOnItsPaperAndSavesUnderItsName)
{
    // The folder "report" does not exist either, so save has to create it. The template takes its
    // name from the file name without the ending.
    const QString missing = dir.filePath(QStringLiteral("report/Card_T1.rmf"));
    auto d = open(missing);
    ASSERT_TRUE(d->isOpen());
    EXPECT_TRUE(d->isNew());
    EXPECT_EQ(d->bandCount(), 0);
    EXPECT_EQ(d->reportTemplate().page, ReportPage::of(ReportPage::Paper::Bill));
    EXPECT_EQ(d->reportTemplate().name, QStringLiteral("Card_T1"));

    // With no band to hold the text, addText makes a title band. The text starts as 文本, and
    // useReference puts the reference at its end.
    d->addText();
    EXPECT_EQ(d->bandCount(), 1);
    d->useReference(QStringLiteral("[会员姓名]"));
    ASSERT_TRUE(d->save());
    const TemplateLoad back = loadTemplateFile(missing);
    ASSERT_TRUE(back.ok()) << back.message.toStdString();
    EXPECT_EQ(back.report.title.value(0).items.value(0).text, QStringLiteral("文本[会员姓名]"));
    EXPECT_FALSE(d->isNew());
}

TEST_F(report_Designer, AFileNotOfOurFormatIsNotOpened)
{
    const QString foreign = dir.filePath(QStringLiteral("Old.rmf"));
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RMF\x01binary");
    file.close();
    ReportDesigner d(foreign, ReportPage::Paper::A4, sampleSources());
    EXPECT_FALSE(d.isOpen());
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_TRUE(MessageBox::records().first().text.contains(foreign));
}

TEST_F(report_Designer, PreviewShowsTheSampleValues)
{
    auto d = open(path);
    QStringList shown;
    ModalRun::setNextHandler([&](QDialog& dialog) {
        // The cast holds because preview() runs a ReportPreview. The texts are copied out here,
        // while the dialog still exists.
        auto& preview = static_cast<ReportPreview&>(dialog);
        for (const PageElement& e : preview.pageLayout().pages.value(0).elements)
            shown << e.text;
        dialog.reject();
    });
    d->preview();
    EXPECT_TRUE(shown.contains(QStringLiteral("会员卡号：000128"))) << shown.join(u'|').toStdString();
}

TEST_F(report_Designer, ClosingAChangedTemplateAsksFirst)
{
    auto d = open(path);
    d->selectItem({0, 0});
    d->moveSelected(1, 0);
    // An answer has to be set before each reject. Cancel keeps the window open, Yes saves and
    // closes, and No closes without saving, so in the second round the item ends at x = 2 in the
    // designer and stays at 1 on disk.
    MessageBox::setNextAnswer(MessageBox::Cancel);
    d->reject();
    EXPECT_TRUE(d->isVisible());
    MessageBox::setNextAnswer(MessageBox::Yes);
    d->reject();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(loadTemplateFile(path).report, d->reportTemplate());

    auto again = open(path);
    again->selectItem({0, 0});
    again->moveSelected(1, 0);
    MessageBox::setNextAnswer(MessageBox::No);
    again->reject();
    EXPECT_FALSE(again->isVisible());
    EXPECT_NE(loadTemplateFile(path).report, again->reportTemplate());
}

} // namespace
