/*
 * Tests GetHtml, a blocking HTTP GET that yields the response body or an empty array, and
 * IsOnline, against a local TFakeHttpServer. Since the fake answers from the test thread's event
 * loop, StartFetch runs each GetHtml on its own thread and the QTRY macros poll Done while
 * spinning events. The cases check the exact request bytes, which statuses and body framings give
 * a body back, that redirects are not followed, the time-out, cancelling before and during a
 * fetch, a refused connection, malformed addresses and concurrent fetches. Throughout, the tests
 * read any failure as an empty result.
 */
#include "Tesk_Function/Tesk_Function.h"

#include "fakes/TFakeHttpServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <future>

using namespace std::chrono_literals;

namespace {

using TMode = TFakeHttpServer::TBodyMode;

// The query carries raw braces, which the request-line test expects to go out unescaped.
const QByteArray ConfigTarget = "/prog/prog_log.html"
                                "?pid={5A3C9E71-2B4D-4F86-9D1E-7C0B3A6F2E58}"
                                "&sid=1234580008ABCDEF0_0A1B2C3D&pver=1.3.0.0";

// GetHtml blocks, and the fake answers from this thread's event loop, so
// every fetch runs on its own thread while the test keeps spinning events.
std::future<QByteArray> StartFetch(
    const QByteArray &address, int timeoutMs = 20000, const std::atomic<bool> *cancel = nullptr)
{
    // The lambda captures by value, so the worker thread holds its own copies of the address and
    // the cancel pointer; the atomic that pointer refers to must outlive the future.
    return std::async(std::launch::async, [=] { return GetHtml(address, timeoutMs, cancel); });
}

bool Done(const std::future<QByteArray> &fetch)
{
    // A zero wait only polls, so the QTRY macros keep processing events between checks.
    return fetch.wait_for(0s) == std::future_status::ready;
}

} // namespace

class TestTesk_Function final : public QObject
{
    Q_OBJECT

private slots:
    void RequestBytes_data();
    void RequestBytes();
    void Answers_data();
    void Answers();
    void RedirectNotFollowed_data();
    void RedirectNotFollowed();
    void TimeOut();
    void Cancel();
    void CancelledBeforeStart();
    void ConnectionRefused();
    void BadAddress_data();
    void BadAddress();
    void ParallelFetches();
    void Online();
};

void TestTesk_Function::RequestBytes_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("requestLine");

    // The target is sent exactly as given: an empty target becomes "/", a bare query gets "/" in
    // front, and dot segments and broken percent escapes are left alone.
    QTest::newRow("configuration page, raw braces") << QByteArray(
        "127.0.0.1") << ConfigTarget << QByteArray("GET " + ConfigTarget + " HTTP/1.1");
    QTest::newRow("host name kept as written")
        << QByteArray("localhost") << QByteArray("/a?b=c") << QByteArray("GET /a?b=c HTTP/1.1");
    QTest::newRow("no path") << QByteArray("127.0.0.1") << QByteArray()
                             << QByteArray("GET / HTTP/1.1");
    QTest::newRow("query without path")
        << QByteArray("127.0.0.1") << QByteArray("?x={1}") << QByteArray("GET /?x={1} HTTP/1.1");
    QTest::newRow("dot segments and escapes as given")
        << QByteArray("127.0.0.1") << QByteArray("/a/../b/%7B%zz?q=|^`")
        << QByteArray("GET /a/../b/%7B%zz?q=|^` HTTP/1.1");
}

void TestTesk_Function::RequestBytes()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, requestLine);

    TFakeHttpServer server;
    server.SetResponse({.Body = "ok"});
    const QByteArray hostPort = host + ':' + QByteArray::number(server.Port());
    auto fetch = StartFetch("http://" + hostPort + target);
    QTRY_VERIFY_WITH_TIMEOUT(Done(fetch), 20000);
    QCOMPARE(fetch.get(), QByteArray("ok"));

    QCOMPARE(server.Requests().size(), 1);
    // Joining these with CRLF puts CRLF after every header and, through the two empty entries,
    // ends the request with the blank line; the comparison is exact, so any extra header fails it.
    const QByteArrayList lines = {
        requestLine,
        "Host: " + hostPort,
        "Accept: text/html, */*",
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
        "",
        "",
    };
    QCOMPARE(server.Requests().first(), lines.join("\r\n"));
}

void TestTesk_Function::Answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("result");

    const QByteArray page
        = "prog_id={X}\r\nprog_ver=1.3.0.0\r\nserver_num=1\r\ns1=10.0.0.5:6900\r\n";
    // The length is given explicitly so the embedded NUL does not end the array; the CR LF inside
    // checks that body bytes pass through untouched.
    const QByteArray binary("\xC7\xD1\0\r\n\xFF", 6);
    // Modes travel through the table as int and are turned back into TMode in Answers.
    const int length = int(TMode::ContentLength);
    const int chunked = int(TMode::Chunked);
    const int close = int(TMode::Close);

    // Any 2xx status returns the body whatever the framing: declared length, chunks, or reading
    // until the server closes.
    QTest::newRow("200 by length") << 200 << length << QByteArray() << page << page;
    QTest::newRow("200 chunked") << 200 << chunked << QByteArray() << page << page;
    QTest::newRow("200 until close") << 200 << close << QByteArray() << page << page;
    QTest::newRow("200 bytes kept") << 200 << length << QByteArray() << binary << binary;
    QTest::newRow("200 empty") << 200 << length << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("encoded body not decoded")
        << 200 << length << QByteArray("Content-Encoding: gzip") << QByteArray("not gzip")
        << QByteArray("not gzip");
    QTest::newRow("299") << 299 << length << QByteArray() << page << page;
    QTest::newRow("204") << 204 << length << QByteArray() << QByteArray() << QByteArray();
    // Non-2xx answers, including 3xx, give an empty result even when a body is sent.
    QTest::newRow("404 body dropped") << 404 << length << QByteArray() << page << QByteArray();
    QTest::newRow("500 body dropped") << 500 << chunked << QByteArray() << page << QByteArray();
    QTest::newRow("300") << 300 << length << QByteArray() << page << QByteArray();
    // A body that ends at close before the declared 1000 bytes counts as a failure and gives
    // empty.
    QTest::newRow("truncated body")
        << 200 << close << QByteArray("Content-Length: 1000") << page << QByteArray();
}

void TestTesk_Function::Answers()
{
    QFETCH(int, status);
    QFETCH(int, mode);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, result);

    TFakeHttpServer server;
    TFakeHttpServer::TResponse response {
        .Status = status, .Reason = "Whatever", .Body = body, .Mode = TMode(mode)};
    // Split on ':' so "Content-Length: 1000" becomes name and value; the trimmed value drops the
    // leading space, so only one-colon headers work here.
    if (!header.isEmpty()) {
        const QByteArrayList parts = header.split(':');
        response.Headers.append({parts[0], parts[1].trimmed()});
    }
    server.SetResponse(response);
    auto fetch = StartFetch(server.Url(ConfigTarget));
    QTRY_VERIFY_WITH_TIMEOUT(Done(fetch), 20000);
    QCOMPARE(fetch.get(), result);
    // Exactly one request: a failed answer is not retried.
    QCOMPARE(server.Requests().size(), 1);
}

void TestTesk_Function::RedirectNotFollowed_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("301") << 301;
    QTest::newRow("302") << 302;
    QTest::newRow("307") << 307;
}

void TestTesk_Function::RedirectNotFollowed()
{
    QFETCH(int, status);
    TFakeHttpServer server;
    // Location points back at the same fake, so a followed redirect would show up as a second
    // request.
    server.SetResponse(
        {.Status = status, .Headers = {{"Location", server.Url("/elsewhere")}}, .Body = "moved"});
    auto fetch = StartFetch(server.Url("/prog/prog_log.html"));
    QTRY_VERIFY_WITH_TIMEOUT(Done(fetch), 20000);
    QCOMPARE(fetch.get(), QByteArray());
    // Give a wrongly followed redirect the time to arrive before counting.
    QTest::qWait(100);
    QCOMPARE(server.Requests().size(), 1);
}

void TestTesk_Function::TimeOut()
{
    TFakeHttpServer server;
    // The fake takes the request but never replies; the 300 ms time-out must end the fetch, and
    // the received count shows the request did arrive, so the empty result comes from the time-out
    // and not a failed connect.
    server.SetResponse({.NeverAnswer = true});
    QSignalSpy received(&server, &TFakeHttpServer::RequestReceived);
    auto fetch = StartFetch(server.Url(ConfigTarget), 300);
    QTRY_VERIFY_WITH_TIMEOUT(Done(fetch), 20000);
    QCOMPARE(fetch.get(), QByteArray());
    QCOMPARE(received.size(), 1);
}

void TestTesk_Function::Cancel()
{
    TFakeHttpServer server;
    server.SetResponse({.NeverAnswer = true});
    QSignalSpy received(&server, &TFakeHttpServer::RequestReceived);
    std::atomic<bool> cancel = false;
    // A time-out far beyond the wait below: only the cancel can end it.
    auto fetch = StartFetch(server.Url(ConfigTarget), 600000, &cancel);
    // Waiting for the request makes sure the cancel arrives while GetHtml is waiting for an
    // answer, not before it connects.
    QVERIFY(received.wait(20000));
    QVERIFY(!Done(fetch));
    cancel = true;
    QTRY_VERIFY_WITH_TIMEOUT(Done(fetch), 20000);
    QCOMPARE(fetch.get(), QByteArray());
}

void TestTesk_Function::CancelledBeforeStart()
{
    TFakeHttpServer server;
    // With cancel already set, GetHtml must return empty without ever connecting; the short wait
    // gives a stray connection time to reach the fake before the count.
    const std::atomic<bool> cancel = true;
    auto fetch = StartFetch(server.Url(ConfigTarget), 20000, &cancel);
    QTRY_VERIFY_WITH_TIMEOUT(Done(fetch), 20000);
    QCOMPARE(fetch.get(), QByteArray());
    QTest::qWait(50);
    QCOMPARE(server.Requests().size(), 0);
}

void TestTesk_Function::ConnectionRefused()
{
    // Port 0 picks a free port; closing the listener leaves nothing on it, so the connect is
    // refused at once rather than timing out.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    auto fetch = StartFetch("http://127.0.0.1:" + QByteArray::number(port) + ConfigTarget);
    QTRY_VERIFY_WITH_TIMEOUT(Done(fetch), 20000);
    QCOMPARE(fetch.get(), QByteArray());
}

void TestTesk_Function::BadAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    // Each of these fails before any network traffic; the 2000 ms time-out still bounds the call,
    // and no event loop is needed, so GetHtml runs on the test thread.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no host") << QByteArray("http:///prog/prog_log.html");
    QTest::newRow("other scheme") << QByteArray("https://127.0.0.1/");
    QTest::newRow("no scheme") << QByteArray("127.0.0.1/prog/prog_log.html");
}

void TestTesk_Function::BadAddress()
{
    QFETCH(QByteArray, address);
    QCOMPARE(GetHtml(address, 2000), QByteArray());
}

// Several fetches at once, each on its own thread, as repeated bootstraps
// and tests running side by side do; each must get its own whole answer.
void TestTesk_Function::ParallelFetches()
{
    TFakeHttpServer server;
    // 12 bytes repeated 2000 times make 24000 bytes, sent as 24 chunks of 1000, so every
    // concurrent fetch must join many chunks.
    const QByteArray body = QByteArray("line=value\r\n").repeated(2000);
    server.SetResponse({.Body = body, .Mode = TMode::Chunked, .ChunkSize = 1000});
    std::vector<std::future<QByteArray>> fetches;
    for (int i = 0; i < 6; ++i)
        fetches.push_back(StartFetch(server.Url("/n?" + QByteArray::number(i))));
    for (auto &fetch : fetches) {
        // Futures are checked in start order; later ones may already be finished by the time they
        // are reached.
        QTRY_VERIFY_WITH_TIMEOUT(Done(fetch), 20000);
        QCOMPARE(fetch.get(), body);
    }
    QCOMPARE(server.Requests().size(), 6);
}

// The loopback interface alone counts, so a configuration host on this
// machine is never reported unreachable.
void TestTesk_Function::Online()
{
    QVERIFY(IsOnline());
}

// QTEST_GUILESS_MAIN provides the QCoreApplication the fake server's sockets run on.
QTEST_GUILESS_MAIN(TestTesk_Function)
#include "tst_Tesk_Function.moc"
