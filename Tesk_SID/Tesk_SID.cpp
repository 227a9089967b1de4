#include "Tesk_SID/Tesk_SID.h"

#include <cstring>

#include <sys/statfs.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

QByteArray RegisterText(quint32 value)
{
    return QByteArray::number(value, 16).toUpper();
}

} // namespace

QByteArray FormatCpuIdText(quint32 eax, quint32 ebx, quint32 ecx, quint32 edx)
{
    return RegisterText(eax) + RegisterText(ebx) + RegisterText(ecx) + RegisterText(edx);
}

QByteArray FormatVolumeSerial(quint32 serial)
{
    return QByteArray::number(serial, 16).toUpper().rightJustified(8, '0');
}

bool CpuIdSupported()
{
#if defined(__x86_64__)
    return true;
#elif defined(__i386__)
    // On 32-bit x86 this toggles the ID flag (bit 21 of EFLAGS) and answers 0
    // when the flag cannot be changed, i.e. when there is no CPUID.
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

QByteArray GetCpuIdText()
{
    if (!CpuIdSupported())
        return {};
#if defined(__i386__) || defined(__x86_64__)
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    return FormatCpuIdText(eax, ebx, ecx, edx);
#else
    return {};
#endif
}

// Linux has no drive c:, so the filesystem that holds "/" stands in for it.
// Its statfs f_fsid is what ext4, xfs and btrfs derive from the filesystem
// UUID, so it stays the same across runs and reboots and changes only when
// the root filesystem is recreated. The two 32-bit halves are folded by XOR
// into the 32 bits the volume part holds.
QByteArray GetVolumeSerialText()
{
    struct statfs info = {};
    if (statfs("/", &info) != 0)
        return FormatVolumeSerial(0);
    int halves[2] = {};
    static_assert(sizeof(halves) == sizeof(info.f_fsid));
    std::memcpy(halves, &info.f_fsid, sizeof(halves));
    return FormatVolumeSerial(quint32(halves[0]) ^ quint32(halves[1]));
}

QByteArray GetSystemId()
{
    const QByteArray cpu = GetCpuIdText();
    return cpu + '_' + GetVolumeSerialText();
}
