#pragma once

#include <QString>
#include <QStringList>

namespace zd::store {

struct AuthorizerVerdict
{
    int code = 0;   // SQLITE_OK, SQLITE_IGNORE or SQLITE_DENY
    QString reason; // what was refused, for the error text
};

// Whom the client's generic SQL runs for: a connection with an operator admitted by czydl, or
// one before its login.
enum class GenericAccess
{
    BeforeLogin,
    Operator
};

// The shop tables the start-up and the login window read, the only ones generic SQL may read
// before the login: the operators (passwords read as NULL), the branches, the parameters, the
// points rules and the SMS settings.
const QStringList& beforeLoginTables();

// The rule for the client's generic SQL: reading and changing shop tables only. No DDL, ATTACH,
// PRAGMA, transaction control, extension loading, server-private tables or sqlite_master; the
// operators (Users) may be read but not changed; the tables and columns that hold money, uses,
// points and stock (the journals, Member's numbers and money, Stock, transfers' audit flag) are
// changed only by the server's methods; hidden columns read as NULL, and neither they nor
// read-only columns can be set; sqlite_sequence may be read
// (ident_current needs it). Before the login only the tables of beforeLoginTables() may be read and nothing
// may be changed.
AuthorizerVerdict judgeGenericSql(int action, const char* arg1, const char* arg2, const char* database,
                                  GenericAccess access);

// The C callback installed on every connection; state is the Connection's State.
int storeAuthorizer(void* state, int action, const char* arg1, const char* arg2, const char* database,
                    const char* trigger);

} // namespace zd::store
