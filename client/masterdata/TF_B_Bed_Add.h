#pragma once

#include "client/masterdata/MasterEditor.h"

class QLineEdit;

// The bed editor "添加床位" / "修改床位" of the operator's branch. It writes the Bed table with
// one statement; a change may give the bed a new code. A code is unique within the branch.
class TF_B_Bed_Add : public MasterEditor
{
    Q_OBJECT
public:
    explicit TF_B_Bed_Add(QWidget* parent = nullptr);

    QLineEdit* Edit2; // 备注信息

    // The bed's code when the change began; empty for a new bed.
    const QString& oldCode() const { return m_oldCode; }

    // The statement of a save: an insert for a new bed, else the update of the bed with the
    // old code; both in the operator's branch.
    static QString saveSql(const QString& oldCode, const QString& code, const QString& remark);
    // How many other beds of the branch have that code.
    static QString duplicateSql(const QString& oldCode, const QString& code);

protected:
    void loadRecord(const zd::ClientDataSet& row) override;
    void fillPacket(zd::ClientDataSet& packet) const override;
    bool send() override;

private:
    QString m_oldCode;
};
