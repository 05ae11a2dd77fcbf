/*
 * Starts the server as a separate process on a database in a temporary directory and turns calls
 * over one client connection into answers that tests can check. The query, exec and result helpers
 * go through call(), which puts an empty Result_Str in front, so the first returned parameter is
 * the message. seed() can also write past the server into the same database file, and
 * dumpThroughQueries() reads the tables back through the server.
 */
#include "SqlServerSupport.h"

#include "platform/wire/Messages.h"
#include "server/store/Schema.h"
#include "tests/fixtures/ServerLogin.h"

#include <QDir>
#include <gtest/gtest.h>

namespace zd::test {

const QString SqlServer::kUser = QStringLiteral("marovi-00112233445566778899AABBCCDDEEFF");
const QString SqlServer::kPassword = QStringLiteral("sql-test-pw");

SqlServer::SqlServer(const std::function<void(const QString&)>& prepare, bool logIn)
{
    // Has to run before the process is started below, or the server's first open would not find
    // the prepared file.
    if (prepare)
        prepare(dbPath());
    process_ = std::make_unique<ServerProcess>(testServerArguments(dir_.path(), kPassword, 3));
    ready_ = process_->waitReady();
    // Without a ready server the connection stays unopened, so tests assert ready() before their
    // first call.
    if (ready_) {
        transport_.open(QStringLiteral("127.0.0.1"), process_->port(), kUser, kPassword);
        if (logIn) {
            const qint64 login = logInAsAdmin(transport_, kUser);
            // 5 also means admitted: the admin of a new database has no password yet and gets in
            // with a notice.
            EXPECT_TRUE(login == 0 || login == 5) << "czydl answered " << login;
        }
    }
}

CallAnswer SqlServer::call(const QString& method, const QCborArray& params, const QString& request)
{
    // Shifts the caller's parameters by one: in query() the SQL travels at index 1 and the empty
    // map at 2, where the packet comes back.
    QCborArray all{QString()};
    for (const QCborValue& v : params)
        all.append(v);
    return transport_.call(serverMethod(method), all, request);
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
        // Goes around call(), because the echoed text itself must be the first parameter.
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
    // EXPECT does not stop the function, so this check is what protects rows[0][0] below.
    if (a.code != 0 || a.packet.rows.size() != 1 || a.packet.fields.size() != 1) {
        ADD_FAILURE() << sql.toStdString() << ": not one value";
        return {};
    }
    return a.packet.rows[0][0];
}

SqlAnswer SqlServer::seed(const QString& sql)
{
    SqlAnswer a = exec(sql);
    if (a.code != 0 && (a.message.contains(QLatin1String("kept by the server")) ||
                        a.message.contains(QLatin1String("by the server only")))) {
        // A batch of one statement a line goes statement by statement.
        if (sql.contains(u'\n')) {
            // A line has no newline left, so the recursion ends one level down. A statement spread
            // over several lines would be cut apart.
            for (const QString& line : sql.split(u'\n', Qt::SkipEmptyParts)) {
                SqlAnswer one = seed(line);
                if (one.code != 0)
                    return one;
            }
            return {0, QString(), {}};
        }
        DirectDb(dbPath()).exec(sql);
        return {0, QString(), {}};
    }
    return a;
}

void execOrFail(SqlServer& server, const QString& sql)
{
    const SqlAnswer a = server.seed(sql);
    // ASSERT leaves only this helper; the calling test carries on with the failure recorded.
    ASSERT_EQ(a.code, 0) << sql.toStdString() << ": " << a.message.toStdString();
}

qint64 resultOf(SqlServer& server, const QString& method, const QCborArray& params, QString& message)
{
    const CallAnswer a = server.call(method, params);
    message = a.params.at(0).toString();
    return a.result.toInteger(-1);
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

} // namespace zd::test
