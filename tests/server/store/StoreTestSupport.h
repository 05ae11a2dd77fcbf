#pragma once

#include "server/store/Connection.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace zd::store::test {

// A database file of its own in a temporary folder, opened the way the server opens it.
class TempDatabase : public ::testing::Test
{
protected:
    void SetUp() override;
    Connection& db() { return *db_; }
    QString path() const { return dir_.filePath(QStringLiteral("shop.db")); }
    void reopen();

private:
    QTemporaryDir dir_;
    std::optional<Connection> db_;
};

// Every row a query returns, each as the values of its columns.
QList<QVariantList> rows(Connection& db, const QString& sql);
QVariant scalar(Connection& db, const QString& sql);

// The whole file as text: schema objects, every table's rows in rowid order, the sequences.
QString dump(Connection& db);

// Compares the tables and indexes SQLite holds with the declaration, column by column: order,
// storage type, NOT NULL, default, key, collation and AUTOINCREMENT.
void expectMatchesDeclaration(Connection& db);

// Whether `ready` comes true within ten seconds.
template <typename Ready> bool eventually(Ready ready)
{
    for (int i = 0; i < 1000; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace zd::store::test
