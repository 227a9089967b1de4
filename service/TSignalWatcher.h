#pragma once

#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
QT_END_NAMESPACE

// Turns SIGINT and SIGTERM into a Qt signal on the thread that made the
// watcher. The handler only writes a byte to a socket pair; the rest
// happens in the event loop, where it is safe.
class TSignalWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSignalWatcher)

public:
    explicit TSignalWatcher(QObject *parent = nullptr);
    ~TSignalWatcher() override;

    bool IsWatching() const { return FNotifier != nullptr; }

signals:
    void StopRequested(int signalNumber);

private:
    void NotifierActivated();

    std::unique_ptr<QSocketNotifier> FNotifier;
};
