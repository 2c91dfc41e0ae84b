// Consumption report benchmark on a generated mill: the report as its window
// asks for it at the most it allows, every raw material of the depot with the
// most of them selected over its usual 9 days and over 31 days (the window's
// longest period) ending on the mill's last trip; trips, pre-plannings, orders and batches gathered day
// by day, laid out as the preview shows it, timed with the statements it sent.
//
//   ./build/bench/consumption_bench [--scale 1.0] [--seed 42] [--runs 1] <target>
//
// An empty target is filled with make-mill's mill first. The mill's order
// lines carry no raw-material demand of their own; it is given to them from
// the batch that made each line, in a copy of an SQLite file or inside one
// transaction rolled back at the end on a server (MillScratch), so the mill
// itself is left as it was.
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"
#include "reports/Consumption.h"
#include "stock/MPConso.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using KorvaneData::GetCount;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;

    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1), {"--runs"}, 1.0);
    const int runs = args.options.value("--runs", "1").toInt();
    if (args.target.isEmpty() || runs < 1) {
        std::fprintf(stderr, "usage: consumption_bench [--scale 1.0] [--seed 42] [--runs 1] <target>\n");
        return 2;
    }
    if (!qvbench::OpenMill("consumption_bench", args)) return 1;
    const qvbench::MillScratch scratch;
    if (!scratch.ok()) return 1;
    if (GetCount("SELECT COUNT(*) FROM commande_mp") == 0)
        KorvaneData::Execute("INSERT INTO commande_mp (idproduit, idmp, pourcentmp, quantitecommandemp) "
                             "SELECT cf.idproduit, fm.idmp, fm.pourcentmp, fm.quantitefabmp FROM commande_fab cf "
                             "JOIN fab_mp fm ON fm.idfab = cf.idfab");

    KorvaneData::RecordSet newest = KorvaneData::OpenReq("SELECT MAX(dateheureplanning) FROM planning");
    const QDate last = KorvaneData::StrToDate(KorvaneData::ValueText(newest.Field(0)).left(8)).date();
    KorvaneData::CloseRs(newest);
    const QDate first = last.addDays(-30);
    const QDate usual = last.addDays(-8);
    // The window lists the raw materials of one depot: the longest list, and
    // the depot the most order lines come from (the most demand to sort).
    const qint32 widest = GetCount("SELECT iddepot FROM stock_depot s JOIN mp ON mp.idmp = s.idmp WHERE mp.afficher = '1' "
                                   "GROUP BY iddepot ORDER BY COUNT(*) DESC, iddepot");
    const qint32 busiest = GetCount("SELECT iddepot FROM commande_produit WHERE iddepot IS NOT NULL "
                                    "GROUP BY iddepot ORDER BY COUNT(*) DESC, iddepot");
    std::printf("engine: %s; writes go to %s\n", qPrintable(KorvaneData::DBType), scratch.describe());
    std::printf("%d batches, %d trips, %d order lines of raw materials\n", GetCount("SELECT COUNT(*) FROM fab"),
                GetCount("SELECT COUNT(*) FROM planning"), GetCount("SELECT COUNT(*) FROM commande_mp"));
    std::printf("period %s to %s (31 days, the window's longest; usual: 9 days from %s)\n\n",
                qPrintable(first.toString(Qt::ISODate)), qPrintable(last.toString(Qt::ISODate)),
                qPrintable(usual.toString(Qt::ISODate)));

    bool shown = true;
    QList<qint32> depots{widest};
    if (busiest != widest && busiest != 0) depots << busiest;
    for (qint32 iddepot : depots) {
        QList<qint32> mps;
        for (const Stock::MPDepot& m : Stock::MPDuDepot(iddepot)) mps << m.idmp;
        std::printf("depot %d (%s): all its %lld raw materials selected\n", iddepot,
                    iddepot == widest ? "the most raw materials" : "the most order lines", static_cast<long long>(mps.size()));
        for (int run = 0; run < runs; ++run)
            for (const auto& [from, name] : {std::pair{usual, "9 days"}, std::pair{first, "31 days"}}) {
                const qint64 before = KorvaneData::StatementCount;
                QElapsedTimer t;
                t.start();
                ClsKorvanePrint job;
                shown = Reports::LayOutConsoMP(job, "A", iddepot, mps, from, last) && shown;
                const double ms = double(t.nsecsElapsed()) / 1e6;
                qsizetype printed = 0;
                for (const PrintTable& table : job.tables()) printed += table.Rows.size();
                std::printf("  whole report, %-7s %9.1f ms %8lld statements %6lld rows printed\n", name, ms,
                            static_cast<long long>(KorvaneData::StatementCount - before), static_cast<long long>(printed));
            }
    }
    return shown ? 0 : 1;
}
