// An SQL script file run by the SQL console ("load <file>"): decoded, split
// into its lines and each line executed on an SQLite database at schema 290.
// Each input starts from a fresh copy of that database, whatever the script
// did to it; the files a script makes go to the fuzzing folder.
#include "FuzzSupport.h"
#include "data/Connection.h"
#include "data/SqlConsole.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {

QString g_fresh;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    qvfuzz::OpenDatabase();
    KorvaneData::Disconnect();
    g_fresh = qvfuzz::Folder() + QStringLiteral("fresh.db");
    if (!QFile::rename(KorvaneData::DBServer, g_fresh)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString script = qvfuzz::InputFile(QStringLiteral("correctifs.sql"), data, size);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(KorvaneData::DBServer + suffix);
    if (!QFile::copy(g_fresh, KorvaneData::DBServer)) std::abort();
    KorvaneData::Connect();
    // Only while the script runs: libFuzzer's own paths are relative to where it started.
    const QString started = QDir::currentPath();
    QDir::setCurrent(qvfuzz::Folder());
    KorvaneData::SqlConsole console;
    qvfuzz::Outcome([&] { (void)console.Run(QStringLiteral("load ") + script); });
    QDir::setCurrent(started);
    KorvaneData::Disconnect();
    return 0;
}
