/*
 * Edits one service in the frame MasterEditor provides and turns the controls into the packet for
 * Update_Services. servicesEditor() hands the base its captions, code column, packet layout and
 * server method; the constructor then adds the rows, the input checks and the Enter order.
 * loadRecord() fills the controls from a list row, fillPacket() writes them back under the same
 * field names, and resetForNext() clears them for another service. Revisit and care cycle are each
 * a check box with a number of days, stored as a single integer in which 0 stands for an unticked
 * box.
 */
#include "client/masterdata/TF_B_Services_Add.h"

#include "client/core/WindowKit.h"
#include "client/masterdata/CategoryPicker.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Built as an argument to the base constructor, so it can use only static members such as
// packetFields(), not the editor itself.
MasterEditorConfig servicesEditor()
{
    MasterEditorConfig c;
    c.name = QStringLiteral("F_B_Services_Add");
    c.addCaption = QStringLiteral("服务项目添加");
    c.changeCaption = QStringLiteral("修改服务项目");
    c.groupCaption = QStringLiteral("基本信息");
    c.codeLabel = QStringLiteral("项目编号：");
    c.codeField = QStringLiteral("S_ID");
    c.codeTable = QStringLiteral("Services");
    c.codeColumn = QStringLiteral("S_ID");
    c.packet = TF_B_Services_Add::packetFields();
    c.method = &TServerMethods1Client::Update_Services;
    c.continueAdd = true;
    c.enterOnLastSaves = false;
    return c;
}

const QString kError = QStringLiteral("错误");

} // namespace

// fillPacket() addresses these fields by name, so a renamed field has to change in both places.
// The third value is the text length of a String field and 0 for the other types.
QList<zd::FieldDef> TF_B_Services_Add::packetFields()
{
    using zd::FieldType;
    return {{QStringLiteral("zt"), FieldType::Integer, 0},
            {QStringLiteral("S_ID"), FieldType::String, 50},
            {QStringLiteral("S_Name"), FieldType::String, 50},
            {QStringLiteral("Services_Lb"), FieldType::String, 20},
            {QStringLiteral("S_ZT"), FieldType::Boolean, 0},
            {QStringLiteral("S_Price"), FieldType::Float, 0},
            {QStringLiteral("S_Time"), FieldType::Integer, 0},
            {QStringLiteral("S_Bz"), FieldType::String, 200},
            {QStringLiteral("S_HF"), FieldType::Integer, 0},
            {QStringLiteral("S_Hlzq"), FieldType::Integer, 0},
            {QStringLiteral("S_Jfzt"), FieldType::Boolean, 0},
            {QStringLiteral("S_Jf"), FieldType::Integer, 0}};
}

// The base class is constructed first, so its Edit1 and CDS are ready for the body. GroupBox2 has
// to exist before addDaysRow() puts anything into it.
TF_B_Services_Add::TF_B_Services_Add(QWidget* parent)
    : MasterEditor(servicesEditor(), parent), Edit2(makeControl<QLineEdit>("Edit2", this)),
      Edit3(makeControl<CategoryPicker>("Edit3", QStringLiteral("所有项目"), this)),
      Edit4(makeControl<zd::NumberEdit>("Edit4", 2, this)),
      Edit5(makeControl<zd::NumberEdit>("Edit5", 0, this)), State1(makeControl<UsableChoice>("State1", this)),
      Edit6(makeControl<QLineEdit>("Edit6", this)),
      CheckBox2(makeControl<QCheckBox>("CheckBox2", QStringLiteral("是否有回访"), this)),
      Edit7(makeControl<zd::NumberEdit>("Edit7", 0, this)),
      CheckBox3(makeControl<QCheckBox>("CheckBox3", QStringLiteral("是否有护理周期"), this)),
      Edit8(makeControl<zd::NumberEdit>("Edit8", 0, this)),
      GroupBox2(addGroup("GroupBox2", QStringLiteral("其它设置")))
{
    fitToField(Edit2, *CDS, QStringLiteral("S_Name"));
    fitToField(Edit6, *CDS, QStringLiteral("S_Bz"));
    setNameEdit(Edit2);

    addRow(QStringLiteral("项目名称："), Edit2);
    addRow(QStringLiteral("项目类别："), Edit3);
    addRow(QStringLiteral("售    价："), Edit4);
    addRow(QStringLiteral("服务时间："), Edit5, new QLabel(QStringLiteral("分钟"), this));
    addRow(QStringLiteral("项目状态："), State1);
    addRow(QStringLiteral("备注信息："), Edit6);

    addDaysRow(0, CheckBox2, QStringLiteral("消费该项目后"), Edit7, QStringLiteral("天后回访"));
    addDaysRow(1, CheckBox3, QStringLiteral("该项目每隔"), Edit8, QStringLiteral("天护理一次"));
    setFixedWidth(420);

    requireText(Edit1, QStringLiteral("项目编号不能为空！"), kError);
    requireText(Edit2, QStringLiteral("项目名称不能为空！"), kError);
    // Tests the picker's code and not its visible text, because the code is what fillPacket()
    // stores in Services_Lb.
    addCheck({[this] { return Edit3->code().isEmpty(); }, QStringLiteral("项目类别不能为空！"),
              QStringLiteral("系统提示"), Edit3->Edit});
    // The order ends at the remark; the two day edits, which start disabled, are not part of it.
    setEnterOrder({Edit2, Edit3->Edit, Edit4, Edit5, Edit6});
}

// Lays out one line of GroupBox2: box in column 0, a gap of at least 12 pixels in column 1, then
// text, number and unit in columns 2 to 4. Column 5 takes the spare width and keeps the line to
// the left.
void TF_B_Services_Add::addDaysRow(int row, QCheckBox* box, const QString& before, zd::NumberEdit* days,
                                   const QString& after)
{
    // The first call creates the grid and the second finds it again, so both lines share their
    // column widths.
    auto* rows = qobject_cast<QGridLayout*>(GroupBox2->layout());
    if (!rows) {
        rows = new QGridLayout(GroupBox2);
        rows->setColumnMinimumWidth(1, 12);
        rows->setColumnStretch(5, 1);
    }
    auto* unit = new QLabel(after, GroupBox2);
    days->setMaximumWidth(60);
    rows->addWidget(box, row, 0);
    rows->addWidget(new QLabel(before, GroupBox2), row, 2, Qt::AlignRight);
    rows->addWidget(days, row, 3);
    rows->addWidget(unit, row, 4);
    // The days and their unit take part only while the box is ticked.
    const auto follow = [days, unit](bool on) {
        days->setEnabled(on);
        unit->setEnabled(on);
    };
    // toggled fires only on a change, and a new box is unticked, so the starting state has to be
    // applied by hand.
    follow(false);
    connect(box, &QCheckBox::toggled, this, follow);
}

void TF_B_Services_Add::setCategoryTree(const CategoryTree& tree)
{
    Edit3->setTree(tree);
}

// Reads the columns by the names the list's query gives them, including NoteName from the joined
// category table.
void TF_B_Services_Add::loadRecord(const zd::ClientDataSet& row)
{
    Edit1->setText(row.fieldByName(u"S_ID").asString());
    Edit2->setText(row.fieldByName(u"S_Name").asString());
    Edit3->setCategory(row.fieldByName(u"NoteName").asString(), row.fieldByName(u"Services_Lb").asString());
    Edit4->setValue(row.fieldByName(u"S_Price").asCurrency());
    Edit5->setValue(int(row.fieldByName(u"S_Time").asInteger()));
    State1->choose(row.fieldByName(u"S_ZT").asBoolean());
    Edit6->setText(row.fieldByName(u"S_Bz").asString());
    const int revisit = int(row.fieldByName(u"S_HF").asInteger());
    const int cycle = int(row.fieldByName(u"S_Hlzq").asInteger());
    // The stored days decide the box: 7 ticks it and shows 7, while 0 leaves it unticked. A tick
    // change also enables or disables the days through addDaysRow().
    CheckBox2->setChecked(revisit != 0);
    Edit7->setValue(revisit);
    CheckBox3->setChecked(cycle != 0);
    Edit8->setValue(cycle);
}

void TF_B_Services_Add::fillPacket(zd::ClientDataSet& packet) const
{
    packet.fieldByName(u"S_ID").setAsString(Edit1->text().trimmed());
    packet.fieldByName(u"S_Name").setAsString(Edit2->text().trimmed());
    packet.fieldByName(u"Services_Lb").setAsString(Edit3->code());
    packet.fieldByName(u"S_ZT").setAsBoolean(State1->disabledChosen());
    packet.fieldByName(u"S_Price").setAsFloat(Edit4->value().toDouble());
    packet.fieldByName(u"S_Time").setAsInteger(Edit5->intValue());
    packet.fieldByName(u"S_Bz").setAsString(Edit6->text());
    // An unticked box sends 0 even if the disabled edit still shows a number: 7 days with the box
    // cleared are saved as 0 and load unticked next time. A ticked box with 0 days loads unticked
    // as well.
    packet.fieldByName(u"S_HF").setAsInteger(CheckBox2->isChecked() ? Edit7->intValue() : 0);
    packet.fieldByName(u"S_Hlzq").setAsInteger(CheckBox3->isChecked() ? Edit8->intValue() : 0);
    // S_Jfzt and S_Jf stay empty: the per-item points are set elsewhere and kept by the server.
}

// The category is not touched, so several services of one category can be entered in a row.
void TF_B_Services_Add::resetForNext()
{
    Edit2->clear();
    Edit6->clear();
    State1->choose(false);
    Edit4->setValue(0);
    Edit5->setValue(0);
    Edit7->setValue(0);
    Edit8->setValue(0);
    CheckBox2->setChecked(false);
    CheckBox3->setChecked(false);
}
