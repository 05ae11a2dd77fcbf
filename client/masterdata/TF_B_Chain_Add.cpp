/*
 * Edits one branch, from the list or on its own for a new branch. loadRecord fills the inputs from
 * a row, and fillPacket copies them into the packet that goes to Update_Chain. Unlike the bed
 * editor it leaves send to MasterEditor and only names the server method. addBranchStandAlone runs
 * the same editor without a list and hands the new code and name back to its caller.
 */
#include "client/masterdata/TF_B_Chain_Add.h"

#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"

#include <QLineEdit>

namespace {

const QString kChainCaption = QStringLiteral("系统提示");

MasterEditorConfig chainEditor()
{
    MasterEditorConfig c;
    c.name = QStringLiteral("F_B_Chain_Add");
    c.addCaption = QStringLiteral("添加分店");
    c.changeCaption = QStringLiteral("修改分店");
    c.groupCaption = QStringLiteral("分店信息");
    c.codeLabel = QStringLiteral("分店编号：");
    c.codeField = QStringLiteral("Chain_ID");
    c.packet = TF_B_Chain_Add::packetFields();
    c.method = &TServerMethods1Client::Update_Chain;
    return c;
}

} // namespace

// Static because chainEditor needs the fields while the base class is still being constructed. The
// names must match those used in fitToField and fillPacket; fillPacket sets all of them except zt.
QList<zd::FieldDef> TF_B_Chain_Add::packetFields()
{
    using zd::FieldType;
    return {{QStringLiteral("zt"), FieldType::Integer, 0},
            {QStringLiteral("Chain_ID"), FieldType::String, 50},
            {QStringLiteral("Chain_Name"), FieldType::String, 200},
            {QStringLiteral("Chain_Tel"), FieldType::String, 50},
            {QStringLiteral("Chain_Address"), FieldType::String, 200},
            {QStringLiteral("Chain_BZ"), FieldType::String, 200}};
}

TF_B_Chain_Add::TF_B_Chain_Add(QWidget* parent)
    : MasterEditor(chainEditor(), parent), Edit2(makeControl<QLineEdit>("Edit2", this)),
      Edit3(makeControl<QLineEdit>("Edit3", this)), Edit4(makeControl<QLineEdit>("Edit4", this)),
      Edit5(makeControl<QLineEdit>("Edit5", this))
{
    // CDS belongs to the base class, which is constructed before this body runs, so its fields can
    // be used here to fit the inputs.
    fitToField(Edit2, *CDS, QStringLiteral("Chain_Name"));
    fitToField(Edit3, *CDS, QStringLiteral("Chain_Tel"));
    fitToField(Edit4, *CDS, QStringLiteral("Chain_Address"));
    fitToField(Edit5, *CDS, QStringLiteral("Chain_BZ"));
    setNameEdit(Edit2);
    addRow(QStringLiteral("分店名称："), Edit2);
    addRow(QStringLiteral("联系电话："), Edit3);
    addRow(QStringLiteral("分店地址："), Edit4);
    addRow(QStringLiteral("备注信息："), Edit5);
    setFixedWidth(380);

    requireText(Edit1, QStringLiteral("分店编号不能为空！"), kChainCaption);
    requireText(Edit2, QStringLiteral("分店名称不能为空！"), kChainCaption);
    setEnterOrder({Edit2, Edit3, Edit4, Edit5});
}

void TF_B_Chain_Add::loadRecord(const zd::ClientDataSet& row)
{
    Edit1->setText(row.fieldByName(u"Chain_ID").asString());
    Edit2->setText(row.fieldByName(u"Chain_Name").asString());
    Edit3->setText(row.fieldByName(u"Chain_Tel").asString());
    Edit4->setText(row.fieldByName(u"Chain_Address").asString());
    Edit5->setText(row.fieldByName(u"Chain_BZ").asString());
}

// Code and name go out trimmed, so " 02 " is sent as "02". Telephone, address and remark go out as
// typed.
void TF_B_Chain_Add::fillPacket(zd::ClientDataSet& packet) const
{
    packet.fieldByName(u"Chain_ID").setAsString(Edit1->text().trimmed());
    packet.fieldByName(u"Chain_Name").setAsString(Edit2->text().trimmed());
    packet.fieldByName(u"Chain_Tel").setAsString(Edit3->text());
    packet.fieldByName(u"Chain_Address").setAsString(Edit4->text());
    packet.fieldByName(u"Chain_BZ").setAsString(Edit5->text());
}

bool addBranchStandAlone(QWidget* parent, QString& chainId, QString& chainName)
{
    TF_B_Chain_Add editor(parent);
    const QString name = runStandAlone(editor);
    // An empty name stands for an editor that ended without a save. chainId and chainName then
    // keep the caller's values.
    if (name.isEmpty())
        return false;
    // The editor is a local object, so the code is read before it goes out of scope. It is trimmed
    // in the same way as in fillPacket and so equals the code that was sent.
    chainId = editor.Edit1->text().trimmed();
    chainName = name;
    return true;
}
