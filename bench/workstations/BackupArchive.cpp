#include "BackupArchive.h"

#include "base/IniFile.h"
#include "base/KvError.h"
#include "maintenance/ClsZip.h"
#include "maintenance/DatabaseCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qvws {

ArchiveMade MakeDatabaseArchive(const QString& zipPath) {
    ArchiveMade made;
    try {
        QTemporaryDir folder;
        if (!folder.isValid()) {
            made.error = folder.errorString();
            return made;
        }
        // The backup's own copy and check, its files packed as the database archive packs them.
        const QStringList files = Maintenance::CopyDatabase(folder.path(), {});
        if (const QString why = Maintenance::CheckDatabaseCopy(folder.path(), {}); !why.isEmpty()) {
            made.error = why;
            return made;
        }
        const KorvaneFunctions::IniFile ini(QDir(folder.path()).filePath(Maintenance::BackupIniName));
        for (const KorvaneFunctions::IniEntry& e : ini.section(QStringLiteral("Rows"))) made.rows.insert(e.key.toLower(), e.value.toLongLong());
        Maintenance::ClsZip zip;
        for (const QString& f : files) zip.FileAdd(f, 0, false);
        QFile::remove(zipPath);
        if (!zip.WriteZip(zipPath, true)) {
            made.error = QStringLiteral("archive not written: ") + zipPath;
            return made;
        }
        made.ok = true;
    } catch (const KorvaneFunctions::KvError& e) {
        made.error = e.description();
    }
    return made;
}

}  // namespace qvws
