// Print engine benchmark: lays out a list of N rows (five columns, one that
// wraps, a running header with page numbers) and renders it to an A4 PDF.
// Prints sheets per second for layout and rendering and the peak memory, for
// 100 and 1,000 rows, and whether the cost grows linearly with the rows.
//
//   ./build/bench/print_table_bench [folder to keep the PDFs in]
#include "FakePrinters.h"
#include "FakeUi.h"
#include "TempEnv.h"
#include "print/ClsKorvanePrint.h"
#include "print/PrintRenderer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

struct Result {
    int rows = 0;
    int sheets = 0;
    double layoutMs = 0;
    double renderMs = 0;
    long peakKb = 0;
};

long peakMemoryKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::unique_ptr<ClsKorvanePrint> layOut(int rows) {
    auto job = std::make_unique<ClsKorvanePrint>();
    job->SetOutputFileName("listefab");
    job->StartPrintingDirect("ListeFabrications", "A", QString(), 1, 1, 5, 5);
    job->AddVariable("TITRE", "Liste des fabrications");
    job->SetHeader("Moulin de Quiverton - #TITRE - 05/03/2019 14h07", job->GetFont("Arial|8"), true);
    job->NewPage();
    job->AddTable("Fabrications", 0, 0, job->GetFont("Arial|8"), job->GetFont("Arial|8|1"), false);
    job->AddCol("N° lot", 20, 1, 1, false, false);
    job->AddCol("Date", 22, 3, 2, false, false);
    job->AddCol("Formule", 70, 0, 0, true, false);
    job->AddCol("Client", 50, 0, 0, false, false);
    job->AddCol("Quantité", 30, 8, 1, false, false);
    job->StartTable();
    for (int i = 1; i <= rows; ++i) {
        const QString formule = (i % 7 == 0) ? QString("Aliment complet vaches laitières haute production, granulé 4 mm n°%1").arg(i)
                                             : QString("VL 18 %1").arg(i);
        job->AddRow({QString::number(190000 + i), QString("%1/03/2019").arg(1 + i % 28, 2, 10, QChar('0')), formule,
                     QString("EARL du Moulin %1").arg(i % 40), QString("%1 kg").arg(1000 + 37 * i)});
    }
    job->EndTable(false);
    return job;
}

Result measure(int rows, const QString& pdf) {
    Result r;
    r.rows = rows;
    QElapsedTimer t;
    t.start();
    auto job = layOut(rows);
    r.layoutMs = t.nsecsElapsed() / 1e6;
    r.sheets = job->sheetCount();
    t.restart();
    if (!qv::RenderToPdf(*job, pdf)) std::fprintf(stderr, "cannot write %s\n", qPrintable(pdf));
    r.renderMs = t.nsecsElapsed() / 1e6;
    r.peakKb = peakMemoryKb();
    return r;
}

void print(const Result& r) {
    const double total = r.layoutMs + r.renderMs;
    std::printf("%5d rows  %4d sheets  layout %8.1f ms (%7.1f sheets/s)  render %8.1f ms (%7.1f sheets/s)  "
                "total %7.1f sheets/s  peak memory %ld KB\n",
                r.rows, r.sheets, r.layoutMs, r.sheets / r.layoutMs * 1000, r.renderMs, r.sheets / r.renderMs * 1000,
                r.sheets / total * 1000, r.peakKb);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvtest::TempEnv env;  // a private settings store
    qv::SetUi(std::make_unique<qvtest::FakeUi>());
    qvtest::ScopedFakePrinters printers;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/" : env.root();

    measure(20, folder + "warmup.pdf");  // fonts and caches
    Result best[2];
    const int sizes[2] = {100, 1000};
    for (int run = 0; run < 3; ++run) {
        for (int k = 0; k < 2; ++k) {
            const Result r = measure(sizes[k], folder + QString("liste_%1.pdf").arg(sizes[k]));
            if (run == 0 || r.layoutMs + r.renderMs < best[k].layoutMs + best[k].renderMs) best[k] = r;
        }
    }
    std::printf("Print engine: list of N rows to an A4 PDF (best of 3)\n");
    print(best[0]);
    print(best[1]);

    const double perSheetSmall = (best[0].layoutMs + best[0].renderMs) / best[0].sheets;
    const double perSheetLarge = (best[1].layoutMs + best[1].renderMs) / best[1].sheets;
    const double ratio = perSheetLarge / perSheetSmall;
    std::printf("cost per sheet: %.2f ms at %d rows, %.2f ms at %d rows (x%.2f): %s\n", perSheetSmall, sizes[0],
                perSheetLarge, sizes[1], ratio, ratio < 1.5 ? "grows linearly" : "grows faster than linearly");
    return 0;
}
