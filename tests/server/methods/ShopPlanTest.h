#pragma once

#include "../store/StoreTestSupport.h"

#include "server/methods/SqlRunner.h"
#include "server/store/Startup.h"
#include "server/tsql/TsqlFunctions.h"
#include "server/tsql/TsqlTranslator.h"

// A shop database at the current schema with the T-SQL functions, and the plan SQLite makes for
// a query as the translator sends it.
class ShopPlanTest : public zd::store::test::TempDatabase
{
protected:
    void SetUp() override
    {
        TempDatabase::SetUp();
        zd::store::upgradeDatabase(db());
        ASSERT_EQ(zd::tsql::registerTsqlFunctions(db().handle()), 0);
    }

    // The plan's lines, then the translated statement itself.
    QString plan(const QString& query)
    {
        const zd::tsql::TranslatedStatement s = zd::server::shopTranslator().translateQuery(query);
        QString out;
        for (const QVariantList& row :
             zd::store::test::rows(db(), QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql))
            out += row.last().toString() + QLatin1Char('\n');
        return out + s.sql;
    }
};
