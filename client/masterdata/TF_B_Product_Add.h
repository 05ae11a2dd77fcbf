#pragma once

#include "client/masterdata/MasterEditor.h"
#include "platform/data/Currency.h"

class CategoryPicker;
class CategoryTree;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
namespace zd {
class DataGrid;
class NumberEdit;
} // namespace zd

// The product editor "添加产品信息" / "修改产品信息", saved with Update_Product: the product
// and, for a set product ("是否套装组合"), its components, which the set list below the fields
// shows while the box is ticked. The category comes from a read-only copy of the list's tree.
class TF_B_Product_Add : public MasterEditor
{
    Q_OBJECT
public:
    // The dialog's heights without and with the set list.
    static constexpr int kPlainHeight = 303;
    static constexpr int kSetHeight = 464;

    explicit TF_B_Product_Add(QWidget* parent = nullptr);

    QLineEdit* Edit2;        // 产品名称
    QLineEdit* Edit3;        // 产品条码
    CategoryPicker* Edit4;   // 产品类别
    QComboBox* ComboBox1;    // 单位
    QComboBox* ComboBox2;    // 规格
    zd::NumberEdit* Edit5;   // 进价
    zd::NumberEdit* Edit6;   // 售价
    UsableChoice* State1;    // 产品状态
    QCheckBox* CheckBox2;    // 是否套装组合
    QLineEdit* Edit7;        // 备注信息
    QGroupBox* GroupBox2;    // 套装组合列表
    zd::DataGrid* DBGridEh1; // the components
    zd::ClientDataSet* CDS_TZ;
    QPushButton* BitBtn3; // 添加
    QPushButton* BitBtn4; // 修改
    QPushButton* BitBtn5; // 删除
    QMenu* PopupMenu1;

    void setCategoryTree(const CategoryTree& tree);

    // "添加": a product from the picker, unless it is a component already.
    void addComponent();
    // "修改": the current component's quantity from TFsl.
    void changeComponent();
    // "删除": the current component, after the question.
    void removeComponent();

    // The two packets Update_Product takes.
    static QList<zd::FieldDef> packetFields();
    static QList<zd::FieldDef> componentFields();

    // The statement that offers a unit or specification text to its table once.
    static QString offerSql(const QString& table, const QString& text);
    // The stored components of a set.
    static QString componentsSql(const QString& setCode);

protected:
    void loadRecord(const zd::ClientDataSet& row) override;
    void fillPacket(zd::ClientDataSet& packet) const override;
    void resetForNext() override;
    bool send() override;

private:
    void showSetList(bool shown);
    void loadStoredComponents();
    void appendComponent(const QString& code, const QString& name, double quantity, zd::Currency price);

    // The code of the changed product whose components are still to be listed; empty once they
    // are, so that ticking the box again lists them once.
    QString m_storedCode;
};
