#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>

// The server's side of the result line: fields of code page 949 bytes joined
// by commas so that the client's splitter gives back exactly these fields.

// Appends one field to `out`. A field holding a blank, a comma or a double
// quote is put in quotes with its quotes doubled. Control bytes (0x00..0x1F)
// become blanks first: a line feed would end the line on the wire and a NUL
// the text, and no quoting protects against either.
void AppendResultField(QByteArray &out, QByteArrayView field);

// The fields joined by commas, without a line end.
QByteArray BuildResultLine(std::initializer_list<QByteArrayView> fields);
