/*
 * Tests TSingleInstance, which lets one copy per key become first in a given directory and lets
 * each later copy with the same key make the first one emit RaiseRequested. Every test uses its
 * own QTemporaryDir, so lock and socket files never carry over between tests. The cases cover a
 * losing copy raising the winner, different keys using different lock files, a lock left by a dead
 * process with its socket file still present being taken over, and a lock given up when its owner
 * is destroyed being won again.
 */
#include "app/TSingleInstance.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_TSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void SecondCopyAsksTheFirstAndGivesUp();
    void KeysKeepCopiesApart();
    void LockOfACrashedCopyIsTakenOver();
    void ReleasedLockCanBeTakenAgain();
};

void tst_TSingleInstance::SecondCopyAsksTheFirstAndGivesUp()
{
    QTemporaryDir dir;
    TSingleInstance first(QStringLiteral("라폰봇 Client"), dir.path());
    QVERIFY(first.TryBecomeFirst());
    // The spy is attached before the second copy asks; raised.wait() then runs the event loop
    // until the signal comes, which gives the first copy the chance to handle the request.
    QSignalSpy raised(&first, &TSingleInstance::RaiseRequested);

    TSingleInstance second(QStringLiteral("라폰봇 Client"), dir.path());
    QVERIFY(!second.TryBecomeFirst());
    QVERIFY(raised.wait());
    QCOMPARE(raised.size(), 1);

    TSingleInstance third(QStringLiteral("라폰봇 Client"), dir.path());
    QVERIFY(!third.TryBecomeFirst());
    // No wait() here, so QTRY_COMPARE spins events until the count reaches 2: one raise per losing
    // copy.
    QTRY_COMPARE(raised.size(), 2);
}

void tst_TSingleInstance::KeysKeepCopiesApart()
{
    QTemporaryDir dir;
    TSingleInstance one(QStringLiteral("라폰봇 Client"), dir.path());
    TSingleInstance other(QStringLiteral("another program"), dir.path());
    QVERIFY(one.TryBecomeFirst());
    QVERIFY(other.TryBecomeFirst());
    // Different keys in the same directory map to different lock files, so both copies win at
    // once.
    QVERIFY(one.LockPath() != other.LockPath());
}

void tst_TSingleInstance::LockOfACrashedCopyIsTakenOver()
{
    QTemporaryDir dir;
    TSingleInstance instance(QStringLiteral("라폰봇 Client"), dir.path());

    // A lock file as a copy leaves it when it crashes: written by a process
    // that has gone, with its socket file still lying there.
    QByteArray content;
    {
        // Locking once through QLockFile yields a file in the exact layout QLockFile writes, whose
        // first line is the owner's process id; its content is kept as the template for the stale
        // lock.
        QLockFile lock(instance.LockPath());
        QVERIFY(lock.tryLock(0));
        QFile file(instance.LockPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        content = file.readAll();
        lock.unlock();
    }
    QProcess gone;
    // Starting and reaping a short-lived process gives the id of a process that has already
    // exited.
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    // Only the text before the first newline, the process id, is replaced; the rest of the
    // QLockFile layout is kept.
    content.replace(0, content.indexOf('\n'), QByteArray::number(deadPid));
    QFile stale(instance.LockPath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(content);
    stale.close();
    // An empty file at the socket path stands for the socket a crashed copy leaves behind.
    QFile socket(instance.SocketPath());
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();

    // Winning proves the dead owner's lock was taken over, and the second copy reaching it proves
    // the leftover socket file did not stop it from answering.
    QVERIFY(instance.TryBecomeFirst());
    QSignalSpy raised(&instance, &TSingleInstance::RaiseRequested);
    TSingleInstance second(QStringLiteral("라폰봇 Client"), dir.path());
    QVERIFY(!second.TryBecomeFirst());
    QVERIFY(raised.wait());
}

void tst_TSingleInstance::ReleasedLockCanBeTakenAgain()
{
    QTemporaryDir dir;
    {
        // Leaving this scope destroys the first copy, so its lock is released before the next copy
        // tries.
        TSingleInstance first(QStringLiteral("라폰봇 Client"), dir.path());
        QVERIFY(first.TryBecomeFirst());
    }
    TSingleInstance next(QStringLiteral("라폰봇 Client"), dir.path());
    QVERIFY(next.TryBecomeFirst());
}

// QTEST_GUILESS_MAIN provides the QCoreApplication whose event loop the signal spies and socket
// traffic need.
QTEST_GUILESS_MAIN(tst_TSingleInstance)
#include "tst_TSingleInstance.moc"
