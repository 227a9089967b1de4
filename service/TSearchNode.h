#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

class TSearchConnection;
class TSearchPool;

// One search node: a UDP control port that keeps in touch with the clients
// it has heard from, and a TCP search port that answers searches.
class TSearchNode final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSearchNode)

public:
    // Clients remembered at once; a flood of senders cannot grow the list.
    static constexpr int MaxClients = 1024;
    // Search connections open at once; more are refused at accept.
    static constexpr int MaxConnections = 1024;
    // A client not heard from for this many ping intervals is forgotten.
    static constexpr int ForgetAfterPings = 4;
    // Datagrams handled in one go before other events get their turn.
    static constexpr int DatagramBatch = 256;

    struct TSettings
    {
        int Number = 1;
        QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
        quint16 UdpPort = 0;
        quint16 TcpPort = 0;
        int IdleTimeoutMs = 10000;
        int PingIntervalMs = 5000;
        int FileCount = 0;
    };

    TSearchNode(const TSettings &settings, TSearchPool *pool, QObject *parent = nullptr);
    ~TSearchNode() override;

    bool Listen(QString &error);
    quint16 UdpPort() const;
    quint16 TcpPort() const;

    // The other nodes' control addresses ("host:udp port"), announced to
    // every new client.
    void SetSiblings(const QList<QByteArray> &addresses);

    // Tells every known client that this node goes away, then stops
    // listening and drops open searches. Safe to call more than once.
    void Shutdown();

    int ClientCount() const { return int(FClients.size()); }
    int ConnectionCount() const { return int(FConnections.size()); }

private:
    struct TClient
    {
        QHostAddress Address;
        quint16 Port = 0;
        qint64 LastHeardMs = 0;
    };

    void UdpReadyRead();
    void PingTimerTimeout();
    void TcpNewConnection();
    void ConnectionRequestReady(quint64 id, const QByteArray &entry);
    void ConnectionFinished(quint64 id);
    void SearchFinished(quint64 id, const QByteArray &answer);

    void HandleDatagram(const QHostAddress &address, quint16 port, QByteArrayView datagram);
    void Send(const QHostAddress &address, quint16 port, QByteArrayView command, QByteArrayView payload);

    const TSettings FSettings;
    TSearchPool *const FPool;
    QUdpSocket FUdp;
    QTcpServer FTcp;
    QTimer FPingTimer;
    QElapsedTimer FClock;
    QHash<quint64, TClient> FClients;
    QHash<quint64, TSearchConnection *> FConnections;
    QList<QByteArray> FSiblings;
    QByteArray FGreeting;
    QByteArray FSearchPortText;
    QStringDecoder FDecoder;
    quint64 FNextConnection = 1;
    bool FShutDown = false;
};
