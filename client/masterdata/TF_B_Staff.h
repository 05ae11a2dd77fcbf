#pragma once

#include "client/masterdata/MasterList.h"

class QComboBox;
class QLabel;

// The staff list "员工信息": the employees of the operator's own branch, filtered by category
// ("员工类别："); the editor is TF_B_Staff_Add.
class TF_B_Staff : public MasterList
{
    Q_OBJECT
public:
    explicit TF_B_Staff(QWidget* parent = nullptr);

    QLabel* Label2;
    QComboBox* ComboBox1; // 所有类别 and every category

    static MasterListConfig configuration();

    // The categories without "所有类别".
    QStringList categories() const;
    // The category list headed by "所有类别", which it shows; the query does not run again.
    void setCategories(const QStringList& categories);

protected:
    QStringList filterConditions() const override;
};
