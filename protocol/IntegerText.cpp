/*
 * Reads the client's single whole-number text form. ParseIntegerText skips leading blanks and
 * picks hexadecimal or signed decimal from the first bytes. It then hands the digits to ParseHex
 * or ParseDecimal, which reject any non-digit, trailing blanks included.
 */
#include "protocol/IntegerText.h"

#include <cstdint>

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Any count of leading zeros is allowed, so the range is checked on the
// running value rather than on the number of digits.
std::optional<qint32> ParseHex(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + std::uint64_t(d);
        // Checked after every digit, so the 64-bit value is at most 0xFFFFFFFF before the next
        // multiply and cannot wrap.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // The bits are kept as a two's-complement pattern: "$FFFFFFFF" gives -1 and "x80000000" gives
    // -2147483648.
    return qint32(std::uint32_t(value));
}

std::optional<qint32> ParseDecimal(bool negative, QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    // A minus sign allows one more, so "-2147483648" is the lowest value; the negation is done in
    // 64 bits so it never overflows qint32.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!IsDecimalDigit(c))
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return qint32(negative ? -std::int64_t(value) : std::int64_t(value));
}

} // namespace

std::optional<qint32> ParseIntegerText(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const QByteArrayView rest = text.sliced(i);
    if (rest.isEmpty())
        return std::nullopt;

    const char first = rest[0];
    if (first == '$' || first == 'x' || first == 'X')
        return ParseHex(rest.sliced(1));
    // A lone "0" has no second byte and falls through to decimal; "0x" with no digits reaches
    // ParseHex empty and fails.
    if (first == '0' && rest.size() >= 2 && (rest[1] == 'x' || rest[1] == 'X'))
        return ParseHex(rest.sliced(2));
    if (first == '+' || first == '-')
        return ParseDecimal(first == '-', rest.sliced(1));
    return ParseDecimal(false, rest);
}
