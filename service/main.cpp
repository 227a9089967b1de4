#include "service/TService.h"
#include "service/TServiceOptions.h"
#include "service/TSignalWatcher.h"

#include <QCoreApplication>

#include <cstdio>

// Parses the options, starts the service, prints its ready lines and runs the event loop until
// SIGINT or SIGTERM stops the service and quits.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("raponbot"));
    QCoreApplication::setApplicationName(QStringLiteral("raponbot-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0.0"));

    QString message;
    int exitCode = 0;
    // With no options, message holds the text to print and exitCode the status; a zero code sends
    // the text to stdout, any other code to stderr.
    const std::optional<TServiceOptions> options = TServiceOptions::FromArguments(app.arguments(), message, exitCode);
    if (!options) {
        std::fputs(qPrintable(message + QLatin1Char('\n')), exitCode == 0 ? stdout : stderr);
        return exitCode;
    }

    // The watcher is built before the service, so it is destroyed after it and the signals stay
    // caught while the service shuts down.
    TSignalWatcher watcher;
    TService service(*options);
    QObject::connect(&watcher, &TSignalWatcher::StopRequested, &app, [&service](int) {
        service.Stop();
        QCoreApplication::quit();
    });

    QString error;
    if (!service.Start(error)) {
        std::fprintf(stderr, "raponbot-service: %s\n", qPrintable(error));
        return 1;
    }
    for (const QString &line : service.ReadyLines())
        std::printf("%s\n", qPrintable(line));
    // Flushes before the loop blocks, so a process reading stdout gets the ready lines at once.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
