/*
 * Stores each requested URL and returns Succeeds without opening anything.
 */
#include "fakes/TRecordingWebOpener.h"

bool TRecordingWebOpener::OpenUrl(const QUrl &url)
{
    Opened.append(url);
    return Succeeds;
}
