/*
 * Runs a dialog that imports the rows of an Excel sheet as an ImportConfig describes. loadFile()
 * opens the book, reads the captions in its first row and offers them as choices for each target;
 * runImport() then hands the data rows one by one to the config's importRow and logs how each
 * went, ending on the second page. Row i of the grid, target i and entry i of mapping() belong
 * together. Choice 0 means no column, and choice n means sheet column n - 1.
 */
#include "client/core/WorkbookImport.h"

#include "client/core/CommonRoutines.h"
#include "client/core/WindowKit.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Keeps the cell's own digits instead of the parsed number: " 12.50 " gives "12.50", while "abc",
// an empty cell and "1e5" give "0".
QString decimalText(const QString& cell)
{
    const QString text = cell.trimmed();
    bool ok = false;
    QLocale::c().toDouble(text, &ok);
    return ok && !text.contains(u'e', Qt::CaseInsensitive) ? text : QStringLiteral("0");
}

WorkbookImport::WorkbookImport(ImportConfig config, QWidget* parent)
    : QDialog(parent), PageControl1(makeControl<QStackedWidget>("PageControl1")),
      Edit1(makeControl<QLineEdit>("Edit1")),
      SpeedButton1(makeControl<QPushButton>("SpeedButton1", QStringLiteral("..."))),
      StringGrid1(makeControl<QTableWidget>("StringGrid1")),
      ProgressBar1(makeControl<QProgressBar>("ProgressBar1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("导入"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出"))),
      Memo1(makeControl<QPlainTextEdit>("Memo1")),
      BitBtn3(makeControl<QPushButton>("BitBtn3", QStringLiteral("完成"))), m_config(std::move(config))
{
    setObjectName(m_config.objectName);
    setWindowTitle(m_config.title);
    Edit1->setReadOnly(true);
    Memo1->setReadOnly(true);
    ProgressBar1->setVisible(false);

    StringGrid1->setColumnCount(2);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("数据库字段"), QStringLiteral("Excel字段")});
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setRowCount(int(m_config.targets.size()));
    for (int i = 0; i < m_config.targets.size(); ++i) {
        auto* caption = new QTableWidgetItem(m_config.targets.at(i).caption);
        caption->setFlags(Qt::ItemIsEnabled);
        StringGrid1->setItem(i, 0, caption);
        auto* choice = new QComboBox;
        choice->setObjectName(QStringLiteral("Choice") + QString::number(i + 1));
        StringGrid1->setCellWidget(i, 1, choice);
    }
    fillChoices();

    auto* first = new QWidget;
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("请选择文件：")));
    file->addWidget(Edit1, 1);
    file->addWidget(SpeedButton1);
    auto* one = new QVBoxLayout(first);
    one->addWidget(new QLabel(QStringLiteral("第一步：选择要导入的Excel文件")));
    one->addLayout(file);
    one->addWidget(new QLabel(QStringLiteral("第二步：选择Excel文件中的字段与数据库中对应的字段")));
    one->addWidget(StringGrid1, 1);
    one->addWidget(ProgressBar1);
    one->addLayout(buttonRow({BitBtn1, BitBtn2}));

    auto* second = new QWidget;
    auto* two = new QVBoxLayout(second);
    two->addWidget(new QLabel(QStringLiteral("第三步：导入完成")));
    two->addWidget(new QLabel(QStringLiteral("导入信息")));
    two->addWidget(Memo1, 1);
    two->addLayout(buttonRow({BitBtn3}));

    PageControl1->addWidget(first);
    PageControl1->addWidget(second);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    resize(520, 460);

    connect(SpeedButton1, &QPushButton::clicked, this, &WorkbookImport::chooseFile);
    connect(BitBtn1, &QPushButton::clicked, this, &WorkbookImport::runImport);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::accept);
}

void WorkbookImport::chooseFile()
{
    const QString path = chooseFileToOpen(this, QStringLiteral("*.xls *.xlsx"));
    if (!path.isEmpty())
        loadFile(path);
}

bool WorkbookImport::loadFile(const QString& path)
{
    Edit1->setText(path);
    bool opened = false;
    {
        zd::HourglassGuard hourglass;
        opened = m_book.open(path);
    }
    if (!opened) {
        BitBtn1->setEnabled(false);
        zd::MessageBox::show(QStringLiteral("系统提示"),
                             QStringLiteral("打开EXCEL失败,错误信息:") + m_book.errorString(),
                             zd::MessageBox::Icon::Error);
        m_book.close();
        // Without a readable book the captions of the former file must go, or they could still be
        // mapped.
        m_choices.clear();
        fillChoices();
        return false;
    }
    QStringList headers;
    // Stops at the first empty caption: with A, B, empty, D only A and B are offered. The offered
    // columns therefore have no gaps, which lets a choice be turned into a column by subtracting
    // 1.
    for (int column = 0; column < kHeaderColumns; ++column) {
        const QString cell = m_book.cellText(0, column);
        if (cell.isEmpty())
            break;
        headers << cell;
    }
    m_choices = headers;
    // Refilling sets each box back to 0, so it has to come before the captions are matched. A
    // caption found at index 2 becomes choice 3; one not found gives -1 and so 0. Of equal
    // captions the first is taken.
    fillChoices();
    // Exact captions map themselves; every other target starts at "无".
    for (int i = 0; i < m_config.targets.size(); ++i)
        setMapping(i, int(headers.indexOf(m_config.targets.at(i).caption)) + 1);
    return true;
}

void WorkbookImport::fillChoices()
{
    for (int i = 0; i < StringGrid1->rowCount(); ++i) {
        auto* choice = qobject_cast<QComboBox*>(StringGrid1->cellWidget(i, 1));
        choice->clear();
        choice->addItem(QStringLiteral("无"));
        choice->addItems(m_choices);
        choice->setCurrentIndex(0);
    }
}

QList<int> WorkbookImport::mapping() const
{
    QList<int> out;
    for (int i = 0; i < StringGrid1->rowCount(); ++i)
        out << qobject_cast<QComboBox*>(StringGrid1->cellWidget(i, 1))->currentIndex();
    return out;
}

// A choice outside the box falls back to 0: with four captions the box has five entries, so 5
// becomes "无". A target without a row is ignored.
void WorkbookImport::setMapping(int target, int choice)
{
    if (auto* box = qobject_cast<QComboBox*>(StringGrid1->cellWidget(target, 1)))
        box->setCurrentIndex(choice >= 0 && choice < box->count() ? choice : 0);
}

void WorkbookImport::logLine(const QString& line)
{
    Memo1->appendPlainText(line);
}

QString WorkbookImport::logText() const
{
    return Memo1->toPlainText();
}

void WorkbookImport::runImport()
{
    const QList<int> columns = mapping();
    // Target 0 is the key: its column must be mapped, because its cells decide where the data
    // ends.
    if (columns.value(0) <= 0) {
        zd::MessageBox::show(QStringLiteral("系统信息"), m_config.keyMissing,
                             zd::MessageBox::Icon::Information);
        return;
    }
    {
        zd::HourglassGuard hourglass;
        Memo1->clear();
        logLine(QStringLiteral("开始导入数据"));
        m_successes = 0;
        m_failures = 0;
        // Row 0 holds the captions. A rowCount() of 5, if kLastRow is no smaller, gives rows 1 to
        // 4 and a bar from 0 to 4. An empty sheet gives no rows; the bar then runs from 0 to 1, as
        // a range of 0 to 0 would show it as busy.
        const int last = qMin(kLastRow, qMax(m_book.rowCount(), 1));
        ProgressBar1->setRange(0, qMax(last - 1, 1));
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(true);
        BitBtn1->setEnabled(false);
        for (int row = 1; row < last; ++row) {
            // The first blank key cell ends the import; rows below it are not read.
            if (m_book.cellText(row, columns.at(0) - 1).trimmed().isEmpty())
                break;
            ImportRow r;
            // Counted from 1 as Excel shows it: the first data row is 2.
            r.sheetRow = row + 1;
            for (int i = 0; i < m_config.targets.size(); ++i) {
                const int column = columns.at(i);
                // Tells an unmapped target from an empty cell. A mapped cell is passed on as it
                // reads, even for a number target.
                r.mapped << (column > 0);
                r.values << (column > 0                      ? m_book.cellText(row, column - 1)
                             : m_config.targets.at(i).number ? QStringLiteral("0")
                                                             : QString());
            }
            // An empty reason means success. A std::exception counts as a failure of this row
            // alone, and the loop goes on.
            QString reason;
            try {
                reason = m_config.importRow(r);
            } catch (const std::exception& e) {
                reason = QString::fromUtf8(e.what());
                // An exception without text needs a reason, or the row would be counted as a
                // success.
                if (reason.isEmpty())
                    reason = QStringLiteral("未知错误");
            }
            const QString label = m_config.linePrefix + r.values.value(m_config.labelTarget);
            if (reason.isEmpty()) {
                ++m_successes;
                logLine(label + QStringLiteral("成功"));
            } else {
                ++m_failures;
                logLine(label + QStringLiteral("失败，失败原因：") + reason);
            }
            ProgressBar1->setValue(row);
            emit rowImported(r.sheetRow);
            // Lets the bar and the log repaint during the loop; clicks and keys stay queued
            // meanwhile.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        ProgressBar1->setVisible(false);
        BitBtn1->setEnabled(true);
        if (!m_config.summaryLog.isEmpty()) {
            // With 3 and 1 this reads "3个，导入失败1个"; the config's texts supply the beginning. The
            // journal line, too, is written only when summaryLog is set.
            const QString counts = QString::number(m_successes) + QStringLiteral("个，导入失败") +
                                   QString::number(m_failures) + QStringLiteral("个");
            logLine(m_config.summaryLog + counts);
            InsertRz(m_config.summaryJournal + counts);
        }
    }
    PageControl1->setCurrentIndex(1);
}
