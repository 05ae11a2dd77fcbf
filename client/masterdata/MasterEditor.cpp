/*
 * Runs the add and change dialog shared by the master-data editors. A subclass's constructor adds
 * rows, checks and the Enter order; then startNew or beginChange sets the mode, which save reads
 * through isNew. Saving runs the checks, rebuilds the one-row packet in CDS and passes it to send.
 * Each success raises the saved count, and the dialog then closes or is made ready for another new
 * record.
 */
#include "client/masterdata/MasterEditor.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

UsableChoice::UsableChoice(QWidget* parent)
    : QWidget(parent), RadioButton1(makeControl<QRadioButton>("RadioButton1", QStringLiteral("可用"), this)),
      RadioButton2(makeControl<QRadioButton>("RadioButton2", QStringLiteral("禁用"), this))
{
    auto* group = new QButtonGroup(this);
    group->addButton(RadioButton1);
    group->addButton(RadioButton2);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(RadioButton1);
    row->addWidget(RadioButton2);
    row->addStretch();
    // Focused as a field, the pair hands the focus to its chosen button; Enter there, which a
    // radio button leaves alone, comes back to the pair.
    for (QRadioButton* b : {RadioButton1, RadioButton2})
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            if (on)
                setFocusProxy(b);
        });
    // Chosen after the connections are made, so the toggled signal already sets the focus proxy
    // for the default button.
    choose(false);
}

bool UsableChoice::disabledChosen() const
{
    return RadioButton2->isChecked();
}

void UsableChoice::choose(bool disabled)
{
    (disabled ? RadioButton2 : RadioButton1)->setChecked(true);
}

// The controls are declared before m_config, so they are built from the parameter before it is
// moved away. The constructor's body must read m_config, as the parameter has given up its
// contents by then.
MasterEditor::MasterEditor(MasterEditorConfig config, QWidget* parent)
    : QDialog(parent), GroupBox1(makeControl<QGroupBox>("GroupBox1", config.groupCaption, this)),
      Edit1(makeControl<QLineEdit>("Edit1", this)),
      CheckBox1(config.continueAdd
                    ? makeControl<QCheckBox>("CheckBox1", QStringLiteral("保存后继续添加"), this)
                    : nullptr),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存(F5)"), this)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出(Esc)"), this)),
      CDS(makeControl<zd::ClientDataSet>("CDS", this)), m_config(std::move(config))
{
    setObjectName(m_config.name);
    setWindowTitle(m_config.addCaption);
    // The field definitions must be in place before the dataset is created, and the dataset before
    // the code edit is fitted to its field.
    CDS->setFieldDefs(m_config.packet);
    CDS->createDataSet();
    fitToField(Edit1, *CDS, m_config.codeField);
    // Enter belongs to the fields' own order; no button takes it.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    if (CheckBox1)
        CheckBox1->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(GroupBox1);
    addRow(m_config.codeLabel, Edit1);
    // Added last in the constructor: addGroup relies on the button row being the final item of the
    // outer layout.
    addButtonRow();

    connect(BitBtn1, &QPushButton::clicked, this, &MasterEditor::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void MasterEditor::addButtonRow()
{
    auto* buttons = new QHBoxLayout;
    if (CheckBox1)
        buttons->addWidget(CheckBox1);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

QGridLayout* MasterEditor::rowsOf(QGroupBox* group)
{
    // The group's grid is made on first use and found again on later calls. Column 1, the field,
    // takes the spare width.
    if (auto* rows = qobject_cast<QGridLayout*>(group->layout()))
        return rows;
    auto* rows = new QGridLayout(group);
    rows->setColumnStretch(1, 1);
    rows->setHorizontalSpacing(6);
    return rows;
}

void MasterEditor::addRow(const QString& label, QWidget* field, QWidget* unit, QGroupBox* group)
{
    QGridLayout* rows = rowsOf(group ? group : GroupBox1);
    // An empty grid already reports one row, just as a grid with one filled row does. The cell at
    // row 0, column 1 tells them apart: empty gives row 0, filled gives row 1, and after that the
    // row count is the next free row.
    const int row = rows->rowCount() == 1 && !rows->itemAtPosition(0, 1) ? 0 : rows->rowCount();
    auto* caption = new QLabel(label, field->parentWidget());
    caption->setBuddy(field);
    rows->addWidget(caption, row, 0);
    rows->addWidget(field, row, 1);
    if (unit)
        rows->addWidget(unit, row, 2);
}

QGroupBox* MasterEditor::addGroup(const char* name, const QString& caption)
{
    auto* group = makeControl<QGroupBox>(name, caption, this);
    auto* outer = static_cast<QVBoxLayout*>(layout());
    // Above the button row, which is the last item.
    outer->insertWidget(outer->count() - 1, group);
    return group;
}

void MasterEditor::setEnterOrder(const QList<QWidget*>& fields)
{
    QList<QWidget*> order{Edit1};
    order << fields;
    // Without the button in the list the order ends at the last field; with it, Enter there moves
    // to the button first.
    if (!m_config.enterOnLastSaves)
        order << BitBtn1;
    setWindowKeys(this, order, [this] { save(); });
}

void MasterEditor::addCheck(const EditorCheck& check)
{
    m_checks << check;
}

void MasterEditor::requireText(QLineEdit* edit, const QString& message, const QString& caption)
{
    // The text is read when save runs, not now, so the edit must live as long as the dialog.
    // Spaces alone count as empty.
    addCheck({[edit] { return edit->text().trimmed().isEmpty(); }, message, caption, edit});
}

void MasterEditor::startNew()
{
    setWindowTitle(m_config.addCaption);
    m_changing = false;
    Edit1->setEnabled(true);
    Edit1->setText(proposeCode());
}

void MasterEditor::beginChange(const zd::ClientDataSet& row)
{
    setWindowTitle(m_config.changeCaption);
    // The fields are loaded before the mode is switched: on a fresh editor isNew still answers
    // true inside loadRecord.
    loadRecord(row);
    m_changing = true;
    Edit1->setEnabled(!m_config.codeFixedOnChange);
    if (CheckBox1) {
        CheckBox1->setChecked(false);
        CheckBox1->hide();
    }
}

bool MasterEditor::isNew() const
{
    return !m_changing;
}

QString MasterEditor::proposeCode() const
{
    if (m_config.codeTable.isEmpty())
        return QString();
    return AutoID(m_config.codeTable, m_config.codeColumn);
}

bool MasterEditor::save()
{
    for (const EditorCheck& check : std::as_const(m_checks)) {
        if (!check.fails())
            continue;
        zd::MessageBox::show(check.caption, check.message, zd::MessageBox::Icon::Information);
        if (check.focus)
            check.focus->setFocus();
        return false;
    }
    const bool isNewRecord = isNew();
    // Emptied on each save, so a retry after a refusal or the next new record again sends a single
    // row.
    CDS->emptyDataSet();
    CDS->append();
    // The base sets zt itself, which is why fillPacket leaves it out.
    CDS->fieldByName(u"zt").setAsInteger(isNewRecord ? 0 : 1);
    fillPacket(*CDS);
    // The row is posted before send, which packs the whole dataset.
    CDS->post();
    if (!send())
        return false;
    // Counted before the branch below, so records saved while the dialog stays open count too.
    ++m_saved;
    if (isNewRecord && CheckBox1 && CheckBox1->isChecked()) {
        resetForNext();
        // The code is proposed after the server stored the last record, so the proposal can take
        // that record into account.
        Edit1->setText(proposeCode());
        Edit1->setFocus();
        return true;
    }
    accept();
    return true;
}

bool MasterEditor::send()
{
    // An editor that keeps this version must set the method in its config, which is null by
    // default. An override must return false on failure, because save counts a record and closes
    // on true.
    return callServer(m_config.method, datasetVariant(*CDS));
}

QString runStandAlone(MasterEditor& editor)
{
    editor.startNew();
    if (editor.CheckBox1) {
        // Hiding the box is not enough: a ticked one would keep the dialog open after saving,
        // while unticked the first successful save ends it.
        editor.CheckBox1->setChecked(false);
        editor.CheckBox1->hide();
    }
    // An editor that named no field through setNameEdit gives an empty result even when its record
    // was saved.
    if (zd::execModal(editor) != QDialog::Accepted || !editor.nameEdit())
        return QString();
    return editor.nameEdit()->text().trimmed();
}
