#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The friends file: one member ID per line, code page 949 bytes as held.

// Every line of `content` as one entry. A line ends at CR, at LF or at the
// pair CR LF; the last line needs no break; a NUL byte ends the text; lines
// are not trimmed, and an empty line is an empty entry.
QList<QByteArray> SplitFriendsLines(QByteArrayView content);

// The entries in order, each followed by CR LF; no entries give no bytes.
QByteArray JoinFriendsLines(const QList<QByteArray> &entries);
