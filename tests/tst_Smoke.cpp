// The two real programs on a virtual X server: the service on the build's
// configuration port, the client as a user starts it. The client reaches the
// connected state when the service hears its PING, which it sends only then.

#include "RaponbotBuildSettings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class tst_Smoke final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void ClientConnectsToService();
    void cleanup();

private:
    static QString Binary(const char *path);
    static void Stop(QProcess &process);

    QTemporaryDir FDir;
    QProcess FXvfb;
    QProcess FService;
    QProcess FClient;
    quint16 FConfigPort = 0;
};

QString tst_Smoke::Binary(const char *path)
{
    return qEnvironmentVariable("RAPONBOT_BINARY_DIR") + QLatin1Char('/') + QLatin1String(path);
}

void tst_Smoke::Stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void tst_Smoke::initTestCase()
{
    QVERIFY(FDir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");

    const QByteArray configHost(RAPONBOT_CONFIG_HOST);
    const qsizetype colon = configHost.lastIndexOf(':');
    const QByteArray host = colon < 0 ? configHost : configHost.left(colon);
    FConfigPort = colon < 0 ? 80 : configHost.mid(colon + 1).toUShort();
    if (host != "127.0.0.1" && host != "localhost")
        QSKIP("the build's configuration host is not this machine");

    // The client's configuration host is compiled in, so the service must take
    // exactly that port; another program holding it is no fault of ours.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, FConfigPort))
        QSKIP("the configuration port is taken by another program");
    probe.close();

    QVERIFY(QFile::exists(Binary("app/raponbot")));
    QVERIFY(QFile::exists(Binary("service/raponbot-service")));
}

void tst_Smoke::ClientConnectsToService()
{
    // Xvfb picks a free display itself and writes its number to stdout.
    FXvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                         QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
    QVERIFY(FXvfb.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(FXvfb.bytesAvailable() > 0 && FXvfb.peek(64).contains('\n'), 30000);
    const QByteArray display = FXvfb.readLine().trimmed();
    QVERIFY(!display.isEmpty());

    QProcessEnvironment serviceEnv = QProcessEnvironment::systemEnvironment();
    serviceEnv.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("raponbot.service.debug=true"));
    serviceEnv.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    FService.setProcessEnvironment(serviceEnv);
    FService.start(Binary("service/raponbot-service"),
                   {QStringLiteral("--http-port"), QString::number(FConfigPort), QStringLiteral("--udp-base"),
                    QStringLiteral("0"), QStringLiteral("--tcp-base"), QStringLiteral("0"),
                    QStringLiteral("--catalogue-size"), QStringLiteral("2000"), QStringLiteral("--data-dir"),
                    FDir.filePath(QStringLiteral("service"))});
    QVERIFY(FService.waitForStarted());
    QByteArray serviceOut;
    QTRY_VERIFY_WITH_TIMEOUT((serviceOut += FService.readAllStandardOutput()).contains("ready"), 60000);

    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("client")));
    QProcessEnvironment clientEnv = QProcessEnvironment::systemEnvironment();
    clientEnv.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    clientEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    clientEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.path());
    // Leaks of the window system's libraries at exit are not the client's.
    clientEnv.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    FClient.setProcessEnvironment(clientEnv);
    FClient.setWorkingDirectory(FDir.filePath(QStringLiteral("client")));
    FClient.start(Binary("app/raponbot"), {});
    QVERIFY(FClient.waitForStarted());

    QByteArray serviceLog;
    QTRY_VERIFY_WITH_TIMEOUT((serviceLog += FService.readAllStandardError()).contains("heard \"PING\""), 60000);
    QCOMPARE(FClient.state(), QProcess::Running);
    // The client fetched the configuration and is still alive; it never wrote a friends file.
    QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral("client/라폰친구.ini"))));
}

void tst_Smoke::cleanup()
{
    Stop(FClient);
    Stop(FService);
    Stop(FXvfb);
}

QTEST_GUILESS_MAIN(tst_Smoke)
#include "tst_Smoke.moc"
