#include "Tesk_Function/Tesk_Function.h"

#include <QByteArrayView>
#include <QLoggingCategory>
#include <QNetworkInterface>

#include <memory>
#include <mutex>
#include <optional>

#include <curl/curl.h>

Q_LOGGING_CATEGORY(lcFetch, "raponbot.fetch", QtWarningMsg)

namespace {

// How often a waiting fetch looks at the cancel flag.
constexpr int CancelPollMs = 20;

struct TTarget
{
    QByteArray Host; // host[:port] exactly as the address has it
    QByteArray Path; // path and query exactly as the address has them
};

std::optional<TTarget> SplitAddress(const QByteArray &address)
{
    static constexpr QByteArrayView Scheme = "http://";
    if (!address.startsWith(Scheme))
        return std::nullopt;
    const QByteArrayView rest = QByteArrayView(address).sliced(Scheme.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?')
        ++end;
    TTarget target {rest.first(end).toByteArray(), rest.sliced(end).toByteArray()};
    if (target.Host.isEmpty())
        return std::nullopt;
    if (!target.Path.startsWith('/'))
        target.Path.prepend('/');
    return target;
}

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendBody(char *data, size_t size, size_t count, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(data, qsizetype(size * count));
    return size * count;
}

struct TEasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct TMultiDeleter
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct TSlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

bool Cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace

bool IsOnline()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &entry : interfaces) {
        const auto flags = entry.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning))
            return true;
    }
    return false;
}

QByteArray GetHtml(const QByteArray &address, int timeoutMs, const std::atomic<bool> *cancel)
{
    const std::optional<TTarget> target = SplitAddress(address);
    if (!target || timeoutMs <= 0 || Cancelled(cancel))
        return {};

    InitCurlOnce();
    std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, TMultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return {};

    // Our own Host and Accept lines replace curl's; no User-Agent option is
    // set, so the one below is the only one. Nothing else goes out.
    curl_slist *raw = nullptr;
    for (const QByteArray &line :
        {QByteArray("Host: " + target->Host), QByteArray("Accept: text/html, */*"),
            QByteArray("User-Agent: Mozilla/3.0 (compatible; Indy Library)")}) {
        curl_slist *next = curl_slist_append(raw, line.constData());
        if (!next) {
            curl_slist_free_all(raw);
            return {};
        }
        raw = next;
    }
    const std::unique_ptr<curl_slist, TSlistDeleter> headers(raw);

    // curl only connects to the host; the request line carries the path and
    // query as given, so braces and anything else travel unescaped.
    const QByteArray connectUrl = "http://" + target->Host + "/";
    QByteArray body;
    CURL *h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, connectUrl.constData());
    curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, target->Path.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_PROXY, ""); // the client reads no environment, proxies included
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

    if (curl_multi_add_handle(multi.get(), h) != CURLM_OK)
        return {};

    // The multi interface lets the wait be cut into short slices, so a
    // cancel is seen within CancelPollMs rather than at curl's next
    // progress call, which can be a second away.
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                finished = true;
            }
        }
        if (finished)
            break;
        if (Cancelled(cancel)) {
            qCDebug(lcFetch) << "fetch cancelled";
            break;
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, CancelPollMs, nullptr) != CURLM_OK)
            break;
    }
    curl_multi_remove_handle(multi.get(), h);

    if (!finished || result != CURLE_OK) {
        qCDebug(lcFetch) << "fetch failed:"
                         << (finished ? curl_easy_strerror(result) : "interrupted");
        return {};
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        qCDebug(lcFetch) << "fetch answered with status" << status;
        return {};
    }
    return body;
}
