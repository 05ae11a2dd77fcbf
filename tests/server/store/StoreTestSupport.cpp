/*
 * Gives the store tests a database file of their own and the means to look at it as a whole. The
 * query helpers turn results into Qt values, and dump builds on them to write schema and contents
 * as one text, so that two states can be compared as strings. The comparison with the declaration
 * walks the table specs and asks SQLite what it holds for each one, using expectations kept here.
 */
#include "StoreTestSupport.h"

#include "server/store/Schema.h"
#include "server/store/Statement.h"

#include <sqlite3.h>

#include <QStringList>

namespace zd::store::test {

void TempDatabase::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    db_.emplace(openConnection(path()));
}

void TempDatabase::reopen()
{
    // The old connection is closed first. With emplace alone, the new one would be opened while
    // the old one still existed, since its argument is evaluated beforehand.
    db_.reset();
    db_.emplace(openConnection(path()));
}

QList<QVariantList> rows(Connection& db, const QString& sql)
{
    QList<QVariantList> out;
    Statement s(db, sql);
    while (s.step()) {
        QVariantList row;
        for (int i = 0; i < s.columnCount(); ++i)
            row.append(s.value(i));
        out.append(row);
    }
    return out;
}

QVariant scalar(Connection& db, const QString& sql)
{
    return queryValue(db, sql);
}

// Puts the type name before each value, so that a number and a text with the same digits differ in
// the dump. NULL gets a word of its own and cannot be mistaken for an empty text.
static QString render(const QVariantList& row)
{
    QStringList parts;
    for (const auto& v : row)
        parts.append(v.isValid() ? QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString()
                                 : QStringLiteral("NULL"));
    return parts.join(QLatin1Char('|'));
}

QString dump(Connection& db)
{
    Connection::ServerScope server(db);
    QStringList out;
    // Sorting by type and name makes the dump independent of the order in which objects were
    // created. The sql column brings in changes to a declaration even when no row differs.
    const auto schema =
        rows(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    for (const auto& row : schema) {
        out.append(render(row));
        if (row.at(0).toString() != QLatin1String("table"))
            continue;
        const QString table = row.at(1).toString();
        // The sequence table gets its rows in the order the tables were first used, so it is
        // sorted by name instead. Every other table needs a rowid: one declared WITHOUT ROWID
        // would make this query fail.
        const QString order =
            table == QLatin1String("sqlite_sequence") ? QStringLiteral("name") : QStringLiteral("rowid");
        for (const auto& r : rows(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, order)))
            out.append(table + QStringLiteral(": ") + render(r));
    }
    return out.join(QLatin1Char('\n'));
}

namespace {

using zd::tsql::ColumnInfo;
using zd::tsql::SqlType;

// The default is SQL text as SQLite reports it, so an empty text appears as two quotes and not as
// an empty string.
struct Expected
{
    const char* type;
    const char* collation;
    const char* defaultValue; // nullptr: none
};

// What each declared type must become in SQLite, written out here rather than taken from the
// code under test.
Expected expectedFor(const ColumnInfo& c)
{
    // Comes before the type, because AUTOINCREMENT works only on an INTEGER primary key, whatever
    // number type was declared.
    if (c.identity)
        return {"INTEGER", "BINARY", nullptr};
    // A column that allows NULL has no default. One that does not gets the empty value of its
    // storage type, so an insert that leaves it out still succeeds.
    switch (c.type) {
    case SqlType::Int:
    case SqlType::Bit:
        return {"INTEGER", "BINARY", c.nullable ? nullptr : "0"};
    case SqlType::Money:
    case SqlType::Float:
    case SqlType::Decimal:
        return {"REAL", "BINARY", c.nullable ? nullptr : "0"};
    case SqlType::Blob:
        return {"BLOB", "BINARY", c.nullable ? nullptr : "x''"};
    default:
        return {"TEXT", c.caseSensitive ? "BINARY" : "NOCASE", c.nullable ? nullptr : "''"};
    }
}

} // namespace

void expectMatchesDeclaration(Connection& db)
{
    Connection::ServerScope server(db);
    for (const TableSpec* spec : allTables()) {
        const QString table = spec->info.name;
        SCOPED_TRACE(table.toStdString());
        const auto info = rows(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                                  "pragma_table_info('%1') ORDER BY cid")
                                       .arg(table));
        // Stops here on a different count, because the loop reads both lists by the same position.
        ASSERT_EQ(info.size(), spec->info.columns.size());
        for (int i = 0; i < info.size(); ++i) {
            const ColumnInfo& c = spec->info.columns.at(i);
            SCOPED_TRACE(c.name.toStdString());
            const Expected e = expectedFor(c);
            EXPECT_EQ(info[i][0].toString(), c.name);
            EXPECT_EQ(info[i][1].toString(), QString::fromLatin1(e.type));
            // An identity column is reported without NOT NULL, since its INTEGER PRIMARY KEY
            // carries no such clause.
            EXPECT_EQ(info[i][2].toInt(), (c.nullable || c.identity) ? 0 : 1);
            // A missing default arrives as NULL, which is an invalid QVariant and not an empty
            // text.
            if (e.defaultValue)
                EXPECT_EQ(info[i][3].toString(), QString::fromLatin1(e.defaultValue));
            else
                EXPECT_FALSE(info[i][3].isValid());
            // SQLite numbers key columns from 1 and reports 0 for the others. indexOf gives -1 for
            // a column outside the key, which becomes 0, and the second column of a key gives 1 +
            // 1 = 2.
            const int keyPosition = c.identity ? 1 : int(spec->primaryKey.indexOf(c.name)) + 1;
            EXPECT_EQ(info[i][4].toInt(), keyPosition);

            const char* type = nullptr;
            const char* collation = nullptr;
            int notNull = 0, primary = 0, autoinc = 0;
            ASSERT_EQ(sqlite3_table_column_metadata(db.handle(), "main", table.toUtf8().constData(),
                                                    c.name.toUtf8().constData(), &type, &collation, &notNull,
                                                    &primary, &autoinc),
                      SQLITE_OK);
            EXPECT_STREQ(collation, e.collation);
            EXPECT_EQ(autoinc != 0, c.identity);
        }
        for (const auto& index : spec->indexes) {
            const QString name = index.name(table);
            SCOPED_TRACE(name.toStdString());
            const auto list =
                rows(db, QStringLiteral("SELECT \"unique\" FROM pragma_index_list('%1') WHERE name = '%2'")
                             .arg(table, name));
            // The row must exist before its flag is read below.
            ASSERT_EQ(list.size(), 1);
            EXPECT_EQ(list[0][0].toInt() != 0, index.unique);
            QStringList columns;
            for (const auto& r : rows(
                     db, QStringLiteral("SELECT name FROM pragma_index_info('%1') ORDER BY seqno").arg(name)))
                columns.append(r[0].toString());
            // Compared as ordered lists, because an index on the same columns in another order
            // serves different queries.
            EXPECT_EQ(columns, index.columns);
        }
    }
}

} // namespace zd::store::test
