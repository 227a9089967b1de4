// The demo catalogue: generation, the catalogue file's life cycle, and the
// generated preview pictures.

#include "service/PreviewImage.h"
#include "service/TCatalogue.h"
#include "service/TCatalogueReader.h"
#include "service/TDemoCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Each slot builds its own catalogue objects; only the temporary folder is shared, and the slots
// that write files give theirs distinct names under it.
class tst_ServiceCatalogue final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoIsDeterministic();
    void demoRowsAreWellFormed();
    void builtOnceAndRebuiltForAnotherSize();
    void unusableFolderIsReported();
    void memberFiles();
    void previews_data();
    void previews();

private:
    // Removed together with the test object; initTestCase checks it was created before any slot
    // writes into it.
    QTemporaryDir FDir;
};

void tst_ServiceCatalogue::initTestCase()
{
    QVERIFY(FDir.isValid());
}

void tst_ServiceCatalogue::demoIsDeterministic()
{
    // Two separately built catalogues of the same size must give equal rows at each probed index,
    // including the first, the last (4999) and one inside, so a row can be regenerated from its
    // index alone.
    const TDemoCatalogue first(5000);
    const TDemoCatalogue second(5000);
    for (const int index : {0, 1, 2, 777, 4999}) {
        const TCatalogueRow a = first.Row(index);
        const TCatalogueRow b = second.Row(index);
        QCOMPARE(a.Owner, b.Owner);
        QCOMPARE(a.Title, b.Title);
        QCOMPARE(a.FileName, b.FileName);
        QCOMPARE(a.Size, b.Size);
        QCOMPARE(a.PreviewPath, b.PreviewPath);
    }
    // Rules out a generator that returns one fixed row: neighbouring rows must differ in title or
    // file name.
    QVERIFY(first.Row(1).Title != first.Row(2).Title || first.Row(1).FileName != first.Row(2).FileName);
}

void tst_ServiceCatalogue::demoRowsAreWellFormed()
{
    const TDemoCatalogue demo(3000);
    // Up to three digits with K, or whole megabytes with at most one decimal: "700K" and "1.2M"
    // match, "1000K" and "1.25M" do not.
    const QRegularExpression size(QStringLiteral("^([0-9]{1,3}K|[0-9]+(\\.[0-9])?M)$"));
    // Only the shape is checked: a 20xx year, a month starting with 0 or 1 and a day starting with
    // 0 to 3, so "2026-19-39" would still pass.
    const QRegularExpression date(QStringLiteral("^20[0-9]{2}-[01][0-9]-[0-3][0-9]$"));
    QSet<QString> previewKinds;
    QSet<QString> owners;
    int korean = 0;
    int latin = 0;
    int needsQuotes = 0;
    for (int index = 0; index < demo.Size(); ++index) {
        const TCatalogueRow row = demo.Row(index);
        QVERIFY2(size.match(row.Size).hasMatch(), qPrintable(row.Size));
        QVERIFY2(date.match(row.ValidUntil).hasMatch(), qPrintable(row.ValidUntil));
        QVERIFY(!row.Owner.isEmpty() && !row.Title.isEmpty() && !row.FileName.isEmpty() && !row.Kind.isEmpty());
        owners.insert(row.Owner);
        // Each preview falls into one of four kinds: none for an empty path, the shared no-picture
        // mark, or the extension after the last dot; all four must occur.
        if (row.PreviewPath.isEmpty())
            previewKinds.insert(QStringLiteral("none"));
        else if (row.PreviewPath == QLatin1String(TDemoCatalogue::NoPicturePath))
            previewKinds.insert(QStringLiteral("mark"));
        else
            previewKinds.insert(row.PreviewPath.section(QLatin1Char('.'), -1));
        // Counts titles holding a Hangul syllable, and separately titles holding a Latin letter; a
        // mixed title counts in both, and each count must exceed a third of the rows.
        korean += row.Title.contains(QRegularExpression(QStringLiteral("[가-힣]"))) ? 1 : 0;
        latin += row.Title.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))) ? 1 : 0;
        // At least one title must hold a comma or double quote, so the quoting of result lines
        // gets exercised.
        needsQuotes += row.Title.contains(QLatin1Char(',')) || row.Title.contains(QLatin1Char('"')) ? 1 : 0;
    }
    QCOMPARE(previewKinds, (QSet<QString>{"none", "mark", "png", "gif"}));
    QVERIFY(korean > demo.Size() / 3);
    QVERIFY(latin > demo.Size() / 3);
    QVERIFY(needsQuotes > 0);
    // More than ten distinct owners, yet no more than MemberCount reports.
    QVERIFY(owners.size() > 10);
    QVERIFY(owners.size() <= demo.MemberCount());
}

void tst_ServiceCatalogue::builtOnceAndRebuiltForAnotherSize()
{
    // The sub folder does not exist yet, so EnsureBuilt must create it.
    const QString path = FDir.filePath(QStringLiteral("sub/catalogue.sqlite"));
    TCatalogue catalogue(path);
    QVERIFY(!catalogue.IsBuilt(300));
    QString error;
    // Failure comes back as false with the reason in error, which is printed if the check fails.
    QVERIFY2(catalogue.EnsureBuilt(300, error), qPrintable(error));
    QVERIFY(catalogue.IsBuilt(300));
    // Built-ness is tied to the size: a file built for 300 rows is not built for 301.
    QVERIFY(!catalogue.IsBuilt(301));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".building")));
    {
        TCatalogueReader reader(path);
        QVERIFY2(reader.IsOpen(), qPrintable(reader.ErrorText()));
        QCOMPARE(reader.FileCount(), 300);
    }

    // A repeated EnsureBuilt with the same size must leave the file alone, seen as an unchanged
    // modification time.
    const QDateTime built = QFileInfo(path).lastModified();
    QVERIFY(catalogue.EnsureBuilt(300, error));
    QCOMPARE(QFileInfo(path).lastModified(), built);

    // A different size rebuilds the same path: 300 rows become 120.
    QVERIFY2(catalogue.EnsureBuilt(120, error), qPrintable(error));
    QVERIFY(catalogue.IsBuilt(120));
    TCatalogueReader reader(path);
    QCOMPARE(reader.FileCount(), 120);
}

void tst_ServiceCatalogue::unusableFolderIsReported()
{
    // An ordinary file sits where a folder is needed, so the catalogue path under it cannot be
    // created.
    const QString blocker = FDir.filePath(QStringLiteral("plain-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TCatalogue catalogue(blocker + QStringLiteral("/catalogue.sqlite"));
    QString error;
    // The failure must come back as false with a non-empty message.
    QVERIFY(!catalogue.EnsureBuilt(10, error));
    QVERIFY(!error.isEmpty());
}

void tst_ServiceCatalogue::memberFiles()
{
    const QString path = FDir.filePath(QStringLiteral("members.sqlite"));
    TCatalogue catalogue(path);
    QString error;
    QVERIFY2(catalogue.EnsureBuilt(400, error), qPrintable(error));
    // Relies on the determinism shown above: a demo of the same size yields the rows stored in the
    // file, and expected counts those sharing row 0's owner.
    const TDemoCatalogue demo(400);
    const TCatalogueRow first = demo.Row(0);
    int expected = 0;
    for (int index = 0; index < demo.Size(); ++index)
        expected += demo.Row(index).Owner == first.Owner ? 1 : 0;

    TCatalogueReader reader(path);
    // The limit of 1000 exceeds the 400 rows, so every file of that owner comes back, with row 0
    // first.
    const QList<TCatalogueRow> files = reader.MemberFiles(first.Owner, 1000);
    QCOMPARE(files.size(), expected);
    QCOMPARE(files.first().Title, first.Title);
    QCOMPARE(files.first().PreviewPath, first.PreviewPath);
    QCOMPARE(reader.MemberFiles(first.Owner, 1).size(), 1);
    // An owner text holding quotes and an always-true OR clause must match no row; it is compared
    // only as a literal value.
    QVERIFY(reader.MemberFiles(QStringLiteral("' OR '1'='1"), 1000).isEmpty());
}

void tst_ServiceCatalogue::previews_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");

    // Both picture kinds use seed 7 and come out 64 by 48; the no-picture mark is 19 by 19.
    QTest::newRow("png") << PreviewPng(7) << QByteArray("png") << QSize(64, 48);
    QTest::newRow("gif") << PreviewGif(7) << QByteArray("gif") << QSize(64, 48);
    QTest::newRow("no picture mark") << NoPictureGif() << QByteArray("gif") << QSize(19, 19);
}

void tst_ServiceCatalogue::previews()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    // Decoding with the named format proves the bytes form a real image of that format, not just
    // some data.
    const QImage image = QImage::fromData(bytes, format.constData());
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    if (format == "png") {
        // For PNG, another seed must change the bytes while the same seed reproduces them byte for
        // byte.
        QVERIFY(PreviewPng(8) != bytes);
        QCOMPARE(PreviewPng(7), bytes);
    }
}

QTEST_GUILESS_MAIN(tst_ServiceCatalogue)
#include "tst_ServiceCatalogue.moc"
