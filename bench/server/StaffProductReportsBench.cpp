/*
 * Times report queries on staff and product sales, and one server method for the performance
 * summary. main passes the address of shop() with each query, so the registration loop does not
 * itself call it; the ShopServer is built at the first call and shared from then on.
 * BM_Ygyj_Summary_Server fetches the staff names over the shared transport, then repeats
 * Select_Ygyj with them.
 */
#include "bench/BenchSupport.h"
#include "bench/ShopServer.h"
#include "client/stock_reports/StaffProductQueries.h"

#include <QDate>

// The staff commission, staff performance and product sales pages over "所有" (2000-01-01 to
// today) on the generated shop, as their windows send them: through the real server and in
// process. The performance summary is the server method with every staff member's name.

namespace {

zd::bench::ShopServer& shop()
{
    static zd::bench::ShopServer s(QStringLiteral("marovi-YGYJ"));
    return s;
}

struct ReportQuery
{
    const char* name;
    QString sql;
};

// The texts are built once, when main registers them, so their end date stays fixed for the run.
// Spxshz_Detail and Spxstj_Head differ only in the last flag, Spxstj_Head and Spxstj_Branch02 only
// in the branch code.
QList<ReportQuery> reportQueries()
{
    const QDate from(2000, 1, 1);
    const QDate to = QDate::currentDate();
    const QString head = QStringLiteral("01");
    return {
        {"Ygtc_Summary", staffCommissionSummarySql(from, to, QString())},
        {"Ygtc_Detail", staffCommissionDetailSql(from, to, QString())},
        {"Ygyj_Products", staffLinesSql(from, to, QString::fromUtf8(kAllStaff), false)},
        {"Ygyj_Services", staffLinesSql(from, to, QString::fromUtf8(kAllStaff), true)},
        {"Spxshz_Summary", productSalesSummarySql(from, to, QString(), QString())},
        {"Spxshz_Detail", productSalesDetailSql(from, to, QString(), QString(), head, false)},
        {"Spxstj_Head", productSalesDetailSql(from, to, QString(), QString(), head, true)},
        {"Spxstj_Branch02",
         productSalesDetailSql(from, to, QString(), QString(), QStringLiteral("02"), true)},
    };
}

// Every active staff member's name, one per line, as the window sends "所有员工".
QString everyStaffName()
{
    zd::EncodedValue packet;
    const zd::CallAnswer a = shop().transport.call(
        zd::serverMethod(QStringLiteral("GetSearchData")),
        {QString(), QStringLiteral("select Staff_Name from Staff where Staff_zt=0"), QCborMap()}, QString(),
        2, &packet);
    // With a result other than 0, the first returned parameter is taken as the error text.
    if (a.result.toInteger(-1) != 0)
        throw std::runtime_error(a.params.at(0).toString().toStdString());
    zd::ClientDataSet data;
    data.loadPacketBytes(packet.bytes());
    QString names;
    // The last name gets a line break too, so two names give two breaks, and no active staff gives
    // an empty text.
    for (data.first(); !data.eof(); data.next())
        names += data.fieldByName(u"Staff_Name").asString() + QStringLiteral("\r\n");
    return names;
}

void BM_Ygyj_Summary_Server(benchmark::State& state)
{
    if (!zd::bench::shopReady(state, shop().error))
        return;
    const QString names = everyStaffName();
    // The last parameter goes out undefined; the answer holds a map in that place, index 4, from
    // which the rows are counted.
    const QCborArray params{QString(), QStringLiteral("2000-01-01"),
                            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), names, QCborValue()};
    qsizetype rows = 0;
    // Read after the staff query, which keeps that query's processor time out of the counter.
    const double before = shop().server->cpuSeconds();
    for (auto _ : state) {
        const zd::CallAnswer a =
            shop().transport.call(zd::serverMethod(QStringLiteral("Select_Ygyj")), params);
        if (a.result.toInteger(-1) != 0) {
            state.SkipWithError(a.params.at(0).toString().toStdString().c_str());
            return;
        }
        rows = a.params.at(4).toMap().value(QStringLiteral("rows")).toArray().size();
    }
    state.counters["rows"] = double(rows);
    // kAvgIterations divides by the iteration count: 0.5 s of processor time over 10 calls is 500
    // ms in total and shows as 50.
    state.counters["server_cpu_ms"] =
        benchmark::Counter((shop().server->cpuSeconds() - before) * 1e3, benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char** argv)
{
    for (const auto& q : reportQueries())
        zd::bench::registerQuery(&shop, q.name, q.sql);
    benchmark::RegisterBenchmark("BM_Ygyj_Summary_Server", BM_Ygyj_Summary_Server)
        ->Unit(benchmark::kMillisecond);
    return zd::bench::runBenchmarks(argc, argv);
}
