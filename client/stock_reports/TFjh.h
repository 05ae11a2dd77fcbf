#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class RetryRequest;
class TFjhsl;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "产品进货": one purchase document of product lines, each with its price, quantity and branch,
// against one supplier, booked by one Update_Stock call. The return window is this window with
// the differences of a return (TFth).
class TFjh : public QDialog
{
    Q_OBJECT
public:
    explicit TFjh(QWidget* parent = nullptr);
    ~TFjh() override;

    QComboBox* ComboBox1;      // 供货商
    QStringList ghsid;         // supplier ids beside ComboBox1, "" for "无"
    QToolButton* SpeedButton1; // 添加供货商
    QComboBox* ComboBox2;      // 产品类别
    QLineEdit* Edit1;          // 产品编号
    QPushButton* BitBtn1;      // 添加进货
    zd::DataGrid* DBGridEh1;   // 产品信息列表
    zd::ClientDataSet* CDS_Spxx;
    QGroupBox* GroupBox2;    // 已经选择的产品
    zd::DataGrid* DBGridEh2; // the chosen lines
    zd::ClientDataSet* CDS_SelectSpxx;
    zd::ClientDataSet* CDS_Dj;
    QPushButton* BitBtn2; // 修改
    QPushButton* BitBtn3; // 删除
    QPushButton* BitBtn4; // 保存
    QPushButton* BitBtn5; // 退出

    void queryProducts();
    // "添加进货" for the product list's current product.
    void addLine();
    // "修改" for the current chosen line.
    void modifyLine();
    void deleteLine();
    void save();
    void addSupplier();

protected:
    // 3 for a return window.
    TFjh(int kind, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool returns() const { return m_kind == 3; }
    void loadSuppliers();
    // The dialog set up for the product or line; its history loaded.
    void prepareLineDialog(TFjhsl& dialog, const QString& id, const QString& name, const QString& unit,
                           const QString& category);
    void writeLine(const TFjhsl& dialog);

    int m_kind;
    RetryRequest* m_request;
};
