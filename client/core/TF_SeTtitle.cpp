/*
 * Lets the operator tick which columns of a grid are shown. The constructor fills the list from
 * the grid, each item carrying its column's logical index, and save() writes the ticks back
 * through that index. SeTtitle() is the way in: it checks the right and runs the dialog modally.
 */
#include "client/core/TF_SeTtitle.h"

#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TF_SeTtitle::TF_SeTtitle(zd::DataGrid* grid, QWidget* parent)
    : QDialog(parent), CheckListBox1(new QListWidget(this)),
      BitBtn1(new QPushButton(QStringLiteral("保存"), this)),
      BitBtn2(new QPushButton(QStringLiteral("退出"), this)), m_grid(grid)
{
    setObjectName(QStringLiteral("F_SeTtitle"));
    setWindowTitle(QStringLiteral("设置显示列"));
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* caption = new QLabel(QStringLiteral("设置下列要显示的列"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    auto* note = new QLabel(
        QStringLiteral("把要显示的列选\n中，系统每次进\n入的时候会自动\n隐藏掉未选中的\n列。"), this);
    note->setObjectName(QStringLiteral("Label2"));
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    if (grid) {
        for (int logical : grid->displayOrder()) {
            const zd::GridColumn& c = grid->column(logical);
            // A column without a title is listed by its field name, so no row is blank.
            auto* item = new QListWidgetItem(c.title.isEmpty() ? c.fieldName : c.title, CheckListBox1);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(grid->isColumnVisible(logical) ? Qt::Checked : Qt::Unchecked);
            // List rows follow the display order, which can differ from the logical one: for a
            // grid shown as 2, 0, 1 the first row holds 2. Without the stored index save() would
            // switch the wrong columns.
            item->setData(Qt::UserRole, logical);
        }
    }

    auto* left = new QVBoxLayout;
    left->addWidget(caption);
    left->addWidget(CheckListBox1);
    auto* right = new QVBoxLayout;
    right->addWidget(note);
    right->addStretch();
    right->addWidget(BitBtn1);
    right->addWidget(BitBtn2);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    resize(300, 360);

    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_SeTtitle::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {}, [this] { save(); });
}

void TF_SeTtitle::save()
{
    // The guarded pointer becomes null if the grid is destroyed while the dialog is open; the
    // ticks are then dropped and the dialog still closes as accepted.
    if (m_grid) {
        for (int i = 0; i < CheckListBox1->count(); ++i) {
            const QListWidgetItem* item = CheckListBox1->item(i);
            m_grid->setColumnVisible(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
        }
    }
    accept();
}

bool SeTtitle(zd::DataGrid* grid)
{
    // Without a grid the function returns before the right is checked.
    if (!grid || !CheckRight(Rights::System, 8))
        return false;
    TF_SeTtitle dialog(grid, grid->window());
    return zd::execModal(dialog) == QDialog::Accepted;
}
