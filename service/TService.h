#pragma once

#include "service/TServiceOptions.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TSearchNode;
class TSearchPool;
class TServicePages;

// The whole local file-box service: the catalogue, the web pages and the
// search nodes, on the thread that makes it (searches run on a pool).
class TService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TService)

public:
    explicit TService(const TServiceOptions &options, QObject *parent = nullptr);
    ~TService() override;

    // Builds the catalogue if needed, then opens every port. On failure the
    // service holds nothing open and `error` says why.
    bool Start(QString &error);

    // Tells the clients the nodes go away and closes every port. Safe to
    // call more than once; the destructor calls it too.
    void Stop();

    QString CatalogueFile() const;
    quint16 HttpPort() const;
    QList<quint16> UdpPorts() const;
    QList<quint16> TcpPorts() const;

    // One line per listening endpoint, then a "ready" line with every port.
    QStringList ReadyLines() const;

private:
    void Release();

    const TServiceOptions FOptions;
    std::unique_ptr<TServicePages> FPages;
    std::unique_ptr<TSearchPool> FPool;
    std::vector<std::unique_ptr<TSearchNode>> FNodes;
    quint16 FHttpPort = 0;
};
