/*
 * Times the steps a query result goes through in one process: encoding a packet to CBOR, decoding
 * it, reading the framed answer and filling a dataset, then sorting, reading and editing the rows.
 * The benchmarks share one generated packet, built on first use and not altered, and take it
 * before their timed loop. Because they start from the same rows, their times can be compared. No
 * server or socket takes part.
 */
#include "platform/data/CborReader.h"
#include "platform/data/ClientDataSet.h"
#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using zd::ClientDataSet;
using zd::Currency;
using zd::DataPacket;
using zd::FieldDef;
using zd::FieldType;

namespace {

constexpr int kRows = 100000;

// 100k rows of 30 columns shaped like a big report: mostly text and numbers, some money and flags.
const DataPacket& bigPacket()
{
    // Built by the first call and kept until the process ends, so the generation is paid once, and
    // outside the timing as long as callers fetch the packet before their loop.
    static const DataPacket packet = [] {
        DataPacket p;
        // The index is the column number: F0 is text, F3 money and F29 a float, and the benchmarks
        // below pick fields by these names. The 30 in the loops must match the number of entries.
        const FieldType layout[] = {
            FieldType::String,  FieldType::String,   FieldType::Integer, FieldType::Currency,
            FieldType::Float,   FieldType::String,   FieldType::Integer, FieldType::Currency,
            FieldType::Boolean, FieldType::String,   FieldType::Float,   FieldType::Currency,
            FieldType::String,  FieldType::Integer,  FieldType::Memo,    FieldType::Currency,
            FieldType::String,  FieldType::Float,    FieldType::Boolean, FieldType::String,
            FieldType::Integer, FieldType::Currency, FieldType::String,  FieldType::Float,
            FieldType::String,  FieldType::Integer,  FieldType::Boolean, FieldType::String,
            FieldType::Memo,    FieldType::Float};
        for (int c = 0; c < 30; ++c)
            p.fields.append(
                FieldDef{QStringLiteral("F%1").arg(c), layout[c], layout[c] == FieldType::String ? 40 : 0});
        // A fixed seed gives the same rows in every run, so times stay comparable. An added or
        // dropped draw changes the values after it.
        std::mt19937 rng(7);
        const QString syllables[] = {
            QString::fromUtf8("张"), QString::fromUtf8("王"), QString::fromUtf8("李"),
            QString::fromUtf8("赵"), QStringLiteral("an"),    QStringLiteral("Li"),
            QStringLiteral("mei"),   QString::fromUtf8("发"), QStringLiteral("x")};
        p.rows.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            zd::PacketRow row;
            row.reserve(30);
            for (int c = 0; c < 30; ++c) {
                // About one value in twenty is null, some 150,000 of the 3 million. The empty
                // QVariant still takes its place, since a row's values belong to the fields by
                // position.
                if (rng() % 20 == 0) {
                    row.append(QVariant());
                    continue;
                }
                switch (layout[c]) {
                case FieldType::String:
                case FieldType::Memo: {
                    QString s;
                    const int n = 1 + int(rng() % 6);
                    for (int i = 0; i < n; ++i)
                        s += syllables[rng() % std::size(syllables)];
                    row.append(s);
                    break;
                }
                case FieldType::Integer:
                    row.append(QVariant::fromValue<qint64>(qint64(rng() % 100000)));
                    break;
                case FieldType::Float:
                    row.append(double(rng() % 1000000) / 100.0);
                    break;
                case FieldType::Currency:
                    // The cast comes before the subtraction because the remainder is unsigned, and
                    // taking 50000000 from a smaller one would wrap around. Raw amounts run from
                    // -50000000 to 49999999.
                    row.append(QVariant::fromValue(Currency::fromRaw(qint64(rng() % 100000000) - 50000000)));
                    break;
                case FieldType::Boolean:
                    row.append(bool(rng() % 2));
                    break;
                case FieldType::Blob:
                    row.append(QByteArray());
                    break;
                }
            }
            p.rows.append(std::move(row));
        }
        return p;
    }();
    return packet;
}

void BM_LoadPacket(benchmark::State& state)
{
    const DataPacket& p = bigPacket();
    for (auto _ : state) {
        // Made and freed inside the timed part, so this time includes both; BM_LoadPacketBytes
        // leaves the freeing out.
        ClientDataSet ds;
        ds.loadPacket(p);
        benchmark::DoNotOptimize(ds.recordCount());
    }
}
BENCHMARK(BM_LoadPacket)->Unit(benchmark::kMillisecond);

void BM_EncodeCbor(benchmark::State& state)
{
    const DataPacket& p = bigPacket();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.toCborBytes());
}
BENCHMARK(BM_EncodeCbor)->Unit(benchmark::kMillisecond);

void BM_DecodeCbor(benchmark::State& state)
{
    const QByteArray bytes = bigPacket().toCborBytes();
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(DataPacket::fromCborBytes(bytes));
}
BENCHMARK(BM_DecodeCbor)->Unit(benchmark::kMillisecond);

// A packet's bytes straight into a dataset, as Select_SQL reads a result; freeing it is not counted.
void BM_LoadPacketBytes(benchmark::State& state)
{
    const QByteArray bytes = bigPacket().toCborBytes();
    for (auto _ : state) {
        // Held by pointer so that it can be freed at a chosen point, while the clock is stopped. A
        // local would be destroyed at the end of the body, after ResumeTiming.
        auto ds = std::make_unique<ClientDataSet>();
        ds->loadPacketBytes(bytes);
        benchmark::DoNotOptimize(ds->recordCount());
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadPacketBytes)->Unit(benchmark::kMillisecond);

// The body of the answer to a GetSearchData call carrying `packet`, as the server frames it.
QByteArray answerBody(const DataPacket& packet)
{
    // The null in third place, index 2, goes with the 2 given to answerFrame beside the packet's
    // bytes. loadAnswer passes the same 2, and the two must agree for the packet to be found.
    const QCborArray params{QString(), QStringLiteral("select * from Members"), QCborValue(nullptr)};
    const QByteArray frame = zd::answerFrame(params, 2, packet.toCborBytes(), QCborValue(0)).joined();
    // readAnswerBody takes the body alone, so the header at the front is cut off.
    return frame.sliced(zd::kFrameHeaderSize);
}

// The client's whole share of a call once the answer's last byte is in: the answer read, the
// packet kept as bytes and read into a dataset, as Select_SQL does.
void loadAnswer(const QByteArray& body, ClientDataSet& into)
{
    zd::EncodedValue kept;
    const zd::CallAnswer answer = zd::readAnswerBody(body, 2, &kept);
    benchmark::DoNotOptimize(answer.result);
    into.loadPacketBytes(kept.bytes());
}

void BM_AnswerIntoDataSet(benchmark::State& state)
{
    const QByteArray body = answerBody(bigPacket());
    for (auto _ : state) {
        auto ds = std::make_unique<ClientDataSet>();
        loadAnswer(body, *ds);
        benchmark::DoNotOptimize(ds->recordCount());
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnswerIntoDataSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass over a packet's bytes without making values: what finding a value's end costs.
void BM_SkipPacket(benchmark::State& state)
{
    const QByteArray bytes = bigPacket().toCborBytes();
    for (auto _ : state) {
        // A reader moves forward as it skips, so each pass needs a new one at the first byte.
        zd::CborReader r(bytes);
        r.skip();
        benchmark::DoNotOptimize(r.offset());
    }
}
BENCHMARK(BM_SkipPacket)->Unit(benchmark::kMillisecond);

// A lookup's answer: one row of the big packet's 30 fields, into a new dataset each time (as a
// desk's lookup makes one) or into the same one again.
void BM_OneRowAnswer(benchmark::State& state)
{
    DataPacket one;
    one.fields = bigPacket().fields;
    one.rows.append(bigPacket().rows.first());
    const QByteArray body = answerBody(one);
    ClientDataSet reused;
    for (auto _ : state) {
        // Argument 0 also pays for making and freeing a dataset; argument 1 loads over the row
        // left by the pass before. Reading F29, the last field, by name is counted in both.
        if (state.range(0) == 0) {
            ClientDataSet ds;
            loadAnswer(body, ds);
            benchmark::DoNotOptimize(ds.fieldByName(u"F29").asFloat());
        } else {
            loadAnswer(body, reused);
            benchmark::DoNotOptimize(reused.fieldByName(u"F29").asFloat());
        }
    }
}
BENCHMARK(BM_OneRowAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The two halves of decoding: Qt reading the bytes into a value tree, and the packet read from it.
void BM_DecodeTreeOnly(benchmark::State& state)
{
    const QByteArray bytes = bigPacket().toCborBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCborValue::fromCbor(bytes));
}
BENCHMARK(BM_DecodeTreeOnly)->Unit(benchmark::kMillisecond);

void BM_PacketFromTree(benchmark::State& state)
{
    const QCborValue tree = QCborValue::fromCbor(bigPacket().toCborBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(DataPacket::fromCbor(tree));
}
BENCHMARK(BM_PacketFromTree)->Unit(benchmark::kMillisecond);

// Times building an index on one field and switching to it. The direction flips after each pass,
// ascending, descending, ascending, so a pass does not ask for the order the last one made.
void sortBy(benchmark::State& state, const char* field)
{
    ClientDataSet ds;
    ds.loadPacket(bigPacket());
    // The current record is number 50000, in the middle, so recNo after the switch asks for the
    // place of a record that is at neither end of the packet.
    ds.setRecNo(kRows / 2);
    bool descending = false;
    for (auto _ : state) {
        ds.addIndex("px", field, descending);
        ds.setIndexName("px");
        benchmark::DoNotOptimize(ds.recNo());
        state.PauseTiming();
        // Leaves the index, off the clock, before px is defined again under the same name.
        ds.setIndexName("");
        descending = !descending;
        state.ResumeTiming();
    }
}

void BM_SortText(benchmark::State& state)
{
    sortBy(state, "F0");
}
BENCHMARK(BM_SortText)->Unit(benchmark::kMillisecond);

void BM_SortCurrency(benchmark::State& state)
{
    sortBy(state, "F3");
}
BENCHMARK(BM_SortCurrency)->Unit(benchmark::kMillisecond);

void BM_ReadEveryValue(benchmark::State& state)
{
    ClientDataSet ds;
    ds.loadPacket(bigPacket());
    for (auto _ : state) {
        // Counting the valid values uses the result of each of the 3 million reads, so the
        // compiler cannot drop them.
        qsizetype valid = 0;
        for (int r = 0; r < ds.recordCount(); ++r)
            for (int c = 0; c < ds.fieldCount(); ++c)
                valid += ds.value(r, c).isValid();
        benchmark::DoNotOptimize(valid);
    }
}
BENCHMARK(BM_ReadEveryValue)->Unit(benchmark::kMillisecond);

void BM_EditAndPostWithIndex(benchmark::State& state)
{
    ClientDataSet ds;
    ds.loadPacket(bigPacket());
    // The index is on the very field that is edited, so a post can change the record's place in
    // the order.
    ds.addIndex("px", "F3");
    ds.setIndexName("px");
    std::mt19937 rng(3);
    for (auto _ : state) {
        // Record numbers start at 1: a remainder of 0 gives 1, and 99999 gives 100000, the last.
        ds.setRecNo(1 + int(rng() % kRows));
        ds.edit();
        ds.fieldByName(u"F3").setAsCurrency(Currency::fromRaw(qint64(rng() % 100000000) - 50000000));
        ds.post();
    }
}
BENCHMARK(BM_EditAndPostWithIndex)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
