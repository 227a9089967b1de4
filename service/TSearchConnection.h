#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

QT_BEGIN_NAMESPACE
class QTcpSocket;
QT_END_NAMESPACE

// One search connection on the server's side: reads the request line,
// hands it on, writes the answer and closes. Anything that does not fit the
// exchange ends this connection and nothing else.
class TSearchConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSearchConnection)

public:
    // Longest request line taken, without its line end.
    static constexpr qsizetype MaxLineBytes = 4096;

    // Takes over `socket`. `idleTimeoutMs` bounds both the wait for the whole
    // request line and any stall while the answer is written.
    TSearchConnection(QTcpSocket *socket, quint64 id, int idleTimeoutMs, QObject *parent);
    ~TSearchConnection() override;

    quint64 Id() const { return FId; }

    // Starts the clock on the request; call once the signals are connected.
    void Start();

    // Writes the answer and closes; an empty answer closes without one.
    void SendAnswer(const QByteArray &answer);

signals:
    // The request line was "SCR:" and this text, as raw code page 949 bytes.
    void RequestReady(quint64 id, const QByteArray &entry);
    // The connection is over; the object may be deleted later.
    void Finished(quint64 id);

private:
    enum class TState { Reading, Searching, Writing, Done };

    void SocketReadyRead();
    void SocketBytesWritten();
    void SocketDisconnected();
    void IdleTimerTimeout();
    void Close(bool abort);

    QTcpSocket *FSocket;
    const quint64 FId;
    QTimer FIdleTimer;
    QByteArray FBuffer;
    TState FState = TState::Reading;
};
