/*
 * Qt Test cases for TClientCore's connection state and server registry: the FormCreate, FormShow
 * and FormDestroy lifecycle, the status texts each state code writes, and how AddServer and
 * RemoveServer treat records. Panel 1 shows either the connection word or an "N connected" count,
 * and panel 2 shows the state message. The testbed's settings are offline, so every bootstrap
 * fetch ends in state -99 once BootstrapApplied is emitted, and tests wait on that signal before
 * checking the result.
 */
#include "fakes/TCoreTestbed.h"

#include "client/core/TClientCore.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TqxServer.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

class tst_TClientCore_Registry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends QStandardPaths locations to test directories, so these tests never use the
    // user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The constructor leaves state 0 and writes no status text; only FormCreate enters -1 and
    // shows the initialising message, with all counters zeroed, no servers and the timer stopped.
    void FormCreateStartsInitialising()
    {
        TFakeClientView view;
        TClientCore core(TCoreTestbed::TestSettings(), view);
        QCOMPARE(core.ConnState(), 0);
        QVERIFY(view.StatusHistory[1].isEmpty());

        core.FormCreate();
        QCOMPARE(core.ConnState(), -1);
        QCOMPARE(view.StatusHistory[1], QStringList {"Disconnected"});
        QCOMPARE(view.StatusHistory[2], QStringList {"초기화중입니다."});
        QCOMPARE(core.ServerCursor(), -1);
        QCOMPARE(core.SearchCount(), 0);
        QCOMPARE(core.FetchCount(), 0);
        QCOMPARE(core.TickParity(), 0);
        QVERIFY(core.Servers().empty());
        QVERIFY(!core.SrchTimer().isActive());
    }

    // Codes -99, 0 and 1 each write their own pair of panel texts, and only 1 leaves the search
    // timer running.
    void SetConnStateTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("panel1");
        QTest::addColumn<QString>("panel2");
        QTest::addColumn<bool>("timer");
        QTest::newRow("failed") << -99 << QStringLiteral("Disconnected")
                                << QStringLiteral("초기화에 실패했습니다.") << false;
        QTest::newRow("no server")
            << 0 << QStringLiteral("Disconnected")
            << QStringLiteral("서버가 중단되었거나, 통신 오류가 발생했습니다.") << false;
        QTest::newRow("connected")
            << 1 << QStringLiteral("Connected") << QStringLiteral("서버에 연결되었습니다.") << true;
    }
    void SetConnStateTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, panel1);
        QFETCH(QString, panel2);
        QFETCH(bool, timer);
        TCoreTestbed bed;
        bed.Core->SetConnState(code);
        QCOMPARE(bed.Core->ConnState(), code);
        QCOMPARE(bed.View.StatusText(1), panel1);
        QCOMPARE(bed.View.StatusText(2), panel2);
        QCOMPARE(bed.Core->SrchTimer().isActive(), timer);
    }

    // Setting the code it already has writes neither panel and does not restart the stopped timer,
    // so panel 1 keeps the server count that AddServer wrote.
    void SetConnStateSameCodeWritesNothing()
    {
        TCoreTestbed bed;
        bed.Core->SetConnState(1);
        bed.Core->AddServer("10.0.0.1", 7000);
        bed.Core->SrchTimer().stop();
        const int panel1Writes = int(bed.View.StatusHistory[1].size());
        const int panel2Writes = int(bed.View.StatusHistory[2].size());

        bed.Core->SetConnState(1);
        QCOMPARE(bed.View.StatusHistory[1].size(), panel1Writes);
        QCOMPARE(bed.View.StatusHistory[2].size(), panel2Writes);
        QCOMPARE(bed.View.StatusText(1), QStringLiteral("1 connected"));
        QVERIFY(!bed.Core->SrchTimer().isActive());
    }

    // Servers are identified by the exact host string and port: letter case counts, and a name is
    // not resolved to compare it with an address.
    void AddServerIdentity_data()
    {
        QTest::addColumn<QByteArray>("host2");
        QTest::addColumn<int>("port2");
        QTest::addColumn<int>("records");
        QTest::newRow("same pair") << QByteArray("Search.example") << 7000 << 1;
        QTest::newRow("other port") << QByteArray("Search.example") << 7001 << 2;
        QTest::newRow("letter case") << QByteArray("search.example") << 7000 << 2;
        QTest::newRow("address of the name") << QByteArray("127.0.0.1") << 7000 << 2;
    }
    void AddServerIdentity()
    {
        QFETCH(QByteArray, host2);
        QFETCH(int, port2);
        QFETCH(int, records);
        TCoreTestbed bed;
        TqxServer *first = bed.Core->AddServer("Search.example", 7000);
        TqxServer *second = bed.Core->AddServer(host2, port2);
        QCOMPARE(int(bed.Core->Servers().size()), records);
        QCOMPARE(first == second, records == 1);
        QCOMPARE(bed.Core->FindServer(host2, port2), second);
        // Every AddServer call rewrites the count after the first entry in panel 1, even when it
        // returns an existing record, so "same pair" shows "1 connected" twice.
        QCOMPARE(bed.View.StatusHistory[1].mid(1),
            (QStringList {"1 connected", QString::number(records) + " connected"}));
    }

    // Adding an existing pair again returns the same record and resets only MissedPings; Usable,
    // the search port and Searching stay as they were.
    void AddServerAgainKeepsTheRecord()
    {
        TCoreTestbed bed;
        TqxServer *server = bed.Core->AddServer("10.0.0.5", 6900);
        QCOMPARE(server->Usable, true);
        QCOMPARE(server->HasSearchPort, false);
        QCOMPARE(server->MissedPings, 0);
        QCOMPARE(server->Searching, nullptr);

        server->Usable = false;
        server->HasSearchPort = true;
        server->SearchPort = 7100;
        server->MissedPings = 3;
        // The entry only marks the record as busy; it is declared after bed, so it is destroyed
        // first, which is why Searching is cleared before the test returns.
        TSearchEntry busyWith;
        TSearchEntry *marker = &busyWith;
        server->Searching = marker;

        QCOMPARE(bed.Core->AddServer("10.0.0.5", 6900), server);
        QCOMPARE(server->MissedPings, 0);
        QCOMPARE(server->Usable, false);
        QCOMPARE(server->HasSearchPort, true);
        QCOMPARE(server->SearchPort, 7100);
        QCOMPARE(server->Searching, marker);
        QCOMPARE(bed.View.StatusText(1), QStringLiteral("1 connected"));
        server->Searching = nullptr;
    }

    // A record with a running search is not removed, and panel 1 is not rewritten.
    void RemoveServerBusyIsRefused()
    {
        TCoreTestbed bed;
        bed.Core->SetConnState(1);
        TqxServer *server = bed.Core->AddServer("10.0.0.5", 6900);
        TSearchEntry busyWith;
        TSearchEntry *marker = &busyWith;
        server->Searching = marker;
        const int writes = int(bed.View.StatusHistory[1].size());
        bed.Core->RemoveServer(server);
        QCOMPARE(bed.Core->Servers().size(), size_t(1));
        QCOMPARE(bed.View.StatusHistory[1].size(), writes);
        server->Searching = nullptr;
    }

    // Dropping the last server fetches again while fewer than four fetches
    // have begun and the state is not -1.
    void RemoveLastServerRebootstraps_data()
    {
        QTest::addColumn<int>("fetchesBefore");
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("first loss") << 1 << 1 << true;
        QTest::newRow("third fetch begun") << 3 << 1 << true;
        QTest::newRow("four fetches begun") << 4 << 1 << false;
        QTest::newRow("while initialising") << 1 << -1 << false;
        QTest::newRow("after a failure") << 1 << -99 << true;
    }
    void RemoveLastServerRebootstraps()
    {
        QFETCH(int, fetchesBefore);
        QFETCH(int, stateBefore);
        QFETCH(bool, fetches);
        TCoreTestbed bed; // off line: every fetch ends at once in -99
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
        for (int i = 0; i < fetchesBefore; ++i) {
            // Each call begins one fetch, and waiting for BootstrapApplied lets it end in -99
            // before the next one, so FetchCount equals fetchesBefore.
            bed.Core->InitConnection();
            QVERIFY(applied.wait(5000));
        }
        // Cleared so that only the failure message of a new fetch is checked.
        bed.View.Messages.clear();
        bed.Core->SetConnState(stateBefore);
        TqxServer *server = bed.Core->AddServer("10.0.0.5", 6900);
        // Cleared after AddServer so the histories hold only what RemoveServer writes.
        bed.View.StatusHistory[1].clear();
        bed.View.StatusHistory[2].clear();

        bed.Core->RemoveServer(server);
        QVERIFY(bed.Core->Servers().empty());
        if (!fetches) {
            QCOMPARE(bed.View.StatusHistory[1], QStringList {"0 connected"});
            QCOMPARE(bed.Core->FetchCount(), fetchesBefore);
            QCOMPARE(bed.Core->ConnState(), stateBefore);
            return;
        }
        // A new fetch writes the zero count first, then the texts of entering state -1.
        QCOMPARE(bed.View.StatusHistory[1], (QStringList {"0 connected", "Disconnected"}));
        QCOMPARE(bed.View.StatusHistory[2], QStringList {"초기화중입니다."});
        QCOMPARE(bed.Core->FetchCount(), fetchesBefore + 1);
        QCOMPARE(bed.Core->ConnState(), -1);
        // The offline fetch ends in -99 and shows its failure message once.
        QVERIFY(applied.wait(5000));
        QCOMPARE(bed.Core->ConnState(), -99);
        QCOMPARE(bed.View.Messages, QStringList {"초기화에 실패했습니다."});
    }

    void FormShowFetchesOnce()
    {
        TClientSettings settings = TCoreTestbed::TestSettings();
        int asked = 0;
        // Counts how often the core asks whether it is online, which happens once per fetch that
        // begins.
        settings.IsOnline = [&asked] {
            ++asked;
            return false;
        };
        TCoreTestbed bed(settings);
        QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
        // Only the first FormShow begins a fetch: the second comes while it is pending and the
        // third after it is applied, and neither starts another.
        bed.Core->FormShow();
        QCOMPARE(bed.Core->FetchCount(), 1);
        QCOMPARE(bed.Core->ConnState(), -1); // until the answer is applied
        bed.Core->FormShow();
        QVERIFY(applied.wait(5000));
        bed.Core->FormShow();
        QCOMPARE(bed.Core->FetchCount(), 1);
        QCOMPARE(asked, 1);
        QCOMPARE(bed.Core->ConnState(), -99);
    }

    void FormDestroyUntickesAndFreesTheRegistry()
    {
        TCoreTestbed bed;
        bed.View.Preview = true;
        bed.Core->SetConnState(1);
        bed.Core->AddServer("10.0.0.1", 1);
        // FormDestroy clears Preview, frees every server record and stops the timer.
        bed.Core->FormDestroy();
        QVERIFY(!bed.View.Preview);
        QVERIFY(bed.Core->Servers().empty());
        QVERIFY(!bed.Core->SrchTimer().isActive());
    }
};

QTEST_GUILESS_MAIN(tst_TClientCore_Registry)
#include "tst_TClientCore_Registry.moc"
