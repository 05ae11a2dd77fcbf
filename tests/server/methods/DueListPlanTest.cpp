#include "tests/server/methods/ShopPlanTest.h"

namespace {

class server_DueListPlan : public ShopPlanTest
{
};

// The return visits and care dates due as the reminder lists send them: each service with an
// interval reads the branch's lines of the few days that can fall due through the index by item,
// branch and time, instead of every bill line of the branch through the day rule.
TEST_F(server_DueListPlan, DueVisitsReadTheLinesByItemAndTime)
{
    for (const char* column : {"S_HF", "S_Hlzq"}) {
        SCOPED_TRACE(column);
        const QString query =
            QStringLiteral(
                "select m.Member_ID as Member_id,m.Member_Name,m.Member_Tel,'x' as lx,a.Date_Time as "
                "Remind_bz,b.S_Name as Remind_Content from Services b cross join Member_Consumption a,Member "
                "m "
                "where "
                "a.Member_ID=m.Member_ID and a.T_ID=b.S_ID and a.zt in (1,3) and a.Chain_ID='01' and b.%1<>0 "
                "and a.Date_Time>=convert(varchar(10),dateadd(day,-b.%1,'2024-06-14'),120) and "
                "a.Date_Time<convert(varchar(10),dateadd(day,1-b.%1,'2024-06-17'),120) and "
                "convert(varchar(10),cast(left(a.Date_Time,10) as datetime)+b.%1,120) between '2024-06-14' "
                "and '2024-06-17'")
                .arg(QLatin1String(column));
        const QString p = plan(query);
        EXPECT_TRUE(p.contains(QStringLiteral("SCAN b"))) << p.toStdString();
        EXPECT_TRUE(
            p.contains(QStringLiteral("SEARCH a USING INDEX ix_Member_Consumption_T_ID_Chain_ID_Date_Time "
                                      "(T_ID=? AND Chain_ID=? AND Date_Time>? AND Date_Time<?)")))
            << p.toStdString();
    }
}

} // namespace
