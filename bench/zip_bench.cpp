// The zip writer against Info-ZIP's zip at the same level (zip -6, zlib's
// default) on the same tree: time of each, their ratio, and archive sizes.
//
//   build/bench/zip_bench [--mb 64] [--runs 3] [--tree FOLDER]
//
// The tree's files need an extension (the writer's "*.*"). Without --tree,
// a tree like a workstation's backup is made in a temporary folder: settings
// (many small text files), a log (large text) and database files (text rows,
// and data that does not compress).
#include "maintenance/ClsZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// QFile::open does not create folders, so the parent path is made first. WriteOnly truncates, so a
// file already there is replaced.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

void makeTree(const QString& root, int megabytes) {
    // The fixed seed gives the same sequence on every start, so two benchmarks with the same --mb
    // compress identical bytes.
    QRandomGenerator gen(42);
    for (int i = 0; i < 300; ++i) {
        QByteArray ini = "[Section" + QByteArray::number(i) + "]\r\n";
        for (int k = 0; k < 40; ++k) ini += "Cle" + QByteArray::number(k) + "=" + QByteArray::number(gen.bounded(100000)) + "\r\n";
        // The modulo spreads the 300 files over folders s0 to s6; file 10 becomes
        // /Settings/s3/f10.dat.
        writeFile(root + QString("/Settings/s%1/f%2.dat").arg(i % 7).arg(i), ini);
    }
    // Widened before multiplying: 2048 * 1024 * 1024 is already too large for an int.
    const qint64 total = qint64(megabytes) * 1024 * 1024;
    QByteArray log;
    // Log and rows each take a quarter of the total and stop at the first line that reaches it;
    // with 64 MB that is 16777216 bytes each.
    while (log.size() < total / 4)
        log += "[14/12/26 10:" + QByteArray::number(gen.bounded(60)) + "] n°" + QByteArray::number(gen.bounded(1000)) +
               " Erreur d'exécution SQL : SELECT * FROM mp WHERE idmp = " + QByteArray::number(gen.bounded(5000)) + "\r\n";
    writeFile(root + "/quiverton.log", log);
    QByteArray rows;
    while (rows.size() < total / 4)
        rows += QByteArray::number(gen.bounded(1000000)) + ";BLÉ TENDRE;" + QByteArray::number(gen.bounded(100000)) + ";2026-12-14\n";
    writeFile(root + "/Base/mp.ibd", rows);
    // Left uninitialised because the next statement overwrites it all: half the total is a
    // multiple of 4, so size / 4 words leave no tail.
    QByteArray noise(int(total / 2), Qt::Uninitialized);
    gen.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    writeFile(root + "/Base/ibdata1.bin", noise);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int megabytes = 64, runs = 3;
    QString tree;
    const QStringList args = app.arguments();
    // Options are read in pairs. A last option without its value is ignored, and an unknown one is
    // skipped together with the value after it.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--mb") megabytes = args[i + 1].toInt();
        else if (args[i] == "--runs") runs = args[i + 1].toInt();
        else if (args[i] == "--tree") tree = args[i + 1];
    }
    // Holds the made tree and both archives, and deletes them when main returns, so it must
    // outlive the size queries below.
    QTemporaryDir work;
    if (tree.isEmpty()) {
        tree = work.path() + "/tree";
        makeTree(tree, megabytes);
    }
    // Made absolute before the loop changes the current folder, which would give a relative --tree
    // another meaning.
    tree = QFileInfo(tree).absoluteFilePath();
    const QString ours = work.path() + "/ours.zip", theirs = work.path() + "/theirs.zip";

    QList<qint64> oursMs, theirsMs;
    for (int r = 0; r < runs; ++r) {
        // Old archives go before the clock starts. Info-ZIP's zip would otherwise update the
        // existing archive instead of building a new one.
        QFile::remove(ours);
        QFile::remove(theirs);
        QElapsedTimer t;
        t.start();
        {
            // The inner block ends before the time is read, so destroying the ClsZip object counts
            // in its time, as does restoring the current folder.
            const QString cwd = QDir::currentPath();
            QDir::setCurrent(tree);
            Maintenance::ClsZip zip;
            zip.FileAdd(tree + "/*.*", 2, true);
            zip.WriteZip(ours, true);
            QDir::setCurrent(cwd);
        }
        oursMs << t.elapsed();
        t.restart();
        QProcess zip;
        zip.setWorkingDirectory(tree);
        // Starting in the tree and naming "." stores relative paths; -X leaves out extra file
        // attributes. The measured time includes starting the process.
        zip.start("zip", {"-q", "-r", "-6", "-X", theirs, "."});
        zip.waitForFinished(-1);
        theirsMs << t.elapsed();
        if (zip.exitCode() != 0) {
            std::fprintf(stderr, "zip failed: %s\n", zip.readAllStandardError().constData());
            return 1;
        }
    }
    std::sort(oursMs.begin(), oursMs.end());
    std::sort(theirsMs.begin(), theirsMs.end());
    // Median of the sorted times: index 1 of 3 runs; for an even count, the upper of the two
    // middle values.
    const qint64 a = oursMs[oursMs.size() / 2], b = theirsMs[theirsMs.size() / 2];
    QProcess count;
    count.start("find", {tree, "-type", "f"});
    count.waitForFinished(-1);
    const int files = int(count.readAllStandardOutput().count('\n'));
    QProcess du;
    du.start("du", {"-sb", tree});
    du.waitForFinished(-1);
    // du prints the byte count, a tab and the path, so only the text before the tab is parsed.
    const qint64 input = du.readAllStandardOutput().split('\t').value(0).toLongLong();
    std::printf("tree: %d files, %lld bytes\n", files, static_cast<long long>(input));
    std::printf("ClsZip:  %lld ms (median of %d), archive %lld bytes\n", static_cast<long long>(a), runs,
                static_cast<long long>(QFileInfo(ours).size()));
    std::printf("zip -6:  %lld ms (median of %d), archive %lld bytes\n", static_cast<long long>(b), runs,
                static_cast<long long>(QFileInfo(theirs).size()));
    // Above 1 means ClsZip is slower or its archive larger: 1500 ms against 1000 ms prints 1.50.
    // The floor of 1 avoids dividing by zero.
    std::printf("time ratio ClsZip / zip -6: %.2f; size ratio: %.4f\n", double(a) / double(qMax<qint64>(b, 1)),
                double(QFileInfo(ours).size()) / double(qMax<qint64>(QFileInfo(theirs).size(), 1)));
    return 0;
}
