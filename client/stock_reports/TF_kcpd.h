#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
class RetryRequest;
namespace zd {
class ClientDataSet;
class DataGrid;
class NumberEdit;
} // namespace zd

// The products with a stock row in the branch, with their book quantity and the row's id; a
// search text keeps those whose number, name, initials or bar code contain it.
QString stocktakeProductSql(const QString& search, const QString& chainId);

// "库存盘点": the products of the operator's branch counted one by one, several counts of one
// product adding up; "修正" sets the branch's stock to the counts.
class TF_kcpd : public QDialog
{
    Q_OBJECT
public:
    explicit TF_kcpd(QWidget* parent = nullptr);
    ~TF_kcpd() override;

    QLineEdit* Edit1;          // 产品编号
    QToolButton* SpeedButton1; // ">": the product panel
    QLabel* Label3;            // the book quantity after "库存数量："
    zd::NumberEdit* Edit2;     // 盘点数量
    QPushButton* BitBtn1;      // 确定
    QPushButton* BitBtn2;      // 删除
    QPushButton* BitBtn3;      // 修正
    QPushButton* BitBtn4;      // 打印
    QPushButton* BitBtn5;      // 导出
    QPushButton* BitBtn6;      // 退出
    QWidget* Panel1;           // the product panel
    zd::DataGrid* DBGridEh2;
    zd::ClientDataSet* CDS_Spxx;
    QPushButton* BitBtn7; // 选中
    QPushButton* BitBtn8; // 取消
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* ClientDataSet1; // the count list
    QMenu* PopupMenu1;

    void togglePanel();
    // Enter in "产品编号：".
    void search();
    void pickProduct();
    // "确定".
    void confirmCount();
    void deleteCount();
    // "修正".
    void correct();
    void print();
    void exportGrid();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    bool loadProducts(const QString& search);
    void forgetProduct();

    struct Held
    {
        qint64 stockId = 0;
        QString id, name, category, barCode, unit, remark;
        double booked = 0;
    };
    std::optional<Held> m_held;
    RetryRequest* m_request;
};
