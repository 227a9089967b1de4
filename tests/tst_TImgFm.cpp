/*
 * Tests the image viewer form against an in-process HTTP server. Each test sends an address to
 * ShowImage and watches the ImageLoaded signal, which carries the address and a success flag. It
 * then checks the form's visibility, HasImage, IsAnimated, ImageSize and CurrentUrl. The cases
 * cover fetching and scaling a still image, playing a GIF, hiding on an empty address, refusing
 * addresses that have no web scheme or no host, and bad or failed replies. They also cover a newer
 * address replacing a pending one, and closing the form without destroying it.
 */
#include "imgview/TImgFm.h"

#include "fakes/TFakeHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Encodes a solid image of the given size as PNG bytes in memory, so the tests know the exact size
// the form should report.
QByteArray PngBytes(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    // The buffer writes straight into bytes, which is returned once save has filled it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Two frames of 3 x 2 pixels, red then blue, looping.
const QByteArray TwoFrameGif = QByteArray::fromHex(
    "47494638396103000200f00000ff000000000021f904000000000021ff0b4e45545343415045322e30030100"
    "00002c0000000003000200000202845f0021f90400000000002c0000000003000200800000ff000000020284"
    "5f003b");

// Builds a fake reply with the given body and Content-Type; the status is left at the server
// type's default, which the unreadable-bytes test overrides.
TFakeHttpServer::TResponse Image(const QByteArray &body, const QByteArray &type)
{
    TFakeHttpServer::TResponse response;
    response.Headers = {{"Content-Type", type}};
    response.Body = body;
    return response;
}

} // namespace

class tst_TImgFm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void WindowSettings();
    void ShowsAnImageScaledToFit();
    void AnimatesAGif();
    void EmptyAddressHides();
    void OnlyWebSchemesAreFetched_data();
    void OnlyWebSchemesAreFetched();
    void UnreadableBytesShowNoImage_data();
    void UnreadableBytesShowNoImage();
    void NewerAddressSupersedesOlder();
    void ClosingOnlyHides();
};

// The form starts hidden at the top-left corner with a fixed size; it stays on top and has only a
// close button.
void tst_TImgFm::WindowSettings()
{
    TImgFm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("이미지 보기"));
    QCOMPARE(form.pos(), QPoint(0, 0));
    QCOMPARE(form.size(), QSize(227, 289));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!form.isVisible());
}

// The image is 400 by 100, four times as wide as it is high, so the label's pixmap must keep that
// 4:1 ratio while fitting inside the label.
void tst_TImgFm::ShowsAnImageScaledToFit()
{
    TFakeHttpServer server;
    server.SetResponse(Image(PngBytes(QSize(400, 100)), "image/png"));
    TImgFm form;
    QSignalSpy loaded(&form, &TImgFm::ImageLoaded);
    const QString address = QString::fromLatin1(server.Url("/img/a.png"));
    form.ShowImage(address);
    // The form shows itself before the fetch ends, so visibility is checked before waiting for the
    // signal.
    QVERIFY(form.isVisible());
    QVERIFY(loaded.wait());
    QCOMPARE(loaded.first().at(0).toUrl(), QUrl(address));
    QVERIFY(loaded.first().at(1).toBool());
    QVERIFY(form.HasImage());
    QVERIFY(!form.IsAnimated());
    QCOMPARE(form.ImageSize(), QSize(400, 100));
    // The request line starts with the method and the path followed by a space, so the path
    // reaches the server unchanged.
    QVERIFY(server.Requests().first().startsWith("GET /img/a.png "));

    // The label is found by its object name, so renaming ImgWeb breaks this lookup.
    auto *label = form.findChild<QLabel *>(QStringLiteral("ImgWeb"));
    QVERIFY(label);
    const QSize shown = label->pixmap().size();
    QVERIFY(shown.width() <= label->width() && shown.height() <= label->height());
    // A tolerance of 4 allows one pixel of rounding in the height: a 50-pixel height paired with a
    // 201-pixel width gives 201 - 200 = 1, within the bound.
    QVERIFY(qAbs(shown.width() - 4 * shown.height()) <= 4); // aspect ratio kept
}

void tst_TImgFm::AnimatesAGif()
{
    TFakeHttpServer server;
    server.SetResponse(Image(TwoFrameGif, "image/gif"));
    TImgFm form;
    QSignalSpy loaded(&form, &TImgFm::ImageLoaded);
    form.ShowImage(QString::fromLatin1(server.Url("/a.gif")));
    QVERIFY(loaded.wait());
    QVERIFY(loaded.first().at(1).toBool());
    QVERIFY(form.IsAnimated());
    QCOMPARE(form.ImageSize(), QSize(3, 2));
}

// An empty address hides the form without another request, so the server's request count stays at
// the single fetch that went before it.
void tst_TImgFm::EmptyAddressHides()
{
    TFakeHttpServer server;
    server.SetResponse(Image(PngBytes(QSize(8, 8)), "image/png"));
    TImgFm form;
    QSignalSpy loaded(&form, &TImgFm::ImageLoaded);
    form.ShowImage(QString::fromLatin1(server.Url("/a.png")));
    QVERIFY(loaded.wait());
    form.ShowImage(QString());
    QVERIFY(!form.isVisible());
    QCOMPARE(server.Requests().size(), 1);
}

// Each row is an address with a scheme other than http, or with no scheme or no host.
void tst_TImgFm::OnlyWebSchemesAreFetched_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("ftp") << "ftp://127.0.0.1/a.png";
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
    QTest::newRow("relative path") << "/img/a.png";
    QTest::newRow("no host") << "http:///a.png";
}

// The refusal is reported at once, with no wait: exactly one failed ImageLoaded. The form still
// shows, but holds no image and no current URL.
void tst_TImgFm::OnlyWebSchemesAreFetched()
{
    QFETCH(QString, address);
    TImgFm form;
    QSignalSpy loaded(&form, &TImgFm::ImageLoaded);
    form.ShowImage(address);
    QVERIFY(form.isVisible());
    QCOMPARE(loaded.size(), 1);
    QVERIFY(!loaded.first().at(1).toBool());
    QVERIFY(!form.HasImage());
    QVERIFY(form.CurrentUrl().isEmpty());
}

// The two rows separate the two failure paths: a body that does not decode despite status 200, and
// a valid PNG that arrives with status 404.
void tst_TImgFm::UnreadableBytesShowNoImage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not an image") << 200 << QByteArray("<html>no</html>");
    QTest::newRow("not found") << 404 << PngBytes(QSize(4, 4));
}

// A failed fetch leaves the form visible with no image, just as a refused address does.
void tst_TImgFm::UnreadableBytesShowNoImage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TFakeHttpServer server;
    TFakeHttpServer::TResponse response = Image(body, "image/png");
    response.Status = status;
    server.SetResponse(response);
    TImgFm form;
    QSignalSpy loaded(&form, &TImgFm::ImageLoaded);
    form.ShowImage(QString::fromLatin1(server.Url("/x.png")));
    QVERIFY(loaded.wait());
    QVERIFY(!loaded.first().at(1).toBool());
    QVERIFY(!form.HasImage());
    QVERIFY(form.isVisible());
}

// The slow server never answers, so only the newer fetch can finish. A single ImageLoaded for the
// newer address shows that the pending older fetch reports nothing once it has been replaced.
void tst_TImgFm::NewerAddressSupersedesOlder()
{
    TFakeHttpServer slow;
    TFakeHttpServer::TResponse silent;
    silent.NeverAnswer = true;
    slow.SetResponse(silent);
    TFakeHttpServer fast;
    fast.SetResponse(Image(PngBytes(QSize(5, 7)), "image/png"));

    TImgFm form;
    QSignalSpy loaded(&form, &TImgFm::ImageLoaded);
    form.ShowImage(QString::fromLatin1(slow.Url("/old.png")));
    // Waiting until the slow server has received its request makes sure the older fetch is really
    // in flight before the newer address arrives.
    QVERIFY(QSignalSpy(&slow, &TFakeHttpServer::RequestReceived).wait());
    const QString newer = QString::fromLatin1(fast.Url("/new.png"));
    form.ShowImage(newer);
    QVERIFY(loaded.wait());
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().at(0).toUrl(), QUrl(newer));
    QCOMPARE(form.ImageSize(), QSize(5, 7));
    QCOMPARE(form.CurrentUrl(), QUrl(newer));
}

// A QPointer turns null if the form is deleted, so it shows that close only hides the form.
// Clearing WA_QuitOnClose keeps the form's closing from ending the application. The file addresses
// need no network, and the form has no parent, so the test deletes it.
void tst_TImgFm::ClosingOnlyHides()
{
    QPointer<TImgFm> form = new TImgFm;
    form->ShowImage(QStringLiteral("file:///x"));
    QVERIFY(form->isVisible());
    QVERIFY(form->close());
    QVERIFY(form);
    QVERIFY(!form->isVisible());
    QVERIFY(!form->testAttribute(Qt::WA_QuitOnClose));
    form->ShowImage(QStringLiteral("file:///y"));
    QVERIFY(form->isVisible());
    delete form;
}

QTEST_MAIN(tst_TImgFm)
#include "tst_TImgFm.moc"
