#pragma once

#include <QStringList>

class QComboBox;

// Drop-down loaders. Each runs its query into a dataset of its own and, only when the query
// succeeds, clears the list (and the parallel id list) and fills it in the order returned; a
// failed query leaves both as they were (the call layer has shown its message). The answer
// says whether the list was filled.

// Every branch: names into the list, Chain_ID into ids.
bool Load_Chain(QComboBox* box, QStringList& ids);
// Active staff: every branch's for "admin", the operator's own branch's for the others.
bool Load_Staff(QComboBox* box);
bool Load_Staff_LB(QComboBox* box);
// Active card types: names, and their id into ids.
bool Load_Card_Name(QComboBox* box, QStringList& ids);
// Active packages: names, and Package_id into ids.
bool Load_Package(QComboBox* box, QStringList& ids);
bool Load_Specification(QComboBox* box);
bool Load_Unit(QComboBox* box);
// Appends every operator's name without clearing the list first; nothing on failure.
bool Load_U_Name(QComboBox* box);

// The query texts, as the loaders send them.
namespace LoaderSql {
QString chain();
QString staff(const QString& operatorName, const QString& branch);
QString staffLb();
QString cardName();
QString package();
QString specification();
QString unit();
QString userNames();
} // namespace LoaderSql
