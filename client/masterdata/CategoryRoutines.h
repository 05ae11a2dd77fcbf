#pragma once

#include "client/core/CategoryTree.h"

#include <QString>
#include <optional>

// The category editors' statements. The table is "Services_Lb" or "Product_Lb"; every
// failed query or statement has shown the call layer's message.

// The code of a new category: eight digits, one above both the table's identity and its largest
// all-digit code, so that a code taken by an imported or a deleted row is never offered again.
// Empty when a query failed.
QString nextCategoryCode(const QString& table);

// Stores a category "新类型" under the parent code and reads its row back by its code (the row's
// id is the server's). None when it could not be stored: the code was taken meanwhile, or the
// statement failed.
std::optional<CategoryRow> Add_Tree_Child_Node(const QString& table, const QString& parentCode);

// The caption of the category with that id.
bool Update_NodeName(const QString& table, qint64 id, const QString& caption);

// Deletes the category with that id.
bool Del_Tree_Record(const QString& table, qint64 id);

// The number of items filed under the code (Services or Product rows); none when the query
// failed.
std::optional<qint64> categoryItemCount(const QString& table, const QString& code);

// The statements and queries above, as they are sent.
namespace CategorySql {
QString largestNumbers(const QString& table);
QString insert(const QString& table, const QString& parentCode, const QString& code, const QString& caption);
QString idOf(const QString& table, const QString& code);
QString rename(const QString& table, qint64 id, const QString& caption);
QString remove(const QString& table, qint64 id);
QString itemCount(const QString& table, const QString& code);
} // namespace CategorySql
