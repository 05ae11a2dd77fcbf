#pragma once

#include <QDialog>

class QLineEdit;
class QPoint;
class QPushButton;
namespace zd {
class DataGrid;
}

// The member picker of the desk: search as you type over the shared member dataset
// CDS_Select_Hyxx. OK leaves the chosen member as its current row; Cancel means none.
class TF_Select_Member : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Select_Member(QWidget* parent = nullptr);

    QLineEdit* Edit1; // 会员卡号或姓名(F2)：
    zd::DataGrid* DBGridEh1;
    QPushButton* BitBtn1; // 选中
    QPushButton* BitBtn2; // 取消

    // Str_Member into CDS_Select_Hyxx, narrowed to the members whose number, name or name
    // initials contain the search text when it is not empty. A failed query keeps the rows.
    bool search();
    // OK when the list has a current row.
    void choose();
    // Where the desk wants it: the horizontal centre at the point's x, the top at its y (screen
    // coordinates), kept on that screen.
    void placeAt(const QPoint& topCentre);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
