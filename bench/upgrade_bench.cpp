// Upgrade benchmark: a database at version 250 with the older stock model
// (receipts in mp_stock, cell and quantity in the series, order lines linked
// to stock through link tables), made from the generated mill, brought up to
// the program's version by the upgrade chain on MariaDB. Prints the time and
// the statements sent, in all and for the steps that move data.
//
//   ./build/bench/upgrade_bench [--scale 0.5] [--seed 42] [--receipts 100000] [--ops 1000000]
//       mysql://user:password@127.0.0.1:port/database
//
// The mill is made in the target database when it holds none and kept for
// later runs; the older database is made anew in "<database>_250" at each run
// from it, topped up to the receipts and operations asked for.
// bench/upgrade_bench.sh runs it on a private server.
#include "HeadlessRun.h"
#include "LegacySchema.h"
#include "MakeMill.h"
#include "data/DataHooks.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Upgrade.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "stock/StockLedger.h"
#include "stock/StockSubsystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

qint64 count(const QString& table) {
    return GetCount(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table));
}

qint64 number(const QString& sql) {
    const QVariantList v = KorvaneData::ListFromReq(sql);
    return v.isEmpty() ? 0 : v.first().toLongLong();
}

// The mill (database m) in the older shape. Mill adjustments become the older
// model's 'R' rows without a receipt; one batch line in twenty is also an
// order line delivered straight from stock ('M'), as the older model kept
// them.
void convertDown(const QString& m) {
    for (const char* t : {"formule", "mp", "client", "commande", "commande_produit", "commande_mp", "fab", "fab_mp", "planning",
                          "stock_serie", "stock_op", "mp_stock", "commande_mp_stock", "stock_mp_lien", "stock_cellule", "stock_lien"})
        Execute(QStringLiteral("DELETE FROM `%1`").arg(QString::fromLatin1(t)));
    const QString sql[] = {
        "INSERT INTO formule (idformule, nomformule, idmodeemploi) SELECT idformule, nomformule, 1 FROM %1.formule",
        "INSERT INTO mp SELECT idmp, nommp, 180, NULL, NULL FROM %1.mp",
        "INSERT INTO client (idclient, noclient, nomclient, idcommercial, itineraire, commentaire) "
        "SELECT idclient, LEFT(noclient, 10), LEFT(nomclient, 50), idcommercial, '', '' FROM %1.client",
        "INSERT INTO commande (idcommande, idclient, commentairecommande) SELECT idcommande, idclient, '' FROM %1.commande",
        "INSERT INTO commande_produit (idproduit, idcommande, silolivraison, typeproduit, statutproduit) "
        "SELECT idproduit, idcommande, '', 'F', statutproduit FROM %1.commande_produit",
        "INSERT INTO fab (idfab) SELECT idfab FROM %1.fab",
        "INSERT INTO fab_mp (idfabmp, idfab, idmp, quantitepesee, nocellule, idstockop, dateheure) "
        "SELECT idfabmp, idfab, idmp, quantitepesee, nocellule, idstockop, dateheure FROM %1.fab_mp",
        "INSERT INTO planning (idplanning, statutplanning) SELECT idplanning, statutplanning FROM %1.planning",
        "INSERT INTO stock_serie SELECT s.idstockserie, s.idmp, COALESCE(o.cellule, ''), COALESCE(o.quantite, 0), s.dateheuredebut "
        "FROM %1.stock_serie s LEFT JOIN (SELECT idstockserie, MIN(nocellule) AS cellule, SUM(quantiteop) AS quantite "
        "FROM %1.stock_op GROUP BY idstockserie) o ON o.idstockserie = s.idstockserie",
        "INSERT INTO stock_op SELECT o.idstockop, o.idstockserie, COALESCE(o.idstockentree, 0), s.idmp, o.quantiteop, o.dateheureop, "
        "CASE o.lettrechangement WHEN 'A' THEN 'R' ELSE o.lettrechangement END FROM %1.stock_op o JOIN %1.stock_serie s "
        "ON s.idstockserie = o.idstockserie",
        "INSERT INTO mp_stock SELECT e.idstockentree, e.idmp, e.quantitemp, e.nocellule, COALESCE(r.idstockop, 0), e.bilanfincellule, "
        "e.nolot, e.origine, e.fournisseur, e.transporteur, e.provenance, '', e.lettrechangement, '', e.dateheureentree, "
        "e.dateperemption FROM %1.stock_entree e LEFT JOIN (SELECT idstockentree, MIN(idstockop) AS idstockop FROM %1.stock_op "
        "WHERE lettrechangement = 'E' GROUP BY idstockentree) r ON r.idstockentree = e.idstockentree",
        "INSERT INTO commande_mp (idcommandemp, idproduit, idmp) SELECT idfabmp, idfab, idmp FROM %1.fab_mp WHERE idfabmp % 20 = 0",
        "INSERT INTO commande_mp_stock SELECT idfabmp, nocellule FROM %1.fab_mp WHERE idfabmp % 20 = 0",
        "INSERT INTO stock_mp_lien SELECT idfabmp, idstockop FROM %1.fab_mp WHERE idfabmp % 20 = 0",
        "UPDATE stock_op o JOIN stock_mp_lien l ON l.idstockop = o.idstockop SET o.lettrechangement = 'M'",
    };
    for (const QString& s : sql) Execute(s.contains(QLatin1String("%1")) ? s.arg(m) : s);
}

// Receipts (each with its receipt operation) and operations copied from the
// first ones under new numbers until there are as many as asked.
void topUp(qint64 receipts, qint64 ops) {
    for (qint64 have = count("mp_stock"), was = -1; have < receipts && have != was; was = have, have = count("mp_stock")) {
        const qint64 firstOp = number("SELECT MAX(idstockop) FROM stock_op");
        const qint64 firstReceipt = number("SELECT MAX(idmpstock) FROM mp_stock");
        const QString limit = QString::number(receipts - have);
        Execute(QStringLiteral("INSERT INTO stock_op SELECT %1 + e.idmpstock, o.idstockserie, %2 + e.idmpstock, o.idmp, o.quantiteop, "
                               "o.dateheureop, 'E' FROM mp_stock e JOIN stock_op o ON o.idstockop = e.idstockop "
                               "ORDER BY e.idmpstock LIMIT %3")
                    .arg(firstOp)
                    .arg(firstReceipt)
                    .arg(limit));
        Execute(QStringLiteral("INSERT INTO mp_stock SELECT %2 + e.idmpstock, e.idmp, e.quantitemp, e.nocellule, %1 + e.idmpstock, "
                               "e.bilanfincellule, e.nolot, e.origine, e.fournisseur, e.transporteur, e.provenance, e.mpavant, "
                               "e.lettrechangement, e.controles, e.dateheureentree, e.dateperemption FROM mp_stock e "
                               "JOIN stock_op o ON o.idstockop = e.idstockop ORDER BY e.idmpstock LIMIT %3")
                    .arg(firstOp)
                    .arg(firstReceipt)
                    .arg(limit));
    }
    for (qint64 have = count("stock_op"), was = -1; have < ops && have != was; was = have, have = count("stock_op")) {
        const qint64 first = number("SELECT MAX(idstockop) FROM stock_op");
        Execute(QStringLiteral("INSERT INTO stock_op SELECT %1 + idstockop, idstockserie, 0, idmp, quantiteop, dateheureop, "
                               "lettrechangement FROM stock_op WHERE idmpstock = 0 ORDER BY idstockop LIMIT %2")
                    .arg(first)
                    .arg(ops - have));
    }
    // What the date steps repair: adjustments of 2009 written "dd/mm/yyyy hh:nn",
    // and one use in a thousand dated in 1900.
    Execute(QStringLiteral("UPDATE stock_op SET dateheureop = CONCAT(SUBSTR(dateheureop, 7, 2), '/', SUBSTR(dateheureop, 5, 2), '/', "
                           "SUBSTR(dateheureop, 1, 4), ' ', SUBSTR(dateheureop, 9, 2), ':', SUBSTR(dateheureop, 11, 2)) "
                           "WHERE lettrechangement = 'R' AND idmpstock = 0 AND quantiteop < 0 AND dateheureop LIKE '2009%'"));
    Execute(QStringLiteral("UPDATE stock_op SET dateheureop = '190001010000' WHERE lettrechangement = 'S' AND idstockop % 1000 = 0"));
}

struct StepFigure {
    qint64 ns = 0;
    qint64 statements = 0;
};

// Times each step: its clock starts at its first action.
class StepClock final : public KorvaneData::upgrade::ActionProbe {
public:
    StepClock() : m_previous(KorvaneData::upgrade::SetActionProbe(this)) { m_timer.start(); }
    ~StepClock() override { KorvaneData::upgrade::SetActionProbe(m_previous); }
    StepClock(const StepClock&) = delete;
    StepClock& operator=(const StepClock&) = delete;
    void ActionRan(int version, int action) override {
        const qint64 now = m_timer.nsecsElapsed();
        StepFigure& f = steps[version];
        f.ns += now - m_lastNs;
        f.statements += KorvaneData::StatementCount - m_lastStatements;
        actions.append({now - m_lastNs, {version, action}});
        m_lastNs = now;
        m_lastStatements = KorvaneData::StatementCount;
    }
    void start() {
        m_lastNs = m_timer.nsecsElapsed();
        m_lastStatements = KorvaneData::StatementCount;
    }
    QMap<int, StepFigure> steps;
    QList<std::pair<qint64, std::pair<int, int>>> actions;  // time, (step, action)

private:
    QElapsedTimer m_timer;
    qint64 m_lastNs = 0;
    qint64 m_lastStatements = 0;
    KorvaneData::upgrade::ActionProbe* m_previous;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each figure as soon as it is known: the older code takes hours at full size.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;

    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1), {"--receipts", "--ops"}, 0.5);
    const qint64 receipts = args.options.value("--receipts", "100000").toLongLong();
    const qint64 ops = args.options.value("--ops", "1000000").toLongLong();
    if (!args.target.startsWith(QLatin1String("mysql://"))) {
        std::fprintf(stderr, "usage: upgrade_bench [--scale 0.5] [--seed 42] [--receipts 100000] [--ops 1000000] "
                             "mysql://user:password@host:port/database\n");
        return 2;
    }
    if (!qvbench::OpenMill("upgrade_bench", args)) return 1;

    // The older database next to the mill; ConnectTarget checked the name.
    const QString mill = QUrl(args.target).path().mid(1);
    const QString legacy = mill + QStringLiteral("_250");
    Execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(legacy));
    QUrl target(args.target);
    target.setPath(QLatin1Char('/') + legacy);
    QString error;
    if (!qvbench::ConnectTarget(target.toString(), &error)) {
        std::fprintf(stderr, "upgrade_bench: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer made;
    made.start();
    if (!qvtest::MakeLegacyDatabase()) {
        std::fprintf(stderr, "upgrade_bench: the version-250 tables (tests/data/fixtures/legacy250.sql) cannot be read\n");
        return 1;
    }
    convertDown(mill);
    topUp(receipts, ops);
    std::printf("version-250 database made in %.1f s: %lld receipts, %lld stock operations, %lld series, %lld batch lines, "
                "%lld order lines from stock, %lld raw materials, %lld clients\n",
                double(made.elapsed()) / 1000.0, count("mp_stock"), count("stock_op"), count("stock_serie"), count("fab_mp"),
                count("commande_mp"), count("mp"), count("client"));

    // The goods list the stock step runs, as shipped to sites.
    QFile script(qEnvironmentVariable("QUIVERTON_HOME") + QStringLiteral("/polvandre.sql"));
    if (!script.open(QIODevice::WriteOnly)) return 1;
    script.write("INSERT INTO marchandise (nommarchandise, niveaumarchandise) VALUES ('Bl\xe9', 'A');\r\n");
    script.close();

    Stock::StockSubsystem stock;
    qvtest::ScopedService<KorvaneData::StockServices> stockInstalled{KorvaneData::services::stock, &stock};
    // The older tables, MyISAM: those the chain keeps are converted after it.
    QSet<QString> older;
    for (const QVariant& t : KorvaneData::ListFromReq(QStringLiteral("SHOW TABLES"))) older.insert(t.toString());
    StepClock clock;
    const qint64 before = KorvaneData::StatementCount;
    QElapsedTimer timer;
    timer.start();
    clock.start();
    try {
        KorvaneData::UpgradeSchema();
    } catch (const KorvaneFunctions::KvError& e) {
        std::fprintf(stderr, "upgrade_bench: the upgrade stopped at version %s: %s\n",
                     qPrintable(KorvaneData::GetBaseOption(QStringLiteral("Version"), QString())), qPrintable(e.description()));
        return 1;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const qint64 statements = KorvaneData::StatementCount - before;
    const QString version = KorvaneData::GetBaseOption(QStringLiteral("Version"), QString());

    std::printf("upgrade 250 -> %s on MariaDB: %.1f s, %lld statements\n", qPrintable(version), seconds,
                static_cast<long long>(statements));
    StepFigure rest;
    for (auto it = clock.steps.cbegin(); it != clock.steps.cend(); ++it) {
        if (it.key() == 258 || it.key() == 260 || it.key() == 277 || it.key() == 287) {
            std::printf("  step %d: %8.2f s %9lld statements\n", it.key(), double(it->ns) / 1e9,
                        static_cast<long long>(it->statements));
        } else {
            rest.ns += it->ns;
            rest.statements += it->statements;
        }
    }
    std::printf("  other steps: %8.2f s %9lld statements\n", double(rest.ns) / 1e9, static_cast<long long>(rest.statements));
    // After the last step: the stock sums' tables and the conversion of the
    // older tables to InnoDB, by far the larger part.
    qint64 stepsNs = 0;
    for (const StepFigure& f : clock.steps) stepsNs += f.ns;
    qint64 rows = 0;
    for (const QVariant& t : KorvaneData::ListFromReq(QStringLiteral("SHOW TABLES")))
        if (older.contains(t.toString())) rows += count(t.toString());
    const double after = seconds - double(stepsNs) / 1e9;
    std::printf("  after the steps (conversion to InnoDB): %.2f s for %lld rows of the older tables, %.1f s per million rows\n", after,
                static_cast<long long>(rows), rows > 0 ? after * 1e6 / double(rows) : 0.0);
    std::sort(clock.actions.begin(), clock.actions.end(), std::greater<>());
    std::printf("  slowest actions:");
    for (qsizetype i = 0; i < std::min<qsizetype>(8, clock.actions.size()); ++i)
        std::printf(" %d.%d %.1f s%s", clock.actions[i].second.first, clock.actions[i].second.second,
                    double(clock.actions[i].first) / 1e9, i + 1 < std::min<qsizetype>(8, clock.actions.size()) ? "," : "\n");
    qint64 inSteps = 0;
    for (const StepFigure& f : clock.steps) inSteps += f.ns;
    std::printf("  after the last step (stock running sums): %.2f s\n", seconds - double(inSteps) / 1e9);
    std::printf("goal: at most 120 s: %s\n", seconds <= 120.0 ? "met" : "not met");

    // The first stock operation on each of the ten busiest raw materials, as a
    // user's first receipt after the upgrade (this database is made anew at each run).
    QList<double> firsts;
    KorvaneData::RecordSet busiest = KorvaneData::OpenReq(QStringLiteral(
        "SELECT m.idmp, COUNT(*) AS n FROM mp m JOIN stock_op o ON o.idstockserie = m.idstockserie GROUP BY m.idmp ORDER BY n DESC, m.idmp LIMIT 10"));
    QList<qint32> mps;
    for (; !busiest.Eof(); busiest.MoveNext()) mps << busiest.Field(QStringLiteral("idmp")).toInt();
    KorvaneData::CloseRs(busiest);
    for (qint32 idmp : mps) {
        QElapsedTimer t;
        t.start();
        Stock::StocksChange(idmp, QString(), 0, 100, QStringLiteral("A"), KorvaneFunctions::SysClock().now().addSecs(-60));
        firsts << double(t.nsecsElapsed()) / 1e6;
    }
    std::sort(firsts.begin(), firsts.end());
    if (!firsts.isEmpty())
        std::printf("first stock operation after the upgrade, %lld busiest raw materials: median %.2f ms, max %.2f ms\n",
                    static_cast<long long>(firsts.size()), firsts[firsts.size() / 2], firsts.last());
    return version == QStringLiteral("290") ? 0 : 1;
}
