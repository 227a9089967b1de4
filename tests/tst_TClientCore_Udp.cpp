/*
 * Qt Test cases for how TClientCore handles UDP datagrams of the form "%COMMAND:payload":
 * registering senders, PING and PONG with the search port they carry, MSG texts, SAD announcements
 * and SDD or END notices. They also cover sending only to registered servers, counting missed
 * pings on each broadcast and dropping silent servers. The Exchange helper sends a datagram
 * followed by a PING and waits for the PONG, relying on the core handling one peer's datagrams in
 * order. Fake servers record every datagram they receive, so tests compare those lists.
 */
#include "fakes/TCoreTestbed.h"
#include "fakes/TFakeSearchServer.h"

#include "client/core/Cp949Text.h"
#include "client/core/TClientCore.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TqxServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using TBytesList = QList<QByteArray>;

class tst_TClientCore_Udp final : public QObject
{
    Q_OBJECT

    // Sends `datagram`, then a PING that is always answered; once its PONG is
    // back, everything the first datagram caused has happened.
    static TBytesList Exchange(
        TCoreTestbed &bed, TFakeSearchServer &peer, const QByteArray &datagram)
    {
        // Taken before sending, so the slice below holds only the replies to this exchange.
        const qsizetype before = peer.Datagrams().size();
        peer.SendDatagram(datagram, bed.UdpPort());
        peer.SendDatagram("%PING:", bed.UdpPort());
        // On timeout it returns a marker list, so a QCOMPARE against the expected replies fails
        // and shows why.
        if (!QTest::qWaitFor(
                [&] {
                    return peer.Datagrams().size() > before && peer.Datagrams().last() == "%PONG:";
                },
                5000))
            return {"(no answer)"};
        TBytesList replies = peer.Datagrams().mid(before);
        // Drops the PONG that answers the sync PING, leaving only replies to the datagram under
        // test.
        replies.removeLast();
        return replies;
    }

private Q_SLOTS:
    // Command names are case-sensitive, blanks anywhere are stripped, and the port is read with a
    // base prefix, so "0x1B58" gives 7000; a non-numeric payload clears the search port. Only PING
    // is answered. A datagram starting with % counts as a sign of life even with an unknown
    // command, and the sync PING adds one more count write.
    void ReceivedDatagram_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("signOfLife");
        QTest::addColumn<bool>("hasSearchPort");
        QTest::addColumn<int>("searchPort");
        QTest::addColumn<TBytesList>("replies");
        const TBytesList pong {"%PONG:"};
        QTest::newRow("PING with port") << QByteArray("%PING:7000") << true << true << 7000 << pong;
        QTest::newRow("blanks stripped")
            << QByteArray("% PING :7000 ") << true << true << 7000 << pong;
        QTest::newRow("PING hex port")
            << QByteArray("%PING:0x1B58") << true << true << 7000 << pong;
        QTest::newRow("PING empty payload") << QByteArray("%PING:") << true << false << 0 << pong;
        QTest::newRow("PING letters") << QByteArray("%PING:abc") << true << false << 0 << pong;
        QTest::newRow("PONG with port")
            << QByteArray("%PONG:7001") << true << true << 7001 << TBytesList {};
        QTest::newRow("lower-case ping")
            << QByteArray("%ping:7000") << true << false << 0 << TBytesList {};
        QTest::newRow("no colon") << QByteArray("%PING") << true << false << 0 << TBytesList {};
        QTest::newRow("unknown command")
            << QByteArray("%HELLO:7000") << true << false << 0 << TBytesList {};
        QTest::newRow("no marker")
            << QByteArray("PING:7000") << false << false << 0 << TBytesList {};
        QTest::newRow("empty") << QByteArray() << false << false << 0 << TBytesList {};
    }
    void ReceivedDatagram()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, signOfLife);
        QFETCH(bool, hasSearchPort);
        QFETCH(int, searchPort);
        QFETCH(TBytesList, replies);
        TCoreTestbed bed;
        TFakeSearchServer peer;

        QCOMPARE(Exchange(bed, peer, datagram), replies);
        TqxServer *record = bed.Core->FindServer("127.0.0.1", peer.UdpPort());
        QVERIFY(record);
        QCOMPARE(bed.Core->Servers().size(), size_t(1));
        QCOMPARE(record->HasSearchPort, hasSearchPort);
        if (hasSearchPort)
            QCOMPARE(record->SearchPort, searchPort);
        QCOMPARE(record->MissedPings, 0);
        // Every accepted datagram rewrites the count.
        QCOMPARE(
            bed.View.StatusHistory[1].count(QStringLiteral("1 connected")), signOfLife ? 2 : 1);
    }

    void SearchPortFollowsPayloads()
    {
        TCoreTestbed bed;
        TFakeSearchServer peer;
        // The first exchange registers the peer with search port 7001.
        Exchange(bed, peer, "%PONG:7001");
        TqxServer *record = bed.Core->FindServer("127.0.0.1", peer.UdpPort());
        record->MissedPings = 3;
        // An empty payload resets MissedPings and keeps HasSearchPort as it was.
        Exchange(bed, peer, "%PONG:");
        QCOMPARE(record->MissedPings, 0);
        QVERIFY(record->HasSearchPort);
        // A non-numeric payload clears HasSearchPort but leaves the old SearchPort value in place.
        Exchange(bed, peer, "%PONG:port");
        QVERIFY(!record->HasSearchPort);
        QCOMPARE(record->SearchPort, 7001);
    }

    // The limit applies to the whole datagram: 2048 bytes are handled, 2049 are ignored.
    void SizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("handled");
        QTest::newRow("2048 bytes") << 2048 << true;
        QTest::newRow("2049 bytes") << 2049 << false;
        QTest::newRow("8000 bytes") << 8000 << false;
    }
    void SizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, handled);
        TCoreTestbed bed;
        TFakeSearchServer peer;
        // "%MSG:" takes 5 bytes, so a 2048-byte datagram carries 2043 'x' characters.
        const QByteArray text(size - 5, 'x');
        Exchange(bed, peer, "%MSG:" + text);
        QCOMPARE(bed.View.StatusText(2) == QString::fromLatin1(text), handled);
    }

    void Messages()
    {
        TCoreTestbed bed;
        TFakeSearchServer peer;
        // The MSG payload is decoded from CP949 and shown in panel 2; an empty payload clears the
        // panel.
        Exchange(bed, peer, "%MSG:" + ToCp949(u"공지 사항: 점검"));
        QCOMPARE(bed.View.StatusText(2), QStringLiteral("공지 사항: 점검"));
        Exchange(bed, peer, "%MSG:");
        QCOMPARE(bed.View.StatusText(2), QString());
    }

    // A SAD payload is either "host:port" or digits alone, which register a server with an empty
    // host; a non-numeric port or a second colon registers nothing extra.
    void Announcements_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("address and port")
            << QByteArray("10.0.0.9:6901") << QByteArray("10.0.0.9") << 6901;
        QTest::newRow("digits only") << QByteArray("6902") << QByteArray() << 6902;
        QTest::newRow("port not a number") << QByteArray("10.0.0.9:69x") << QByteArray() << -1;
        QTest::newRow("two colons") << QByteArray("10.0.0.9:6900:7000") << QByteArray() << -1;
    }
    void Announcements()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        TCoreTestbed bed;
        TFakeSearchServer peer;
        Exchange(bed, peer, "%SAD:" + payload);
        // The sender is registered in every case, whatever the payload.
        QVERIFY(bed.Core->FindServer("127.0.0.1", peer.UdpPort()));
        QCOMPARE(bed.Core->Servers().size(), size_t(port < 0 ? 1 : 2));
        if (port < 0)
            return;
        const TqxServer *announced = bed.Core->FindServer(host, port);
        QVERIFY(announced);
        QVERIFY(announced->Usable);
        QVERIFY(!announced->HasSearchPort);
        QCOMPARE(announced->MissedPings, 0);
    }

    void EndAnnouncements_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("SDD") << QByteArray("%SDD:");
        QTest::newRow("END") << QByteArray("%END:bye");
    }
    void EndAnnouncements()
    {
        QFETCH(QByteArray, datagram);
        TCoreTestbed bed;
        TFakeSearchServer peer;
        const qsizetype before = peer.Datagrams().size();
        // No sync PING here, since an answer would rewrite the record; QTRY waits until the record
        // appears instead.
        peer.SendDatagram(datagram, bed.UdpPort());
        QTRY_VERIFY(bed.Core->FindServer("127.0.0.1", peer.UdpPort()));
        // An end notice sets MissedPings to 99 and is not answered.
        QCOMPARE(bed.Core->FindServer("127.0.0.1", peer.UdpPort())->MissedPings, 99);
        QCOMPARE(peer.Datagrams().size(), before);
    }

    void SendsOnlyToRegisteredServers()
    {
        TCoreTestbed bed;
        TFakeSearchServer peer;
        TFakeSearchServer stranger;
        // Sent before the stranger is registered, so nothing reaches it; the datagram to the
        // registered peer is the command with its marker and an empty payload.
        bed.Core->SendCommand("127.0.0.1", stranger.UdpPort(), "PONG", {});
        bed.Core->AddServer("127.0.0.1", peer.UdpPort());
        bed.Core->SendCommand("127.0.0.1", peer.UdpPort(), "DER", {});
        QTRY_COMPARE(peer.Datagrams(), TBytesList {"%DER:"});
        QVERIFY(stranger.Datagrams().isEmpty());
    }

    void SendResolvesHostNames()
    {
        TCoreTestbed bed;
        TFakeSearchServer peer;
        // "localhost" is resolved before each send; the empty host never resolves, so the peer
        // gets one PING per broadcast and no lookup stays pending.
        bed.Core->AddServer("localhost", peer.UdpPort());
        bed.Core->AddServer(
            "", peer.UdpPort()); // as a SAD of digits alone registers it; never resolves
        bed.Core->Broadcast("PING", {});
        bed.Core->Broadcast("PING", {});
        QTRY_COMPARE(peer.Datagrams(), (TBytesList {"%PING:", "%PING:"}));
        QTRY_COMPARE(bed.Core->PendingLookups(), 0);
    }

    void BroadcastCountsMissedPings()
    {
        TCoreTestbed bed;
        TFakeSearchServer answering;
        TFakeSearchServer silent;
        // Neither fake answers on its own; the test answers for "answering" with an explicit PONG
        // through Exchange.
        answering.AnswerPings = false; // answered by hand below
        silent.AnswerPings = false;
        bed.Core->AddServer("127.0.0.1", silent.UdpPort());
        Exchange(bed, answering, "%PONG:7000");
        TqxServer *alive = bed.Core->FindServer("127.0.0.1", answering.UdpPort());
        TqxServer *quiet = bed.Core->FindServer("127.0.0.1", silent.UdpPort());

        for (int round = 1; round <= 4; ++round) {
            // Each broadcast raises every record's MissedPings by one; the PONG in Exchange resets
            // "alive" to 0 for the next round.
            bed.Core->Broadcast("PING", {});
            QCOMPARE(alive->MissedPings, 1);
            QCOMPARE(quiet->MissedPings, round);
            // Waits for the PING to arrive first, so the PONG below answers this round.
            QTRY_COMPARE(answering.Datagrams().count("%PING:"), round);
            Exchange(bed, answering, "%PONG:");
        }
        QCOMPARE(silent.Datagrams(), TBytesList(4, "%PING:"));

        // "quiet" reaches this broadcast with 4 missed pings and is removed, and panel 1 is
        // rewritten with the new count.
        bed.Core->Broadcast("PING", {});
        QCOMPARE(bed.Core->Servers().size(), size_t(1));
        QCOMPARE(bed.Core->Servers().front().get(), alive);
        QCOMPARE(bed.View.StatusText(1), QStringLiteral("1 connected"));
    }

    void BusyServerSurvivesTheDrop()
    {
        TCoreTestbed bed;
        TFakeSearchServer silent;
        TqxServer *busy = bed.Core->AddServer("127.0.0.1", silent.UdpPort());
        busy->MissedPings = 99;
        TSearchEntry busyWith;
        TSearchEntry *marker = &busyWith;
        busy->Searching = marker;
        // A busy record is kept even at 99, and that broadcast neither sends it a PING nor raises
        // its count.
        bed.Core->Broadcast("PING", {});
        QCOMPARE(bed.Core->Servers().size(), size_t(1));
        QCOMPARE(busy->MissedPings, 99);
        busy->Searching = nullptr;
        // Once idle, the record at 99 is dropped without being pinged.
        bed.Core->Broadcast("PING", {});
        QVERIFY(bed.Core->Servers().empty());
        QVERIFY(silent.Datagrams().isEmpty());
    }

    void TwoSilentServersDroppedTogetherThenRebootstrap()
    {
        TCoreTestbed bed;
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
        // One fetch begins here, so the drop below makes the second fetch.
        bed.Core->InitConnection();
        QVERIFY(applied.wait(5000));
        bed.Core->SetConnState(1);
        for (int port : {7101, 7102})
            bed.Core->AddServer("127.0.0.1", port)->MissedPings = 4;
        bed.View.StatusHistory[1].clear();

        // Both records are at 4, so one broadcast drops both. Panel 1 records the count after each
        // removal, then "Disconnected" as the fetch begins in state -1.
        bed.Core->Broadcast("PING", {});
        QVERIFY(bed.Core->Servers().empty());
        QCOMPARE(bed.View.StatusHistory[1],
            (QStringList {"1 connected", "0 connected", "Disconnected"}));
        QCOMPARE(bed.Core->FetchCount(), 2);
        QCOMPARE(bed.Core->ConnState(), -1);
    }

    void UnbindablePortStillSends()
    {
        QUdpSocket holder;
        // Holding the port makes the core's bind fail, so UdpPort reports 0 while sending still
        // works.
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
        TClientSettings settings = TCoreTestbed::TestSettings();
        settings.UdpPort = holder.localPort();
        TCoreTestbed bed(settings);
        QCOMPARE(bed.UdpPort(), quint16(0));
        TFakeSearchServer peer;
        bed.Core->AddServer("127.0.0.1", peer.UdpPort());
        bed.Core->Broadcast("PING", {});
        QTRY_COMPARE(peer.Datagrams(), TBytesList {"%PING:"});
    }

    void NothingHandledAfterFormDestroy()
    {
        TCoreTestbed bed;
        bed.Core->FormDestroy();
        // After FormDestroy a datagram registers no sender.
        bed.Core->UDPDataReceived("%PING:7000", "127.0.0.1", 7000);
        QVERIFY(bed.Core->Servers().empty());
    }
};

QTEST_GUILESS_MAIN(tst_TClientCore_Udp)
#include "tst_TClientCore_Udp.moc"
