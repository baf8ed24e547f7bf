#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// A real mosquitto broker of the test's own on a free loopback port, with a configuration the
// test writes (no system service). Stopped and started again on the same port at will.
class TBroker {
public:
    // AExtra: more configuration lines (a password file, certificates).
    explicit TBroker(const QStringList& AExtra = {}) : FExtra(AExtra) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            FPort = probe.serverPort();
    }
    ~TBroker() { Stop(); }

    // Only AUser with APassword may connect from the next start on.
    bool RequirePassword(const QString& AUser, const QString& APassword) {
        const QString passwords = FFolder.filePath(QStringLiteral("passwords"));
        if (QProcess::execute(
                QStringLiteral("mosquitto_passwd"),
                {QStringLiteral("-c"), QStringLiteral("-b"), passwords, AUser, APassword}) != 0)
            return false;
        FExtra << QStringLiteral("allow_anonymous false")
               << QStringLiteral("password_file ") + passwords;
        return true;
    }

    bool Start() {
        QFile config(FFolder.filePath(QStringLiteral("mosquitto.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        QStringList lines = {QStringLiteral("listener %1 127.0.0.1").arg(FPort),
                             QStringLiteral("persistence false"), QStringLiteral("log_dest none")};
        if (!FExtra.join(u'\n').contains(QStringLiteral("allow_anonymous")))
            lines << QStringLiteral("allow_anonymous true");
        // Started by root, the broker would become the user "mosquitto", who cannot read the
        // test's private folder.
        if (::getuid() == 0)
            lines << QStringLiteral("user root");
        config.write((lines + FExtra).join(u'\n').toUtf8() + '\n');
        config.close();
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        FProcess.setStandardErrorFile(QProcess::nullDevice());
        FProcess.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config.fileName()});
        if (!FProcess.waitForStarted(5000))
            return false;
        return QTest::qWaitFor(
            [this] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, FPort);
                return socket.waitForConnected(100);
            },
            5000);
    }
    void Stop() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    quint16 Port() const { return FPort; }
    QString Url(const QString& AUser = {}) const {
        return QStringLiteral("mqtt://") + (AUser.isEmpty() ? QString() : AUser + u'@') +
               QStringLiteral("127.0.0.1:") + QString::number(FPort);
    }
    QString FilePath(const QString& AName) const { return FFolder.filePath(AName); }

private:
    QStringList FExtra;
    QTemporaryDir FFolder;
    QProcess FProcess;
    quint16 FPort = 0;
};
