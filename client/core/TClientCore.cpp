/*
 * Runs the client's network side: a UDP control socket that learns, answers and pings search
 * servers, a bootstrap fetch on a worker thread that checks product and version and seeds the
 * server registry, and a timer tick that pings every other tick and hands one reserved keyword at
 * a time to a free server as a search job. Job rows and job ends come back through ApplyJobRows
 * and ApplyJobEnd, and every visible change goes through the view. StopWork sets FShuttingDown,
 * after which handlers, sends and job results return early. The destructor runs StopWork and then
 * joins the fetch thread.
 */
#include "client/core/TClientCore.h"

#include "Tesk_Function/Tesk_Function.h"
#include "Tesk_SID/Tesk_SID.h"
#include "client/core/Cp949Text.h"
#include "client/core/TClientView.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TQXDown_Thread.h"
#include "client/core/TResultModel.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TqxServer.h"
#include "protocol/ConfigPage.h"
#include "protocol/Datagram.h"
#include "protocol/IntegerText.h"
#include "protocol/VersionOrder.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QUdpSocket>

#include <algorithm>

// The default level is QtWarningMsg, so the qCDebug lines below print only when logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcCore, "raponbot.core", QtWarningMsg)

namespace {

// The tick starts a search only while FSearchCount is below this.
constexpr int MaxSearchJobs = 4;
// RemoveServer starts a new bootstrap only while FFetchCount, which InitConnection raises on every
// call, is below this.
constexpr int MaxFetches = 4;

QByteArray AddressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return (isV4 ? QHostAddress(v4) : address).toString().toLatin1();
}

// For text abc and suffix x the result is "abc" x: the CP949 keyword is quoted, then a space and
// the suffix follow.
QString Quoted(const QByteArray &text, const QString &suffix)
{
    return u'"' + FromCp949(text) + u'"' + u' ' + suffix;
}

} // namespace

// The socket is not bound here (BindUdp does that), and the timer is only configured:
// SetConnState(1) or AddKeyword starts it.
TClientCore::TClientCore(TClientSettings settings, TClientView &view, QObject *parent)
    : QObject(parent)
    , FSettings(std::move(settings))
    , FView(view)
    , FKeywords(new TKeywordModel(this))
    , FUdp(new QUdpSocket(this))
{
    FSrchTimer.setInterval(FSettings.TickIntervalMs);
    connect(&FSrchTimer, &QTimer::timeout, this, &TClientCore::SrchTimerTimer);
    connect(FUdp, &QUdpSocket::readyRead, this, &TClientCore::UdpReadyRead);
}

// StopWork raises the fetch's cancel flag, so the thread posts nothing back. The join is needed
// because destroying a joinable std::thread terminates the program.
TClientCore::~TClientCore()
{
    StopWork();
    JoinFetch();
}

// ---------------------------------------------------------------------------
// Lifecycle

void TClientCore::BindUdp()
{
    // Without the port the client still runs and still sends; nobody is told.
    if (!FUdp->bind(FSettings.UdpBindAddress, FSettings.UdpPort))
        qCDebug(lcCore) << "control port not bound:" << FUdp->errorString();
}

// Returns 0 when the socket is not bound. When UdpPort is 0 the system picks the port, and this
// returns the port it picked.
quint16 TClientCore::BoundUdpPort() const
{
    return FUdp->state() == QAbstractSocket::BoundState ? FUdp->localPort() : 0;
}

// SetConnState(-1) writes the initialising texts unless the state is already -1.
void TClientCore::FormCreate()
{
    FServers.clear();
    FServerCursor = -1;
    SetConnState(-1);
    FSearchCount = 0;
}

// The bootstrap starts only on the first showing: once InitConnection has run, FFetchCount is
// above zero.
void TClientCore::FormShow()
{
    if (FFetchCount == 0)
        InitConnection();
}

// The view unticks the preview before the work stops. After this the core ignores datagrams and
// job results.
void TClientCore::FormDestroy()
{
    FView.UntickPreview();
    StopWork();
    FServers.clear();
}

// The flag goes first so that callbacks landing during the teardown return early. Lookups are
// aborted so that HostResolved never runs for them. A second call finds everything already empty,
// which lets the destructor call it again after FormDestroy.
void TClientCore::StopWork()
{
    FShuttingDown = true;
    FSrchTimer.stop();
    if (FFetchCancel)
        *FFetchCancel = true;
    for (auto &job : FJobs)
        job->Stop();
    FJobs.clear(); // each job joins its thread
    for (const int id : std::as_const(FLookupIds))
        QHostInfo::abortHostLookup(id);
    FLookupIds.clear();
    FPendingSends.clear();
    FUdp->close();
}

// ---------------------------------------------------------------------------
// Connection state and server registry

void TClientCore::SetConnState(int code)
{
    // Repeating a state does nothing, so repeated failures neither rewrite the status texts nor
    // restart the timer.
    if (code == FConnState)
        return;
    FConnState = code;
    // Only state 1 starts the tick. In any other state SrchTimerTimer stops rescheduling itself.
    if (code == 1)
        FSrchTimer.start();

    // Panel 1 gets the connection word and panel 2 the explanation. An unknown code changes only
    // FConnState.
    switch (code) {
    case -1:
        FView.SetStatusText(1, QStringLiteral("Disconnected"));
        FView.SetStatusText(2, QStringLiteral("초기화중입니다."));
        break;
    case -99:
        FView.SetStatusText(1, QStringLiteral("Disconnected"));
        FView.SetStatusText(2, QStringLiteral("초기화에 실패했습니다."));
        break;
    case 0:
        FView.SetStatusText(1, QStringLiteral("Disconnected"));
        FView.SetStatusText(2, QStringLiteral("서버가 중단되었거나, 통신 오류가 발생했습니다."));
        break;
    case 1:
        FView.SetStatusText(1, QStringLiteral("Connected"));
        FView.SetStatusText(2, QStringLiteral("서버에 연결되었습니다."));
        break;
    default:
        break;
    }
}

// Matches exact host bytes and port, so a literal address and a host name that resolves to it are
// two different servers.
TqxServer *TClientCore::FindServer(const QByteArray &host, int port) const
{
    for (const auto &server : FServers)
        if (server->Host == host && server->Port == port)
            return server.get();
    return nullptr;
}

// A message from a known server resets MissedPings to 0, and that reset is the whole liveness
// signal. Each new record gets a higher Serial, which Broadcast relies on.
TqxServer *TClientCore::AddServer(const QByteArray &host, int port)
{
    TqxServer *server = FindServer(host, port);
    if (!server) {
        auto record = std::make_unique<TqxServer>();
        record->Host = host;
        record->Port = port;
        record->Serial = ++FServerSerial;
        server = record.get();
        FServers.push_back(std::move(record));
    }
    server->MissedPings = 0;
    WriteServerCount();
    return server;
}

// A server that is searching stays, so its job's server pointer remains valid. A pointer not in
// the registry is ignored.
void TClientCore::RemoveServer(TqxServer *server)
{
    if (!server || server->Searching)
        return;
    const auto it = std::find_if(FServers.begin(), FServers.end(),
        [server](const auto &record) { return record.get() == server; });
    if (it == FServers.end())
        return;
    FServers.erase(it);
    WriteServerCount();

    // When the last server leaves, the client bootstraps again, except while still initialising
    // (-1), after MaxFetches bootstraps, or during shutdown.
    if (FServers.empty() && FConnState != -1 && FFetchCount < MaxFetches && !FShuttingDown) {
        SetConnState(-1);
        InitConnection();
    }
}

// For example "3 connected". This overwrites the word SetConnState put in panel 1.
void TClientCore::WriteServerCount()
{
    FView.SetStatusText(1, QString::number(FServers.size()) + QStringLiteral(" connected"));
}

// ---------------------------------------------------------------------------
// UDP control protocol

void TClientCore::UdpReadyRead()
{
    // Drains every queued datagram, because readyRead is not emitted again for datagrams that were
    // already waiting.
    while (FUdp->hasPendingDatagrams()) {
        const qint64 size = FUdp->pendingDatagramSize();
        // A negative pending size gives an empty buffer instead of a negative allocation.
        QByteArray datagram(std::max<qint64>(size, 0), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read
            = FUdp->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (read < 0)
            break; // the next readyRead tries again
        // A datagram over the receive size counts as a failed read: dropped whole.
        if (read > MaxDatagramSize)
            continue;
        // Trims the buffer to the bytes actually received.
        datagram.truncate(read);
        UDPDataReceived(datagram, AddressText(sender), senderPort);
    }
}

// Datagrams that ParseDatagram rejects are dropped without a reply.
void TClientCore::UDPDataReceived(const QByteArray &datagram, const QByteArray &address, int port)
{
    if (FShuttingDown)
        return;
    const auto parsed = ParseDatagram(datagram);
    if (!parsed)
        return;
    HandleCommand(address, port, parsed->Command, parsed->Payload);
}

void TClientCore::HandleCommand(
    const QByteArray &address, int port, const QByteArray &command, const QByteArray &payload)
{
    // Every parsed datagram registers its sender (source address and port) and resets its missed
    // pings, whatever the command, unknown commands included.
    TqxServer *sender = AddServer(address, port);

    if (command == "PING" || command == "PONG") {
        // The payload is the sender's search port. An empty payload keeps the old one. An
        // unparsable payload clears HasSearchPort, so StartSearch skips that server.
        if (!payload.isEmpty()) {
            if (const auto searchPort = ParseIntegerText(payload)) {
                sender->SearchPort = *searchPort;
                sender->HasSearchPort = true;
            } else {
                sender->HasSearchPort = false;
            }
        }
        // Only PING gets an answer, so two peers never bounce PONGs back and forth.
        if (command == "PING")
            SendCommand(address, port, "PONG", {});
    } else if (command == "MSG") {
        FView.SetStatusText(2, FromCp949(payload));
    } else if (command == "SAD") {
        // SAD announces another server as host and port. It joins the registry with zero missed
        // pings, and a payload ParseHostPort rejects is ignored.
        if (const auto announced = ParseHostPort(payload))
            AddServer(announced->Host, announced->Port);
    } else if (command == "SDD" || command == "END") {
        // 99 is at least 2, so StartSearch skips the server at once. It is also at least 4, so the
        // next Broadcast removes it unless it is searching.
        sender->MissedPings = 99;
    }
}

void TClientCore::SendCommand(
    const QByteArray &host, int port, const QByteArray &command, const QByteArray &payload)
{
    // Only registered servers are sent to, so a removed server gets nothing more, even from a
    // queued reply.
    if (FShuttingDown || !FindServer(host, port))
        return;
    const QByteArray datagram = BuildDatagram(command, payload);

    QHostAddress address;
    // A literal IPv4 or IPv6 address is sent to immediately. Anything else is treated as a host
    // name.
    if (address.setAddress(QString::fromLatin1(host))) {
        SendDatagram(address, port, datagram);
        return;
    }
    // A host name is resolved off the UI thread; sends to one name keep their order.
    QList<TPendingSend> &queue = FPendingSends[host];
    // One lookup runs per host. The first send starts it, and later sends only join its queue.
    const bool lookupRunning = !queue.isEmpty();
    queue.append({port, datagram});
    if (lookupRunning)
        return;
    // The lookup id is kept so StopWork can abort it. The name is decoded from CP949 for the
    // resolver.
    FLookupIds.insert(host,
        QHostInfo::lookupHost(FromCp949(host), this,
            [this, host](const QHostInfo &info) { HostResolved(host, info); }));
}

void TClientCore::HostResolved(const QByteArray &host, const QHostInfo &info)
{
    // Both entries are removed before sending, so nothing is cached: the next send to this host
    // starts a fresh lookup.
    FLookupIds.remove(host);
    const QList<TPendingSend> queue = FPendingSends.take(host);
    const QList<QHostAddress> addresses = info.addresses();
    if (addresses.isEmpty())
        return; // an unresolvable host gets nothing, like any other failed send
    // Prefers the first IPv4 address, otherwise the first address of any kind.
    const auto v4
        = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress &address) {
              return address.protocol() == QAbstractSocket::IPv4Protocol;
          });
    const QHostAddress target = v4 != addresses.end() ? *v4 : addresses.first();
    for (const TPendingSend &send : queue)
        SendDatagram(target, send.Port, send.Datagram);
}

void TClientCore::SendDatagram(const QHostAddress &address, int port, const QByteArray &datagram)
{
    // The one place where send failures are swallowed: a datagram that cannot
    // go out is as lost as one dropped on the way, and liveness counting copes.
    if (FShuttingDown || port < 1 || port > 65535)
        return;
    if (FUdp->writeDatagram(datagram, address, quint16(port)) < 0)
        qCDebug(lcCore) << "send to" << address << port << "failed:" << FUdp->errorString();
}

void TClientCore::Broadcast(const QByteArray &command, const QByteArray &payload)
{
    // Pointers are copied first because RemoveServer erases from FServers in the middle of the
    // walk.
    const quint64 lastSerial = FServerSerial;
    std::vector<TqxServer *> visit;
    visit.reserve(FServers.size());
    for (const auto &server : FServers)
        visit.push_back(server.get());

    for (TqxServer *server : visit) {
        // Skip a record that left meanwhile, or whose memory a newer record took.
        const bool registered = std::any_of(FServers.begin(), FServers.end(),
            [server](const auto &record) { return record.get() == server; });
        if (!registered || server->Serial > lastSerial)
            continue;
        // Each ping raises the count, and any datagram from the server resets it. After pings 1 to
        // 4 go unanswered the count is 4, and the next broadcast removes the server instead of
        // pinging. StartSearch already refuses the server from a count of 2.
        if (server->MissedPings >= 4) {
            RemoveServer(server);
        } else {
            SendCommand(server->Host, server->Port, command, payload);
            ++server->MissedPings;
        }
    }
}

// ---------------------------------------------------------------------------
// Bootstrap

void TClientCore::InitConnection()
{
    // FFetchCount counts bootstraps started. FFetchSerial marks the newest, and only that fetch's
    // result is applied.
    ++FFetchCount;
    const QByteArray address = "http://" + FSettings.ConfigHost + "/prog/prog_log.html?pid="
        + FSettings.ProductId + "&sid=" + GetSystemId() + "&pver=" + FSettings.ClientVersion;
    const quint64 fetch = ++FFetchSerial;

    // When offline, ApplyBootstrap gets an empty page. It is queued, not called, so the caller
    // finishes first.
    if (FSettings.IsOnline && !FSettings.IsOnline()) {
        QMetaObject::invokeMethod(
            this, [this, fetch] { ApplyBootstrap(fetch, {}); }, Qt::QueuedConnection);
        return;
    }

    if (FFetchCancel)
        *FFetchCancel = true; // a fetch still running is superseded
    // Waits for the old thread before FFetchThread is reassigned, because assigning to a joinable
    // std::thread terminates the program.
    JoinFetch();
    // Each fetch has its own flag, shared with its thread, so the flag outlives FFetchCancel being
    // replaced.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    FFetchCancel = cancel;
    const int timeoutMs = FSettings.FetchTimeoutMs;
    // The body goes back through a queued call, so ApplyBootstrap runs on the core's thread. A
    // cancelled fetch posts nothing.
    FFetchThread = std::thread([this, address, timeoutMs, cancel, fetch] {
        const QByteArray body = GetHtml(address, timeoutMs, cancel.get());
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, body, fetch] { ApplyBootstrap(fetch, body); }, Qt::QueuedConnection);
    });
}

void TClientCore::JoinFetch()
{
    if (FFetchThread.joinable())
        FFetchThread.join();
}

void TClientCore::ApplyBootstrap(quint64 fetch, const QByteArray &body)
{
    // Results from superseded fetches, or results arriving after shutdown, are dropped.
    if (FShuttingDown || fetch != FFetchSerial)
        return;

    const TConfigPage page(body);
    QString refusal;
    // Refused when the page's prog_id differs from ProductId, or when its prog_ver is newer than
    // ClientVersion (CompareVersion above 0).
    if (page.Value("prog_id") != FSettings.ProductId)
        refusal = QStringLiteral("초기화에 실패했습니다.");
    else if (CompareVersion(page.Value("prog_ver"), FSettings.ClientVersion) > 0)
        refusal = QStringLiteral("버젼 정보가 맞지 않습니다. 업로드하시기 바랍니다.");
    if (!refusal.isEmpty()) {
        SetConnState(-99);
        FView.ShowMessage(refusal);
        Q_EMIT BootstrapApplied();
        return;
    }

    // A missing or unparsable server_num means no entries. Empty or unparsable entries are skipped
    // one by one.
    const qint32 count = ParseIntegerText(page.Value("server_num")).value_or(0);
    for (const auto &[number, value] : page.ServerEntries(count)) {
        Q_UNUSED(number);
        if (value.isEmpty())
            continue;
        if (const auto server = ParseHostPort(value))
            AddServer(server->Host, server->Port);
    }
    // State 1 starts the tick. An empty registry gives state 0. BootstrapApplied is emitted on
    // both the refused and the accepted path.
    SetConnState(FServers.empty() ? 0 : 1);
    Q_EMIT BootstrapApplied();
}

// ---------------------------------------------------------------------------
// Search queue and scheduler tick

void TClientCore::AddKeyword(const QByteArray &text)
{
    // A new entry starts Reserved with image 1, the lit bulb, and the model inserts it at row 0.
    auto record = std::make_unique<TSearchEntry>();
    record->Text = text;
    record->Status = TEntryStatus::Reserved;
    record->TabCaption = text;
    record->ImageIndex = 1;
    TSearchEntry *entry = FKeywords->InsertTop(std::move(record));
    NewResultTab(entry);
    FView.SetStatusText(2, Quoted(text, QStringLiteral("검색어 추가")));
    // Starts the tick even when disconnected. The tick then stops itself at once unless the state
    // is 1.
    if (!FSrchTimer.isActive())
        FSrchTimer.start();
}

void TClientCore::NewResultTab(TSearchEntry *entry)
{
    FView.AddResultTab(entry);
    // Assumes AddResultTab appended the tab last.
    FView.SetActiveResultTab(FView.ResultTabCount() - 1);
}

void TClientCore::SrchTimerTimer()
{
    // Stopped on entry and restarted on exit, so a slow tick never overlaps the next one. An early
    // return leaves the timer stopped.
    FSrchTimer.stop();
    if (FConnState != 1 || FShuttingDown)
        return;
    // Parity alternates 1, 0, 1, so PING goes out on every other tick. At a 500 ms interval that
    // is one ping a second.
    FTickParity = (FTickParity + 1) % 2;
    if (FTickParity == 1)
        Broadcast("PING", {});

    // Scans from the last row up and starts at most one search per tick.
    if (FSearchCount < MaxSearchJobs) {
        for (int row = FKeywords->Count() - 1; row >= 0; --row) {
            TSearchEntry *entry = FKeywords->EntryAt(row);
            if (entry->Status == TEntryStatus::Reserved) {
                StartSearch(entry);
                break;
            }
        }
    }
    if (!FShuttingDown)
        FSrchTimer.start();
}

// Round robin from the server after the last one used. With 3 servers and cursor 1 it tries 2, 0,
// 1. With no servers the loop never runs, so nothing is divided by zero. When no server fits, the
// entry stays Reserved for the next tick.
void TClientCore::StartSearch(TSearchEntry *entry)
{
    const int count = int(FServers.size());
    for (int tried = 0; tried < count; ++tried) {
        FServerCursor = (FServerCursor + 1) % count;
        TqxServer *server = FServers[size_t(FServerCursor)].get();
        if (server->HasSearchPort && server->Usable && !server->Searching
            && server->MissedPings < 2) {
            // Searching marks the server busy with this entry, which also shields it from
            // RemoveServer while the job holds it.
            server->Searching = entry;
            FJobs.push_back(std::make_unique<TQXDown_Thread>(*this, server));
            return;
        }
    }
}

void TClientCore::ToolButton6Click()
{
    const int row = FView.SelectedKeywordRow();
    TSearchEntry *entry = FKeywords->EntryAt(row);
    // A running entry, or a row with no entry, is not deleted.
    if (!entry || entry->Status == TEntryStatus::Running)
        return;
    FView.SetStatusText(2, Quoted(entry->Text, QStringLiteral("삭제")));
    // Aims at the tab left of the active one, e.g. 3 becomes 2. From tab 0, or with no active tab,
    // the first remaining tab is chosen, if any.
    const int noted = FView.ActiveResultTab() - 1;
    FView.RemoveResultTab(entry);
    FKeywords->Remove(row);
    if (noted < 0) {
        if (FView.ResultTabCount() > 0)
            FView.SetActiveResultTab(0);
    } else {
        FView.SetActiveResultTab(noted);
    }
}

void TClientCore::N3Click()
{
    const int active = FView.ActiveResultTab();
    if (active < 0)
        return;
    // Maps the active tab's entry back to its keyword row, then deletes it as the toolbar button
    // would.
    const int row = FKeywords->RowOf(FView.ResultTabAt(active));
    if (row < 0)
        return;
    FView.SelectKeywordRow(row);
    ToolButton6Click();
}

void TClientCore::ToolButton9Click()
{
    // Goes bottom up, so removing a row does not shift the rows still to visit. Running entries
    // remain.
    for (int row = FKeywords->Count() - 1; row >= 0; --row) {
        if (row >= FKeywords->Count())
            continue;
        FView.SelectKeywordRow(row);
        ToolButton6Click();
    }
}

// The flag is ignored, so deselecting a row also switches to that row's tab.
void TClientCore::kListSelectItem(int row, bool selected)
{
    Q_UNUSED(selected);
    const TSearchEntry *entry = FKeywords->EntryAt(row);
    if (!entry)
        return;
    for (int index = 0; index < FView.ResultTabCount(); ++index) {
        if (FView.ResultTabAt(index) == entry) {
            FView.SetActiveResultTab(index);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Search jobs and result rows

void TClientCore::AddResultRow(TSearchEntry *entry, QByteArrayView line)
{
    entry->List->AddResultLine(line);
}

void TClientCore::SetEntryState(TSearchEntry *entry, TEntryStatus status, int image)
{
    entry->Status = status;
    entry->ImageIndex = image;
    // Tells the model, so the keyword list redraws the entry's status and image.
    FKeywords->StatusChanged(entry);
}

void TClientCore::ApplyJobRows(TQXDown_Thread *job, const QList<QByteArray> &lines)
{
    // After shutdown the jobs may already be destroyed, so the result is ignored.
    if (FShuttingDown)
        return;
    job->RowBatchApplied();
    job->Entry()->List->AddResultLines(lines);
}

void TClientCore::ApplyJobEnd(TQXDown_Thread *job, TJobOutcome outcome)
{
    if (FShuttingDown)
        return;
    // A job no longer owned, for example after a duplicate end, is ignored.
    const auto it = std::find_if(
        FJobs.begin(), FJobs.end(), [job](const auto &owned) { return owned.get() == job; });
    if (it == FJobs.end())
        return;
    TSearchEntry *entry = job->Entry();
    TqxServer *server = job->Server();

    switch (outcome) {
    case TJobOutcome::ConnectFailed:
        // The server is skipped by StartSearch from now on and is told DER. The entry goes back to
        // Reserved so another server can take it.
        server->Usable = false;
        SendCommand(server->Host, server->Port, "DER", {});
        SetEntryState(entry, TEntryStatus::Reserved, 1);
        break;
    // The server stays usable, and the entry waits for the next tick.
    case TJobOutcome::Refused:
        SetEntryState(entry, TEntryStatus::Reserved, 1);
        break;
    case TJobOutcome::ReadFailed:
        // The attempt's rows go with it, so the retry does not count them twice.
        entry->List->RemoveRowsFrom(job->ArrivalMark());
        SetEntryState(entry, TEntryStatus::Reserved, 1);
        break;
    case TJobOutcome::Completed:
        // For keyword abc with 12 rows the caption becomes abc(12). Image 0 is the unlit bulb.
        entry->TabCaption = entry->Text + '(' + QByteArray::number(entry->List->RowCount()) + ')';
        SetEntryState(entry, TEntryStatus::Done, 0);
        break;
    }
    --FSearchCount;
    // Frees the server for StartSearch and lets RemoveServer take it again.
    server->Searching = nullptr;
    FView.ResultTabChanged(entry);

    FJobs.erase(it); // the thread has posted its last step and is ending
    // Emitted after the job is destroyed. The entry itself still exists.
    Q_EMIT SearchJobEnded(entry);
}
