#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The handover history "历史交班记录": the own branch's shift rows and the shift summary of one.
class TF_jbjl : public QDialog
{
public:
    explicit TF_jbjl(QWidget* parent = nullptr);

    // "查询": the rows whose end day lies between the dates, of the chosen operator or all.
    void query();
    // "明细": the summary of the current row on "U_Change1.rmf"; nothing without a current row.
    void detail();

    // The list's statement; an empty operator is "所有操作员".
    static QString historySql(const QString& from, const QString& to, const QString& operatorName,
                              const QString& branch);

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* SpeedButton1;
    QPushButton* BitBtn_Query;
    QComboBox* ComboBox1;
    QPushButton* ToolButton1;
    QPushButton* ToolButton2;
    QPushButton* ToolButton3;
    QPushButton* ToolButton4;
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
};
