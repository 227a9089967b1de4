/*
 * Tests the client core's search jobs end to end against fake search servers, and once against a
 * fake HTTP bootstrap server. A job sends "SCR:" and the keyword to a server. It expects an "SRP"
 * line, then comma-separated result rows, then an "SRE" line. A finished job marks the keyword
 * entry Done and puts the row count in its tab caption. A failed one puts the entry back in the
 * queue as Reserved and drops the attempt's rows. A refused connection also marks the server
 * unusable and sends a "%DER:" datagram. Shutdown through FormDestroy or destruction of the core
 * stops all jobs and closes their connections.
 */
#include "fakes/TCoreTestbed.h"
#include "fakes/TFakeHttpServer.h"
#include "fakes/TFakeSearchServer.h"

#include "client/core/TClientCore.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TResultModel.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TSearchSession.h"
#include "client/core/TqxServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// Builds one valid seven-field result row with a quoted title; n makes the ID unique and lets
// tests check order, and end chooses the line ending.
QByteArray Row(int n, const QByteArray &end = "\r\n")
{
    return "member" + QByteArray::number(n) + ",\"Title " + QByteArray::number(n)
        + "\",file.zip,ZIP,1.2M,2025-12-31,http://img.example/" + QByteArray::number(n) + ".jpg"
        + end;
}

// A result line of exactly `length` bytes, seven fields.
QByteArray RowOfLength(qsizetype length)
{
    // The filler makes up the rest, for example a length of 100 gives 100 - 7 - 33 = 60 't' bytes,
    // since the tail is 33 bytes.
    const QByteArray head = "member,";
    const QByteArray tail = ",f,k,1K,2025-01-01,http://x/p.jpg";
    return head + QByteArray(length - head.size() - tail.size(), 't') + tail;
}

// Sends only the acknowledgement and keeps the connection open, so the job stays waiting for rows.
const TFakeSearchServer::TReply Hold {.Bytes = "SRP\r\n", .Close = false};

// A loopback port that was just free: connects to it are refused. 0 if none could be had.
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free port; the listener closes when closed goes out of scope,
    // leaving a port that refuses connections.
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost, 0))
        return 0;
    return closed.serverPort();
}

} // namespace

class tst_TQXDown_Thread final : public QObject
{
    Q_OBJECT

    // One server, one keyword "+abc", one tick; returns the entry once its job has ended.
    static TSearchEntry *RunOnce(TCoreTestbed &bed, TFakeSearchServer &fake)
    {
        // Registers the fake only when the core has no server yet, so a second call reuses the
        // same server and keyword.
        if (bed.Core->Servers().empty() && !bed.Register(fake))
            return nullptr;
        bed.Core->SetConnState(1);
        if (bed.Core->Keywords()->Count() == 0)
            bed.Core->AddKeyword("+abc");
        TSearchEntry *entry = bed.Core->Keywords()->EntryAt(0);
        QSignalSpy ended(bed.Core.get(), &TClientCore::SearchJobEnded);
        // One timer tick starts the search at once: right after it, exactly one search runs and
        // the entry is Running, or the helper gives up.
        bed.Core->SrchTimerTimer();
        if (bed.Core->SearchCount() != 1 || entry->Status != TEntryStatus::Running)
            return nullptr;
        // Any timeout, or an ended signal for some other entry, returns nullptr, which the callers
        // turn into a failed QVERIFY.
        if (!ended.wait(10000) || ended.first().first().value<TSearchEntry *>() != entry)
            return nullptr;
        return entry;
    }

private Q_SLOTS:
    // The rows fix the parsing rules. The acknowledgement must be exactly "SRP" before LF, with at
    // most one CR, in upper case and with no blanks. The end marker must be exactly "SRE", and
    // anything after it is ignored. Lines that are not seven fields are skipped. A line of
    // MaxLineBytes bytes, line ending excluded, is kept, and one byte more is dropped. A closed
    // connection after the acknowledgement still finishes the job, without the unfinished line.
    void Exchange_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("rows");

        const QByteArray rows3 = Row(1) + Row(2) + Row(3);
        QTest::newRow("three rows") << "SRP\r\n" + rows3 + "SRE\r\n" << true << 3;
        QTest::newRow("no rows") << QByteArray("SRP\r\nSRE\r\n") << true << 0;
        QTest::newRow("LF alone") << "SRP\n" + Row(1, "\n") + "SRE\n" << true << 1;
        QTest::newRow("CR kept inside a line") << "SRP\r\n" + Row(1, "\r\r\n") + "SRE\r\n"
                                               << true << 1;
        QTest::newRow("ack then CR CR LF") << "SRP\r\r\n" + rows3 + "SRE\r\n" << false << 0;
        QTest::newRow("ack in lower case") << "srp\r\n" + rows3 + "SRE\r\n" << false << 0;
        QTest::newRow("blank before ack") << " SRP\r\n" + rows3 + "SRE\r\n" << false << 0;
        QTest::newRow("blank after ack") << "SRP \r\n" + rows3 + "SRE\r\n" << false << 0;
        QTest::newRow("empty first line") << "\r\n" + rows3 + "SRE\r\n" << false << 0;
        QTest::newRow("unfinished ack, closed") << QByteArray("SR") << false << 0;
        QTest::newRow("end marker with a blank is a line") << "SRP\r\n" + Row(1) + "SRE \r\n"
                + Row(2) + "SRE\r\n" << true << 2;
        QTest::newRow("lines that are no rows")
            << "SRP\r\n\r\na,b,c,d,e,f\r\n" + Row(1) + "a,b c,d,e,f,g,h\r\nSRE\r\n"
            << true << 1;
        QTest::newRow("bytes after the end marker") << "SRP\r\nSRE\r\n" + rows3 + "SRE\r\n"
                                                    << true << 0;
        QTest::newRow("unfinished last line, closed")
            << "SRP\r\n" + Row(1) + Row(2) + Row(3, "") << true << 2;
        QTest::newRow("over-long line dropped") << "SRP\r\n"
                + QByteArray(TSearchSession::MaxLineBytes + 1, 'x') + "\r\n" + Row(1)
                + "SRE\r\n" << true << 1;
        QTest::newRow("one byte over the limit") << "SRP\r\n"
                + RowOfLength(TSearchSession::MaxLineBytes + 1) + "\r\n" + Row(1)
                + "SRE\r\n" << true << 1;
        QTest::newRow("a line at the limit")
            << "SRP\r\n" + RowOfLength(TSearchSession::MaxLineBytes) + "\r\n" + Row(1) + "SRE\r\n"
            << true << 2;
        QTest::newRow("over-long line unfinished, closed")
            << "SRP\r\n" + Row(1) + QByteArray(3 * TSearchSession::MaxLineBytes, 'x') << true << 1;
    }
    // A finished job gives Done, image index 0 and the caption "+abc(n)". Any other ending gives
    // Reserved, image index 1 and the bare keyword. Either way the view is told of the tab change,
    // the server is freed and stays usable, no "%DER:" is sent, and the keyword list's column 1
    // shows the status text.
    void Exchange()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, done);
        QFETCH(int, rows);
        TCoreTestbed bed;
        TFakeSearchServer fake;
        fake.SetReply({.Bytes = reply});
        TSearchEntry *entry = RunOnce(bed, fake);
        QVERIFY(entry);

        QCOMPARE(fake.SearchRequests(), QByteArrayList {"SCR:+abc\r\n"});
        QCOMPARE(entry->Status, done ? TEntryStatus::Done : TEntryStatus::Reserved);
        QCOMPARE(entry->ImageIndex, done ? 0 : 1);
        QCOMPARE(entry->List->RowCount(), rows);
        QCOMPARE(entry->TabCaption,
            done ? "+abc(" + QByteArray::number(rows) + ")" : QByteArray("+abc"));
        QCOMPARE(bed.View.TabChanges.last(), entry);
        QCOMPARE(bed.Core->SearchCount(), 0);
        QCOMPARE(bed.Core->JobCount(), 0);
        const TqxServer *server = bed.Core->Servers().front().get();
        QCOMPARE(server->Searching, nullptr);
        QVERIFY(server->Usable);
        QVERIFY(!fake.Datagrams().contains("%DER:"));
        QCOMPARE(bed.Core->Keywords()
                     ->data(bed.Core->Keywords()->index(0, 1), Qt::DisplayRole)
                     .toString(),
            done ? QStringLiteral("완료") : QStringLiteral("예약"));
    }

    // 3000 rows must all arrive in sending order; the sampled rows include both sides of 255/256
    // and the last one.
    void RowsArriveInOrder()
    {
        QByteArray reply = "SRP\r\n";
        for (int i = 0; i < 3000; ++i)
            reply += Row(i);
        TCoreTestbed bed;
        TFakeSearchServer fake;
        fake.SetReply({.Bytes = reply + "SRE\r\n"});
        TSearchEntry *entry = RunOnce(bed, fake);
        QVERIFY(entry);
        QCOMPARE(entry->List->RowCount(), 3000);
        for (int i : {0, 255, 256, 2999})
            QCOMPARE(entry->List->SubItem(i, 0), "member" + QByteArray::number(i));
    }

    // Failed reads take the attempt's rows with them and give the entry back to the queue.
    void ReadFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("close");
        QTest::newRow("silent after rows") << "SRP\r\n" + Row(1) + Row(2) << false;
        QTest::newRow("silent before the ack") << QByteArray() << false;
        QTest::newRow("closed after whole rows") << "SRP\r\n" + Row(1) + Row(2) << true;
        QTest::newRow("closed before the ack") << QByteArray() << true;
    }
    // The 200 ms read timeout makes the silent cases fail quickly. A failed read puts the entry
    // back as Reserved with no rows. Unlike a refused connection, it leaves the server usable.
    void ReadFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, close);
        TClientSettings settings = TCoreTestbed::TestSettings();
        settings.ReadTimeoutMs = 200;
        TCoreTestbed bed(settings);
        TFakeSearchServer fake;
        fake.SetReply({.Bytes = reply, .Close = close});
        TSearchEntry *entry = RunOnce(bed, fake);
        QVERIFY(entry);
        QCOMPARE(entry->Status, TEntryStatus::Reserved);
        QCOMPARE(entry->ImageIndex, 1);
        QCOMPARE(entry->List->RowCount(), 0);
        QCOMPARE(bed.Core->SearchCount(), 0);
        QVERIFY(bed.Core->Servers().front()->Usable);

        // The next tick tries again and the count is that of the new attempt only.
        fake.SetReply({.Bytes = "SRP\r\n" + Row(1) + Row(2) + Row(3) + "SRE\r\n"});
        // The retry goes to the same entry, and the caption counts only the three rows of the new
        // attempt.
        QVERIFY(RunOnce(bed, fake) == entry);
        QCOMPARE(entry->Status, TEntryStatus::Done);
        QCOMPARE(entry->TabCaption, QByteArray("+abc(3)"));
    }

    // The dead fake does not answer pings, so the PING datagram it sends itself gives the core the
    // closed port as that server's search port. The first tick goes there, as the good server's
    // empty request list shows, and fails to connect. That marks the dead server unusable, sends
    // one "%DER:" to it and puts the entry back. The next tick uses the good server and sends no
    // second report.
    void RefusedConnectionMovesToAnotherServer()
    {
        const quint16 deadPort = ClosedPort();
        QVERIFY(deadPort != 0);

        TCoreTestbed bed;
        TFakeSearchServer dead;
        dead.AnswerPings = false; // it would tell its real search port
        dead.SendDatagram("%PING:" + QByteArray::number(deadPort), bed.UdpPort());
        QTRY_VERIFY(bed.Core->FindServer("127.0.0.1", dead.UdpPort()));
        TFakeSearchServer good;
        good.SetReply({.Bytes = "SRP\r\n" + Row(1) + "SRE\r\n"});
        QVERIFY(bed.Register(good));

        TSearchEntry *entry = RunOnce(bed, good);
        QVERIFY(entry);
        const TqxServer *deadRecord = bed.Core->FindServer("127.0.0.1", dead.UdpPort());
        QVERIFY(!deadRecord->Usable);
        QCOMPARE(deadRecord->Searching, nullptr);
        QTRY_COMPARE(dead.Datagrams().count("%DER:"), 1);
        QCOMPARE(entry->Status, TEntryStatus::Reserved);
        QCOMPARE(entry->ImageIndex, 1);
        QVERIFY(good.SearchRequests().isEmpty());

        QVERIFY(RunOnce(bed, good) == entry);
        QCOMPARE(entry->Status, TEntryStatus::Done);
        QCOMPARE(entry->TabCaption, QByteArray("+abc(1)"));
        QCOMPARE(dead.Datagrams().count("%DER:"), 1);
    }

    // Names are resolved for the connect and for the DER report alike.
    void NamedHostConnectFailures_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("reported");
        QTest::newRow("name of a closed port") << QByteArray("localhost") << true;
        // Asking a real resolver about a bogus name would make the test depend on the network.
        QTest::newRow("empty host") << QByteArray() << false;
    }
    // The server is added by host name with the closed port already set as its search port.
    // StartSearch starts the job without a timer tick. PendingLookups reaching 0 means the name
    // lookups are done, after which "%DER:" is sent only when the host resolved.
    void NamedHostConnectFailures()
    {
        QFETCH(QByteArray, host);
        QFETCH(bool, reported);
        const int deadPort = ClosedPort();
        QVERIFY(deadPort != 0);
        TCoreTestbed bed;
        TFakeSearchServer fake;
        TqxServer *named = bed.Core->AddServer(host, fake.UdpPort());
        named->HasSearchPort = true;
        named->SearchPort = deadPort;
        bed.Core->SetConnState(1);
        bed.Core->AddKeyword("+abc");
        QSignalSpy ended(bed.Core.get(), &TClientCore::SearchJobEnded);
        bed.Core->StartSearch(bed.Core->Keywords()->EntryAt(0));
        QVERIFY(ended.wait(10000));
        QVERIFY(!named->Usable);
        QCOMPARE(bed.Core->Keywords()->EntryAt(0)->Status, TEntryStatus::Reserved);
        QTRY_COMPARE(bed.Core->PendingLookups(), 0);
        QCOMPARE(fake.Datagrams(), reported ? QByteArrayList {"%DER:"} : QByteArrayList {});
    }

    // Shutdown stops every job at once: nothing they post is applied afterwards.
    void FormDestroyStopsRunningJobs()
    {
        QByteArray reply = "SRP\r\n";
        for (int i = 0; i < 20000; ++i)
            reply += Row(i);
        TClientSettings settings = TCoreTestbed::TestSettings();
        settings.ReadTimeoutMs = 600 * 1000;
        TCoreTestbed bed(settings);
        TFakeSearchServer streaming;
        streaming.SetReply({.Bytes = reply, .Close = false});
        TFakeSearchServer pausing;
        pausing.SetReply(Hold);
        QVERIFY(bed.Register(streaming));
        QVERIFY(bed.Register(pausing));
        bed.Core->SetConnState(1);
        bed.Core->AddKeyword("+first");
        bed.Core->AddKeyword("+second");
        bed.Core->SrchTimerTimer();
        bed.Core->StartSearch(bed.Core->Keywords()->EntryAt(0));
        QCOMPARE(bed.Core->SearchCount(), 2);
        TSearchEntry *first = bed.Core->Keywords()->EntryAt(1);
        QTRY_VERIFY(first->List->RowCount() > 0);
        QTRY_COMPARE(pausing.SearchRequests().size(), 1);

        QSignalSpy ended(bed.Core.get(), &TClientCore::SearchJobEnded);
        bed.Core->FormDestroy();
        const int rows = first->List->RowCount();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(first->List->RowCount(), rows);
        QCOMPARE(first->Status, TEntryStatus::Running);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(bed.Core->JobCount(), 0);
        QTRY_COMPARE(streaming.OpenConnections() + pausing.OpenConnections(), 0);
    }

    // The four servers alternate between sending nothing and sending only the acknowledgement, so
    // the jobs are stopped at different points. Long pauses and timeouts keep them running until
    // the testbed, and with it the core, is destroyed, which must close every connection.
    void DestroyingTheCoreWhileJobsRun()
    {
        TClientSettings settings = TCoreTestbed::TestSettings();
        settings.SearchPauseMs = 600 * 1000;
        settings.ReadTimeoutMs = 600 * 1000;
        auto bed = std::make_unique<TCoreTestbed>(settings);
        std::vector<std::unique_ptr<TFakeSearchServer>> fakes;
        for (int i = 0; i < 4; ++i) {
            fakes.push_back(std::make_unique<TFakeSearchServer>());
            fakes.back()->SetReply(
                i % 2 ? Hold : TFakeSearchServer::TReply {.Bytes = {}, .Close = false});
            QVERIFY(bed->Register(*fakes.back()));
        }
        bed->Core->SetConnState(1);
        for (int i = 0; i < 4; ++i) {
            bed->Core->AddKeyword("+job" + QByteArray::number(i));
            bed->Core->StartSearch(bed->Core->Keywords()->EntryAt(0));
        }
        QCOMPARE(bed->Core->SearchCount(), 4);
        for (auto &fake : fakes)
            QTRY_COMPARE(fake->SearchRequests().size(), 1);
        bed.reset();
        for (auto &fake : fakes)
            QTRY_COMPARE(fake->OpenConnections(), 0);
    }

    // The whole road: bootstrap, PING/PONG, a queued keyword, the timer, the result tab.
    void EndToEnd()
    {
        TFakeSearchServer search;
        search.SetReply({.Bytes = "SRP\r\n" + Row(1) + Row(2) + Row(3) + "SRE\r\n"});
        TFakeHttpServer http;
        http.SetResponse({.Body = "prog_id={5A3C9E71-2B4D-4F86-9D1E-7C0B3A6F2E58}\r\nprog_ver=1.3."
                                  "0.0\r\nserver_num=1\r\n"
                                  "s1=127.0.0.1:"
                + QByteArray::number(search.UdpPort()) + "\r\n"});
        TClientSettings settings = TCoreTestbed::TestSettings();
        settings.ConfigHost = http.HostPort();
        settings.IsOnline = [] { return true; };
        settings.TickIntervalMs = 20;
        TCoreTestbed bed(settings);
        QSignalSpy ended(bed.Core.get(), &TClientCore::SearchJobEnded);

        bed.Core->FormShow();
        QTRY_COMPARE(bed.Core->ConnState(), 1);
        bed.Core->AddKeyword("*photo");
        QVERIFY(ended.wait(10000));
        TSearchEntry *entry = bed.Core->Keywords()->EntryAt(0);
        QCOMPARE(entry->Status, TEntryStatus::Done);
        QCOMPARE(entry->TabCaption, QByteArray("*photo(3)"));
        QCOMPARE(search.SearchRequests(), QByteArrayList {"SCR:*photo\r\n"});
        QCOMPARE(bed.View.Tabs, QList<TSearchEntry *> {entry});
    }
};

QTEST_GUILESS_MAIN(tst_TQXDown_Thread)
#include "tst_TQXDown_Thread.moc"
