/*
 * Fakes a search server on loopback. TCP connections wait for one request line, record it and get
 * FReply; UDP datagrams are recorded and PINGs answered with a PONG carrying the search port.
 * Per-socket progress lives in the dynamic properties "request" and "answered", and the QPointer
 * list lets sockets that deleted themselves after disconnecting drop out as null entries.
 */
#include "fakes/TFakeSearchServer.h"

#include <QNetworkDatagram>

TFakeSearchServer::TFakeSearchServer(QObject *parent)
    : QObject(parent)
{
    FServer.listen(QHostAddress::LocalHost, 0);
    FUdp.bind(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, &TFakeSearchServer::NewConnection);
    connect(&FUdp, &QUdpSocket::readyRead, this, &TFakeSearchServer::UdpReadyRead);
}

TFakeSearchServer::~TFakeSearchServer()
{
    // Aborts the connections still open before the sockets go away with this object.
    CloseAll();
}

void TFakeSearchServer::SetReply(const TReply &reply)
{
    FReply = reply;
}

quint16 TFakeSearchServer::SearchPort() const
{
    return FServer.serverPort();
}

quint16 TFakeSearchServer::UdpPort() const
{
    return FUdp.localPort();
}

int TFakeSearchServer::OpenConnections() const
{
    int open = 0;
    // A socket that deleted itself after disconnecting becomes a null QPointer and is skipped, and
    // so is one that is still closing.
    for (const auto &socket : FSockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

void TFakeSearchServer::CloseAll()
{
    // abort() drops the connection at once and throws away unsent data. The list is cleared, so
    // later SendToAll calls reach nothing.
    for (const auto &socket : FSockets)
        if (socket)
            socket->abort();
    FSockets.clear();
}

void TFakeSearchServer::SendToAll(const QByteArray &bytes, bool close)
{
    for (const auto &socket : FSockets) {
        // Only connections that already got their reply receive the bytes; one still waiting for
        // its request line is skipped.
        if (!socket || !socket->property("answered").toBool())
            continue;
        socket->write(bytes);
        if (close)
            socket->disconnectFromHost();
    }
}

void TFakeSearchServer::SendDatagram(const QByteArray &bytes, quint16 clientPort)
{
    FUdp.writeDatagram(bytes, QHostAddress::LocalHost, clientPort);
}

void TFakeSearchServer::NewConnection()
{
    while (QTcpSocket *socket = FServer.nextPendingConnection()) {
        socket->setParent(this);
        FSockets.append(socket);
        // Starts the buffer in which the request line is built up over several reads.
        socket->setProperty("request", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { SocketReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TFakeSearchServer::SocketReadyRead(QTcpSocket *socket)
{
    if (socket->property("answered").toBool()) {
        // Once a connection is answered, its further input is read and thrown away, so it is never
        // recorded as a second request.
        socket->readAll(); // the client sends nothing after its request
        return;
    }
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // Keeps collecting until an LF arrives. The whole buffer, with any bytes after the LF, is what
    // gets recorded.
    if (!request.contains('\n'))
        return;
    socket->setProperty("answered", true);
    FRequests.append(request);
    Q_EMIT SearchRequestReceived(request);
    socket->write(FReply.Bytes);
    if (FReply.Close)
        socket->disconnectFromHost();
}

void TFakeSearchServer::UdpReadyRead()
{
    while (FUdp.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = FUdp.receiveDatagram();
        FDatagrams.append(datagram.data());
        // Only a datagram that is exactly "%PING:" gets an answer, sent back to its sender's
        // address and port. Every datagram is recorded first, and the signal fires after any reply
        // has gone out.
        if (AnswerPings && datagram.data() == "%PING:")
            FUdp.writeDatagram("%PONG:" + QByteArray::number(SearchPort()),
                datagram.senderAddress(), quint16(datagram.senderPort()));
        Q_EMIT DatagramReceived(datagram.data());
    }
}
