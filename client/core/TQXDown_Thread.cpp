/*
 * Runs one search job on its own thread. The constructor marks the entry running, copies what the
 * session needs and starts the thread. run drives a TSearchSession inside an event loop until
 * EndSession or Stop exits it. Row batches and the final outcome are queued to the owner, and the
 * in-flight counter tracks batches not yet applied.
 */
#include "client/core/TQXDown_Thread.h"

#include "client/core/TClientCore.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TResultModel.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TSearchSession.h"
#include "client/core/TqxServer.h"

TQXDown_Thread::TQXDown_Thread(TClientCore &owner, TqxServer *server)
    : FOwner(owner)
    , FServer(server)
    , FKeyItem(server->Searching)
    , FTab(FKeyItem->List.get())
{
    ++FOwner.FSearchCount;
    FKeyItem->Status = TEntryStatus::Running;
    FOwner.FKeywords->StatusChanged(FKeyItem);

    FArrivalMark = FTab->ArrivalMark();
    FHost = server->Host;
    FSearchPort = server->SearchPort;
    FCaption = FKeyItem->Text;
    FSearchPauseMs = FOwner.FSettings.SearchPauseMs;
    FReadTimeoutMs = FOwner.FSettings.ReadTimeoutMs;

    start();
}

TQXDown_Thread::~TQXDown_Thread()
{
    // Joins before the members go away, since the thread may still be reading them.
    Stop();
    wait();
}

void TQXDown_Thread::Stop()
{
    FStopRequested = true;
    exit(0); // also ends an event loop that has not started yet
}

void TQXDown_Thread::PostRows(QList<QByteArray> lines)
{
    ++FRowBatchesInFlight;
    QMetaObject::invokeMethod(
        &FOwner,
        [owner = &FOwner, job = this, lines = std::move(lines)] {
            owner->ApplyJobRows(job, lines);
        },
        Qt::QueuedConnection);
}

void TQXDown_Thread::EndSession(TJobOutcome outcome)
{
    FOutcome = outcome;
    FEnded = true;
    exit(0);
}

void TQXDown_Thread::run()
{
    if (FStopRequested)
        return;
    {
        TSearchSession session(*this);
        session.Start();
        exec();
    }
    // A stopped job, or a loop that ended without EndSession, posts no final step.
    if (FStopRequested || !FEnded)
        return;
    // The last thing the thread does, so it ends right after this step is applied.
    QMetaObject::invokeMethod(
        &FOwner,
        [owner = &FOwner, job = this, outcome = FOutcome] { owner->ApplyJobEnd(job, outcome); },
        Qt::QueuedConnection);
}
