// raponbot-service over real loopback sockets: the configuration page and
// other pages, the control datagrams, the search exchange and bad input.

#include "protocol/ConfigPage.h"
#include "protocol/Datagram.h"
#include "protocol/ResultLine.h"
#include "service/TDemoCatalogue.h"
#include "service/TService.h"

#include "RaponbotBuildSettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkDatagram>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

// Rows in the demo catalogue the service starts with; ExpectedRows rebuilds a catalogue of this
// same size, so the two must match.
constexpr int CatalogueSize = 1500;
// Cap on rows in one search answer, shared by the service options and ExpectedRows.
constexpr int MaxRows = 40;
// Upper bound in milliseconds on every wait for a socket.
constexpr int WaitMs = 10000;

// Encodes text in code page 949, the byte form the search entries and expected result fields take
// on the wire.
QByteArray Cp949(const QString &text)
{
    QStringEncoder encoder("CP949");
    return encoder.encode(text);
}

// Status 0 with empty fields means HttpGet got no complete answer in time.
struct THttpAnswer
{
    int Status = 0;
    QByteArray ContentType;
    QByteArray Body;
};

// The full-text index's idea of a word: runs of letters and digits, case folded.
QSet<QString> Tokens(const QString &text)
{
    QSet<QString> tokens;
    QString token;
    // The appended blank flushes a word that runs to the end of the text, so music in "movie
    // music" is still collected.
    for (const QChar c : text + QLatin1Char(' ')) {
        if (c.isLetterOrNumber()) {
            token += c.toLower();
        } else if (!token.isEmpty()) {
            tokens.insert(token);
            token.clear();
        }
    }
    return tokens;
}

} // namespace

class tst_Service final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void configurationPage_data();
    void configurationPage();
    void pages_data();
    void pages();
    void controlDatagrams_data();
    void controlDatagrams();
    void greetingOnceWithSiblings();
    void periodicPing();
    void endOnShutdown();
    void search_data();
    void search();
    void badRequests_data();
    void badRequests();
    void datagramFlood();
    void catalogueUnchangedBySearches();

private:
    // The default ping interval of ten minutes keeps periodic PINGs out of every test but
    // periodicPing.
    void Start(int pingIntervalMs = 600000);
    THttpAnswer HttpGet(const QByteArray &target, const QByteArray &method = "GET");
    QByteArray Exchange(quint16 port, const QByteArray &request);
    QList<TControlDatagram> Receive(QUdpSocket &socket, int count, QList<quint16> *senders = nullptr);
    QList<QList<QByteArray>> ExpectedRows(const QString &entry) const;

    // One data directory serves the whole run, so each Start in each test works on the same
    // catalogue file.
    QTemporaryDir FDir;
    std::unique_ptr<TService> FService;
};

// A first Start proves the service can come up in the temporary directory before any test runs; it
// is then released so that each test starts its own.
void tst_Service::initTestCase()
{
    QVERIFY(FDir.isValid());
    Start();
    FService.reset();
}

// Releasing the service after every test frees its ports and timers, so a test that fails midway
// leaves nothing running into the next.
void tst_Service::cleanup()
{
    FService.reset();
}

void tst_Service::Start(int pingIntervalMs)
{
    TServiceOptions options;
    // Port 0 and base 0 let the service take free ports, which the tests read back through
    // HttpPort, UdpPorts and TcpPorts.
    options.HttpPort = 0;
    options.UdpBase = 0;
    options.TcpBase = 0;
    options.DataDir = FDir.path();
    options.CatalogueSize = CatalogueSize;
    options.MaxRows = MaxRows;
    // A 300 ms idle time-out closes silent or unfinished TCP clients quickly, which Exchange needs
    // in order to see badRequests end.
    options.IdleTimeoutMs = 300;
    options.PingIntervalMs = pingIntervalMs;
    FService = std::make_unique<TService>(options);
    QString error;
    QVERIFY2(FService->Start(error), qPrintable(error));
}

// Sends one request and waits until the header is complete and the body has reached its
// Content-Length.
THttpAnswer tst_Service::HttpGet(const QByteArray &target, const QByteArray &method)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, FService->HttpPort());
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html, */*\r\n\r\n");
    QByteArray data;
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    // A time-out shows as a missing or short answer, which the callers check.
    (void)QTest::qWaitFor(
        [&] {
            data += socket.readAll();
            headerEnd = data.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return false;
            // The header name is found in lower-cased text; 15 is the length of "content-length:".
            const qsizetype at = data.toLower().indexOf("content-length:");
            length = at < 0 ? -1 : data.mid(at + 15, data.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            // Without a Content-Length the wait runs until it times out, and the answer stays
            // empty.
            return length >= 0 && data.size() >= headerEnd + 4 + length;
        },
        WaitMs);
    THttpAnswer answer;
    if (headerEnd < 0 || length < 0)
        return answer;
    const QByteArray head = data.left(headerEnd);
    // The status code sits at bytes 9 to 11 of a status line such as HTTP/1.1 200 OK.
    answer.Status = head.mid(9, 3).toInt();
    const qsizetype type = head.toLower().indexOf("content-type:");
    if (type >= 0)
        answer.ContentType = head.mid(type + 13, head.indexOf("\r\n", type) - type - 13).trimmed();
    answer.Body = data.mid(headerEnd + 4, length);
    return answer;
}

// Reads all the service sent before it closed the connection. A connection still open after WaitMs
// yields the text "still open", which matches no expected answer.
QByteArray tst_Service::Exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!request.isEmpty())
        socket.write(request);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, WaitMs))
        return "still open";
    return socket.readAll();
}

// Collects up to count control datagrams that ParseDatagram accepts, dropping the rest, and
// records each sender's port when senders is given; on time-out fewer come back.
QList<TControlDatagram> tst_Service::Receive(QUdpSocket &socket, int count, QList<quint16> *senders)
{
    QList<TControlDatagram> received;
    (void)QTest::qWaitFor(
        [&] {
            while (socket.hasPendingDatagrams() && received.size() < count) {
                // Sized from pendingDatagramSize so the whole datagram is read in one call.
                QByteArray bytes(socket.pendingDatagramSize(), Qt::Uninitialized);
                quint16 port = 0;
                socket.readDatagram(bytes.data(), bytes.size(), nullptr, &port);
                if (const auto datagram = ParseDatagram(bytes)) {
                    received.append(*datagram);
                    if (senders)
                        senders->append(port);
                }
            }
            return received.size() >= count;
        },
        WaitMs);
    return received;
}

// The rows a search must give: the first MaxRows files, in catalogue order,
// whose title or file name holds the words, as the seven wire fields.
QList<QList<QByteArray>> tst_Service::ExpectedRows(const QString &entry) const
{
    // A leading '*' asks for rows holding every word and a leading '+' for rows holding any word;
    // only one of these marks is stripped before splitting.
    const bool all = entry.startsWith(QLatin1Char('*'));
    QSet<QString> words;
    for (const QString &word : entry.mid(entry.startsWith(QLatin1Char('+')) || all ? 1 : 0)
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.unite(Tokens(word));
    // Preview paths are made absolute with this base, as the service writes them into result
    // lines.
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(FService->HttpPort());
    const TDemoCatalogue demo(CatalogueSize);
    QList<QList<QByteArray>> rows;
    // An entry with no words yields no rows, which the "no word" case relies on.
    for (int index = 0; index < demo.Size() && rows.size() < MaxRows && !words.isEmpty(); ++index) {
        const TCatalogueRow row = demo.Row(index);
        const QSet<QString> tokens = Tokens(row.Title) + Tokens(row.FileName);
        // contains(words) needs every word among the row's tokens, intersects needs just one.
        const bool found = all ? tokens.contains(words) : tokens.intersects(words);
        if (found) {
            rows.append({Cp949(row.Owner), Cp949(row.Title), Cp949(row.FileName), Cp949(row.Kind),
                         Cp949(row.Size), Cp949(row.ValidUntil),
                         row.PreviewPath.isEmpty() ? QByteArray() : base + row.PreviewPath.toLatin1()});
        }
    }
    return rows;
}

void tst_Service::configurationPage_data()
{
    QTest::addColumn<QByteArray>("pid");
    QTest::addColumn<bool>("accepted");

    const QByteArray pid = RAPONBOT_PRODUCT_ID;
    QTest::newRow("raw braces, as the client sends them") << pid << true;
    // Braces escaped as %7B and %7D must be accepted once decoded, the same as raw braces.
    QTest::newRow("escaped braces") << QByteArray(pid).replace('{', "%7B").replace('}', "%7D") << true;
    // Lower-case hex digits are refused, so the ID check is case-sensitive.
    QTest::newRow("lower-case digits") << pid.toLower() << false;
    QTest::newRow("trailing blank") << pid + "%20" << false;
    QTest::newRow("missing") << QByteArray() << false;
}

void tst_Service::configurationPage()
{
    QFETCH(QByteArray, pid);
    QFETCH(bool, accepted);
    Start();
    // When pid is left out the query starts with '&', with no pid parameter at all.
    const QByteArray target = "/prog/prog_log.html?" + (pid.isEmpty() ? QByteArray() : "pid=" + pid)
                              + "&sid=0F8BFBFF000306C3_1C2D3E4F&pver=1.3.0.0";
    const THttpAnswer answer = HttpGet(target);
    // The body is parsed even on a 403 so the check that prog_id is absent runs on whatever came
    // back.
    const TConfigPage page(answer.Body);
    if (!accepted) {
        QCOMPARE(answer.Status, 403);
        QVERIFY(page.Value("prog_id").isEmpty());
        return;
    }
    QCOMPARE(answer.Status, 200);
    QVERIFY(answer.ContentType.startsWith("text/html"));
    QCOMPARE(page.Value("prog_id"), QByteArray(RAPONBOT_PRODUCT_ID));
    QCOMPARE(page.Value("prog_ver"), QByteArray("1.3.0.0"));
    QCOMPARE(page.Value("server_num"), QByteArray("3"));
    const QList<quint16> ports = FService->UdpPorts();
    // The three UDP nodes are announced as s1 to s3, in the order UdpPorts returns them.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(page.Value("s" + QByteArray::number(i + 1)), "127.0.0.1:" + QByteArray::number(ports[i]));
    QVERIFY(answer.Body.endsWith("\r\n"));
}

void tst_Service::pages_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("contains");

    // Row 0 of a fresh catalogue of the same size names a member whose file box must exist and
    // show that row's title.
    const TCatalogueRow first = TDemoCatalogue(CatalogueSize).Row(0);
    const QString community = QUrl(QStringLiteral(RAPONBOT_COMMUNITY_URL)).path();
    const QByteArray html = "text/html; charset=utf-8";
    QTest::newRow("member's file box") << "/filebox/" + first.Owner.toUtf8() << QByteArray("GET") << 200 << html
                                       << first.Title.toHtmlEscaped();
    QTest::newRow("unknown member") << QByteArray("/filebox/nobody") << QByteArray("GET") << 404 << html
                                    << "nobody";
    // Markup in a percent-encoded member ID must come back HTML-escaped in the 404 page, and pages
    // also demands that no script tag appear.
    QTest::newRow("hostile member ID is escaped")
        << QByteArray("/filebox/%3Cscript%3Ealert(1)%3Cb%3E") << QByteArray("GET") << 404 << html
        << "&lt;script&gt;alert(1)&lt;b&gt;";
    QTest::newRow("quote in member ID is escaped") << QByteArray("/filebox/a%22b%27c") << QByteArray("GET") << 404
                                                   << html << "a&quot;b&#39;c";
    QTest::newRow("community home") << community.toUtf8() << QByteArray("GET") << 200 << html << "커뮤니티";
    QTest::newRow("update page") << (community + "page5.msnw").toUtf8() << QByteArray("GET") << 200 << html
                                 << "1.3.0.0";
    QTest::newRow("help page") << (community + "page6.msnw").toUtf8() << QByteArray("GET") << 200 << html
                               << "사용법";
    QTest::newRow("unknown community page") << (community + "page9.msnw").toUtf8() << QByteArray("GET") << 404
                                            << html << "page9.msnw";
    // The unknown path must be echoed in the 404 page rather than served from the file system.
    QTest::newRow("unknown address") << QByteArray("/etc/passwd") << QByteArray("GET") << 404 << html
                                     << "/etc/passwd";
    QTest::newRow("png preview") << QByteArray("/preview/12.png") << QByteArray("GET") << 200
                                 << QByteArray("image/png") << QString();
    QTest::newRow("gif preview") << QByteArray("/preview/12.gif") << QByteArray("GET") << 200
                                 << QByteArray("image/gif") << QString();
    QTest::newRow("no-picture mark") << QByteArray(TDemoCatalogue::NoPicturePath) << QByteArray("GET") << 200
                                     << QByteArray("image/gif") << QString();
    QTest::newRow("preview that is no number") << QByteArray("/preview/x.png") << QByteArray("GET") << 404 << html
                                               << QString();
    QTest::newRow("not a GET") << QByteArray("/prog/prog_log.html") << QByteArray("POST") << 405 << html
                               << QString();
}

// Image answers must decode with QImage; HTML answers must start with a doctype, hold the expected
// text and contain no script tag.
void tst_Service::pages()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, contains);
    Start();
    const THttpAnswer answer = HttpGet(target, method);
    QCOMPARE(answer.Status, status);
    QCOMPARE(answer.ContentType, contentType);
    if (contentType.startsWith("image/")) {
        QVERIFY(!QImage::fromData(answer.Body).isNull());
        return;
    }
    const QString body = QString::fromUtf8(answer.Body);
    QVERIFY(body.startsWith(QLatin1String("<!DOCTYPE html>")));
    // An empty contains string matches any body, so those rows check only the status, type and
    // doctype.
    QVERIFY2(body.contains(contains), qPrintable(body));
    QVERIFY(!body.contains(QLatin1String("<script")));
}

void tst_Service::controlDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArrayList>("commands");

    // Each datagram is followed by a plain PING, so the answers show whether
    // the first one was taken, and as what, without waiting for a silence.
    const QByteArrayList dropped = {"PONG", "MSG", "SAD", "SAD"};
    const QByteArrayList signOfLife = {"MSG", "SAD", "SAD", "PONG"};
    const QByteArrayList ping = {"PONG", "MSG", "SAD", "SAD", "PONG"};
    QTest::newRow("ping") << QByteArray("%PING:") << ping;
    // Blanks around the command are ignored, and so is a payload after the colon.
    QTest::newRow("blanks around command") << QByteArray("% PING :7000") << ping;
    // The six bytes of %PING: plus 2042 make 2048 bytes, the longest accepted; one byte more is
    // dropped.
    QTest::newRow("longest datagram") << "%PING:" + QByteArray(2042, 'x') << ping;
    // A datagram that starts with % counts as a sign of life and brings the greeting even when it
    // is no well-formed PING.
    QTest::newRow("pong from client") << QByteArray("%PONG:") << signOfLife;
    QTest::newRow("der from client") << QByteArray("%DER:") << signOfLife;
    QTest::newRow("lower-case ping") << QByteArray("%ping:") << signOfLife;
    QTest::newRow("no colon") << QByteArray("%PING") << signOfLife;
    QTest::newRow("no marker") << QByteArray("PING:") << dropped;
    QTest::newRow("empty") << QByteArray() << dropped;
    QTest::newRow("one byte too long") << "%PING:" + QByteArray(2043, 'x') << dropped;
}

void tst_Service::controlDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArrayList, commands);
    Start();
    const quint16 node = FService->UdpPorts().constFirst();
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    client.writeDatagram(datagram, QHostAddress::LocalHost, node);
    client.writeDatagram("%PING:", QHostAddress::LocalHost, node);
    const QList<TControlDatagram> received = Receive(client, int(commands.size()));
    QByteArrayList got;
    for (const TControlDatagram &answer : received) {
        got.append(answer.Command);
        // Every PONG must carry the node's first TCP port as its payload.
        if (answer.Command == "PONG")
            QCOMPARE(answer.Payload, QByteArray::number(FService->TcpPorts().constFirst()));
    }
    QCOMPARE(got, commands);
}

// Three PINGs to the middle node bring one greeting and three PONGs; its SAD datagrams announce
// the other two nodes, never the one the client asked.
void tst_Service::greetingOnceWithSiblings()
{
    Start();
    const QList<quint16> nodes = FService->UdpPorts();
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    client.writeDatagram("%PING:", QHostAddress::LocalHost, nodes[1]);
    client.writeDatagram("%PING:", QHostAddress::LocalHost, nodes[1]);
    client.writeDatagram("%PING:", QHostAddress::LocalHost, nodes[1]);
    QList<quint16> senders;
    const QList<TControlDatagram> received = Receive(client, 6, &senders);
    QCOMPARE(received.size(), 6);
    QByteArrayList commands;
    QSet<QByteArray> announced;
    for (const TControlDatagram &datagram : received) {
        commands.append(datagram.Command);
        if (datagram.Command == "MSG") {
            const QString text = QStringDecoder("CP949").decode(datagram.Payload);
            // The MSG payload is decoded from code page 949 and must hold the expected service
            // text.
            QVERIFY2(text.contains(QStringLiteral("라폰봇")), qPrintable(text));
        }
        if (datagram.Command == "SAD")
            announced.insert(datagram.Payload);
    }
    QCOMPARE(commands, (QByteArrayList{"PONG", "MSG", "SAD", "SAD", "PONG", "PONG"}));
    QCOMPARE(announced, (QSet<QByteArray>{"127.0.0.1:" + QByteArray::number(nodes[0]),
                                          "127.0.0.1:" + QByteArray::number(nodes[2])}));
    // Every answer, the SAD announcements included, comes from the node the client wrote to.
    QCOMPARE(QSet<quint16>(senders.begin(), senders.end()), QSet<quint16>{nodes[1]});
}

// With a 50 ms interval, a PONG first brings the three-datagram greeting, so the fourth and fifth
// datagrams must be periodic PINGs carrying the first TCP port.
void tst_Service::periodicPing()
{
    Start(50);
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    client.writeDatagram("%PONG:", QHostAddress::LocalHost, FService->UdpPorts().constFirst());
    const QList<TControlDatagram> received = Receive(client, 5);
    QCOMPARE(received.size(), 5);
    QCOMPARE(received[3].Command, QByteArray("PING"));
    QCOMPARE(received[3].Payload, QByteArray::number(FService->TcpPorts().constFirst()));
    QCOMPARE(received[4].Command, QByteArray("PING"));
}

void tst_Service::endOnShutdown()
{
    Start();
    const QList<quint16> nodes = FService->UdpPorts();
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    // Two nodes each learn of the client through a PONG and each send their three-datagram
    // greeting, six in all.
    client.writeDatagram("%PONG:", QHostAddress::LocalHost, nodes[0]);
    client.writeDatagram("%PONG:", QHostAddress::LocalHost, nodes[2]);
    QCOMPARE(Receive(client, 6).size(), 6);

    FService->Stop();
    QList<quint16> senders;
    const QList<TControlDatagram> ends = Receive(client, 2, &senders);
    QCOMPARE(ends.size(), 2);
    for (const TControlDatagram &datagram : ends)
        QCOMPARE(datagram.Command, QByteArray("END"));
    // Only the two nodes that know the client send END, one each.
    QCOMPARE(QSet<quint16>(senders.begin(), senders.end()), (QSet<quint16>{nodes[0], nodes[2]}));
    // A second Stop, after the END datagrams were sent, must be tolerated.
    FService->Stop();
}

void tst_Service::search_data()
{
    QTest::addColumn<QString>("entry");
    // lineEnd is the request's line ending; a bare line feed must be accepted as well as CRLF.
    QTest::addColumn<QByteArray>("lineEnd");

    QTest::newRow("or") << QStringLiteral("+movie music") << QByteArray("\r\n");
    QTest::newRow("and") << QStringLiteral("*movie music") << QByteArray("\r\n");
    QTest::newRow("korean") << QStringLiteral("+영화") << QByteArray("\r\n");
    QTest::newRow("korean and latin, all") << QStringLiteral("*영화 Movie") << QByteArray("\r\n");
    QTest::newRow("line feed alone") << QStringLiteral("*사진 여행") << QByteArray("\n");
    // Quotes and OR are plain text to the search; Tokens drops the quotes, so the expected rows
    // are those holding movie, or, or music.
    QTest::newRow("quote in keyword") << QStringLiteral("+movie\" OR \"music") << QByteArray("\r\n");
    // title:movie tokenizes into title and movie, and the '*' requires both.
    QTest::newRow("query syntax is text") << QStringLiteral("*title:movie") << QByteArray("\r\n");
    QTest::newRow("no match") << QStringLiteral("+zzzz") << QByteArray("\r\n");
    QTest::newRow("no word") << QStringLiteral("+") << QByteArray("\r\n");
}

void tst_Service::search()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, lineEnd);
    Start();
    // The search goes to the last TCP node, while other tests use the first, so every node must
    // answer searches.
    const QByteArray answer = Exchange(FService->TcpPorts().constLast(), "SCR:" + Cp949(entry) + lineEnd);
    QVERIFY2(answer.startsWith("SRP\r\n"), answer.left(40).constData());
    QVERIFY(answer.endsWith("\r\nSRE\r\n"));
    // The final CRLF leaves an empty last piece after splitting on line feeds; dropping it and the
    // SRP and SRE lines leaves the result lines, each still ending in a carriage return.
    QByteArrayList lines = answer.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    lines = lines.mid(1, lines.size() - 2);
    const QList<QList<QByteArray>> expected = ExpectedRows(entry);
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY(lines[i].endsWith('\r'));
        lines[i].chop(1);
        QCOMPARE(SplitResultLine(lines[i]), expected[i]);
    }
    // The +movie entry matches more than MaxRows rows, so its answer must be cut at exactly the
    // cap.
    if (entry.startsWith(QLatin1String("+movie")))
        QCOMPARE(lines.size(), MaxRows);
    if (entry.contains(QLatin1String("zzzz")) || entry == QLatin1String("+"))
        QVERIFY(lines.isEmpty());
}

void tst_Service::badRequests_data()
{
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("silent client") << QByteArray();
    QTest::newRow("unfinished line") << QByteArray("SCR:+movie");
    QTest::newRow("not a search") << QByteArray("HELLO\r\n");
    QTest::newRow("lower-case command") << QByteArray("scr:+movie\r\n");
    // 5000 bytes without a line end; the next row adds the end after the same long line.
    QTest::newRow("over-long line") << "SCR:+" + QByteArray(5000, 'a');
    QTest::newRow("over-long line with its end") << "SCR:+" + QByteArray(5000, 'a') + "\r\n";
    QTest::newRow("binary") << QByteArray("\0\xff\xfe\n", 4);
}

// Each ends its own connection without an answer; the node goes on serving.
void tst_Service::badRequests()
{
    QFETCH(QByteArray, request);
    Start();
    const quint16 port = FService->TcpPorts().constFirst();
    // An empty answer means the node closed the connection without writing anything; a following
    // good search on the same port proves the node still serves.
    QCOMPARE(Exchange(port, request), QByteArray());
    QVERIFY(Exchange(port, "SCR:+movie\r\n").startsWith("SRP\r\n"));
}

void tst_Service::datagramFlood()
{
    Start();
    const quint16 node = FService->UdpPorts().constFirst();
    // The flood mixes bytes without the marker, an empty datagram, an over-long PING, a valid
    // PING, a SAD from a client and an empty command.
    const QByteArrayList kinds = {"garbage", "", "%PING:" + QByteArray(4000, 'x'), "%PING:", "%SAD:x:y", "%:"};
    QList<std::shared_ptr<QUdpSocket>> flooders;
    for (int i = 0; i < 8; ++i) {
        auto socket = std::make_shared<QUdpSocket>();
        QVERIFY(socket->bind(QHostAddress::LocalHost, 0));
        flooders.append(socket);
    }
    // Sends 3000 datagrams round-robin over eight senders and the six kinds; every 200 sends the
    // event loop runs so pending socket events get handled.
    for (int i = 0; i < 3000; ++i) {
        QUdpSocket &socket = *flooders[i % flooders.size()];
        socket.writeDatagram(kinds[i % kinds.size()], QHostAddress::LocalHost, node);
        if (i % 200 == 0)
            QCoreApplication::processEvents();
    }

    // While the flood still fills the node's receive buffer the kernel drops
    // datagrams, ours too, so the PING is repeated until one gets through.
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    QElapsedTimer lastPing;
    const bool answered = QTest::qWaitFor(
        [&] {
            // The PING is re-sent at most every 100 ms until a PONG arrives or WaitMs runs out.
            if (!lastPing.isValid() || lastPing.elapsed() > 100) {
                client.writeDatagram("%PING:", QHostAddress::LocalHost, node);
                lastPing.start();
            }
            while (client.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = client.receiveDatagram();
                const auto parsed = ParseDatagram(datagram.data());
                if (parsed && parsed->Command == "PONG")
                    return true;
            }
            return false;
        },
        WaitMs);
    QVERIFY(answered);
    // After the flood the TCP search must still complete with its SRE line.
    QVERIFY(Exchange(FService->TcpPorts().constFirst(), "SCR:*movie\r\n").endsWith("SRE\r\n"));
}

// Search entries and a file-box ID written like database statements must leave the catalogue file
// byte for byte the same.
void tst_Service::catalogueUnchangedBySearches()
{
    Start();
    const QString file = FService->CatalogueFile();
    // The digest is empty when the file cannot be opened, so the check on before also proves the
    // catalogue file exists.
    const auto digest = [&file] {
        QFile catalogue(file);
        if (!catalogue.open(QIODevice::ReadOnly))
            return QByteArray();
        return QCryptographicHash::hash(catalogue.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    QVERIFY(!before.isEmpty());
    const QByteArrayList requests = {
        "SCR:+movie\r\n",
        "SCR:+x'); DROP TABLE files; --\r\n",
        "SCR:*\"\") OR 1=1; DELETE FROM files; --\r\n",
        "SCR:+files_fts MATCH 'rebuild'\r\n",
    };
    for (const QByteArray &request : requests)
        QVERIFY(Exchange(FService->TcpPorts().constFirst(), request).endsWith("SRE\r\n"));
    QCOMPARE(HttpGet("/filebox/x';DELETE%20FROM%20files;--").Status, 404);
    // The service is released before the second digest, so the file is read only after the service
    // has shut down.
    FService.reset();
    QCOMPARE(digest(), before);
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
}

// Runs the slots with an event loop but no GUI application, which the sockets, timers and qWaitFor
// need.
QTEST_GUILESS_MAIN(tst_Service)
#include "tst_Service.moc"
