/*
 * Orders version texts by unsigned bytes, then by length: "1.10" sorts before "1.9" because '1' is
 * below '9'.
 */
#include "protocol/VersionOrder.h"

int CompareVersion(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
