#include "fakes/TCoreTestbed.h"
#include "fakes/TFakeHttpServer.h"

#include "Tesk_SID/Tesk_SID.h"
#include "client/core/TClientCore.h"
#include "client/core/TqxServer.h"

#include <QSignalSpy>
#include <QTest>

#include <pthread.h>
#include <sched.h>

using TServerList = QList<QPair<QByteArray, int>>;

namespace {
// Sent as pid and expected back in prog_id; the match is exact and case sensitive, as the
// lower-case and trailing-blank rows show.
const QByteArray ProductId = "{5A3C9E71-2B4D-4F86-9D1E-7C0B3A6F2E58}";
// The only two message box texts these tests expect: the general failure, and the one for a
// version that ranks too high.
const QString InitFailed = QStringLiteral("초기화에 실패했습니다.");
const QString VersionRefused = QStringLiteral("버젼 정보가 맞지 않습니다. 업로드하시기 바랍니다.");
} // namespace

class tst_TClientCore_Bootstrap final : public QObject
{
    Q_OBJECT

    static TClientSettings OnlineSettings(const TFakeHttpServer &http)
    {
        // Starts from the testbed's defaults and changes only the host, the product id and the
        // online check, which always reports online here.
        TClientSettings settings = TCoreTestbed::TestSettings();
        settings.ConfigHost = http.HostPort();
        settings.ProductId = ProductId;
        settings.IsOnline = [] { return true; };
        return settings;
    }

    static TServerList Registry(const TClientCore &core)
    {
        // Flattens the registry into host and port pairs, keeping their order, so it can be
        // compared with a plain list.
        TServerList servers;
        for (const auto &server : core.Servers())
            servers.append({server->Host, server->Port});
        return servers;
    }

private Q_SLOTS:
    void Answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TServerList>("servers");

        const QByteArray id = "prog_id=" + ProductId + "\r\n";
        // server_num is 3, but s2 is missing and skipped, which leaves two servers.
        const QByteArray servers = "server_num=3\r\ns1=10.0.0.5:6900\r\ns3=search.example:6901\r\n";
        const TServerList two {{"10.0.0.5", 6900}, {"search.example", 6901}};
        QTest::newRow("accepted") << 200 << id + "prog_ver=1.3.0.0\r\n" + servers << 1 << QString()
                                  << two;
        QTest::newRow("key in capitals, LF only")
            << 200 << "PROG_ID=" + ProductId + "\nserver_num=1\ns1=10.0.0.5:6900" << 1 << QString()
            << TServerList {{"10.0.0.5", 6900}};
        QTest::newRow("older version")
            << 200 << id + "prog_ver=1.2.9.9\r\n" + servers << 1 << QString() << two;
        QTest::newRow("1.10 sorts below 1.3")
            << 200 << id + "prog_ver=1.10.0.0\r" + servers << 1 << QString() << two;
        QTest::newRow("newer version") << 200 << id + "prog_ver=1.3.0.1\r\n" + servers << -99
                                       << VersionRefused << TServerList {};
        QTest::newRow("version with more after it") << 200 << id + "prog_ver=1.3.0.0a\r\n" + servers
                                                    << -99 << VersionRefused << TServerList {};
        QTest::newRow("product in lower case")
            << 200 << "prog_id=" + ProductId.toLower() + "\r\n" + servers << -99 << InitFailed
            << TServerList {};
        QTest::newRow("product with a trailing blank")
            << 200 << "prog_id=" + ProductId + " \r\n" + servers << -99 << InitFailed
            << TServerList {};
        // The key must be exact; a blank before the equals sign means prog_id is not found.
        QTest::newRow("blank before the equals sign")
            << 200 << "prog_id =" + ProductId + "\r\n" + servers << -99 << InitFailed
            << TServerList {};
        QTest::newRow("empty answer") << 200 << QByteArray() << -99 << InitFailed << TServerList {};
        // A status other than 200 fails even when the body is valid.
        QTest::newRow("not found") << 404 << id + servers << -99 << InitFailed << TServerList {};
        // With a missing, negative or non-numeric server_num ("3 " with its trailing blank counts
        // as non-numeric), the product check still passes, no server is read, and the state is 0
        // with no message.
        QTest::newRow("server_num missing") << 200 << id + "s1=10.0.0.5:6900\r\n"
                                            << 0 << QString() << TServerList {};
        QTest::newRow("server_num negative") << 200 << id + "server_num=-3\r\ns1=10.0.0.5:6900\r\n"
                                             << 0 << QString() << TServerList {};
        QTest::newRow("server_num not a number")
            << 200 << id + "server_num=3 \r\ns1=10.0.0.5:6900\r\n"
            << 0 << QString() << TServerList {};
        // "0x5" is read as 5, so s5 is still read; s2 with two colons and an empty s3 are skipped,
        // s4 repeats s1 and is not added again, and s5 without a colon gives an empty host with
        // port 7000.
        QTest::newRow("entries skipped and repeated")
            << 200
            << id
                + "server_num=0x5\r\ns1=10.0.0.5:6900\r\ns2=host:6900:7000\r\ns3=\r\ns4=10.0.0.5:"
                  "6900\r\ns5= 7000\r\n"
            << 1 << QString() << TServerList {{"10.0.0.5", 6900}, {"", 7000}};
        // When a key repeats, the first line wins.
        QTest::newRow("first of two s1 lines")
            << 200 << id + "server_num=1\r\ns1=10.0.0.6:1\r\ns1=10.0.0.7:2\r\n"
            << 1 << QString() << TServerList {{"10.0.0.6", 1}};
    }
    void Answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, state);
        QFETCH(QString, message);
        QFETCH(TServerList, servers);
        TFakeHttpServer http;
        http.SetResponse(
            {.Status = status, .Reason = status == 200 ? "OK" : "Not Found", .Body = body});
        TCoreTestbed bed(OnlineSettings(http));
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);

        // FormShow starts the fetch, and the state reads -1 until the answer is applied.
        bed.Core->FormShow();
        QCOMPARE(bed.Core->ConnState(), -1);
        QVERIFY(applied.wait(10000));

        QCOMPARE(bed.Core->ConnState(), state);
        QCOMPARE(Registry(*bed.Core), servers);
        QCOMPARE(bed.View.Messages, message.isEmpty() ? QStringList {} : QStringList {message});
        // On failure, the status bar must already show the failure text when the message box
        // appears.
        if (state == -99) // the status bar shows the failure before the box
            QCOMPARE(bed.View.StatusAtMessage, QStringList {InitFailed});
        // The search timer runs only after a successful fetch.
        QCOMPARE(bed.Core->SrchTimer().isActive(), state == 1);
        // The tail of StatusHistory[1] holds the count after the last registration, for example "2
        // connected" for two servers, followed by "Connected".
        if (state == 1) // the count of each registration, then the state's words
            QCOMPARE(bed.View.StatusHistory[1].mid(bed.View.StatusHistory[1].size() - 2),
                (QStringList {QString::number(servers.size()) + " connected", "Connected"}));
    }

    void RequestAddress()
    {
        TFakeHttpServer http;
        // A body holding only prog_id is enough, since this test checks only the request line.
        http.SetResponse({.Body = "prog_id=" + ProductId});
        TCoreTestbed bed(OnlineSettings(http));
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);

        // The CPU part names the logical processor that ran CPUID, so the
        // test and the fetch thread (which inherits this mask) share one.
        cpu_set_t previous;
        CPU_ZERO(&previous);
        QCOMPARE(pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        QCOMPARE(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);
        bed.Core->InitConnection();
        // The system id is computed while the thread is pinned, so it matches the sid the fetch
        // thread computes.
        const QByteArray systemId = GetSystemId();
        const bool done = applied.wait(10000);
        // The old mask is restored before any check can return early, so a failed wait does not
        // leave the test thread pinned.
        pthread_setaffinity_np(pthread_self(), sizeof(previous), &previous);

        QVERIFY(done);
        QCOMPARE(http.Requests().size(), 1);
        const QByteArray expected = "GET /prog/prog_log.html?pid=" + ProductId
            + "&sid=" + systemId + "&pver=1.3.0.0 HTTP/1.1\r\n";
        QVERIFY2(http.Requests().first().startsWith(expected), http.Requests().first().constData());
    }

    void RedirectIsNotFollowed()
    {
        TFakeHttpServer target;
        target.SetResponse(
            {.Body = "prog_id=" + ProductId + "\r\nserver_num=1\r\ns1=10.0.0.5:6900\r\n"});
        TFakeHttpServer http;
        // The 302 also carries a valid body, so the -99 result shows the redirect itself is
        // refused, and the target is never asked.
        http.SetResponse({.Status = 302,
            .Reason = "Found",
            .Headers = {{"Location", target.Url("/prog/prog_log.html")}},
            .Body = "prog_id=" + ProductId + "\r\nserver_num=1\r\ns1=10.0.0.5:6900\r\n"});
        TCoreTestbed bed(OnlineSettings(http));
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
        bed.Core->InitConnection();
        QVERIFY(applied.wait(10000));
        QCOMPARE(bed.Core->ConnState(), -99);
        QCOMPARE(bed.View.Messages, QStringList {InitFailed});
        QVERIFY(target.Requests().isEmpty());
    }

    void TimeOutFails()
    {
        TFakeHttpServer http;
        http.SetResponse({.NeverAnswer = true});
        TClientSettings settings = OnlineSettings(http);
        // A 200 ms time-out against a server that never answers fails well inside the 10 s wait.
        settings.FetchTimeoutMs = 200;
        TCoreTestbed bed(settings);
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
        bed.Core->InitConnection();
        QVERIFY(applied.wait(10000));
        QCOMPARE(bed.Core->ConnState(), -99);
        QCOMPARE(bed.View.Messages, QStringList {InitFailed});
    }

    void OfflineSendsNoRequest()
    {
        TFakeHttpServer http;
        TClientSettings settings = OnlineSettings(http);
        // Offline: no request is sent, yet BootstrapApplied still fires with -99, and FetchCount
        // counts the attempt as 1.
        settings.IsOnline = [] { return false; };
        TCoreTestbed bed(settings);
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
        bed.Core->InitConnection();
        // The state is still -1 right after InitConnection, so the failure is reported later, not
        // inside the call.
        QCOMPARE(bed.Core->ConnState(), -1);
        QVERIFY(applied.wait(5000));
        QCOMPARE(bed.Core->ConnState(), -99);
        QCOMPARE(bed.View.Messages, QStringList {InitFailed});
        QVERIFY(http.Requests().isEmpty());
        QCOMPARE(bed.Core->FetchCount(), 1);
    }

    void ServersRegisteredMeanwhileCount()
    {
        TFakeHttpServer http;
        http.SetResponse({.Body = "prog_id=" + ProductId + "\r\nserver_num=0\r\n"});
        TCoreTestbed bed(OnlineSettings(http));
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
        bed.Core->InitConnection();
        // A server added by hand while the fetch runs counts, so server_num 0 still ends in state
        // 1.
        bed.Core->AddServer("10.0.0.8", 6900);
        QVERIFY(applied.wait(10000));
        QCOMPARE(bed.Core->ConnState(), 1);
    }

    // After four fetches, losing every server leaves state 1 with an empty registry.
    void FourFetchesAtMost()
    {
        TFakeHttpServer http;
        http.SetResponse(
            {.Body = "prog_id=" + ProductId + "\r\nserver_num=1\r\ns1=127.0.0.1:7301\r\n"});
        TCoreTestbed bed(OnlineSettings(http));
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
        bed.Core->FormShow();
        // In each round, setting MissedPings to 4 and broadcasting PING loses the only server,
        // which starts the next fetch, until four fetches have run.
        for (int fetch = 1; fetch <= 4; ++fetch) {
            QVERIFY(applied.wait(10000));
            QCOMPARE(bed.Core->ConnState(), 1);
            QCOMPARE(bed.Core->FetchCount(), fetch);
            bed.Core->Servers().front()->MissedPings = 4;
            bed.Core->Broadcast("PING", {});
        }
        QCOMPARE(http.Requests().size(), 4);
        QVERIFY(bed.Core->Servers().empty());
        QCOMPARE(bed.Core->ConnState(), 1);
        QCOMPARE(bed.View.StatusText(1), QStringLiteral("0 connected"));
        // No fifth fetch arrives within 100 ms.
        QVERIFY(!applied.wait(100));
    }

    // A fetch that would wait for its full time-out must not hold up shutdown.
    void DestroyingCancelsAHangingFetch()
    {
        TFakeHttpServer http;
        http.SetResponse({.NeverAnswer = true});
        TClientSettings settings = OnlineSettings(http);
        // A ten-minute time-out, so only cancelling can end this fetch within the test.
        settings.FetchTimeoutMs = 600 * 1000;
        auto bed = std::make_unique<TCoreTestbed>(settings);
        QSignalSpy applied(bed->Core.get(), &TClientCore::BootstrapApplied);
        bed->Core->InitConnection();
        // Waits until the request has reached the server, so the fetch is really in flight when
        // the form is destroyed.
        QTRY_COMPARE(http.Requests().size(), 1);
        // The fetch is cancelled before the testbed goes away, and BootstrapApplied must never
        // fire for it.
        bed->Core->FormDestroy();
        bed.reset();
        QCOMPARE(applied.count(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_TClientCore_Bootstrap)
#include "tst_TClientCore_Bootstrap.moc"
