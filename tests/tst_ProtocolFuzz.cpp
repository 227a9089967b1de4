/*
 * Fuzzes ParseIntegerText, ParseDatagram and TConfigPage for 100000 rounds each, using fixed-seed
 * Mersenne Twister generators, and compares each result with a simple reference written here. The
 * generators build inputs from small alphabets and prefix lists, and the references work out the
 * expected outcome with std::string and 64-bit arithmetic. A mismatch fails with the offending
 * input printed. The integer and datagram tests also check that accepted inputs are common enough
 * for the comparison to mean something.
 */
#include "protocol/ConfigPage.h"
#include "protocol/Datagram.h"
#include "protocol/IntegerText.h"

#include <QTest>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

// Bounded random inputs with a fixed seed, each checked against a plain
// reference reading of the same rule. The alphabets lean towards the bytes
// the rules care about, so the interesting branches are hit often.
namespace {

constexpr int Rounds = 100000;

using TRandom = std::mt19937;

int Pick(TRandom &random, int from, int to)
{
    // Returns a uniform int in [from, to], with both ends included.
    return std::uniform_int_distribution<int>(from, to)(random);
}

std::string RandomText(TRandom &random, std::string_view alphabet, int maxLength)
{
    // The length is 0 to maxLength, and each byte is drawn from alphabet, so alphabet must not be
    // empty.
    std::string text(std::size_t(Pick(random, 0, maxLength)), '\0');
    for (char &c : text)
        c = alphabet[std::size_t(Pick(random, 0, int(alphabet.size()) - 1))];
    return text;
}

QByteArrayView View(const std::string &text)
{
    // The view carries the string's explicit size, so embedded NULs reach the parser.
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

// --- integer text, with 64-bit arithmetic ---------------------------------

std::optional<std::int64_t> ReferenceInteger(const std::string &text)
{
    // Only blanks are skipped; a tab stays and then fails the digit check.
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    int base = 10;
    bool negative = false;
    // Hex prefixes take no sign, and a sign takes no hex prefix, so "-$10" and "+0x10" fail the
    // digit check.
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        base = 16;
        i += 1;
    } else if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        i += 1;
    }
    std::string digits = text.substr(i);
    // Nothing after the prefix or sign means refusal, as for "$", "0x" or "-".
    if (digits.empty())
        return std::nullopt;
    for (const char c : digits) {
        const bool ok = base == 10 ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                   : std::isxdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok)
            return std::nullopt;
    }
    // Leading zeros are removed but one digit is kept: "000" becomes "0" and "0042" becomes "42".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    // More than 12 significant digits cannot fit either range, and the limit also keeps stoll
    // within int64.
    if (digits.size() > 12)
        return std::nullopt;
    const std::int64_t value = std::stoll(digits, nullptr, base);
    // Hex up to 0xFFFFFFFF is reinterpreted as a 32-bit pattern; for example, 0x80000000 gives
    // -2147483648.
    if (base == 16)
        return value > 0xFFFFFFFFLL
            ? std::nullopt
            : std::optional<std::int64_t>(std::int32_t(std::uint32_t(value)));
    // Decimal must fit qint32 after the sign is applied, so -2147483648 passes but 2147483648 does
    // not.
    const std::int64_t signedValue = negative ? -value : value;
    if (signedValue < -2147483648LL || signedValue > 2147483647LL)
        return std::nullopt;
    return signedValue;
}

std::string RandomIntegerText(TRandom &random)
{
    // The list mixes invalid prefixes such as "-$" and an extra blank; the empty prefix appears
    // twice to weight plain numbers.
    static constexpr std::string_view Prefixes[]
        = {"", "", "+", "-", "$", "x", "X", "0x", "0X", "-$", " "};
    static constexpr std::string_view Digits = "0123456789abcdefABCDEF";
    std::string text(std::size_t(Pick(random, 0, 3)), ' ');
    text += Prefixes[Pick(random, 0, std::size(Prefixes) - 1)];
    // Mostly decimal digits, lengths around the 32-bit limits.
    const std::string_view alphabet = Pick(random, 0, 2) == 0 ? Digits : Digits.substr(0, 10);
    // Three times in four the length is 8 to 11 digits, near where 32-bit values overflow;
    // otherwise it is 0 to 24.
    const int length = Pick(random, 0, 3) == 0 ? Pick(random, 0, 24) : Pick(random, 8, 11);
    for (int n = 0; n < length; ++n)
        text += alphabet[std::size_t(Pick(random, 0, int(alphabet.size()) - 1))];
    // One time in ten, up to two bytes from blank, tab, 0x01, g or signs are appended, which the
    // reference refuses whenever any are added.
    if (Pick(random, 0, 9) == 0)
        text += RandomText(random, " \t\x01g-+", 2);
    return text;
}

// --- control datagrams ------------------------------------------------------

std::string ReferenceStrip(const std::string &text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Bytes 0 to 32 are trimmed from both ends; DEL and high bytes stay.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

std::string RandomDatagram(TRandom &random)
{
    // One datagram in ten lacks the % marker and must be dropped.
    std::string text = Pick(random, 0, 9) == 0 ? std::string() : std::string("%");
    const int shape = Pick(random, 0, 19);
    // One in twenty has a total length of 2040 to 2055 bytes, either side of the 2048-byte limit.
    if (shape == 0)
        text += std::string(std::size_t(Pick(random, 2040, 2055)) - text.size(), 'a');
    else
        text += RandomText(random, std::string_view("PINGOMSAD :%\t\r\n\x01\x7f\xb0\x00 ", 20), 40);
    return text;
}

// --- configuration page -----------------------------------------------------

struct TReferenceLine
{
    std::string Name;
    std::string Value;
};

std::vector<std::optional<TReferenceLine>> ReferenceLines(std::string body)
{
    // Reading stops at the first NUL; with none, find returns npos and substr keeps the whole
    // body.
    body = body.substr(0, body.find('\0'));
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' || body[i] == '\n') {
            lines.push_back(current);
            current.clear();
            // CR followed by LF is one break, while LF followed by CR is two.
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
        } else {
            current += body[i];
        }
    }
    // A final line without a break counts only if it is not empty, so a trailing break adds no
    // empty line.
    if (!current.empty())
        lines.push_back(current);

    std::vector<std::optional<TReferenceLine>> named;
    for (const std::string &line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            named.emplace_back();
        else
            named.push_back(TReferenceLine {line.substr(0, equals), line.substr(equals + 1)});
    }
    return named;
}

std::optional<std::string> ReferenceValue(
    const std::vector<std::optional<TReferenceLine>> &lines, const std::string &name)
{
    // Only A to Z fold to lowercase; other bytes, including high ones, compare exactly.
    const auto fold = [](std::string text) {
        for (char &c : text)
            c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        return text;
    };
    // The first matching line wins, even when its value is empty.
    for (const auto &line : lines) {
        if (line && fold(line->Name) == fold(name))
            return line->Value;
    }
    return std::nullopt;
}

std::string RandomPage(TRandom &random)
{
    // The names mix real server keys with near misses such as s01, s0, " s1" and "s1 ".
    static constexpr std::string_view Names[] = {"s1", "S1", "s2", "s3", "s10", "s01", "s0", "s",
        "prog_id", "PROG_ID", "server_num", " s1", "s1 ", "s12", "s9"};
    // Breaks include a NUL, which ends the page for both readers, and an empty break that joins a
    // line to the next one.
    static const std::string_view Breaks[]
        = {"\r", "\n", "\r\n", "\n\r", std::string_view("\0", 1), ""};
    std::string body;
    const int lines = Pick(random, 0, 8);
    for (int n = 0; n < lines; ++n) {
        // One line in five has no name, and one named line in six lacks =.
        if (Pick(random, 0, 4) != 0) {
            body += Names[Pick(random, 0, std::size(Names) - 1)];
            if (Pick(random, 0, 5) != 0)
                body += '=';
        }
        body += RandomText(random, "ab:=1 \xb0", 6);
        body += Breaks[Pick(random, 0, std::size(Breaks) - 1)];
    }
    return body;
}

} // namespace

class TestProtocolFuzz final : public QObject
{
    Q_OBJECT

private slots:
    void IntegerText();
    void Datagram();
    void ConfigPage();
};

void TestProtocolFuzz::IntegerText()
{
    TRandom random(20240611);
    int accepted = 0;
    for (int round = 0; round < Rounds; ++round) {
        const std::string text = RandomIntegerText(random);
        const std::optional<std::int64_t> expected = ReferenceInteger(text);
        const std::optional<qint32> actual = ParseIntegerText(View(text));
        // A difference in acceptance or in value fails with the quoted text.
        if (actual.has_value() != expected.has_value() || (actual && *actual != *expected))
            QFAIL(qPrintable(QStringLiteral("\"%1\"").arg(
                QString::fromLatin1(text.data(), qsizetype(text.size())))));
        accepted += actual.has_value();
    }
    // Both outcomes must be well represented, or the comparison proves little.
    QVERIFY(accepted > Rounds / 5);
    QVERIFY(accepted < Rounds * 4 / 5);
}

void TestProtocolFuzz::Datagram()
{
    TRandom random(7);
    int parsed = 0;
    for (int round = 0; round < Rounds; ++round) {
        const std::string bytes = RandomDatagram(random);
        const std::optional<TControlDatagram> actual = ParseDatagram(View(bytes));
        // A datagram is kept when it is not empty, is at most 2048 bytes long and starts with %.
        const bool kept = !bytes.empty() && bytes.size() <= 2048 && bytes[0] == '%';
        QCOMPARE(actual.has_value(), kept);
        if (!kept)
            continue;
        ++parsed;
        // The command is the stripped text between the marker and the first colon. With no colon
        // the command is empty, and the whole datagram, marker included, is stripped into the
        // payload.
        const std::size_t colon = bytes.find(':');
        const std::string command = colon == std::string::npos
            ? std::string()
            : ReferenceStrip(bytes.substr(1, colon - 1));
        const std::string payload
            = ReferenceStrip(colon == std::string::npos ? bytes : bytes.substr(colon + 1));
        QCOMPARE(actual->Command, QByteArray::fromStdString(command));
        QCOMPARE(actual->Payload, QByteArray::fromStdString(payload));
    }
    // At least half the rounds must parse, so the command and payload checks are exercised often.
    QVERIFY(parsed > Rounds / 2);
}

void TestProtocolFuzz::ConfigPage()
{
    TRandom random(99);
    static constexpr std::string_view Lookups[]
        = {"s1", "S1", "s01", "prog_id", "server_num", "s", "", "s12"};
    for (int round = 0; round < Rounds; ++round) {
        const std::string body = RandomPage(random);
        const auto lines = ReferenceLines(body);
        const TConfigPage page(View(body));

        const std::string name(Lookups[Pick(random, 0, std::size(Lookups) - 1)]);
        QCOMPARE(page.Value(View(name)),
            QByteArray::fromStdString(ReferenceValue(lines, name).value_or("")));

        // Counts from -1 to 13 cover negative and zero counts as well as s10 and s12 on the page.
        const qint32 count = Pick(random, -1, 13);
        std::vector<std::pair<qint32, QByteArray>> expected;
        // The expected entries are reference lookups of s1 up to the count, in order, skipping
        // missing names; empty values still count.
        for (qint32 number = 1; number <= count; ++number) {
            if (const auto value = ReferenceValue(lines, "s" + std::to_string(number)))
                expected.emplace_back(number, QByteArray::fromStdString(*value));
        }
        // On failure the page is printed percent-encoded, so NULs and breaks are visible.
        if (page.ServerEntries(count) != expected)
            QFAIL(qPrintable(
                QStringLiteral("page \"%1\", count %2")
                    .arg(QString::fromLatin1(QByteArray::fromStdString(body).toPercentEncoding()))
                    .arg(count)));
    }
}

QTEST_APPLESS_MAIN(TestProtocolFuzz)
#include "tst_ProtocolFuzz.moc"
