#include "BackupArchive.h"

#include "base/IniFile.h"
#include "base/KvError.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/DatabaseCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qvws {

ArchiveMade MakeDatabaseArchive(const QString& zipPath) {
    ArchiveMade made;
    try {
        made.path = Maintenance::LocalArchive(QLatin1Char('B'));
        if (!QDir().mkpath(QFileInfo(made.path).absolutePath())) {
            made.error = QStringLiteral("no backup folder: ") + made.path;
            return made;
        }
        if (!Maintenance::MakeArchive(QLatin1Char('B'), QString())) {
            made.error = QStringLiteral("no archive made");
            return made;
        }
        // The snapshot's rows as the archive's own backup.ini counted them.
        QTemporaryDir folder;
        Maintenance::ClsUnzip unzip;
        if (!folder.isValid() || !unzip.ZipOpen(made.path)) {
            made.error = QStringLiteral("archive unreadable: ") + made.path;
            return made;
        }
        bool described = false;
        for (int n = 1; n <= unzip.FileCount(); ++n) {
            if (QFileInfo(unzip.FileName(n)).fileName().compare(Maintenance::BackupIniName, Qt::CaseInsensitive) != 0) continue;
            if (!unzip.ExtractSingleFile(n, folder.path(), false, true)) break;
            const KorvaneFunctions::IniFile ini(QDir(folder.path()).filePath(Maintenance::BackupIniName));
            for (const KorvaneFunctions::IniEntry& e : ini.section(QStringLiteral("Rows"))) made.rows.insert(e.key.toLower(), e.value.toLongLong());
            described = true;
        }
        unzip.ZipClose();
        if (!described) {
            made.error = QStringLiteral("no backup.ini in ") + made.path;
            return made;
        }
        if (!zipPath.isEmpty() && zipPath != made.path) {
            QFile::remove(zipPath);
            if (!QFile::copy(made.path, zipPath)) {
                made.error = QStringLiteral("archive not copied: ") + zipPath;
                return made;
            }
        }
        made.ok = true;
    } catch (const Maintenance::CopyStopped&) {
        made.error = QStringLiteral("backup stopped");
    } catch (const KorvaneFunctions::KvError& e) {
        made.error = e.description();
    }
    return made;
}

}  // namespace qvws
