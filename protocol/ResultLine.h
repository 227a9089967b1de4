#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <vector>

// A result line carries exactly this many fields: owner ID, title, file name,
// kind, size text, valid-until date, preview image address.
inline constexpr int ResultFieldCount = 7;

// The fields of one split line. Meant to be kept and reused across lines, so
// splitting a stream of lines allocates nothing once the buffers have grown.
// Each view points either into the line that was split (unquoted fields, and
// quoted ones without a doubled quote) or into Unescaped; the views are valid
// until the next split into this object or until the line's bytes go away.
struct TResultFields
{
    std::vector<QByteArrayView> Fields;
    std::vector<char> Unescaped; // quoted fields whose doubled quotes were made single
};

// Splits a comma-separated line of code page 949 bytes.
// - Bytes 0x01..0x20 are blanks; a NUL byte ends the text.
// - Blanks separate fields just as a comma does; blanks around commas and at
//   both ends are dropped; two commas in a row give an empty field.
// - A field starting with a double quote runs to the next quote that is not
//   doubled; inside it "" stands for one quote and blanks and commas are
//   ordinary. Text right after the closing quote starts a new field. A quote
//   that is never closed takes the rest of the text, every byte kept.
// - A comma as the very last byte gives an empty last field; a comma
//   followed only by blanks gives none.
// Returns the number of fields (also fields.Fields.size()).
int SplitResultLine(QByteArrayView line, TResultFields &fields);

// The same, as owned copies; for callers that are not on a hot path.
QList<QByteArray> SplitResultLine(QByteArrayView line);
