/*
 * Converts between the friends file's bytes and its list of entries: reading follows the shared
 * line rule of SplitTextLines, and writing ends every entry with CR LF.
 */
#include "protocol/FriendsFile.h"

#include "protocol/TextLines.h"

QList<QByteArray> SplitFriendsLines(QByteArrayView content)
{
    const QList<TTextLine> spans = SplitTextLines(content);
    QList<QByteArray> lines;
    lines.reserve(spans.size());
    for (const TTextLine &line : spans)
        lines.append(content.sliced(line.Start, line.Length).toByteArray());
    return lines;
}

QByteArray JoinFriendsLines(const QList<QByteArray> &entries)
{
    // Each entry plus its two-byte break, so the buffer is sized once.
    qsizetype size = 0;
    for (const QByteArray &entry : entries)
        size += entry.size() + 2;
    QByteArray content;
    content.reserve(size);
    for (const QByteArray &entry : entries) {
        content += entry;
        content += "\r\n";
    }
    return content;
}
