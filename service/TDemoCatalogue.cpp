/*
 * Generates demo catalogue rows. Row seeds a new splitmix64 TRandom from a fixed seed and the row
 * index, then draws the kind, owner, title, file name, size, expiry and preview in a fixed order.
 * Reordering or adding draws therefore changes every generated row. Titles mix fixed Korean and
 * Latin word lists and sometimes add commas, quotes or blanks that the result line must quote. The
 * member count comes from the size, so owners also depend on the catalogue size.
 */
#include "service/TDemoCatalogue.h"

#include <QDate>
#include <QStringList>

#include <array>
#include <cstdint>

namespace {

// splitmix64: tiny, fast and the same on every platform, unlike the
// standard library's distributions.
class TRandom
{
public:
    explicit TRandom(std::uint64_t seed)
        : FState(seed)
    {
    }

    std::uint64_t Next()
    {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // bound must be positive, because a modulo by zero is undefined.
    int Below(int bound) { return int(Next() % std::uint64_t(bound)); }

    // Both ends are inclusive. For example, Between(2, 4) draws Below(3) and so gives 2, 3 or 4.
    int Between(int low, int high) { return low + Below(high - low + 1); }

private:
    std::uint64_t FState;
};

constexpr std::uint64_t Seed = 0x5241504F4E424F54ull;

const std::array KoreanWords = {
    u"영화", u"음악", u"드라마", u"사진", u"여행", u"게임", u"만화", u"강의", u"소설", u"노래",
    u"풍경", u"요리", u"자료", u"모음", u"다큐", u"뉴스", u"축구", u"야구", u"공연", u"앨범",
    u"교육", u"영어", u"수학", u"동영상", u"애니", u"시즌", u"가을", u"겨울", u"봄", u"여름",
    u"바다", u"서울", u"부산", u"제주", u"추억", u"사랑", u"친구", u"가족", u"명작", u"고전",
};

const std::array LatinWords = {
    u"movie", u"music", u"drama", u"photo", u"travel", u"game", u"comic", u"lecture", u"novel", u"song",
    u"live", u"album", u"season", u"episode", u"guide", u"remix", u"summer", u"winter", u"spring", u"autumn",
    u"seoul", u"korea", u"best", u"collection", u"classic", u"jazz", u"rock", u"piano", u"soccer", u"baseball",
    u"news", u"english", u"math", u"love", u"friends", u"family", u"ocean", u"city", u"night", u"story",
};

const std::array MemberStems = {
    u"haneul", u"bada", u"byeol", u"moon", u"sky", u"river", u"nabi", u"sarang", u"dream", u"cosmos",
    u"pine", u"maple", u"tiger", u"rabbit", u"blue", u"green", u"sunny", u"rain", u"snow", u"wind",
};

// One file kind: its Korean name, three possible extensions and the range of its size in
// kilobytes.
struct TKind
{
    const char16_t *Name;
    std::array<const char16_t *, 3> Extensions;
    int MinKilobytes;
    int MaxKilobytes;
};

const std::array Kinds = {
    TKind{u"동영상", {u"avi", u"wmv", u"mpg"}, 50 * 1024, 1400 * 1024},
    TKind{u"음악", {u"mp3", u"wma", u"ogg"}, 2 * 1024, 12 * 1024},
    TKind{u"사진", {u"jpg", u"png", u"gif"}, 100, 3 * 1024},
    TKind{u"문서", {u"txt", u"hwp", u"pdf"}, 10, 5 * 1024},
    TKind{u"압축", {u"zip", u"alz", u"rar"}, 1024, 700 * 1024},
    TKind{u"프로그램", {u"exe", u"msi", u"zip"}, 500, 50 * 1024},
};

template <typename Words>
QString Pick(TRandom &random, const Words &words)
{
    return QString::fromUtf16(words[std::size_t(random.Below(int(words.size())))]);
}

QString Capitalised(QString word)
{
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

// Sizes below 1000K stay in K, and larger ones become M. For example, 1000 gives 0.977, shown as
// 1.0M. 51200 gives 50.0M. 150000 gives 146.48, rounded to 146M because it is 100 or more.
QString SizeText(int kilobytes)
{
    if (kilobytes < 1000)
        return QStringLiteral("%1K").arg(kilobytes);
    const double megabytes = kilobytes / 1024.0;
    if (megabytes < 100)
        return QStringLiteral("%1M").arg(megabytes, 0, 'f', 1);
    return QStringLiteral("%1M").arg(qRound(megabytes));
}

// Style 0 uses only Korean words, style 1 only capitalised Latin ones, and style 2 alternates
// starting with Korean. Two to four words are drawn.
QString Title(TRandom &random)
{
    QStringList words;
    const int style = random.Below(3);
    const int count = random.Between(2, 4);
    for (int i = 0; i < count; ++i) {
        const bool korean = style == 0 || (style == 2 && i % 2 == 0);
        words.append(korean ? Pick(random, KoreanWords) : Capitalised(Pick(random, LatinWords)));
    }
    // Three of the eight cases add a suffix; the other five add nothing.
    switch (random.Below(8)) {
    case 0:
        words.append(QStringLiteral("%1화").arg(random.Between(1, 24)));
        break;
    case 1:
        words.append(QString::number(random.Between(1998, 2008)));
        break;
    case 2:
        words.append(QStringLiteral("Vol.%1").arg(random.Between(1, 9)));
        break;
    default:
        break;
    }
    // A few titles carry commas and quotes, as real ones do.
    switch (random.Below(16)) {
    case 0:
        words[0] += QLatin1Char(',');
        break;
    case 1:
        words[0] = QLatin1Char('"') + words[0] + QLatin1Char('"');
        break;
    case 2:
        words.prepend(QStringLiteral("[추천]"));
        break;
    default:
        break;
    }
    return words.join(QLatin1Char(' '));
}

// One to three words, each Korean or Latin with equal odds, then a two-digit number such as 07,
// then one of the kind's three extensions.
QString FileName(TRandom &random, const TKind &kind)
{
    QStringList words;
    const int count = random.Between(1, 3);
    for (int i = 0; i < count; ++i)
        words.append(random.Below(2) == 0 ? Pick(random, KoreanWords) : Pick(random, LatinWords));
    words.append(QStringLiteral("%1").arg(random.Between(1, 99), 2, 10, QLatin1Char('0')));
    const QString extension = QString::fromUtf16(kind.Extensions[std::size_t(random.Below(3))]);
    // Mostly joined by "_", sometimes by blanks, which the result line must quote.
    const QChar glue = random.Below(8) == 0 ? QLatin1Char(' ') : QLatin1Char('_');
    return words.join(glue) + QLatin1Char('.') + extension;
}

} // namespace

TDemoCatalogue::TDemoCatalogue(int size)
    : FSize(qMax(0, size))
    , FMemberCount(qMax(8, FSize / 40))
{
}

QString TDemoCatalogue::MemberId(int member) const
{
    const int stems = int(MemberStems.size());
    // Cycles through the 20 stems and numbers each cycle from 1. For example, member 0 is haneul1
    // and member 25 is river2.
    return QString::fromUtf16(MemberStems[std::size_t(member % stems)]) + QString::number(member / stems + 1);
}

TCatalogueRow TDemoCatalogue::Row(int index) const
{
    // Each row gets its own seed from its index, so a row does not depend on which rows were
    // generated before it. Index 0 uses the seed unchanged.
    TRandom random(Seed ^ (std::uint64_t(index) * 0xD1B54A32D192ED03ull));
    const TKind &kind = Kinds[std::size_t(random.Below(int(Kinds.size())))];
    TCatalogueRow row;
    row.Owner = MemberId(random.Below(FMemberCount));
    row.Title = Title(random);
    row.FileName = FileName(random, kind);
    row.Kind = QString::fromUtf16(kind.Name);
    row.Size = SizeText(random.Between(kind.MinKilobytes, kind.MaxKilobytes));
    // The expiry falls on one of 730 days from the fixed start day, in ISO form.
    row.ValidUntil = QDate(2026, 1, 1).addDays(random.Below(730)).toString(Qt::ISODate);
    const int id = index + 1;
    // Draws 0 to 2 leave the preview empty, 3 gives the no-picture mark, 4 to 6 a PNG path and 7
    // to 9 a GIF path, each path keyed by the row id.
    const int picture = random.Below(10);
    if (picture == 3)
        row.PreviewPath = QString::fromLatin1(NoPicturePath);
    else if (picture >= 4 && picture <= 6)
        row.PreviewPath = QStringLiteral("/preview/%1.png").arg(id);
    else if (picture >= 7)
        row.PreviewPath = QStringLiteral("/preview/%1.gif").arg(id);
    return row;
}
