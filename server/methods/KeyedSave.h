#pragma once

#include "server/methods/Dedicated.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace zd::server {

// A master-data table whose editor saves one record by its code: zt 0 adds the row and refuses a
// code that exists, zt 1 changes the row of that code and refuses a code that has none. The name
// code is the server's: the pinyin initials of the name.
struct KeyedTable
{
    QString table;
    QString key;        // the code column, also the packet's field
    QString entity;     // "服务项目", as the messages name the record
    QString nameColumn; // whose initials go into nameCodeColumn
    QString nameCodeColumn;
};

// What an editor's packet gives one record: its code and the columns to write, in order.
struct KeyedRow
{
    bool isNew = true;
    QString key;
    QList<std::pair<QString, QVariant>> values;

    QVariant value(const QString& column) const
    {
        for (const auto& [name, v] : values) {
            if (name == column)
                return v;
        }
        return QVariant();
    }
};

// zt and the code of the packet's one row, the code trimmed; refuses what is neither.
KeyedRow readKeyedRow(const PacketReader& packet, const KeyedTable& t);

// Adds or changes the record as the row says, inside the call's transaction.
void saveKeyed(DedicatedCall& call, const KeyedTable& t, const KeyedRow& row);

// Money of the packet's one row as the store keeps it (storedMoney).
QVariant storedMoney(const PacketReader& packet, const char* field);

} // namespace zd::server
