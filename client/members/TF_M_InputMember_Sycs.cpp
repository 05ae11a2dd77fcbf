/*
 * Imports remaining service uses from a workbook. The base window walks the rows and calls
 * importUses for each; that looks up the card, then the service by name, and has the server book
 * the uses. Both lookups share one dataset, so a result must be read before the next query.
 */
#include "client/members/TF_M_InputMember_Sycs.h"

#include "client/core/U_Public.h"
#include "client/core/pCCU.h"
#include "platform/data/ClientDataSet.h"

namespace {

// These index the row's values and must keep the order of the targets in usesImport.
enum UsesTarget
{
    UsesCard,
    UsesService,
    UsesCount
};

ImportConfig usesImport(std::function<QString(const ImportRow&)> row)
{
    ImportConfig c;
    c.objectName = QStringLiteral("F_M_InputMember_Sycs");
    c.title = QStringLiteral("导入会员剩余次数");
    c.targets = {{QStringLiteral("会员卡号")}, {QStringLiteral("项目名称")}, {QStringLiteral("剩余次数")}};
    c.keyMissing = QStringLiteral("请选会员卡号对应字段！");
    c.linePrefix = QStringLiteral("导入：");
    c.labelTarget = UsesCard;
    c.importRow = std::move(row);
    c.summaryLog = QStringLiteral("导入完成；导入成功");
    c.summaryJournal = QStringLiteral("导入；导入成功");
    return c;
}

QString memberCountSql(const QString& card)
{
    return QStringLiteral("select count(Member_ID) from Member where Member_ID=") + QuotedStr(card);
}

QString serviceSql(const QString& name)
{
    return QStringLiteral("select S_Price,S_ID from Services where S_Name=") + QuotedStr(name);
}

} // namespace

// The callback reaches the base before CDS_Select exists, so the base must not call it while it is
// being constructed.
TF_M_InputMember_Sycs::TF_M_InputMember_Sycs(QWidget* parent)
    : WorkbookImport(usesImport([this](const ImportRow& r) { return importUses(r); }), parent),
      CDS_Select(std::make_unique<zd::ClientDataSet>())
{
}

// Defined here because the header only declares ClientDataSet, and unique_ptr needs the full type
// to delete it.
TF_M_InputMember_Sycs::~TF_M_InputMember_Sycs() = default;

// Returns the reason why the row failed, or empty text when there is none.
QString TF_M_InputMember_Sycs::importUses(const ImportRow& row)
{
    const QString card = row.values.at(UsesCard);
    const QString service = row.values.at(UsesService).trimmed();
    bool whole = false;
    int uses = row.values.at(UsesCount).trimmed().toInt(&whole);
    // Text that is no whole number, such as "2.5" or a blank cell, counts as 0 uses and the row
    // goes on.
    if (!whole)
        uses = 0;
    QString reason;
    if (!selectQuietly(memberCountSql(card), *CDS_Select, reason))
        return reason;
    // A count query gives a row even for an unknown card, so the value has to be tested as well.
    if (CDS_Select->isEmpty() || CDS_Select->field(0).asInteger() == 0)
        return QStringLiteral("未找到会员信息,会员卡号[") + card + u']';
    if (!selectQuietly(serviceSql(service), *CDS_Select, reason))
        return reason;
    if (CDS_Select->isEmpty())
        return QStringLiteral("未找到服务项目,服务名称[") + service + u']';
    // When several services share the name, the first row returned is taken.
    const QString serviceId = CDS_Select->fieldByName(u"S_ID").asString();
    callServerQuietly(
        [&](TServerMethods1Client& server) {
            return server.Import_Member_Package(Result_Str, card, serviceId, uses);
        },
        reason);
    return reason;
}
