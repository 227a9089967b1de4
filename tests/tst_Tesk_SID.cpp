/*
 * Tests how the system ID text is built: FormatCpuIdText writes four registers as upper-case hex
 * with no leading zeros and joins them, FormatVolumeSerial writes a serial as eight hex digits,
 * and GetSystemId joins the two with '_'. The pure formatters are checked with tables of values;
 * the live ID is checked for its shape and, with the thread pinned to one processor, for giving
 * the same text twice.
 */
#include "Tesk_SID/Tesk_SID.h"

#include <QRegularExpression>
#include <QTest>

#include <pthread.h>
#include <sched.h>

class TestTesk_SID final : public QObject
{
    Q_OBJECT

private slots:
    void CpuIdText_data();
    void CpuIdText();
    void VolumeSerial_data();
    void VolumeSerial();
    void WorkedExample();
    void SystemIdShape();
    void StableOnOneProcessor();
};

void TestTesk_SID::CpuIdText_data()
{
    QTest::addColumn<quint32>("eax");
    QTest::addColumn<quint32>("ebx");
    QTest::addColumn<quint32>("ecx");
    QTest::addColumn<quint32>("edx");
    QTest::addColumn<QByteArray>("text");

    // Each zero register still writes one digit, giving four "0"s.
    QTest::newRow("all zero") << 0u << 0u << 0u << 0u << QByteArray("0000");
    // 0xA00, 0x1, 0x10, 0xF give "A00", "1", "10", "F", run together with no separator.
    QTest::newRow("no leading zeros") << 0xA00u << 0x1u << 0x10u << 0xFu << QByteArray("A00110F");
    // Values with the top bit set print as unsigned hex, and the zero ECX contributes a single "0"
    // between them.
    QTest::newRow("top bit set, no sign") << 0x80000000u << 0xFFFFFFFFu << 0u << 0x8ABCDEF0u
                                          << QByteArray("80000000FFFFFFFF08ABCDEF0");
    QTest::newRow("upper case") << 0xabcdefu << 0u << 0u << 0u << QByteArray("ABCDEF000");
    // Four full registers give the longest text, 32 digits, the upper bound the shape check
    // allows.
    QTest::newRow("longest") << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu
                             << QByteArray(32, 'F');
}

void TestTesk_SID::CpuIdText()
{
    QFETCH(quint32, eax);
    QFETCH(quint32, ebx);
    QFETCH(quint32, ecx);
    QFETCH(quint32, edx);
    QFETCH(QByteArray, text);
    QCOMPARE(FormatCpuIdText(eax, ebx, ecx, edx), text);
}

void TestTesk_SID::VolumeSerial_data()
{
    QTest::addColumn<quint32>("serial");
    QTest::addColumn<QByteArray>("text");

    // The serial is always padded to eight digits, unlike the CPU registers.
    QTest::newRow("zero") << 0u << QByteArray("00000000");
    QTest::newRow("leading zeros kept") << 0x0A1B2C3Du << QByteArray("0A1B2C3D");
    QTest::newRow("small") << 0x5u << QByteArray("00000005");
    QTest::newRow("top bit") << 0xDEADBEEFu << QByteArray("DEADBEEF");
}

void TestTesk_SID::VolumeSerial()
{
    QFETCH(quint32, serial);
    QFETCH(QByteArray, text);
    QCOMPARE(FormatVolumeSerial(serial), text);
}

void TestTesk_SID::WorkedExample()
{
    // 0x12345, 0x800, 0 and 0x8ABCDEF0 give "12345" + "800" + "0" + "8ABCDEF0".
    const QByteArray cpu = FormatCpuIdText(0x00012345, 0x00000800, 0x00000000, 0x8ABCDEF0);
    QCOMPARE(cpu, QByteArray("1234580008ABCDEF0"));
    QCOMPARE(cpu + '_' + FormatVolumeSerial(0x0A1B2C3D), QByteArray("1234580008ABCDEF0_0A1B2C3D"));
}

void TestTesk_SID::SystemIdShape()
{
    const QByteArray id = GetSystemId();
    // Zero CPU digits are allowed for machines without CPUID; the ID is passed as the failure
    // message so a mismatch prints it.
    QVERIFY2(QRegularExpression("^[0-9A-F]{0,32}_[0-9A-F]{8}$")
                 .match(QString::fromLatin1(id))
                 .hasMatch(),
        id.constData());
    // 9 is the '_' plus the eight serial digits.
    QCOMPARE(id.size(), GetCpuIdText().size() + 9);
    QCOMPARE(GetVolumeSerialText().size(), 8);
    // The CPU text is empty exactly when CpuIdSupported reports false.
    QCOMPARE(GetCpuIdText().isEmpty(), !CpuIdSupported());
#if defined(__x86_64__)
    QVERIFY(CpuIdSupported());
#endif
}

// CPUID leaf 1 reports the executing processor's number in EBX, so the
// text is only the same twice on the same logical processor.
void TestTesk_SID::StableOnOneProcessor()
{
    // The current affinity is saved so the thread can be given back its full set of processors
    // afterwards.
    cpu_set_t previous;
    CPU_ZERO(&previous);
    QCOMPARE(pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous), 0);
    const int cpu = sched_getcpu();
    QVERIFY(cpu >= 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Pinning to the processor the thread is on now keeps both GetSystemId calls on one logical
    // processor.
    CPU_SET(cpu, &one);
    QCOMPARE(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);

    const QByteArray first = GetSystemId();
    const QByteArray second = GetSystemId();
    const QByteArray volume = GetVolumeSerialText();
    // Affinity is restored before the checks, since a failing QCOMPARE returns from the test at
    // once and would otherwise leave the thread pinned.
    pthread_setaffinity_np(pthread_self(), sizeof(previous), &previous);

    QCOMPARE(second, first);
    QVERIFY(first.endsWith("_" + volume));
}

// QTEST_APPLESS_MAIN creates no application object; these checks need no event loop.
QTEST_APPLESS_MAIN(TestTesk_SID)
#include "tst_Tesk_SID.moc"
