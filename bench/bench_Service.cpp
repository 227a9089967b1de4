// Load on the local file-box service over loopback: many concurrent search
// connections, each a full exchange (connect, request, answer, close).
// Reports searches per second and latency percentiles.

#include "service/TService.h"
#include "service/TServiceOptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Passed to the service as its catalogue size and reported again as the "files" counter of the
// first-start benchmark.
constexpr int CatalogueSize = 200000;
// Becomes the service's MaxRows; Entries are picked so that each answer should reach this many
// rows, which rows_per_answer then shows.
constexpr int RowsPerAnswer = 100;

// Points at main's temporary directory from before the benchmarks run until after they finish;
// LoadOptions dereferences it, so no benchmark may run outside that span. All benchmarks share the
// one directory, so whatever a service writes there stays for later ones.
QTemporaryDir *DataDir = nullptr;

// The service on a thread of its own with its own event loop, the way the
// executable runs it, while this thread plays the clients.
class TServiceThread
{
public:
    // Blocks until the service thread has either started the service or given up. The promise
    // carries the listening ports, and an empty list means Start failed. `ready` is a local
    // captured by reference, which works only because the thread touches it just once, through
    // set_value, before ports.get() lets this constructor return.
    explicit TServiceThread(const TServiceOptions &options)
    {
        std::promise<QList<quint16>> ready;
        std::future<QList<quint16>> ports = ready.get_future();
        // TService and the event loop are created inside the new thread, so they belong to it and
        // are destroyed there once exec returns.
        FThread.reset(QThread::create([this, options, &ready] {
            QEventLoop loop;
            TService service(options);
            QString error;
            if (!service.Start(error)) {
                qWarning("service did not start: %s", qPrintable(error));
                ready.set_value({});
                return;
            }
            // Set before set_value, so the promise hand-off makes FLoop visible to this thread by
            // the time the constructor returns; on a failed start it stays null.
            FLoop = &loop;
            ready.set_value(service.TcpPorts());
            loop.exec();
        }));
        FThread->start();
        FPorts = ports.get();
    }

    // The quit is queued to the loop's own thread and runs there; if exec has not begun yet, it is
    // handled once it does. With a failed start FLoop is null and the thread has already returned,
    // so only the wait remains.
    ~TServiceThread()
    {
        if (FLoop)
            QMetaObject::invokeMethod(FLoop, &QEventLoop::quit, Qt::QueuedConnection);
        FThread->wait();
    }

    // Empty when the service did not start; callers use this as the failure test.
    const QList<quint16> &TcpPorts() const { return FPorts; }

private:
    std::unique_ptr<QThread> FThread;
    QEventLoop *FLoop = nullptr;
    QList<quint16> FPorts;
};

// Every benchmark builds its service from these options; the ports actually listened on are read
// back through TcpPorts, never from here.
TServiceOptions LoadOptions()
{
    TServiceOptions options;
    options.HttpPort = 0;
    options.UdpBase = 0;
    options.TcpBase = 0;
    options.DataDir = DataDir->path();
    options.CatalogueSize = CatalogueSize;
    options.MaxRows = RowsPerAnswer;
    options.SearchThreads = 2;
    return options;
}

// Entries common enough that every answer is full.
const QStringList Entries = {
    QStringLiteral("+영화"), QStringLiteral("+music"), QStringLiteral("*movie"), QStringLiteral("+여행 사진"),
    QStringLiteral("*음악"), QStringLiteral("+travel photo"), QStringLiteral("+드라마"), QStringLiteral("*korea"),
};

// One connection slot, reused for each exchange it carries. Fd is -1 between exchanges, Started is
// the point latency is measured from, and Sent tells the writing phase from the reading phase.
struct TClient
{
    int Fd = -1;
    TClock::time_point Started;
    std::string Request;
    std::string Answer;
    bool Sent = false;
};

// Only exchanges that got a whole answer add a latency and rows; every other ending only counts as
// a failure.
struct TLoadResult
{
    std::vector<double> LatenciesMs;
    long Failures = 0;
    long Rows = 0;
};

class TLoad
{
public:
    // Each search request is encoded to CP949 once, as "SCR:" plus the entry plus CRLF. The epoll
    // instance reports readiness for all slots, which are identified by their index in FClients.
    TLoad(const QList<quint16> &ports, int concurrency)
        : FPorts(ports)
        , FClients(std::size_t(concurrency))
        , FEpoll(::epoll_create1(EPOLL_CLOEXEC))
    {
        QStringEncoder encoder("CP949");
        for (const QString &entry : Entries)
            FRequests.push_back(("SCR:" + encoder.encode(entry) + "\r\n").toStdString());
    }

    ~TLoad() { ::close(FEpoll); }

    // With `rate` 0 every connection starts its next search as soon as the
    // last one ends (the service's saturation throughput). Otherwise searches
    // are started on a fixed schedule of `rate` per second, using at most
    // `concurrency` connections, and latency is counted from the scheduled
    // start, so a slow answer also delays, and is charged to, the next one.
    TLoadResult Run(std::chrono::milliseconds duration, int rate)
    {
        // Latency for rate 0 starts at the actual open time; for a fixed rate it starts at the
        // scheduled nextStart, which may already be in the past.
        const TClock::time_point start = TClock::now();
        const TClock::time_point end = start + duration;
        // For example, rate 2000 gives an interval of 1 s / 2000 = 500 µs; rate 0 gives zero, so
        // nextStart never moves and only the idle slots limit starts.
        const auto interval = rate > 0 ? std::chrono::duration_cast<TClock::duration>(std::chrono::seconds(1)) / rate
                                       : TClock::duration::zero();
        TClock::time_point nextStart = start;
        std::vector<std::size_t> idle;
        // Filled in reverse so that back() hands out slot 0 first.
        for (std::size_t i = FClients.size(); i-- > 0;)
            idle.push_back(i);
        // One event per slot is enough, since each slot has at most one socket registered.
        std::vector<epoll_event> events(FClients.size());
        std::size_t open = 0;
        for (;;) {
            TClock::time_point now = TClock::now();
            // With a fixed rate this loop catches up on starts missed while no slot was idle,
            // opening several at once and charging each from its own scheduled time.
            while (!idle.empty() && now < end && (rate == 0 || nextStart <= now)) {
                Open(idle.back(), rate == 0 ? now : nextStart);
                idle.pop_back();
                ++open;
                nextStart += interval;
            }
            // The deadline only stops new starts; exchanges still in flight are allowed to finish
            // first.
            if (open == 0 && now >= end)
                break;
            // Waits no longer than until the next scheduled start, capped at 100 ms. A start 0.4
            // ms away truncates to 0 ms, so at 2000 per second the wait is mostly a poll.
            int timeoutMs = 100;
            if (rate > 0 && !idle.empty())
                timeoutMs = int(std::clamp<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(nextStart - now).count(), 0, 100));
            // A failed wait, such as one interrupted by a signal, returns -1, which skips the loop
            // below and simply tries again.
            const int ready = ::epoll_wait(FEpoll, events.data(), int(events.size()), timeoutMs);
            for (int e = 0; e < ready; ++e) {
                const std::size_t index = events[std::size_t(e)].data.u64;
                if (!Step(index, events[std::size_t(e)].events)) {
                    idle.push_back(index);
                    --open;
                }
            }
        }
        // Moves the accumulated result out, so each TLoad is good for one Run.
        return std::move(FResult);
    }

private:
    // The slot counter FNext picks the port and the request round-robin; with 2 ports and 8
    // requests, FNext 9 uses port 1 and request 1. The non-blocking connect normally reports it is
    // still in progress; its outcome shows up later as EPOLLOUT, or as an error event that makes
    // the send or recv in Step fail.
    void Open(std::size_t index, TClock::time_point started)
    {
        TClient &client = FClients[index];
        client.Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(FPorts[qsizetype(FNext % std::size_t(FPorts.size()))]);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        client.Request = FRequests[FNext % FRequests.size()];
        ++FNext;
        client.Answer.clear();
        client.Sent = false;
        client.Started = started;
        ::connect(client.Fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLIN;
        event.data.u64 = index;
        ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, client.Fd, &event);
    }

    // False when the exchange is over and the socket closed.
    bool Step(std::size_t index, std::uint32_t events)
    {
        TClient &client = FClients[index];
        if (!client.Sent && (events & EPOLLOUT)) {
            if (::send(client.Fd, client.Request.data(), client.Request.size(), MSG_NOSIGNAL)
                != ssize_t(client.Request.size()))
                return Finish(client, false);
            client.Sent = true;
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = index;
            ::epoll_ctl(FEpoll, EPOLL_CTL_MOD, client.Fd, &event);
        }
        if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
            char buffer[65536];
            for (;;) {
                const ssize_t got = ::recv(client.Fd, buffer, sizeof buffer, 0);
                if (got > 0) {
                    client.Answer.append(buffer, std::size_t(got));
                    continue;
                }
                if (got == 0)
                    return Finish(client, true);
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                return Finish(client, false);
            }
        }
        return true;
    }

    // Latency is measured before the close. Closing the only descriptor also drops the socket from
    // the epoll set. An answer is whole only if the server closed it and it starts with "SRP\r\n"
    // and ends with "SRE\r\n"; the size test of at least 10 keeps these two markers from
    // overlapping. Rows are all newlines minus the two marker lines, so 102 newlines count as 100
    // rows. The slot becomes idle whatever the outcome.
    bool Finish(TClient &client, bool closedByServer)
    {
        const double ms = std::chrono::duration<double, std::milli>(TClock::now() - client.Started).count();
        ::close(client.Fd);
        client.Fd = -1;
        const std::string &answer = client.Answer;
        const bool whole = closedByServer && answer.rfind("SRP\r\n", 0) == 0 && answer.size() >= 10
                           && answer.compare(answer.size() - 5, 5, "SRE\r\n") == 0;
        if (!whole) {
            ++FResult.Failures;
            return false;
        }
        FResult.LatenciesMs.push_back(ms);
        FResult.Rows += long(std::count(answer.begin(), answer.end(), '\n')) - 2;
        return false;
    }

    const QList<quint16> FPorts;
    std::vector<std::string> FRequests;
    std::vector<TClient> FClients;
    int FEpoll;
    std::size_t FNext = 0;
    TLoadResult FResult;
};

// Nearest rank without interpolation. The index is floor(fraction × n), clamped to n − 1, so with
// 1000 values p99 is element 990 of the sorted order. nth_element reorders the vector in place; an
// empty vector yields 0.
double Percentile(std::vector<double> &values, double fraction)
{
    if (values.empty())
        return 0;
    const std::size_t at = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

// First start: generating and indexing the demo catalogue.
void BM_CatalogueFirstStart(benchmark::State &state)
{
    for (auto _ : state) {
        // Only the removal of the stored catalogue is left out of the timing, so each timed run
        // starts without it. The timed part covers the service's Start and the thread's shutdown
        // when `service` leaves scope.
        state.PauseTiming();
        QFile::remove(DataDir->filePath(QStringLiteral("catalogue.sqlite")));
        state.ResumeTiming();
        TServiceThread service(LoadOptions());
        if (service.TcpPorts().isEmpty())
            state.SkipWithError("the service did not start");
    }
    state.counters["files"] = CatalogueSize;
}
// Real time is measured because the work happens on the service thread rather than on the
// benchmark thread.
BENCHMARK(BM_CatalogueFirstStart)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Arguments: connections, milliseconds, searches started per second (0 =
// each connection searches again as soon as it has its answer).
void BM_SearchLoad(benchmark::State &state)
{
    const int concurrency = int(state.range(0));
    const auto duration = std::chrono::milliseconds(state.range(1));
    const int rate = int(state.range(2));
    // One service is started outside the timed loop and serves the single iteration's load.
    TServiceThread service(LoadOptions());
    if (service.TcpPorts().isEmpty()) {
        state.SkipWithError("the service did not start");
        return;
    }
    TLoadResult result;
    for (auto _ : state) {
        TLoad load(service.TcpPorts(), concurrency);
        result = load.Run(duration, rate);
    }
    // Throughput divides by the planned duration, not by the real elapsed time, which also
    // includes draining the exchanges still in flight after the deadline.
    const double seconds = double(duration.count()) / 1000.0;
    const std::size_t done = result.LatenciesMs.size();
    state.counters["searches_per_s"] = double(done) / seconds;
    state.counters["rows_per_answer"] = done ? double(result.Rows) / double(done) : 0;
    state.counters["failures"] = double(result.Failures);
    state.counters["p50_ms"] = Percentile(result.LatenciesMs, 0.50);
    state.counters["p99_ms"] = Percentile(result.LatenciesMs, 0.99);
}
// Two runs over 200 connections: one at saturation, and one at a fixed 2000 searches per second.
BENCHMARK(BM_SearchLoad)
    ->ArgNames({"connections", "ms", "rate"})
    ->Args({200, 10000, 0})
    ->Args({200, 10000, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication has to exist before any service thread runs its QEventLoop.
    QCoreApplication app(argc, argv);
    QTemporaryDir dataDir;
    DataDir = &dataDir;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared before dataDir is destroyed, which deletes the temporary directory on return.
    DataDir = nullptr;
    return 0;
}
