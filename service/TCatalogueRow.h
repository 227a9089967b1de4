#pragma once

#include <QString>

// One file of the catalogue, as the member pages show it. PreviewPath is the
// path of the preview image on the service's own web server, or empty.
struct TCatalogueRow
{
    QString Owner;
    QString Title;
    QString FileName;
    QString Kind;
    QString Size;
    QString ValidUntil;
    QString PreviewPath;
};
