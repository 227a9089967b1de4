/*
 * Checks SplitResultLine, which cuts one search-result line into fields, in both of its forms. One
 * form returns a list of byte arrays. The other fills a reusable TResultFields with views and
 * returns the field count. The table-driven Split case runs every row through both forms and
 * demands the same fields. The rows fix the rules: unquoted blanks and control bytes split fields,
 * quotes protect commas and blanks with a doubled quote standing for one, a NUL byte ends the
 * text, and an unclosed quote runs to the end. Two further cases check that a reused TResultFields
 * holds only the latest line, and that unescaped fields sharing one buffer stay intact.
 */
#include "protocol/ResultLine.h"

#include <QTest>

class tst_ResultLine final : public QObject
{
    Q_OBJECT

private slots:
    void Split_data();
    void Split();
    void ReusedFieldsDoNotLeakBetweenLines();
    void UnescapedFieldsSurviveLaterFields();
};

using Fields = QList<QByteArray>;

// Each row pairs a raw line with the fields both splitter forms must give. Rows holding NUL use
// the explicit-length QByteArray constructor, because the plain literal constructor would stop at
// the first NUL.
void tst_ResultLine::Split_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Fields>("expected");

    // Hangul "한글" and "사진" in code page 949; second bytes are >= 0x41.
    const QByteArray hangul("\xC7\xD1\xB1\xDB");
    const QByteArray photo("\xBB\xE7\xC1\xF8");

    QTest::newRow("seven plain") << QByteArray("a,b,c,d,e,f,g")
                                 << Fields{"a", "b", "c", "d", "e", "f", "g"};
    // A blank outside quotes separates fields the way a comma does, so a seven-field row with an
    // unquoted two-word title yields eight fields; quoting the title, as in the next row, keeps it
    // whole.
    QTest::newRow("unquoted blank splits") << QByteArray("id,my title,f,k,1K,d,u")
                                           << Fields{"id", "my", "title", "f", "k", "1K", "d", "u"};
    QTest::newRow("quoted blank kept") << QByteArray("id,\"my title\",f,k,1K,d,u")
                                       << Fields{"id", "my title", "f", "k", "1K", "d", "u"};
    QTest::newRow("quoted comma kept") << QByteArray("\"a,b\",c") << Fields{"a,b", "c"};
    QTest::newRow("doubled quote") << QByteArray("\"a\"\"b\"") << Fields{"a\"b"};
    // Six quotes: the outer two open and close the field and the inner four are two doubled
    // quotes, leaving a field of two quote bytes.
    QTest::newRow("only doubled quotes") << QByteArray("\"\"\"\"\"\",x") << Fields{"\"\"", "x"};
    QTest::newRow("empty quoted") << QByteArray("\"\",x") << Fields{"", "x"};
    // A quote starts a quoted field only at the field's first byte; further in, it is an ordinary
    // byte.
    QTest::newRow("quote inside unquoted") << QByteArray("a\"b,c") << Fields{"a\"b", "c"};
    QTest::newRow("final comma") << QByteArray("a,b,c,d,e,f,")
                                 << Fields{"a", "b", "c", "d", "e", "f", ""};
    // A final comma gives an empty last field only when the line ends right after it; a trailing
    // blank drops that empty field, while a blank before the comma does not.
    QTest::newRow("final comma then blank") << QByteArray("a,b,c,d,e,f, ")
                                            << Fields{"a", "b", "c", "d", "e", "f"};
    QTest::newRow("blank then final comma") << QByteArray("a ,") << Fields{"a", ""};
    QTest::newRow("two commas") << QByteArray("a,,b") << Fields{"a", "", "b"};
    QTest::newRow("leading comma") << QByteArray(",a") << Fields{"", "a"};
    QTest::newRow("only a comma") << QByteArray(",") << Fields{"", ""};
    QTest::newRow("blanks around commas") << QByteArray("  a \t, b\r\n") << Fields{"a", "b"};
    // Bytes 0x01 and 0x1F act as blanks and split the text into two fields.
    QTest::newRow("control bytes are blanks") << QByteArray("a\x01\x1F" "b") << Fields{"a", "b"};
    QTest::newRow("empty") << QByteArray() << Fields{};
    QTest::newRow("blanks only") << QByteArray(" \t \x01 ") << Fields{};
    // The length argument keeps the NUL and the bytes after it in the array, yet splitting stops
    // at the NUL.
    QTest::newRow("NUL ends text") << QByteArray("a,b\0,c,d", 8) << Fields{"a", "b"};
    QTest::newRow("NUL in quotes ends text") << QByteArray("\"a\0b\",c", 7) << Fields{"a"};
    QTest::newRow("NUL makes comma last") << QByteArray("a,\0 x", 5) << Fields{"a", ""};
    QTest::newRow("leading NUL") << QByteArray("\0a,b", 4) << Fields{};
    // After a closing quote the following bytes start a new field instead of joining the quoted
    // one.
    QTest::newRow("text after closing quote") << QByteArray("\"a\"b,c") << Fields{"a", "b", "c"};
    // Trace: the opening quote, a, a doubled quote giving ", b, another doubled quote giving ",
    // then the closing quote; c after it becomes the second field.
    QTest::newRow("quote after closing quote") << QByteArray("\"a\"\"b\"\"\"c")
                                               << Fields{"a\"b\"", "c"};
    // An unclosed quote keeps every byte of the rest, the last one included.
    QTest::newRow("unterminated") << QByteArray("x,\"abc") << Fields{"x", "abc"};
    QTest::newRow("unterminated one byte") << QByteArray("\"a") << Fields{"a"};
    QTest::newRow("unterminated empty") << QByteArray("x,\"") << Fields{"x", ""};
    // The quote never closes, so the comma and the blank after it stay inside the first field.
    QTest::newRow("unterminated doubled") << QByteArray("\"a\"\"b, c") << Fields{"a\"b, c"};
    QTest::newRow("unterminated ends doubled") << QByteArray("\"ab\"\"") << Fields{"ab\""};
    // The unquoted Hangul field stays whole because none of its bytes counts as a blank; the
    // quoted one keeps its inner blank.
    QTest::newRow("hangul") << ("id," + hangul + ",\"" + hangul + " " + photo + ".jpg\",JPG,1.2M,"
                                "2024-01-01,http://h/i.gif")
                            << Fields{"id", hangul, hangul + " " + photo + ".jpg", "JPG", "1.2M",
                                      "2024-01-01", "http://h/i.gif"};
    // Long unquoted runs cross the word-at-a-time scan's eight-byte steps.
    QTest::newRow("long fields") << QByteArray("abcdefghijklmnop,0123456789abcdefg hijklmnopq\x7F\xFF")
                                 << Fields{"abcdefghijklmnop", "0123456789abcdefg",
                                           "hijklmnopq\x7F\xFF"};
    // Bytes at 0x80 and above are field content and never count as blanks.
    QTest::newRow("high bytes are not blanks") << QByteArray("\xA1\xA0\x80,\xFF")
                                               << Fields{"\xA1\xA0\x80", "\xFF"};
}

// The view form must return the same count as the list form and views with the same bytes.
void tst_ResultLine::Split()
{
    QFETCH(QByteArray, line);
    QFETCH(Fields, expected);

    QCOMPARE(SplitResultLine(line), expected);

    TResultFields fields;
    QCOMPARE(SplitResultLine(line, fields), expected.size());
    Fields viewed;
    for (const QByteArrayView field : fields.Fields)
        viewed.append(field.toByteArray());
    QCOMPARE(viewed, expected);
}

// A nine-field line with an unescaped first field, followed by shorter lines, must leave no stale
// views: the size drops to two and then to zero.
void tst_ResultLine::ReusedFieldsDoNotLeakBetweenLines()
{
    TResultFields fields;
    QCOMPARE(SplitResultLine("\"x\"\"y\",a,b,c,d,e,f,g,h", fields), 9);
    QCOMPARE(SplitResultLine("p,q", fields), 2);
    QCOMPARE(fields.Fields.at(0), "p");
    QCOMPARE(fields.Fields.at(1), "q");
    QCOMPARE(SplitResultLine("", fields), 0);
    QVERIFY(fields.Fields.empty());
}

void tst_ResultLine::UnescapedFieldsSurviveLaterFields()
{
    // Several unescaped fields in one line share the buffer; the first views
    // must still read correctly after the later ones were written.
    TResultFields fields;
    // Fields 1, 2, 3 and 5 each hold doubled quotes and need unescaping; field 4 needs none.
    const QByteArray line("\"1\"\"\",\"2\"\"2\",\"\"\"3\",4,\"5\"\"\"\"\"");
    QCOMPARE(SplitResultLine(line, fields), 5);
    QCOMPARE(fields.Fields.at(0), "1\"");
    QCOMPARE(fields.Fields.at(1), "2\"2");
    QCOMPARE(fields.Fields.at(2), "\"3");
    QCOMPARE(fields.Fields.at(3), "4");
    // Five quotes follow the 5: two doubled pairs give two quote bytes and the fifth closes the
    // field.
    QCOMPARE(fields.Fields.at(4), "5\"\"");
}

// Runs the slots without constructing an application object, since splitting needs no event loop.
QTEST_APPLESS_MAIN(tst_ResultLine)
#include "tst_ResultLine.moc"
