#pragma once

#include "platform/data/Currency.h"
#include "platform/data/FieldType.h"
#include "platform/ui/DataGridModel.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <utility>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace zd {
class ClientDataSet;
class DataGrid;
class NumberEdit;
} // namespace zd

// Count, unit price and total of one page: the count and the unit price drive the total, a typed
// total drives the unit price. The field being typed into is not rewritten. The unit price is
// kept at money precision behind its two shown decimals, so that a typed total comes back.
class ItemAmounts : public QObject
{
    Q_OBJECT
public:
    ItemAmounts(zd::NumberEdit* count, zd::NumberEdit* unitPrice, zd::NumberEdit* total, QObject* parent);

    zd::Currency unitPrice() const { return m_unitPrice; }
    // A unit price set from code; the total follows.
    void setUnitPrice(zd::Currency price);
    void setCount(int count);

private:
    void countChanged();
    void unitPriceTyped();
    void totalTyped();
    void showTotal();

    zd::NumberEdit* m_count;
    zd::NumberEdit* m_price;
    zd::NumberEdit* m_total;
    zd::Currency m_unitPrice;
};

// One page's picker: the search box with its result panel and the labels of the picked item.
struct ItemSearch
{
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    QFrame* panel = nullptr; // lies over the page below the search row while it is open
    QWidget* page = nullptr;
    zd::DataGrid* grid = nullptr;
    zd::ClientDataSet* results = nullptr;
    QString baseSql; // the usable items with their category caption
    QStringList searchColumns;
};

// The package item editor "添加套餐包含服务项目或产品": a service page and a product page, each
// with a search, the picked item's labels, the count (or quantity), unit price, total and remark.
// Callers create it, optionally prepare it for changing one of their rows, run it, and on OK
// copy it into their rows with Add_Package or Modify_Package.
class TFtcfwAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TFtcfwAdd(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QWidget* TabSheet1; // 添加服务项目
    QWidget* TabSheet2; // 添加产品

    QLineEdit* Edit1; // service search
    QPushButton* SpeedButton1;
    QLabel* Label5;        // 项目编号
    QLabel* Label6;        // 项目名称
    QLabel* Label7;        // 所属类别
    QLabel* Label8;        // 单价
    zd::NumberEdit* Edit2; // 服务次数
    zd::NumberEdit* Edit3; // 护理周期
    zd::NumberEdit* Edit4; // 优惠单价
    zd::NumberEdit* Edit5; // 价格合计
    QLineEdit* Edit6;      // 备注信息
    QFrame* Panel1;        // service results
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Fw;

    QLineEdit* Edit7; // product search
    QPushButton* SpeedButton2;
    QString Labelcpbh;      // the picked product's code
    QLabel* Label15;        // 产品编号
    QLabel* Label16;        // 产品名称
    QLabel* Label17;        // 所属类别
    QLabel* Label18;        // 单价
    zd::NumberEdit* Edit8;  // 可用数量
    zd::NumberEdit* Edit9;  // 原始单价, read-only
    zd::NumberEdit* Edit10; // 优惠单价
    zd::NumberEdit* Edit11; // 价格合计
    QLineEdit* Edit12;      // 备注信息
    QFrame* Panel2;         // product results
    zd::DataGrid* DBGridEh2;
    zd::ClientDataSet* CDS_Cp;

    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 退出

    // The page of services (0) or products (1).
    int page() const;
    void setPage(int page);

    // Enter in a search box: the first item containing the text, or the panel's current row.
    bool searchServices();
    bool searchProducts();
    // The search buttons: the panel with every usable item.
    bool listServices();
    bool listProducts();
    // Takes the current row of a page's results into the page.
    void takeService();
    void takeProduct();

    // Ready to change the caller's current row: its kind's page alone, without its search, the
    // fields from the row.
    void prepareChange(const zd::ClientDataSet& row);
    // Appends a row from the active page; other pages add nothing.
    void Add_Package(zd::ClientDataSet& rows) const;
    // Writes the current row from the page of its kind; its kind stays.
    void Modify_Package(zd::ClientDataSet& rows) const;

    const ItemAmounts& serviceAmounts() const { return *m_serviceAmounts; }
    const ItemAmounts& productAmounts() const { return *m_productAmounts; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildServicePage();
    QGroupBox* captionedGroup(const char* name, const QString& caption,
                              const QList<std::pair<QString, QWidget*>>& lines, QWidget* page);
    QWidget* buildPage(ItemSearch& search, QFrame* panel, QGroupBox* info, QGroupBox* fields);
    QWidget* buildProductPage();
    QFrame* buildResultPanel(const char* name, ItemSearch& search, const QList<zd::GridColumn>& columns,
                             const std::function<void()>& take);
    bool search(ItemSearch& s, const std::function<void()>& take, QLineEdit* next);
    bool listAll(ItemSearch& s);
    static void placePanel(const ItemSearch& s);
    void writeRow(zd::ClientDataSet& rows, int kind) const;

    ItemSearch m_services;
    ItemSearch m_products;
    ItemAmounts* m_serviceAmounts = nullptr;
    ItemAmounts* m_productAmounts = nullptr;
};

// The columns of a caller's package item rows (the package editor's, the member editor's, the
// package purchase's).
QList<zd::FieldDef> packageItemFields();

// Runs the item editor over a caller's rows: for a new row, or for changing the current one.
// True when it ended with OK and the rows took its item.
bool editPackageItem(QWidget* parent, zd::ClientDataSet& rows, bool changeCurrent);

// What another area keeps to open the item editor without linking this one.
using PackageItemEditor = std::function<bool(QWidget* parent, zd::ClientDataSet& rows, bool changeCurrent)>;
// Puts the item editor into such a hook.
void registerPackageItemEditor(PackageItemEditor& hook);
