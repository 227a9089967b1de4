#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per user, keyed by the application title. The first copy
// holds a lock file and listens on a local socket; a later copy finds the
// lock held, asks the first to bring its window to the front, and gives up.
// A lock left behind by a copy that crashed is taken over.
class TSingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSingleInstance)

public:
    // `directory` holds the lock and the socket; empty means the user's
    // runtime directory.
    explicit TSingleInstance(const QString &key, const QString &directory = QString(),
                             QObject *parent = nullptr);
    ~TSingleInstance() override;

    // True when this copy is the only one (the lock is held until this object
    // goes). False when another copy runs: it has been asked to come to the front.
    bool TryBecomeFirst();

    QString LockPath() const;
    QString SocketPath() const;

    static constexpr int AskTimeoutMs = 2000;

Q_SIGNALS:
    // Another copy was started: the window should be restored and raised.
    void RaiseRequested();

private:
    void AskFirstToRaise();
    void NewConnection();

    QString FBaseName;
    QString FDirectory;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
};
