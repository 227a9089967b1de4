/*
 * Converts Unicode to and from code page 949 bytes, making a fresh Qt codec on each call.
 */
#include "client/core/Cp949Text.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString FromCp949(QByteArrayView bytes)
{
    QStringDecoder decoder("CP949");
    return decoder.decode(bytes);
}

QByteArray ToCp949(QStringView text)
{
    QStringEncoder encoder("CP949");
    return encoder.encode(text);
}
