// Start-up benchmark: the program's own start-up path, from the application
// object to the idle main window, offscreen, on an existing embedded SQLite
// database (made by a first run that is not counted). Each run is a fresh
// process; the splash's loading sequence runs at once, not after its
// one-second timer. Prints the
// processor time (user + system) of each run's process up to the idle main
// window, and from one more run under strace the files it opened (settings
// files parsed) and its access/stat calls, on every path and on the
// program's and the site's own folders. With --base, the same benchmark built
// from another checkout (its program and shipped files beside it) runs in
// turn with this one, each on its own database, and the ratio of the medians
// is printed; so are the number of shared libraries mapped and the number of
// statements sent to the database at the idle window.
//
// With --site, every run starts on that existing site instead: an SQLite file
// (each program on a copy of it, made once) or a MariaDB database (used as it
// is), e.g. the scale-1.0 mill of make-mill.
//
//   ./build/bench/startup_bench [--runs 9] [--no-strace] [--base OTHER/build/bench/startup_bench]
//                               [--site sqlite:/tmp/mill.db | --site mysql://user:pass@host:port/mill | --site psql://…]
#include "app/Wiring.h"
#include "base/AppState.h"
#include "data/SqlRunner.h"
#include "shell/FrmKorvaneSplash.h"
#include "shell/QtUiServices.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString kProgramDir = QStringLiteral(QV_PROGRAM_DIR "/");

// The shared libraries in the process (the program's and the plugins').
int librariesMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0) continue;
        const QByteArray file = line.mid(slash);
        if (file.endsWith(".so") || file.contains(".so.")) files.insert(file);
    }
    return int(files.size());
}

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name)) return w;
    return nullptr;
}

// One start-up in this process, as main() runs it; ends the process at the
// idle main window with the processor time on stdout.
int startOnce(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiverton"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    KorvaneMain::InstallQtTranslations();
    KorvaneFunctions::SetUi(KorvaneMain::MakeUnattendedUiServices());
    App::app::Wire();
    if (const QString error = App::app::WiringError(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The shipped files are those beside the program, not beside the bench.
    KorvaneFunctions::ShippedPath = kProgramDir;
    if (!KorvaneMain::Main({})) {
        std::fprintf(stderr, "start-up refused\n");
        return 1;
    }
    // The loading sequence at once instead of after the splash's second.
    QPointer<FrmKorvaneSplash> splash = qobject_cast<FrmKorvaneSplash*>(topLevel("FrmKorvaneSplash"));
    QTimer* loading = splash ? splash->findChild<QTimer*>(QStringLiteral("TmrChargement")) : nullptr;
    if (!loading) {
        std::fprintf(stderr, "no splash timer\n");
        return 1;
    }
    loading->stop();
    bool loaded = false;
    QTimer::singleShot(0, &app, [&] {
        if (splash) splash->TmrChargement_Timer();
        loaded = true;
    });
    // Idle: the loading sequence is over, the main window shown, and a zero
    // timer came round once more after that.
    auto* idle = new QTimer(&app);
    bool seen = false;
    QObject::connect(idle, &QTimer::timeout, [&] {
        QWidget* main = topLevel("FrmKorvaneMain");
        if (!loaded || !main || !main->isVisible()) return;
        if (!seen) {
            seen = true;
            return;
        }
        const double cpu = cpuMs();
        std::printf("cpu_ms=%.3f libraries=%d statements=%lld\n", cpu, librariesMapped(), static_cast<long long>(KorvaneData::StatementCount));
        std::fflush(stdout);
        // The closing steps are not start-up; the lock is taken over as a dead process's.
        ::_exit(0);
    });
    idle->start(0);
    // A start that never reaches the idle main window says where it stands.
    QTimer::singleShot(60000, &app, [&] {
        QWidget* main = topLevel("FrmKorvaneMain");
        std::fprintf(stderr, "no idle main window after 60 s (loading sequence %s, main window %s)\n",
                     loaded ? "over" : "not over", !main ? "absent" : main->isVisible() ? "shown" : "hidden");
        ::_exit(1);
    });
    return app.exec();
}

struct Run {
    bool ok = false;
    double cpu = 0;
    int libraries = 0;
    qint64 statements = -1;  // sent to the database engine up to the idle window
    QString output;
};

// A benchmark binary and the program folder beside it (build/bench/.. = build/).
struct Program {
    QString bench;
    QString dir;
};

Program programOf(const QString& bench) {
    return {bench, QDir::cleanPath(QFileInfo(bench).absolutePath() + QStringLiteral("/..")) + QLatin1Char('/')};
}

QProcessEnvironment childEnvironment(const Program& program, const QString& root) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("QUIVERTON_HOME"), program.dir);
    e.insert(QStringLiteral("QUIVERTON_DATA"), root + QStringLiteral("data/"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("config/"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("run/"));
    return e;
}

Run runChild(const Program& program, const QString& root, const QStringList& wrapper) {
    QProcess p;
    p.setProcessEnvironment(childEnvironment(program, root));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args = wrapper;
    args << program.bench << QStringLiteral("--child");
    const QString executable = args.takeFirst();
    p.start(executable, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("cpu_ms=([0-9.]+)(?: libraries=(-?[0-9]+))?(?: statements=([0-9]+))?")).match(r.output);
    r.ok = p.exitCode() == 0 && m.hasMatch();
    if (r.ok) {
        r.cpu = m.captured(1).toDouble();
        r.libraries = m.captured(2).toInt();
        if (m.capturedLength(3) > 0) r.statements = m.captured(3).toLongLong();
    }
    else std::fprintf(stderr, "run failed: %s%s\n", qPrintable(r.output), qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
    return r;
}

// The file calls of one run, read from strace's log.
void countFileCalls(const Program& program, const QString& root) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        std::printf("strace not found: no counts of file calls\n");
        return;
    }
    const QString log = root + QStringLiteral("strace.log");
    const Run r = runChild(program, root, {strace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                                  QStringLiteral("trace=%file"), QStringLiteral("-o"), log});
    QFile f(log);
    if (!r.ok || !f.open(QIODevice::ReadOnly)) {
        std::printf("the run under strace failed\n");
        return;
    }
    const QStringList ours = {program.dir, root};
    static const QRegularExpression call(QStringLiteral(R"(^\d+\s+(\w+)\((?:AT_FDCWD, |\d+, )?"([^"]*)\")"));
    QMap<QString, int> all, onOurs, opened;
    while (!f.atEnd()) {
        const QString line = QString::fromLocal8Bit(f.readLine());
        const QRegularExpressionMatch m = call.match(line);
        if (!m.hasMatch()) continue;
        const QString name = m.captured(1), path = m.captured(2);
        QString kind;
        if (name.contains(QLatin1String("access"))) kind = QStringLiteral("access");
        else if (name.contains(QLatin1String("stat"))) kind = QStringLiteral("stat");
        else if (name.startsWith(QLatin1String("open"))) kind = QStringLiteral("open");
        else continue;
        ++all[kind];
        const bool mine = std::any_of(ours.begin(), ours.end(), [&](const QString& o) { return path.startsWith(o); }) ||
                          QDir::isRelativePath(path);
        if (mine) ++onOurs[kind];
        // A settings file read whole: an open that found it.
        if (kind == QLatin1String("open") && mine && !line.contains(QLatin1String("= -1")) &&
            (path.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive) || path.endsWith(QLatin1String(".conf"))))
            ++opened[QFileInfo(path).fileName()];
    }
    std::printf("file calls of one run (all paths / the program's and the site's folders):\n");
    for (const char* kind : {"access", "stat", "open"})
        std::printf("  %-7s %7d / %d\n", kind, all.value(QString::fromLatin1(kind)), onOurs.value(QString::fromLatin1(kind)));
    int parses = 0;
    for (auto it = opened.cbegin(); it != opened.cend(); ++it) parses += it.value();
    std::printf("settings files opened: %d in all\n", parses);
    for (auto it = opened.cbegin(); it != opened.cend(); ++it) std::printf("  %-24s %5d\n", qPrintable(it.key()), it.value());
}

// Points the program's start at an existing site: database.dat in the data
// folder's settings. An SQLite file is copied first; false when it cannot be.
bool useSite(const QString& site, const QString& root) {
    const QString settings = root + QStringLiteral("data/Settings/");
    QDir().mkpath(settings);
    QString address, user, password;
    if (site.startsWith(QLatin1String("sqlite:"))) {
        const QString copy = root + QStringLiteral("site.db");
        if (!QFile::copy(site.mid(7), copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(site.mid(7)));
            return false;
        }
        address = QStringLiteral("sqlite://") + copy;
    } else {
        // mysql://… or psql://…, as the site's settings name them.
        const QUrl url(site);
        const bool postgres = url.scheme() == QLatin1String("psql");
        address = QStringLiteral("%1://%2:%3%4")
                      .arg(url.scheme(), url.host())
                      .arg(url.port(postgres ? 5432 : 3306))
                      .arg(url.path());
        user = url.userName();
        password = url.password();
    }
    QFile f(settings + QStringLiteral("database.dat"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QStringLiteral("[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=%1\r\n\r\n[DB1]\r\nUser=%2\r\nPass=%3\r\n"
                           "Option=\r\nName=Site\r\n")
                .arg(address, user, password)
                .toLocal8Bit());
    return true;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printTimes(const char* what, const QList<double>& cpu) {
    std::printf("%-10s median %6.1f  min %6.1f  max %6.1f\n", what, median(cpu), *std::min_element(cpu.begin(), cpu.end()),
                *std::max_element(cpu.begin(), cpu.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) return startOnce(argc, argv);

    QCoreApplication app(argc, argv);
    int runs = 9;
    bool withStrace = true;
    QString base, site;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--no-strace")) withStrace = false;
        else if (args[i] == QLatin1String("--base") && i + 1 < args.size()) base = args[++i];
        else if (args[i] == QLatin1String("--site") && i + 1 < args.size()) site = args[++i];
    }
    const Program self{QCoreApplication::applicationFilePath(), kProgramDir};
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    auto prepare = [&site](const QString& folder) {
        QDir().mkpath(folder + QStringLiteral("run"));
        QFile::setPermissions(folder + QStringLiteral("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return site.isEmpty() || useSite(site, folder);
    };
    // Each program on a database of its own, which its first start creates,
    // or on the site given.
    const QString selfRoot = base.isEmpty() ? root : root + QStringLiteral("this/");
    const QString baseRoot = root + QStringLiteral("base/");
    if (!prepare(selfRoot) || !runChild(self, selfRoot, {}).ok) return 1;
    Program other;
    if (!base.isEmpty()) {
        if (!QFileInfo(base).isExecutable()) {
            std::fprintf(stderr, "not a benchmark: %s\n", qPrintable(base));
            return 1;
        }
        other = programOf(base);
        if (!prepare(baseRoot) || !runChild(other, baseRoot, {}).ok) return 1;
    }
    // In turn, so that a change of the machine's load falls on both.
    QList<double> cpu, baseCpu, ratios;
    int libraries = 0, baseLibraries = 0;
    qint64 statements = -1, baseStatements = -1;
    for (int i = 0; i < runs; ++i) {
        const Run r = runChild(self, selfRoot, {});
        if (!r.ok) return 1;
        cpu << r.cpu;
        libraries = r.libraries;
        statements = r.statements;
        if (base.isEmpty()) continue;
        const Run b = runChild(other, baseRoot, {});
        if (!b.ok) return 1;
        baseCpu << b.cpu;
        baseLibraries = b.libraries;
        baseStatements = b.statements;
        ratios << r.cpu / b.cpu;
    }
    if (site.isEmpty())
        std::printf("start-up to the idle main window, %d runs on an existing SQLite database\n", runs);
    else
        std::printf("start-up to the idle main window, %d runs on the site %s\n", runs,
                    qPrintable(QUrl(site).adjusted(QUrl::RemovePassword).toString()));
    std::printf("processor time (user+sys), ms:\n");
    printTimes("this", cpu);
    if (!base.isEmpty()) {
        printTimes("base", baseCpu);
        std::printf("this / base: %.1f %% of the medians, %.1f %% median of the paired runs\n", 100 * median(cpu) / median(baseCpu),
                    100 * median(ratios));
    }
    std::printf("shared libraries mapped at the idle main window: this %d", libraries);
    if (!base.isEmpty()) std::printf(", base %d", baseLibraries);
    std::printf("\n");
    std::printf("statements sent to the database up to the idle main window: this %lld", static_cast<long long>(statements));
    if (!base.isEmpty()) std::printf(", base %lld", static_cast<long long>(baseStatements));
    std::printf("\n");
    if (withStrace) {
        countFileCalls(self, selfRoot);
        if (!base.isEmpty()) {
            std::printf("base: ");
            countFileCalls(other, baseRoot);
        }
    }
    return 0;
}
