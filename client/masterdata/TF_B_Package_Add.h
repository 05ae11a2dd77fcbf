#pragma once

#include "client/masterdata/MasterEditor.h"

class QLineEdit;
class QMenu;
namespace zd {
class DataGrid;
class NumberEdit;
} // namespace zd

// The package editor "添加套餐" / "修改套餐信息": the header and the package's items, saved
// together with Update_Package. Items are added and changed with the item editor TFtcfwAdd;
// nothing reaches the database before "保存(F5)".
class TF_B_Package_Add : public MasterEditor
{
    Q_OBJECT
public:
    explicit TF_B_Package_Add(QWidget* parent = nullptr);

    QLineEdit* Edit2;      // 套餐名称
    zd::NumberEdit* Edit3; // 套餐价值
    zd::NumberEdit* Edit4; // 售价
    UsableChoice* State1;  // 套餐状态
    zd::NumberEdit* Edit5; // 有效期限 (days)
    QLineEdit* Edit6;      // 备注
    QGroupBox* GroupBox2;  // 套餐所包含的服务项目和产品
    QPushButton* Button1;  // 添加
    QPushButton* Button2;  // 修改
    QPushButton* Button3;  // 删除
    QMenu* PopupMenu1;
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_TC;

    // The header packet Update_Package takes first.
    static QList<zd::FieldDef> packetFields();
    // One query for the package's items, services first, then products. An item whose service
    // or product has gone is still listed, marked, so that a save keeps it.
    static QString itemsSql(const QString& packageCode);
    // The name shown for such an item.
    static QString missingItemName();

    // "添加", "修改", "删除" of the item rows.
    void addItem();
    void changeItem();
    void removeItem();
    bool loadItems(const QString& packageCode);

protected:
    void loadRecord(const zd::ClientDataSet& row) override;
    void fillPacket(zd::ClientDataSet& packet) const override;
    void resetForNext() override;
    bool send() override;

private:
    void clearItems();
};
