#include "protocol/ConfigPage.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Only ASCII letters fold: the page is CP949, where bytes above 127 belong
// to double-byte characters and must match exactly.
bool EqualsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// The number of a server entry name: "s" or "S" then decimal digits without
// a leading zero, within qint32. Anything else is not an entry name.
std::optional<qint32> ServerNumber(QByteArrayView name)
{
    if (name.size() < 2 || FoldAscii(name[0]) != 's' || name[1] == '0')
        return std::nullopt;
    qint64 value = 0;
    for (const char c : name.sliced(1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return qint32(value);
}

} // namespace

TConfigPage::TConfigPage(QByteArrayView body)
    : FBody(body.toByteArray())
    , FLines(SplitTextLines(FBody))
{
}

QByteArrayView TConfigPage::Line(const TTextLine &line) const
{
    return QByteArrayView(FBody).sliced(line.Start, line.Length);
}

QByteArray TConfigPage::Value(QByteArrayView name) const
{
    for (const TTextLine &entry : FLines) {
        const QByteArrayView line = Line(entry);
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0 && EqualsIgnoringAsciiCase(line.first(equals), name))
            return line.sliced(equals + 1).toByteArray();
    }
    return {};
}

std::vector<std::pair<qint32, QByteArray>> TConfigPage::ServerEntries(qint32 count) const
{
    // Candidates as (number, line index); sorting by both and keeping the
    // first of each number is the "first line wins" rule of Value().
    std::vector<std::pair<qint32, qsizetype>> found;
    for (qsizetype index = 0; index < FLines.size(); ++index) {
        const QByteArrayView line = Line(FLines[index]);
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const std::optional<qint32> number = ServerNumber(line.first(equals));
        if (number && *number <= count)
            found.emplace_back(*number, index);
    }
    std::sort(found.begin(), found.end());

    std::vector<std::pair<qint32, QByteArray>> entries;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0 && found[i].first == found[i - 1].first)
            continue;
        const QByteArrayView line = Line(FLines[found[i].second]);
        entries.emplace_back(found[i].first, line.sliced(line.indexOf('=') + 1).toByteArray());
    }
    return entries;
}
