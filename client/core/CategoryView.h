#pragma once

#include "client/core/CategoryTree.h"

#include <QAbstractItemModel>
#include <QTreeView>
#include <functional>

// A category tree as an item model for the tree views, one column of captions. The model owns
// its tree; the tree changes only through the model, so every view follows it.
class CategoryItemModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Answers whether the new caption was stored; the node keeps its caption otherwise.
    using RenameHandler = std::function<bool(const CategoryNode& node, const QString& caption)>;

    explicit CategoryItemModel(QObject* parent = nullptr);

    const CategoryTree& tree() const { return m_tree; }
    void setTree(const CategoryTree& tree);

    // Captions become editable in place, except the root's; each edit goes through the handler.
    void setRenameHandler(RenameHandler handler) { m_rename = std::move(handler); }

    CategoryNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const CategoryNode* node) const;

    QModelIndex addChild(const QModelIndex& parent, const CategoryRow& row);
    void removeNode(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    CategoryTree m_tree;
    RenameHandler m_rename;
};

// The tree view of a category tree: no header, folder pictures (an open one for the selected
// node), a press of any mouse button selects the node under it.
class CategoryTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit CategoryTreeView(QWidget* parent = nullptr);

    CategoryItemModel* categoryModel() const { return m_model; }
    // The selected category, null when none.
    CategoryNode* currentNode() const;
    void selectNode(const CategoryNode* node);
    // The first category, the root, shown open.
    void expandRoot();
    // A caption is in the editor.
    bool isEditing() const { return state() == EditingState; }

signals:
    // The selection moved to that category (null when the selection went away).
    void nodeSelected(const CategoryNode* node);

private:
    CategoryItemModel* m_model;
};
