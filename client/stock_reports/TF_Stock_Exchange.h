#pragma once

#include "platform/data/Currency.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class RetryRequest;
namespace zd {
class ClientDataSet;
class DataGrid;
class NumberEdit;
} // namespace zd

// The usable products whose number, name or initials contain the text (all of them for none).
QString transferProductSql(const QString& search);
// The transfer records of the days from..to of usable products; an empty branch id lifts that
// branch's condition.
QString transferRecordSql(const QDate& from, const QDate& to, const QString& search,
                          const QString& shippingId, const QString& receivingId, bool unauditedOnly);

// "分店调拔": transfer lines entered and saved as unaudited records (entry page), and the records
// listed, audited, modified and deleted (record page).
class TF_Stock_Exchange : public QDialog
{
    Q_OBJECT
public:
    enum Page
    {
        EntryPage = 0,
        RecordPage = 1
    };
    explicit TF_Stock_Exchange(QWidget* parent = nullptr, Page page = EntryPage);
    ~TF_Stock_Exchange() override;

    QTabWidget* PageControl1;
    // Entry page.
    QComboBox* ComboBox1;      // 出货分店
    QComboBox* ComboBox2;      // 调入分店
    QStringList C_List;        // branch ids beside ComboBox1 and ComboBox2
    QLineEdit* Edit1;          // 产品编号或名称
    QToolButton* SpeedButton1; // every product into the picker
    QFrame* Panel1;            // the picker
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Spxx;
    QPushButton* BitBtn8; // 选中
    QPushButton* BitBtn9; // 取消
    QLabel* Label_P_ID;
    QLabel* Label_P_Name;
    QLabel* Label_P_Unit;
    QLabel* Label_P_Specification;
    zd::NumberEdit* Edit2; // 调出数量
    QPushButton* BitBtn1;  // 确定
    zd::DataGrid* DBGridEh2;
    zd::ClientDataSet* CDS_Exchange;
    QPushButton* BitBtn2; // 修改产品
    QPushButton* BitBtn3; // 删除产品
    QPushButton* BitBtn4; // 打印
    QPushButton* BitBtn5; // 导出
    QPushButton* BitBtn6; // 保存(F5)
    QPushButton* BitBtn7; // 退出(Esc)
    // Record page.
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton2; // the date-range menu
    QMenu* PopupMenu1;
    QLineEdit* Edit3;      // 产品编号或名称
    QPushButton* BitBtn10; // 查询
    QCheckBox* CheckBox1;  // 显示未审核调拔
    QComboBox* ComboBox3;  // 出货分店, "所有分店" first
    QComboBox* ComboBox4;  // 调入分店, "所有分店" first
    zd::DataGrid* DBGridEh3;
    zd::ClientDataSet* CDS_Record;
    QMenu* PopupMenu2;
    QPushButton* BitBtn11; // 审核
    QPushButton* BitBtn12; // 修改
    QPushButton* BitBtn13; // 删除
    QPushButton* BitBtn14; // 打印
    QPushButton* BitBtn15; // 导出
    QPushButton* BitBtn16; // 退出

    // Entry page.
    void searchProducts();
    void listAllProducts();
    void pickProduct();
    void confirmLine();
    void modifyLine();
    void deleteLine();
    void saveLines();
    // Record page.
    void queryRecords();
    void auditRecord();
    void modifyRecord();
    void deleteRecord();
    void printRecords();
    void exportRecords();
    void updateRecordButtons();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    QWidget* buildEntryPage();
    QWidget* buildRecordPage();
    bool loadProducts(const QString& search);
    void clearProduct();
    QString idAt(const QComboBox* box, int offset) const;

    QString m_productId;
    QString m_productName;
    zd::Currency m_price;
    RetryRequest* m_request;
};
