#pragma once

#include "platform/sheets/WorkbookReader.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// One field a workbook column can be mapped to.
struct ImportTarget
{
    QString caption;
    bool number = false; // an unmapped number field reads "0"
};

// One workbook row as the mapping gives it: a value per target, in the targets' order.
struct ImportRow
{
    int sheetRow = 0; // from 1, as the spreadsheet numbers it
    QStringList values;
    QList<bool> mapped;
};

// What makes one import of the generic steps: its targets (the first is the key, whose empty
// cell ends the loop), the row's call and the texts of its log.
struct ImportConfig
{
    QString objectName;
    QString title;
    QList<ImportTarget> targets;
    QString keyMissing;  // shown when the key has no column
    QString linePrefix;  // "导入商品：": the log line before the row's label
    int labelTarget = 0; // whose value names the row in its log line
    // The row's work: empty on success, else the reason for the log. May throw: the row fails
    // with the exception's text.
    std::function<QString(const ImportRow&)> importRow;
    // With a summary the log ends with summaryLog and the operation log gets summaryJournal,
    // each followed by "<successes>个，导入失败<failures>个".
    QString summaryLog;
    QString summaryJournal;
};

// The generic workbook import: choose the file, map its header cells to the targets (exact
// captions map themselves), then one call per row with its outcome in the log; a failure never
// stops the loop and no message box interrupts it.
class WorkbookImport : public QDialog
{
    Q_OBJECT
public:
    explicit WorkbookImport(ImportConfig config, QWidget* parent = nullptr);

    // Opens the workbook and reads its header row; a failure shows "打开EXCEL失败,错误信息:" and
    // the reason and leaves "导入" disabled.
    bool loadFile(const QString& path);
    // The header cells of row 1 after "无".
    QStringList columnChoices() const { return m_choices; }
    // The chosen column of each target: 0 "无", k the k-th header.
    QList<int> mapping() const;
    void setMapping(int target, int choice);
    // "导入": the row loop.
    void runImport();
    int successes() const { return m_successes; }
    int failures() const { return m_failures; }
    QString logText() const;

    // The rows read at most, the header included.
    static constexpr int kLastRow = 65535;
    static constexpr int kHeaderColumns = 50;

    QStackedWidget* PageControl1;
    QLineEdit* Edit1; // the file name
    QPushButton* SpeedButton1;
    QTableWidget* StringGrid1;
    QProgressBar* ProgressBar1;
    QPushButton* BitBtn1; // 导入
    QPushButton* BitBtn2; // 退出
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn3; // 完成

signals:
    // After each row, for the progress and for tests.
    void rowImported(int sheetRow);

private:
    void chooseFile();
    void fillChoices();
    void logLine(const QString& line);

    ImportConfig m_config;
    zd::WorkbookReader m_book;
    QStringList m_choices;
    int m_successes = 0;
    int m_failures = 0;
};

// A number cell as the imports read it: its text when it reads as a decimal number, else "0".
QString decimalText(const QString& cell);
