#pragma once

#include "client/TWebOpener.h"

#include <QList>
#include <QUrl>

// Records every address instead of opening a browser; `Succeeds` picks the answer.
class TRecordingWebOpener final : public TWebOpener
{
public:
    bool OpenUrl(const QUrl &url) override;

    QList<QUrl> Opened;
    bool Succeeds = true;
};
