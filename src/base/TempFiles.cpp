#include "base/TempFiles.h"

#include "base/KvError.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KorvaneFunctions {

namespace {

// A real folder (not a link) owned by us, made owner-only; created when missing.
bool ownPrivateFolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(p.constData(), 0700) != 0) return false;
    return true;
}

[[noreturn]] void cannotWrite(const QString& path) {
    Raise(Err::FileAccess, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
}

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

}  // namespace

QString ProcessMark() {
    // Dots separate the parts: a host name keeps letters, digits and dashes.
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("-"));
    return QStringLiteral("%1.p%2").arg(host.isEmpty() ? QStringLiteral("poste") : host).arg(QCoreApplication::applicationPid());
}

bool MarkedByEndedProcess(const QString& fileName) {
    const QString mark = ProcessMark();
    const QString host = mark.left(mark.lastIndexOf(QLatin1String(".p")));
    static const QRegularExpression pid(QStringLiteral("\\.p(\\d+)(\\.|$)"));
    const qsizetype at = fileName.indexOf(QLatin1Char('.') + host + QLatin1String(".p"));
    if (at < 0) return false;
    const QRegularExpressionMatch m = pid.match(fileName, at + 1 + host.size());
    if (!m.hasMatch() || m.capturedStart() != at + 1 + host.size()) return false;
    const qint64 number = m.captured(1).toLongLong();
    if (number <= 0 || number == QCoreApplication::applicationPid()) return false;
    // Gone when the system knows no such process; one of another user is alive.
    return ::kill(pid_t(number), 0) != 0 && errno == ESRCH;
}

QString PrivateTempFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        const QString dir = QDir(runtime).filePath(QStringLiteral("quiverton"));
        if (ownPrivateFolder(dir)) return withSlash(dir);
    }
    const QString shared = QDir(QDir::tempPath()).filePath(QStringLiteral("quiverton-%1").arg(::getuid()));
    if (ownPrivateFolder(shared)) return withSlash(shared);
    // Someone else holds the name: a fresh folder, made 0700 by QTemporaryDir.
    QTemporaryDir fresh(shared + QStringLiteral("-XXXXXX"));
    if (fresh.isValid()) {
        fresh.setAutoRemove(false);
        return withSlash(fresh.path());
    }
    return withSlash(QDir::tempPath());
}

void WriteNewFile(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL with O_CREAT follows no link, not even one to nothing yet.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) cannotWrite(path);
    bool whole = true;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            whole = false;
            break;
        }
        done += n;
    }
    if (::close(fd) != 0) whole = false;
    if (!whole) {
        ::unlink(name.constData());
        cannotWrite(path);
    }
}

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool OpenPrivateAppend(QFile& file) { return file.open(QIODevice::WriteOnly | QIODevice::Append, OwnerOnly); }

bool OpenPrivateSave(QSaveFile& file) {
    // A file being replaced lends its mode to the new one (QSaveFile does it).
    const bool replaces = QFileInfo::exists(file.fileName());
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!replaces && !file.setPermissions(OwnerOnly)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace KorvaneFunctions
