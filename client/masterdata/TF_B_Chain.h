#pragma once

#include "client/masterdata/MasterList.h"

// The branch list "分店信息": every branch; the editor is TF_B_Chain_Add. Branch "01", the head
// office, is never deleted.
class TF_B_Chain : public MasterList
{
    Q_OBJECT
public:
    explicit TF_B_Chain(QWidget* parent = nullptr);

    static MasterListConfig configuration();

    // "01" is refused before any question.
    void remove() override;
};
