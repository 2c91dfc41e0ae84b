// Archives from outside (a downloaded restore archive) through the zip
// reader: open, list, check and extract into a folder of its own, which must
// hold everything extracted; and the restore list reply of the web service.
#include "FuzzSupport.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/Restore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString archive = qvfuzz::Folder() + QStringLiteral("restore.zip");
    const QString out = qvfuzz::Folder() + QStringLiteral("out/");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    qvfuzz::Outcome([&] {
        Maintenance::ClsUnzip unzip;
        if (!unzip.ZipOpen(archive)) return;
        (void)unzip.FileList(QStringLiteral(";"));
        for (int n = 0; n <= unzip.FileCount() + 1; ++n) {
            qvfuzz::Outcome([&] {
                (void)unzip.FileName(n);
                (void)unzip.FileDateAndTime(n);
            });
        }
        (void)unzip.CheckAllFiles();
        (void)unzip.ExtractAllFiles(out + QStringLiteral("paths"), true, true);
        (void)unzip.ExtractAllFiles(out + QStringLiteral("flat"), false, false);
    });
    // Whatever the archive said, nothing was written outside the folder.
    QDirIterator it(qvfuzz::Folder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const bool ours = f == archive || f.startsWith(out) || f.startsWith(qvfuzz::Folder() + QStringLiteral("config/")) ||
                          f.startsWith(qvfuzz::Folder() + QStringLiteral("data/"));
        if (!ours) std::abort();
    }
    QDir(out).removeRecursively();
    qvfuzz::Outcome([&] { (void)Maintenance::ParseRestoreList(qvfuzz::Text(data, size)); });
    return 0;
}
