#include "SqlServerSupport.h"

#include "platform/wire/Messages.h"
#include "server/store/Schema.h"
#include "tests/fixtures/ServerLogin.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace zd::test {

namespace {
const QString kPassword = QStringLiteral("sql-test-pw");
}

const QString SqlServer::kUser = QStringLiteral("marovi-00112233445566778899AABBCCDDEEFF");

SqlServer::SqlServer(const std::function<void(const QString&)>& prepare, bool logIn)
{
    if (prepare)
        prepare(dbPath());
    process_ = std::make_unique<ServerProcess>(testServerArguments(dir_.path(), kPassword, 3));
    ready_ = process_->waitReady();
    if (ready_) {
        transport_.open(QStringLiteral("127.0.0.1"), process_->port(), kUser, kPassword);
        if (logIn) {
            const qint64 login = logInAsAdmin(transport_, kUser);
            EXPECT_TRUE(login == 0 || login == 5) << "czydl answered " << login;
        }
    }
}

CallAnswer SqlServer::call(const QString& method, const QCborArray& params)
{
    QCborArray all{QString()};
    for (const QCborValue& v : params)
        all.append(v);
    return transport_.call(serverMethod(method), all);
}

SqlAnswer SqlServer::query(const QString& sql)
{
    const CallAnswer a = call(QStringLiteral("GetSearchData"), {sql, QCborMap{}});
    SqlAnswer out;
    out.code = a.result.toInteger(-1);
    out.message = a.params.at(0).toString();
    if (out.code == 0)
        out.packet = DataPacket::fromCbor(a.params.at(2));
    return out;
}

SqlAnswer SqlServer::exec(const QString& sql)
{
    const CallAnswer a = call(QStringLiteral("Exe_SQL"), {sql});
    return {a.result.toInteger(-1), a.params.at(0).toString(), {}};
}

bool SqlServer::echoes()
{
    try {
        return transport_.call(serverMethod(QStringLiteral("EchoString")), {QStringLiteral("x")}).result ==
               QCborValue(QStringLiteral("x"));
    } catch (const std::exception&) {
        return false;
    }
}

QVariant scalarOf(SqlServer& server, const QString& sql)
{
    const SqlAnswer a = server.query(sql);
    EXPECT_EQ(a.code, 0) << sql.toStdString() << ": " << a.message.toStdString();
    if (a.code != 0 || a.packet.rows.size() != 1 || a.packet.fields.size() != 1) {
        ADD_FAILURE() << sql.toStdString() << ": not one value";
        return {};
    }
    return a.packet.rows[0][0];
}

QByteArray dumpThroughQueries(SqlServer& server)
{
    QByteArray out;
    for (const store::TableSpec& table : store::shopTables()) {
        const SqlAnswer a = server.query(QStringLiteral("select * from ") + table.info.name);
        EXPECT_EQ(a.code, 0) << table.info.name.toStdString() << ": " << a.message.toStdString();
        out += table.info.name.toUtf8() + ':' + a.packet.toCborBytes() + '\n';
    }
    return out;
}

DirectDb::DirectDb(const QString& path)
{
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << path.toStdString();
    sqlite3_busy_timeout(db_, 10000);
}

DirectDb::~DirectDb()
{
    sqlite3_close(db_);
}

void DirectDb::exec(const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << sql.toStdString() << ": " << (error ? error : "?");
    sqlite3_free(error);
}

QList<QVariantList> DirectDb::rows(const QString& sql)
{
    QList<QVariantList> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db_);
        return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row << QVariant(qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                row << QVariant();
                break;
            default:
                row << QVariant(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
            }
        }
        out << row;
    }
    sqlite3_finalize(stmt);
    return out;
}

} // namespace zd::test
