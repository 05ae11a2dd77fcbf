#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class CategoryChooser;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The movements of the days from..to (both included), newest first; a branch but "01" sees only
// its own. The day range is a range of Date_Time, so that the ledger is read by its time index.
// A category in-list (quoted codes) keeps the movements of those categories' products.
QString movementQuerySql(const QDate& from, const QDate& to, const QString& search, const QString& chainId,
                         const QString& categories = {});

// "产品变动查询": the movement ledger by day range and search text. Its callers run the query.
class TFspChange : public QDialog
{
    Q_OBJECT
public:
    explicit TFspChange(QWidget* parent = nullptr);

    QLineEdit* Edit1;          // 产品编号
    CategoryChooser* Category; // 产品类型
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton1; // the date-range menu
    QMenu* PopupMenu1;
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 打印
    QPushButton* BitBtn3; // 导出
    QPushButton* BitBtn4; // 退出
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Change;
    QStatusBar* StatusBar1;

    void query();
    void print();
    void exportGrid();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
};
