#include "app/TSingleInstance.h"
#include "client/TClientFM.h"
#include "client/TDesktopWebOpener.h"
#include "client/core/TClientSettings.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The name, not the display name: Qt would append a display name to every window caption.
    QApplication::setApplicationName(TClientFM::ApplicationTitle());

    TSingleInstance instance(TClientFM::ApplicationTitle());
    if (!instance.TryBecomeFirst())
        return 0;

    TDesktopWebOpener browser;
    // Builds the window (control port bound, FormCreate), then the preview window and the about box.
    TClientFM clientFm(TClientSettings::FromBuild(), browser);
    QObject::connect(&instance, &TSingleInstance::RaiseRequested, &clientFm, &TClientFM::BringToFront);
    clientFm.show();
    return app.exec();
}
