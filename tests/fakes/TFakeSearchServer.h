#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

// A search server for tests, on 127.0.0.1 with ephemeral ports: a UDP
// control endpoint (UdpPort) and a TCP search port (SearchPort). It answers
// from the event loop of the thread that creates it.
//
//   TFakeSearchServer server;
//   server.SetReply({.Bytes = "SRP\r\n" + row + "SRE\r\n"});
//   server.SendDatagram("%PING:" + QByteArray::number(server.SearchPort()), clientUdpPort);
//
// Each TCP connection waits for the request line (up to its LF), records it,
// sends Reply.Bytes and then closes, unless Reply.Close is false: then the
// connection stays open and silent until SendToAll() or CloseAll().
// Like a live server it answers every "%PING:" with "%PONG:" and its search
// port, unless AnswerPings is cleared.
class TFakeSearchServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFakeSearchServer)

public:
    struct TReply
    {
        QByteArray Bytes;
        bool Close = true;
    };

    explicit TFakeSearchServer(QObject *parent = nullptr);
    ~TFakeSearchServer() override;

    void SetReply(const TReply &reply);
    bool AnswerPings = true;
    quint16 SearchPort() const;
    quint16 UdpPort() const;

    QList<QByteArray> SearchRequests() const { return FRequests; } // raw request bytes, LF included
    int OpenConnections() const;
    void CloseAll();
    void SendToAll(
        const QByteArray &bytes, bool close = true); // to every answered, open connection

    // Control datagrams: sent from UdpPort to 127.0.0.1:clientPort; received ones recorded.
    void SendDatagram(const QByteArray &bytes, quint16 clientPort);
    QList<QByteArray> Datagrams() const { return FDatagrams; }

Q_SIGNALS:
    void SearchRequestReceived(const QByteArray &request);
    void DatagramReceived(const QByteArray &datagram);

private:
    void NewConnection();
    void SocketReadyRead(QTcpSocket *socket);
    void UdpReadyRead();

    QTcpServer FServer;
    QUdpSocket FUdp;
    TReply FReply;
    QList<QPointer<QTcpSocket>> FSockets;
    QList<QByteArray> FRequests;
    QList<QByteArray> FDatagrams;
};
