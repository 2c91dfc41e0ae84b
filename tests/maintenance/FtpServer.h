#pragma once
// A real FTP server on loopback for the backup tests (pyftpdlib, started as a
// process): its port, the folder it serves and the commands it received.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

namespace qvtest {

class FtpServer {
public:
    // Serves `home` to one account; permissions as pyftpdlib writes them
    // ("elradfmw": all, "elr": read only).
    FtpServer(const QString& home, const QString& log, const QString& perm = QStringLiteral("elradfmw"))
        : m_home(home), m_log(log) {
        QDir().mkpath(home);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(QV_SOURCE_DIR "/tests/maintenance/ftp_server.py"), home, log, user(), password(), perm});
        if (!m_process.waitForStarted(10000)) return;
        for (int i = 0; i < 200 && !m_process.canReadLine(); ++i) m_process.waitForReadyRead(50);
        m_port = m_process.readLine().trimmed().toInt();
    }
    ~FtpServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int port() const { return m_port; }
    QString home() const { return m_home; }
    static QString user() { return QStringLiteral("sauve"); }
    static QString password() { return QStringLiteral("s3cr&t pass"); }
    // The commands received so far, one per line, the password's value left out.
    QStringList commands() const {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits until the server has received `command` (the end of a session is
    // logged a little after the client has gone); false after timeoutMs.
    bool waitFor(const QString& command, int timeoutMs = 5000) const {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (commands().contains(command)) return true;
            QThread::msleep(20);
        }
        return false;
    }

private:
    QString m_home, m_log;
    QProcess m_process;
    int m_port = 0;
};

}  // namespace qvtest
