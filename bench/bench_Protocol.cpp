// Cost of the wire rules on the paths that see outside input: a full-size
// control datagram, and a large configuration page read with the largest
// server count the page may name.

#include "protocol/ConfigPage.h"
#include "protocol/Datagram.h"
#include "protocol/IntegerText.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace {

void BM_ParseDatagram(benchmark::State &state)
{
    const QByteArray datagram = "% MSG :" + QByteArray(MaxDatagramSize - 9, 'x') + " \n";
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseDatagram(datagram));
    state.SetBytesProcessed(state.iterations() * datagram.size());
}
BENCHMARK(BM_ParseDatagram);

void BM_ParseIntegerText(benchmark::State &state)
{
    const QByteArray texts[] = {"6900", "   -2147483648", "$7FFFFFFF", "0x1B", "12a", "2147483648"};
    for (auto _ : state) {
        for (const QByteArray &text : texts)
            benchmark::DoNotOptimize(ParseIntegerText(text));
    }
    state.SetItemsProcessed(state.iterations() * std::size(texts));
}
BENCHMARK(BM_ParseIntegerText);

// A page of range(0) server lines, in reverse order, plus markup; the count
// is the largest one server_num can give.
void BM_ConfigPageServerEntries(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QByteArray body = "<html>\r\nprog_id={X}\r\nprog_ver=1.3.0.0\r\nserver_num=2147483647\r\n";
    for (int i = lines; i >= 1; --i)
        body
            += "s" + QByteArray::number(i) + "=10.0." + QByteArray::number(i % 256) + ".1:6900\r\n";
    for (auto _ : state) {
        const TConfigPage page(body);
        benchmark::DoNotOptimize(page.Value("server_num"));
        benchmark::DoNotOptimize(page.ServerEntries(std::numeric_limits<qint32>::max()));
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_ConfigPageServerEntries)->Arg(10)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
