#include "app/TSingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

TSingleInstance::TSingleInstance(const QString &key, const QString &directory, QObject *parent)
    : QObject(parent)
    , FDirectory(directory)
{
    if (FDirectory.isEmpty())
        FDirectory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (FDirectory.isEmpty())
        FDirectory = QDir::tempPath();
    // The title holds Hangul and blanks: a hash gives a plain, stable file name.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    FBaseName = QStringLiteral("raponbot-") + QString::fromLatin1(hash.left(16));
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
}

QString TSingleInstance::LockPath() const
{
    return QDir(FDirectory).filePath(FBaseName + QStringLiteral(".lock"));
}

QString TSingleInstance::SocketPath() const
{
    return QDir(FDirectory).filePath(FBaseName + QStringLiteral(".sock"));
}

bool TSingleInstance::TryBecomeFirst()
{
    QDir().mkpath(FDirectory);
    FLock = std::make_unique<QLockFile>(LockPath());
    // Never stale by age: a copy running for days still holds the lock. A lock
    // whose process is gone is recognised by its process ID and taken over.
    FLock->setStaleLockTime(0);
    if (!FLock->tryLock(0)) {
        FLock.reset();
        AskFirstToRaise();
        return false;
    }

    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed copy would make listen() fail.
    QLocalServer::removeServer(SocketPath());
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::NewConnection);
    // Failing to listen only costs the raising of this window by a later copy.
    FServer->listen(SocketPath());
    return true;
}

void TSingleInstance::AskFirstToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(AskTimeoutMs))
        return;
    socket.write("R");
    socket.waitForBytesWritten(AskTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(AskTimeoutMs);
}

void TSingleInstance::NewConnection()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        Q_EMIT RaiseRequested();
    }
}
