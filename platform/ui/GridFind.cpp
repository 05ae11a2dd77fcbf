/*
 * Builds the find dialog's widgets in the constructor and passes each search on to the grid it was
 * opened for. The column box carries the logical column number as item data, so findNext hands
 * over the chosen data without looking at titles. The dialog keeps no search position of its own;
 * text and options are read afresh on every press, so they may change between two searches.
 */
#include "platform/ui/GridFind.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zd {

GridFind::GridFind(DataGrid* grid)
    : QDialog(grid), m_grid(grid), m_text(new QLineEdit(this)), m_column(new QComboBox(this)),
      m_whole(new QCheckBox(QStringLiteral("整个单元格匹配"), this)),
      m_case(new QCheckBox(QStringLiteral("区分大小写"), this))
{
    setObjectName(QStringLiteral("GridFind"));
    setWindowTitle(QStringLiteral("查找"));
    m_text->setObjectName(QStringLiteral("Edit_Find"));
    m_column->setObjectName(QStringLiteral("Combo_Column"));
    m_whole->setObjectName(QStringLiteral("Check_Whole"));
    m_case->setObjectName(QStringLiteral("Check_Case"));

    // The data -1 stands for all columns and reaches the grid's findNext unchanged.
    m_column->addItem(QStringLiteral("所有列"), -1);
    for (int logical : grid->visibleColumns()) {
        const GridColumn& c = grid->column(logical);
        m_column->addItem(c.title.isEmpty() ? c.fieldName : c.title, logical);
    }
    // The column the operator stands on is the likely one.
    const int current = m_column->findData(grid->currentColumn());
    // Entry 0 is the all-columns choice, so only an index above 0 names a real column. This leaves
    // the box alone both when findData finds nothing (-1) and when the grid's current column is
    // itself -1, which matches entry 0.
    if (current > 0 && !grid->testOption(DataGrid::RowSelect))
        m_column->setCurrentIndex(current);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容："), m_text);
    form->addRow(QStringLiteral("查找范围："), m_column);
    auto* next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setObjectName(QStringLiteral("Btn_FindNext"));
    next->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("Btn_Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_whole);
    layout->addWidget(m_case);
    layout->addLayout(buttons);

    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool GridFind::findNext()
{
    const QString text = m_text->text();
    // Empty text ends the search quietly, without the not-found message.
    if (text.isEmpty())
        return false;
    const bool found = m_grid->findNext(text, m_column->currentData().toInt(), m_whole->isChecked(),
                                        m_case->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (!found)
        MessageBox::information(QStringLiteral("提示"), QStringLiteral("找不到“%1”！").arg(text));
    return found;
}

} // namespace zd
