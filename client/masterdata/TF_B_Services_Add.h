#pragma once

#include "client/masterdata/MasterEditor.h"

class CategoryPicker;
class CategoryTree;
class QCheckBox;
class QLabel;
class QLineEdit;
namespace zd {
class NumberEdit;
}

// The service editor "服务项目添加" / "修改服务项目", saved with Update_Services. The category
// comes from a read-only copy of the list window's tree.
class TF_B_Services_Add : public MasterEditor
{
    Q_OBJECT
public:
    explicit TF_B_Services_Add(QWidget* parent = nullptr);

    QLineEdit* Edit2;      // 项目名称
    CategoryPicker* Edit3; // 项目类别
    zd::NumberEdit* Edit4; // 售价
    zd::NumberEdit* Edit5; // 服务时间 (minutes)
    UsableChoice* State1;  // 项目状态
    QLineEdit* Edit6;      // 备注信息
    QCheckBox* CheckBox2;  // 是否有回访
    zd::NumberEdit* Edit7; // revisit days
    QCheckBox* CheckBox3;  // 是否有护理周期
    zd::NumberEdit* Edit8; // care-cycle days
    QGroupBox* GroupBox2;  // 其它设置

    void setCategoryTree(const CategoryTree& tree);

    // The packet Update_Services takes.
    static QList<zd::FieldDef> packetFields();

protected:
    void loadRecord(const zd::ClientDataSet& row) override;
    void fillPacket(zd::ClientDataSet& packet) const override;
    void resetForNext() override;

private:
    void addDaysRow(int row, QCheckBox* box, const QString& before, zd::NumberEdit* days,
                    const QString& after);
};
