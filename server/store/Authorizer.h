#pragma once

#include <QString>

namespace zd::store {

struct AuthorizerVerdict
{
    int code = 0;   // SQLITE_OK, SQLITE_IGNORE or SQLITE_DENY
    QString reason; // what was refused, for the error text
};

// The rule for the client's generic SQL: reading and changing shop tables only. No DDL, ATTACH,
// PRAGMA, transaction control, extension loading, server-private tables or sqlite_master; hidden
// columns read as NULL; sqlite_sequence may be read (ident_current needs it).
AuthorizerVerdict judgeGenericSql(int action, const char* arg1, const char* arg2, const char* database);

// The C callback installed on every connection; state is the Connection's State.
int storeAuthorizer(void* state, int action, const char* arg1, const char* arg2, const char* database,
                    const char* trigger);

} // namespace zd::store
