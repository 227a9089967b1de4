#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// One search as the client asks for it: the entry text is the keyword with
// "+" (any word) or "*" (every word) in front.
struct TSearchQuery
{
    // At most this many words of a keyword are searched for; the rest are
    // dropped so that one request cannot make an arbitrarily large query.
    static constexpr int MaxWords = 16;

    bool MatchAll = false;
    QStringList Words;

    // Splits the entry text at blanks and control characters. A text without
    // a known prefix is searched as "+" would be. Words without a letter or
    // digit are dropped: the index holds no token for them.
    static TSearchQuery FromEntry(QStringView entry);

    // The full-text MATCH expression: every word becomes a quoted phrase, its
    // quotes doubled, so no keyword can reach the query syntax (operators,
    // column filters, NEAR, prefixes). Empty when there is no word to search.
    QString MatchExpression() const;
};
