#include "protocol/FriendsFile.h"

QList<QByteArray> SplitFriendsLines(QByteArrayView content)
{
    const qsizetype nul = content.indexOf('\0');
    if (nul >= 0)
        content = content.first(nul);

    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < content.size()) {
        const char c = content[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.append(content.sliced(start, i - start).toByteArray());
        ++i;
        if (c == '\r' && i < content.size() && content[i] == '\n')
            ++i;
        start = i;
    }
    if (start < content.size())
        lines.append(content.sliced(start).toByteArray());
    return lines;
}

QByteArray JoinFriendsLines(const QList<QByteArray> &entries)
{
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
