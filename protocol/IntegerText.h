#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// The one text form of a whole number the client accepts: leading blanks
// (byte 32 only), then an optional sign and decimal digits, or one of "$",
// "x", "X", "0x", "0X" and hexadecimal digits; nothing after the digits.
// Decimal must fit qint32; hexadecimal must fit 32 bits and is read as a
// two's-complement pattern. Anything else gives nullopt.
std::optional<qint32> ParseIntegerText(QByteArrayView text);
