#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Everything the service can be told on its command line. The defaults are
// what the client of this build expects to find on the machine.
struct TServiceOptions
{
    QString ListenAddress = QStringLiteral("127.0.0.1");
    quint16 HttpPort = 0;
    int Nodes = 3;
    quint16 UdpBase = 6901;
    quint16 TcpBase = 7001;
    QString DataDir;
    int MaxRows = 1000;
    int CatalogueSize = 200000;
    int IdleTimeoutMs = 10000;
    int PingIntervalMs = 5000;
    int SearchThreads = 2;

    // The HTTP port of the build's configuration host (80 when it names none).
    static quint16 DefaultHttpPort();

    // Reads the options from a command line (argv[0] first). On failure
    // returns nullopt and puts a message for the user into `error`; a request
    // for help or the version is reported there too, with `exitCode` 0.
    static std::optional<TServiceOptions> FromArguments(const QStringList &arguments, QString &message, int &exitCode);
};
