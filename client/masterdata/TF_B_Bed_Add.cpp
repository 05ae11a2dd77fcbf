/*
 * Edits one bed and writes it to the Bed table with SQL made here. loadRecord shows the row and
 * keeps its code, fillPacket moves the trimmed inputs into the packet, and send checks the code
 * for duplicates and then inserts or updates. send reads the packet and not the inputs, so the
 * packet has to be filled first. The kept old code decides between insert and update throughout.
 */
#include "client/masterdata/TF_B_Bed_Add.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/MessageBox.h"

#include <QLineEdit>

namespace {

const QString kBedCaption = QStringLiteral("系统提示");

MasterEditorConfig bedEditor()
{
    using zd::FieldType;
    MasterEditorConfig c;
    c.name = QStringLiteral("F_B_Bed_Add");
    c.addCaption = QStringLiteral("添加床位");
    c.changeCaption = QStringLiteral("修改床位");
    c.groupCaption = QStringLiteral("床位信息");
    c.codeLabel = QStringLiteral("床位编号：");
    c.codeField = QStringLiteral("Bed_id");
    c.packet = {{QStringLiteral("zt"), FieldType::Integer, 0},
                {QStringLiteral("Bed_id"), FieldType::String, 20},
                {QStringLiteral("Bed_bz"), FieldType::String, 200}};
    // The code stays open to change, which is why the old code is kept apart and a change is
    // checked for duplicates as well.
    c.codeFixedOnChange = false;
    return c;
}

} // namespace

QString TF_B_Bed_Add::saveSql(const QString& oldCode, const QString& code, const QString& remark)
{
    // An empty old code stands for a new bed. Recoding A1 to A2 sets Bed_id to A2 where Bed_id is
    // still A1, so the condition must use the old code.
    if (oldCode.isEmpty())
        return QStringLiteral("insert into Bed(Bed_id,Bed_bz,Chain_ID) values(") + QuotedStr(code) + u',' +
               QuotedStr(remark) + u',' + QuotedStr(Chain_ID) + u')';
    return QStringLiteral("update Bed set Bed_id=") + QuotedStr(code) + QStringLiteral(",Bed_bz=") +
           QuotedStr(remark) + QStringLiteral(" where Bed_id=") + QuotedStr(oldCode) +
           QStringLiteral(" and Chain_ID=") + QuotedStr(Chain_ID);
}

QString TF_B_Bed_Add::duplicateSql(const QString& oldCode, const QString& code)
{
    QString sql = QStringLiteral("select count(*) from Bed where Bed_id=") + QuotedStr(code) +
                  QStringLiteral(" and Chain_ID=") + QuotedStr(Chain_ID);
    // A change leaves out the bed's own row. Otherwise saving A1 with just a new remark would
    // count A1 itself and be refused.
    if (!oldCode.isEmpty())
        sql += QStringLiteral(" and Bed_id<>") + QuotedStr(oldCode);
    return sql;
}

TF_B_Bed_Add::TF_B_Bed_Add(QWidget* parent)
    : MasterEditor(bedEditor(), parent), Edit2(makeControl<QLineEdit>("Edit2", this))
{
    fitToField(Edit2, *CDS, QStringLiteral("Bed_bz"));
    addRow(QStringLiteral("备注信息："), Edit2);
    setFixedWidth(320);
    requireText(Edit1, QStringLiteral("床位编号不能为空！"), kBedCaption);
    setEnterOrder({Edit2});
}

void TF_B_Bed_Add::loadRecord(const zd::ClientDataSet& row)
{
    // Kept exactly as stored, without trimming, because the update finds the row by this value.
    m_oldCode = row.fieldByName(u"Bed_id").asString();
    Edit1->setText(m_oldCode);
    Edit2->setText(row.fieldByName(u"Bed_bz").asString());
}

void TF_B_Bed_Add::fillPacket(zd::ClientDataSet& packet) const
{
    packet.fieldByName(u"Bed_id").setAsString(Edit1->text().trimmed());
    packet.fieldByName(u"Bed_bz").setAsString(Edit2->text().trimmed());
}

// A changed code is checked too, so that a branch never has two beds of one code.
bool TF_B_Bed_Add::send()
{
    const QString code = CDS->fieldByName(u"Bed_id").asString();
    // A result without a value is not the same as 0: the code could not be checked, so the save
    // ends before anything is written.
    const std::optional<qint64> others = queryInteger(duplicateSql(m_oldCode, code));
    if (!others)
        return false;
    if (*others > 0) {
        zd::MessageBox::show(kBedCaption, QStringLiteral("床位编号已经存在，请重新输入！"),
                             zd::MessageBox::Icon::Information);
        Edit1->setFocus();
        return false;
    }
    return Exec_SQL(saveSql(m_oldCode, code, CDS->fieldByName(u"Bed_bz").asString()));
}
