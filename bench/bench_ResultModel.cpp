// A result tab holding a million rows: appending them in batches as a search
// job hands them over, their memory, and sorting them by a header click.
#include "client/core/TResultModel.h"

#include <QByteArray>
#include <QList>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 1,000,000 rows in batches of 256 make 3906 full batches and one last batch of 64.
constexpr int Rows = 1'000'000;
constexpr int Batch = 256;

QList<QList<QByteArray>> Batches()
{
    const QByteArray hangul("\xC7\xD1\xB1\xDB \xBB\xE7\xC1\xF8"); // "한글 사진"
    QList<QList<QByteArray>> batches;
    QList<QByteArray> batch;
    quint32 seed = 777;
    for (int i = 0; i < Rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Shifting out the low 8 bits avoids the short-period low bits of a power-of-two
        // congruential generator; bit 0 alone just alternates.
        const quint32 r = seed >> 8;
        const QByteArray title = i % 3 ? "holiday_photo_" + QByteArray::number(r % 1000000)
                                       : "\"" + hangul + " " + QByteArray::number(r % 1000000) + "\"";
        const QByteArray size = r % 4 ? QByteArray::number(r % 90000) + "K"
                                      : QByteArray::number(r % 900) + "." + QByteArray::number(r % 10) + "M";
        // Every row whose r is divisible by seven shares the same icon address, so some image
        // values repeat.
        const QByteArray image = r % 7 == 0 ? "http://img.example.com/ico_19.gif"
                                            : "http://img.example.com/thumbs/" + QByteArray::number(r) + ".jpg";
        batch.append("member" + QByteArray::number(r % 100000) + "," + title + ",IMG_" + QByteArray::number(r)
                     + "_large.jpg,JPG," + size + ",2024-05-17," + image);
        if (batch.size() == Batch) {
            batches.append(batch);
            batch.clear();
        }
    }
    // Keeps the final partial batch of 64 rows.
    if (!batch.isEmpty())
        batches.append(batch);
    return batches;
}

const QList<QList<QByteArray>> &SharedBatches()
{
    // Built once on first use and shared by every benchmark, so generating a million lines is
    // never timed.
    static const QList<QList<QByteArray>> batches = Batches();
    return batches;
}

std::unique_ptr<TResultModel> FilledModel()
{
    auto model = std::make_unique<TResultModel>();
    for (const QList<QByteArray> &batch : SharedBatches())
        model->AddResultLines(batch);
    return model;
}

void BM_AppendRows(benchmark::State &state)
{
    const QList<QList<QByteArray>> &batches = SharedBatches();
    double overhead = 0;
    for (auto _ : state) {
        // A fresh model each iteration means appends always start from an empty tab.
        auto model = std::make_unique<TResultModel>();
        for (const QList<QByteArray> &batch : batches)
            model->AddResultLines(batch);
        // The counters and the destruction of the million-row model are left out of the measured
        // time.
        state.PauseTiming();
        // Allocated bytes minus text bytes, per row, is the bookkeeping cost; only the last
        // iteration's value is reported.
        overhead = double(model->AllocatedBytes() - model->TextBytes()) / model->RowCount();
        state.counters["text_bytes_per_row"] = double(model->TextBytes()) / model->RowCount();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["overhead_bytes_per_row"] = overhead;
    state.SetItemsProcessed(state.iterations() * Rows);
}
// Fixed at three iterations because each one builds a million rows.
BENCHMARK(BM_AppendRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration sorts a freshly filled, unsorted tab once.
void SortBy(benchmark::State &state, int column)
{
    for (auto _ : state) {
        // Filling and freeing the model are untimed; only the header click is measured.
        state.PauseTiming();
        auto model = FilledModel();
        state.ResumeTiming();
        model->sListColumnClick(column);
        // Reading a cell keeps the sorted result observable, so the sort cannot be optimised away.
        benchmark::DoNotOptimize(model->SubItem(0, 0));
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_SortBySize(benchmark::State &state)
{
    SortBy(state, 6);
}
BENCHMARK(BM_SortBySize)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortByTitle(benchmark::State &state)
{
    SortBy(state, 3);
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond)->Iterations(3);

// A sorted tab sorted again the other way: the second click on a header.
void BM_SortByTitleAgain(benchmark::State &state)
{
    auto model = FilledModel();
    // The first click is untimed, so each timed click receives rows that are already sorted by
    // that column from the click before it.
    model->sListColumnClick(3);
    for (auto _ : state)
        model->sListColumnClick(3);
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_SortByTitleAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
