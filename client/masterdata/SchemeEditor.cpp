/*
 * Shows one item and its stored rules in a dialog, lets the user choose between one rule for every
 * target and a rule per row, and sends the result to the server method set in the configuration.
 * prepare has to run between construction and display, since it stores the item whose price the
 * type change, the row dialog and the save all use. Changes stay in the controls and in CDS_Rows
 * until save packs them with a one-row header. A refused value or a failed call leaves the dialog
 * open.
 */
#include "client/masterdata/SchemeEditor.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/SchemeRowDialog.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The table name comes from the configuration and goes in bare, while the code passes through
// QuotedStr. With categoryTable "Services_Lb" and code 01 the text ends in "from Services_Lb where
// Child_Num='01'".
QString categoryCaptionSql(const SchemeItemKind& kind, const QString& code)
{
    return QStringLiteral("select NoteName from ") + kind.categoryTable +
           QStringLiteral(" where Child_Num=") + QuotedStr(code);
}

// The result points into config.kinds, so it is good only while that list stays unchanged. It is
// null when no kind has this zt.
const SchemeItemKind* kindOf(const SchemeConfig& config, int zt)
{
    // The loop variable has to be a reference: the address of a copy would dangle after the
    // return.
    for (const SchemeItemKind& k : config.kinds)
        if (k.zt == zt)
            return &k;
    return nullptr;
}

} // namespace

// Controls that a scheme does not use stay null, and the later code tests those pointers instead
// of asking the configuration again. The configuration is kept by reference, so it must outlive
// the dialog.
SchemeEditor::SchemeEditor(const SchemeConfig& config, QWidget* parent)
    : QDialog(parent), GroupBox1(makeControl<QGroupBox>("GroupBox1")), Label1(makeControl<QLabel>("Label1")),
      Edit1(makeControl<QLineEdit>("Edit1")), Label2(makeControl<QLabel>("Label2")),
      Edit2(makeControl<QLineEdit>("Edit2")), Edit3(makeControl<QLineEdit>("Edit3")),
      GroupBox2(makeControl<QGroupBox>("GroupBox2")),
      RadioButton1(makeControl<QRadioButton>("RadioButton1", config.unifiedCaption)),
      RadioButton2(makeControl<QRadioButton>("RadioButton2", config.perTargetCaption)),
      PageControl1(makeControl<QStackedWidget>("PageControl1")),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit4(makeControl<zd::NumberEdit>("Edit4", 3)),
      Label_Unit(makeControl<QLabel>("Label_Unit")), Label_Hint(makeControl<QLabel>("Label_Hint")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      BitBtn3(makeControl<QPushButton>("BitBtn3", QStringLiteral("方案设置"))),
      ComboBox2(config.promotions ? makeControl<QComboBox>("ComboBox2") : nullptr),
      CheckBox2(config.promotions ? nullptr : makeControl<QCheckBox>("CheckBox2")),
      CheckBox1(config.validity ? makeControl<QCheckBox>("CheckBox1", QStringLiteral("促销方案有效期"))
                                : nullptr),
      DateEdit1(config.validity ? makeControl<QDateEdit>("DateEdit1") : nullptr),
      DateEdit2(config.validity ? makeControl<QDateEdit>("DateEdit2") : nullptr),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存(F5)"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出(Esc)"))),
      CDS_Dj(new zd::ClientDataSet(this)), CDS_Rows(new zd::ClientDataSet(this)), m_config(config)
{
    setObjectName(config.editorName);
    setWindowTitle(config.editorCaption);
    CDS_Rows->setObjectName(config.promotions ? QStringLiteral("CDS_Yhfa") : QStringLiteral("CDS_Tcfa"));
    CDS_Rows->setFieldDefs(config.rowFields);
    CDS_Rows->createDataSet();
    CDS_Dj->setObjectName(QStringLiteral("CDS_Dj"));
    // The item is only shown here; without focus these boxes are also skipped by the Tab key.
    for (QLineEdit* shown : {Edit1, Edit2, Edit3}) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::NoFocus);
    }
    ComboBox1->addItems(config.typeCaptions);
    // A minus sign is accepted only where the factor has no upper limit of 1.
    if (!config.factorAtMostOne)
        Edit4->allowNegative();

    auto* item = new QGridLayout(GroupBox1);
    item->addWidget(Label1, 0, 0);
    item->addWidget(Edit1, 0, 1);
    item->addWidget(Label2, 1, 0);
    item->addWidget(Edit2, 1, 1);
    item->addWidget(new QLabel(QStringLiteral("售    价：")), 2, 0);
    item->addWidget(Edit3, 2, 1);

    auto* unified = new QWidget;
    auto* unifiedGrid = new QGridLayout(unified);
    unifiedGrid->addWidget(new QLabel(config.typeLabel), 0, 0);
    unifiedGrid->addWidget(ComboBox1, 0, 1);
    unifiedGrid->addWidget(Edit4, 0, 2);
    unifiedGrid->addWidget(Label_Unit, 0, 3);
    unifiedGrid->addWidget(Label_Hint, 1, 0, 1, 4);
    unifiedGrid->setRowStretch(2, 1);
    auto* perTarget = new QWidget;
    auto* perTargetBox = new QVBoxLayout(perTarget);
    perTargetBox->setContentsMargins(0, 0, 0, 0);
    DBGridEh1->setDataSet(CDS_Rows);
    DBGridEh1->setColumns(config.rowColumns);
    perTargetBox->addWidget(DBGridEh1, 1);
    perTargetBox->addLayout(buttonRow({BitBtn3}));
    // The order of the pages matters: showChoice selects the unified page as 0 and the per-target
    // page as 1.
    PageControl1->addWidget(unified);
    PageControl1->addWidget(perTarget);

    auto* settings = new QVBoxLayout(GroupBox2);
    auto* choice = new QHBoxLayout;
    choice->addWidget(RadioButton1);
    choice->addWidget(RadioButton2);
    choice->addStretch(1);
    settings->addLayout(choice);
    settings->addWidget(PageControl1, 1);
    // Exactly one of ComboBox2 and CheckBox2 exists, so a null ComboBox2 means that the scope is
    // the check box.
    if (ComboBox2) {
        auto* scope = new QHBoxLayout;
        scope->addWidget(new QLabel(QStringLiteral("保存方式：")));
        scope->addWidget(ComboBox2, 1);
        settings->addLayout(scope);
    } else {
        settings->addWidget(CheckBox2);
    }
    if (CheckBox1) {
        auto* dates = new QHBoxLayout;
        dates->addWidget(CheckBox1);
        for (QDateEdit* picker : {DateEdit1, DateEdit2}) {
            picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
            picker->setCalendarPopup(true);
            picker->setDate(QDate::currentDate());
            // The pickers start disabled to match the unticked box; its toggled signal enables
            // them, also when prepare ticks it from code.
            picker->setEnabled(false);
        }
        dates->addWidget(DateEdit1);
        dates->addWidget(new QLabel(QStringLiteral("至")));
        dates->addWidget(DateEdit2);
        dates->addStretch(1);
        settings->addLayout(dates);
        connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
            DateEdit1->setEnabled(on);
            DateEdit2->setEnabled(on);
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2, 1);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    resize(560, 480);
    SetDBGrid(this);

    // One connection covers both buttons: radio buttons under the same parent exclude each other,
    // so checking RadioButton2 unchecks RadioButton1, which emits toggled.
    connect(RadioButton1, &QRadioButton::toggled, this, &SchemeEditor::showChoice);
    // activated reports user choices only, so the setCurrentIndex call inside unifiedTypeChanged
    // does not run the slot again.
    connect(ComboBox1, &QComboBox::activated, this, &SchemeEditor::unifiedTypeChanged);
    connect(BitBtn3, &QPushButton::clicked, this, &SchemeEditor::editRow);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &SchemeEditor::editRow);
    connect(BitBtn1, &QPushButton::clicked, this, &SchemeEditor::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {ComboBox1, Edit4}, [this] { save(); });
    RadioButton1->setChecked(true);
    // Type 0 hides the value box and its unit and leaves the text alone, so this works before an
    // item has been set.
    unifiedTypeChanged(0);
}

void SchemeEditor::showChoice()
{
    PageControl1->setCurrentIndex(RadioButton1->isChecked() ? 0 : 1);
}

// Serves both the user's choice and prepare. Where typeChangeSetsValue is on, it overwrites the
// typed value: type 1 puts in 1, and type 2 puts in the item price, for example 80 for an item
// sold at 80.
void SchemeEditor::unifiedTypeChanged(int type)
{
    ComboBox1->setCurrentIndex(type);
    Label_Hint->setText(m_config.hints.value(type));
    // Only these two types take a number. For type 0 the box is hidden but keeps its text, which
    // save still hands to outcome.
    const bool valued = type == 1 || type == 2;
    Edit4->setVisible(valued);
    Label_Unit->setVisible(valued);
    Label_Unit->setText(m_config.units.value(type));
    if (m_config.typeChangeSetsValue && type == 1)
        Edit4->setText(QStringLiteral("1"));
    else if (m_config.typeChangeSetsValue && type == 2)
        Edit4->setText(m_item.price.toString());
}

// Needs an item whose zt is among the configured kinds and a details set with at least one row,
// since the first row supplies the choice, the unified rule and the dates. The cursor of details
// is moved and ends on the first row.
void SchemeEditor::prepare(const SchemeItem& item, zd::ClientDataSet& details)
{
    // Stored before anything else because unifiedTypeChanged, called further down, reads the price
    // from m_item.
    m_item = item;
    const SchemeItemKind* kind = kindOf(m_config, item.zt);
    Q_ASSERT(kind);
    GroupBox1->setTitle(kind->groupCaption);
    Label1->setText(kind->codeLabel);
    Label2->setText(kind->nameLabel);
    GroupBox2->setTitle(kind->settingsCaption);
    Edit1->setText(item.code);
    Edit2->setText(item.name);
    Edit3->setText(item.price.format2());
    if (ComboBox2) {
        QStringList scopes = kind->scopes;
        // Only a third entry carries the %1 for the category caption, so a kind with two scopes or
        // fewer runs no query. If the lookup fails or finds nothing, the placeholder is replaced
        // by empty text.
        if (scopes.size() > 2) {
            zd::ClientDataSet caption;
            QString name;
            if (Select_SQL(categoryCaptionSql(*kind, item.category), caption) && !caption.isEmpty())
                name = caption.field(0).asString();
            scopes[2] = scopes[2].arg(name);
        }
        ComboBox2->clear();
        ComboBox2->addItems(scopes);
        // The position in this list is what save sends as Save_zt, so the entries must keep the
        // order the server expects.
        ComboBox2->setCurrentIndex(0);
    } else {
        CheckBox2->setText(kind->scopes.value(0));
        CheckBox2->setChecked(false);
    }

    details.first();
    const zd::ClientDataSet& first = details;
    if (CheckBox1) {
        const QString begin = first.fieldByName(u"Date_Begin").asString();
        // An empty Date_Begin means that the scheme has no period, the same form in which save
        // writes an unticked box.
        CheckBox1->setChecked(!begin.isEmpty());
        const QDate from = QDate::fromString(begin, QString::fromLatin1(kDateFormat));
        const QDate to =
            QDate::fromString(first.fieldByName(u"Date_End").asString(), QString::fromLatin1(kDateFormat));
        // Empty or unreadable text gives an invalid QDate; the picker then keeps the date it
        // already has.
        if (from.isValid())
            DateEdit1->setDate(from);
        if (to.isValid())
            DateEdit2->setDate(to);
    }
    if (first.fieldByName(m_config.perTargetField).asInteger() != 0) {
        RadioButton2->setChecked(true);
    } else {
        RadioButton1->setChecked(true);
        // Keeps the stored number within the three types handled here: 5 becomes 2 and -1 becomes
        // 0.
        const int type = int(std::clamp<qint64>(first.fieldByName(m_config.typeField).asInteger(), 0, 2));
        // The type goes first because it may write a default into Edit4, which the stored value
        // then replaces. For a stored type 1 with factor 0.9, the box gets 1 and then 0.9; in the
        // opposite order the stored factor would be lost.
        unifiedTypeChanged(type);
        if (type == 1)
            Edit4->setText(first.fieldByName(m_config.factorField).asCurrency().toString());
        else if (type == 2)
            Edit4->setText(first.fieldByName(m_config.moneyField).asCurrency().toString());
    }
    // setChecked emits nothing when the button already has that state, so the page is set
    // explicitly as well.
    showChoice();
    if (RadioButton1->isChecked())
        ComboBox1->setFocus();
    else
        DBGridEh1->setFocus();

    // Emptied first, so that preparing the dialog again does not add the rows to those of the
    // previous item.
    CDS_Rows->emptyDataSet();
    // Copies by field name and declared type, limited to rowFields. A field that details lacks is
    // skipped and keeps the value a newly appended row has.
    for (details.first(); !details.eof(); details.next()) {
        CDS_Rows->append();
        for (const zd::FieldDef& def : m_config.rowFields) {
            const zd::Field* from = details.findField(def.name);
            if (!from)
                continue;
            zd::Field& to = CDS_Rows->fieldByName(def.name);
            switch (def.type) {
            case zd::FieldType::Integer:
                to.setAsInteger(from->asInteger());
                break;
            case zd::FieldType::Float:
                to.setAsFloat(from->asFloat());
                break;
            case zd::FieldType::Currency:
                to.setAsCurrency(from->asCurrency());
                break;
            default:
                to.setAsString(from->asString());
                break;
            }
        }
        CDS_Rows->post();
    }
    details.first();
    // editRow works on the current row, so the cursor is put back on the first one after the copy.
    CDS_Rows->first();
}

// Changes only the current row of CDS_Rows; the server sees it when the whole dialog is saved.
// Cancelling the row dialog leaves the row as it was.
void SchemeEditor::editRow()
{
    if (!CDS_Rows->active() || CDS_Rows->isEmpty())
        return;
    const int stored = int(CDS_Rows->fieldByName(m_config.typeField).asInteger());
    SchemeRowDialog dialog(m_config, m_item.price, this);
    dialog.setRule(stored, CDS_Rows->fieldByName(m_config.factorField).asCurrency(),
                   CDS_Rows->fieldByName(m_config.moneyField).asCurrency());
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    const int type = dialog.type();
    const SchemeOutcome o = m_config.outcome(type, dialog.valueText(), m_item.price);
    CDS_Rows->edit();
    CDS_Rows->fieldByName(m_config.typeField).setAsInteger(type);
    // The row dialog fills its list from the same typeCaptions, so the chosen position is a valid
    // index here.
    CDS_Rows->fieldByName(m_config.captionField).setAsString(m_config.typeCaptions.at(type));
    CDS_Rows->fieldByName(m_config.factorField).setAsFloat(o.factor);
    // With noneKeepsRow, switching to type 0 replaces the type, its caption and the factor but not
    // the other two fields. A row with amount 70 and a description still has both afterwards.
    if (type != 0 || !m_config.noneKeepsRow) {
        CDS_Rows->fieldByName(m_config.moneyField).setAsCurrency(o.money);
        CDS_Rows->fieldByName(m_config.noteField).setAsString(o.note);
    }
    CDS_Rows->post();
}

// Normalizes and checks the value, builds the header and calls the server. It closes the dialog
// and returns true only if the call succeeds.
bool SchemeEditor::save()
{
    // A blank box or a lone minus sign is not a number, so it becomes 0 before the value is read.
    if (Edit4->text().trimmed().isEmpty() || Edit4->text() == QStringLiteral("-"))
        Edit4->setText(QStringLiteral("0"));
    const bool unified = RadioButton1->isChecked();
    const int type = ComboBox1->currentIndex();
    // The limit applies to a unified factor only; with per-target rules each row was checked by
    // its own dialog. A factor of 0 turns into 1 and passes, 0.85 passes unchanged, and 1.2 is
    // refused with the focus back in the box.
    if (m_config.factorAtMostOne && unified && type == 1) {
        if (Edit4->value().isZero())
            Edit4->setText(QStringLiteral("1"));
        if (Edit4->value() > zd::Currency(1)) {
            zd::MessageBox::information(QStringLiteral("系统信息"),
                                        QStringLiteral("按折扣率优惠，折扣率不能大于1！"));
            Edit4->setFocus();
            return false;
        }
    }
    const SchemeOutcome o = m_config.outcome(type, Edit4->text(), m_item.price);

    // The header set is built anew on each call, so a second attempt after a failed one again
    // sends a single row.
    CDS_Dj->close();
    CDS_Dj->setFieldDefs(m_config.headerFields);
    CDS_Dj->createDataSet();
    CDS_Dj->append();
    // Save_zt differs by scheme: a list position for promotions, a yes or no for commission. The
    // field type in headerFields has to match.
    if (ComboBox2)
        CDS_Dj->fieldByName(u"Save_zt").setAsInteger(ComboBox2->currentIndex());
    else
        CDS_Dj->fieldByName(u"Save_zt").setAsBoolean(CheckBox2->isChecked());
    CDS_Dj->fieldByName(u"zt").setAsInteger(m_item.zt);
    CDS_Dj->fieldByName(u"t_id").setAsString(m_item.code);
    // prepare reads this same field back from the details, taking any non-zero value as the
    // per-target choice.
    CDS_Dj->fieldByName(m_config.perTargetField).setAsInteger(unified ? 0 : 1);
    CDS_Dj->fieldByName(m_config.typeField).setAsInteger(type);
    CDS_Dj->fieldByName(m_config.factorField).setAsFloat(o.factor);
    CDS_Dj->fieldByName(m_config.moneyField).setAsFloat(o.money.toDouble());
    CDS_Dj->fieldByName(m_config.noteField).setAsString(o.note);
    // Without the box the scheme has no validity fields to fill. With it unticked, both dates are
    // sent as empty text, whatever the pickers show.
    if (CheckBox1) {
        const bool dated = CheckBox1->isChecked();
        const QString format = QString::fromLatin1(kDateFormat);
        CDS_Dj->fieldByName(u"Date_Begin")
            .setAsString(dated ? DateEdit1->date().toString(format) : QString());
        CDS_Dj->fieldByName(u"Date_End").setAsString(dated ? DateEdit2->date().toString(format) : QString());
    }
    CDS_Dj->post();

    // Both packets go out whichever choice is made: the header still holds the unified rule when
    // the rows apply, and the rows still go along when they do not.
    if (!callServer(m_config.method, datasetVariant(*CDS_Dj), datasetVariant(*CDS_Rows)))
        return false;
    accept();
    return true;
}
