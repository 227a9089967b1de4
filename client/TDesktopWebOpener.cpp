/*
 * Hands the address to the desktop's default URL handler.
 */
#include "client/TDesktopWebOpener.h"

#include <QDesktopServices>

bool TDesktopWebOpener::OpenUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
