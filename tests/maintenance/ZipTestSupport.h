#pragma once
// What the zip tests share: running the outside peers (python3's zipfile,
// unzip, zip) and reading an archive's records back.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zipt {

struct Run {
    int exitCode = -1;
    QString out;
};

// Runs a program to its end (60 s at most) and gives its exit code and output (stdout + stderr).
inline Run run(const QString& program, const QStringList& args, const QString& folder = QString()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

// Debian's python3, whose zipfile is the peer.
inline Run python(const char* script, const QStringList& args) {
    return run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = QDateTime()) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(bytes);
    f.flush();
    if (modified.isValid()) f.setFileTime(modified, QFileDevice::FileModificationTime);
}

}  // namespace zipt
