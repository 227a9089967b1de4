#pragma once

#include "client/TWebOpener.h"

// The desktop's default browser (QDesktopServices). Which window the page
// lands in, a reused one or a new one, is the browser's business.
class TDesktopWebOpener final : public TWebOpener
{
public:
    bool OpenUrl(const QUrl &url) override;
};
