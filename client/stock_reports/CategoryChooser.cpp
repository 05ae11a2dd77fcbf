/*
 * A read-only field with a button that opens a popup holding the product category tree. The
 * constructor loads the tree; openPanel() shows the popup, and OK, a double click or Enter in the
 * tree lead to choose(). With a node selected, that puts its caption in the field and its list in
 * m_inList, closes the popup and emits chosen().
 */
#include "client/stock_reports/CategoryChooser.h"

#include "client/core/CategoryView.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/StockDocument.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CategoryChooser::CategoryChooser(QWidget* parent)
    : QWidget(parent), Edit(makeControl<QLineEdit>("CategoryEdit", kAllProducts, this)),
      Button(makeControl<QToolButton>("CategoryButton", this)),
      Panel(makeControl<QFrame>("CategoryPanel", this, Qt::Popup)),
      TreeView(makeControl<CategoryTreeView>("CategoryTree", Panel)),
      OkButton(makeControl<QPushButton>("OkButton", u"确定"_s, Panel)),
      CancelButton(makeControl<QPushButton>("CancelButton", u"取消"_s, Panel))
{
    Edit->setReadOnly(true);
    Edit->setMinimumWidth(110);
    Button->setText(u">"_s);
    // Neither button answers Enter as a dialog's auto-default button; Enter in the tree reaches
    // choose() through onEnter.
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(Edit, 1);
    row->addWidget(Button);
    Panel->setFrameShape(QFrame::Box);
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->addWidget(TreeView, 1);
    panelLayout->addLayout(buttonRow({OkButton, CancelButton}));
    Panel->resize(240, 280);

    // Loaded once: the tree of the moment the window opened.
    CategoryTree tree;
    if (LoadTree_Splx(tree)) {
        TreeView->categoryModel()->setTree(tree);
        TreeView->expandRoot();
    }

    connect(Button, &QToolButton::clicked, this, &CategoryChooser::openPanel);
    connect(OkButton, &QPushButton::clicked, this, &CategoryChooser::choose);
    connect(TreeView, &QAbstractItemView::doubleClicked, this, &CategoryChooser::choose);
    connect(CancelButton, &QPushButton::clicked, Panel, &QWidget::hide);
    onEnter({TreeView}, [this] { choose(); });
}

void CategoryChooser::openPanel()
{
    // The panel is a popup window of its own, so it is placed in screen coordinates, just below
    // the field.
    Panel->move(Edit->mapToGlobal(QPoint(0, Edit->height())));
    Panel->show();
    TreeView->setFocus();
}

void CategoryChooser::choose()
{
    m_inList.clear();
    const CategoryNode* node = TreeView->currentNode();
    if (!node)
        return;
    // The first node stands for all products, so m_inList stays empty instead of listing
    // categories.
    if (node == TreeView->categoryModel()->tree().first()) {
        Edit->setText(kAllProducts);
    } else {
        Edit->setText(node->caption());
        m_inList = categoryInList(node);
    }
    // Closed before the signal, so whatever chosen() starts does not run under an open popup.
    Panel->hide();
    emit chosen();
}
