/*
 * Brings up the local service in a fixed order: it ensures the catalogue exists, opens the HTTP
 * pages, creates the search pool, then creates one node per configured count, each told the
 * control addresses of the others. Any failure in Start frees everything made so far through
 * Release, which destroys the pool before the nodes and pages. Stop only closes ports and tells
 * clients the nodes are leaving; the objects live until Release or destruction. The port getters
 * read the live sockets, so they report the ports actually bound when 0 was asked for.
 */
#include "service/TService.h"

#include "RaponbotBuildSettings.h"
#include "service/ServiceLog.h"
#include "service/TCatalogue.h"
#include "service/TSearchNode.h"
#include "service/TSearchPool.h"
#include "service/TServicePages.h"

#include <QDir>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>

namespace {

QString UrlPath(const char *address)
{
    // Only the path part of a build-time URL is kept; scheme and host are dropped.
    return QUrl(QString::fromUtf8(address)).path();
}

QString PortList(const QList<quint16> &ports)
{
    QStringList texts;
    for (const quint16 port : ports)
        texts.append(QString::number(port));
    return texts.join(QLatin1Char(','));
}

} // namespace

TService::TService(const TServiceOptions &options, QObject *parent)
    : QObject(parent)
    , FOptions(options)
{
}

TService::~TService()
{
    Stop();
    Release();
}

QString TService::CatalogueFile() const
{
    const QString folder = FOptions.DataDir.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : FOptions.DataDir;
    return QDir(folder).filePath(QLatin1String(TCatalogue::FileName));
}

bool TService::Start(QString &error)
{
    // This object only ensures the file exists; the pages and the pool each open the file again by
    // its path.
    TCatalogue catalogue(CatalogueFile());
    if (!catalogue.EnsureBuilt(FOptions.CatalogueSize, error))
        return false;

    const QHostAddress address(FOptions.ListenAddress);
    TServicePages::TSettings pages;
    pages.ProductId = QByteArrayLiteral(RAPONBOT_PRODUCT_ID);
    pages.Version = QByteArrayLiteral(RAPONBOT_CLIENT_VERSION);
    pages.CatalogueFile = catalogue.FilePath();
    // Trailing slashes are trimmed before /filebox/ is appended, so a base path of /box/ gives
    // /box/filebox/ and an empty path gives /filebox/.
    QString fileBoxBase = UrlPath(RAPONBOT_FILEBOX_BASE);
    while (fileBoxBase.endsWith(QLatin1Char('/')))
        fileBoxBase.chop(1);
    pages.FileBoxPath = fileBoxBase + QStringLiteral("/filebox/");
    pages.CommunityPath = UrlPath(RAPONBOT_COMMUNITY_URL);
    // The community path always ends in a slash, so an empty path becomes / and the pages can cut
    // page names off right after it.
    if (!pages.CommunityPath.endsWith(QLatin1Char('/')))
        pages.CommunityPath += QLatin1Char('/');
    FPages = std::make_unique<TServicePages>(pages);
    // The HTTP server is a child of the pages object, so it is destroyed together with FPages.
    auto *http = new QTcpServer(FPages.get());
    if (!http->listen(address, FOptions.HttpPort)) {
        error = QStringLiteral("cannot listen for HTTP on %1:%2: %3")
                    .arg(address.toString())
                    .arg(FOptions.HttpPort)
                    .arg(http->errorString());
        Release();
        return false;
    }
    FPages->bind(http);
    // This is the port actually bound, so an HttpPort of 0 still yields the real port in the
    // preview URLs.
    FHttpPort = http->serverPort();

    const QByteArray previewBase = "http://" + address.toString().toLatin1() + ':' + QByteArray::number(FHttpPort);
    FPool = std::make_unique<TSearchPool>(catalogue.FilePath(), FOptions.SearchThreads, FOptions.MaxRows,
                                          previewBase);

    QList<QByteArray> announced;
    for (int i = 0; i < FOptions.Nodes; ++i) {
        TSearchNode::TSettings settings;
        settings.Number = i + 1;
        settings.Address = address;
        // Node ports follow the base, so with base 6901 the third node gets 6903; a base of 0 lets
        // each node take any free port.
        settings.UdpPort = FOptions.UdpBase == 0 ? 0 : quint16(FOptions.UdpBase + i);
        settings.TcpPort = FOptions.TcpBase == 0 ? 0 : quint16(FOptions.TcpBase + i);
        settings.IdleTimeoutMs = FOptions.IdleTimeoutMs;
        settings.PingIntervalMs = FOptions.PingIntervalMs;
        settings.FileCount = FOptions.CatalogueSize;
        auto node = std::make_unique<TSearchNode>(settings, FPool.get());
        if (!node->Listen(error)) {
            // Nodes already listening are destroyed by Release, and their destructors run
            // Shutdown, which closes their sockets.
            Release();
            return false;
        }
        announced.append(address.toString().toLatin1() + ':' + QByteArray::number(node->UdpPort()));
        FNodes.push_back(std::move(node));
    }
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
        // Each node gets every announced address except its own: with three nodes, node 2 is told
        // about nodes 1 and 3.
        QList<QByteArray> siblings = announced;
        siblings.removeAt(qsizetype(i));
        FNodes[i]->SetSiblings(siblings);
    }
    // The configuration page lists all the nodes, in node order.
    FPages->SetSearchNodes(announced);
    return true;
}

void TService::Stop()
{
    for (const std::unique_ptr<TSearchNode> &node : FNodes)
        node->Shutdown();
    if (FPages) {
        // The HTTP servers stop listening here but are freed only in Release.
        for (QTcpServer *server : FPages->servers())
            server->close();
    }
}

void TService::Release()
{
    // The pool goes first: its threads post answers to the nodes.
    FPool.reset();
    FNodes.clear();
    FPages.reset();
    FHttpPort = 0;
}

quint16 TService::HttpPort() const
{
    return FHttpPort;
}

QList<quint16> TService::UdpPorts() const
{
    QList<quint16> ports;
    for (const std::unique_ptr<TSearchNode> &node : FNodes)
        ports.append(node->UdpPort());
    return ports;
}

QList<quint16> TService::TcpPorts() const
{
    QList<quint16> ports;
    for (const std::unique_ptr<TSearchNode> &node : FNodes)
        ports.append(node->TcpPort());
    return ports;
}

QStringList TService::ReadyLines() const
{
    QStringList lines;
    lines.append(QStringLiteral("http %1:%2").arg(FOptions.ListenAddress).arg(FHttpPort));
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
        lines.append(QStringLiteral("node %1 udp %2:%3 tcp %2:%4")
                         .arg(i + 1)
                         .arg(FOptions.ListenAddress)
                         .arg(FNodes[i]->UdpPort())
                         .arg(FNodes[i]->TcpPort()));
    }
    // With the default options this yields a line such as: ready http=80 udp=6901,6902,6903
    // tcp=7001,7002,7003.
    lines.append(QStringLiteral("ready http=%1 udp=%2 tcp=%3")
                     .arg(FHttpPort)
                     .arg(PortList(UdpPorts()), PortList(TcpPorts())));
    return lines;
}
