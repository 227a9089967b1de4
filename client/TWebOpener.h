#pragma once

#include <QUrl>

// Opens an address in the user's web browser. The main window takes one by
// reference so tests can record what would have been opened.
class TWebOpener
{
public:
    virtual ~TWebOpener() = default;
    // False when no browser could be asked to open it.
    virtual bool OpenUrl(const QUrl &url) = 0;
};
