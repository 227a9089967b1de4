/*
 * Tests TKeywordEntry::Check, a static function that decides what happens to the keyword typed in
 * the box. It takes the connection state, the box text, the search kind and the current keyword
 * list. It returns a message, whether to clear the box, and the new entry's text in CP949. Each
 * data row builds the keyword list from plain strings, runs Check once and compares all three
 * outputs; Check must never change the list itself.
 */
#include "client/core/TKeywordEntry.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TSearchEntry.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include <memory>

namespace {

// The expected messages are compared exactly, so any change to these texts in the code under test
// must be made here too.
const QString NotConnected = QStringLiteral("서버에 연결되지 않았습니다.");
const QString BadLength = QStringLiteral("검색어는 2자 이상 15자 이내로 하셔야 합니다.");
const QString Duplicate = QStringLiteral("이미 검색 목록에 존재합니다.");

} // namespace

class tst_TKeywordEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void Check_data();
    void Check();
    void EntryTextIsCp949();
};

// The rows fix these rules. Only state 1 accepts a keyword; any other state gives NotConnected and
// keeps the box, even for a too-short keyword. Only the exact kind text "OR" gives the '+' prefix,
// and anything else gives '*'. Length is counted in characters after outer blanks are stripped,
// from 2 to 15. A duplicate is an exact match of prefix and text, ignoring letter case and the
// finished status.
void tst_TKeywordEntry::Check_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("existing"); // entry texts; "!" at the end marks a finished one
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("clearBox");
    QTest::addColumn<QString>("entry");

    // A run of one Hangul syllable, so the length bound is tested in characters rather than
    // encoded bytes.
    const QString hangul15 = QString(15, QChar(0xAC00));
    const QString hangul16 = QString(16, QChar(0xAC00));
    const QStringList none;

    QTest::newRow("initialising keeps the text") << -1 << "movie" << "OR" << none << NotConnected << false << "";
    QTest::newRow("failed keeps the text") << -99 << "movie" << "OR" << none << NotConnected << false << "";
    QTest::newRow("no server keeps the text") << 0 << "movie" << "OR" << none << NotConnected << false << "";
    QTest::newRow("not connected comes before the length") << 0 << "a" << "OR" << none << NotConnected << false << "";
    QTest::newRow("OR gives +") << 1 << "movie" << "OR" << none << "" << true << "+movie";
    QTest::newRow("AND gives *") << 1 << "movie" << "AND" << none << "" << true << "*movie";
    QTest::newRow("or in small letters gives *") << 1 << "movie" << "or" << none << "" << true << "*movie";
    QTest::newRow("other kind text gives *") << 1 << "movie" << "OR " << none << "" << true << "*movie";
    QTest::newRow("empty kind gives *") << 1 << "movie" << "" << none << "" << true << "*movie";
    QTest::newRow("one character") << 1 << "a" << "OR" << none << BadLength << true << "";
    QTest::newRow("blanks only") << 1 << "   \t " << "OR" << none << BadLength << true << "";
    QTest::newRow("empty") << 1 << "" << "OR" << none << BadLength << true << "";
    QTest::newRow("blanks around are stripped") << 1 << " \t ab \r" << "OR" << none << "" << true << "+ab";
    QTest::newRow("blank inside stays and counts") << 1 << " a b " << "OR" << none << "" << true << "+a b";
    QTest::newRow("stripped to one character") << 1 << "  a  " << "OR" << none << BadLength << true << "";
    QTest::newRow("15 hangul accepted") << 1 << hangul15 << "OR" << none << "" << true << "+" + hangul15;
    QTest::newRow("16 hangul refused") << 1 << hangul16 << "OR" << none << BadLength << true << "";
    QTest::newRow("16 latin refused") << 1 << "abcdefghijklmnop" << "OR" << none << BadLength << true << "";
    QTest::newRow("duplicate") << 1 << "movie" << "OR" << QStringList{"+movie"} << Duplicate << true << "";
    QTest::newRow("duplicate ignoring case") << 1 << "MoViE" << "OR" << QStringList{"+movie"} << Duplicate << true << "";
    QTest::newRow("duplicate hangul") << 1 << "영화" << "AND" << QStringList{"*영화"} << Duplicate << true << "";
    QTest::newRow("other prefix is no duplicate") << 1 << "movie" << "AND" << QStringList{"+movie"} << "" << true << "*movie";
    QTest::newRow("finished entry still a duplicate")
        << 1 << "movie" << "OR" << QStringList{"*x", "+movie!"} << Duplicate << true << "";
    QTest::newRow("longer entry is no duplicate") << 1 << "movie" << "OR" << QStringList{"+movies"} << "" << true << "+movie";
}

// Existing texts are stored in CP949 as the model holds them, and a trailing '!' is removed and
// turns into the Done status. The outcome's bytes are decoded back before comparison, and the
// model's count must not change because Check only proposes an entry.
void tst_TKeywordEntry::Check()
{
    QFETCH(int, state);
    QFETCH(QString, box);
    QFETCH(QString, kind);
    QFETCH(QStringList, existing);
    QFETCH(QString, message);
    QFETCH(bool, clearBox);
    QFETCH(QString, entry);

    TKeywordModel keywords;
    QStringEncoder toCp949("CP949");
    for (QString text : existing) {
        auto record = std::make_unique<TSearchEntry>();
        if (text.endsWith(u'!')) {
            text.chop(1);
            record->Status = TEntryStatus::Done;
        }
        record->Text = toCp949(text);
        keywords.InsertTop(std::move(record));
    }

    const TKeywordEntry::TOutcome outcome = TKeywordEntry::Check(state, box, kind, keywords);
    QCOMPARE(outcome.Message, message);
    QCOMPARE(outcome.ClearBox, clearBox);
    QStringDecoder fromCp949("CP949");
    QCOMPARE(QString(fromCp949(outcome.EntryText)), entry);
    QCOMPARE(keywords.Count(), existing.size());
}

// Compares raw bytes, so the entry must be CP949 rather than UTF-8: the '+' prefix followed by two
// bytes for each of the two syllables.
void tst_TKeywordEntry::EntryTextIsCp949()
{
    TKeywordModel keywords;
    const TKeywordEntry::TOutcome outcome
        = TKeywordEntry::Check(1, QStringLiteral("라폰"), QStringLiteral("OR"), keywords);
    QCOMPARE(outcome.EntryText, QByteArray("+\xb6\xf3\xc6\xf9"));
}

QTEST_APPLESS_MAIN(tst_TKeywordEntry)
#include "tst_TKeywordEntry.moc"
