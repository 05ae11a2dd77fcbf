/*
 * Lets an editor choose a category from a pop-up tree and keeps its caption and code as a pair.
 * The owner supplies the tree through setTree and the stored value through setCategory. Opening
 * the panel looks up the field's caption in the tree, and taking a node writes both values back,
 * closes the panel and emits picked.
 */
#include "client/masterdata/CategoryPicker.h"

#include "client/core/CategoryView.h"
#include "client/core/WindowKit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The panel is a pop-up window of its own, so a click outside closes it and leaves the field as it
// was.
CategoryPicker::CategoryPicker(const QString& rootCaption, QWidget* parent)
    : QWidget(parent), Edit(makeControl<QLineEdit>("CategoryEdit", this)),
      Button(makeControl<QToolButton>("CategoryButton", this)),
      Panel(makeControl<QFrame>("CategoryPanel", this, Qt::Popup)),
      TreeView(makeControl<CategoryTreeView>("CategoryTree", Panel)),
      OkButton(makeControl<QPushButton>("OkButton", QStringLiteral("确定"), Panel)),
      CancelButton(makeControl<QPushButton>("CancelButton", QStringLiteral("取消"), Panel)),
      m_rootCaption(rootCaption)
{
    Edit->setReadOnly(true);
    Button->setText(QStringLiteral(">"));
    // A click on the button leaves the keyboard focus where it is.
    Button->setFocusPolicy(Qt::NoFocus);
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(Edit, 1);
    row->addWidget(Button);

    Panel->setFrameShape(QFrame::Box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->addWidget(TreeView, 1);
    panelLayout->addLayout(buttons);
    Panel->resize(240, 260);

    connect(Button, &QToolButton::clicked, this, &CategoryPicker::openPanel);
    connect(OkButton, &QPushButton::clicked, this, &CategoryPicker::takeSelected);
    connect(TreeView, &QAbstractItemView::doubleClicked, this, &CategoryPicker::takeSelected);
    connect(CancelButton, &QPushButton::clicked, Panel, &QWidget::hide);
    Edit->installEventFilter(this);
    TreeView->installEventFilter(this);
}

// Handles keys for two watched widgets, the field and the tree. Returning true consumes the key,
// so Enter in the tree goes no further; Down without Alt is passed on.
bool CategoryPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter takes the current node as "确定" does.
    if (watched == TreeView && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        takeSelected();
        return true;
    }
    // The keys of a drop-down open the panel from the read-only field.
    if (watched == Edit &&
        (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier))) {
        openPanel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CategoryPicker::setTree(const CategoryTree& tree)
{
    TreeView->categoryModel()->setTree(tree);
}

QString CategoryPicker::caption() const
{
    return Edit->text();
}

// Caption and code change together here. No signal is sent, so an editor can load a record without
// it looking like the operator's choice.
void CategoryPicker::setCategory(const QString& caption, const QString& code)
{
    Edit->setText(caption);
    m_code = code;
}

void CategoryPicker::openPanel()
{
    // The panel is a top-level window and needs screen coordinates: its corner goes to the lower
    // left corner of the field.
    Panel->move(Edit->mapToGlobal(QPoint(0, Edit->height())));
    Panel->show();
    const CategoryTree& tree = TreeView->categoryModel()->tree();
    // The lookup goes by caption, not by code. A caption that is not in the tree takes neither
    // branch, and the tree keeps the selection it had.
    if (const CategoryNode* shown = Edit->text().isEmpty() ? nullptr : tree.findCaption(Edit->text()))
        TreeView->selectNode(shown);
    else if (Edit->text().isEmpty())
        TreeView->expandRoot();
    TreeView->setFocus();
}

void CategoryPicker::takeSelected()
{
    const CategoryNode* node = TreeView->currentNode();
    if (!node || node->caption() == m_rootCaption)
        return;
    // The values are set, the panel hidden and the focus returned before the signal, so a receiver
    // reads the new category and may move the focus on.
    setCategory(node->caption(), node->code());
    Panel->hide();
    Edit->setFocus();
    emit picked();
}
