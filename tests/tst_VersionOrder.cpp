/*
 * Checks that CompareVersion orders versions as raw unsigned bytes, not numbers, with a prefix
 * sorting before any longer string. Order_data gives each row a version and its expected sign, and
 * QTest runs Order once per row.
 */
#include "protocol/VersionOrder.h"

#include <QTest>

class TestVersionOrder final : public QObject
{
    Q_OBJECT

private slots:
    void Order_data();
    void Order();
};

// sign: how the answer's version sorts against the client's own "1.3.0.0".
void TestVersionOrder::Order_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("sign");

    QTest::newRow("equal") << QByteArray("1.3.0.0") << 0;
    QTest::newRow("prefix 1.3") << QByteArray("1.3") << -1;
    QTest::newRow("1.2.9.9") << QByteArray("1.2.9.9") << -1;
    // At index 2, '1' is below '3', so the bytes end the comparison before the numbers matter.
    QTest::newRow("1.10.0.0 is bytewise smaller") << QByteArray("1.10.0.0") << -1;
    QTest::newRow("0.9") << QByteArray("0.9") << -1;
    // An empty array is a prefix of the client, so it sorts first.
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("1.3.0.1") << QByteArray("1.3.0.1") << 1;
    QTest::newRow("1.4") << QByteArray("1.4") << 1;
    QTest::newRow("2.0") << QByteArray("2.0") << 1;
    QTest::newRow("10.0") << QByteArray("10.0") << 1;
    QTest::newRow("longer by a dot") << QByteArray("1.3.0.0.") << 1;
    QTest::newRow("longer by a blank") << QByteArray("1.3.0.0 ") << 1;
    // The length 8 keeps the trailing NUL, which the constructor would otherwise drop.
    QTest::newRow("longer by NUL") << QByteArray("1.3.0.0\0", 8) << 1;
    // Bytes are unsigned: a CP949 lead byte sorts after every ASCII byte.
    QTest::newRow("high byte") << QByteArray("1.3.0.\xB0") << 1;
}

void TestVersionOrder::Order()
{
    QFETCH(QByteArray, version);
    QFETCH(int, sign);
    const QByteArray client = "1.3.0.0";
    // Reduces any result to -1, 0 or 1, so only its sign is checked.
    const auto signOf = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(signOf(CompareVersion(version, client)), sign);
    // Swapping the arguments must flip the sign.
    QCOMPARE(signOf(CompareVersion(client, version)), -sign);
}

QTEST_APPLESS_MAIN(TestVersionOrder)
#include "tst_VersionOrder.moc"
