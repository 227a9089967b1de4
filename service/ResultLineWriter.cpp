/*
 * Joins result fields into one comma-separated line, quoting a field only when it holds a byte at
 * or below 0x20, a comma or a double quote. BuildResultLine puts commas between fields, and
 * AppendResultField writes each one.
 */
#include "service/ResultLineWriter.h"

namespace {

bool NeedsQuotes(QByteArrayView field)
{
    for (const char c : field) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == ',' || c == '"')
            return true;
    }
    return false;
}

} // namespace

void AppendResultField(QByteArray &out, QByteArrayView field)
{
    if (!NeedsQuotes(field)) {
        out.append(field);
        return;
    }
    // Every byte is copied once, and the two added bytes are the enclosing quotes. For example,
    // a"b becomes "a""b".
    out.reserve(out.size() + field.size() + 2);
    out.append('"');
    for (const char c : field) {
        if (c == '"')
            out.append("\"\"", 2);
        else if (static_cast<unsigned char>(c) < 0x20)
            out.append(' ');
        else
            out.append(c);
    }
    out.append('"');
}

QByteArray BuildResultLine(std::initializer_list<QByteArrayView> fields)
{
    QByteArray line;
    bool first = true;
    for (const QByteArrayView field : fields) {
        if (!first)
            line.append(',');
        first = false;
        AppendResultField(line, field);
    }
    return line;
}
