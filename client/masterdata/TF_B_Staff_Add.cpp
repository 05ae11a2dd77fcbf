/*
 * Edits one employee in the frame MasterEditor provides and builds the packet for Update_Staff,
 * including the name held before the change. The category list has to be filled before a row is
 * loaded, either by setCategories() from the staff list or by loadAllCategories() when the editor
 * runs on its own. The button beside the category opens the category dialog and reloads the list
 * after a save there. m_categoriesEdited records that save, so the staff list can refresh its
 * filter even if no employee was saved.
 */
#include "client/masterdata/TF_B_Staff_Add.h"

#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/TF_B_Staff_lb.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ModalRun.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QString kStaffCaption = QStringLiteral("系统提示");

// Passed to the base constructor before the editor exists, hence the static packetFields().
MasterEditorConfig staffEditor()
{
    MasterEditorConfig c;
    c.name = QStringLiteral("F_B_Staff_Add");
    c.addCaption = QStringLiteral("添加员工信息");
    c.changeCaption = QStringLiteral("修改员工信息");
    c.groupCaption = QStringLiteral("员工信息");
    c.codeLabel = QStringLiteral("员工编号：");
    c.codeField = QStringLiteral("Staff_ID");
    c.codeTable = QStringLiteral("Staff");
    c.codeColumn = QStringLiteral("Staff_ID");
    c.packet = TF_B_Staff_Add::packetFields();
    c.method = &TServerMethods1Client::Update_Staff;
    c.continueAdd = true;
    return c;
}

} // namespace

// Old_Name has the same length as Staff_Name because it carries an earlier value of that field.
QList<zd::FieldDef> TF_B_Staff_Add::packetFields()
{
    using zd::FieldType;
    return {{QStringLiteral("zt"), FieldType::Integer, 0},
            {QStringLiteral("Staff_ID"), FieldType::String, 50},
            {QStringLiteral("Staff_Name"), FieldType::String, 50},
            {QStringLiteral("Staff_zt"), FieldType::Boolean, 0},
            {QStringLiteral("Staff_LB"), FieldType::String, 50},
            {QStringLiteral("Staff_bz"), FieldType::String, 200},
            {QStringLiteral("Chain_ID"), FieldType::String, 20},
            {QStringLiteral("Chain_Name"), FieldType::String, 200},
            {QStringLiteral("Old_Name"), FieldType::String, 50}};
}

TF_B_Staff_Add::TF_B_Staff_Add(QWidget* parent)
    : MasterEditor(staffEditor(), parent), Edit2(makeControl<QLineEdit>("Edit2", this)),
      ComboBox1(makeControl<QComboBox>("ComboBox1", this)),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1", this)),
      State1(makeControl<UsableChoice>("State1", this)), Edit3(makeControl<QLineEdit>("Edit3", this))
{
    fitToField(Edit2, *CDS, QStringLiteral("Staff_Name"));
    fitToField(Edit3, *CDS, QStringLiteral("Staff_bz"));
    setNameEdit(Edit2);
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("设置员工类别"));

    addRow(QStringLiteral("员工姓名："), Edit2);
    addRow(QStringLiteral("员工类别："), ComboBox1, SpeedButton1);
    addRow(QStringLiteral("员工状态："), State1);
    addRow(QStringLiteral("备注信息："), Edit3);
    setFixedWidth(360);

    requireText(Edit1, QStringLiteral("员工编号不能为空！"), kStaffCaption);
    requireText(Edit2, QStringLiteral("员工名称不能为空！"), kStaffCaption);
    // Also catches a combo box with no current entry, whose text is empty, as after a category
    // could not be found.
    addCheck({[this] { return ComboBox1->currentText().trimmed().isEmpty(); },
              QStringLiteral("员工类别不能为空！"), kStaffCaption, ComboBox1});
    setEnterOrder({Edit2, ComboBox1, Edit3});
    connect(SpeedButton1, &QToolButton::clicked, this, &TF_B_Staff_Add::editCategories);
}

void TF_B_Staff_Add::setCategories(const QStringList& categories)
{
    ComboBox1->clear();
    ComboBox1->addItems(categories);
    // Index -1 selects nothing, which the category check then reports on saving.
    ComboBox1->setCurrentIndex(categories.isEmpty() ? -1 : 0);
}

QStringList TF_B_Staff_Add::categories() const
{
    QStringList out;
    for (int i = 0; i < ComboBox1->count(); ++i)
        out << ComboBox1->itemText(i);
    return out;
}

// Replaces the list only if the loader succeeds in full; the result tells the caller whether a
// first entry was chosen from fresh data.
bool TF_B_Staff_Add::loadAllCategories()
{
    if (!Load_Staff_LB(ComboBox1))
        return false;
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    return true;
}

void TF_B_Staff_Add::editCategories()
{
    TF_B_Staff_lb dialog(this);
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // Set before the reload, so the change is remembered even when fetching the names fails.
    m_categoriesEdited = true;
    // Text and count are taken now because the loader refills the same combo box.
    const QString shown = ComboBox1->currentText();
    const qsizetype before = ComboBox1->count();
    if (!Load_Staff_LB(ComboBox1))
        return;
    // A category just added, last in the id order, is what the operator went there for; else the
    // one shown stays.
    const int chosen = ComboBox1->count() > before ? ComboBox1->count() - 1 : ComboBox1->findText(shown);
    // With 3 names before and 4 after, index 3 is chosen. With no growth the former name is looked
    // up; if it was renamed or deleted, findText() gives -1 and the operator has to choose again
    // before saving.
    ComboBox1->setCurrentIndex(chosen);
}

// For a new employee this code does not set the old name, which then stays empty.
void TF_B_Staff_Add::loadRecord(const zd::ClientDataSet& row)
{
    Edit1->setText(row.fieldByName(u"Staff_ID").asString());
    m_oldName = row.fieldByName(u"Staff_Name").asString();
    Edit2->setText(m_oldName);
    // The lookup needs the list already filled. A stored category that is not in it leaves the box
    // empty, and the check in the constructor refuses the save until one is chosen.
    ComboBox1->setCurrentIndex(ComboBox1->findText(row.fieldByName(u"Staff_LB").asString()));
    State1->choose(row.fieldByName(u"Staff_zt").asBoolean());
    Edit3->setText(row.fieldByName(u"Staff_bz").asString());
}

void TF_B_Staff_Add::fillPacket(zd::ClientDataSet& packet) const
{
    packet.fieldByName(u"Staff_ID").setAsString(Edit1->text().trimmed());
    packet.fieldByName(u"Staff_Name").setAsString(Edit2->text().trimmed());
    packet.fieldByName(u"Staff_zt").setAsBoolean(State1->disabledChosen());
    packet.fieldByName(u"Staff_LB").setAsString(ComboBox1->currentText());
    packet.fieldByName(u"Staff_bz").setAsString(Edit3->text());
    // The branch comes from the operator's session values, not from the loaded row.
    packet.fieldByName(u"Chain_ID").setAsString(Chain_ID);
    packet.fieldByName(u"Chain_Name").setAsString(Chain_Name);
    // Changing Li to Lin sends Lin as Staff_Name and Li as Old_Name.
    packet.fieldByName(u"Old_Name").setAsString(m_oldName);
}

// The category stays chosen for the next employee.
void TF_B_Staff_Add::resetForNext()
{
    Edit2->clear();
    Edit3->clear();
    State1->choose(false);
}

QString addStaffStandAlone(QWidget* parent)
{
    TF_B_Staff_Add editor(parent);
    // There is no staff list here to hand over its categories, so they are fetched before the
    // editor is shown.
    editor.loadAllCategories();
    return runStandAlone(editor);
}
