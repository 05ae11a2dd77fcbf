/*
 * Saves one master-data record from an editor's packet. readKeyedRow takes the add-or-change flag
 * and the code, its caller fills in the columns to write, and saveKeyed turns both into one INSERT
 * or UPDATE. Whatever does not fit is raised as a Refusal.
 */
#include "server/methods/KeyedSave.h"

#include "common/PYIndexUnit.h"
#include "server/methods/ledger/Money.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QStringList>

namespace zd::server {

KeyedRow readKeyedRow(const PacketReader& packet, const KeyedTable& t)
{
    packet.requireRows(1);
    const QByteArray key = t.key.toLatin1();
    packet.requireFields({"zt", key.constData()});
    // A null zt reads as 0 and so counts as adding.
    const int state = packet.integer(0, "zt");
    if (state != 0 && state != 1)
        throw Refusal(t.entity + QStringLiteral("数据的状态zt应为0（增加）或1（修改）！"));
    KeyedRow row;
    row.isNew = state == 0;
    row.key = packet.text(0, key.constData()).trimmed();
    if (row.key.isEmpty())
        throw Refusal(t.entity + QStringLiteral("编号不能为空！"));
    return row;
}

void saveKeyed(DedicatedCall& call, const KeyedTable& t, const KeyedRow& row)
{
    store::Connection& db = call.db();
    store::Connection::ServerScope server(db);
    QStringList columns;
    QVariantList values;
    for (const auto& [column, value] : row.values) {
        columns << column;
        values << value;
    }
    if (!t.nameCodeColumn.isEmpty()) {
        columns << t.nameCodeColumn;
        // The name column has to be among the row's values: without it value() gives an invalid
        // QVariant and the initials are those of an empty text.
        values << GetStrPYIndex(row.value(t.nameColumn).toString());
    }
    const QString where = QStringLiteral(" WHERE ") + t.key + QStringLiteral(" = ?");
    if (row.isNew) {
        if (store::queryValue(db, QStringLiteral("SELECT 1 FROM ") + t.table + where, {row.key}).isValid())
            throw Refusal(t.entity + QStringLiteral("编号“") + row.key +
                          QStringLiteral("”已存在，请换一个编号！"));
        // Column and value go in front together, so that each mark still meets its own value.
        columns.prepend(t.key);
        values.prepend(row.key);
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(u',');
        store::execute(db,
                       QStringLiteral("INSERT INTO ") + t.table + u'(' + columns.join(u',') +
                           QStringLiteral(") VALUES (") + marks + u')',
                       values);
        return;
    }
    // The code is bound last because its mark stands in the WHERE, behind those of the SET list.
    values << row.key;
    // Columns A and B give "SET A = ?, B = ?": the separator closes each column but the last.
    const int changed =
        store::execute(db,
                       QStringLiteral("UPDATE ") + t.table + QStringLiteral(" SET ") +
                           columns.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ?") + where,
                       values);
    if (changed == 0)
        throw Refusal(QStringLiteral("要修改的") + t.entity + QStringLiteral("“") + row.key +
                      QStringLiteral("”不存在，可能已被删除！"));
}

QVariant storedMoney(const PacketReader& packet, const char* field)
{
    return storedMoney(packet.currency(0, field));
}
} // namespace zd::server
