/*
 * Builds the category tables' SQL and runs it. The CategorySql functions only compose text, and
 * the routines after them send it and turn the answers into optionals, booleans or an empty code.
 * Table names go into the text as they are, while codes and captions pass through QuotedStr.
 * Adding a category takes three steps in order: work out a code, insert the row, read back its id.
 */
#include "client/masterdata/CategoryRoutines.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"

#include <algorithm>

namespace {

const QString kNewCaption = QStringLiteral("新类型");

// "Services_Lb" files the rows of "Services" under its column "Services_Lb".
QString itemTable(const QString& table)
{
    // Cuts the three characters "_Lb", so "Product_Lb" gives "Product". The name must have at
    // least three characters.
    return table.chopped(3);
}

} // namespace

namespace CategorySql {

QString largestNumbers(const QString& table)
{
    return largestCodeSql(table, QStringLiteral("Child_Num"));
}

QString insert(const QString& table, const QString& parentCode, const QString& code, const QString& caption)
{
    // The code is written twice: into Child_Num and into the column that has the table's own name.
    return QStringLiteral("insert into ") + table +
           QStringLiteral("(Father_Num,Child_Num,NoteName,Folder,FileType,") + table +
           QStringLiteral(") values(") + QuotedStr(parentCode) + u',' + QuotedStr(code) + u',' +
           QuotedStr(caption) + QStringLiteral(",0,0,") + QuotedStr(code) + u')';
}

QString idOf(const QString& table, const QString& code)
{
    return QStringLiteral("select id from ") + table + QStringLiteral(" where Child_Num=") + QuotedStr(code);
}

QString rename(const QString& table, qint64 id, const QString& caption)
{
    return QStringLiteral("update ") + table + QStringLiteral(" set NoteName=") + QuotedStr(caption) +
           QStringLiteral(" where id=") + QString::number(id);
}

QString remove(const QString& table, qint64 id)
{
    return QStringLiteral("delete from ") + table + QStringLiteral(" where id=") + QString::number(id);
}

QString itemCount(const QString& table, const QString& code)
{
    // For "Product_Lb" and code 00000012 this counts the Product rows whose Product_Lb is
    // 00000012. Items of subcategories have other codes and are not counted.
    return QStringLiteral("select count(*) from ") + itemTable(table) + QStringLiteral(" where ") + table +
           u'=' + QuotedStr(code);
}

} // namespace CategorySql

QString nextCategoryCode(const QString& table)
{
    const std::optional<qint64> identity =
        queryInteger(QStringLiteral("select ident_current(") + QuotedStr(table) + u')');
    if (!identity)
        return QString();
    const std::optional<qint64> largest = queryInteger(CategorySql::largestNumbers(table));
    if (!largest)
        return QString();
    // With an identity of 41 and a largest code of 57 the result is 57 + 1, padded to "00000058".
    // Eight is a minimum width: a longer number is not cut.
    return QStringLiteral("%1").arg(std::max(*identity, *largest) + 1, 8, 10, QLatin1Char('0'));
}

std::optional<CategoryRow> Add_Tree_Child_Node(const QString& table, const QString& parentCode)
{
    const QString code = nextCategoryCode(table);
    if (code.isEmpty() || !Exec_SQL(CategorySql::insert(table, parentCode, code, kNewCaption)))
        return std::nullopt;
    zd::ClientDataSet ds;
    // The code is the only key known for the new row, so the id is accepted only when exactly one
    // row carries it.
    if (!Select_SQL(CategorySql::idOf(table, code), ds) || ds.recordCount() != 1)
        return std::nullopt;
    return CategoryRow{ds.fieldByName(u"id").asInteger(), parentCode, code, kNewCaption};
}

bool Update_NodeName(const QString& table, qint64 id, const QString& caption)
{
    return Exec_SQL(CategorySql::rename(table, id, caption));
}

bool Del_Tree_Record(const QString& table, qint64 id)
{
    // Nothing is checked here; the caller must first make sure that the category has no
    // subcategories and no items.
    return Exec_SQL(CategorySql::remove(table, id));
}

std::optional<qint64> categoryItemCount(const QString& table, const QString& code)
{
    return queryInteger(CategorySql::itemCount(table, code));
}
