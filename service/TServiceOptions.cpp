/*
 * Parses the service's command line into TServiceOptions. The defaults, including the HTTP port
 * taken from the build's configuration host and a search thread count bounded by the core count,
 * become the options' default values. That way the help text shows them, and an option left unset
 * reads back as its default. The numbers are then read one after another, each only if the earlier
 * ones were valid, so the message names the first bad option. exitCode is 1 for every failure and
 * 0 for help, version or success.
 */
#include "service/TServiceOptions.h"

#include "RaponbotBuildSettings.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QThread>

namespace {

// Accepts only a whole number from lowest to highest, inclusive; an empty or non-numeric value
// fails too. For --nodes 0 the message reads: --nodes must be a whole number from 1 to 64.
std::optional<qint64> ReadNumber(const QCommandLineParser &parser, const QString &name, qint64 lowest, qint64 highest,
                                 QString &message)
{
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < lowest || value > highest) {
        message = QStringLiteral("--%1 must be a whole number from %2 to %3").arg(name).arg(lowest).arg(highest);
        return std::nullopt;
    }
    return value;
}

} // namespace

quint16 TServiceOptions::DefaultHttpPort()
{
    const QString host = QStringLiteral(RAPONBOT_CONFIG_HOST);
    // The port is taken after the last colon, so host:8080 gives 8080. A host with no colon gives
    // 80, and so does a port that is not a number or lies outside 1 to 65535.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return 80;
    bool ok = false;
    const uint port = host.mid(colon + 1).toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : quint16(80);
}

std::optional<TServiceOptions> TServiceOptions::FromArguments(const QStringList &arguments, QString &message,
                                                              int &exitCode)
{
    TServiceOptions options;
    options.HttpPort = DefaultHttpPort();
    // Clamps the ideal thread count to the range 2 to 8: a one-core machine still gets 2 threads
    // and a 16-core one gets 8.
    options.SearchThreads = qBound(2, QThread::idealThreadCount(), 8);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local file-box service: configuration page, member pages, "
                                                    "search nodes and their catalogue."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Registers a numeric option whose value name is n and whose default is the value already held
    // in options, so the computed defaults appear in the help text.
    const auto number = [&parser](const char *name, const char *text, qint64 value) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(text),
                                            QStringLiteral("n"), QString::number(value)));
    };
    parser.addOption(QCommandLineOption(QStringLiteral("listen"), QStringLiteral("IPv4 address to listen on."),
                                        QStringLiteral("address"), options.ListenAddress));
    number("http-port", "HTTP port of the pages (0 = any free port).", options.HttpPort);
    number("nodes", "Number of search nodes.", options.Nodes);
    number("udp-base", "UDP control port of the first node, the others follow (0 = any free ports).",
           options.UdpBase);
    number("tcp-base", "TCP search port of the first node, the others follow (0 = any free ports).",
           options.TcpBase);
    parser.addOption(QCommandLineOption(QStringLiteral("data-dir"),
                                        QStringLiteral("Folder of the catalogue (default: the user's data folder)."),
                                        QStringLiteral("path")));
    number("max-rows", "Most result rows one search returns.", options.MaxRows);
    number("catalogue-size", "Number of files in a newly generated catalogue.", options.CatalogueSize);
    number("idle-timeout-ms", "How long a search connection may stay silent.", options.IdleTimeoutMs);
    number("ping-interval-ms", "How often the nodes ping the clients they know.", options.PingIntervalMs);
    number("search-threads", "Number of threads that run searches.", options.SearchThreads);

    // Failures leave this at 1; the help, version and success paths set it to 0.
    exitCode = 1;
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        message = parser.helpText();
        exitCode = 0;
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        message = QStringLiteral("raponbot-service %1").arg(QStringLiteral(RAPONBOT_CLIENT_VERSION));
        exitCode = 0;
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst());
        return std::nullopt;
    }

    // A string that does not parse as an address has no IPv4 protocol and is refused here; an
    // accepted one is stored in QHostAddress's own text form.
    const QHostAddress listen(parser.value(QStringLiteral("listen")));
    if (listen.protocol() != QAbstractSocket::IPv4Protocol) {
        message = QStringLiteral("--listen must be an IPv4 address");
        return std::nullopt;
    }
    options.ListenAddress = listen.toString();

    // Each read runs only when the one before it succeeded, so message keeps the text for the
    // first invalid option and the rest are skipped.
    const auto http = ReadNumber(parser, QStringLiteral("http-port"), 0, 65535, message);
    const auto nodes = http ? ReadNumber(parser, QStringLiteral("nodes"), 1, 64, message) : std::nullopt;
    const auto udp = nodes ? ReadNumber(parser, QStringLiteral("udp-base"), 0, 65535, message) : std::nullopt;
    const auto tcp = udp ? ReadNumber(parser, QStringLiteral("tcp-base"), 0, 65535, message) : std::nullopt;
    const auto rows = tcp ? ReadNumber(parser, QStringLiteral("max-rows"), 0, 1000000, message) : std::nullopt;
    const auto size = rows ? ReadNumber(parser, QStringLiteral("catalogue-size"), 0, 10000000, message)
                           : std::nullopt;
    const auto idle = size ? ReadNumber(parser, QStringLiteral("idle-timeout-ms"), 1, 3600000, message)
                           : std::nullopt;
    const auto ping = idle ? ReadNumber(parser, QStringLiteral("ping-interval-ms"), 1, 3600000, message)
                           : std::nullopt;
    const auto threads = ping ? ReadNumber(parser, QStringLiteral("search-threads"), 1, 64, message)
                              : std::nullopt;
    if (!threads)
        return std::nullopt;

    options.HttpPort = quint16(*http);
    options.Nodes = int(*nodes);
    options.UdpBase = quint16(*udp);
    options.TcpBase = quint16(*tcp);
    options.MaxRows = int(*rows);
    options.CatalogueSize = int(*size);
    options.IdleTimeoutMs = int(*idle);
    options.PingIntervalMs = int(*ping);
    options.SearchThreads = int(*threads);
    // An empty value means no folder was given; TService then falls back to the user's data
    // folder.
    options.DataDir = parser.value(QStringLiteral("data-dir"));
    // A nonzero base must leave room for every node's port. Base 65534 with 3 nodes would need
    // ports 65534 to 65536 and is refused, while a base of 0 skips the check.
    for (const quint16 base : {options.UdpBase, options.TcpBase}) {
        if (base != 0 && int(base) + options.Nodes - 1 > 65535) {
            message = QStringLiteral("the ports of %1 nodes do not fit above %2").arg(options.Nodes).arg(base);
            return std::nullopt;
        }
    }
    exitCode = 0;
    return options;
}
