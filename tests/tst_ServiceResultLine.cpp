// The service's side of the wire text: result-line quoting (checked against
// the client's own splitter) and the full-text query built from a keyword.

#include "protocol/ResultLine.h"
#include "service/ResultLineWriter.h"
#include "service/TSearchQuery.h"

#include <QStringEncoder>
#include <QTest>

class tst_ServiceResultLine final : public QObject
{
    Q_OBJECT

private slots:
    void quotedField_data();
    void quotedField();
    void lineSplitsBack_data();
    void lineSplitsBack();
    void query_data();
    void query();
};

void tst_ServiceResultLine::quotedField_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("written");

    // A field with no blank, comma or quote goes out as it is; any other field is wrapped in
    // quotes with each inner quote doubled.
    QTest::newRow("plain") << QByteArray("movie_01.avi") << QByteArray("movie_01.avi");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("blank") << QByteArray("a b") << QByteArray("\"a b\"");
    QTest::newRow("comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
    QTest::newRow("quote doubled") << QByteArray("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("lone quote inside") << QByteArray("a\"b") << QByteArray("\"a\"\"b\"");
    // A tab becomes a blank, CR and LF each become one (so "a\r\nb" gives two blanks) and NUL
    // becomes one; the new blank then forces quoting.
    QTest::newRow("tab") << QByteArray("a\tb") << QByteArray("\"a b\"");
    QTest::newRow("line feed cannot end the line") << QByteArray("a\r\nb") << QByteArray("\"a  b\"");
    // The length 3 is given so the embedded NUL stays in the array.
    QTest::newRow("nul cannot end the text") << QByteArray("a\0b", 3) << QByteArray("\"a b\"");
}

void tst_ServiceResultLine::quotedField()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, written);
    QByteArray out;
    // out starts empty, so after the append it holds only this field.
    AppendResultField(out, field);
    QCOMPARE(out, written);
}

void tst_ServiceResultLine::lineSplitsBack_data()
{
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("simple") << QStringList{"a", "b", "c", "d", "e", "f", "g"};
    QTest::newRow("korean with blanks")
        << QStringList{"haneul1", "여행 사진 모음", "여행_사진_01.jpg", "사진", "700K", "2026-01-01",
                       "http://127.0.0.1:8099/preview/1.png"};
    QTest::newRow("empty preview") << QStringList{"id", "t", "f", "k", "1.2M", "d", ""};
    QTest::newRow("empty first and middle") << QStringList{"", "t", "", "k", "s", "", "p"};
    QTest::newRow("quotes and commas")
        << QStringList{"id", "\"명작\" 모음, 1편", "\"", ",", "\"\"", " lead", "trail "};
    QTest::newRow("field that looks quoted") << QStringList{"\"x\"", "t", "f", "k", "s", "d", "p"};
}

// Whatever the fields hold, the client must get back exactly seven of them.
void tst_ServiceResultLine::lineSplitsBack()
{
    QFETCH(QStringList, fields);
    // Fields are encoded to CP949 before the line is built, so the Korean rows check that
    // multibyte text survives the round trip.
    QStringEncoder encoder("CP949");
    QList<QByteArray> encoded;
    for (const QString &field : fields)
        encoded.append(encoder.encode(field));
    const QByteArray line = BuildResultLine({encoded[0], encoded[1], encoded[2], encoded[3], encoded[4],
                                             encoded[5], encoded[6]});
    // The client's splitter must return exactly the seven encoded fields, including empty ones and
    // ones that already look quoted.
    QCOMPARE(SplitResultLine(line), encoded);
}

void tst_ServiceResultLine::query_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("matchAll");
    QTest::addColumn<QString>("expression");

    // A leading + joins the words with OR and a leading * joins them with AND and sets MatchAll;
    // with no prefix OR is used, and each word is wrapped in double quotes.
    QTest::newRow("or") << "+movie music" << false << R"("movie" OR "music")";
    QTest::newRow("and") << "*영화 음악" << true << R"("영화" AND "음악")";
    QTest::newRow("no prefix searches any word") << "movie" << false << R"("movie")";
    QTest::newRow("blanks and tabs") << "+  a\t\tb  " << false << R"("a" OR "b")";
    // A repeated word is kept once.
    QTest::newRow("repeated word once") << "*a a" << true << R"("a")";
    QTest::newRow("nothing to search") << "+" << false << "";
    // Words made only of punctuation yield nothing; with no word left the expression is empty.
    QTest::newRow("punctuation only") << "*... --- !!" << true << "";
    QTest::newRow("operators stay words") << "+a OR NOT b" << false << R"("a" OR "OR" OR "NOT" OR "b")";
    // A quote inside a word is doubled within its phrase, so the word a" becomes "a""" and cannot
    // end the phrase early.
    QTest::newRow("quote cannot close the phrase")
        << "+a\" OR \"b" << false << R"("a""" OR "OR" OR """b")";
    // Colons, asterisks and parentheses stay inside the quoted phrase, so column filters, prefix
    // search and NEAR have no effect.
    QTest::newRow("column filter and prefix are text") << "*title:x y*" << true << R"("title:x" AND "y*")";
    QTest::newRow("near and parentheses") << "+NEAR(a b)" << false << R"q("NEAR(a" OR "b)")q";
    // Words past the sixteenth are dropped: 18 are given and 16 kept.
    QTest::newRow("at most sixteen words")
        << "+1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18" << false
        << R"("1" OR "2" OR "3" OR "4" OR "5" OR "6" OR "7" OR "8" OR "9" OR "10" OR "11" OR "12" OR "13" OR "14" OR "15" OR "16")";
}

void tst_ServiceResultLine::query()
{
    QFETCH(QString, entry);
    QFETCH(bool, matchAll);
    QFETCH(QString, expression);
    const TSearchQuery query = TSearchQuery::FromEntry(entry);
    QCOMPARE(query.MatchAll, matchAll);
    QCOMPARE(query.MatchExpression(), expression);
}

QTEST_APPLESS_MAIN(tst_ServiceResultLine)
#include "tst_ServiceResultLine.moc"
