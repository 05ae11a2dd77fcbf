/*
 * Sets up the generic master list for all branches and protects the default one. The configuration
 * supplies the query, the columns, the editor and what a deletion needs: question, use check,
 * statement and log line. remove looks at the current row first and passes every branch except
 * "01" on to the deletion of MasterList.
 */
#include "client/masterdata/TF_B_Chain.h"

#include "client/core/U_Public.h"
#include "client/masterdata/TF_B_Chain_Add.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/MessageBox.h"

namespace {

QString chainCode(const zd::ClientDataSet& row)
{
    return row.fieldByName(u"Chain_ID").asString();
}

} // namespace

MasterListConfig TF_B_Chain::configuration()
{
    MasterListConfig c;
    c.name = QStringLiteral("F_B_Chain");
    c.caption = QStringLiteral("分店信息");
    c.baseQuery = QStringLiteral("select * from Chain");
    c.queryOnOpen = true;
    c.columns =
        countedColumns({listColumn("Chain_ID", "分店编号", 90), listColumn("Chain_Name", "分店名称", 160),
                        listColumn("Chain_Tel", "联系电话", 120),
                        listColumn("Chain_Address", "分店地址", 240), listColumn("Chain_BZ", "备注", 200)});
    c.statusText = QStringLiteral("F2-增加分店 F3-修改分店 F4-删除分店 F5-打印 F6-导出 Esc-退出");
    c.printTitle = QStringLiteral("分店信息表");
    c.keyField = QStringLiteral("Chain_ID");
    c.deletion.question = QStringLiteral("是否要删除该分店信息？");
    // Consumption records refer to a branch by its code, so a branch that has such records is
    // refused with this message.
    c.deletion.useChecks = {{[](const zd::ClientDataSet& row) {
                                 return QStringLiteral(
                                            "select count(*) from Member_Consumption where Chain_id=") +
                                        QuotedStr(chainCode(row));
                             },
                             QStringLiteral("该分店已经在使用，不能删除！")}};
    c.deletion.statements = [](const zd::ClientDataSet& row) {
        return QStringLiteral("delete from Chain where Chain_ID=") + QuotedStr(chainCode(row));
    };
    c.deletion.logLine = [](const zd::ClientDataSet& row) {
        return QStringLiteral("删除分店：") + chainCode(row);
    };
    // The list becomes the editor's parent, so Qt destroys the editor with the list at the latest.
    c.editor = [](MasterList& list) { return new TF_B_Chain_Add(&list); };
    return c;
}

TF_B_Chain::TF_B_Chain(QWidget* parent) : MasterList(configuration(), parent) {}

void TF_B_Chain::remove()
{
    // The current row is read only when the data set is open and has rows. With no row the test
    // fails and the call goes on to MasterList::remove, as for an ordinary branch.
    if (CDS->active() && !CDS->isEmpty() && chainCode(*CDS) == QLatin1String("01")) {
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("该分店是系统默认，不能删除！"),
                             zd::MessageBox::Icon::Information);
        return;
    }
    MasterList::remove();
}
