#pragma once

#include <QByteArrayView>
#include <QList>

// The line rule the configuration page and the friends file share: a line
// ends at CR, at LF or at the pair CR LF; the last line needs no break; a NUL
// byte ends the text; nothing is trimmed, and an empty line is a line.

// Where one line lies in the text it was split from, line break excluded.
struct TTextLine
{
    qsizetype Start = 0;
    qsizetype Length = 0;
};

QList<TTextLine> SplitTextLines(QByteArrayView text);
