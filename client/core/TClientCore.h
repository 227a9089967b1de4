#pragma once

#include "client/core/TClientSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QHostAddress;
class QHostInfo;
class QUdpSocket;
class TClientView;
class TKeywordModel;
class TQXDown_Thread;
struct TqxServer;
struct TSearchEntry;

enum class TEntryStatus;
enum class TJobOutcome;

// The client's logic: connection state, server registry, UDP control
// protocol, bootstrap, search queue with its tick, and the search jobs.
// Lives on the UI thread; talks to the screen only through TClientView.
class TClientCore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TClientCore)

public:
    TClientCore(TClientSettings settings, TClientView &view, QObject *parent = nullptr);
    // Stops and joins every search job and the configuration fetch; touches
    // no part of the view, which may already be gone.
    ~TClientCore() override;

    const TClientSettings &Settings() const { return FSettings; }

    // Lifecycle of the main window.
    void BindUdp(); // binds the control port on all interfaces; a failure goes unreported
    quint16 BoundUdpPort() const; // 0 while unbound
    void FormCreate();
    void FormShow(); // runs the bootstrap while the fetch counter is 0
    void FormDestroy(); // from here on nothing a job posts is applied

    // Connection state and server registry.
    void SetConnState(int code);
    TqxServer *FindServer(const QByteArray &host, int port) const;
    TqxServer *AddServer(const QByteArray &host, int port);
    void RemoveServer(TqxServer *server);

    // UDP control protocol.
    void UDPDataReceived(const QByteArray &datagram, const QByteArray &address, int port);
    void HandleCommand(
        const QByteArray &address, int port, const QByteArray &command, const QByteArray &payload);
    void SendCommand(
        const QByteArray &host, int port, const QByteArray &command, const QByteArray &payload);
    void Broadcast(const QByteArray &command, const QByteArray &payload);

    // Bootstrap: starts the fetch; its answer is applied later on this thread
    // (BootstrapApplied is emitted then). The state stays -1 meanwhile.
    void InitConnection();

    // Search queue and scheduler tick.
    void AddKeyword(const QByteArray &text);
    void NewResultTab(TSearchEntry *entry); // adds the entry's page last and makes it active
    void SrchTimerTimer();
    void StartSearch(TSearchEntry *entry);
    void ToolButton6Click();
    void N3Click();
    void ToolButton9Click();
    void kListSelectItem(int row, bool selected);

    // Result rows.
    void AddResultRow(TSearchEntry *entry, QByteArrayView line);

    // State, read by the window and by tests.
    int ConnState() const { return FConnState; }
    int FetchCount() const { return FFetchCount; }
    int SearchCount() const { return FSearchCount; }
    int ServerCursor() const { return FServerCursor; }
    int TickParity() const { return FTickParity; }
    // Jobs whose final step is not applied yet.
    int JobCount() const { return int(FJobs.size()); }
    // Host names being resolved for sends.
    int PendingLookups() const { return int(FLookupIds.size()); }
    const std::vector<std::unique_ptr<TqxServer>> &Servers() const { return FServers; }
    TKeywordModel *Keywords() const { return FKeywords; }
    QTimer &SrchTimer() { return FSrchTimer; }
    TClientView &View() const { return FView; }

Q_SIGNALS:
    void BootstrapApplied();
    void SearchJobEnded(TSearchEntry *entry);

private:
    friend class TQXDown_Thread;

    struct TPendingSend
    {
        int Port = 0;
        QByteArray Datagram;
    };

    void UdpReadyRead();
    void HostResolved(const QByteArray &host, const QHostInfo &info);
    void SendDatagram(const QHostAddress &address, int port, const QByteArray &datagram);
    void ApplyBootstrap(quint64 fetch, const QByteArray &body);
    void JoinFetch();
    void ApplyJobRows(TQXDown_Thread *job, const QList<QByteArray> &lines);
    void ApplyJobEnd(TQXDown_Thread *job, TJobOutcome outcome);
    void StopWork();
    void WriteServerCount();
    void SetEntryState(TSearchEntry *entry, TEntryStatus status, int image);

    TClientSettings FSettings;
    TClientView &FView;
    TKeywordModel *FKeywords = nullptr;
    QUdpSocket *FUdp = nullptr;
    QTimer FSrchTimer;

    std::vector<std::unique_ptr<TqxServer>> FServers;
    quint64 FServerSerial = 0;
    int FConnState = 0;
    int FFetchCount = 0; // the window's Tag: bootstrap fetches begun
    int FSearchCount = 0;
    int FServerCursor = -1;
    int FTickParity = 0; // the timer's Tag
    bool FShuttingDown = false;

    std::vector<std::unique_ptr<TQXDown_Thread>> FJobs;
    QHash<QByteArray, QList<TPendingSend>> FPendingSends; // per host name being resolved
    QHash<QByteArray, int> FLookupIds;

    std::thread FFetchThread;
    std::shared_ptr<std::atomic<bool>> FFetchCancel;
    quint64 FFetchSerial = 0; // answers of superseded fetches are dropped
};
