/*
 * Drives one search exchange from socket and timer signals: Start connects, SocketConnected sends
 * the request, and Pump takes LF-terminated lines out of FBuffer, first expecting the SRP
 * acknowledgement, then collecting result rows until SRE. Rows gather in FPending and leave
 * through the job in batches of RowsPerBatch. When the job reports MaxBatchesInFlight batches
 * outstanding, reading stops until ThrottleTimeout sees room, so unread data stays in the socket.
 * FPhase gates every handler, and End moves it to Ended once, stopping the timers, aborting the
 * socket and reporting the outcome to the job.
 */
#include "client/core/TSearchSession.h"

#include "client/core/Cp949Text.h"

#include <algorithm>

namespace {
// Pump reads at most this many bytes per call, only when no complete line is left in the buffer.
constexpr qint64 ChunkBytes = 64 * 1024;
// A bounded read buffer lets a throttled session stop taking data from the system, so TCP flow
// control slows the server.
constexpr qint64 SocketBufferBytes = 256 * 1024;
// While throttled, ThrottleTimeout polls the job's in-flight count this often.
constexpr int ThrottlePollMs = 1;
} // namespace

TSearchSession::TSearchSession(TQXDown_Thread &job, QObject *parent)
    : QObject(parent)
    , FJob(job)
{
    FSocket.setReadBufferSize(SocketBufferBytes);
    FPauseTimer.setSingleShot(true);
    FReadTimer.setSingleShot(true);
    // A negative configured timeout is treated as zero.
    FReadTimer.setInterval(std::max(0, FJob.ReadTimeoutMs()));
    FThrottleTimer.setInterval(ThrottlePollMs);

    connect(&FSocket, &QTcpSocket::connected, this, &TSearchSession::SocketConnected);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &TSearchSession::SocketError);
    connect(&FSocket, &QTcpSocket::disconnected, this, &TSearchSession::SocketDisconnected);
    connect(&FSocket, &QTcpSocket::readyRead, this, &TSearchSession::SocketReadyRead);
    connect(&FPauseTimer, &QTimer::timeout, this, &TSearchSession::PauseTimeout);
    // Silence longer than the read timeout while waiting for the acknowledgement or for rows ends
    // the session.
    connect(&FReadTimer, &QTimer::timeout, this, [this] { End(TJobOutcome::ReadFailed); });
    connect(&FThrottleTimer, &QTimer::timeout, this, &TSearchSession::ThrottleTimeout);
}

TSearchSession::~TSearchSession()
{
    FSocket.disconnect(this);
    FSocket.abort();
}

void TSearchSession::Start()
{
    const int port = FJob.SearchPort();
    // An out-of-range port fails before any socket call.
    if (port < 1 || port > 65535) {
        End(TJobOutcome::ConnectFailed);
        return;
    }
    FSocket.connectToHost(FromCp949(FJob.Host()), quint16(port));
}

void TSearchSession::SocketConnected()
{
    // Ignores a late signal after End.
    if (FPhase != TPhase::Connecting)
        return;
    FPhase = TPhase::AwaitAck;
    FSocket.write("SCR:" + FJob.Caption() + "\r\n");
    FReadTimer.start();
}

void TSearchSession::SocketError(QAbstractSocket::SocketError error)
{
    switch (FPhase) {
    case TPhase::Connecting:
        End(TJobOutcome::ConnectFailed);
        break;
    case TPhase::Ended:
        break;
    default:
        // A close by the server is judged by what it left unread (PeerClosed).
        if (error != QAbstractSocket::RemoteHostClosedError)
            End(TJobOutcome::ReadFailed);
        break;
    }
}

void TSearchSession::SocketDisconnected()
{
    // Otherwise buffered data is still processed before PeerClosed judges the outcome.
    if (FPhase == TPhase::Connecting || FPhase == TPhase::Ended)
        return;
    FPeerClosed = true;
    Pump();
}

void TSearchSession::SocketReadyRead()
{
    // While pausing or throttled the read timer is stopped, and arriving data must not restart it.
    if (FPhase == TPhase::AwaitAck || (FPhase == TPhase::Reading && !FThrottled))
        FReadTimer.start();
    Pump();
}

void TSearchSession::PauseTimeout()
{
    if (FPhase != TPhase::Pausing)
        return;
    FPhase = TPhase::Reading;
    FReadTimer.start();
    Pump();
}

void TSearchSession::ThrottleTimeout()
{
    // Keeps polling until the job has fewer than MaxBatchesInFlight batches outstanding.
    if (FJob.RowBatchesInFlight() >= MaxBatchesInFlight)
        return;
    FThrottled = false;
    FThrottleTimer.stop();
    FReadTimer.start();
    Pump();
}

TSearchSession::TLine TSearchSession::TakeLine(QByteArray &line)
{
    // Searching resumes at FScanFrom so bytes already searched are not searched again; with FPos 0
    // and 100 bytes without LF, FScanFrom becomes 100.
    const qsizetype lf = FBuffer.indexOf('\n', std::max(FPos, FScanFrom));
    if (lf < 0) {
        FScanFrom = FBuffer.size();
        // One byte more than the limit may be the CR that is not part of the line.
        if (FDiscarding || FBuffer.size() - FPos > MaxLineBytes + 1) {
            // An over-long line is read to its end without being kept.
            FDiscarding = true;
            FBuffer.clear();
            FPos = 0;
            FScanFrom = 0;
        }
        return TLine::None;
    }
    const qsizetype start = FPos;
    qsizetype end = lf;
    // A CR just before the LF is stripped, so "SRE\r\n" and "SRE\n" both give SRE.
    if (end > start && FBuffer.at(end - 1) == '\r')
        --end;
    FPos = lf + 1;
    FScanFrom = FPos;
    // The tail of a discarded line, or a complete line over the limit, is reported as Dropped, and
    // discarding ends at its LF.
    if (FDiscarding || end - start > MaxLineBytes) {
        FDiscarding = false;
        return TLine::Dropped;
    }
    line = FBuffer.sliced(start, end - start);
    return TLine::Line;
}

void TSearchSession::Pump()
{
    for (;;) {
        if (FPhase != TPhase::AwaitAck && FPhase != TPhase::Reading)
            return;
        if (FThrottled)
            return;
        QByteArray line;
        const TLine kind = TakeLine(line);
        if (kind == TLine::None) {
            // Consumed bytes are dropped from the front before appending, and FScanFrom shifts
            // with them.
            if (FSocket.bytesAvailable() <= 0)
                break;
            FBuffer.remove(0, FPos);
            FScanFrom -= FPos;
            FPos = 0;
            FBuffer.append(FSocket.read(ChunkBytes));
            continue;
        }
        if (FPhase == TPhase::AwaitAck) {
            // The first line must be exactly SRP; any other line, including a dropped one, refuses
            // the search.
            if (kind == TLine::Line && line == "SRP") {
                FPhase = TPhase::Pausing;
                FReadTimer.stop();
                FPauseTimer.start(std::max(0, FJob.SearchPauseMs()));
            } else {
                End(TJobOutcome::Refused);
            }
            // Returns even on success: further lines wait in the socket until the pause ends.
            return;
        }
        if (kind == TLine::Dropped)
            continue;
        if (line == "SRE") {
            Flush();
            End(TJobOutcome::Completed);
            return;
        }
        FPending.append(std::move(line));
        // Flush may throttle, which stops the loop on its next pass.
        if (FPending.size() >= RowsPerBatch)
            Flush();
    }
    // Leftover rows are posted once the socket is drained, so rows from a slow server are not held
    // back.
    if (!FPending.isEmpty())
        Flush();
    // While throttled, the close is judged later, when ThrottleTimeout's Pump call reaches here.
    if (FPeerClosed && !FThrottled)
        PeerClosed();
}

void TSearchSession::PeerClosed()
{
    // Every complete line has been taken; what is left is an unfinished line or nothing.
    const bool unfinished = FDiscarding || FBuffer.size() > FPos;
    // Before the acknowledgement, leftover bytes mean something other than SRP arrived; while
    // reading, a final line without LF counts as completion but is not posted, and nothing left
    // means SRE never came.
    if (FPhase == TPhase::AwaitAck)
        End(unfinished ? TJobOutcome::Refused : TJobOutcome::ReadFailed);
    else if (FPhase == TPhase::Reading)
        End(unfinished ? TJobOutcome::Completed : TJobOutcome::ReadFailed);
}

void TSearchSession::Flush()
{
    if (FPending.isEmpty())
        return;
    FJob.PostRows(std::exchange(FPending, {}));
    // Throttling applies only while reading; the flush before SRE is followed by End, which stops
    // the throttle timer.
    if (FJob.RowBatchesInFlight() >= MaxBatchesInFlight && FPhase == TPhase::Reading) {
        FThrottled = true;
        FReadTimer.stop();
        FThrottleTimer.start();
    }
}

void TSearchSession::End(TJobOutcome outcome)
{
    if (FPhase == TPhase::Ended)
        return;
    // FPhase is set first so that signals emitted by abort find the session ended.
    FPhase = TPhase::Ended;
    FPauseTimer.stop();
    FReadTimer.stop();
    FThrottleTimer.stop();
    FSocket.abort();
    FJob.EndSession(outcome);
}
