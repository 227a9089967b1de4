#pragma once

#include <QByteArray>
#include <QtGlobal>

// The machine identifier: CPU part, "_", volume part. Upper-case hex only.
bool CpuIdSupported();
// EAX EBX ECX EDX of CPUID leaf 1, hex without leading zeros; empty without CPUID.
QByteArray GetCpuIdText();
// Serial of the filesystem holding "/", 8 hex digits; "00000000" when unreadable.
QByteArray GetVolumeSerialText();
QByteArray GetSystemId();

// The pure formatting behind the functions above, apart so that it can be
// checked against known register and serial values.
QByteArray FormatCpuIdText(quint32 eax, quint32 ebx, quint32 ecx, quint32 edx);
QByteArray FormatVolumeSerial(quint32 serial);
