/*
 * Edits one member card type: its name, amounts, two discount factors, state and remark. The
 * constructor builds the inputs and registers the checks, loadRecord fills the inputs from a row,
 * and fillPacket copies them into the packet for Update_Card_type. The name as loaded is kept
 * beside the edited one, and both are sent. Sending itself is left to MasterEditor.
 */
#include "client/masterdata/TF_B_Member_Type_Add.h"

#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/NumberEdit.h"

#include <QLineEdit>

namespace {

const QString kCaption = QStringLiteral("系统提示");

MasterEditorConfig cardTypeEditor()
{
    MasterEditorConfig c;
    c.name = QStringLiteral("F_B_Member_Type_Add");
    c.addCaption = QStringLiteral("添加会员卡类型");
    c.changeCaption = QStringLiteral("修改会员卡类型");
    c.groupCaption = QStringLiteral("会员卡信息");
    c.codeLabel = QStringLiteral("会员卡编号：");
    c.codeField = QStringLiteral("id");
    c.codeTable = QStringLiteral("Card_Type");
    c.codeColumn = QStringLiteral("id");
    c.packet = TF_B_Member_Type_Add::packetFields();
    c.method = &TServerMethods1Client::Update_Card_type;
    return c;
}

} // namespace

// Static because cardTypeEditor needs the fields while the base class is still being constructed.
// Card_Name_Old has the same length as Card_Name, so a name that fitted before also fits as the
// old one. fillPacket sets every field except zt.
QList<zd::FieldDef> TF_B_Member_Type_Add::packetFields()
{
    using zd::FieldType;
    return {{QStringLiteral("zt"), FieldType::Integer, 0},
            {QStringLiteral("Card_Name"), FieldType::String, 50},
            {QStringLiteral("Card_Money"), FieldType::Float, 0},
            {QStringLiteral("Card_Price"), FieldType::Float, 0},
            {QStringLiteral("Services_DZL"), FieldType::Float, 0},
            {QStringLiteral("Product_DZL"), FieldType::Float, 0},
            {QStringLiteral("Card_BZ"), FieldType::String, 200},
            {QStringLiteral("Card_zt"), FieldType::Boolean, 0},
            {QStringLiteral("id"), FieldType::String, 20},
            {QStringLiteral("Card_Name_Old"), FieldType::String, 50}};
}

TF_B_Member_Type_Add::TF_B_Member_Type_Add(QWidget* parent)
    : MasterEditor(cardTypeEditor(), parent), Edit2(makeControl<QLineEdit>("Edit2", this)),
      Edit3(makeControl<zd::NumberEdit>("Edit3", 2, this)),
      Edit4(makeControl<zd::NumberEdit>("Edit4", 2, this)),
      Edit5(makeControl<zd::NumberEdit>("Edit5", 3, this)),
      Edit6(makeControl<zd::NumberEdit>("Edit6", 3, this)), State1(makeControl<UsableChoice>("State1", this)),
      Edit7(makeControl<QLineEdit>("Edit7", this))
{
    fitToField(Edit2, *CDS, QStringLiteral("Card_Name"));
    fitToField(Edit7, *CDS, QStringLiteral("Card_BZ"));
    setNameEdit(Edit2);
    // A new type starts without a discount. A factor of 0 would pass the checks as well, but it
    // makes the services or products free.
    Edit5->setValue(1);
    Edit6->setValue(1);

    addRow(QStringLiteral("会员卡名称："), Edit2);
    addRow(QStringLiteral("卡内金额："), Edit3);
    addRow(QStringLiteral("售    价："), Edit4);
    addRow(QStringLiteral("服务折扣："), Edit5);
    addRow(QStringLiteral("产品折扣："), Edit6);
    addRow(QStringLiteral("会员卡状态："), State1);
    addRow(QStringLiteral("备注信息："), Edit7);
    setFixedWidth(360);

    requireText(Edit1, QStringLiteral("会员卡编号不能为空！"), kCaption);
    requireText(Edit2, QStringLiteral("会员卡名称不能为空！"), kCaption);
    addFactorChecks(Edit5, QStringLiteral("服务折扣"));
    addFactorChecks(Edit6, QStringLiteral("产品折扣"));
    setEnterOrder({Edit2, Edit3, Edit4, Edit5, Edit6, State1, Edit7});
}

// A factor is 0 (free) to 1 (no discount). The field takes no sign, but a stored negative factor
// reaches it through a change.
void TF_B_Member_Type_Add::addFactorChecks(zd::NumberEdit* factor, const QString& what)
{
    // The condition describes the bad case: true means the value is refused with this message. A
    // discount of 20 percent is entered as 0.8; 1 passes, while 1.001 or 20 is refused. The lambda
    // copies the pointer, so it can run after this method has returned.
    addCheck({[factor] { return factor->value() > zd::Currency(1); },
              what + QStringLiteral("不能大于1，请重新输入！"), kCaption, factor});
    addCheck({[factor] { return factor->value() < zd::Currency(); },
              what + QStringLiteral("不能小于0，请重新输入！"), kCaption, factor});
}

void TF_B_Member_Type_Add::loadRecord(const zd::ClientDataSet& row)
{
    Edit1->setText(row.fieldByName(u"id").asString());
    // Kept as stored, before any edit or trimming, because the input no longer holds this name
    // once the operator changes it.
    m_oldName = row.fieldByName(u"Card_Name").asString();
    Edit2->setText(m_oldName);
    Edit3->setValue(row.fieldByName(u"Card_Money").asCurrency());
    Edit4->setValue(row.fieldByName(u"Card_Price").asCurrency());
    // The factors are stored as floating-point numbers and become Currency for the input, the type
    // the range checks compare. They are not limited here, so a stored value outside 0 to 1 is
    // shown as it is.
    Edit5->setValue(zd::Currency::fromDouble(row.fieldByName(u"Services_DZL").asFloat()));
    Edit6->setValue(zd::Currency::fromDouble(row.fieldByName(u"Product_DZL").asFloat()));
    Edit7->setText(row.fieldByName(u"Card_BZ").asString());
    // True selects the disabled state. fillPacket writes disabledChosen back with the same
    // meaning, so the two must be changed together.
    State1->choose(row.fieldByName(u"Card_zt").asBoolean());
}

// Number and name are trimmed, the remark is sent as typed. The Currency values of the four number
// inputs go back to floating point, matching the Float fields of the packet.
void TF_B_Member_Type_Add::fillPacket(zd::ClientDataSet& packet) const
{
    packet.fieldByName(u"id").setAsString(Edit1->text().trimmed());
    packet.fieldByName(u"Card_Name").setAsString(Edit2->text().trimmed());
    packet.fieldByName(u"Card_Money").setAsFloat(Edit3->value().toDouble());
    packet.fieldByName(u"Card_Price").setAsFloat(Edit4->value().toDouble());
    packet.fieldByName(u"Services_DZL").setAsFloat(Edit5->value().toDouble());
    packet.fieldByName(u"Product_DZL").setAsFloat(Edit6->value().toDouble());
    packet.fieldByName(u"Card_BZ").setAsString(Edit7->text());
    packet.fieldByName(u"Card_zt").setAsBoolean(State1->disabledChosen());
    // With the old name beside the new one a rename can be recognised, which matters because
    // members refer to their card type by name. It stays empty when no record was loaded, as for a
    // new type.
    packet.fieldByName(u"Card_Name_Old").setAsString(m_oldName);
}
