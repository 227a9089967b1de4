// Splitting result lines as a search server streams them.
#include "protocol/ResultLine.h"

#include <QByteArray>
#include <QList>

#include <benchmark/benchmark.h>

namespace {

// Typical lines: seven fields, about 120 bytes; every third title quoted with
// Hangul and a blank in it, every fifth with a doubled quote.
QList<QByteArray> TypicalLines(int count)
{
    const QByteArray hangul("\xC7\xD1\xB1\xDB \xBB\xE7\xC1\xF8"); // "한글 사진"
    QList<QByteArray> lines;
    // A fixed seed and a linear congruential step give the same lines on every run; unsigned
    // wraparound at 2^32 is well defined.
    quint32 seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        QByteArray title;
        if (i % 5 == 0)
            title = "\"summer \"\"trip\"\" " + QByteArray::number(seed % 1000) + "\"";
        else if (i % 3 == 0)
            title = "\"" + hangul + " " + QByteArray::number(seed % 100000) + "\"";
        else
            title = "holiday_photo_" + QByteArray::number(seed % 100000);
        // Three seeds in four give a size in K; the rest give a size in M ending in ".5".
        const QByteArray size = seed % 4 ? QByteArray::number(seed % 90000) + "K"
                                         : QByteArray::number(seed % 900) + ".5M";
        lines.append("member" + QByteArray::number(seed % 100000) + "," + title + ",IMG_"
                     + QByteArray::number(seed) + "_large.jpg,JPG," + size + ",2024-05-17,"
                     + "http://img.example.com/thumbs/" + QByteArray::number(seed % 10000000) + ".jpg");
    }
    return lines;
}

void BM_SplitResultLine(benchmark::State &state)
{
    // 4096 is a power of two, which the index mask in the loop relies on.
    const QList<QByteArray> lines = TypicalLines(4096);
    qint64 bytes = 0;
    for (const QByteArray &line : lines)
        bytes += line.size();
    // One TResultFields is reused for every call instead of being built per line.
    TResultFields fields;
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitResultLine(lines[next], fields));
        benchmark::DoNotOptimize(fields.Fields.data());
        next = (next + 1) & (lines.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
    // Bytes per iteration are the average line length: total bytes divided by 4096.
    state.SetBytesProcessed(state.iterations() * bytes / lines.size());
    // kIsRate divides the count by elapsed time, giving lines per second.
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SplitResultLine);

} // namespace

BENCHMARK_MAIN();
