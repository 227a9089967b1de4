#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text crosses the wire and lands in files as code page 949 bytes; the screen
// wants Unicode. Bytes that do not decode become replacement characters.
QString FromCp949(QByteArrayView bytes);
QByteArray ToCp949(QStringView text);
