/*
 * Runs one search node on the thread that owns it. A UDP control socket keeps a table of IPv4
 * senders, keyed by address and port. It answers PING with PONG carrying the TCP search port,
 * greets a sender the first time it is seen and lists the sibling nodes to it. A timer pings every
 * remembered client and drops those silent too long. A TCP server accepts search connections, each
 * tracked by a growing id. A request's entry text is decoded from CP949 and handed to the shared
 * pool, and the answer comes back through a queued call to this thread. It goes to the connection
 * only if that connection is still open. Listen must succeed before the timer runs, and Shutdown
 * ends both sides.
 */
#include "service/TSearchNode.h"

#include "protocol/Datagram.h"
#include "service/ServiceLog.h"
#include "service/TSearchConnection.h"
#include "service/TSearchPool.h"

#include <QNetworkDatagram>
#include <QStringEncoder>
#include <QTcpSocket>

namespace {

quint64 ClientKey(quint32 address, quint16 port)
{
    return (quint64(address) << 16) | port;
}

} // namespace

TSearchNode::TSearchNode(const TSettings &settings, TSearchPool *pool, QObject *parent)
    : QObject(parent)
    , FSettings(settings)
    , FPool(pool)
    , FDecoder("CP949", QStringConverter::Flag::Stateless)
{
    // The greeting is encoded once, in CP949, with this node's number and the catalogue's file
    // count filled in, and is sent as the MSG payload to every new client.
    QStringEncoder encoder("CP949");
    FGreeting = encoder.encode(QStringLiteral("라폰봇 검색 서버 %1번에 오신 것을 환영합니다. 파일 %2개를 검색할 수 있습니다.")
                                   .arg(FSettings.Number)
                                   .arg(FSettings.FileCount));
    FPingTimer.setInterval(FSettings.PingIntervalMs);
    FClock.start();
    // A deep backlog lets bursts of search connections wait in the queue while this thread is busy
    // with other events.
    FTcp.setListenBacklogSize(1024);
    connect(&FUdp, &QUdpSocket::readyRead, this, &TSearchNode::UdpReadyRead);
    connect(&FTcp, &QTcpServer::newConnection, this, &TSearchNode::TcpNewConnection);
    connect(&FPingTimer, &QTimer::timeout, this, &TSearchNode::PingTimerTimeout);
}

TSearchNode::~TSearchNode()
{
    Shutdown();
}

bool TSearchNode::Listen(QString &error)
{
    // UDP is bound first; if the TCP listen then fails, the bound UDP socket stays open until
    // Shutdown or the destructor closes it.
    if (!FUdp.bind(FSettings.Address, FSettings.UdpPort)) {
        error = QStringLiteral("node %1: cannot bind UDP %2:%3: %4")
                    .arg(FSettings.Number)
                    .arg(FSettings.Address.toString())
                    .arg(FSettings.UdpPort)
                    .arg(FUdp.errorString());
        return false;
    }
    if (!FTcp.listen(FSettings.Address, FSettings.TcpPort)) {
        error = QStringLiteral("node %1: cannot listen on TCP %2:%3: %4")
                    .arg(FSettings.Number)
                    .arg(FSettings.Address.toString())
                    .arg(FSettings.TcpPort)
                    .arg(FTcp.errorString());
        return false;
    }
    // This is the port the server actually got, so a TcpPort of 0 still puts a real port into
    // every PONG and PING.
    FSearchPortText = QByteArray::number(FTcp.serverPort());
    // Pinging starts only once both sockets are open.
    FPingTimer.start();
    return true;
}

quint16 TSearchNode::UdpPort() const
{
    return FUdp.localPort();
}

quint16 TSearchNode::TcpPort() const
{
    return FTcp.serverPort();
}

void TSearchNode::SetSiblings(const QList<QByteArray> &addresses)
{
    FSiblings = addresses;
}

void TSearchNode::Shutdown()
{
    // The body runs at most once, so the destructor's call after an explicit Shutdown does
    // nothing.
    if (FShutDown)
        return;
    FShutDown = true;
    FPingTimer.stop();
    // END goes out only when the socket was bound, so a node whose Listen failed sends nothing.
    if (FUdp.state() == QAbstractSocket::BoundState) {
        for (const TClient &client : std::as_const(FClients))
            Send(client.Address, client.Port, "END", {});
    }
    FClients.clear();
    FTcp.close();
    FUdp.close();
    // The map is emptied before the connections are deleted, so a later search answer or Finished
    // signal for these ids finds no entry.
    const QList<TSearchConnection *> open = FConnections.values();
    FConnections.clear();
    qDeleteAll(open);
}

void TSearchNode::UdpReadyRead()
{
    for (int handled = 0; FUdp.hasPendingDatagrams(); ++handled) {
        // After DatagramBatch datagrams, the rest is left for a queued call of this method, which
        // runs after the events already waiting.
        if (handled == DatagramBatch) {
            // A flood must not starve the searches and pages on this thread.
            QMetaObject::invokeMethod(this, &TSearchNode::UdpReadyRead, Qt::QueuedConnection);
            return;
        }
        const qint64 size = FUdp.pendingDatagramSize();
        // pendingDatagramSize gives -1 when no datagram is waiting; qMax turns that into an empty
        // buffer instead of a negative size.
        QByteArray bytes(qMax<qint64>(size, 0), Qt::Uninitialized);
        QHostAddress address;
        quint16 port = 0;
        const qint64 read = FUdp.readDatagram(bytes.data(), bytes.size(), &address, &port);
        // A read error ends this round; on success the buffer is cut to the bytes actually read.
        if (read < 0)
            break;
        bytes.truncate(read);
        HandleDatagram(address, port, bytes);
    }
}

void TSearchNode::HandleDatagram(const QHostAddress &address, quint16 port, QByteArrayView bytes)
{
    bool ipv4 = false;
    const quint32 ip = address.toIPv4Address(&ipv4);
    const std::optional<TControlDatagram> datagram = ParseDatagram(bytes);
    // Datagrams from non-IPv4 senders, from port 0, or that do not parse are dropped without
    // touching the client table.
    if (!ipv4 || port == 0 || !datagram)
        return;

    // The reply address is rebuilt from the 32-bit value, so what is stored and replied to is a
    // plain IPv4 address.
    const QHostAddress sender(ip);
    const quint64 key = ClientKey(ip, port);
    auto client = FClients.find(key);
    const bool isNew = client == FClients.end();
    // When MaxClients are already remembered, a new sender is not added: it still gets its PONG,
    // but no greeting and no pings.
    if (isNew && FClients.size() < MaxClients)
        client = FClients.insert(key, TClient{sender, port, 0});
    if (client != FClients.end())
        client->LastHeardMs = FClock.elapsed();
    qCDebug(lcService) << "node" << FSettings.Number << "heard" << datagram->Command << "from"
                       << sender.toString() << port;

    if (datagram->Command == "PING")
        Send(sender, port, "PONG", FSearchPortText);
    else if (datagram->Command == "DER")
        qCInfo(lcService) << "node" << FSettings.Number << "- a client could not reach the search port:"
                          << sender.toString() << port;

    // Only a sender added just now is greeted and told about the siblings, one SAD datagram per
    // sibling address.
    if (isNew && client != FClients.end()) {
        Send(sender, port, "MSG", FGreeting);
        for (const QByteArray &sibling : std::as_const(FSiblings))
            Send(sender, port, "SAD", sibling);
    }
}

void TSearchNode::Send(const QHostAddress &address, quint16 port, QByteArrayView command, QByteArrayView payload)
{
    // A lost datagram is what the protocol is built for: liveness is judged
    // by counting pings, so a failed send is not retried or reported.
    FUdp.writeDatagram(BuildDatagram(command, payload), address, port);
}

void TSearchNode::PingTimerTimeout()
{
    const qint64 now = FClock.elapsed();
    // With ForgetAfterPings 4 and a 5000 ms interval, a client last heard more than 20000 ms ago
    // is dropped. At now = 30000, a client last heard at 9000 is erased and one heard at 10000 is
    // pinged.
    const qint64 forgetBefore = now - qint64(ForgetAfterPings) * FSettings.PingIntervalMs;
    for (auto client = FClients.begin(); client != FClients.end();) {
        if (client->LastHeardMs < forgetBefore) {
            // erase returns the next entry, so the loop stays valid while entries are removed.
            client = FClients.erase(client);
        } else {
            Send(client->Address, client->Port, "PING", FSearchPortText);
            ++client;
        }
    }
}

void TSearchNode::TcpNewConnection()
{
    while (FTcp.hasPendingConnections()) {
        QTcpSocket *socket = FTcp.nextPendingConnection();
        // Connections that arrive after Shutdown, or beyond MaxConnections, are aborted at once
        // and their sockets are freed later.
        if (FShutDown || FConnections.size() >= MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Ids only grow and are never reused, so a late answer for a closed connection cannot
        // reach a newer one.
        const quint64 id = FNextConnection++;
        auto *connection = new TSearchConnection(socket, id, FSettings.IdleTimeoutMs, this);
        FConnections.insert(id, connection);
        connect(connection, &TSearchConnection::RequestReady, this, &TSearchNode::ConnectionRequestReady);
        connect(connection, &TSearchConnection::Finished, this, &TSearchNode::ConnectionFinished);
        connection->Start();
    }
}

void TSearchNode::ConnectionRequestReady(quint64 id, const QByteArray &entry)
{
    // The decoder is stateless, so each entry decodes on its own with nothing carried over from an
    // earlier one.
    const QString text = FDecoder.decode(entry);
    // The done callback runs on a pool thread, so it only queues SearchFinished onto this object's
    // thread, moving the answer into the queued call.
    FPool->Submit(text, [this, id](QByteArray answer) {
        QMetaObject::invokeMethod(
            this, [this, id, answer = std::move(answer)] { SearchFinished(id, answer); }, Qt::QueuedConnection);
    });
}

void TSearchNode::SearchFinished(quint64 id, const QByteArray &answer)
{
    // The client may have gone while the search ran.
    if (TSearchConnection *connection = FConnections.value(id))
        connection->SendAnswer(answer);
}

void TSearchNode::ConnectionFinished(quint64 id)
{
    // take removes the entry first, so a search still running finds nothing; deleteLater defers
    // the delete because this runs inside the connection's own Finished signal.
    if (TSearchConnection *connection = FConnections.take(id))
        connection->deleteLater();
}
