/*
 * Checks the row-ordering helpers. CompareRowText compares bytes after folding letters to upper
 * case and returns the difference of the first unequal folded bytes or, failing that, the
 * difference of the lengths. FoldRowText and FoldedHead precompute folded forms that must order
 * rows the same way. For size texts, CompareSizeTexts, MakeSizeKey and CompareSizeKeyBytes must
 * agree. Every Text and Size row is checked in both argument orders, so each comparison must
 * return the exact negation when swapped. The size rows fix how a text with a capital M ranks
 * above kilobyte texts, and how the shorter number is padded with at most three zeros before bytes
 * are compared.
 */
#include "protocol/RowCompare.h"

#include <QTest>

#include <algorithm>
#include <cstring>

class tst_RowCompare final : public QObject
{
    Q_OBJECT

private slots:
    void Text_data();
    void Text();
    void Size_data();
    void Size();
    void SizeKey_data();
    void SizeKey();
};

namespace {

// Reduces a difference to -1, 0 or 1 so memcmp results and length differences can be matched
// against the expected sign; for example Sign(-7) is 0 - 1 = -1.
int Sign(qint64 value)
{
    return (value > 0) - (value < 0);
}

} // namespace

// expected is the exact return value, not only its sign: the difference of the first unequal
// folded bytes, or the length difference when one text is a prefix of the other.
void tst_RowCompare::Text_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("equal") << QByteArray("abc") << QByteArray("abc") << 0;
    // Both sides fold to ABC, so texts that differ only in case compare equal.
    QTest::newRow("case only") << QByteArray("aBc") << QByteArray("AbC") << 0;
    QTest::newRow("folded difference") << QByteArray("a") << QByteArray("B") << -1;
    // Folding makes "[" (0x5B) sort after "a", which unfolded would come first.
    QTest::newRow("bracket after letter") << QByteArray("[") << QByteArray("a") << 0x5B - 0x41;
    QTest::newRow("underscore after z") << QByteArray("_") << QByteArray("z") << 0x5F - 0x5A;
    QTest::newRow("prefix first") << QByteArray("ab") << QByteArray("abcd") << -2;
    QTest::newRow("empty first") << QByteArray() << QByteArray("a") << -1;
    QTest::newRow("empty equal") << QByteArray() << QByteArray("") << 0;
    QTest::newRow("mark empty before V") << QByteArray() << QByteArray("V") << -1;
    QTest::newRow("mark V before X") << QByteArray("V") << QByteArray("X") << -2;
    // Bytes compare as unsigned: 0xFF against the folded a (0x41) gives 0xBE, which is positive.
    QTest::newRow("bytes unsigned") << QByteArray("\xFF") << QByteArray("a") << 0xFF - 0x41;
    QTest::newRow("hangul") << QByteArray("\xB0\xA1") << QByteArray("\xB0\xA2") << -1;
    // Folding looks at each byte alone, trail bytes of Hangul included.
    QTest::newRow("hangul trail folded") << QByteArray("\x81\x61") << QByteArray("\x81\x41") << 0;
    // The first eight bytes agree after folding, so FoldedHead ties and only the full comparison
    // tells the texts apart.
    QTest::newRow("difference beyond head") << QByteArray("abcdefghij") << QByteArray("ABCDEFGHIK")
                                            << 'J' - 'K';
    // a\x01 against a is a prefix case, so the result is the length difference 2 - 1 = 1.
    QTest::newRow("control bytes") << QByteArray("a\x01") << QByteArray("a") << 1;
}

void tst_RowCompare::Text()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, expected);

    QCOMPARE(CompareRowText(a, b), expected);
    QCOMPARE(CompareRowText(b, a), -expected);

    // The precomputed forms must order the same way.
    QByteArray foldedA(a.size(), Qt::Uninitialized);
    QByteArray foldedB(b.size(), Qt::Uninitialized);
    FoldRowText(a, foldedA.data());
    FoldRowText(b, foldedB.data());
    QCOMPARE(CompareRowText(foldedA, foldedB), expected);
    // A memcmp over the shorter length, falling back to the length difference, must give the sign
    // of expected, so a plain byte sort of folded texts agrees with CompareRowText.
    const int bytes = Sign(std::memcmp(foldedA.constData(), foldedB.constData(),
                                       static_cast<size_t>(std::min(a.size(), b.size()))));
    QCOMPARE(bytes != 0 ? bytes : Sign(a.size() - b.size()), Sign(expected));
    // Unequal heads must alone decide the order; equal heads with a text under eight bytes long
    // are allowed only when the texts compare equal.
    const quint64 headA = FoldedHead(a);
    const quint64 headB = FoldedHead(b);
    if (headA != headB)
        QCOMPARE(headA < headB ? -1 : 1, Sign(expected));
    else if (std::min(a.size(), b.size()) < 8)
        QCOMPARE(expected, 0);
}

// expected is the byte difference at the first unequal position of the lead-prefixed, zero-padded
// texts, or else their length difference.
void tst_RowCompare::Size_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("expected");

    // 0700K against 11.2M.
    QTest::newRow("K before M") << QByteArray("700K") << QByteArray("1.2M") << '0' - '1';
    // 050K and 0700K: one zero in front gives 0050K against 0700K.
    QTest::newRow("50K before 700K") << QByteArray("50K") << QByteArray("700K") << '0' - '7';
    // Without the padding 090K would sort after 0700K.
    QTest::newRow("90K before 700K") << QByteArray("90K") << QByteArray("700K") << '0' - '7';
    // 012345K and 11.2M: two zeros give 0011.2M against 012345K.
    QTest::newRow("1.2M before 12345K") << QByteArray("12345K") << QByteArray("1.2M") << '1' - '0';
    QTest::newRow("equal") << QByteArray("1.2M") << QByteArray("1.2M") << 0;
    QTest::newRow("trimmed") << QByteArray(" \t700K\r ") << QByteArray("700K") << 0;
    QTest::newRow("folded") << QByteArray("700k") << QByteArray("700K") << 0;
    // Only a capital M counts as megabytes.
    QTest::newRow("small m is not M") << QByteArray("1.2m") << QByteArray("1.2M") << '0' - '1';
    // A capital M anywhere in the text, not only at the end, gives the megabyte lead '1'.
    QTest::newRow("M anywhere") << QByteArray("M5") << QByteArray("9K") << '1' - '0';
    // Lengths 3 and 9: three zeros only (00015M against 00009000K), where six
    // would have given 00000015M and the opposite order.
    QTest::newRow("at most three zeros") << QByteArray("5M") << QByteArray("0009000K") << '1' - '0';
    // 00001K against 00001K0000: still unequal in length after padding.
    QTest::newRow("lengths stay unequal") << QByteArray("1K") << QByteArray("0001K0000") << 6 - 10;
    // Empty and blank-only texts both trim to nothing with lead '0', so they compare equal.
    QTest::newRow("empty texts") << QByteArray() << QByteArray("  ") << 0;
    QTest::newRow("empty before digits") << QByteArray() << QByteArray("1K") << '0' - '1';
}

// The keys are joined as lead byte plus trimmed body with no padding, so CompareSizeKeyBytes must
// pad them itself to match CompareSizeTexts.
void tst_RowCompare::Size()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, expected);

    QCOMPARE(CompareSizeTexts(a, b), expected);
    QCOMPARE(CompareSizeTexts(b, a), -expected);

    // Keys written out as bytes compare the same way.
    const TSizeKey keyA = MakeSizeKey(a);
    const TSizeKey keyB = MakeSizeKey(b);
    const QByteArray bytesA = keyA.Lead + keyA.Body.toByteArray();
    const QByteArray bytesB = keyB.Lead + keyB.Body.toByteArray();
    QCOMPARE(CompareSizeKeyBytes(bytesA, bytesB), expected);
}

// Lead is '1' when the text holds a capital M and '0' otherwise; body is the text with blanks and
// control bytes trimmed at both ends and inner blanks kept.
void tst_RowCompare::SizeKey_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("lead");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("kilobytes") << QByteArray("700K") << '0' << QByteArray("700K");
    QTest::newRow("megabytes") << QByteArray("1.2M") << '1' << QByteArray("1.2M");
    QTest::newRow("trimmed both ends") << QByteArray("\x01 1.2M \x20") << '1' << QByteArray("1.2M");
    QTest::newRow("inner blank kept") << QByteArray(" 1 K ") << '0' << QByteArray("1 K");
    QTest::newRow("blanks only") << QByteArray(" \t ") << '0' << QByteArray();
}

void tst_RowCompare::SizeKey()
{
    QFETCH(QByteArray, text);
    QFETCH(char, lead);
    QFETCH(QByteArray, body);

    const TSizeKey key = MakeSizeKey(text);
    QCOMPARE(key.Lead, lead);
    QCOMPARE(key.Body, body);
}

// Runs the slots without constructing an application object, since the comparisons need no event
// loop.
QTEST_APPLESS_MAIN(tst_RowCompare)
#include "tst_RowCompare.moc"
