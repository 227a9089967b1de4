#pragma once

#include "protocol/TextLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>
#include <vector>

// The configuration page read as Name=Value lines. Lines end at CR, LF or
// CR LF; a NUL byte ends the text; nothing is trimmed. A name is looked up
// with letter case ignored and the first matching line wins.
class TConfigPage
{
public:
    explicit TConfigPage(QByteArrayView body);

    // The value of the first line named `name`, or empty.
    QByteArray Value(QByteArrayView name) const;

    // The values of s1..sCount that the page has, in ascending order of the
    // number, each from the first line of its name (a value may be empty).
    // Names are "s" or "S" and a decimal number without leading zeros.
    // Gathered in one pass over the lines: the cost does not grow with count.
    std::vector<std::pair<qint32, QByteArray>> ServerEntries(qint32 count) const;

private:
    QByteArrayView Line(const TTextLine &line) const;

    QByteArray FBody;
    QList<TTextLine> FLines;
};
