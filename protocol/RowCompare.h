#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// How result rows are ordered. Texts are code page 949 bytes compared byte by
// byte; only the ASCII letters a-z are folded to A-Z (byte by byte, so also a
// second byte of a double-byte character in that range).

// The difference of the first differing folded bytes, else the difference of
// the lengths: a text sorts before every longer text that begins with it.
int CompareRowText(QByteArrayView a, QByteArrayView b);

// Writes the folded bytes of text to out, which holds text.size() bytes.
void FoldRowText(QByteArrayView text, char *out);

// The first eight folded bytes as a big-endian number, zero-filled. Texts
// hold no NUL byte, so when two heads differ they order exactly as
// CompareRowText orders their texts; equal heads say nothing.
quint64 FoldedHead(QByteArrayView text);

// The sort key of a size text ("700K", "1.2M"): Lead is '1' when the text
// contains a capital M anywhere, else '0'; Body is the text with bytes of
// 0x20 and below trimmed from both ends. The key reads Lead followed by Body.
struct TSizeKey
{
    char Lead = '0';
    QByteArrayView Body;
};
TSizeKey MakeSizeKey(QByteArrayView sizeText);

// Compares two size keys as texts after prefixing the shorter with zeros,
// as many as the difference in length but at most three, so that sizes of
// similar magnitude compare by their digits.
int CompareSizeKeys(const TSizeKey &a, const TSizeKey &b);

// The same for keys already written out as bytes (Lead then Body).
int CompareSizeKeyBytes(QByteArrayView a, QByteArrayView b);

// CompareSizeKeys(MakeSizeKey(a), MakeSizeKey(b)).
int CompareSizeTexts(QByteArrayView a, QByteArrayView b);
