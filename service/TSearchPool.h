#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that run searches, each with its own read-only connection to
// the catalogue, so that the network thread never waits for the database.
class TSearchPool
{
public:
    // Receives the whole answer ("SRP", result lines, "SRE", each with CR LF),
    // or an empty array when the search could not be run. Called on one of
    // the pool's threads: hand the answer over, do not touch sockets here.
    using TDone = std::function<void(QByteArray answer)>;

    // `previewBase` ("http://host:port") goes in front of every preview path.
    TSearchPool(QString catalogueFile, int threads, int maxRows, QByteArray previewBase);
    ~TSearchPool();
    TSearchPool(const TSearchPool &) = delete;
    TSearchPool &operator=(const TSearchPool &) = delete;

    // Queues the search of an entry text ("+words" or "*words").
    void Submit(QString entry, TDone done);

private:
    struct TJob
    {
        QString Entry;
        TDone Done;
    };

    void Run();

    const QString FCatalogueFile;
    const int FMaxRows;
    const QByteArray FPreviewBase;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<TJob> FJobs;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};
