#pragma once

#include "client/masterdata/MasterList.h"

// The product list "产品信息设置" with the product category tree, queried when it opens; the
// editor is TF_B_Product_Add. The server deletes a product, with its own use checks and log line.
class TF_B_Product : public MasterList
{
    Q_OBJECT
public:
    explicit TF_B_Product(QWidget* parent = nullptr);

    static MasterListConfig configuration();

    // F4: the question, then Delete_Product with the operator and his branch; the row leaves the
    // grid only when the server deleted it.
    void remove() override;
    // F7: the product import "导入产品信息".
    void importRecords() override;
};
