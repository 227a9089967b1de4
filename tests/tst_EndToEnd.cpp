// The client's logic against the real local service on loopback: bootstrap
// from the configuration page, liveness over the control port, and a search
// that ends "완료" with rows.

#include "fakes/TCoreTestbed.h"

#include "client/core/TKeywordModel.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TqxServer.h"
#include "service/TService.h"

#include "RaponbotBuildSettings.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class tst_EndToEnd final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void search_data();
    void search();

private:
    QTemporaryDir FDir;
};

void tst_EndToEnd::initTestCase()
{
    // Test mode sends QStandardPaths locations to test-only folders, so the run stays out of the
    // real user folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(FDir.isValid());
}

void tst_EndToEnd::search_data()
{
    QTest::addColumn<QString>("entry");

    QTest::newRow("or, Korean and Latin") << QStringLiteral("+영화 movie");
    QTest::newRow("and") << QStringLiteral("*music 음악");
}

void tst_EndToEnd::search()
{
    QFETCH(QString, entry);
    TServiceOptions options;
    // Each port setting is 0; the HTTP port in use is read back from the service below to build
    // ConfigHost.
    options.HttpPort = 0;
    options.UdpBase = 0;
    options.TcpBase = 0;
    options.DataDir = FDir.path();
    options.CatalogueSize = 3000;
    options.MaxRows = 60;
    TService service(options);
    QString error;
    QVERIFY2(service.Start(error), qPrintable(error));

    TClientSettings settings = TCoreTestbed::TestSettings();
    settings.ConfigHost = "127.0.0.1:" + QByteArray::number(service.HttpPort());
    settings.ProductId = RAPONBOT_PRODUCT_ID;
    settings.IsOnline = [] { return true; };
    TCoreTestbed bed(settings);

    // The spy exists before FormShow, so a BootstrapApplied emitted during that call is still
    // caught.
    QSignalSpy applied(bed.Core.get(), &TClientCore::BootstrapApplied);
    bed.Core->FormShow();
    QVERIFY(applied.wait(10000));
    // Bootstrap must leave ConnState at 1 with three servers taken from the page.
    QCOMPARE(bed.Core->ConnState(), 1);
    QCOMPARE(int(bed.Core->Servers().size()), 3);

    // The client pings at every second tick; the nodes answer with their search port.
    const auto allKnown = [&] {
        return std::all_of(bed.Core->Servers().begin(), bed.Core->Servers().end(),
                           [](const std::unique_ptr<TqxServer> &server) { return server->HasSearchPort; });
    };
    // At most four ticks are tried, and each waits up to 2 s for every server to report its search
    // port.
    for (int tick = 0; tick < 4 && !allKnown(); ++tick) {
        bed.Core->SrchTimerTimer();
        (void)QTest::qWaitFor(allKnown, 2000);
    }
    QVERIFY(allKnown());
    QTRY_VERIFY(bed.View.StatusHistory[2].join(QLatin1Char('\n')).contains(QStringLiteral("검색 서버")));

    // AddKeyword and FindCaption both take the CP949 bytes of the entry, so the same bytes find
    // the finished job.
    const QByteArray text = QStringEncoder("CP949").encode(entry);
    // The spy is set up before the keyword is added and the tick runs, so an early SearchJobEnded
    // is not lost.
    QSignalSpy ended(bed.Core.get(), &TClientCore::SearchJobEnded);
    bed.Core->AddKeyword(text);
    bed.Core->SrchTimerTimer();
    QVERIFY(ended.wait(10000));
    const TSearchEntry *done = bed.Core->Keywords()->EntryAt(bed.Core->Keywords()->FindCaption(text));
    QVERIFY(done);
    QCOMPARE(done->Status, TEntryStatus::Done);
    QCOMPARE(done->ImageIndex, 0);
    QVERIFY(done->TabCaption.startsWith(text + '('));
    // The caption has the form text(N): mid skips the text and "(", and chopped drops ")". For
    // example, "abc(12)" gives 12.
    const int rows = done->TabCaption.mid(text.size() + 1).chopped(1).toInt();
    QVERIFY2(rows > 0 && rows <= options.MaxRows, done->TabCaption.constData());
}

QTEST_GUILESS_MAIN(tst_EndToEnd)
#include "tst_EndToEnd.moc"
