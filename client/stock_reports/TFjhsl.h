#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
namespace zd {
class ClientDataSet;
class Currency;
class DataGrid;
class NumberEdit;
} // namespace zd

// "输入价格及数量": price, quantity and branch of one purchase or return line, beside the
// product's purchases and returns in every branch. The price follows the history's current row.
class TFjhsl : public QDialog
{
    Q_OBJECT
public:
    explicit TFjhsl(QWidget* parent = nullptr);

    zd::NumberEdit* Edit1;     // 进货价格
    QToolButton* SpeedButton1; // drops down the reference prices
    QMenu* PopupMenu1;
    zd::NumberEdit* Edit2; // 进货数量
    QComboBox* ComboBox1;  // 进货分店
    QStringList C_List;    // branch ids beside ComboBox1
    QLabel* Label1;        // 产品编号
    QLabel* Label2;        // 产品名称
    QLabel* Label3;        // 单位
    QLabel* Label4;        // 产品类别
    QLabel* PriceLabel;
    QLabel* QuantityLabel;
    QGroupBox* GroupBox1; // the history's box
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_jhsp;
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 退出

    void setProduct(const QString& id, const QString& name, const QString& unit, const QString& category);
    // Chooses the branch of that name; none when the list lacks it.
    void chooseBranch(const QString& name);
    QString branchId() const;
    // A reference-price item: the caption followed by the amount as "0.00".
    void addPriceItem(const QString& caption, const zd::Currency& amount);
    // The product's movements of kinds 2 and 3, newest first; the price takes the newest one's.
    void loadHistory();
    // "确定".
    void confirm();

private:
    void priceFromHistory();
};

// The product's purchases and returns in every branch, newest first.
QString purchaseHistorySql(const QString& productId);
