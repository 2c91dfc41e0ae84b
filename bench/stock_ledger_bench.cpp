// Stock ledger benchmark on a generated mill: the cost of one stock operation
// (StocksChange) and of one recomputation of the cached totals
// (StocksRecalcQuantite) on the raw material with the longest current
// series, in milliseconds and statements, against the full recompute (the
// repair path, what every operation cost before the running sums), and a
// batch of ten raw materials debited by StocksFabrication.
//
//   ./build/bench/stock_ledger_bench [--scale 1.0] [--seed 42] <target>
//
// An empty target is filled with make-mill's mill first. The mill itself is
// left as it was: the benchmark writes to a copy of an SQLite file, and inside
// one transaction rolled back at the end on a server (MillScratch).
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "base/Platform.h"
#include "stock/StockConsumption.h"
#include "stock/StockLedger.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

struct Figure {
    double avgMs = 0, maxMs = 0;
    double statements = 0;
};

template <typename F>
Figure measure(int times, F&& body) {
    Figure f;
    double total = 0;
    const qint64 before = KorvaneData::StatementCount;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        body(i);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        total += ms;
        f.maxMs = std::max(f.maxMs, ms);
    }
    f.avgMs = total / times;
    f.statements = double(KorvaneData::StatementCount - before) / times;
    return f;
}

void print(const char* what, const Figure& f) {
    std::printf("  %-44s %9.2f ms avg %9.2f ms max %7.1f statements\n", what, f.avgMs, f.maxMs, f.statements);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;

    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1), {}, 1.0);
    if (args.target.isEmpty()) {
        std::fprintf(stderr, "usage: stock_ledger_bench [--scale 1.0] [--seed 42] <target>\n");
        return 2;
    }
    qvbench::MillReport made;
    if (!qvbench::OpenMill("stock_ledger_bench", args, &made)) return 1;
    if (made.seconds > 0)
        std::printf("  (%lld stock operations, %lld batch lines)\n", static_cast<long long>(made.rowsOf("stock_op")),
                    static_cast<long long>(made.rowsOf("fab_mp")));
    const qvbench::MillScratch scratch;
    if (!scratch.ok()) return 1;
    std::printf("engine: %s; writes go to %s\n", qPrintable(KorvaneData::DBType), scratch.describe());
    std::printf("stock operations in the database: %d\n", GetCount("SELECT COUNT(*) FROM stock_op"));

    // The raw material with the longest current series.
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        "SELECT m.idmp, COUNT(*) AS n FROM mp m JOIN stock_op o ON o.idstockserie = m.idstockserie GROUP BY m.idmp ORDER BY n DESC, m.idmp");
    const qint32 idmp = rs.Field("idmp").toInt();
    const qint32 length = rs.Field("n").toInt();
    KorvaneData::CloseRs(rs);
    const qint32 serie = Stock::StocksSerieID(idmp);
    const QString cell = KorvaneData::GetStringValue("SELECT nocellule FROM stock_op WHERE idstockserie = ? ORDER BY idstockop DESC", "",
                                                     {serie});
    std::printf("raw material %d, current series %d: %d operations\n\n", idmp, serie, length);

    print("full recompute (StocksRecalcComplet)", measure(3, [&](int) { Stock::StocksRecalcComplet(idmp); }));
    print("whole-ledger walk (ComputeLedgerTotals)", measure(3, [&](int) { Stock::ComputeLedgerTotals(idmp); }));
    const QDateTime now = KorvaneFunctions::SysClock().now();
    print("StocksChange", measure(200, [&](int i) {
              Stock::StocksChange(idmp, cell, 0, i % 2 ? -250 : 250, i % 2 ? "S" : "A", now.addSecs(-60));
          }));
    print("StocksRecalcQuantite", measure(200, [&](int) { Stock::StocksRecalcQuantite(idmp); }));

    // The same on the shortest current series, for comparison.
    rs = KorvaneData::OpenReq(
        "SELECT m.idmp, COUNT(*) AS n FROM mp m JOIN stock_op o ON o.idstockserie = m.idstockserie GROUP BY m.idmp ORDER BY n, m.idmp");
    const qint32 shortest = rs.Field("idmp").toInt();
    const qint32 shortLength = rs.Field("n").toInt();
    KorvaneData::CloseRs(rs);
    Stock::StocksRecalcComplet(shortest);
    const QString shortCell = KorvaneData::GetStringValue("SELECT nocellule FROM stock_op WHERE idstockserie = ?", "",
                                                          {Stock::StocksSerieID(shortest)});
    const QByteArray shortLabel = QStringLiteral("StocksChange, series of %1 operations").arg(shortLength).toUtf8();
    print(shortLabel.constData(), measure(200, [&](int i) {
              Stock::StocksChange(shortest, shortCell, 0, i % 2 ? -25 : 25, i % 2 ? "S" : "A", now.addSecs(-60));
          }));

    // A batch of the ten busiest raw materials, debited at once.
    rs = KorvaneData::OpenReq(
        "SELECT m.idmp, COUNT(*) AS n FROM mp m JOIN stock_op o ON o.idstockserie = m.idstockserie GROUP BY m.idmp ORDER BY n DESC, m.idmp");
    std::vector<qint32> busiest;
    for (; !rs.Eof() && busiest.size() < 10; rs.MoveNext()) busiest.push_back(rs.Field("idmp").toInt());
    KorvaneData::CloseRs(rs);
    // Their running sums are made whole on first use; made here, apart.
    print("running sums made whole, 10 raw materials", measure(1, [&](int) {
              for (qint32 m : busiest) Stock::StocksRecalcComplet(m);
          }));
    // Twenty new batches of them, gone with the scratch copy or transaction.
    const qint32 base = std::max(GetCount("SELECT MAX(idfab) FROM fab"), GetCount("SELECT MAX(idfab) FROM fab_mp")) + 1;
    for (int i = 0; i < 20; ++i)
        for (qint32 m : busiest)
            Execute("INSERT INTO fab_mp (idfab, idmp, nocellule, quantitefabmp, quantitepesee, dateheure) VALUES (?, ?, ?, ?, ?, ?)",
                    {base + i, m, cell, 400, 398, KorvaneData::DateToStr(now.addSecs(-120), 12)});
    print("StocksFabrication, batch of 10 raw materials", measure(20, [&](int i) { Stock::StocksFabrication(base + i); }));
    const Stock::LedgerTotals truth = Stock::ComputeLedgerTotals(idmp);
    const bool same = GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}) == truth.total;
    std::printf("\ncached total equals the full recompute: %s\n", same ? "yes" : "NO");
    KorvaneData::Disconnect();
    return same ? 0 : 1;
}
