/*
 * Qt Test cases for how TClientCore queues keywords: adding, finding, selecting and deleting
 * search entries, and how the search timer hands reserved entries to registered servers. Each test
 * builds a fresh TCoreTestbed, whose fake view records tabs, the active tab, the selected row and
 * the status panel texts. Tests drive the core by calling its timer and button handlers directly
 * instead of waiting for real events. Queue tests register fake servers through MakePool, step one
 * timer tick at a time with Tick, and end jobs by sending "SRE" and waiting for SearchJobEnded.
 */
#include "fakes/TCoreTestbed.h"
#include "fakes/TFakeSearchServer.h"

#include "client/core/Cp949Text.h"
#include "client/core/TClientCore.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TqxServer.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Acknowledges a search with SRP and leaves the connection open, so a job started on that server
// stays Running until the test sends SRE itself.
const TFakeSearchServer::TReply Hold {.Bytes = "SRP\r\n", .Close = false};
}

class tst_TClientCore_Queue final : public QObject
{
    Q_OBJECT

    // Servers that acknowledge and then hold the connection, so jobs stay running.
    struct TPool
    {
        // Owns the fakes; unique_ptr keeps each fake at a fixed address while the vector grows,
        // because Register receives a reference to it.
        std::vector<std::unique_ptr<TFakeSearchServer>> Fakes;
        // Same order as Fakes, so index i pairs each fake with the core's record for it.
        std::vector<TqxServer *> Records;
    };
    // Stops at the first registration that yields no record and returns false, leaving the pool
    // partly filled; callers wrap it in QVERIFY so the test ends there.
    static bool MakePool(TCoreTestbed &bed, TPool &pool, int count)
    {
        for (int i = 0; i < count; ++i) {
            pool.Fakes.push_back(std::make_unique<TFakeSearchServer>());
            pool.Fakes.back()->SetReply(Hold);
            TqxServer *record = bed.Register(*pool.Fakes.back());
            if (!record)
                return false;
            pool.Records.push_back(record);
        }
        // State 1 is the connected state, which also starts the search timer (see
        // SetConnStateTexts).
        bed.Core->SetConnState(1);
        return true;
    }

    // One tick, then the pool's answers to its PING, as between real ticks.
    static bool Tick(TCoreTestbed &bed, const TPool &pool)
    {
        // Calling the handler directly lets a test count ticks exactly. Only ticks that send a
        // PING raise MissedPings, so on the other ticks the wait below succeeds at once; it
        // returns false if the fakes have not answered before qWaitFor's default timeout.
        bed.Core->SrchTimerTimer();
        return QTest::qWaitFor([&] {
            return std::all_of(pool.Records.begin(), pool.Records.end(),
                [](const TqxServer *record) { return record->MissedPings == 0; });
        });
    }

    // FindCaption matches captions ignoring letter case, so a lowercase caption may resolve to an
    // entry whose text differs only in case.
    static TSearchEntry *Entry(TCoreTestbed &bed, const QByteArray &text)
    {
        return bed.Core->Keywords()->EntryAt(bed.Core->Keywords()->FindCaption(text));
    }

private Q_SLOTS:
    // A new entry goes to row 0 with the status text "예약" and image 1, its tab is appended last
    // and made active, and panel 2 reports the addition; QAbstractItemModelTester checks that the
    // model's change signals stay consistent throughout.
    void AddKeywordQueuesAtTheTop()
    {
        TCoreTestbed bed;
        QAbstractItemModelTester tester(bed.Core->Keywords());
        bed.Core->SetConnState(1);
        // Stopped on purpose, so the check at the end shows that AddKeyword starts the timer
        // again.
        bed.Core->SrchTimer().stop();
        bed.Core->AddKeyword("+old");
        bed.Core->AddKeyword(ToCp949(u"*새 검색"));

        TKeywordModel *keywords = bed.Core->Keywords();
        QCOMPARE(keywords->Count(), 2);
        TSearchEntry *top = keywords->EntryAt(0);
        QCOMPARE(keywords->data(keywords->index(0, 0), Qt::DisplayRole).toString(),
            QStringLiteral("*새 검색"));
        QCOMPARE(keywords->data(keywords->index(0, 1), Qt::DisplayRole).toString(),
            QStringLiteral("예약"));
        QCOMPARE(top->TabCaption, top->Text);
        QCOMPARE(top->ImageIndex, 1);
        QCOMPARE(bed.View.Tabs.size(), 2);
        QCOMPARE(bed.View.Tabs.last(), top);
        QCOMPARE(bed.View.Active, 1);
        QCOMPARE(bed.View.StatusText(2), QStringLiteral("\"*새 검색\" 검색어 추가"));
        QVERIFY(bed.Core->SrchTimer().isActive());
    }

    // The second keyword added takes row 0, so "*사진ZIP" is row 0 and "+Photo" is row 1; letter
    // case is ignored, but the leading prefix and the full length must match, so "+photos" and
    // "*photo" find nothing.
    void FindCaptionIgnoresLetterCase_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("row");
        QTest::newRow("same") << QStringLiteral("+Photo") << 1;
        QTest::newRow("other case") << QStringLiteral("+pHOTO") << 1;
        QTest::newRow("other prefix") << QStringLiteral("*photo") << -1;
        QTest::newRow("hangul") << QStringLiteral("*사진Zip") << 0;
        QTest::newRow("hangul other case") << QStringLiteral("*사진zIP") << 0;
        QTest::newRow("longer") << QStringLiteral("+photos") << -1;
    }
    void FindCaptionIgnoresLetterCase()
    {
        QFETCH(QString, wanted);
        QFETCH(int, row);
        TCoreTestbed bed;
        bed.Core->AddKeyword("+Photo");
        bed.Core->AddKeyword(ToCp949(u"*사진ZIP"));
        // Both the stored text and the search key go through CP949 bytes, so the Hangul part is
        // compared byte for byte.
        QCOMPARE(bed.Core->Keywords()->FindCaption(ToCp949(wanted)), row);
    }

    // Three holding servers and four keywords: each tick starts at most one job, on the next
    // server in turn, so ticks 0, 1 and 2 leave the cursor at 0, 1 and 2 and give the first three
    // keywords, in the order they were added, to servers 0, 1 and 2.
    void RoundRobinOnePerTick()
    {
        TCoreTestbed bed;
        TPool pool;
        QVERIFY(MakePool(bed, pool, 3));
        for (const char *text : {"+first", "+second", "+third", "+fourth"})
            bed.Core->AddKeyword(text);

        for (int tick = 0; tick < 3; ++tick) {
            QVERIFY(Tick(bed, pool));
            QCOMPARE(bed.Core->SearchCount(), tick + 1);
            QCOMPARE(bed.Core->ServerCursor(), tick);
        }
        const QByteArrayList expected {"+first", "+second", "+third"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pool.Records[size_t(i)]->Searching, Entry(bed, expected[i]));
            QCOMPARE(Entry(bed, expected[i])->Status, TEntryStatus::Running);
            // Each started job reaches its server as a single "SCR:<text>\r\n" request.
            QTRY_COMPARE(pool.Fakes[size_t(i)]->SearchRequests(),
                QByteArrayList {"SCR:" + expected[i] + "\r\n"});
        }
        QCOMPARE(Entry(bed, "+fourth")->Status, TEntryStatus::Reserved);

        // All busy: the cursor goes round once and nothing starts.
        QVERIFY(Tick(bed, pool));
        // With every server busy, the fourth tick starts nothing.
        QCOMPARE(bed.Core->SearchCount(), 3);
        // After a full lap over the three servers the cursor stops back at 2, where it started.
        QCOMPARE(bed.Core->ServerCursor(), 2);

        QSignalSpy ended(bed.Core.get(), &TClientCore::SearchJobEnded);
        // Ending the job on server 0 frees its record, so the next tick moves the cursor from 2
        // round to 0 and gives "+fourth" to that server.
        pool.Fakes[0]->SendToAll("SRE\r\n");
        QVERIFY(ended.wait(5000));
        QVERIFY(Tick(bed, pool));
        QCOMPARE(pool.Records[0]->Searching, Entry(bed, "+fourth"));
    }

    // Five idle servers and five keywords, but six ticks start only four jobs, so four is the cap
    // on concurrent searches; the fifth entry stays Reserved and server 4 stays idle until a job
    // ends and SearchCount drops back to 3.
    void AtMostFourJobs()
    {
        TCoreTestbed bed;
        TPool pool;
        QVERIFY(MakePool(bed, pool, 5));
        for (int i = 0; i < 5; ++i)
            bed.Core->AddKeyword("+entry" + QByteArray::number(i));
        for (int tick = 0; tick < 6; ++tick)
            QVERIFY(Tick(bed, pool));
        QCOMPARE(bed.Core->SearchCount(), 4);
        QCOMPARE(bed.Core->JobCount(), 4);
        QCOMPARE(Entry(bed, "+entry4")->Status, TEntryStatus::Reserved);
        QVERIFY(!pool.Records[4]->Searching);

        QSignalSpy ended(bed.Core.get(), &TClientCore::SearchJobEnded);
        pool.Fakes[1]->SendToAll("SRE\r\n");
        QVERIFY(ended.wait(5000));
        QCOMPARE(bed.Core->SearchCount(), 3);
        QVERIFY(Tick(bed, pool));
        QCOMPARE(pool.Records[4]->Searching, Entry(bed, "+entry4"));
        QCOMPARE(bed.Core->SearchCount(), 4);
    }

    // One missed ping still leaves a server eligible, but two do not; 99 is the count that an SDD
    // or END datagram sets (see the UDP tests); a failed connect clears Usable, and a server
    // without a known search port is skipped.
    void IneligibleServers_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("starts");
        QTest::newRow("eligible") << "" << true;
        QTest::newRow("missed one ping") << "missed1" << true;
        QTest::newRow("missed two pings") << "missed2" << false;
        QTest::newRow("announced its end") << "end" << false;
        QTest::newRow("connect failed once") << "unusable" << false;
        QTest::newRow("no search port yet") << "noport" << false;
    }
    void IneligibleServers()
    {
        QFETCH(QString, what);
        QFETCH(bool, starts);
        TCoreTestbed bed;
        TPool pool;
        QVERIFY(MakePool(bed, pool, 1));
        TqxServer *server = pool.Records[0];
        if (what == "missed1")
            server->MissedPings = 1;
        if (what == "missed2")
            server->MissedPings = 2;
        if (what == "end")
            server->MissedPings = 99;
        if (what == "unusable")
            server->Usable = false;
        if (what == "noport")
            server->HasSearchPort = false;
        bed.Core->AddKeyword("+abc");
        // StartSearch is called directly rather than through a tick, so only the server's
        // eligibility decides whether the job starts.
        bed.Core->StartSearch(Entry(bed, "+abc"));
        QCOMPARE(bed.Core->SearchCount(), starts ? 1 : 0);
        QCOMPARE(
            Entry(bed, "+abc")->Status, starts ? TEntryStatus::Running : TEntryStatus::Reserved);
    }

    // Only state 1 does work. Each tick there flips the parity, and a PING goes out on each tick
    // that sets it to 1, so ticks 1 and 3 send pings 1 and 2 and tick 2 sends none.
    void TickParityAndState()
    {
        TCoreTestbed bed;
        TFakeSearchServer peer;
        QVERIFY(bed.Register(peer));
        // Counts the PINGs the peer has received, whether or not it answered them.
        const auto pings = [&] { return peer.Datagrams().count("%PING:"); };

        bed.Core->SrchTimerTimer(); // state -1: nothing
        QCOMPARE(bed.Core->TickParity(), 0);
        QVERIFY(!bed.Core->SrchTimer().isActive());

        bed.Core->SetConnState(1);
        QVERIFY(bed.Core->SrchTimer().isActive());
        bed.Core->SrchTimerTimer();
        QCOMPARE(bed.Core->TickParity(), 1);
        QTRY_COMPARE(pings(), 1);
        QVERIFY(bed.Core->SrchTimer().isActive());
        bed.Core->SrchTimerTimer();
        QCOMPARE(bed.Core->TickParity(), 0);
        bed.Core->SrchTimerTimer();
        QTRY_COMPARE(pings(), 2);

        // A stopped timer keeps its parity; states 0 and -99 do no work at all.
        for (int state : {0, -99}) {
            // Entering state 0 or -99 stops the timer, and start() runs it again, so the check
            // below shows that the tick itself stops it while leaving the parity at 1.
            bed.Core->SetConnState(state);
            bed.Core->SrchTimer().start();
            bed.Core->SrchTimerTimer();
            QVERIFY(!bed.Core->SrchTimer().isActive());
            QCOMPARE(bed.Core->TickParity(), 1);
        }
        bed.Core->SetConnState(1);
        bed.Core->SrchTimerTimer();
        QCOMPARE(bed.Core->TickParity(), 0);
        QCOMPARE(peer.Datagrams().count("%PING:"), 2);
    }

    void TheTimerTicksByItself()
    {
        TClientSettings settings = TCoreTestbed::TestSettings();
        // A 5 ms interval lets the real QTimer flip the parity twice well within QTRY's default
        // timeout.
        settings.TickIntervalMs = 5;
        TCoreTestbed bed(settings);
        bed.Core->SetConnState(1);
        QTRY_VERIFY(bed.Core->TickParity() == 1);
        QTRY_VERIFY(bed.Core->TickParity() == 0);
        QVERIFY(bed.Core->SrchTimer().isActive());
    }

    // Deleting the entry of tab `remove` (selected first) with `count` tabs.
    void DeleteSelected_data()
    {
        // The expected active tab after a deletion is the left neighbour of the removed one: 0
        // when the first tab goes, and -1 when no tab is left.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("remove");
        QTest::addColumn<int>("active");
        QTest::newRow("fourth of five") << 5 << 3 << 2;
        QTest::newRow("first of three") << 3 << 0 << 0;
        QTest::newRow("last of three") << 3 << 2 << 1;
        QTest::newRow("only one") << 1 << 0 << -1;
    }
    void DeleteSelected()
    {
        QFETCH(int, count);
        QFETCH(int, remove);
        QFETCH(int, active);
        TCoreTestbed bed;
        for (int i = 0; i < count; ++i)
            bed.Core->AddKeyword("+tab" + QByteArray::number(i));
        // Tabs follow the order in which keywords were added, while rows put the newest first, so
        // the test maps the tab to its row with RowOf.
        TSearchEntry *doomed = bed.View.Tabs.at(remove);
        bed.View.SelectKeywordRow(bed.Core->Keywords()->RowOf(doomed));
        QCOMPARE(bed.View.Active, remove);

        // ToolButton6Click deletes the entry in the selected row.
        bed.Core->ToolButton6Click();
        QCOMPARE(bed.Core->Keywords()->Count(), count - 1);
        QCOMPARE(bed.View.Tabs.size(), count - 1);
        QVERIFY(!bed.View.Tabs.contains(doomed));
        QCOMPARE(bed.View.Active, active);
        QCOMPARE(bed.View.StatusText(2), "\"+tab" + QString::number(remove) + "\" 삭제");
    }

    // Deletion is refused both with no selected row and for a running entry: nothing is removed
    // and panel 2 is not written.
    void DeleteRefusals()
    {
        TCoreTestbed bed;
        TPool pool;
        QVERIFY(MakePool(bed, pool, 1));
        bed.Core->AddKeyword("+running");
        bed.Core->SrchTimerTimer();
        QCOMPARE(bed.Core->SearchCount(), 1);
        bed.Core->AddKeyword("+queued");
        // Panel 2's write count is taken after setup, so the comparison below proves that both
        // refusals wrote nothing.
        const qsizetype writes = bed.View.StatusHistory[2].size();

        bed.View.Selected = -1;
        bed.Core->ToolButton6Click();
        bed.View.SelectKeywordRow(bed.Core->Keywords()->FindCaption("+running"));
        bed.Core->ToolButton6Click();
        QCOMPARE(bed.Core->Keywords()->Count(), 2);
        QCOMPARE(bed.View.Tabs.size(), 2);
        QCOMPARE(bed.View.StatusHistory[2].size(), writes);

        // Closing the running entry's active tab only selects its row.
        bed.View.Selected = -1;
        bed.View.Active = 0;
        bed.Core->N3Click();
        QCOMPARE(bed.View.Selected, bed.Core->Keywords()->FindCaption("+running"));
        QCOMPARE(bed.Core->Keywords()->Count(), 2);
    }

    // N3Click closes the entry of the active tab, not of the selected row: the selected row 0 is
    // "+c3", but the active tab 1, "+b2", is the one removed, and tab 0 becomes active.
    void CloseActiveTab()
    {
        TCoreTestbed bed;
        bed.Core->N3Click(); // no tab: nothing
        QCOMPARE(bed.View.Selected, -1);
        for (const char *text : {"+a1", "+b2", "+c3"})
            bed.Core->AddKeyword(text);
        bed.View.SelectKeywordRow(0);
        bed.View.Active = 1;
        bed.Core->N3Click();
        QCOMPARE(bed.Core->Keywords()->FindCaption("+b2"), -1);
        QCOMPARE(bed.View.Tabs.size(), 2);
        QCOMPARE(bed.View.Active, 0);
    }

    // ToolButton9Click removes the Done and Reserved entries and keeps only the running one; panel
    // 2 ends with the deletion of "+queued".
    void CloseAllLeavesTheRunningOne()
    {
        TCoreTestbed bed;
        TFakeSearchServer fake;
        // SRP and SRE in one reply, so the first job ends as soon as it starts and its entry
        // becomes Done.
        fake.SetReply({.Bytes = "SRP\r\nSRE\r\n"});
        QVERIFY(bed.Register(fake));
        bed.Core->SetConnState(1);
        QSignalSpy ended(bed.Core.get(), &TClientCore::SearchJobEnded);
        bed.Core->AddKeyword("+finished");
        bed.Core->SrchTimerTimer();
        QVERIFY(ended.wait(5000));
        // From here on the fake holds the connection, so the next job stays Running.
        fake.SetReply(Hold);
        bed.Core->AddKeyword("+running");
        bed.Core->SrchTimerTimer();
        bed.Core->AddKeyword("+queued");
        QCOMPARE(Entry(bed, "+finished")->Status, TEntryStatus::Done);
        QCOMPARE(Entry(bed, "+running")->Status, TEntryStatus::Running);

        bed.Core->ToolButton9Click();
        QCOMPARE(bed.Core->Keywords()->Count(), 1);
        QCOMPARE(bed.Core->Keywords()->EntryAt(0)->Text, QByteArray("+running"));
        QCOMPARE(bed.View.Tabs, QList<TSearchEntry *> {Entry(bed, "+running")});
        QCOMPARE(bed.View.StatusText(2), QStringLiteral("\"+queued\" 삭제"));
    }

    // Rows run opposite to tabs: row 2 is "+a1", which is tab 0, and row 1 is tab 1. Either value
    // of the second argument activates the row's tab, and row -1 leaves the active tab unchanged.
    void SelectionActivatesTheTab()
    {
        TCoreTestbed bed;
        for (const char *text : {"+a1", "+b2", "+c3"})
            bed.Core->AddKeyword(text);
        bed.Core->kListSelectItem(2, true);
        QCOMPARE(bed.View.Active, 0);
        bed.Core->kListSelectItem(1, false);
        QCOMPARE(bed.View.Active, 1);
        bed.Core->kListSelectItem(-1, false);
        QCOMPARE(bed.View.Active, 1);
    }
};

// Runs under a QCoreApplication with no widgets; the testbed's fake view stands in for the form.
QTEST_GUILESS_MAIN(tst_TClientCore_Queue)
#include "tst_TClientCore_Queue.moc"
