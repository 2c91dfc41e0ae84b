#pragma once
// What the zip tests share: running the outside peers (python3's zipfile,
// unzip, zip) and reading an archive's records back.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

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

// Builds an archive with python3's zipfile from specs "name=content",
// "name@stored=content", "name@bzip2=content", or "name@link=target" for a
// symbolic link as Unix archivers store one (names as given, even hostile).
inline Run makeArchive(const QString& path, const QStringList& specs) {
    static const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for item in sys.argv[2:]:
        name, content = item.split("=", 1)
        method = zipfile.ZIP_DEFLATED
        if name.endswith("@stored"): name, method = name[:-7], zipfile.ZIP_STORED
        if name.endswith("@bzip2"): name, method = name[:-6], zipfile.ZIP_BZIP2
        link = name.endswith("@link")
        if link: name = name[:-5]
        info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
        info.compress_type = method
        if link:
            info.create_system = 3
            info.external_attr = 0o120777 << 16
        z.writestr(info, content)
)";
    return python(script, QStringList{path} + specs);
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

// Every entry below a folder, relative: files with their content, links as
// "-> target", folders as "/".
inline QMap<QString, QString> tree(const QString& root) {
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo f(path);
        const QString rel = QDir(root).relativeFilePath(path);
        if (f.isSymLink()) out[rel] = QStringLiteral("-> ") + QDir(root).relativeFilePath(f.symLinkTarget());
        else if (f.isDir()) out[rel] = QStringLiteral("/");
        else out[rel] = QString::fromUtf8(readAll(path));
    }
    return out;
}

// One line per entry, for a readable failure.
inline std::string shown(const QMap<QString, QString>& entries) {
    QStringList lines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) lines << it.key() + QStringLiteral(": ") + it.value();
    return lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace zipt
