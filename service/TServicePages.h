#pragma once

#include "service/TCatalogueReader.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
class QTcpSocket;
QT_END_NAMESPACE

// The service's web pages: the configuration page the client fetches at
// start-up, the members' file boxes, the community pages and the preview
// pictures. Every other address gets a "not found" page.
class TServicePages final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TServicePages)

public:
    struct TSettings
    {
        QByteArray ProductId;
        QByteArray Version;
        QString CatalogueFile;
        // Path prefixes of the member pages ("/filebox/") and of the
        // community pages ("/community/").
        QString FileBoxPath = QStringLiteral("/filebox/");
        QString CommunityPath = QStringLiteral("/community/");
        // Most files one member page lists.
        int MaxMemberFiles = 500;
    };

    explicit TServicePages(const TSettings &settings, QObject *parent = nullptr);
    ~TServicePages() override;

    // The search nodes the configuration page names, as "host:udp port".
    void SetSearchNodes(const QList<QByteArray> &nodes);

    // The configuration page's body for a product identifier, or an empty
    // array when the identifier is not this build's.
    QByteArray ConfigurationBody(const QByteArray &productId) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct TAnswer;

    TAnswer Answer(const QHttpServerRequest &request);
    TAnswer ConfigurationPage(const QHttpServerRequest &request) const;
    TAnswer FileBoxPage(const QString &memberId);
    TAnswer CommunityPage(const QString &page) const;
    TAnswer PreviewPicture(const QString &name) const;
    static TAnswer NotFoundPage(const QString &path);
    static void Respond(const QHttpServerRequest &request, QTcpSocket *socket, const TAnswer &answer);

    const TSettings FSettings;
    QList<QByteArray> FNodes;
    std::unique_ptr<TCatalogueReader> FReader;
};
