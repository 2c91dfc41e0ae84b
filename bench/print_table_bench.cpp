// Print engine benchmark: a list of a given number of A4 pages (five columns,
// one that wraps, a running header with page numbers) printed straight to a
// PDF, against the same list drawn by reportlab's canvas (bench/peer).
// Each run is its own process, ours and the peer's alternating, so that each
// peak memory is the run's own. Prints the medians of the work time (start of
// the job to the file written), the file size and the peak memory of both,
// the ratios, and how the cost grows from the smallest to the largest count.
//
//   ./build/bench/print_table_bench [--runs N] [--keep FOLDER] [PAGES ...]
//   (default: 3 runs of 100 and 1000 pages)
#include "FakePrinters.h"
#include "FakeUi.h"
#include "TempEnv.h"
#include "print/ClsKorvanePrint.h"
#include "print/Printers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kPeer = QStringLiteral(QV_BENCH_DIR "/peer/reportlab_table.py");

long peakMemoryKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Processor time (user + system) of this process: a shared, busy machine
// stretches the wall time of both sides unevenly; the processor time does not.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

QVariantList row(int i) {
    const QString formule = (i % 7 == 0) ? QString("Aliment complet vaches laitières haute production, granulé 4 mm n°%1").arg(i)
                                         : QString("VL 18 %1").arg(i);
    return {QString::number(190000 + i), QString("%1/03/2019").arg(1 + i % 28, 2, 10, QChar('0')), formule,
            QString("EARL du Moulin %1").arg(i % 40), QString("%1 kg").arg(1000 + 37 * i)};
}

void startList(ClsKorvanePrint& job, const QString& mode) {
    job.SetOutputFileName("listefab");
    job.StartPrintingDirect("ListeFabrications", mode, Print::PdfPrinterName, 1, 1, 5, 5);
    job.AddVariable("TITRE", "Liste des fabrications");
    job.SetHeader("Moulin de Quiverton - #TITRE - 05/03/2019 14h07", job.GetFont("Arial|8"), true);
    job.NewPage();
    job.AddTable("Fabrications", 0, 0, job.GetFont("Arial|8"), job.GetFont("Arial|8|1"), false);
    job.AddCol("N° lot", 20, 1, 1, false, false);
    job.AddCol("Date", 22, 3, 2, false, false);
    job.AddCol("Formule", 70, 0, 0, true, false);
    job.AddCol("Client", 50, 0, 0, false, false);
    job.AddCol("Quantité", 30, 8, 1, false, false);
    job.StartTable();
}

struct Child {
    qvtest::TempEnv env;  // a private settings store and temporary folder
    qvtest::ScopedFakePrinters printers;
    Child() {
        KorvaneFunctions::SetUi(std::make_unique<qvtest::FakeUi>());
        printers->names << Print::PdfPrinterName;
    }
};

// The number of rows that fills exactly `pages` pages (laid out, not printed).
int rowsFor(int pages) {
    Child c;
    ClsKorvanePrint job;
    startList(job, "-");
    int i = 0;
    while (job.pageNumber() <= pages) job.AddRow(row(++i));
    return i - 1;
}

// One timed job: `rows` rows straight to the PDF printer, delivered to `out`.
void printList(int rows, const QString& out) {
    Child c;
    QElapsedTimer t;
    t.start();
    const double cpuStart = cpuMs();
    ClsKorvanePrint job;
    job.SetOutputFile(out);
    startList(job, "P");
    for (int i = 1; i <= rows; ++i) job.AddRow(row(i));
    job.EndTable(false);
    const int pages = job.pageNumber();
    job.EndPrinting();
    std::printf("pages=%d rows=%d ms=%.1f wall_ms=%.1f peak_kb=%ld\n", pages, rows, cpuMs() - cpuStart,
                t.nsecsElapsed() / 1e6, peakMemoryKb());
}

struct Run {
    int pages = 0;
    double ms = 0, wallMs = 0;
    long peakKb = 0;
    qint64 bytes = 0;
};

bool runProcess(const QString& program, const QStringList& args, const QString& pdf, Run& run) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program + " " + args.join(' ')));
        return false;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(R"(pages=(\d+) rows=\d+ ms=([\d.]+) wall_ms=([\d.]+) peak_kb=(\d+))").match(out);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "unexpected answer: %s\n", qPrintable(out));
        return false;
    }
    run.pages = m.captured(1).toInt();
    run.ms = m.captured(2).toDouble();
    run.wallMs = m.captured(3).toDouble();
    run.peakKb = m.captured(4).toLong();
    run.bytes = QFileInfo(pdf).size();
    return true;
}

template <typename T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    int pages = 0;
    double ms = 0, wallMs = 0;
    long peakKb = 0;
    qint64 bytes = 0;
};

Figures medians(const std::vector<Run>& runs) {
    std::vector<double> ms, wall;
    std::vector<long> kb;
    std::vector<qint64> bytes;
    for (const Run& r : runs) {
        ms.push_back(r.ms);
        wall.push_back(r.wallMs);
        kb.push_back(r.peakKb);
        bytes.push_back(r.bytes);
    }
    return {runs.front().pages, median(ms), median(wall), median(kb), median(bytes)};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "--rows-for") {
        std::printf("%d\n", rowsFor(args[1].toInt()));
        return 0;
    }
    if (args.size() == 3 && args[0] == "--child") {
        printList(args[1].toInt(), args[2]);
        return 0;
    }

    int runs = 3;
    QString keep;
    std::vector<int> sizes;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size()) runs = qMax(1, args[++i].toInt());
        else if (args[i] == "--keep" && i + 1 < args.size()) keep = args[++i];
        else sizes.push_back(args[i].toInt());
    }
    if (sizes.empty()) sizes = {100, 1000};
    if (!QFileInfo(kPython).isExecutable() ||
        QProcess::execute(kPython, {"-c", "import reportlab"}) != 0) {
        std::fprintf(stderr, "the peer needs %s with reportlab (Debian: python3-reportlab)\n", qPrintable(kPython));
        return 1;
    }
    // The kept files' folder is made when missing: each run's PDF is written there.
    if (!keep.isEmpty() && !QDir().mkpath(keep)) {
        std::fprintf(stderr, "print_table_bench: cannot create the folder %s for --keep\n", qPrintable(keep));
        return 2;
    }
    qvtest::TempEnv env;
    const QString folder = keep.isEmpty() ? env.root() : keep + "/";
    const QString self = app.applicationFilePath();

    std::printf("A list of N pages to an A4 PDF: this engine against reportlab's canvas "
                "(median of %d paired runs, each in its own process)\n", runs);
    std::printf("(ms: processor time of the job; wall: elapsed time, stretched by whatever else the machine runs)\n");
    std::printf("%6s %6s | %9s %9s %6s | %9s %9s %6s | %9s %9s %6s | %9s %9s\n", "pages", "rows", "ours ms", "peer ms",
                "ratio", "ours wall", "peer wall", "ratio", "ours KB", "peer KB", "ratio", "ours peak", "peer peak");
    std::vector<std::pair<Figures, Figures>> all;
    for (const int pages : sizes) {
        QProcess count;
        count.start(self, {"--rows-for", QString::number(pages)});
        count.waitForFinished(-1);
        const int rows = QString::fromUtf8(count.readAllStandardOutput()).trimmed().toInt();
        const QString ours = folder + QString("liste_%1.pdf").arg(pages);
        const QString peer = folder + QString("peer_%1.pdf").arg(pages);
        std::vector<Run> ourRuns, peerRuns;
        for (int run = 0; run < runs; ++run) {
            Run a, b;
            // Alternating which goes first evens out a machine that gets busier or quieter.
            const bool oursFirst = run % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == oursFirst) {
                    if (!runProcess(self, {"--child", QString::number(rows), ours}, ours, a)) return 1;
                } else if (!runProcess(kPython, {kPeer, QString::number(pages), peer}, peer, b)) {
                    return 1;
                }
            }
            ourRuns.push_back(a);
            peerRuns.push_back(b);
        }
        const Figures o = medians(ourRuns), p = medians(peerRuns);
        all.push_back({o, p});
        std::printf("%6d %6d | %9.1f %9.1f %6.2f | %9.1f %9.1f %6.2f | %9lld %9lld %6.2f | %6ld KB %6ld KB\n", o.pages,
                    rows, o.ms, p.ms, o.ms / p.ms, o.wallMs, p.wallMs, o.wallMs / p.wallMs, o.bytes / 1024, p.bytes / 1024,
                    double(o.bytes) / double(p.bytes), o.peakKb, p.peakKb);
        if (o.pages != p.pages) std::printf("  (the peer made %d pages)\n", p.pages);
    }
    if (all.size() >= 2) {
        const Figures& s = all.front().first;
        const Figures& l = all.back().first;
        const double growth = l.ms / s.ms;
        std::printf("ours: time(%d) / time(%d) = %.2f for %.1fx the pages; peak memory %+.1f KB per page\n", l.pages,
                    s.pages, growth, double(l.pages) / s.pages, double(l.peakKb - s.peakKb) / (l.pages - s.pages));
        const Figures& ps = all.front().second;
        const Figures& pl = all.back().second;
        std::printf("peer: time(%d) / time(%d) = %.2f; peak memory %+.1f KB per page\n", pl.pages, ps.pages,
                    pl.ms / ps.ms, double(pl.peakKb - ps.peakKb) / (pl.pages - ps.pages));
    }
    return 0;
}
