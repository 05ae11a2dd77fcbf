#include "server/store/Authorizer.h"

#include "server/store/ConnectionState.h"
#include "server/store/Schema.h"

#include <QHash>
#include <initializer_list>
#include <sqlite3.h>

namespace zd::store {

namespace {

struct ShopTable
{
    QHash<QString, bool> hiddenColumns; // lower-case names of the columns that read as NULL
    QHash<QString, bool> fixedColumns;  // lower-case names of the columns it may not write
};

const QHash<QString, ShopTable>& shopTableIndex()
{
    static const QHash<QString, ShopTable> index = [] {
        QHash<QString, ShopTable> h;
        for (const auto& t : shopCatalogue().tables()) {
            if (t.isPrivate)
                continue;
            ShopTable entry;
            for (const auto& c : t.columns) {
                if (c.hidden)
                    entry.hiddenColumns.insert(c.name.toLower(), true);
                if (c.hidden || c.readOnly)
                    entry.fixedColumns.insert(c.name.toLower(), true);
            }
            h.insert(t.name.toLower(), entry);
        }
        return h;
    }();
    return index;
}

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

AuthorizerVerdict allow()
{
    return {SQLITE_OK, {}};
}

AuthorizerVerdict deny(const QString& reason)
{
    return {SQLITE_DENY, reason};
}

const ShopTable* shopTable(const char* name)
{
    const auto& index = shopTableIndex();
    auto it = index.constFind(text(name).toLower());
    return it == index.constEnd() ? nullptr : &it.value();
}

bool isMainDatabase(const char* database)
{
    return !database || qstrcmp(database, "main") == 0;
}

// What generic SQL may not change of a shop table: money, uses, points and stock move only
// through the server's methods, which keep each aggregate together with its journal.
struct KeptTable
{
    const char* name;
    bool insert;
    bool remove;
    // Columns an UPDATE may not set; none listed: every column.
    std::initializer_list<const char*> columns;
    bool anyUpdate;
};

const KeptTable kKeptTables[] = {
    {"Member_Account", true, true, {}, true},
    {"Member_Account_FKJL", true, true, {}, true},
    {"Member_Consumption", true, true, {}, true},
    {"StaffTC", true, true, {}, true},
    {"StockChange", true, true, {}, true},
    {"Member_Integral", true, true, {}, true},
    {"Member_Package", true, true, {}, true},
    {"Stock", true, true, {}, true},
    // Members are registered, renamed and deleted by their methods.
    {"Member",
     true,
     true,
     {"Member_ID", "Member_Money", "Member_YS", "Member_SS", "Member_YH", "Member_xfje", "Member_Integral"},
     false},
    // Transfers are entered by their method and audited by another.
    {"Stock_Exchange", true, false, {"zt"}, false},
};

const KeptTable* keptTable(const char* name)
{
    for (const KeptTable& t : kKeptTables)
        if (qstricmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

// Why generic SQL may not make that change; empty when it may.
QString keptChange(int action, const char* table, const char* column)
{
    const KeptTable* t = keptTable(table);
    if (!t)
        return {};
    const QString name = QString::fromLatin1(t->name);
    const auto whole = [&] {
        return QStringLiteral("the table %1 is kept by the server: it changes only through its own methods")
            .arg(name);
    };
    if (action == SQLITE_INSERT && t->insert)
        return QStringLiteral("rows of %1 are added by the server only").arg(name);
    if (action == SQLITE_DELETE && t->remove)
        return QStringLiteral("rows of %1 are deleted by the server only").arg(name);
    if (action != SQLITE_UPDATE)
        return {};
    if (t->anyUpdate)
        return whole();
    for (const char* c : t->columns)
        if (qstricmp(c, column) == 0)
            return QStringLiteral("the column %1 of %2 is kept by the server")
                .arg(QString::fromLatin1(c), name);
    return {};
}

bool readableBeforeLogin(const char* table)
{
    for (const QString& name : beforeLoginTables())
        if (name.compare(text(table), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

const QStringList& beforeLoginTables()
{
    static const QStringList tables = {QStringLiteral("Users"), QStringLiteral("Chain"),
                                       QStringLiteral("Sys_Parameter"), QStringLiteral("Jfsz"),
                                       QStringLiteral("SMS_SYS")};
    return tables;
}

AuthorizerVerdict judgeGenericSql(int action, const char* arg1, const char* arg2, const char* database,
                                  GenericAccess access)
{
    const bool loggedIn = access == GenericAccess::Operator;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return allow();
    case SQLITE_READ: {
        // ident_current reads the sequence of a table; nothing else of SQLite's own is visible.
        const bool sequence = qstricmp(arg1, "sqlite_sequence") == 0 && isMainDatabase(database);
        const ShopTable* t = isMainDatabase(database) && !sequence ? shopTable(arg1) : nullptr;
        if (!t && !sequence)
            return deny(QStringLiteral("the table %1 is not open to client SQL").arg(text(arg1)));
        if (!loggedIn && (sequence || !readableBeforeLogin(arg1)))
            return deny(QStringLiteral("the table %1 can be read only after an operator has logged in")
                            .arg(text(arg1)));
        if (sequence)
            return allow();
        if (t->hiddenColumns.contains(text(arg2).toLower()))
            return {SQLITE_IGNORE, {}};
        return allow();
    }
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (!loggedIn)
            return deny(QStringLiteral("nothing can be changed before an operator has logged in"));
        // Names and rights make logins: only the operator methods, with their right check, change them.
        if (qstricmp(arg1, "Users") == 0)
            return deny(QStringLiteral("operators are changed only through the operator list"));
        if (const ShopTable* t = isMainDatabase(database) ? shopTable(arg1) : nullptr) {
            if (const QString kept = keptChange(action, arg1, arg2); !kept.isEmpty())
                return deny(kept);
            // An UPDATE names each column it sets; an INSERT leaves the others at their defaults.
            if (action == SQLITE_UPDATE && t->fixedColumns.contains(text(arg2).toLower()))
                return deny(QStringLiteral("the column %1 of %2 is written by the server only")
                                .arg(text(arg2), text(arg1)));
            return allow();
        }
        return deny(QStringLiteral("the table %1 cannot be changed by client SQL").arg(text(arg1)));
    case SQLITE_FUNCTION:
        if (qstricmp(arg2, "load_extension") == 0)
            return deny(QStringLiteral("load_extension is not available"));
        return allow();
    case SQLITE_PRAGMA:
        return deny(QStringLiteral("PRAGMA %1 is not allowed").arg(text(arg1)));
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return deny(QStringLiteral("ATTACH, DETACH and VACUUM INTO are not allowed"));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return deny(QStringLiteral("the server controls transactions"));
    default:
        // CREATE, DROP, ALTER, REINDEX, ANALYZE, virtual tables and whatever SQLite adds later.
        return deny(QStringLiteral("statements that change the schema are not allowed"));
    }
}

int storeAuthorizer(void* p, int action, const char* arg1, const char* arg2, const char* database,
                    const char* /*trigger*/)
{
    auto* state = static_cast<Connection::State*>(p);
    if (!state->genericSqlArmed)
        return SQLITE_OK;
    // No C++ exception may unwind through SQLite: whatever fails here refuses the statement.
    try {
        AuthorizerVerdict verdict = judgeGenericSql(action, arg1, arg2, database, state->genericAccess);
        if (verdict.code == SQLITE_DENY && state->lastDenial.isEmpty())
            state->lastDenial = verdict.reason;
        return verdict.code;
    } catch (...) {
        return SQLITE_DENY;
    }
}

} // namespace zd::store
