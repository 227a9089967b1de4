/*
 * Serves a fixed HTTP response on a loopback socket. New connections are read in SocketReadyRead,
 * which splits the incoming bytes into requests at each blank line, records each one, and has
 * Answer write the current FResponse with the framing its Mode picks.
 */
#include "fakes/TFakeHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

const char *const PendingProperty = "fakeHttpPending";

} // namespace

TFakeHttpServer::TFakeHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&FServer, &QTcpServer::newConnection, this, &TFakeHttpServer::ServerNewConnection);
    // A test server that cannot listen stops the whole test run at once, instead of letting later
    // requests fail for unclear reasons.
    if (!FServer.listen(QHostAddress::LocalHost, 0))
        qFatal(
            "TFakeHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(FServer.errorString()));
}

TFakeHttpServer::~TFakeHttpServer() = default;

void TFakeHttpServer::SetResponse(const TResponse &response)
{
    FResponse = response;
}

quint16 TFakeHttpServer::Port() const
{
    return FServer.serverPort();
}

QByteArray TFakeHttpServer::HostPort() const
{
    return "127.0.0.1:" + QByteArray::number(Port());
}

QByteArray TFakeHttpServer::Url(const QByteArray &pathAndQuery) const
{
    return "http://" + HostPort() + pathAndQuery;
}

QList<QByteArray> TFakeHttpServer::Requests() const
{
    return FRequests;
}

void TFakeHttpServer::ServerNewConnection()
{
    while (QTcpSocket *socket = FServer.nextPendingConnection()) {
        // Sockets are children of the server, and each one deletes itself later once it
        // disconnects.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { SocketReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TFakeHttpServer::SocketReadyRead(QTcpSocket *socket)
{
    // Bytes that arrive before a header is complete wait in a dynamic property on the socket until
    // the next read. Each complete header in the buffer, including several sent back to back, is
    // recorded and answered in turn, and any remainder is kept.
    QByteArray pending = socket->property(PendingProperty).toByteArray() + socket->readAll();
    for (qsizetype end = pending.indexOf("\r\n\r\n"); end >= 0; end = pending.indexOf("\r\n\r\n")) {
        const QByteArray raw = pending.first(end + 4);
        pending.remove(0, end + 4);
        FRequests.append(raw);
        emit RequestReceived(raw);
        Answer(socket);
    }
    socket->setProperty(PendingProperty, pending);
}

void TFakeHttpServer::Answer(QTcpSocket *socket)
{
    const TResponse &r = FResponse;
    // The request is already recorded; the connection stays open with nothing sent.
    if (r.NeverAnswer)
        return;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + r.Reason + "\r\n";
    for (const auto &[name, value] : r.Headers)
        head += name + ": " + value + "\r\n";
    QByteArray body;
    switch (r.Mode) {
    case TBodyMode::ContentLength:
        head += "Content-Length: " + QByteArray::number(r.Body.size()) + "\r\n";
        body = r.Body;
        break;
    case TBodyMode::Chunked: {
        head += "Transfer-Encoding: chunked\r\n";
        // A ChunkSize of zero or less counts as 1. For example, a 12-byte body with ChunkSize 5
        // goes out as chunks of 5, 5 and 2 bytes, each size written in hex and then "0\r\n\r\n".
        // An empty body sends only the terminator.
        const qsizetype step = qMax(1, r.ChunkSize);
        for (qsizetype at = 0; at < r.Body.size(); at += step) {
            const QByteArray chunk = r.Body.mid(at, step);
            body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        body += "0\r\n\r\n";
        break;
    }
    case TBodyMode::Close:
        head += "Connection: close\r\n";
        body = r.Body;
        break;
    }
    socket->write(head + "\r\n" + body);
    // disconnectFromHost sends the buffered reply before it closes, so the closing marks the end
    // of the body.
    if (r.Mode == TBodyMode::Close)
        socket->disconnectFromHost();
}
