// The service's command line.

#include "service/TServiceOptions.h"

#include <QTest>

// Checks FromArguments on its defaults, on argument lists it accepts, and on ones it refuses,
// reporting an exit code and a message.
class tst_ServiceOptions final : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

void tst_ServiceOptions::defaults()
{
    QString message;
    int exitCode = -1;
    // The first entry stands for the program name, as in argv; with nothing after it every field
    // keeps its default and exitCode is set to 0.
    const auto options = TServiceOptions::FromArguments({"raponbot-service"}, message, exitCode);
    QVERIFY(options);
    QCOMPARE(exitCode, 0);
    QCOMPARE(options->HttpPort, TServiceOptions::DefaultHttpPort());
    QCOMPARE(options->ListenAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(options->Nodes, 3);
    QCOMPARE(options->MaxRows, 1000);
    QCOMPARE(options->CatalogueSize, 200000);
    QVERIFY(options->DataDir.isEmpty());
}

void tst_ServiceOptions::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("udpBase");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QString>("dataDir");

    // A base of 0 is accepted even with five nodes, so no range check adds the node count to it.
    QTest::newRow("ephemeral ports") << QStringList{"--udp-base", "0", "--tcp-base", "0", "--nodes", "5"} << 5 << 0
                                     << 1000 << QString();
    // Base 65534 with two nodes ends on 65535, the last valid port, so it fits; compare the
    // refused "ports run past 65535" row.
    QTest::newRow("highest ports fit") << QStringList{"--udp-base", "65534", "--nodes", "2"} << 2 << 65534 << 1000
                                       << QString();
    // Both the "--opt=value" and the "--opt value" forms are read; the untouched UDP base shows
    // its default 6901, and nodes stay 3.
    QTest::newRow("rows and folder") << QStringList{"--max-rows=10", "--data-dir", "/tmp/x"} << 3 << 6901 << 10
                                     << "/tmp/x";
}

void tst_ServiceOptions::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, nodes);
    QFETCH(int, udpBase);
    QFETCH(int, maxRows);
    QFETCH(QString, dataDir);
    QString message;
    int exitCode = -1;
    const auto options = TServiceOptions::FromArguments(QStringList{"raponbot-service"} + arguments, message,
                                                        exitCode);
    QVERIFY2(options, qPrintable(message));
    QCOMPARE(options->Nodes, nodes);
    // UdpBase is cast so it compares against the int column.
    QCOMPARE(int(options->UdpBase), udpBase);
    QCOMPARE(options->MaxRows, maxRows);
    QCOMPARE(options->DataDir, dataDir);
}

void tst_ServiceOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("no nodes") << QStringList{"--nodes", "0"} << 1;
    QTest::newRow("port out of range") << QStringList{"--http-port", "65536"} << 1;
    QTest::newRow("not a number") << QStringList{"--max-rows", "many"} << 1;
    // TCP base 65535 with two nodes would need 65536, so it is refused, though 65535 on its own is
    // valid.
    QTest::newRow("ports run past 65535") << QStringList{"--tcp-base", "65535", "--nodes", "2"} << 1;
    QTest::newRow("zero time-out") << QStringList{"--idle-timeout-ms", "0"} << 1;
    QTest::newRow("not IPv4") << QStringList{"--listen", "::1"} << 1;
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 1;
    QTest::newRow("stray argument") << QStringList{"extra"} << 1;
    // --help also returns no options, but with exit code 0 and the help text in message.
    QTest::newRow("help is not an error") << QStringList{"--help"} << 0;
}

void tst_ServiceOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QString message;
    int code = -1;
    // Every case here returns an empty result, sets code and leaves a non-empty message.
    QVERIFY(!TServiceOptions::FromArguments(QStringList{"raponbot-service"} + arguments, message, code));
    QCOMPARE(code, exitCode);
    QVERIFY(!message.isEmpty());
}

QTEST_APPLESS_MAIN(tst_ServiceOptions)
#include "tst_ServiceOptions.moc"
