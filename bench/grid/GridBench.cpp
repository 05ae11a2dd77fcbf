/*
 * Times what an operator waits for in a shown member list: a result loaded, a scroll step, a title
 * sort and an edit. A GridWindow joins a dataset, the grid over it and an image to paint into.
 * Each benchmark makes its own window, fills it from the shared generated packet, and reads a
 * footer or paints inside the timed loop, so work the grid puts off until then is counted.
 */
#include "client/core/GridRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <random>

using namespace zd;

namespace {

constexpr int kRows = 100000;

// 100k rows shaped like a member list: codes, names, money, counts, dates, remarks.
const DataPacket& memberPacket()
{
    static const DataPacket packet = [] {
        DataPacket p;
        // The order here is the order of the values in each row below, and memberColumns refers to
        // the fields by these names.
        p.fields = {{QStringLiteral("Member_ID"), FieldType::String, 20},
                    {QStringLiteral("Member_Name"), FieldType::String, 50},
                    {QStringLiteral("Member_Money"), FieldType::Currency, 0},
                    {QStringLiteral("Member_Integral"), FieldType::Integer, 0},
                    {QStringLiteral("zje"), FieldType::Float, 0},
                    {QStringLiteral("Member_JoinDate"), FieldType::String, 20},
                    {QStringLiteral("Member_zt"), FieldType::Boolean, 0},
                    {QStringLiteral("Member_bz"), FieldType::Memo, 0}};
        std::mt19937 rng(11);
        const QString names[] = {QStringLiteral("张"), QStringLiteral("王"), QStringLiteral("李"),
                                 QStringLiteral("赵"), QStringLiteral("钱"), QStringLiteral("孙")};
        p.rows.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            // Row 42 gets the number 00000042: with eight fixed digits, text order is number
            // order. The names are 36 pairs, so about 2,800 rows share each one and a sort by name
            // meets many ties. Days stop at 28 to be valid in every month.
            p.rows.append({QStringLiteral("%1").arg(r, 8, 10, QLatin1Char('0')),
                           names[rng() % 6] + names[rng() % 6],
                           QVariant::fromValue(Currency::fromRaw(rng() % 10000000)), qint64(rng() % 5000),
                           double(rng() % 100000) / 100.0,
                           QStringLiteral("2024-%1-%2 10:00:00")
                               .arg(1 + rng() % 12, 2, 10, QLatin1Char('0'))
                               .arg(1 + rng() % 28, 2, 10, QLatin1Char('0')),
                           bool(rng() % 2), QStringLiteral("备注%1").arg(r)});
        }
        return p;
    }();
    return packet;
}

QList<GridColumn> memberColumns()
{
    const auto col = [](const char* field, const char* title, FooterKind footer = FooterKind::None) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.footerKind = footer;
        return c;
    };
    // Positions in this list are the column numbers used below: footerText(2) is the sum of
    // Member_Money, and clickTitle gets 1 for the name and 2 for the money.
    return {col("Member_ID", "会员卡号", FooterKind::Count),
            col("Member_Name", "会员姓名"),
            col("Member_Money", "卡内余额", FooterKind::Sum),
            col("Member_Integral", "会员积分", FooterKind::Sum),
            col("zje", "合计", FooterKind::Sum),
            col("Member_JoinDate", "加入日期"),
            col("Member_zt", "状态"),
            col("Member_bz", "备注")};
}

struct GridWindow
{
    GridWindow()
    {
        grid.setColumns(memberColumns());
        grid.setDataSet(&ds);
        SetDBGrid(&grid);
        grid.resize(1000, 600);
        grid.show();
        // Handles the events that showing the grid has queued, so they do not fall into the first
        // timed pass.
        QCoreApplication::processEvents();
    }
    // Paints the grid as the screen would, footers included.
    void paint() { grid.render(&image); }
    // Declared before the grid, and so destroyed after it: the grid was given a pointer to this
    // dataset.
    ClientDataSet ds;
    DataGrid grid;
    QImage image{1000, 600, QImage::Format_ARGB32};
};

// A query result arriving in a shown grid: the packet into the dataset, the footers counted and
// the first screen painted.
void BM_LoadPacketIntoGrid(benchmark::State& state)
{
    GridWindow w;
    const DataPacket& source = memberPacket();
    for (auto _ : state) {
        state.PauseTiming();
        // The packet is moved into the load, so each pass needs its own copy; the shared one must
        // stay whole for the next.
        DataPacket copy = source;
        state.ResumeTiming();
        w.ds.loadPacket(std::move(copy));
        benchmark::DoNotOptimize(w.grid.footerText(2));
        w.paint();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_LoadPacketIntoGrid)->Unit(benchmark::kMillisecond);

// One scroll step anywhere in 100k rows and the repaint that follows.
void BM_ScrollAndPaint(benchmark::State& state)
{
    GridWindow w;
    w.ds.loadPacket(memberPacket());
    QScrollBar* bar = w.grid.view()->verticalScrollBar();
    std::mt19937 rng(3);
    for (auto _ : state) {
        // The + 1 lets the bar's last position be drawn too, and keeps the divisor from being zero
        // when there is nothing to scroll.
        bar->setValue(int(rng() % uint(bar->maximum() + 1)));
        w.paint();
    }
}
BENCHMARK(BM_ScrollAndPaint)->Unit(benchmark::kMillisecond);

// A title click on 100k rows: the index, the view reset and the repaint.
void BM_TitleSort(benchmark::State& state)
{
    GridWindow w;
    w.ds.loadPacket(memberPacket());
    const int column = int(state.range(0));
    for (auto _ : state) {
        w.grid.clickTitle(column);
        w.paint();
    }
}
BENCHMARK(BM_TitleSort)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The footers recounted after an edit of one record.
void BM_FooterAfterEdit(benchmark::State& state)
{
    GridWindow w;
    w.ds.loadPacket(memberPacket());
    // Rises with each pass, so a post changes the value that the pass before left in the record.
    qint64 n = 0;
    for (auto _ : state) {
        w.ds.edit();
        w.ds.fieldByName("Member_Integral").setAsInteger(++n);
        w.ds.post();
        benchmark::DoNotOptimize(w.grid.footerText(4));
    }
}
BENCHMARK(BM_FooterAfterEdit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A platform already chosen in the environment is kept, so the grid can also be run on a real
    // screen. This has to come before QApplication, which reads the variable when it is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
