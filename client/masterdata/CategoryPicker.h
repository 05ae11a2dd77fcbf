#pragma once

#include <QWidget>

class CategoryTree;
class CategoryTreeView;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

// The category field of an editor: the caption for the eye in a read-only text box, the code for
// saving, and a ">" button (or F4, Alt+Down in the field) that opens a panel with a read-only
// copy of the list window's tree.
class CategoryPicker : public QWidget
{
    Q_OBJECT
public:
    // rootCaption: the caption of the root, which cannot be picked ("所有项目", "所有产品").
    explicit CategoryPicker(const QString& rootCaption, QWidget* parent = nullptr);

    QLineEdit* Edit;
    QToolButton* Button; // ">"
    QFrame* Panel;
    CategoryTreeView* TreeView;
    QPushButton* OkButton;     // 确定
    QPushButton* CancelButton; // 取消

    void setTree(const CategoryTree& tree);
    QString caption() const;
    QString code() const { return m_code; }
    void setCategory(const QString& caption, const QString& code);

    // The panel: the first category whose caption is the field's text selected, or the root open
    // when the field is empty; the tree takes the focus.
    void openPanel();
    // "确定", Enter in the tree or a double-click: the selected category into the field and the panel closed,
    // unless it is the root or nothing is selected.
    void takeSelected();

signals:
    void picked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_rootCaption;
    QString m_code;
};
