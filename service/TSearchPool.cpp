/*
 * Runs searches on a fixed set of worker threads fed from one mutex-guarded queue. Submit appends
 * a job and wakes one worker. Each worker opens its own catalogue reader, takes jobs in order and
 * calls the job's callback with the whole answer, outside the lock. The destructor raises the stop
 * flag, wakes all workers and joins them; jobs still queued at that point are dropped and their
 * callbacks never run.
 */
#include "service/TSearchPool.h"

#include "service/ResultLineWriter.h"
#include "service/ServiceLog.h"
#include "service/TCatalogueReader.h"
#include "service/TSearchQuery.h"

#include <utility>

namespace {

// Builds the reply: an SRP line, one line per result row, then an SRE line. A row gets the preview
// URL as an extra field when it has a preview path. A keyword with no searchable word, or maxRows
// 0, yields just the SRP and SRE lines. A failed search yields an empty array.
QByteArray Answer(TCatalogueReader &reader, const QString &entry, int maxRows, const QByteArray &previewBase)
{
    QByteArray answer = QByteArrayLiteral("SRP\r\n");
    const QString match = TSearchQuery::FromEntry(entry).MatchExpression();
    if (!match.isEmpty() && maxRows > 0) {
        QByteArray preview;
        const int rows = reader.Search(match, maxRows, [&](QByteArrayView head, QStringView previewPath) {
            answer.append(head);
            if (!previewPath.isEmpty()) {
                preview = previewBase;
                preview.append(previewPath.toLatin1());
                AppendResultField(answer, preview);
            }
            answer.append("\r\n", 2);
        });
        if (rows < 0) {
            qCWarning(lcService) << "search failed:" << reader.ErrorText();
            return {};
        }
    }
    answer.append("SRE\r\n", 5);
    return answer;
}

} // namespace

TSearchPool::TSearchPool(QString catalogueFile, int threads, int maxRows, QByteArray previewBase)
    : FCatalogueFile(std::move(catalogueFile))
    , FMaxRows(maxRows)
    , FPreviewBase(std::move(previewBase))
{
    // At least one worker is started, even when threads is zero or negative.
    for (int i = 0; i < qMax(1, threads); ++i)
        FThreads.emplace_back([this] { Run(); });
}

TSearchPool::~TSearchPool()
{
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread &thread : FThreads)
        thread.join();
}

void TSearchPool::Submit(QString entry, TDone done)
{
    {
        const std::lock_guard lock(FMutex);
        FJobs.push_back(TJob{std::move(entry), std::move(done)});
    }
    FWake.notify_one();
}

void TSearchPool::Run()
{
    TCatalogueReader reader(FCatalogueFile);
    // A worker whose reader failed to open keeps taking jobs; only a warning is logged.
    if (!reader.IsOpen())
        qCWarning(lcService) << "cannot open the catalogue for searching:" << reader.ErrorText();
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
            // Stopping wins over pending jobs: a worker returns as soon as the flag is set, even
            // when the queue still holds work.
            if (FStopping)
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        job.Done(Answer(reader, job.Entry, FMaxRows, FPreviewBase));
    }
}
