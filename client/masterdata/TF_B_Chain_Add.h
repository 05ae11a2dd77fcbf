#pragma once

#include "client/masterdata/MasterEditor.h"

class QLineEdit;

// The branch editor "添加分店" / "修改分店", saved with Update_Chain; a successful save always
// ends it. The operator editor runs it on its own for a new branch.
class TF_B_Chain_Add : public MasterEditor
{
    Q_OBJECT
public:
    explicit TF_B_Chain_Add(QWidget* parent = nullptr);

    QLineEdit* Edit2; // 分店名称
    QLineEdit* Edit3; // 联系电话
    QLineEdit* Edit4; // 分店地址
    QLineEdit* Edit5; // 备注信息

    static QList<zd::FieldDef> packetFields();

protected:
    void loadRecord(const zd::ClientDataSet& row) override;
    void fillPacket(zd::ClientDataSet& packet) const override;
};

// The operator editor's branch button: a new branch on its own; true with its code and name,
// both trimmed, when it was saved.
bool addBranchStandAlone(QWidget* parent, QString& chainId, QString& chainName);
