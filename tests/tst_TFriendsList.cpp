/*
 * Tests the friends list model on its own: loading the friends file from the current directory,
 * adding and deleting ids, what it writes back, and the error texts it reports. The view stub
 * keeps only the ShowError texts, so each test can assert exactly which errors appeared. Each test
 * runs in a fresh temporary working directory. WriteFile and ReadFile handle the friends file
 * there by its fixed name, and a marker written after Load reveals whether a later call rewrote
 * the file.
 */
#include "client/core/TClientView.h"
#include "client/core/TFriendsList.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

// Only the error box matters to the friends list.
class TErrorRecordingView final : public TClientView
{
public:
    void SetStatusText(int, const QString &) override { }
    void ShowMessage(const QString &) override { }
    // Only this override keeps anything; the rest answer as if nothing were selected and no tabs
    // existed.
    void ShowError(const QString &text) override { Errors.append(text); }
    int SelectedKeywordRow() const override { return -1; }
    void SelectKeywordRow(int) override { }
    void AddResultTab(TSearchEntry *) override { }
    void RemoveResultTab(TSearchEntry *) override { }
    int ResultTabCount() const override { return 0; }
    TSearchEntry *ResultTabAt(int) const override { return nullptr; }
    int ActiveResultTab() const override { return -1; }
    void SetActiveResultTab(int) override { }
    void ResultTabChanged(TSearchEntry *) override { }
    bool PreviewTicked() const override { return false; }
    void UntickPreview() override { }

    // Error texts in the order they were reported; cleared in init.
    QStringList Errors;
};

// The file name the list loads and saves in the current directory; tests create, read and block
// this path directly.
const QString FileName = QStringLiteral("라폰친구.ini");
using Lines = QList<QByteArray>;

} // namespace

class tst_TFriendsList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void LoadPlacesLinesSorted_data();
    void LoadPlacesLinesSorted();
    void NoFileLeavesListEmptyAndCreatesNothing();
    void DirectoryOfThatNameIsNoFile();
    void AddPutsNewIdsOnTopAndSaves();
    void AddIgnoresEmptyAndDuplicates_data();
    void AddIgnoresEmptyAndDuplicates();
    void DeleteTheLastLeavesZeroBytes();
    void DeleteWithoutValidRowWritesNothing();
    void UnreadableFileReportsAndStartsEmpty();
    void UncreatableFileReportsAndKeepsChange_data();
    void UncreatableFileReportsAndKeepsChange();

private:
    static void WriteFile(const QByteArray &content);
    static QByteArray ReadFile();

    std::unique_ptr<QTemporaryDir> FDir;
    QString FOldCurrent;
    // One view shared by every list a test makes.
    TErrorRecordingView FView;
};

void tst_TFriendsList::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    FOldCurrent = QDir::currentPath();
}

void tst_TFriendsList::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    QVERIFY(QDir::setCurrent(FDir->path()));
    FView.Errors.clear();
}

void tst_TFriendsList::cleanup()
{
    QDir::setCurrent(FOldCurrent);
    if (FDir) {
        // Owner permissions come back first, because the read-only case can leave the directory
        // unwritable and its removal would then fail.
        QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FDir.reset();
    }
}

void tst_TFriendsList::WriteFile(const QByteArray &content)
{
    QFile file(FileName);
    // Truncate, so a shorter marker fully replaces earlier content.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QByteArray tst_TFriendsList::ReadFile()
{
    QFile file(FileName);
    // A missing or unreadable file reads as <missing>, which matches no test content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void tst_TFriendsList::LoadPlacesLinesSorted_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Lines>("entries");

    // Load sorts ignoring case, accepts CRLF or LF and a missing final break, keeps empty lines,
    // blanks and duplicates, and stops at a NUL byte.
    QTest::newRow("case ignored") << QByteArray("delta\r\nBravo\r\nalpha\r\nCharlie\r\n")
                                  << Lines{"alpha", "Bravo", "Charlie", "delta"};
    QTest::newRow("lf only, no last break") << QByteArray("b\na\nc") << Lines{"a", "b", "c"};
    QTest::newRow("empty line sorts first") << QByteArray("b\r\n\r\na\r\n") << Lines{"", "a", "b"};
    // The explicit length 8 keeps the NUL and what follows it in the file; the z after the NUL is
    // dropped.
    QTest::newRow("nul ends the text") << QByteArray("b\r\na\0z\r\n", 8) << Lines{"a", "b"};
    // Equal keys keep their file order, a, A, a.
    QTest::newRow("duplicates stay") << QByteArray("a\r\nA\r\na\r\n") << Lines{"a", "A", "a"};
    QTest::newRow("blanks are kept") << QByteArray(" b\r\na \r\n") << Lines{" b", "a "};
    QTest::newRow("empty file") << QByteArray() << Lines{};
}

void tst_TFriendsList::LoadPlacesLinesSorted()
{
    QFETCH(QByteArray, content);
    QFETCH(Lines, entries);
    WriteFile(content);
    TFriendsList friends(FView);
    friends.Load();
    QCOMPARE(friends.Entries(), entries);
    // Loading leaves the file byte for byte as it was.
    QCOMPARE(ReadFile(), content);
    QVERIFY(FView.Errors.isEmpty());
}

void tst_TFriendsList::NoFileLeavesListEmptyAndCreatesNothing()
{
    TFriendsList friends(FView);
    friends.Load();
    QCOMPARE(friends.Count(), 0);
    // Loading with no file creates none.
    QVERIFY(!QFile::exists(FileName));
    QVERIFY(FView.Errors.isEmpty());
}

void tst_TFriendsList::DirectoryOfThatNameIsNoFile()
{
    // A directory under the file's name loads as an empty list and reports no error.
    QVERIFY(QDir().mkdir(FileName));
    TFriendsList friends(FView);
    friends.Load();
    QCOMPARE(friends.Count(), 0);
    QVERIFY(FView.Errors.isEmpty());
}

void tst_TFriendsList::AddPutsNewIdsOnTopAndSaves()
{
    WriteFile("bob\r\nalice\r\n");
    {
        TFriendsList friends(FView);
        friends.Load();
        // Each add goes on top without re-sorting, and the file holds the list in that same order.
        QVERIFY(friends.AddFriend("zed"));
        QVERIFY(friends.AddFriend("\xb6\xf3\xc6\xf9")); // 라폰 in code page 949
        // The leading blank makes this an id distinct from bob.
        QVERIFY(friends.AddFriend(" bob"));
        QCOMPARE(friends.Entries(), (Lines{" bob", "\xb6\xf3\xc6\xf9", "zed", "alice", "bob"}));
        QCOMPARE(ReadFile(), QByteArray(" bob\r\n\xb6\xf3\xc6\xf9\r\nzed\r\nalice\r\nbob\r\n"));
        // The model displays the stored bytes decoded from code page 949.
        QCOMPARE(friends.data(friends.index(1), Qt::DisplayRole).toString(), QStringLiteral("라폰"));
    }
    TFriendsList restarted(FView);
    // Reloading sorts again, so the added ids no longer sit on top.
    restarted.Load();
    // Where Hangul sorts among Latin letters depends on the user's locale.
    Lines latin = restarted.Entries();
    // The single Hangul id is dropped so that only the Latin order is compared.
    QCOMPARE(latin.removeAll("\xb6\xf3\xc6\xf9"), 1);
    QCOMPARE(latin, (Lines{" bob", "alice", "bob", "zed"}));
    QVERIFY(FView.Errors.isEmpty());
}

void tst_TFriendsList::AddIgnoresEmptyAndDuplicates_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("empty") << QByteArray();
    // Duplicates are matched ignoring case, including Hangul bytes followed by a Latin letter in
    // the other case.
    QTest::newRow("same") << QByteArray("ABC");
    QTest::newRow("other case") << QByteArray("abc");
    QTest::newRow("hangul and case") << QByteArray("\xb6\xf3\xc6\xf9x");
}

void tst_TFriendsList::AddIgnoresEmptyAndDuplicates()
{
    QFETCH(QByteArray, id);
    WriteFile("ABC\r\n\xb6\xf3\xc6\xf9X\r\n");
    TFriendsList friends(FView);
    friends.Load();
    // Anything written from now on would replace this marker.
    WriteFile("marker");
    QSignalSpy inserted(&friends, &QAbstractItemModel::rowsInserted);
    // A refused add returns false, inserts no row and leaves the marker in place, so nothing was
    // saved.
    QVERIFY(!friends.AddFriend(id));
    QCOMPARE(friends.Count(), 2);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(ReadFile(), QByteArray("marker"));
}

void tst_TFriendsList::DeleteTheLastLeavesZeroBytes()
{
    WriteFile("only\r\n");
    {
        TFriendsList friends(FView);
        friends.Load();
        friends.Delete(0);
        QCOMPARE(friends.Count(), 0);
        // Deleting the last id leaves an empty file rather than no file, since ReadFile does not
        // return <missing>.
        QCOMPARE(ReadFile(), QByteArray());
    }
    TFriendsList restarted(FView);
    restarted.Load();
    QCOMPARE(restarted.Count(), 0);
}

void tst_TFriendsList::DeleteWithoutValidRowWritesNothing()
{
    WriteFile("b\r\na\r\n");
    TFriendsList friends(FView);
    friends.Load();
    WriteFile("marker");
    // Rows below zero or at the count are ignored, and nothing is saved.
    friends.Delete(-1);
    friends.Delete(2);
    QCOMPARE(friends.Count(), 2);
    QCOMPARE(ReadFile(), QByteArray("marker"));
    friends.Delete(1);
    QCOMPARE(friends.Entries(), Lines{"a"});
    // A valid delete saves the remaining list.
    QCOMPARE(ReadFile(), QByteArray("a\r\n"));
}

void tst_TFriendsList::UnreadableFileReportsAndStartsEmpty()
{
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind root");
    WriteFile("a\r\n");
    // Write-only permission leaves the file present but unreadable.
    QVERIFY(QFile::setPermissions(FileName, QFile::WriteOwner));
    TFriendsList friends(FView);
    friends.Load();
    QCOMPARE(friends.Count(), 0);
    // The open failure is reported by file name, and the list starts empty.
    QCOMPARE(FView.Errors, QStringList{QStringLiteral("Cannot open file 라폰친구.ini.")});
}

void tst_TFriendsList::UncreatableFileReportsAndKeepsChange_data()
{
    QTest::addColumn<QString>("place");
    // Four ways to make the file impossible to create after a successful Load.
    QTest::newRow("working directory removed") << "removed";
    QTest::newRow("read-only directory") << "read-only";
    QTest::newRow("directory in the file's place") << "directory";
    QTest::newRow("read-only file system") << "proc";
}

void tst_TFriendsList::UncreatableFileReportsAndKeepsChange()
{
    QFETCH(QString, place);
    WriteFile("old\r\n");
    TFriendsList friends(FView);
    friends.Load();

    if (place == QLatin1String("removed")) {
        QDir sub(FDir->path());
        QVERIFY(sub.mkdir(QStringLiteral("gone")));
        // Entering a subdirectory and then removing it leaves the working directory pointing at
        // nothing.
        QVERIFY(QDir::setCurrent(sub.filePath(QStringLiteral("gone"))));
        QVERIFY(sub.rmdir(QStringLiteral("gone")));
    } else if (place == QLatin1String("read-only")) {
        if (::geteuid() == 0)
            QSKIP("directory permissions do not bind root");
        QVERIFY(QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (place == QLatin1String("directory")) {
        QVERIFY(QFile::remove(FileName));
        QVERIFY(QDir().mkdir(FileName));
    } else {
        // Regular files cannot be created under /proc.
        QVERIFY(QDir::setCurrent(QStringLiteral("/proc")));
    }

    // The add still succeeds and stays in the list; only the save fails, and it is reported once.
    QVERIFY(friends.AddFriend("new"));
    QCOMPARE(friends.Entries(), (Lines{"new", "old"}));
    QCOMPARE(FView.Errors, QStringList{QStringLiteral("Cannot create file 라폰친구.ini.")});

    // The next change tries again, and succeeds once the place is writable.
    QVERIFY(QDir::setCurrent(FDir->path()));
    QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (place == QLatin1String("directory"))
        QVERIFY(QDir().rmdir(FileName));
    // Deleting old at row 1 saves again with no new error, and the file then holds only new.
    friends.Delete(1);
    QCOMPARE(FView.Errors.size(), 1);
    QCOMPARE(ReadFile(), QByteArray("new\r\n"));
}

// No GUI application is needed, since only a model and a stub view are tested.
QTEST_GUILESS_MAIN(tst_TFriendsList)
#include "tst_TFriendsList.moc"
