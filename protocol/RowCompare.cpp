/*
 * Implements the result-row orderings. One is a case-folded byte comparison of texts, with a
 * prefix key for quick presorting. The other is the size ordering: MakeSizeKey builds a key of
 * views, and ComparePadded compares two keys as if zero-padded, without allocating. Size keys
 * point into the size text, so that text must outlive them.
 */
#include "protocol/RowCompare.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

inline int Fold(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Works on the unsigned byte, so results lie in 0..255 and any difference of two of them fits
    // an int.
    return (u >= 'a' && u <= 'z') ? u - ('a' - 'A') : u;
}

// Symmetric range, so that a caller may always negate a result.
inline int ClampToInt(qsizetype value)
{
    return static_cast<int>(std::clamp<qsizetype>(value, -INT_MAX, INT_MAX));
}

// A text read as `Pad` zeros, then the optional byte `Lead`, then `Body`:
// the size key with its padding, without writing it out.
struct TPaddedText
{
    qsizetype Pad = 0;
    int LeadSize = 0;
    char Lead = 0;
    QByteArrayView Body;

    qsizetype Length() const { return Pad + LeadSize + Body.size(); }
    int At(qsizetype i) const
    {
        if (i < Pad)
            return '0';
        if (i < Pad + LeadSize)
            return Fold(Lead);
        return Fold(Body[i - Pad - LeadSize]);
    }
};

int ComparePadded(TPaddedText a, TPaddedText b)
{
    const qsizetype length = a.Length();
    const qsizetype otherLength = b.Length();
    // Only the shorter side is padded, and equal lengths leave both at zero. Example: keys "05K"
    // and "0120K" differ by two, so a reads "0005K" and sorts first at index 1, '0' against '1'.
    if (length < otherLength)
        a.Pad = std::min<qsizetype>(otherLength - length, 3);
    else
        b.Pad = std::min<qsizetype>(length - otherLength, 3);
    const qsizetype common = std::min(a.Length(), b.Length());
    for (qsizetype i = 0; i < common; ++i) {
        const int x = a.At(i);
        const int y = b.At(i);
        if (x != y)
            return x - y;
    }
    // When the lengths differ by more than three, the shorter text still ends first, and after an
    // equal prefix the length difference decides.
    return ClampToInt(a.Length() - b.Length());
}

} // namespace

int CompareRowText(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char *x = a.data();
    const char *y = b.data();
    for (qsizetype i = 0; i < common; ++i) {
        // Equal raw bytes need no folding; only a differing pair is folded, since 'a' and 'A'
        // differ raw but match once folded.
        if (x[i] == y[i])
            continue;
        const int fx = Fold(x[i]);
        const int fy = Fold(y[i]);
        if (fx != fy)
            return fx - fy;
    }
    return ClampToInt(a.size() - b.size());
}

void FoldRowText(QByteArrayView text, char *out)
{
    const char *in = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        out[i] = static_cast<char>(Fold(in[i]));
}

quint64 FoldedHead(QByteArrayView text)
{
    quint64 head = 0;
    const qsizetype n = std::min<qsizetype>(text.size(), 8);
    // Short texts leave the low bytes zero: "AB" gives 0x4142000000000000.
    for (qsizetype i = 0; i < 8; ++i)
        head = (head << 8) | static_cast<quint64>(i < n ? Fold(text[i]) : 0);
    return head;
}

TSizeKey MakeSizeKey(QByteArrayView sizeText)
{
    TSizeKey key;
    // Checked on the whole text before trimming; only a capital M counts.
    key.Lead = sizeText.contains('M') ? '1' : '0';
    qsizetype first = 0;
    qsizetype last = sizeText.size();
    while (first < last && static_cast<unsigned char>(sizeText[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(sizeText[last - 1]) <= 0x20)
        --last;
    key.Body = sizeText.sliced(first, last - first);
    return key;
}

int CompareSizeKeys(const TSizeKey &a, const TSizeKey &b)
{
    return ComparePadded({0, 1, a.Lead, a.Body}, {0, 1, b.Lead, b.Body});
}

int CompareSizeKeyBytes(QByteArrayView a, QByteArrayView b)
{
    // Lead size 0, because the lead byte is already the first byte of each text.
    return ComparePadded({0, 0, 0, a}, {0, 0, 0, b});
}

int CompareSizeTexts(QByteArrayView a, QByteArrayView b)
{
    return CompareSizeKeys(MakeSizeKey(a), MakeSizeKey(b));
}
