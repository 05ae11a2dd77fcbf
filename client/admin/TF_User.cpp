/*
 * Shows the operators in a grid and opens the editor or deletes for the current row. CDS is the
 * shared state: query() fills it, the grid displays it, and modify() and remove() act on the row
 * it stands on. Adding and changing go through TF_U_User and then read the list again, while
 * deleting takes the row out of CDS directly once the server has agreed.
 */
#include "client/admin/TF_User.h"

#include "client/admin/TF_U_User.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace {

// Besides the two columns shown, modify() reads id and the six rights columns from these rows, so
// a narrower select would have to keep them.
QString listSql()
{
    return QStringLiteral("select * from Users");
}

// Compared with ==, so the match is exact and case-sensitive; modify() and remove() both stop on
// it.
const QString kAdmin = QStringLiteral("admin");

zd::GridColumn column(const QString& field, const QString& title, int width, bool readOnly)
{
    zd::GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

} // namespace

TF_User::TF_User(QWidget* parent)
    : QDialog(parent), DBGridEh1(new zd::DataGrid(this)), CDS(new zd::ClientDataSet(this)),
      BitBtn1(new QPushButton(QStringLiteral("增加"), this)),
      BitBtn2(new QPushButton(QStringLiteral("修改"), this)),
      BitBtn3(new QPushButton(QStringLiteral("删除"), this)),
      BitBtn4(new QPushButton(QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("F_User"));
    setWindowTitle(QStringLiteral("操作员设置"));
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    CDS->setObjectName(QStringLiteral("CDS"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    // The function keys are only named in the hints; Esc alone is handled (the dialog's own).
    BitBtn1->setToolTip(QStringLiteral("快捷键是：F2"));
    BitBtn2->setToolTip(QStringLiteral("快捷键是：F3"));
    BitBtn3->setToolTip(QStringLiteral("快捷键是：F4"));
    BitBtn4->setToolTip(QStringLiteral("快捷键是：Esc"));
    // In a QDialog an auto-default button reacts to Enter; without this, Enter in the grid could
    // open the editor or start a deletion.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setAutoDefault(false);

    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns({column(QStringLiteral("U_Name"), QStringLiteral("操作员名称"), 160, true),
                           column(QStringLiteral("Chain_Name"), QStringLiteral("所属分店"), 200, false)});

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(buttons);
    layout->addWidget(DBGridEh1, 1);
    resize(460, 380);

    SetDBGrid(this);
    // The result is not needed here: if the first load fails, CDS is not active, and modify() and
    // remove() return at their first check.
    query();

    connect(BitBtn1, &QPushButton::clicked, this, &TF_User::add);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_User::modify);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_User::remove);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_User::modify);
}

bool TF_User::query()
{
    return Select_SQL(listSql(), *CDS);
}

void TF_User::add()
{
    TF_U_User editor(this);
    if (zd::execModal(editor) != QDialog::Accepted)
        return;
    // Moves only after a successful reload; otherwise the old rows and the old position stay.
    if (query())
        CDS->last();
}

void TF_User::modify()
{
    if (!CDS->active() || CDS->isEmpty())
        return;
    if (CDS->fieldByName(u"U_Name").asString() == kAdmin) {
        informationBox(QStringLiteral("“admin”为系统管理员，不能修改！"));
        return;
    }
    // Copied before the editor opens, because query() replaces the rows and the current position
    // with them; locate() then needs the id to get back to the same operator.
    const QString id = CDS->fieldByName(u"id").asString();
    std::array<QString, 6> rights;
    // Read in the order of rightsGroups(), the order in which setOperator() hands the strings to
    // the tree.
    for (size_t g = 0; g < rights.size(); ++g)
        rights[g] = CDS->fieldByName(rightsGroups().at(int(g)).column).asString();

    TF_U_User editor(this);
    editor.setOperator(id, CDS->fieldByName(u"U_Name").asString(), CDS->fieldByName(u"Chain_Name").asString(),
                       rights);
    if (zd::execModal(editor) != QDialog::Accepted)
        return;
    if (query())
        CDS->locate(u"id", id);
}

void TF_User::remove()
{
    if (!CDS->active() || CDS->isEmpty())
        return;
    if (CDS->fieldByName(u"U_Name").asString() == kAdmin) {
        informationBox(QStringLiteral("admin为系统管理员不能删除！"));
        return;
    }
    if (!zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("是否要删除该操作员?")))
        return;
    // The server goes first: if the call fails, the row stays in the grid. After success it is
    // removed locally, with no new query.
    if (callServer(&TServerMethods1Client::Delete_Users, CDS->fieldByName(u"id").asString()))
        CDS->del();
}
