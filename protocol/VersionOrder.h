#pragma once

#include <QByteArrayView>

// Byte-wise order of version texts: negative, zero or positive as a sorts
// before, with or after b. No numeric reading of the parts.
int CompareVersion(QByteArrayView a, QByteArrayView b);
