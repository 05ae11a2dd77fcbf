#pragma once

#include <QString>
#include <QWidget>

class CategoryTreeView;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

// The product category filter of the stock queries: "所有产品" or a category's caption in a
// read-only field, and a ">" button with a panel of the product category tree. A chosen category
// filters by itself and every category below it.
class CategoryChooser : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryChooser(QWidget* parent = nullptr);

    QLineEdit* Edit; // 产品类型
    QToolButton* Button;
    QFrame* Panel;
    CategoryTreeView* TreeView;
    QPushButton* OkButton;     // 确定
    QPushButton* CancelButton; // 取消

    // The quoted codes for an SQL in-list; empty for "所有产品".
    const QString& inList() const { return m_inList; }
    void openPanel();
    // "确定" or a double click: the selected node becomes the filter; none selected clears it.
    void choose();

signals:
    void chosen();

private:
    QString m_inList;
};
