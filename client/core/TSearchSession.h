#pragma once

#include "client/core/TQXDown_Thread.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

// The TCP search exchange of one job, event-driven on the job's own thread:
// connect, "SCR:" + caption, the "SRP" acknowledgement, a pause, result lines
// up to "SRE". Rows leave in batches through the job; a batch is not sent
// while too many earlier ones wait on the UI thread, so a fast server is held
// back by TCP instead of flooding the UI thread's queue.
class TSearchSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSearchSession)

public:
    explicit TSearchSession(TQXDown_Thread &job, QObject *parent = nullptr);
    ~TSearchSession() override;

    void Start();

    static constexpr qsizetype MaxLineBytes = 1024 * 1024; // longer lines are dropped
    static constexpr int RowsPerBatch = 256;
    static constexpr int MaxBatchesInFlight = 4;

private:
    enum class TPhase { Connecting, AwaitAck, Pausing, Reading, Ended };
    enum class TLine { None, Line, Dropped };

    void SocketConnected();
    void SocketError(QAbstractSocket::SocketError error);
    void SocketDisconnected();
    void SocketReadyRead();
    void PauseTimeout();
    void ThrottleTimeout();
    void Pump();
    void PeerClosed();
    TLine TakeLine(QByteArray &line);
    void Flush();
    void End(TJobOutcome outcome);

    TQXDown_Thread &FJob;
    QTcpSocket FSocket;
    QTimer FPauseTimer;
    QTimer FReadTimer;
    QTimer FThrottleTimer;
    TPhase FPhase = TPhase::Connecting;

    QByteArray FBuffer; // received bytes; [FPos, end) not consumed yet
    qsizetype FPos = 0;
    qsizetype FScanFrom = 0; // no LF before here
    bool FDiscarding = false; // inside an over-long line
    bool FPeerClosed = false;
    bool FThrottled = false;
    QList<QByteArray> FPending;
};
