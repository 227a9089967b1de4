/*
 * Table-driven QtTest checks of the control-datagram helpers. ParseDatagram is checked splitting a
 * %-marked datagram into command and payload, dropping malformed input, and enforcing its size
 * limit. BuildDatagram is checked with a round trip back through the parser, StripControl for
 * trimming, and ParseHostPort for splitting host:port text. Each data function lists rows, and the
 * matching slot fetches them and compares against the real functions.
 */
#include "protocol/Datagram.h"

#include <QTest>

class TestDatagram final : public QObject
{
    Q_OBJECT

private slots:
    void Parse_data();
    void Parse();
    void Dropped_data();
    void Dropped();
    void SizeLimit_data();
    void SizeLimit();
    void Build_data();
    void Build();
    void StripControl_data();
    void StripControl();
    void HostPort_data();
    void HostPort();
};

void TestDatagram::Parse_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("PING with port")
        << QByteArray("%PING:7000") << QByteArray("PING") << QByteArray("7000");
    QTest::newRow("PONG empty payload")
        << QByteArray("%PONG:") << QByteArray("PONG") << QByteArray();
    QTest::newRow("blanks around command")
        << QByteArray("% PING :7000") << QByteArray("PING") << QByteArray("7000");
    // Bytes 0 to 32 (tab, CR, LF, 0x01, 0x1f, blank) are trimmed from both ends of the command and
    // of the payload.
    QTest::newRow("control bytes stripped") << QByteArray("%\t\r\nMSG\x01:\x1f hello world \r\n")
                                            << QByteArray("MSG") << QByteArray("hello world");
    QTest::newRow("inner blanks kept")
        << QByteArray("%MSG:a  b") << QByteArray("MSG") << QByteArray("a  b");
    QTest::newRow("payload keeps later colons")
        << QByteArray("%SAD:10.0.0.5:6899") << QByteArray("SAD") << QByteArray("10.0.0.5:6899");
    // An empty or all-blank command still parses; only the payload carries text.
    QTest::newRow("empty command")
        << QByteArray("%:payload") << QByteArray() << QByteArray("payload");
    QTest::newRow("blank command") << QByteArray("%   :x") << QByteArray() << QByteArray("x");
    // Without a colon the command is empty and the payload is the whole datagram, marker included,
    // after stripping.
    QTest::newRow("marker alone") << QByteArray("%") << QByteArray() << QByteArray("%");
    QTest::newRow("marker and colon") << QByteArray("%:") << QByteArray() << QByteArray();
    QTest::newRow("no colon: payload is everything")
        << QByteArray("%PING") << QByteArray() << QByteArray("%PING");
    QTest::newRow("no colon, stripped")
        << QByteArray("%PING \r\n") << QByteArray() << QByteArray("%PING");
    QTest::newRow("command case kept")
        << QByteArray("%ping:1") << QByteArray("ping") << QByteArray("1");
    QTest::newRow("CP949 payload") << QByteArray("%MSG:\xC7\xD1\xB1\xDB") << QByteArray("MSG")
                                   << QByteArray("\xC7\xD1\xB1\xDB");
    // Bytes above 127 are text, not control characters.
    QTest::newRow("high bytes not stripped")
        << QByteArray("%MSG:\xA0x\xFF") << QByteArray("MSG") << QByteArray("\xA0x\xFF");
    // Size 9 keeps both NULs; since they are 32 or below, they are stripped from the payload ends.
    QTest::newRow("NUL is a control byte")
        << QByteArray("%MSG:\0hi\0", 9) << QByteArray("MSG") << QByteArray("hi");
}

void TestDatagram::Parse()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, payload);
    const std::optional<TControlDatagram> parsed = ParseDatagram(datagram);
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->Command, command);
    QCOMPARE(parsed->Payload, payload);
}

void TestDatagram::Dropped_data()
{
    QTest::addColumn<QByteArray>("datagram");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no marker") << QByteArray(" PING :7000");
    // Only datagrams whose very first byte is % are kept; one blank before the marker is enough to
    // drop it.
    QTest::newRow("blank before marker") << QByteArray(" %PING:7000");
    QTest::newRow("other first byte") << QByteArray("PING:%");
}

void TestDatagram::Dropped()
{
    QFETCH(QByteArray, datagram);
    QCOMPARE(ParseDatagram(datagram).has_value(), false);
}

void TestDatagram::SizeLimit_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("kept");

    QTest::newRow("2047") << qsizetype(2047) << true;
    // The 2048 row uses MaxDatagramSize itself, so the limit is inclusive; 2049 bytes and above
    // are dropped.
    QTest::newRow("2048") << MaxDatagramSize << true;
    QTest::newRow("2049") << qsizetype(2049) << false;
    QTest::newRow("65507") << qsizetype(65507) << false;
}

void TestDatagram::SizeLimit()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, kept);
    const QByteArray head = "%MSG:";
    // Fills with a and ends with z so a cut payload would show. For example, size 2048 gives %MSG:
    // plus 2042 a bytes and one z.
    const QByteArray datagram = head + QByteArray(size - head.size() - 1, 'a') + 'z';
    QCOMPARE(datagram.size(), size);

    const std::optional<TControlDatagram> parsed = ParseDatagram(datagram);
    QCOMPARE(parsed.has_value(), kept);
    if (kept) {
        // A kept payload is everything after %MSG:, so its length is size minus 5.
        QCOMPARE(parsed->Payload.size(), size - head.size());
        QVERIFY(parsed->Payload.endsWith('z'));
    }
}

void TestDatagram::Build_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("PONG") << QByteArray("PONG") << QByteArray() << QByteArray("%PONG:");
    QTest::newRow("PING") << QByteArray("PING") << QByteArray() << QByteArray("%PING:");
    QTest::newRow("DER") << QByteArray("DER") << QByteArray() << QByteArray("%DER:");
    // BuildDatagram trims nothing, so the blanks and the newline go out as given.
    QTest::newRow("nothing trimmed")
        << QByteArray(" MSG ") << QByteArray(" a:b \n") << QByteArray("% MSG : a:b \n");
}

void TestDatagram::Build()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, bytes);
    QCOMPARE(BuildDatagram(command, payload), bytes);
    // The round trip runs only for rows without outer blanks, since parsing strips them and the
    // comparison would then differ.
    if (command.trimmed() == command && payload.trimmed() == payload) {
        const std::optional<TControlDatagram> back = ParseDatagram(bytes);
        QVERIFY(back.has_value());
        QCOMPARE(back->Command, command);
        QCOMPARE(back->Payload, payload);
    }
}

void TestDatagram::StripControl_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stripped");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Size 5 keeps the NUL; all five bytes are 32 or below, so nothing remains.
    QTest::newRow("only controls") << QByteArray(" \t\x01\x20\0", 5) << QByteArray();
    // The leading 0x1f and blank are trimmed, but 0x7f is above 32 and stays at the end.
    QTest::newRow("both ends") << QByteArray("\x1f a b \x7f") << QByteArray("a b \x7f");
    QTest::newRow("DEL and high bytes stay") << QByteArray("\x7f\x80") << QByteArray("\x7f\x80");
    QTest::newRow("single byte") << QByteArray("x") << QByteArray("x");
}

void TestDatagram::StripControl()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stripped);
    QCOMPARE(::StripControl(text).toByteArray(), stripped);
}

void TestDatagram::HostPort_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<qint32>("port");

    QTest::newRow("address and port")
        << QByteArray("10.0.0.5:6900") << true << QByteArray("10.0.0.5") << 6900;
    QTest::newRow("name and port")
        << QByteArray("search.example:6899") << true << QByteArray("search.example") << 6899;
    // Blanks before the host are kept; only the port text goes through integer parsing.
    QTest::newRow("blank before host kept")
        << QByteArray(" 10.0.0.5:6900") << true << QByteArray(" 10.0.0.5") << 6900;
    // Leading blanks in the port pass because integer text allows them, while a trailing blank is
    // refused.
    QTest::newRow("leading blanks in port")
        << QByteArray("h:  6900") << true << QByteArray("h") << 6900;
    QTest::newRow("trailing blank in port") << QByteArray("h:6900 ") << false << QByteArray() << 0;
    QTest::newRow("two colons") << QByteArray("host:6900:7000") << false << QByteArray() << 0;
    // Without a colon the whole text is the port and the host is empty.
    QTest::newRow("digits only") << QByteArray("6900") << true << QByteArray() << 6900;
    QTest::newRow("colon and digits") << QByteArray(":6900") << true << QByteArray() << 6900;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0;
    QTest::newRow("host without port") << QByteArray("host:") << false << QByteArray() << 0;
    // The port follows integer-text rules, so $ hex is accepted: $1AF4 is 6900.
    QTest::newRow("hex port") << QByteArray("h:$1AF4") << true << QByteArray("h") << 0x1AF4;
    // The port is returned as parsed, so -1 and 70000 both pass.
    QTest::newRow("no range check") << QByteArray("h:-1") << true << QByteArray("h") << -1;
    QTest::newRow("port beyond 16 bits")
        << QByteArray("h:70000") << true << QByteArray("h") << 70000;
    // The port text is cut to 100 bytes before it is read: blanks fill the
    // first 99, so only the first digit of "12" survives.
    QTest::newRow("cut to 100") << QByteArray("h:" + QByteArray(99, ' ') + "12") << true
                                << QByteArray("h") << 1;
    // With 100 blanks, the cut keeps only blanks, which integer text refuses.
    QTest::newRow("cut leaves blanks")
        << QByteArray("h:" + QByteArray(100, ' ') + "12") << false << QByteArray() << 0;
    // Without a colon the whole text is cut: 98 blanks plus "34" make 100 bytes, the 5 is dropped,
    // and the port is 34.
    QTest::newRow("no colon, cut to 100")
        << QByteArray(QByteArray(98, ' ') + "345") << true << QByteArray() << 34;
}

void TestDatagram::HostPort()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, host);
    QFETCH(qint32, port);
    const std::optional<THostPort> parsed = ParseHostPort(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(parsed->Host, host);
        QCOMPARE(parsed->Port, port);
    }
}

QTEST_APPLESS_MAIN(TestDatagram)
#include "tst_Datagram.moc"
