/*
 * Builds a master-data list window from a configuration and runs its commands. Each listing goes
 * through load, which remembers the SQL text, so refresh can repeat a search or a category alike.
 * Adding and changing make the editor through the configured factory, run it modally and reload
 * only when it saved something; deleting works on the current row of CDS and drops it without a
 * reload. The constructor fills the category tree and runs the first query at its end, when the
 * handlers are connected.
 */
#include "client/masterdata/MasterList.h"

#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/CategoryPanel.h"
#include "client/masterdata/MasterEditor.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

using zd::MessageBox;

namespace {

// A shortcut of 0 leaves the action without a key of its own, while the tooltip still names the
// key text given.
QAction* toolAction(QWidget* owner, const char* name, const char* text, const char* key, int shortcut)
{
    auto* action = makeControl<QAction>(name, QString::fromUtf8(text), owner);
    action->setToolTip(QStringLiteral("快捷键是：") + QString::fromLatin1(key));
    if (shortcut)
        action->setShortcut(QKeySequence(shortcut));
    // The window previews its keys, whatever control has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    // An action's shortcut works through the widgets the action belongs to, so it is added to the
    // window itself and not just to the tool bar.
    owner->addAction(action);
    return action;
}

} // namespace

// The initialisers read config, and it is moved into m_config last; this holds because the class
// declares m_config after the controls. The body has to use m_config, as config has been moved
// from by then. CheckBox1 and Panel1 stay null when their setting is empty, so each later use
// tests them.
MasterList::MasterList(MasterListConfig config, QWidget* parent)
    : QDialog(parent), ToolBar1(makeControl<QToolBar>("ToolBar1", this)),
      ToolButton1(toolAction(this, "ToolButton1", "增加", "F2", Qt::Key_F2)),
      ToolButton2(toolAction(this, "ToolButton2", "修改", "F3", Qt::Key_F3)),
      ToolButton3(toolAction(this, "ToolButton3", "删除", "F4", Qt::Key_F4)),
      ToolButton4(toolAction(this, "ToolButton4", "打印", "F5", Qt::Key_F5)),
      ToolButton5(toolAction(this, "ToolButton5", "导出", "F6", Qt::Key_F6)),
      ToolButton6(toolAction(this, "ToolButton6", "导入", "F7", config.import ? int(Qt::Key_F7) : 0)),
      // Esc is the dialog's own key.
      ToolButton7(toolAction(this, "ToolButton7", "退出", "Esc", 0)),
      Label1(makeControl<QLabel>("Label1", config.searchLabel, this)),
      Edit1(makeControl<QLineEdit>("Edit1", this)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("查询"), this)),
      CheckBox1(config.disabledColumn.isEmpty()
                    ? nullptr
                    : makeControl<QCheckBox>("CheckBox1", config.disabledBoxCaption, this)),
      Panel1(config.category.table.isEmpty() ? nullptr : new CategoryPanel(config.category.table, this)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1", this)),
      CDS(makeControl<zd::ClientDataSet>("CDS", this)), PopupMenu1(makeControl<QMenu>("PopupMenu1", this)),
      StatusBar1(makeControl<QStatusBar>("StatusBar1", this)), m_config(std::move(config))
{
    setObjectName(m_config.name);
    setWindowTitle(m_config.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->setMovable(false);
    const QList<QAction*> commands = {ToolButton1, ToolButton2, ToolButton3, ToolButton4,
                                      ToolButton5, ToolButton6, ToolButton7};
    // The tool bar and the pop-up menu share the same action objects, so hiding ToolButton6 below
    // takes the import out of both.
    for (QAction* a : commands) {
        ToolBar1->addAction(a);
        PopupMenu1->addAction(a);
    }
    ToolButton6->setVisible(m_config.import);

    Edit1->setToolTip(m_config.searchHint);
    Edit1->setPlaceholderText(m_config.searchHint);
    // Enter in Edit1 already runs query through returnPressed; as an auto-default button of the
    // dialog, this one would be clicked by the same key and run it a second time.
    BitBtn1->setAutoDefault(false);
    auto* search = new QHBoxLayout;
    search->setContentsMargins(6, 2, 6, 2);
    search->addWidget(Label1);
    search->addWidget(Edit1);
    search->addWidget(BitBtn1);
    if (CheckBox1)
        search->addWidget(CheckBox1);
    search->addStretch();
    // Without search columns the controls are hidden but still exist, so query can read Edit1 in
    // every window. CheckBox1 is not in this group and stays visible.
    const bool searchable = !m_config.searchColumns.isEmpty();
    for (QWidget* w :
         {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(BitBtn1)})
        w->setVisible(searchable);
    Edit1->setMinimumWidth(220);

    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns(m_config.columns);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->addWidget(makeControl<QLabel>("StatusText", m_config.statusText, StatusBar1), 1);

    // The grid fills the window alone or shares it with the category tree in a splitter, where the
    // grid takes the extra width.
    QWidget* body = DBGridEh1;
    if (Panel1) {
        auto* split = makeControl<QSplitter>("Splitter1", Qt::Horizontal, this);
        split->addWidget(Panel1);
        split->addWidget(DBGridEh1);
        split->setStretchFactor(1, 1);
        split->setSizes({200, 800});
        body = split;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addLayout(search);
    layout->addWidget(body, 1);
    layout->addWidget(StatusBar1);
    // The size it returns to from maximised.
    resize(1000, 640);
    setWindowState(windowState() | Qt::WindowMaximized);

    SetDBGrid(this);
    // Restored after the grid has its configured columns; done saves the layout again on closing.
    zd::GridLayout::restoreWindow(*this);

    connect(ToolButton1, &QAction::triggered, this, &MasterList::add);
    connect(ToolButton2, &QAction::triggered, this, &MasterList::change);
    // A pointer to a virtual member is resolved when it is called, so a derived window's own
    // remove runs here, and likewise its importRecords below.
    connect(ToolButton3, &QAction::triggered, this, &MasterList::remove);
    connect(ToolButton4, &QAction::triggered, this, &MasterList::print);
    connect(ToolButton5, &QAction::triggered, this, &MasterList::exportGrid);
    connect(ToolButton6, &QAction::triggered, this, &MasterList::importRecords);
    connect(ToolButton7, &QAction::triggered, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &MasterList::query);
    connect(Edit1, &QLineEdit::returnPressed, this, &MasterList::query);
    // Repeating m_lastSql through refresh would not do here, since that text was built with the
    // box's old state. A category listing gives way to the search listing.
    if (CheckBox1)
        connect(CheckBox1, &QCheckBox::toggled, this, &MasterList::query);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &MasterList::change);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGridEh1->mapToGlobal(at)); });
    // Connected before load, so that a selection made while the tree fills reaches queryCategory.
    // A null node leaves the list as it stands.
    if (Panel1) {
        connect(Panel1, &CategoryPanel::categorySelected, this, [this](const CategoryNode* node) {
            if (node)
                queryCategory(node);
        });
        Panel1->load();
    }
    // This runs inside the base constructor, where filterConditions is still MasterList's own
    // version, which adds nothing to the first listing.
    if (m_config.queryOnOpen)
        query();
}

const CategoryTree& MasterList::categoryTree() const
{
    // One static empty tree stands in for the missing panel, so the caller gets a valid reference
    // without asking for Panel1.
    static const CategoryTree none;
    return Panel1 ? Panel1->tree() : none;
}

// The conditions are joined flat with "and", so one that contains an "or" must bring its own
// parentheses, and baseQuery must end before any where or order clause. With the fixed condition
// Card_Name<>'', the disabled column Card_zt and the box unticked, the text ends in: where
// Card_Name<>'' and Card_zt=0.
QString MasterList::listSql(const QStringList& conditions) const
{
    QStringList all = m_config.fixedConditions;
    if (CheckBox1 && !CheckBox1->isChecked())
        all << m_config.disabledColumn + QStringLiteral("=0");
    all << conditions;
    if (all.isEmpty())
        return m_config.baseQuery;
    return m_config.baseQuery + QStringLiteral(" where ") + all.join(QStringLiteral(" and "));
}

// The text is kept before it runs, so a query that failed is also the one that refresh repeats.
// Callers move the cursor only when the result is true.
bool MasterList::load(const QString& sql)
{
    m_lastSql = sql;
    return Select_SQL(sql, *CDS);
}

bool MasterList::query()
{
    QStringList conditions;
    // Blank text adds no condition, so an empty box lists whatever the other conditions allow.
    const QString text = Edit1->text().trimmed();
    if (!m_config.searchColumns.isEmpty() && !text.isEmpty())
        conditions << containsCondition(m_config.searchColumns, text);
    conditions << filterConditions();
    return load(listSql(conditions));
}

bool MasterList::queryCategory(const CategoryNode* node)
{
    if (!node)
        return false;
    // The root adds no category condition, so items whose category is blank or not in the tree are
    // listed too. The window's filterConditions are left out for every node.
    if (node->code() == CategoryTree::kRootCode)
        return load(listSql({}));
    return load(
        listSql({m_config.category.itemColumn + QStringLiteral(" in (") + categoryInList(node) + u')'}));
}

bool MasterList::refresh()
{
    // m_lastSql is empty until the first load, as in a window that does not query on open.
    return m_lastSql.isEmpty() ? query() : load(m_lastSql);
}

// The caller owns the editor. The hourglass covers only its construction, because the guard ends
// on return, before the modal run starts.
MasterEditor* MasterList::createEditor()
{
    if (!m_config.editor)
        return nullptr;
    zd::HourglassGuard hourglass;
    return m_config.editor(*this);
}

void MasterList::add()
{
    // The editor has to outlive its modal run, since savedCount is read after it has closed.
    const std::unique_ptr<MasterEditor> editor(createEditor());
    if (!editor)
        return;
    editor->startNew();
    zd::execModal(*editor);
    if (editor->savedCount() > 0 && refresh())
        CDS->last();
}

void MasterList::change()
{
    if (!CDS->active() || CDS->isEmpty())
        return;
    // Read before the refresh, which replaces the rows of CDS and loses the current position.
    const QString key = CDS->fieldByName(m_config.keyField).asString();
    const std::unique_ptr<MasterEditor> editor(createEditor());
    if (!editor)
        return;
    editor->beginChange(*CDS);
    zd::execModal(*editor);
    // Where a change may give the record a new code, the row is found by that.
    const QString found = editor->config().codeFixedOnChange ? key : editor->Edit1->text().trimmed();
    if (editor->savedCount() > 0 && refresh())
        CDS->locate(m_config.keyField, found);
}

void MasterList::remove()
{
    const ListDeletion& deletion = m_config.deletion;
    if (!CDS->active() || CDS->isEmpty() || !deletion.statements)
        return;
    if (!MessageBox::confirm(QStringLiteral("系统提示"), deletion.question))
        return;
    for (const UseCheck& check : deletion.useChecks) {
        const std::optional<qint64> uses = queryInteger(check.countSql(*CDS));
        // Without a count it is not known whether the row is in use, so a failed query stops the
        // delete.
        if (!uses)
            return;
        if (*uses > 0) {
            MessageBox::show(QStringLiteral("系统提示"), check.message, MessageBox::Icon::Information);
            return;
        }
    }
    // Built before the statements run, while the record it describes still exists.
    const QString logLine = deletion.logLine ? deletion.logLine(*CDS) : QString();
    // A failed delete writes no log line and leaves the row in the grid.
    if (!Exec_SQL(deletion.statements(*CDS)))
        return;
    if (!logLine.isEmpty())
        InsertRz(logLine);
    CDS->del();
}

void MasterList::print()
{
    PrintGrid(DBGridEh1, m_config.printTitle);
}

void MasterList::exportGrid()
{
    SaveExcel(DBGridEh1);
}

// Accepting, Esc and closing the window all end here, so the layout is saved on each of these ways
// out, before the base class hides the dialog.
void MasterList::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}

// Only title is read as UTF-8; field and format are Latin-1, so Chinese text belongs in title
// alone. A null format keeps the column's default.
zd::GridColumn listColumn(const char* field, const char* title, int width, const char* format)
{
    zd::GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    if (format)
        c.displayFormat = QString::fromLatin1(format);
    return c;
}

// Works on its own copy, so the caller's list stays unchanged. With 12 rows the label stands under
// the first column and 12 under the second; a single column gets only the label, and an empty list
// comes back empty.
QList<zd::GridColumn> countedColumns(QList<zd::GridColumn> columns)
{
    if (columns.size() > 0) {
        columns[0].footerKind = zd::FooterKind::Text;
        columns[0].footerText = QStringLiteral("记录数：");
    }
    if (columns.size() > 1)
        columns[1].footerKind = zd::FooterKind::Count;
    return columns;
}
