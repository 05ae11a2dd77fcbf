#pragma once

#include "platform/sheets/WorkbookReader.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "导入手机号" from a workbook: one column of its first sheet, from row 1 down to the first empty
// cell. Ends with OK when the operator takes the list.
class TF_SMS_Excel : public QDialog
{
    Q_OBJECT
public:
    explicit TF_SMS_Excel(QWidget* parent = nullptr);

    // Opens the workbook and reads the numbers; a failure shows "打开EXCEL失败,错误信息:" and
    // the reason.
    bool loadFile(const QString& path);
    // The chosen column into the memo; column 0 (or no workbook) leaves the memo as it is.
    void readNumbers();
    QString numbers() const;

    // The rows read at most.
    static constexpr int kMaxRows = 65535;

    QPushButton* Button_File;
    QSpinBox* SpinEdit1; // the column, from 1
    QPlainTextEdit* Memo1;
    QLabel* Label_Count;
    QPushButton* Button_Ok;
    QPushButton* Button_Exit;

private:
    void chooseFile();

    zd::WorkbookReader m_book;
};
