// A search server streaming 1,000,000 result lines over loopback into the
// client's logic. Measures the time from the end of the acknowledgement
// pause (the pause is 0 here, so: from the acknowledgement) until every row
// is in the tab's model, and the longest gap between two turns of the UI
// thread's event loop while the rows arrive.

#include "client/core/TClientCore.h"
#include "client/core/TClientView.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TResultModel.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TqxServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int LineCount = 1'000'000;
constexpr int LinesPerWrite = 1000;

// A view that does nothing but count tabs, so the run measures core and model work without any
// widgets.
class TNullView final : public TClientView
{
public:
    void SetStatusText(int, const QString &) override { }
    void ShowMessage(const QString &) override { }
    void ShowError(const QString &) override { }
    int SelectedKeywordRow() const override { return -1; }
    void SelectKeywordRow(int) override { }
    void AddResultTab(TSearchEntry *) override { ++FTabs; }
    void RemoveResultTab(TSearchEntry *) override { --FTabs; }
    int ResultTabCount() const override { return FTabs; }
    // The last added tab is reported as active, and no tab is ever looked up by index here.
    TSearchEntry *ResultTabAt(int) const override { return nullptr; }
    int ActiveResultTab() const override { return FTabs - 1; }
    void SetActiveResultTab(int) override { }
    void ResultTabChanged(TSearchEntry *) override { }
    bool PreviewTicked() const override { return false; }
    void UntickPreview() override { }

private:
    int FTabs = 0;
};

// Each line ends in CRLF and has seven comma-separated fields, the first, second and last made
// distinct by the index.
QByteArray Lines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "member" + QByteArray::number(i) + ",\"파일 제목 " + QByteArray::number(i)
            + "\",holiday_photos.zip,ZIP,12.5M,2025-12-31,http://img.example/thumb/"
            + QByteArray::number(i) + ".jpg\r\n";
    return lines;
}

// Serves one search on its own thread with blocking calls; `ackSent` gets
// the moment the acknowledgement has been written.
class TStreamServer
{
public:
    // Members start in declaration order with FThread last, so FPort and FAckSent exist before Run
    // starts; the loop waits until Run has published the port.
    TStreamServer()
        : FThread([this] { Run(); })
    {
        while (FPort.load() == 0)
            std::this_thread::yield();
    }
    // Join waits for Run, which ends once the client disconnects or a 60-second wait runs out.
    ~TStreamServer() { FThread.join(); }

    quint16 Port() const { return FPort.load(); }
    std::chrono::steady_clock::time_point AckSent() const { return FAckSent; }

private:
    void Run()
    {
        const QByteArray chunk = Lines(LinesPerWrite);
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        // Listening on port 0 lets the system pick a free port, which is published here.
        FPort = server.serverPort();
        if (!server.waitForNewConnection(60000))
            return;
        QTcpSocket *socket = server.nextPendingConnection();
        // Waits until one whole request line has arrived; its content is not checked.
        while (!socket->canReadLine() && socket->waitForReadyRead(60000)) { }
        socket->write("SRP\r\n");
        socket->waitForBytesWritten(60000);
        // The measured span starts here, once the acknowledgement has been written.
        FAckSent = std::chrono::steady_clock::now();
        // 1000 writes of 1000 lines each send 1,000,000 lines.
        for (int sent = 0; sent < LineCount; sent += LinesPerWrite) {
            socket->write(chunk);
            // At most four chunks stay buffered, so the client's reading speed paces the server
            // and memory stays bounded.
            while (socket->bytesToWrite() > 4 * chunk.size())
                socket->waitForBytesWritten(60000);
        }
        // The end marker follows the last line.
        socket->write("SRE\r\n");
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(60000)) { }
        socket->waitForDisconnected(60000);
        delete socket;
    }

    // Atomic because the constructor polls it from another thread while Run sets it.
    std::atomic<quint16> FPort {0};
    std::chrono::steady_clock::time_point FAckSent;
    std::thread FThread;
};

void BM_SearchStream(benchmark::State &state)
{
    double worstGapMs = 0;
    double totalSeconds = 0;
    for (auto _ : state) {
        TNullView view;
        TClientSettings settings;
        settings.UdpBindAddress = QHostAddress::LocalHost;
        settings.UdpPort = 0;
        // A one-hour tick keeps periodic work from firing during the run, and the search starts
        // with no pause after the acknowledgement.
        settings.TickIntervalMs = 3600 * 1000;
        settings.SearchPauseMs = 0;
        settings.IsOnline = [] { return false; };
        TClientCore core(settings, view);
        core.BindUdp();
        core.FormCreate();
        core.SetConnState(1);

        TStreamServer server;
        TqxServer *record = core.AddServer("127.0.0.1", 9);
        record->HasSearchPort = true;
        // The search goes to the loopback server's port set here, not to the port passed to
        // AddServer.
        record->SearchPort = server.Port();
        core.AddKeyword("+photo");
        TSearchEntry *entry = core.Keywords()->EntryAt(0);

        QElapsedTimer sinceTurn;
        double gapMs = 0;
        QTimer probe;
        probe.setInterval(1);
        // Each 1 ms timeout records the time since the previous one; the largest value is the
        // longest stretch the event loop could not turn.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            gapMs = std::max(gapMs, sinceTurn.nsecsElapsed() / 1e6);
            sinceTurn.restart();
        });
        QEventLoop loop;
        // The loop runs until the search job ends.
        QObject::connect(&core, &TClientCore::SearchJobEnded, &loop, &QEventLoop::quit);

        core.StartSearch(entry);
        // The gap clock starts only after StartSearch, so setup is not counted as a gap.
        sinceTurn.start();
        probe.start();
        loop.exec();
        const auto finished = std::chrono::steady_clock::now();
        probe.stop();

        // Any missing row or an entry not in the Done state marks the run as failed.
        if (entry->List->RowCount() != LineCount || entry->Status != TEntryStatus::Done)
            state.SkipWithError("not every row arrived");
        // Time runs from the acknowledgement to the job's end, leaving out connection setup.
        const double seconds = std::chrono::duration<double>(finished - server.AckSent()).count();
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        worstGapMs = std::max(worstGapMs, gapMs);
        core.FormDestroy();
    }
    state.counters["rows"] = LineCount;
    // Rows per second over all iterations together.
    state.counters["rows_per_s"] = double(LineCount) * double(state.iterations()) / totalSeconds;
    state.counters["max_ui_gap_ms"] = worstGapMs;
}

} // namespace

// UseManualTime reports the time passed to SetIterationTime instead of wall time around the loop
// body.
BENCHMARK(BM_SearchStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // A custom main is needed because sockets, timers and the event loop require a
    // QCoreApplication.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
