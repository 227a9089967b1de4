/*
 * Splits text into line spans without copying. Each span indexes the text passed in, so it only
 * has meaning together with those bytes.
 */
#include "protocol/TextLines.h"

QList<TTextLine> SplitTextLines(QByteArrayView text)
{
    const qsizetype nul = text.indexOf('\0');
    const qsizetype size = nul < 0 ? text.size() : nul;

    QList<TTextLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(TTextLine {start, i - start});
        // A CR LF pair is one break, so "a\r\n" gives only "a", while "a\n\n" gives "a" and an
        // empty line.
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(TTextLine {start, size - start});
    return lines;
}
