/*
 * Edits the staff categories in a grid over a local data set and sends them to the server on save.
 * Adding, changing and deleting alter only that data set, though deleting first asks the server
 * whether employees still use the category. The names as loaded are kept by id, since an edited
 * row no longer shows the name the employees are stored under. A successful save closes the dialog
 * as accepted, which is what the staff editor waits for before it reloads its own list.
 */
#include "client/masterdata/TF_B_Staff_lb.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"

#include <QPushButton>
#include <QVBoxLayout>

// The id order matters to the staff editor, which takes the last name as the newest when the list
// has grown.
QString TF_B_Staff_lb::categoriesSql()
{
    return QStringLiteral("select id,Staff_LB from Staff_LB order by id");
}

TF_B_Staff_lb::TF_B_Staff_lb(QWidget* parent)
    : QDialog(parent), DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1", this)),
      CDS(makeControl<zd::ClientDataSet>("CDS", this)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("添加"), this)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("修改"), this)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", QStringLiteral("删除"), this)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", QStringLiteral("保存"), this)),
      BitBtn5(makeControl<QPushButton>("BitBtn5", QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("F_B_Staff_lb"));
    setWindowTitle(QStringLiteral("员工类别设置"));
    DBGridEh1->setDataSet(CDS);
    zd::GridColumn name;
    name.fieldName = QStringLiteral("Staff_LB");
    name.title = QStringLiteral("类别名称");
    name.width = 220;
    DBGridEh1->setColumns({name});
    DBGridEh1->applyStandardLook();
    DBGridEh1->setOption(zd::DataGrid::Editing);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5}));
    resize(320, 360);

    connect(BitBtn1, &QPushButton::clicked, this, &TF_B_Staff_lb::addCategory);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_B_Staff_lb::editCategory);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_B_Staff_lb::deleteCategory);
    connect(BitBtn4, &QPushButton::clicked, this, &TF_B_Staff_lb::save);
    connect(BitBtn5, &QPushButton::clicked, this, &TF_B_Staff_lb::reject);
    // If loading fails and the data set is not active, the add, change and delete handlers return
    // at once.
    load();
}

bool TF_B_Staff_lb::load()
{
    if (!Select_SQL(categoriesSql(), *CDS))
        return false;
    // Cleared only after a successful query, so the names match the rows now held.
    m_loadedNames.clear();
    for (int r = 0; r < CDS->recordCount(); ++r)
        m_loadedNames.insert(CDS->record(r).asInteger(u"id"), CDS->record(r).asString(u"Staff_LB"));
    return true;
}

// Does nothing unless a row is being edited or inserted, so callers need not check the state
// first.
void TF_B_Staff_lb::postPending()
{
    if (CDS->state() == zd::ClientDataSet::State::Edit || CDS->state() == zd::ClientDataSet::State::Insert)
        CDS->post();
}

void TF_B_Staff_lb::addCategory()
{
    if (!CDS->active())
        return;
    // Finishes the row in progress before another one is appended.
    postPending();
    CDS->append();
    DBGridEh1->setFocus();
}

void TF_B_Staff_lb::editCategory()
{
    if (!CDS->active() || CDS->isEmpty())
        return;
    CDS->edit();
    DBGridEh1->setFocus();
}

bool TF_B_Staff_lb::deleteCategory()
{
    if (!CDS->active() || CDS->isEmpty())
        return false;
    // A row added since the load has no employees.
    const bool inserted = CDS->updateStatus() == zd::ClientDataSet::UpdateStatus::Inserted ||
                          CDS->state() == zd::ClientDataSet::State::Insert;
    if (!inserted) {
        // A category loaded as A and retyped as B is still looked up as A, the name the employees
        // carry on the server.
        const QString name = m_loadedNames.value(CDS->fieldByName(u"id").asInteger());
        const std::optional<qint64> uses =
            queryInteger(QStringLiteral("select count(*) from Staff where Staff_Lb=") + QuotedStr(name));
        // Without an answer the category is kept, because its use is unknown.
        if (!uses)
            return false;
        if (*uses > 0) {
            zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("该类别有员工在使用，不能删除！"),
                                 zd::MessageBox::Icon::Information);
            return false;
        }
    }
    // Removes the row locally; the server learns of it through save().
    CDS->del();
    return true;
}

bool TF_B_Staff_lb::save()
{
    // Brings the row still being typed into the data set before the packet is built. If the call
    // then fails, the dialog stays open with the edits in place.
    postPending();
    if (!callServer(&TServerMethods1Client::Update_Staff_Lb, Variant(CDS->toPacket(true).toCbor())))
        return false;
    accept();
    return true;
}

// Serves the exit button and also Esc, which QDialog routes here.
void TF_B_Staff_lb::reject()
{
    try {
        postPending();
    } catch (const std::exception&) {
        // The dialog closes without saving whatever the pending edit holds.
    }
    QDialog::reject();
}
