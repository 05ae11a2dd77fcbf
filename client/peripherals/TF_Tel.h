#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The calls of a day range whose member number, member name or number contains the search text;
// an empty search text (after trimming) lists every call of the range.
QString telQuerySql(const QDate& from, const QDate& to, const QString& search);

// "来电记录查询": the call log, by day range and search text, with print and export.
class TF_Tel : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Tel(QWidget* parent = nullptr);

    QDateEdit* DateTimePicker1; // from
    QDateEdit* DateTimePicker2; // to
    QToolButton* SpeedButton1;  // the date-range menu
    QMenu* PopupMenu1;
    QLineEdit* Edit1;     // 查询信息：
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 打印
    QPushButton* BitBtn3; // 导出
    QPushButton* BitBtn4; // 退出
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Tel;

    // "查询" (also Enter in the search text), with the hourglass.
    void query();
    void print();
    void exportGrid();
};
