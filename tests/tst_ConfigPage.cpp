/*
 * Table-driven QtTest checks of TConfigPage. Value is checked looking up a name=value line,
 * ServerEntries gathering sN entries up to a count, and a third table feeding those entries
 * through ParseHostPort the way the client does. Each data function builds rows of inputs and
 * expected bytes, and the matching slot fetches them and compares. Entry lists are rendered to a
 * "number>value|..." string so a whole result fits one QCOMPARE. The rows pin down line breaks,
 * case folding of names, first match wins, NUL truncation and count limits.
 */
#include "protocol/ConfigPage.h"

#include "protocol/Datagram.h"

#include <QTest>

using TEntries = std::vector<std::pair<qint32, QByteArray>>;

class TestConfigPage final : public QObject
{
    Q_OBJECT

private slots:
    void Value_data();
    void Value();
    void ServerEntries_data();
    void ServerEntries();
    void EntriesToServers_data();
    void EntriesToServers();
    void HugeCountCostsNothing();
};

void TestConfigPage::Value_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");

    const QByteArray id = "{5A3C9E71-2B4D-4F86-9D1E-7C0B3A6F2E58}";
    QTest::newRow("LF") << QByteArray("a=1\nprog_id=" + id + "\nb=2") << QByteArray("prog_id")
                        << id;
    QTest::newRow("CR") << QByteArray("a=1\rprog_id=" + id + "\rb=2") << QByteArray("prog_id")
                        << id;
    QTest::newRow("CRLF") << QByteArray("a=1\r\nprog_id=" + id + "\r\nb=2") << QByteArray("prog_id")
                          << id;
    // \n followed by \r counts as two breaks, leaving an empty line between a=1 and b=2; the
    // lookup still finds b.
    QTest::newRow("LF CR is two breaks")
        << QByteArray("a=1\n\rb=2") << QByteArray("b") << QByteArray("2");
    QTest::newRow("last line without break")
        << QByteArray("a=1\nb=2") << QByteArray("b") << QByteArray("2");
    QTest::newRow("break at the end")
        << QByteArray("a=1\nb=2\r\n") << QByteArray("b") << QByteArray("2");
    QTest::newRow("markup around") << QByteArray("<html><body>\nprog_ver=1.3.0.0\n</body></html>")
                                   << QByteArray("prog_ver") << QByteArray("1.3.0.0");
    QTest::newRow("name in capitals") << QByteArray("PROG_ID=" + id) << QByteArray("prog_id") << id;
    QTest::newRow("lookup in capitals")
        << QByteArray("prog_id=" + id) << QByteArray("PROG_ID") << id;
    QTest::newRow("value case kept")
        << QByteArray("prog_id=abc") << QByteArray("prog_id") << QByteArray("abc");
    // Blanks after = belong to the value and are not trimmed.
    QTest::newRow("blank after = is value")
        << QByteArray("prog_id= x ") << QByteArray("prog_id") << QByteArray(" x ");
    // Names are not trimmed, so "prog_id " or " prog_id" never equals "prog_id" and the lookup
    // returns empty.
    QTest::newRow("blank before = hides")
        << QByteArray("prog_id =x") << QByteArray("prog_id") << QByteArray();
    QTest::newRow("blank before name hides")
        << QByteArray(" prog_id=x") << QByteArray("prog_id") << QByteArray();
    QTest::newRow("blanks both sides hide")
        << QByteArray("prog_id = " + id) << QByteArray("prog_id") << QByteArray();
    // Only the first = splits the line; later ones stay in the value.
    QTest::newRow("value keeps =") << QByteArray("k=a=b=") << QByteArray("k") << QByteArray("a=b=");
    // An empty value is still a match, so the later k=later line is never reached; the empty
    // result here is the found value, not a miss.
    QTest::newRow("empty value") << QByteArray("k=\nk=later") << QByteArray("k") << QByteArray();
    QTest::newRow("first line wins")
        << QByteArray("s1=a:1\ns1=b:2") << QByteArray("s1") << QByteArray("a:1");
    QTest::newRow("first wins across case")
        << QByteArray("S1=a:1\ns1=b:2") << QByteArray("s1") << QByteArray("a:1");
    QTest::newRow("missing") << QByteArray("a=1") << QByteArray("b") << QByteArray();
    QTest::newRow("empty body") << QByteArray() << QByteArray("a") << QByteArray();
    // The empty lines and the line "=x" have names other than k, so only k=v matches.
    QTest::newRow("empty lines match nothing")
        << QByteArray("\n\n\r\n=x\nk=v") << QByteArray("k") << QByteArray("v");
    // An empty lookup name matches a line with nothing before =.
    QTest::newRow("empty name") << QByteArray("=x") << QByteArray("") << QByteArray("x");
    QTest::newRow("line without =")
        << QByteArray("prog_id\nprog_id=v") << QByteArray("prog_id") << QByteArray("v");
    // Passing the size keeps the embedded NUL, which QByteArray(const char*) alone would stop at.
    // Reading ends at the NUL, so b=2 is unseen.
    QTest::newRow("NUL ends the text")
        << QByteArray("a=1\0\nb=2", 9) << QByteArray("b") << QByteArray();
    // The literal is split so that \0 and 34 are not read as one octal escape; size 7 covers a=12,
    // the NUL and 34.
    QTest::newRow("NUL cuts a value") << QByteArray("a=12\0"
                                                    "34",
        7) << QByteArray("a") << QByteArray("12");
    QTest::newRow("before NUL is read")
        << QByteArray("a=1\nb=2\0", 8) << QByteArray("b") << QByteArray("2");
    // Only ASCII letters fold; CP949 bytes compare exactly.
    QTest::newRow("high bytes exact")
        << QByteArray("\xC1=1\n\xE1=2") << QByteArray("\xE1") << QByteArray("2");
}

void TestConfigPage::Value()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QCOMPARE(TConfigPage(body).Value(name), value);
}

// Renders entries as number>value joined by |. For example {(1, "a:1"), (3, "c:3")} gives
// 1>a:1|3>c:3, and an empty list gives an empty array.
static QByteArray Render(const TEntries &entries)
{
    QByteArrayList parts;
    for (const auto &[number, value] : entries)
        parts.append(QByteArray::number(number) + '>' + value);
    return parts.join('|');
}

void TestConfigPage::ServerEntries_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint32>("count");
    QTest::addColumn<QByteArray>("entries");

    // Entries come back in ascending number order, wherever they stand on the page.
    QTest::newRow("ascending whatever the page order")
        << QByteArray("s3=c:3\ns1=a:1\ns2=b:2") << 3 << QByteArray("1>a:1|2>b:2|3>c:3");
    QTest::newRow("gaps") << QByteArray("s1=a:1\ns3=c:3") << 3 << QByteArray("1>a:1|3>c:3");
    // s10 lies above the count of 2, so it is left out.
    QTest::newRow("beyond count ignored")
        << QByteArray("s1=a:1\ns2=b:2\ns10=j:10") << 2 << QByteArray("1>a:1|2>b:2");
    QTest::newRow("zero count") << QByteArray("s1=a:1") << 0 << QByteArray();
    QTest::newRow("negative count") << QByteArray("s1=a:1") << -5 << QByteArray();
    QTest::newRow("capital S") << QByteArray("S2=b:2") << 2 << QByteArray("2>b:2");
    QTest::newRow("first line of a number wins")
        << QByteArray("s1=a:1\nS1=b:2\ns1=c:3") << 1 << QByteArray("1>a:1");
    // s1 with an empty value is still the first s1 line, so entry 1 is returned with an empty
    // value and b:2 is never used.
    QTest::newRow("empty first line hides a later one")
        << QByteArray("s1=\ns1=b:2") << 1 << QByteArray("1>");
    // s01 is a different name from s1, so only the s1 line gives entry 1.
    QTest::newRow("leading zero is another name")
        << QByteArray("s01=x:1\ns1=a:1") << 1 << QByteArray("1>a:1");
    // Numbers start at 1, so s0 never appears, even with count 5.
    QTest::newRow("s0 never") << QByteArray("s0=x:1") << 5 << QByteArray();
    QTest::newRow("no number") << QByteArray("s=x:1\nserver_num=1") << 5 << QByteArray();
    QTest::newRow("sign is not a number") << QByteArray("s+1=x:1\ns-1=y:1") << 5 << QByteArray();
    QTest::newRow("blank before = hides") << QByteArray("s1 =x:1\n s2=y:2") << 5 << QByteArray();
    QTest::newRow("value kept as is")
        << QByteArray("s1= h :6900 \r\n") << 1 << QByteArray("1> h :6900 ");
    // s2147483648 and the 14-digit name exceed qint32 and are dropped; s2147483647 is kept because
    // it equals the maximum count.
    QTest::newRow("beyond qint32 ignored")
        << QByteArray("s2147483648=x:1\ns99999999999999=y:1\ns2147483647=z:1") << 2147483647
        << QByteArray("2147483647>z:1");
    // Size 14 covers the whole literal, including the NUL; only s1 before it is read.
    QTest::newRow("after NUL unread")
        << QByteArray("s1=a:1\0\ns2=b:2", 14) << 2 << QByteArray("1>a:1");
}

void TestConfigPage::ServerEntries()
{
    QFETCH(QByteArray, body);
    QFETCH(qint32, count);
    QFETCH(QByteArray, entries);
    const TConfigPage page(body);
    const TEntries found = page.ServerEntries(count);
    QCOMPARE(Render(found), entries);

    // The one-pass gathering must agree with looking each name up in turn.
    for (const auto &[number, value] : found)
        QCOMPARE(value, page.Value("s" + QByteArray::number(number)));
}

// The page's entries as the client turns them into servers: entries whose
// value is empty or whose port text is not integer text are skipped.
void TestConfigPage::EntriesToServers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("servers");

    QTest::newRow("address and port")
        << QByteArray("s1=10.0.0.5:6900") << QByteArray("1>10.0.0.5/6900");
    QTest::newRow("blank before host kept")
        << QByteArray("s1= 10.0.0.5:6900") << QByteArray("1> 10.0.0.5/6900");
    // host:6900:7000 is refused by ParseHostPort and skipped, while s2 is still read.
    QTest::newRow("two colons skipped, next read")
        << QByteArray("s1=host:6900:7000\ns2=h2:7000") << QByteArray("2>h2/7000");
    // Without a colon the whole value is the port and the host is empty.
    QTest::newRow("digits only") << QByteArray("s1=6900") << QByteArray("1>/6900");
    QTest::newRow("colon and digits") << QByteArray("s1=:6900") << QByteArray("1>/6900");
    QTest::newRow("leading blanks in port") << QByteArray("s1=h:   6900") << QByteArray("1>h/6900");
    // The trailing blank makes the port text fail integer parsing, so s1 is dropped and only s2
    // remains.
    QTest::newRow("trailing blank in port")
        << QByteArray("s1=h:6900 \ns2=g:1") << QByteArray("2>g/1");
    QTest::newRow("empty entry skipped") << QByteArray("s1=\ns2=g:1") << QByteArray("2>g/1");
    QTest::newRow("CR line ends") << QByteArray("s1=a:1\rs2=b:2\r") << QByteArray("1>a/1|2>b/2");
    // The same host and port under two numbers gives two servers; nothing here removes duplicates.
    QTest::newRow("duplicates kept for the registry")
        << QByteArray("s1=a:1\ns2=a:1") << QByteArray("1>a/1|2>a/1");
}

void TestConfigPage::EntriesToServers()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, servers);
    QByteArrayList parts;
    // A count of 10 covers every sN used in the rows.
    for (const auto &[number, value] : TConfigPage(body).ServerEntries(10)) {
        // Empty values are skipped before parsing, as the "empty entry skipped" row expects.
        if (value.isEmpty())
            continue;
        // Only values that ParseHostPort accepts become parts, written as number>host/port.
        if (const std::optional<THostPort> server = ParseHostPort(value))
            parts.append(QByteArray::number(number) + '>' + server->Host + '/'
                + QByteArray::number(server->Port));
    }
    QCOMPARE(parts.join('|'), servers);
}

// server_num may be as large as qint32 allows; the entries come from the
// lines the page has, so this answers at once instead of counting to 2^31.
void TestConfigPage::HugeCountCostsNothing()
{
    QByteArray body = "prog_id=x\nserver_num=2147483647\n";
    // Builds s1000, s2000 and s3000, spread far apart, so the result checks both the gaps and the
    // ascending order.
    for (int i = 1; i <= 3; ++i)
        body += "s" + QByteArray::number(i * 1000) + "=h" + QByteArray::number(i) + ":"
            + QByteArray::number(i) + "\n";
    // The count passed is the qint32 maximum, the same value as server_num on the page.
    const TEntries entries = TConfigPage(body).ServerEntries(2147483647);
    QCOMPARE(Render(entries), QByteArray("1000>h1:1|2000>h2:2|3000>h3:3"));
}

QTEST_APPLESS_MAIN(TestConfigPage)
#include "tst_ConfigPage.moc"
