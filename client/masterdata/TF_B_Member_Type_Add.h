#pragma once

#include "client/masterdata/MasterEditor.h"

class QLineEdit;
namespace zd {
class NumberEdit;
}

// The card-type editor "添加会员卡类型" / "修改会员卡类型", saved with Update_Card_type. A
// successful save always ends it; the member editor also runs it on its own for a new type.
class TF_B_Member_Type_Add : public MasterEditor
{
    Q_OBJECT
public:
    explicit TF_B_Member_Type_Add(QWidget* parent = nullptr);

    QLineEdit* Edit2;      // 会员卡名称
    zd::NumberEdit* Edit3; // 卡内金额
    zd::NumberEdit* Edit4; // 售价
    zd::NumberEdit* Edit5; // 服务折扣
    zd::NumberEdit* Edit6; // 产品折扣
    UsableChoice* State1;  // 会员卡状态
    QLineEdit* Edit7;      // 备注信息

    // The name the card type had when the change began; empty for a new one.
    const QString& oldName() const { return m_oldName; }

    static QList<zd::FieldDef> packetFields();

protected:
    void loadRecord(const zd::ClientDataSet& row) override;
    void fillPacket(zd::ClientDataSet& packet) const override;

private:
    void addFactorChecks(zd::NumberEdit* factor, const QString& what);

    QString m_oldName;
};
