#include "Tesk_SID/Tesk_SID.h"

QByteArray GetSystemId()
{
    return "_00000000";
}
