#include "Tesk_Function/Tesk_Function.h"

bool IsOnline()
{
    return true;
}

QByteArray GetHtml(const QByteArray &, int, const std::atomic<bool> *)
{
    return {};
}
