/*
 * Runs one search exchange as a state machine: Reading, then Searching, then Writing, then Done.
 * SocketReadyRead gathers one line, checks it and emits RequestReady. The owner then calls
 * SendAnswer, which writes and asks for a graceful close. Close and the socket's disconnected
 * signal both end in SocketDisconnected, which emits Finished once. The idle timer runs while
 * reading and writing, restarts on write progress and aborts the connection when it fires.
 */
#include "service/TSearchConnection.h"

#include "service/ServiceLog.h"

#include <QTcpSocket>

TSearchConnection::TSearchConnection(QTcpSocket *socket, quint64 id, int idleTimeoutMs, QObject *parent)
    : QObject(parent)
    , FSocket(socket)
    , FId(id)
{
    // As the socket's parent, this object deletes the socket along with itself.
    FSocket->setParent(this);
    FIdleTimer.setSingleShot(true);
    FIdleTimer.setInterval(idleTimeoutMs);
    connect(&FIdleTimer, &QTimer::timeout, this, &TSearchConnection::IdleTimerTimeout);
    connect(FSocket, &QTcpSocket::readyRead, this, &TSearchConnection::SocketReadyRead);
    connect(FSocket, &QTcpSocket::bytesWritten, this, &TSearchConnection::SocketBytesWritten);
    connect(FSocket, &QTcpSocket::disconnected, this, &TSearchConnection::SocketDisconnected);
}

void TSearchConnection::Start()
{
    FIdleTimer.start();
    // Bytes may have arrived before the signals were connected.
    if (FSocket->bytesAvailable() > 0)
        SocketReadyRead();
}

TSearchConnection::~TSearchConnection()
{
    // Cuts the socket's signals so none reach this object while it is being destroyed.
    FSocket->disconnect(this);
}

void TSearchConnection::SocketReadyRead()
{
    if (FState != TState::Reading) {
        // The exchange has one request line; whatever follows it is dropped.
        FSocket->skip(FSocket->bytesAvailable());
        return;
    }
    const qsizetype searchFrom = FBuffer.size();
    // The read is capped so the buffer never exceeds MaxLineBytes + 2, which is 4098 bytes: room
    // for the longest line plus "\r\n".
    FBuffer.append(FSocket->read(MaxLineBytes + 2 - FBuffer.size()));
    // Only the new bytes are searched, since earlier ones held no line feed.
    const qsizetype lineEnd = FBuffer.indexOf('\n', searchFrom);
    if (lineEnd < 0) {
        // A full buffer with no line feed means the line is too long, so the connection is
        // aborted.
        if (FBuffer.size() >= MaxLineBytes + 2) {
            qCDebug(lcService) << "search connection" << FId << "sent an over-long line";
            Close(true);
        } else if (FSocket->bytesAvailable() > 0) {
            SocketReadyRead();
        }
        return;
    }
    QByteArrayView line(FBuffer.constData(), lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    // A line of 4097 bytes still fits in the buffer with its line feed but is refused here, as is
    // any line without the SCR: prefix.
    if (line.size() > MaxLineBytes || !line.startsWith("SCR:")) {
        qCDebug(lcService) << "search connection" << FId << "sent a malformed request";
        Close(false);
        return;
    }
    FState = TState::Searching;
    FIdleTimer.stop();
    const QByteArray entry = line.sliced(4).toByteArray();
    FBuffer.clear();
    // Drops anything after the line, because the exchange has one request.
    FSocket->skip(FSocket->bytesAvailable());
    emit RequestReady(FId, entry);
}

void TSearchConnection::SendAnswer(const QByteArray &answer)
{
    if (FState != TState::Searching)
        return;
    // An empty answer closes without writing.
    if (answer.isEmpty()) {
        Close(false);
        return;
    }
    FState = TState::Writing;
    FIdleTimer.start();
    FSocket->write(answer);
    // disconnectFromHost waits until the written bytes have been sent before closing.
    FSocket->disconnectFromHost();
}

void TSearchConnection::SocketBytesWritten()
{
    // Each bit of write progress restarts the timer, so only a stall times out.
    if (FState == TState::Writing)
        FIdleTimer.start();
}

void TSearchConnection::SocketDisconnected()
{
    // The guard keeps Finished to a single emission when both Close and the socket report the end.
    if (FState == TState::Done)
        return;
    FState = TState::Done;
    FIdleTimer.stop();
    emit Finished(FId);
}

void TSearchConnection::IdleTimerTimeout()
{
    qCDebug(lcService) << "search connection" << FId << "timed out";
    Close(true);
}

void TSearchConnection::Close(bool abort)
{
    if (FState == TState::Done)
        return;
    if (abort)
        FSocket->abort();
    else
        FSocket->disconnectFromHost();
    // abort() and a close without pending data may or may not report
    // disconnected(); either way the connection is over now or soon.
    if (FSocket->state() == QAbstractSocket::UnconnectedState)
        SocketDisconnected();
}
