#pragma once

#include <QByteArray>
#include <QString>

class TKeywordModel;

// The checks of the keyword box, in the order the user meets them. Kept free
// of widgets: the window feeds it the texts and applies the outcome.
class TKeywordEntry
{
public:
    struct TOutcome
    {
        bool ClearBox = false; // the keyword box is to be emptied
        QString Message; // a refusal to show; empty when the entry is accepted
        QByteArray EntryText; // prefix and keyword in code page 949, when accepted
    };

    static constexpr int MinLength = 2;
    static constexpr int MaxLength = 15;

    // `connState` is the connection state, `boxText` the keyword box,
    // `kindText` the search-kind box; `keywords` is searched for duplicates.
    static TOutcome Check(int connState, const QString &boxText, const QString &kindText,
                          const TKeywordModel &keywords);

    // Characters of code 32 or less removed at both ends.
    static QString Strip(const QString &text);
};
