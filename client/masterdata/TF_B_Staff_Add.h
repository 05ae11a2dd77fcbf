#pragma once

#include "client/masterdata/MasterEditor.h"

#include <QStringList>

class QComboBox;
class QLineEdit;
class QToolButton;

// The staff editor "添加员工信息" / "修改员工信息", saved with Update_Staff; the employee belongs to
// the operator's branch. The member editor runs it on its own for a new employee (addStaff).
class TF_B_Staff_Add : public MasterEditor
{
    Q_OBJECT
public:
    explicit TF_B_Staff_Add(QWidget* parent = nullptr);

    QLineEdit* Edit2;          // 员工姓名
    QComboBox* ComboBox1;      // 员工类别
    QToolButton* SpeedButton1; // 设置员工类别
    UsableChoice* State1;      // 员工状态
    QLineEdit* Edit3;          // 备注信息

    static QList<zd::FieldDef> packetFields();

    // The category list, the first chosen (none when it is empty).
    void setCategories(const QStringList& categories);
    QStringList categories() const;
    // Every category from the server, the first chosen, as the member editor wants it.
    bool loadAllCategories();
    // The category button: the category dialog and, when it saved, every category again with the
    // last one it added chosen, or else the one chosen before.
    void editCategories();
    // The category dialog saved since this editor opened.
    bool categoriesEdited() const { return m_categoriesEdited; }

    const QString& oldName() const { return m_oldName; }

protected:
    void loadRecord(const zd::ClientDataSet& row) override;
    void fillPacket(zd::ClientDataSet& packet) const override;
    void resetForNext() override;

private:
    QString m_oldName;
    bool m_categoriesEdited = false;
};

// The member editor's "add an employee": the editor on its own for a new employee of the
// operator's branch, every category offered; the saved name, or empty without a save.
QString addStaffStandAlone(QWidget* parent);
