/*
 * Sets up the generic master list for the beds of one branch: query, columns, delete statement,
 * log line and editor. The constructor passes this configuration to MasterList, and nothing is
 * overridden here.
 */
#include "client/masterdata/TF_B_Bed.h"

#include "client/core/U_Public.h"
#include "client/masterdata/TF_B_Bed_Add.h"
#include "platform/data/ClientDataSet.h"

namespace {

QString bedCode(const zd::ClientDataSet& row)
{
    return row.fieldByName(u"Bed_id").asString();
}

} // namespace

MasterListConfig TF_B_Bed::configuration()
{
    MasterListConfig c;
    c.name = QStringLiteral("F_B_Bed");
    c.caption = QStringLiteral("床位设置");
    c.baseQuery = QStringLiteral("select * from Bed");
    // The condition takes the value Chain_ID has while the window is built; the delete statement
    // below reads it again when it is made.
    c.fixedConditions = {QStringLiteral("Chain_ID=") + QuotedStr(Chain_ID)};
    c.queryOnOpen = true;
    c.columns = countedColumns({listColumn("Bed_id", "床位编号", 120), listColumn("Bed_bz", "备注", 300)});
    c.statusText = QStringLiteral("F2-增加床位 F3-修改床位 F4-删除床位 F5-打印 F6-导出 Esc-退出");
    c.printTitle = QStringLiteral("床位信息表");
    c.keyField = QStringLiteral("Bed_id");
    c.deletion.question = QStringLiteral("是否要删除该床位信息？");
    // A bed code is unique only within its branch. Without Chain_ID the statement would also
    // delete beds of the same code in other branches.
    c.deletion.statements = [](const zd::ClientDataSet& row) {
        return QStringLiteral("delete from Bed where Bed_id=") + QuotedStr(bedCode(row)) +
               QStringLiteral(" and Chain_ID=") + QuotedStr(Chain_ID);
    };
    c.deletion.logLine = [](const zd::ClientDataSet& row) {
        return QStringLiteral("删除床位：") + bedCode(row);
    };
    c.editor = [](MasterList& list) { return new TF_B_Bed_Add(&list); };
    return c;
}

TF_B_Bed::TF_B_Bed(QWidget* parent) : MasterList(configuration(), parent) {}
