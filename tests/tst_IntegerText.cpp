/*
 * Table-driven checks of ParseIntegerText, which reads a qint32 from byte text. Accepted rows
 * cover optional leading blanks, a sign for decimal, and hex with $, x, X, 0x or 0X prefixes read
 * as 32-bit patterns. Refused rows cover trailing blanks, tabs, signed hex, stray characters and
 * out-of-range values, each of which must give nullopt.
 */
#include "protocol/IntegerText.h"

#include <QTest>

class TestIntegerText final : public QObject
{
    Q_OBJECT

private slots:
    void Accepted_data();
    void Accepted();
    void Refused_data();
    void Refused();
};

void TestIntegerText::Accepted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint32>("value");

    QTest::newRow("digit") << QByteArray("7") << 7;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("port") << QByteArray("6900") << 6900;
    QTest::newRow("plus") << QByteArray("+12") << 12;
    QTest::newRow("minus") << QByteArray("-12") << -12;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("leading zeros") << QByteArray("000000000000000042") << 42;
    QTest::newRow("leading blanks") << QByteArray("   6900") << 6900;
    QTest::newRow("blanks then sign") << QByteArray("  -5") << -5;
    QTest::newRow("max") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("min") << QByteArray("-2147483648") << qint32(-2147483647 - 1);
    // $1A is 1*16 + 10 = 26.
    QTest::newRow("dollar") << QByteArray("$1A") << 26;
    QTest::newRow("x") << QByteArray("xff") << 255;
    QTest::newRow("X") << QByteArray("XFF") << 255;
    QTest::newRow("0x") << QByteArray("0x1b") << 27;
    QTest::newRow("0X") << QByteArray("0X1B") << 27;
    QTest::newRow("hex mixed case") << QByteArray("$aBcD") << 0xABCD;
    QTest::newRow("hex max positive") << QByteArray("$7FFFFFFF") << 2147483647;
    // Hex is read as an unsigned 32-bit pattern and then reinterpreted, so $80000000 is the qint32
    // minimum and 0xFFFFFFFF is -1.
    QTest::newRow("hex top bit is negative") << QByteArray("$80000000") << qint32(-2147483647 - 1);
    QTest::newRow("hex all ones") << QByteArray("0xFFFFFFFF") << -1;
    // Leading zeros do not count toward the 32-bit width.
    QTest::newRow("hex leading zeros") << QByteArray("$00000000000FFFFFFFF") << -1;
    QTest::newRow("blanks then hex") << QByteArray("  $10") << 16;
}

void TestIntegerText::Accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(qint32, value);
    const std::optional<qint32> parsed = ParseIntegerText(text);
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, value);
}

void TestIntegerText::Refused_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks alone") << QByteArray("   ");
    QTest::newRow("trailing blank") << QByteArray("6900 ");
    // Only blanks may lead; a tab is refused.
    QTest::newRow("tab before") << QByteArray("\t6900");
    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("digits then letter") << QByteArray("12a");
    QTest::newRow("sign alone") << QByteArray("-");
    QTest::newRow("two signs") << QByteArray("+-1");
    QTest::newRow("blank after sign") << QByteArray("- 1");
    QTest::newRow("decimal point") << QByteArray("1.5");
    QTest::newRow("above max") << QByteArray("2147483648");
    QTest::newRow("below min") << QByteArray("-2147483649");
    QTest::newRow("far above max") << QByteArray("99999999999999999999999");
    QTest::newRow("dollar alone") << QByteArray("$");
    QTest::newRow("0x alone") << QByteArray("0x");
    QTest::newRow("signed hex") << QByteArray("-$10");
    QTest::newRow("signed 0x") << QByteArray("+0x10");
    // Nine significant hex digits exceed 32 bits and are refused.
    QTest::newRow("hex over 32 bits") << QByteArray("$100000000");
    QTest::newRow("hex bad digit") << QByteArray("$1G");
    // Without a prefix only decimal digits are allowed, so 1F fails.
    QTest::newRow("hex digits without prefix") << QByteArray("1F");
    QTest::newRow("hex trailing blank") << QByteArray("$10 ");
    QTest::newRow("hex prefix twice") << QByteArray("0x0x1");
    // The literal is split so that \0 and 3 are not read as one octal escape; size 4 keeps the NUL
    // inside.
    QTest::newRow("NUL inside") << QByteArray("12\0"
                                              "3",
        4);
    QTest::newRow("host and port") << QByteArray("6900:7000");
}

void TestIntegerText::Refused()
{
    QFETCH(QByteArray, text);
    QCOMPARE(ParseIntegerText(text), std::nullopt);
}

QTEST_APPLESS_MAIN(TestIntegerText)
#include "tst_IntegerText.moc"
