#pragma once

#include <QByteArray>

// The machine identifier: CPU part, "_", volume part. Upper-case hex only.
bool CpuIdSupported();
QByteArray GetCpuIdText(); // EAX EBX ECX EDX of CPUID leaf 1, hex without leading zeros; empty without CPUID
QByteArray GetVolumeSerialText(); // serial of the filesystem holding "/", 8 hex digits, "00000000" when unreadable
QByteArray GetSystemId();
