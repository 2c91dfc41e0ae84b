// Consumption report benchmark on a generated mill: the report of the
// busiest raw materials over the mill's last year (trips, pre-plannings,
// orders and batches gathered day by day), laid out as the preview shows
// it, timed with the statements it sent.
//
//   ./build/bench/consumption_bench [--scale 1.0] [--seed 42] [--mps 1] <target>
//
// An empty target is filled with make-mill's mill first. The mill's order
// lines carry no raw-material demand of their own; it is given to them once,
// from the batch that made each line.
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"
#include "reports/Consumption.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using KorvaneData::GetCount;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;

    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1), {"--mps"}, 1.0);
    const int count = args.options.value("--mps", "1").toInt();
    if (args.target.isEmpty() || count < 1) {
        std::fprintf(stderr, "usage: consumption_bench [--scale 1.0] [--seed 42] [--mps 1] <target>\n");
        return 2;
    }
    if (!qvbench::OpenMill("consumption_bench", args)) return 1;
    if (GetCount("SELECT COUNT(*) FROM commande_mp") == 0)
        KorvaneData::Execute("INSERT INTO commande_mp (idproduit, idmp, pourcentmp, quantitecommandemp) "
                             "SELECT cf.idproduit, fm.idmp, fm.pourcentmp, fm.quantitefabmp FROM commande_fab cf "
                             "JOIN fab_mp fm ON fm.idfab = cf.idfab");

    qv::RecordSet newest = KorvaneData::OpenReq("SELECT MAX(dateheureplanning) FROM planning");
    const QDate last = KorvaneData::StrToDate(KorvaneData::ValueText(newest.Field(0)).left(8)).date();
    KorvaneData::CloseRs(newest);
    const QDate first = last.addDays(-364);
    QList<qint32> mps;
    qv::RecordSet rs = KorvaneData::OpenReq(
        "SELECT cm.idmp, COUNT(*) AS n FROM commande_mp cm GROUP BY cm.idmp ORDER BY n DESC, cm.idmp");
    for (; !rs.Eof() && mps.size() < count; rs.MoveNext()) mps << rs.Field("idmp").toInt();
    KorvaneData::CloseRs(rs);
    std::printf("engine: %s; %d batches, %d trips, %d order lines of raw materials\n", qPrintable(KorvaneData::DBType),
                GetCount("SELECT COUNT(*) FROM fab"), GetCount("SELECT COUNT(*) FROM planning"),
                GetCount("SELECT COUNT(*) FROM commande_mp"));
    std::printf("period %s to %s, %lld raw material(s), the busiest first\n\n", qPrintable(first.toString(Qt::ISODate)),
                qPrintable(last.toString(Qt::ISODate)), static_cast<long long>(mps.size()));

    for (qsizetype k = 0; k < mps.size(); ++k) {
        const qint64 before = qv::StatementCount;
        QElapsedTimer t;
        t.start();
        const KorvaneAppPrint::ConsoLists l = KorvaneAppPrint::GatherConso(mps[k], 0, first, last);
        std::printf("  day lists of raw material %-5d %9.1f ms %8lld statements  (%lld planned, %lld made)\n", mps[k],
                    double(t.nsecsElapsed()) / 1e6, static_cast<long long>(qv::StatementCount - before),
                    static_cast<long long>(l.planned.size()), static_cast<long long>(l.made.size()));
    }
    const qint64 before = qv::StatementCount;
    QElapsedTimer t;
    t.start();
    ClsKorvanePrint job;
    const bool shown = KorvaneAppPrint::LayOutConsoMP(job, "A", 0, mps, first, last);
    std::printf("\n  whole report (%lld raw material(s))     %9.1f ms %8lld statements\n", static_cast<long long>(mps.size()),
                double(t.nsecsElapsed()) / 1e6, static_cast<long long>(qv::StatementCount - before));
    KorvaneData::Disconnect();
    return shown ? 0 : 1;
}
