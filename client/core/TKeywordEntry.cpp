/*
 * Validates a new keyword in order: connection state, stripped length, then duplicates, and
 * returns either the first refusal or the prefixed code page 949 entry text.
 */
#include "client/core/TKeywordEntry.h"

#include "client/core/Cp949Text.h"
#include "client/core/TKeywordModel.h"

TKeywordEntry::TOutcome TKeywordEntry::Check(int connState, const QString &boxText,
                                             const QString &kindText, const TKeywordModel &keywords)
{
    TOutcome outcome;
    // Only state 1 passes; here the box is left as typed.
    if (connState != 1) {
        outcome.Message = QStringLiteral("서버에 연결되지 않았습니다.");
        return outcome;
    }

    const QString keyword = Strip(boxText);
    // From this point every outcome, accepted or refused, clears the box.
    outcome.ClearBox = true;
    // Counted in UTF-16 code units, so a Hangul syllable counts one like a Latin letter.
    if (keyword.size() < MinLength || keyword.size() > MaxLength) {
        outcome.Message = QStringLiteral("검색어는 2자 이상 15자 이내로 하셔야 합니다.");
        return outcome;
    }

    // Any kind other than exactly OR gets the star prefix; for example abc with kind OR becomes
    // +abc.
    const QString prefix = kindText == QLatin1String("OR") ? QStringLiteral("+") : QStringLiteral("*");
    const QByteArray entryText = ToCp949(prefix + keyword);
    if (keywords.FindCaption(entryText) >= 0) {
        outcome.Message = QStringLiteral("이미 검색 목록에 존재합니다.");
        return outcome;
    }
    outcome.EntryText = entryText;
    return outcome;
}

QString TKeywordEntry::Strip(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}
