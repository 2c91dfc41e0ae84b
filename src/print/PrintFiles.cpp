#include "print/PrintFiles.h"

#include "base/Platform.h"
#include "base/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace qv {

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

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

}  // namespace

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

QString MailProgramPath() {
    const QString program =
        KorvaneFunctions::GetSetting(QStringLiteral("Main"), QStringLiteral("MailProgram"), QStringLiteral("thunderbird")).trimmed();
    return FindProgram(program);
}

QStringList MailArguments(const QString& subject, const QString& pdfPath) {
    // Quoted values end at a straight quote; fields are separated by commas.
    QString safeSubject = subject;
    safeSubject.replace(QLatin1Char('\''), QChar(0x2019));
    QString url = QUrl::fromLocalFile(QFileInfo(pdfPath).absoluteFilePath()).toString(QUrl::FullyEncoded);
    url.replace(QLatin1Char('\''), QStringLiteral("%27")).replace(QLatin1Char(','), QStringLiteral("%2C"));
    return {QStringLiteral("-compose"),
            QStringLiteral("subject='%1',attachment='%2'").arg(safeSubject, url)};
}

QString NumberedPath(const QString& folder, const QString& name, const QString& extension,
                     const std::function<bool(const QString&)>& isFree) {
    QString path = folder + name + extension;
    for (int n = 1; !isFree(path); ++n) path = folder + name + QLatin1Char('_') + QString::number(n) + extension;
    return path;
}

QString FreePdfPath(const QString& folder, const QString& name) {
    // Any name in use is taken, a dangling link included.
    return NumberedPath(folder, name, QStringLiteral(".pdf"),
                        [](const QString& path) { return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink(); });
}

}  // namespace qv
