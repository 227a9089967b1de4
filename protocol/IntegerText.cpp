#include "protocol/IntegerText.h"

std::optional<qint32> ParseIntegerText(QByteArrayView)
{
    return std::nullopt;
}
