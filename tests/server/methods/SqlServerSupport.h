#pragma once

#include "platform/data/DataPacket.h"
#include "platform/wire/ClientTransport.h"

#include "tests/fixtures/DirectDb.h"
#include "tests/fixtures/ServerProcess.h"

#include <QCborArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

namespace zd::test {

struct SqlAnswer
{
    qint64 code = -1;
    QString message;   // Result_Str after the call
    DataPacket packet; // GetSearchData only
};

// The real server program on a free loopback port with a database of its own, and one client
// connection to it, on which "admin" has logged in unless the test wants the connection as it
// is before the login.
class SqlServer
{
public:
    static const QString kUser;     // the connection id the client opened with
    static const QString kPassword; // the connection password

    // `prepare` may build the database file before the server first opens it.
    explicit SqlServer(const std::function<void(const QString& dbPath)>& prepare = {}, bool logIn = true);

    bool ready() const { return ready_; }
    QString log() const { return process_->log(); }
    QString dbPath() const { return dir_.filePath(QStringLiteral("t.db")); }
    quint16 port() const { return process_->port(); }
    ServerProcess& process() { return *process_; }

    // GetSearchData: the packet is decoded and checked the way the client reads it.
    SqlAnswer query(const QString& sql);
    SqlAnswer exec(const QString& sql);
    // exec() for a test's own rows: what only the server's methods may change (balances,
    // journals, stock) goes into the file itself, as earlier bookings would have left it.
    SqlAnswer seed(const QString& sql);
    // Any method with Result_Str first; the parameters after it; a non-empty request id travels
    // with the call.
    CallAnswer call(const QString& method, const QCborArray& paramsAfterResultStr,
                    const QString& request = {});
    bool echoes();

private:
    QTemporaryDir dir_;
    std::unique_ptr<ServerProcess> process_;
    ClientTransport transport_;
    bool ready_ = false;
};

// The one value of a one-row, one-column query; fails the test otherwise.
QVariant scalarOf(SqlServer& server, const QString& sql);
// A statement the test needs done; fails the test when the server refuses it.
void execOrFail(SqlServer& server, const QString& sql);
// A method's result (-1 when it has none), its Result_Str into `message`.
qint64 resultOf(SqlServer& server, const QString& method, const QCborArray& params, QString& message);

// Every shop table read through GetSearchData, in a comparable form.
QByteArray dumpThroughQueries(SqlServer& server);

} // namespace zd::test

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
