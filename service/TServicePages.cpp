/*
 * Serves the service's HTTP pages from one QAbstractHttpServer. Every request goes through
 * handleRequest, which routes GET requests by path to the configuration answer, a member's file
 * box, the community pages or the preview pictures. Any other path gets a 404 page, and any other
 * method gets 405. Each route returns a TAnswer, which Respond writes with its status and content
 * type. The file box page reads rows through a catalogue reader opened once here, and the
 * configuration answer lists the node addresses given by SetSearchNodes.
 */
#include "service/TServicePages.h"

#include "service/PreviewImage.h"
#include "service/ServiceLog.h"
#include "service/TDemoCatalogue.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>

using TStatus = QHttpServerResponder::StatusCode;

// Status, content type and body of one reply, built by a route method and written once by Respond.
struct TServicePages::TAnswer
{
    TStatus Status = TStatus::Ok;
    QByteArray ContentType;
    QByteArray Body;
};

namespace {

// Qt's escaping covers & < > "; the single quote is added for attributes.
QString Escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// `bodyHtml` is markup already; only `title` is escaped here.
QByteArray Html(const QString &title, const QString &bodyHtml)
{
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
        "<style>body{font-family:sans-serif;margin:2em;line-height:1.6}table{border-collapse:collapse}"
        "td,th{border:1px solid #999;padding:2px 8px}th{background:#c0dcc0}</style>\n</head>\n<body>\n"
        "<h1>%1</h1>\n%2\n</body>\n</html>\n");
    // Both placeholders are filled in one multi-argument arg call, so a % sequence inside the
    // title is not read as a placeholder for the body.
    return page.arg(Escaped(title), bodyHtml).toUtf8();
}

const QByteArray HtmlType = QByteArrayLiteral("text/html; charset=utf-8");

} // namespace

TServicePages::TServicePages(const TSettings &settings, QObject *parent)
    : QAbstractHttpServer(parent)
    , FSettings(settings)
    , FReader(std::make_unique<TCatalogueReader>(settings.CatalogueFile))
{
    if (!FReader->IsOpen())
        qCWarning(lcService) << "the member pages cannot read the catalogue:" << FReader->ErrorText();
}

TServicePages::~TServicePages() = default;

void TServicePages::SetSearchNodes(const QList<QByteArray> &nodes)
{
    FNodes = nodes;
}

QByteArray TServicePages::ConfigurationBody(const QByteArray &productId) const
{
    // Only an exact match of the product id is served; any other id, including a missing pid, gets
    // an empty body.
    if (productId != FSettings.ProductId)
        return {};
    // With two nodes the body holds prog_id, prog_ver and server_num=2 lines, then s1= and s2=
    // lines with each node's host:port; every line ends in CR LF.
    QByteArray body = "prog_id=" + FSettings.ProductId + "\r\nprog_ver=" + FSettings.Version
                      + "\r\nserver_num=" + QByteArray::number(FNodes.size()) + "\r\n";
    for (qsizetype i = 0; i < FNodes.size(); ++i)
        body += 's' + QByteArray::number(i + 1) + '=' + FNodes.at(i) + "\r\n";
    return body;
}

bool TServicePages::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Returning true claims the request, so all routing happens in Answer.
    Respond(request, socket, Answer(request));
    return true;
}

void TServicePages::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // These requests get the same not-found page that Answer uses.
    Respond(request, socket, NotFoundPage(request.url().path()));
}

void TServicePages::Respond(const QHttpServerRequest &request, QTcpSocket *socket, const TAnswer &answer)
{
    qCDebug(lcService) << request.method() << request.url().toString() << int(answer.Status);
    makeResponder(request, socket).write(answer.Body, {{"Content-Type", answer.ContentType}}, answer.Status);
}

TServicePages::TAnswer TServicePages::Answer(const QHttpServerRequest &request)
{
    // Any method other than GET is refused with 405 before the path is looked at.
    if (request.method() != QHttpServerRequest::Method::Get) {
        return {TStatus::MethodNotAllowed, HtmlType,
                Html(QStringLiteral("허용되지 않는 요청"), QStringLiteral("<p>이 주소는 GET 요청만 받습니다.</p>"))};
    }
    const QString path = request.url().path();
    // Routes are tried in order: the configuration path, the file box prefix, the community
    // prefix, the root, then the previews; the first match wins.
    if (path == QLatin1String("/prog/prog_log.html"))
        return ConfigurationPage(request);
    if (path.startsWith(FSettings.FileBoxPath))
        return FileBoxPage(path.mid(FSettings.FileBoxPath.size()));
    if (path.startsWith(FSettings.CommunityPath))
        return CommunityPage(path.mid(FSettings.CommunityPath.size()));
    // When the community path is / itself, the root has already been taken by the prefix test
    // above.
    if (path == QLatin1String("/") && FSettings.CommunityPath != QLatin1String("/"))
        return CommunityPage(QString());
    if (path.startsWith(QLatin1String("/preview/")) || path == QLatin1String(TDemoCatalogue::NoPicturePath))
        return PreviewPicture(path);
    return NotFoundPage(path);
}

TServicePages::TAnswer TServicePages::ConfigurationPage(const QHttpServerRequest &request) const
{
    // The pid value is fully percent-decoded, then compared as UTF-8 bytes.
    const QByteArray productId = request.query().queryItemValue(QStringLiteral("pid"), QUrl::FullyDecoded).toUtf8();
    const QByteArray body = ConfigurationBody(productId);
    if (body.isEmpty()) {
        // No prog_id line, so the client refuses to start with this answer.
        return {TStatus::Forbidden, HtmlType,
                Html(QStringLiteral("등록되지 않은 프로그램"),
                     QStringLiteral("<p>이 프로그램은 이 서비스에 등록되어 있지 않습니다.</p>"))};
    }
    // The body is plain key=value text, though it is sent as text/html.
    return {TStatus::Ok, QByteArrayLiteral("text/html"), body};
}

TServicePages::TAnswer TServicePages::FileBoxPage(const QString &memberId)
{
    // An empty member id, or one holding a slash, is not looked up and gets the 404 page; so does
    // a member with no files. At most MaxMemberFiles rows are read.
    const QList<TCatalogueRow> files = memberId.isEmpty() || memberId.contains(QLatin1Char('/'))
                                           ? QList<TCatalogueRow>()
                                           : FReader->MemberFiles(memberId, FSettings.MaxMemberFiles);
    if (files.isEmpty()) {
        return {TStatus::NotFound, HtmlType,
                Html(QStringLiteral("파일박스를 찾을 수 없습니다"),
                     QStringLiteral("<p>회원 <b>%1</b>의 파일박스가 없습니다. 회원 ID를 확인해 주세요.</p>")
                         .arg(Escaped(memberId)))};
    }
    QString rows;
    for (const TCatalogueRow &file : files) {
        QString preview = QStringLiteral("없음");
        // Only a preview path under /preview/ becomes an image; any other path shows the
        // no-preview text.
        if (file.PreviewPath.startsWith(QLatin1String("/preview/")))
            preview = QStringLiteral("<img src=\"%1\" alt=\"미리보기\" width=\"64\" height=\"48\">")
                          .arg(Escaped(file.PreviewPath));
        // Every catalogue field is escaped; the preview cell is markup already built above.
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>\n")
                    .arg(Escaped(file.Title), Escaped(file.FileName), Escaped(file.Kind), Escaped(file.Size),
                         Escaped(file.ValidUntil), preview);
    }
    return {TStatus::Ok, HtmlType,
            Html(QStringLiteral("%1님의 파일박스").arg(memberId),
                 QStringLiteral("<p>파일 %1개</p>\n<table>\n<tr><th>제목</th><th>파일</th><th>종류</th><th>크기</th>"
                                "<th>유효일</th><th>미리보기</th></tr>\n%2</table>")
                     .arg(files.size())
                     .arg(rows))};
}

TServicePages::TAnswer TServicePages::CommunityPage(const QString &page) const
{
    // The base is escaped because it is placed inside href attributes.
    const QString base = Escaped(FSettings.CommunityPath);
    if (page.isEmpty()) {
        return {TStatus::Ok, HtmlType,
                Html(QStringLiteral("라폰봇 커뮤니티"),
                     QStringLiteral("<p>파일박스 회원들이 라폰봇 Client 소식을 나누는 곳입니다.</p>\n<ul>\n"
                                    "<li><a href=\"%1page6.msnw\">도움말</a>: 라폰봇 Client 사용법</li>\n"
                                    "<li><a href=\"%1page5.msnw\">업데이트</a>: 최신 버전 안내</li>\n</ul>")
                         .arg(base))};
    }
    if (page == QLatin1String("page5.msnw")) {
        return {TStatus::Ok, HtmlType,
                Html(QStringLiteral("라폰봇 Client 업데이트"),
                     QStringLiteral("<p>현재 최신 버전은 <b>%1</b>입니다. 이 버전을 쓰고 계시면 따로 받으실 "
                                    "필요가 없습니다.</p>\n<p>서비스가 더 높은 버전을 요구하면 프로그램이 시작할 때 "
                                    "&quot;버젼 정보가 맞지 않습니다.&quot;라고 알려 드립니다. 그때 이 페이지에서 "
                                    "새 버전을 받아 주세요.</p>\n<p><a href=\"%2\">커뮤니티 홈으로</a></p>")
                         .arg(Escaped(QString::fromLatin1(FSettings.Version)), base))};
    }
    if (page == QLatin1String("page6.msnw")) {
        return {TStatus::Ok, HtmlType,
                Html(QStringLiteral("라폰봇 Client 도움말"),
                     QStringLiteral(
                         "<p>라폰봇 Client는 파일박스 회원들이 올린 파일을 키워드로 찾아 주는 검색 "
                         "프로그램입니다. 여러 검색 서버에 검색을 나누어 맡기고, 키워드마다 결과 탭을 하나씩 "
                         "보여 줍니다.</p>\n<h2>사용법</h2>\n<ol>\n"
                         "<li>왼쪽 위 상자에서 검색 종류를 고릅니다. <b>OR</b>는 낱말 가운데 하나라도 들어 있는 "
                         "파일을, <b>AND</b>는 모든 낱말이 들어 있는 파일을 찾습니다.</li>\n"
                         "<li>키워드를 입력하고 Enter를 누르거나 <b>예약</b> 단추를 누릅니다. 검색어 목록에 "
                         "&quot;예약&quot;으로 올라가고, 차례가 되면 &quot;대기&quot;를 거쳐 "
                         "&quot;완료&quot;가 됩니다.</li>\n"
                         "<li>결과 탭의 제목 옆 괄호 안 숫자가 찾은 파일의 수입니다. 열 머리를 누르면 그 열로 "
                         "정렬하고, 한 번 더 누르면 반대로 정렬합니다.</li>\n"
                         "<li>결과를 두 번 누르면 그 회원의 파일박스가 브라우저에 열립니다. "
                         "<b>친구 추가</b>로 자주 찾는 회원을 친구 목록에 넣어 둘 수 있습니다.</li>\n"
                         "<li>이미지 보기를 켜 두면 결과를 누를 때 미리보기 그림이 작은 창에 나타납니다.</li>\n"
                         "</ol>\n<p><a href=\"%1\">커뮤니티 홈으로</a></p>")
                         .arg(base))};
    }
    // Unknown community pages report the full requested path on the 404 page.
    return NotFoundPage(FSettings.CommunityPath + page);
}

TServicePages::TAnswer TServicePages::PreviewPicture(const QString &path) const
{
    if (path == QLatin1String(TDemoCatalogue::NoPicturePath))
        return {TStatus::Ok, QByteArrayLiteral("image/gif"), NoPictureGif()};
    // The name allows 1 to 9 digits, so the number always fits in an int. For example,
    // /preview/42.png gives PreviewPng(42), and /preview/0042.gif gives PreviewGif(42).
    static const QRegularExpression name(QStringLiteral("^/preview/([0-9]{1,9})\\.(png|gif)$"));
    const QRegularExpressionMatch match = name.match(path);
    if (!match.hasMatch())
        return NotFoundPage(path);
    const int number = match.captured(1).toInt();
    if (match.captured(2) == QLatin1String("png"))
        return {TStatus::Ok, QByteArrayLiteral("image/png"), PreviewPng(number)};
    return {TStatus::Ok, QByteArrayLiteral("image/gif"), PreviewGif(number)};
}

TServicePages::TAnswer TServicePages::NotFoundPage(const QString &path)
{
    // The path is escaped because it comes straight from the request.
    return {TStatus::NotFound, HtmlType,
            Html(QStringLiteral("페이지를 찾을 수 없습니다"),
                 QStringLiteral("<p>요청하신 주소 <code>%1</code>에는 페이지가 없습니다.</p>").arg(Escaped(path)))};
}
