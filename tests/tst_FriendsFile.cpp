/*
 * Checks SplitFriendsLines and JoinFriendsLines. Splitting accepts CR, LF or CRLF breaks, keeps
 * blanks and empty middle lines, and stops at a NUL. Joining writes CRLF after each entry, so
 * splitting the joined text gives back the original list.
 */
#include "protocol/FriendsFile.h"

#include <QTest>

class tst_FriendsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void Split_data();
    void Split();
    void JoinWritesCrLfAfterEveryEntry();
};

using Lines = QList<QByteArray>;

void tst_FriendsFile::Split_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Lines>("lines");

    QTest::newRow("empty file") << QByteArray() << Lines{};
    QTest::newRow("crlf") << QByteArray("abc\r\ndef\r\n") << Lines{"abc", "def"};
    QTest::newRow("lf only") << QByteArray("abc\ndef\n") << Lines{"abc", "def"};
    QTest::newRow("cr only") << QByteArray("abc\rdef\r") << Lines{"abc", "def"};
    QTest::newRow("no break after last line") << QByteArray("abc\r\ndef") << Lines{"abc", "def"};
    QTest::newRow("empty line in the middle") << QByteArray("a\r\n\r\nb\r\n") << Lines{"a", "", "b"};
    // A lone break gives one empty entry, while an empty file gives none.
    QTest::newRow("lone break is one empty entry") << QByteArray("\r\n") << Lines{""};
    QTest::newRow("lf then cr are two breaks") << QByteArray("a\n\rb") << Lines{"a", "", "b"};
    // \r\r\n is a CR break followed by a CRLF break, which leaves an empty line between a and b.
    QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << Lines{"a", "", "b"};
    QTest::newRow("blanks are kept") << QByteArray(" a \r\n\tb\r\n") << Lines{" a ", "\tb"};
    // Size 11 keeps the NUL; everything after it is dropped, so b ends the list without a break.
    QTest::newRow("nul ends the text") << QByteArray("a\r\nb\0c\r\nd\r\n", 11) << Lines{"a", "b"};
    QTest::newRow("nul first") << QByteArray("\0a\r\n", 4) << Lines{};
    QTest::newRow("cp949 hangul") << QByteArray("\xb6\xf3\xc6\xf9\r\nabc") << Lines{"\xb6\xf3\xc6\xf9", "abc"};
}

void tst_FriendsFile::Split()
{
    QFETCH(QByteArray, content);
    QFETCH(Lines, lines);
    QCOMPARE(SplitFriendsLines(content), lines);
}

void tst_FriendsFile::JoinWritesCrLfAfterEveryEntry()
{
    QCOMPARE(JoinFriendsLines({}), QByteArray());
    QCOMPARE(JoinFriendsLines({"b", "", "a"}), QByteArray("b\r\n\r\na\r\n"));
    const Lines round = {"x", " y", ""};
    // The round trip keeps the leading blank and the trailing empty entry, because Join ends even
    // that entry with CRLF.
    QCOMPARE(SplitFriendsLines(JoinFriendsLines(round)), round);
}

QTEST_APPLESS_MAIN(tst_FriendsFile)
#include "tst_FriendsFile.moc"
