#pragma once

#include <QByteArray>
#include <QList>
#include <QThread>

#include <atomic>

class TClientCore;
class TResultModel;
struct TqxServer;
struct TSearchEntry;

// How a search job ended; decides its final step on the UI thread.
enum class TJobOutcome {
    ConnectFailed, // resolving or connecting failed
    Refused, // the first line was not the acknowledgement
    Completed, // end marker read, or the server closed after an unfinished line
    ReadFailed, // time-out, connection error, or closed with nothing waiting
};

// One search job: runs the keyword of one entry against one server on a
// thread of its own. Constructed on the UI thread by StartSearch once the
// server's Searching names the entry. The thread body copies nothing back:
// every change is posted to the owner and applied there, in order, the last
// ones as a single step. The owner deletes the job after that step, or stops
// and joins it at shutdown.
class TQXDown_Thread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TQXDown_Thread)

public:
    TQXDown_Thread(TClientCore &owner, TqxServer *server);
    ~TQXDown_Thread() override; // stops and joins

    // Ends the job as soon as its thread gets to it; nothing more is posted.
    void Stop();

    TqxServer *Server() const { return FServer; }
    TSearchEntry *Entry() const { return FKeyItem; }
    int ArrivalMark() const { return FArrivalMark; }

    // Used from the job's own thread by its session.
    const QByteArray &Host() const { return FHost; }
    int SearchPort() const { return FSearchPort; }
    const QByteArray &Caption() const { return FCaption; }
    int SearchPauseMs() const { return FSearchPauseMs; }
    int ReadTimeoutMs() const { return FReadTimeoutMs; }
    void PostRows(QList<QByteArray> lines);
    int RowBatchesInFlight() const { return FRowBatchesInFlight.load(); }
    void EndSession(TJobOutcome outcome);

    // Used on the UI thread once a posted batch of rows has been applied.
    void RowBatchApplied() { --FRowBatchesInFlight; }

protected:
    void run() override;

private:
    TClientCore &FOwner;
    TqxServer *FServer;
    TSearchEntry *FKeyItem;
    TResultModel *FTab;
    int FArrivalMark = 0; // the tab's first row of this attempt

    // Copies taken on the UI thread before the thread starts.
    QByteArray FHost;
    int FSearchPort = 0;
    QByteArray FCaption;
    int FSearchPauseMs = 0;
    int FReadTimeoutMs = 0;

    TJobOutcome FOutcome {};
    bool FEnded = false;
    std::atomic<bool> FStopRequested {false};
    std::atomic<int> FRowBatchesInFlight {0};
};
