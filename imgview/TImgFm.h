#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QWidget>

class QBuffer;
class QLabel;
class QMovie;
class QNetworkAccessManager;
class QNetworkReply;

// The image preview window: small, always on top, showing the preview image
// of a clicked result row. Closing it only hides it.
//
// Images come over http or https only: the address is sent by a remote
// server, so any other scheme (file:, ftp:, data:) shows nothing. A newer
// address supersedes a download still running. GIFs animate; every image is
// scaled to fit the window, keeping its aspect ratio.
class TImgFm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TImgFm)

public:
    explicit TImgFm(QWidget *parent = nullptr);
    ~TImgFm() override;

    // Empty: hide the window. Otherwise show it, bring it to the front and load the address.
    void ShowImage(const QString &address);

    QUrl CurrentUrl() const { return FUrl; } // empty when the last address was refused
    bool HasImage() const; // an image (still or moving) is on show
    QSize ImageSize() const; // the picture's own size, before scaling
    bool IsAnimated() const;

    static constexpr qint64 MaxImageBytes = 16 * 1024 * 1024;

Q_SIGNALS:
    // A download ended: `ok` when the bytes made an image now on show.
    void ImageLoaded(const QUrl &url, bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void Clear();
    void ReplyFinished(QNetworkReply *reply);
    bool ShowBytes(const QByteArray &bytes);
    void ShowFailure();
    void FitImage();

    QLabel *ImgWeb = nullptr;
    QNetworkAccessManager *FNetwork = nullptr;
    QPointer<QNetworkReply> FReply;
    QUrl FUrl;
    QImage FImage; // the still picture, unscaled
    QMovie *FMovie = nullptr;
    QBuffer *FMovieBuffer = nullptr;
    QSize FImageSize;
};
