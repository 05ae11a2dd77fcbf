/*
 * Turns T-SQL text into SQL plus the details a caller needs to run it. Text is parsed into
 * statements, and each statement is analyzed against the catalogue and then printed by an emitter.
 * One path accepts exactly one SELECT and also describes its result columns; the other accepts one
 * or more statements, none a SELECT, and gives the target table of each. Analysis has to come
 * first, since the column names and types are read from the analyzed tree. Input that either path
 * refuses ends in a TsqlError, so no partial result is returned.
 */
#include "server/tsql/TsqlTranslator.h"

#include "server/tsql/Analyzer.h"
#include "server/tsql/Ast.h"
#include "server/tsql/Emitter.h"
#include "server/tsql/Lexer.h"
#include "server/tsql/Parser.h"

namespace zd::tsql {

namespace {

// Later duplicates of a name become name_1, name_2, ... as the client's datasets expect.
QStringList uniqueNames(const std::vector<OutputColumn>& outputs)
{
    // The result has one entry per output, in the same order, because query() pairs the two by
    // index. Empty names stay empty and may repeat.
    QStringList names;
    for (const OutputColumn& c : outputs) {
        QString name = c.name;
        if (!name.isEmpty()) {
            auto taken = [&](const QString& n) {
                for (const QString& existing : names)
                    if (existing.compare(n, Qt::CaseInsensitive) == 0)
                        return true;
                return false;
            };
            // Each try starts again from the original name and is checked against all names given
            // so far, ignoring case: a, A, a becomes a, A_1, a_2, since a_1 would clash with A_1.
            for (int k = 1; taken(name); ++k)
                name = c.name + u'_' + QString::number(k);
        }
        names << name;
    }
    return names;
}

TranslatedStatement::Kind kindOf(Statement::Kind k)
{
    switch (k) {
    case Statement::Kind::Select:
        return TranslatedStatement::Kind::Select;
    case Statement::Kind::Insert:
        return TranslatedStatement::Kind::Insert;
    case Statement::Kind::Update:
        return TranslatedStatement::Kind::Update;
    case Statement::Kind::Delete:
        return TranslatedStatement::Kind::Delete;
    }
    return TranslatedStatement::Kind::Select;
}

} // namespace

TsqlTranslator::TsqlTranslator(const Catalogue& catalogue) : catalogue_(catalogue) {}

TranslatedStatement TsqlTranslator::translateQuery(const QString& text) const
{
    return query(text, false);
}

QList<TranslatedStatement> TsqlTranslator::translateBatch(const QString& text) const
{
    return batch(text, false);
}

TranslatedStatement TsqlTranslator::translateQueryMarked(const QString& text, std::vector<int>* read) const
{
    // The log has to exist before the translation starts, and its positions are taken only once
    // that has finished. If the translation throws, *read keeps its old value; read must not be
    // null.
    LiteralReadLog log;
    TranslatedStatement out = query(text, true);
    *read = log.positions();
    return out;
}

QList<TranslatedStatement> TsqlTranslator::translateBatchMarked(const QString& text,
                                                                std::vector<int>* read) const
{
    LiteralReadLog log;
    QList<TranslatedStatement> out = batch(text, true);
    *read = log.positions();
    return out;
}

TranslatedStatement TsqlTranslator::query(const QString& text, bool mark) const
{
    std::vector<StatementPtr> statements = parseBatch(text);
    if (statements.empty())
        throw TsqlError(QStringLiteral("The query text is empty"));
    if (statements.size() > 1)
        throw TsqlError(
            QStringLiteral("Only one query may be sent here, found %1 statements (the second at %2)")
                .arg(QString::number(statements.size()), describePosition(text, statements[1]->pos)),
            statements[1]->pos);
    Statement& st = *statements.front();
    if (st.kind != Statement::Kind::Select)
        throw TsqlError(
            QStringLiteral("Only a SELECT may be sent here (%1)").arg(describePosition(text, st.pos)),
            st.pos);
    Analyzer(catalogue_, text).analyze(st);
    const QStringList names = uniqueNames(st.query->outputs);
    TranslatedStatement out;
    out.kind = TranslatedStatement::Kind::Select;
    Emitter emitter(text);
    emitter.setMarkLiterals(mark);
    out.sql = emitter.statement(st, &names);
    // The split is kept only if its key is empty or the last split.tail characters of the SQL
    // begin with the ORDER BY clause. For a query ending in " ORDER BY a" that means a tail of 11;
    // on a mismatch the whole split is reset.
    out.split = emitter.split(st);
    // The clause was printed last; what the parts add goes in front of it.
    if (!out.split.key.isEmpty() &&
        !QStringView(out.sql).right(out.split.tail).startsWith(QLatin1String(" ORDER BY ")))
        out.split = {};
    for (size_t i = 0; i < st.query->outputs.size(); ++i) {
        const OutputColumn& c = st.query->outputs[i];
        ResultColumn r;
        r.name = names[static_cast<int>(i)];
        // An unknown type is reported as VarChar before the size is checked, so unknown with size
        // 0 becomes VarChar of 8000, while a VarChar of 50 stays 50. Other types keep their size
        // even when it is 0.
        r.type = c.type.type == SqlType::Unknown ? SqlType::VarChar : c.type.type;
        r.size = c.type.size;
        if (r.type == SqlType::VarChar && r.size <= 0)
            r.size = 8000;
        out.columns << r;
    }
    return out;
}

QList<TranslatedStatement> TsqlTranslator::batch(const QString& text, bool mark) const
{
    std::vector<StatementPtr> statements = parseBatch(text);
    if (statements.empty())
        throw TsqlError(QStringLiteral("The statement text is empty"));
    QList<TranslatedStatement> out;
    // Each statement gets its own analyzer and emitter. A SELECT in third place still throws after
    // two translations, and those two are discarded.
    for (auto& st : statements) {
        if (st->kind == Statement::Kind::Select)
            throw TsqlError(QStringLiteral("A SELECT cannot run as a statement: send it as a query (%1)")
                                .arg(describePosition(text, st->pos)),
                            st->pos);
        Analyzer(catalogue_, text).analyze(*st);
        TranslatedStatement t;
        t.kind = kindOf(st->kind);
        Emitter emitter(text);
        emitter.setMarkLiterals(mark);
        t.sql = emitter.statement(*st);
        t.table = st->target->name;
        out << t;
    }
    return out;
}

} // namespace zd::tsql
