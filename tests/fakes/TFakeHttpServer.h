#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>

// A small real HTTP responder for tests, listening on 127.0.0.1 at an
// ephemeral port. It lives in the thread that creates it and answers from
// that thread's event loop, so a test that calls the blocking GetHtml must
// call it from another thread (std::async, QThread::create) and keep its own
// event loop running meanwhile (QTRY_ macros, QSignalSpy::wait). Code that
// fetches on a background thread by itself needs nothing special.
//
//   TFakeHttpServer server;
//   server.SetResponse({.Status = 200, .Body = "prog_id=..."});
//   settings.ConfigHost = server.HostPort();            // "127.0.0.1:<port>"
//   ... GetHtml(server.Url("/prog/prog_log.html?pid={X}")) ...
//   QCOMPARE(server.Requests().size(), 1);               // raw request bytes
//
// Every request (read up to and including the empty line that ends its
// header; a GET has no body) is recorded and gets the current response.
class TFakeHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFakeHttpServer)

public:
    enum class TBodyMode {
        ContentLength, // "Content-Length: n"; the connection stays open afterwards
        Chunked, // "Transfer-Encoding: chunked" in chunks of ChunkSize bytes; stays open
        Close, // no length at all: the body ends when the server closes the connection
    };

    struct TResponse
    {
        int Status = 200;
        QByteArray Reason = "OK";
        // Sent in this order, before the header that frames the body.
        QList<QPair<QByteArray, QByteArray>> Headers = {};
        QByteArray Body = {};
        TBodyMode Mode = TBodyMode::ContentLength;
        int ChunkSize = 5;
        // Read and record the request, then stay silent with the connection open.
        bool NeverAnswer = false;
    };

    explicit TFakeHttpServer(QObject *parent = nullptr);
    ~TFakeHttpServer() override;

    // The answer to every request that arrives from now on.
    void SetResponse(const TResponse &response);

    quint16 Port() const;
    // "127.0.0.1:<port>", as a configuration host.
    QByteArray HostPort() const;
    // "http://127.0.0.1:<port>" + pathAndQuery.
    QByteArray Url(const QByteArray &pathAndQuery) const;
    // Each request's raw bytes, in order of arrival.
    QList<QByteArray> Requests() const;

signals:
    void RequestReceived(const QByteArray &raw);

private:
    void ServerNewConnection();
    void SocketReadyRead(QTcpSocket *socket);
    void Answer(QTcpSocket *socket);

    QTcpServer FServer;
    TResponse FResponse;
    QList<QByteArray> FRequests;
};
