/*
 * Shows one preview image in a small always-on-top window: ShowImage cancels any pending download
 * and fetches an http or https address, and ReplyFinished decodes the bytes through ShowBytes into
 * a QMovie for animations or a QImage for still pictures. FReply marks the one current download,
 * so replies superseded by a newer request are discarded. FImageSize keeps the native size, and
 * FitImage rescales to the label whenever the window resizes or a new image arrives. ImageLoaded
 * reports each outcome, including rejected addresses.
 */
#include "imgview/TImgFm.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVBoxLayout>

namespace {

// A download that transfers no data for 30 seconds is aborted.
constexpr int TransferTimeoutMs = 30000;

bool IsWebScheme(const QUrl &url)
{
    // A host is required, so file and relative addresses are rejected.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

TImgFm::TImgFm(QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FNetwork(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("ImgFm"));
    setWindowTitle(QStringLiteral("이미지 보기"));
    // The preview must never keep the application alive once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(227, 289);

    ImgWeb = new QLabel(this);
    ImgWeb->setObjectName(QStringLiteral("ImgWeb"));
    ImgWeb->setAlignment(Qt::AlignCenter);
    // The ignored size policy lets the window shrink below the pixmap, which FitImage then scales
    // to fit.
    ImgWeb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImgWeb->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImgWeb);

    FormCreate();
}

TImgFm::~TImgFm() = default;

void TImgFm::FormCreate()
{
    move(0, 0);
}

void TImgFm::ShowImage(const QString &address)
{
    // Disconnecting first keeps the aborted reply's finished signal from reaching ReplyFinished.
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
        FReply->deleteLater();
        FReply = nullptr;
    }
    // An empty address hides the window and leaves the previous image in place.
    if (address.isEmpty()) {
        hide();
        return;
    }
    show();
    raise();

    Clear();
    const QUrl url(address);
    // A non-web address is reported as failed at once with no request, and the cleared label stays
    // blank.
    if (!IsWebScheme(url)) {
        FUrl = QUrl();
        Q_EMIT ImageLoaded(url, false);
        return;
    }
    FUrl = url;
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    QNetworkReply *reply = FNetwork->get(request);
    FReply = reply;
    // Aborting a download over MaxImageBytes makes it finish with an error, which shows the
    // failure text.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > MaxImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { ReplyFinished(reply); });
}

bool TImgFm::HasImage() const
{
    return FMovie != nullptr || !FImage.isNull();
}

QSize TImgFm::ImageSize() const
{
    return FImageSize;
}

bool TImgFm::IsAnimated() const
{
    return FMovie != nullptr;
}

void TImgFm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitImage();
}

void TImgFm::Clear()
{
    ImgWeb->clear();
    delete FMovie;
    FMovie = nullptr;
    delete FMovieBuffer;
    FMovieBuffer = nullptr;
    FImage = QImage();
    FImageSize = QSize();
}

void TImgFm::ReplyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // deleteLater comes first so that a superseded reply is freed too.
    if (reply != FReply)
        return;
    FReply = nullptr;
    const bool ok = reply->error() == QNetworkReply::NoError && ShowBytes(reply->readAll());
    if (!ok)
        ShowFailure();
    Q_EMIT ImageLoaded(reply->url(), ok);
}

bool TImgFm::ShowBytes(const QByteArray &bytes)
{
    Clear();
    // For an animation the buffer must outlive the QMovie reading from it, so it is kept in
    // FMovieBuffer until Clear deletes the movie and then the buffer.
    auto *buffer = new QBuffer(this);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    QImageReader reader(buffer);
    // A format that supports animation is treated as animated unless the reader reports exactly
    // one frame.
    const bool animated = reader.supportsAnimation() && reader.imageCount() != 1;
    const QSize size = reader.size();
    if (animated) {
        // The reader's queries may have moved the buffer position, so QMovie gets it from the
        // start.
        buffer->seek(0);
        auto *movie = new QMovie(buffer, QByteArray(), this);
        // A movie whose first frame cannot be decoded counts as a failure.
        if (!movie->isValid() || !movie->jumpToFrame(0)) {
            delete movie;
            delete buffer;
            return false;
        }
        FMovieBuffer = buffer;
        FMovie = movie;
        // Falls back to the first frame's size when the reader gives none.
        FImageSize = size.isValid() ? size : movie->currentImage().size();
        ImgWeb->setMovie(FMovie);
        FitImage();
        FMovie->start();
        return true;
    }
    QImage image = reader.read();
    delete buffer;
    if (image.isNull())
        return false;
    FImage = std::move(image);
    FImageSize = FImage.size();
    FitImage();
    return true;
}

void TImgFm::ShowFailure()
{
    Clear();
    ImgWeb->setText(QStringLiteral("이미지를 불러올 수 없습니다."));
}

void TImgFm::FitImage()
{
    // Nothing to fit before an image arrives or after Clear.
    if (FImageSize.isEmpty())
        return;
    // expandedTo keeps the target at least 1x1 when the label has no room; a 400x300 image in a
    // 227x289 area becomes 227x170.
    const QSize target = FImageSize.scaled(ImgWeb->contentsRect().size().expandedTo(QSize(1, 1)),
                                           Qt::KeepAspectRatio);
    if (FMovie)
        FMovie->setScaledSize(target);
    else if (!FImage.isNull())
        ImgWeb->setPixmap(QPixmap::fromImage(
            FImage.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}
