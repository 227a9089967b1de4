#include "protocol/ResultLine.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr char Quote = '"';
constexpr char Comma = ',';

inline bool IsBlank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

inline const char *SkipBlanks(const char *p, const char *end)
{
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

// First byte at or after p that is a blank, a comma (or NUL, which cannot
// occur here since the text was cut at the first NUL). Eight bytes at a time:
// the lowest flagged byte of each word is exact, because a borrow only ever
// spreads upwards from a byte that really matched.
inline const char *FieldEnd(const char *p, const char *end)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ull;
    constexpr std::uint64_t Highs = 0x8080808080808080ull;
    static_assert(std::endian::native == std::endian::little);
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t low = (word - Ones * 0x21) & ~word & Highs; // bytes < 0x21
        const std::uint64_t commas = word ^ (Ones * 0x2C);
        const std::uint64_t comma = (commas - Ones) & ~commas & Highs;
        const std::uint64_t hit = low | comma;
        if (hit)
            return p + (std::countr_zero(hit) >> 3);
        p += 8;
    }
    while (p < end && static_cast<unsigned char>(*p) > 0x20 && *p != Comma)
        ++p;
    return p;
}

inline const char *FindQuote(const char *p, const char *end)
{
    const void *q = std::memchr(p, Quote, static_cast<size_t>(end - p));
    return q ? static_cast<const char *>(q) : end;
}

} // namespace

int SplitResultLine(QByteArrayView line, TResultFields &fields)
{
    fields.Fields.clear();
    if (line.isEmpty())
        return 0;
    const char *p = line.data();
    const char *end = p + line.size();
    if (const void *nul = std::memchr(p, '\0', static_cast<size_t>(line.size())))
        end = static_cast<const char *>(nul);

    // Unescaped quoted text never outgrows the line, so sizing the buffer once
    // per line keeps earlier views into it valid while later fields are added.
    char *out = nullptr;

    p = SkipBlanks(p, end);
    while (p < end) {
        if (*p == Quote) {
            const char *start = ++p;
            const char *q = FindQuote(p, end);
            if (q + 1 >= end || q[1] != Quote) {
                // No doubled quote: the field is the line's own bytes.
                fields.Fields.emplace_back(start, q - start);
                p = q < end ? q + 1 : end;
            } else {
                if (!out) {
                    if (fields.Unescaped.size() < static_cast<size_t>(line.size()))
                        fields.Unescaped.resize(static_cast<size_t>(line.size()));
                    out = fields.Unescaped.data();
                }
                char *const fieldStart = out;
                for (;;) {
                    // q points at a quote, or at the end of an unclosed field.
                    std::memcpy(out, p, static_cast<size_t>(q - p));
                    out += q - p;
                    if (q >= end) {
                        p = end;
                        break;
                    }
                    if (q + 1 < end && q[1] == Quote) {
                        *out++ = Quote;
                        p = q + 2;
                        q = FindQuote(p, end);
                        continue;
                    }
                    p = q + 1;
                    break;
                }
                fields.Fields.emplace_back(fieldStart, out - fieldStart);
            }
        } else {
            const char *fieldEnd = FieldEnd(p, end);
            fields.Fields.emplace_back(p, fieldEnd - p);
            p = fieldEnd;
        }
        p = SkipBlanks(p, end);
        if (p < end && *p == Comma) {
            if (p + 1 == end)
                fields.Fields.emplace_back();
            p = SkipBlanks(p + 1, end);
        }
    }
    return static_cast<int>(fields.Fields.size());
}

QList<QByteArray> SplitResultLine(QByteArrayView line)
{
    TResultFields fields;
    SplitResultLine(line, fields);
    QList<QByteArray> result;
    result.reserve(static_cast<qsizetype>(fields.Fields.size()));
    for (const QByteArrayView field : fields.Fields)
        result.append(field.toByteArray());
    return result;
}
