#include "server/methods/SqlRunner.h"

#include "platform/data/Currency.h"
#include "server/store/Connection.h"
#include "server/store/Schema.h"
#include "server/store/Statement.h"
#include "server/store/Transaction.h"

#include <QCborArray>
#include <QSet>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace zd::server {

namespace {

const QLatin1String kFields("fields");
const QLatin1String kRows("rows");
const QLatin1String kName("name");
const QLatin1String kType("type");
const QLatin1String kSize("size");

QString cellText(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, column)) : QString();
}

// Text as a CBOR value without a QString in between: most cells (numbers, codes, dates) are
// ASCII and go in as they are; the rest are decoded into a buffer kept between cells.
QCborValue textCell(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int n = sqlite3_column_bytes(stmt, column);
    if (!p)
        return QLatin1StringView();
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i)
        ascii = uchar(p[i]) < 0x80;
    if (ascii)
        return QLatin1StringView(p, n);
    thread_local QVarLengthArray<QChar, 256> buffer;
    buffer.resize(n);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QChar* end = decoder.appendToBuffer(buffer.data(), QByteArrayView(p, n));
    return QStringView(buffer.data(), end - buffer.data());
}

[[noreturn]] void misfit(const FieldDef& field, qint64 row, const QString& value, const char* what)
{
    throw store::StoreError(
        QStringLiteral("row %1, column %2: the value '%3' is not %4")
            .arg(QString::number(row + 1), field.name, value.left(40), QLatin1String(what)));
}

// Whole numbers as T-SQL converts them: reals lose their fraction, text must be a number.
qint64 toInteger(const FieldDef& field, qint64 row, sqlite3_stmt* stmt, int column, int storage)
{
    double real = 0;
    if (storage == SQLITE_INTEGER)
        return sqlite3_column_int64(stmt, column);
    if (storage == SQLITE_FLOAT) {
        real = sqlite3_column_double(stmt, column);
    } else {
        const QString text = cellText(stmt, column).trimmed();
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        real = text.toDouble(&ok);
        if (!ok)
            misfit(field, row, text, "a whole number");
    }
    if (!std::isfinite(real) || std::fabs(real) >= 9.2e18)
        misfit(field, row, QString::number(real), "a whole number in range");
    return qint64(std::trunc(real));
}

double toFloat(const FieldDef& field, qint64 row, sqlite3_stmt* stmt, int column, int storage)
{
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
        return sqlite3_column_double(stmt, column);
    const QString text = cellText(stmt, column).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        misfit(field, row, text, "a number");
    return value;
}

qint64 toMoney(const FieldDef& field, qint64 row, sqlite3_stmt* stmt, int column, int storage)
{
    try {
        if (storage == SQLITE_INTEGER)
            return Currency(sqlite3_column_int64(stmt, column)).raw();
        if (storage == SQLITE_FLOAT)
            return Currency::fromDouble(sqlite3_column_double(stmt, column)).raw();
    } catch (const std::exception&) {
        misfit(field, row, cellText(stmt, column), "an amount of money in range");
    }
    const QString text = cellText(stmt, column);
    const std::optional<Currency> money = Currency::parse(text);
    if (!money)
        misfit(field, row, text, "an amount of money");
    return money->raw();
}

bool toBoolean(const FieldDef& field, qint64 row, sqlite3_stmt* stmt, int column, int storage)
{
    if (storage == SQLITE_INTEGER)
        return sqlite3_column_int64(stmt, column) != 0;
    if (storage == SQLITE_FLOAT)
        return sqlite3_column_double(stmt, column) != 0.0;
    const QString text = cellText(stmt, column).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        misfit(field, row, text, "a Boolean");
    return value != 0.0;
}

QCborValue cell(const FieldDef& field, qint64 row, sqlite3_stmt* stmt, int column)
{
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL)
        return QCborValue(nullptr);
    switch (field.type) {
    case FieldType::String:
    case FieldType::Memo:
        return textCell(stmt, column);
    case FieldType::Integer:
        return toInteger(field, row, stmt, column, storage);
    case FieldType::Float:
        return toFloat(field, row, stmt, column, storage);
    case FieldType::Currency:
        return toMoney(field, row, stmt, column, storage);
    case FieldType::Boolean:
        return toBoolean(field, row, stmt, column, storage);
    case FieldType::Blob: {
        const void* p = sqlite3_column_blob(stmt, column);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt, column));
    }
    }
    return QCborValue(nullptr);
}

} // namespace

const tsql::TsqlTranslator& shopTranslator()
{
    static const tsql::TsqlTranslator translator(store::shopCatalogue());
    return translator;
}

QList<FieldDef> packetFields(const QList<tsql::ResultColumn>& columns)
{
    QSet<QString> taken;
    for (const tsql::ResultColumn& c : columns)
        if (!c.name.isEmpty())
            taken.insert(c.name.toCaseFolded());
    QList<FieldDef> fields;
    fields.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const tsql::ResultColumn& c = columns[i];
        FieldDef f;
        f.type = c.fieldType();
        f.size = f.type == FieldType::String ? c.size : 0;
        f.name = c.name;
        if (f.name.isEmpty()) {
            const QString base = QStringLiteral("Column%1").arg(i + 1);
            f.name = base;
            for (int k = 1; taken.contains(f.name.toCaseFolded()); ++k)
                f.name = base + u'_' + QString::number(k);
            taken.insert(f.name.toCaseFolded());
        }
        fields.append(f);
    }
    return fields;
}

QCborMap runQuery(store::Connection& db, const tsql::TranslatedStatement& query, store::GenericAccess access,
                  std::chrono::milliseconds limit)
{
    if (query.kind != tsql::TranslatedStatement::Kind::Select)
        throw store::StoreError(QStringLiteral("only a query can return rows"));
    const QList<FieldDef> fields = packetFields(query.columns);

    QCborArray fieldArray;
    for (const FieldDef& f : fields)
        fieldArray.append(QCborMap{{kName, f.name}, {kType, fieldTypeName(f.type)}, {kSize, f.size}});

    QCborArray rows;
    {
        store::GenericSqlGuard generic(db, access);
        store::TimeLimitGuard timeLimit(db, limit);
        store::Statement statement(db, query.sql);
        sqlite3_stmt* stmt = statement.handle();
        const int width = sqlite3_column_count(stmt);
        if (width != fields.size())
            throw store::StoreError(QStringLiteral("the query returns %1 columns where %2 were expected")
                                        .arg(width)
                                        .arg(fields.size()));
        for (qint64 r = 0; statement.step(); ++r) {
            QCborArray row;
            for (int c = 0; c < width; ++c)
                row.append(cell(fields[c], r, stmt, c));
            rows.append(std::move(row));
        }
    }
    return QCborMap{{kFields, fieldArray}, {kRows, rows}};
}

int runBatch(store::Connection& db, const QList<tsql::TranslatedStatement>& statements,
             std::chrono::milliseconds limit)
{
    store::Transaction transaction(db);
    int changed = 0;
    {
        store::GenericSqlGuard generic(db, store::GenericAccess::Operator);
        store::TimeLimitGuard timeLimit(db, limit);
        for (const tsql::TranslatedStatement& s : statements) {
            if (s.kind == tsql::TranslatedStatement::Kind::Select)
                throw store::StoreError(QStringLiteral("a query cannot run as a statement"));
            store::Statement statement(db, s.sql);
            while (statement.step()) {
            }
            changed += sqlite3_changes(db.handle());
        }
    }
    transaction.commit();
    return changed;
}

} // namespace zd::server
