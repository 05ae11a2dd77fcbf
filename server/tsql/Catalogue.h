#pragma once

#include "platform/data/FieldType.h"

#include <QList>
#include <QString>
#include <memory>

namespace zd::tsql {

// T-SQL types as the shop's schema declares them. Time stamps and dates are VarChar text.
// DateTime and Decimal only arise in expressions (cast, getdate(), 1.5).
enum class SqlType
{
    Unknown,
    Null,
    VarChar,
    Text,
    Int,
    Bit,
    Money,
    Float,
    DateTime,
    Blob,
    Decimal
};

struct ColumnInfo
{
    QString name;
    SqlType type = SqlType::VarChar;
    int size = 0;               // characters, for VarChar
    bool identity = false;      // AUTOINCREMENT key: skipped when an INSERT has no column list
    bool caseSensitive = false; // passwords and keys compare exactly; other text ignores case
    bool hidden = false;        // reads as NULL through generic SQL (password hashes)
    bool readOnly = false;      // generic SQL reads it but cannot write it (flags the server keeps)
    bool nullable = false;      // most text is NOT NULL DEFAULT '' so that <>'' and + behave
};

struct TableInfo
{
    QString name;
    QList<ColumnInfo> columns;
    bool isPrivate = false; // server-only: generic SQL may not touch it

    const ColumnInfo* column(const QString& name) const;
};

// Field type and size a result packet carries for a value of this SQL type.
zd::FieldType fieldTypeOf(SqlType type);

// The tables the translator may name, looked up without regard to case.
class Catalogue
{
public:
    void addTable(TableInfo table);
    const TableInfo* table(const QString& name) const;
    const QList<TableInfo>& tables() const { return tables_; }

private:
    QList<TableInfo> tables_;
};

} // namespace zd::tsql
