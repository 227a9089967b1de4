/*
 * Turns a client's entry text into a list of distinct words, then into a quoted full-text MATCH
 * expression. The words are joined by AND when the entry starts with * and by OR otherwise.
 */
#include "service/TSearchQuery.h"

namespace {

bool IsSeparator(QChar c)
{
    // Code units up to 0x20 cover the control characters and the plain space; isSpace adds the
    // other Unicode blanks.
    return c.unicode() <= 0x20 || c.isSpace();
}

bool HasToken(QStringView word)
{
    for (const QChar c : word) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

} // namespace

TSearchQuery TSearchQuery::FromEntry(QStringView entry)
{
    TSearchQuery query;
    if (entry.startsWith(QLatin1Char('*'))) {
        query.MatchAll = true;
        entry = entry.mid(1);
    } else if (entry.startsWith(QLatin1Char('+'))) {
        entry = entry.mid(1);
    }
    qsizetype start = -1;
    // The loop runs one step past the end so that the last word is closed by that step, and it
    // stops scanning once MaxWords words are kept. For "*foo  bar foo --" the result is MatchAll
    // with foo and bar: the repeat and the word with no letter or digit are skipped.
    for (qsizetype i = 0; i <= entry.size() && query.Words.size() < MaxWords; ++i) {
        const bool separator = i == entry.size() || IsSeparator(entry.at(i));
        if (!separator && start < 0) {
            start = i;
        } else if (separator && start >= 0) {
            const QStringView word = entry.mid(start, i - start);
            if (HasToken(word) && !query.Words.contains(word))
                query.Words.append(word.toString());
            start = -1;
        }
    }
    return query;
}

QString TSearchQuery::MatchExpression() const
{
    QString expression;
    const QString glue = MatchAll ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    for (const QString &word : Words) {
        if (!expression.isEmpty())
            expression += glue;
        expression += QLatin1Char('"');
        // Words a"b and c with MatchAll give "a""b" AND "c".
        expression += QString(word).replace(QLatin1Char('"'), QStringLiteral("\"\""));
        expression += QLatin1Char('"');
    }
    return expression;
}
