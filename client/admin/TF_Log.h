#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The log viewer "查看日志": the operation log by days and operator, its clearing, and the
// WeChat push log of one day.
class TF_Log : public QDialog
{
public:
    explicit TF_Log(QWidget* parent = nullptr);

    // "查询": the log rows of the days from..to, of the chosen operator or all.
    void query();
    // "删除日志" and F2: needs right System 7 and a Yes; leaves one row, "清除所有日志".
    void deleteLog();
    // "查询" of the push log: the day's text into the memo.
    void queryWeChatLog();

    // The query's statement; an empty operator is "所有操作员".
    static QString logSql(const QString& from, const QString& to, const QString& operatorName);

    QTabWidget* PageControl1;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QComboBox* ComboBox1;
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 删除日志
    QPushButton* BitBtn3; // 退出
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
    QDateEdit* DateTimePicker3;
    QPushButton* BitBtn4; // 查询 (push log)
    QPlainTextEdit* Memo1;
    QLabel* StatusBar1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
