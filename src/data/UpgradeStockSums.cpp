#include "data/UpgradeStockSums.h"
#include "data/LockCheck.h"
#include "base/Status.h"

#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "base/Platform.h"
#include "base/Services.h"

namespace KorvaneData {

namespace {

void progress(int stage) {
    KorvaneFunctions::StatusText(QStringLiteral("Calcul des cumuls de stock (%1/4), merci de patienter...").arg(stage), 3, 0);
}

// A cleaning: its letter is a digit.
const QString kCleaning = QStringLiteral("o.lettrechangement IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9')");
// The operations of the raw materials' current series.
const QString kCurrent = QStringLiteral("o.idstockserie IN (SELECT idstockserie FROM mp)");

// Work tables: per cell, per series, and the sums of both.
const char* const kWorkTables = "`upgrade_cumul_cellule`, `upgrade_cumul_serie`, `upgrade_cumul_somme`";

void dropWorkTables() {
    Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kWorkTables)));
}

}  // namespace

void MarkStockSumsDue() {
    Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (due INT NOT NULL) ENGINE = InnoDB").arg(QLatin1String(StockSumsDueTable)));
}

void BuildStockSums() {
    const KorvaneData::lockcheck::Pause alone;  // an upgrade step: the tables change before any save
    // Operations dated up to now are counted, later ones wait.
    const QString now = DateToStr(KorvaneFunctions::SysClock().now(), 12);
    progress(1);
    dropWorkTables();
    // Rows left by an earlier start are no use while one of the tables was missing.
    Execute(QStringLiteral("DELETE FROM stock_cumul"));
    Execute(QStringLiteral("DELETE FROM stock_cumul_cellule"));

    // Each cell of a current series, told apart exactly (the column compares
    // without case): its operations counted now, its last counted cleaning's
    // date, and what its series needs (the last counted cleaning in creation
    // order, the first operation still to come, a cleaning with a quantity).
    Execute(QStringLiteral("CREATE TABLE `upgrade_cumul_cellule` (PRIMARY KEY (idstockserie, cellule)) ENGINE = InnoDB "
                           "SELECT o.idstockserie, CAST(o.nocellule AS BINARY) AS cellule, MIN(o.nocellule) AS nocellule, "
                           "SUM(CASE WHEN o.dateheureop <= ? THEN 1 ELSE 0 END) AS comptees, "
                           "COALESCE(MAX(CASE WHEN %1 AND o.dateheureop <= ? THEN o.dateheureop END), '') AS dateheureraz, "
                           "0 AS idstockopraz, "
                           "MAX(CASE WHEN %1 AND o.dateheureop <= ? THEN o.idstockop ELSE 0 END) AS razserie, "
                           "MIN(CASE WHEN o.dateheureop > ? THEN o.dateheureop END) AS attente, "
                           "MAX(CASE WHEN %1 AND o.quantiteop <> 0 THEN 1 ELSE 0 END) AS irregulier "
                           "FROM stock_op o WHERE %2 GROUP BY o.idstockserie, CAST(o.nocellule AS BINARY) ORDER BY NULL")
                .arg(kCleaning, kCurrent),
            {now, now, now, now});
    progress(2);
    // The cell's last counted cleaning, in (date, creation) order.
    Execute(QStringLiteral("UPDATE `upgrade_cumul_cellule` c JOIN ("
                           "SELECT o.idstockserie, CAST(o.nocellule AS BINARY) AS cellule, o.dateheureop, MAX(o.idstockop) AS idraz "
                           "FROM stock_op o WHERE %1 AND %2 AND o.dateheureop <= ? "
                           "GROUP BY o.idstockserie, CAST(o.nocellule AS BINARY), o.dateheureop ORDER BY NULL) r "
                           "ON r.idstockserie = c.idstockserie AND r.cellule = c.cellule AND r.dateheureop = c.dateheureraz "
                           "SET c.idstockopraz = r.idraz")
                .arg(kCleaning, kCurrent),
            {now});
    Execute(QStringLiteral("CREATE TABLE `upgrade_cumul_serie` (PRIMARY KEY (idstockserie)) ENGINE = InnoDB "
                           "SELECT idstockserie, MAX(razserie) AS raz, COALESCE(MIN(attente), '') AS attente, "
                           "CASE WHEN MAX(irregulier) = 1 THEN '1' ELSE '0' END AS irregulier "
                           "FROM `upgrade_cumul_cellule` GROUP BY idstockserie"));
    progress(3);
    // Groups collected as they come (ORDER BY NULL): sorting the ledger
    // would cost more than reading it.
    // In one pass over the ledger, each operation looked up by key in both:
    // the counted operations after the cell's cleaning (date order) and after
    // the series' cleaning (creation order).
    Execute(QStringLiteral("CREATE TABLE `upgrade_cumul_somme` (PRIMARY KEY (idstockserie, cellule)) ENGINE = InnoDB "
                           "SELECT k.idstockserie, k.cellule, "
                           "SUM(CASE WHEN k.idstockopraz = 0 OR o.dateheureop > k.dateheureraz "
                           "OR (o.dateheureop = k.dateheureraz AND o.idstockop > k.idstockopraz) THEN o.quantiteop ELSE 0 END) "
                           "AS cumulcellule, "
                           "SUM(CASE WHEN o.idstockop > s.raz THEN o.quantiteop ELSE 0 END) AS cumulserie "
                           "FROM stock_op o STRAIGHT_JOIN `upgrade_cumul_cellule` k "
                           "ON k.idstockserie = o.idstockserie AND k.cellule = CAST(o.nocellule AS BINARY) "
                           "STRAIGHT_JOIN `upgrade_cumul_serie` s ON s.idstockserie = o.idstockserie "
                           "WHERE o.dateheureop <= ? GROUP BY k.idstockserie, k.cellule ORDER BY NULL"),
            {now});
    progress(4);
    Execute(QStringLiteral("INSERT INTO stock_cumul_cellule (idstockserie, nocellule, quantitecumul, dateheureraz, idstockopraz) "
                           "SELECT c.idstockserie, c.nocellule, COALESCE(q.cumulcellule, 0), c.dateheureraz, c.idstockopraz "
                           "FROM `upgrade_cumul_cellule` c LEFT JOIN `upgrade_cumul_somme` q "
                           "ON q.idstockserie = c.idstockserie AND q.cellule = c.cellule "
                           "WHERE c.comptees > 0 ORDER BY c.idstockserie, c.cellule"));
    // Every current series, with or without operations.
    Execute(QStringLiteral("INSERT INTO stock_cumul (idstockserie, quantitecumul, idstockopraz, dateheurecumul, dateheureattente, "
                           "irregulier, nbmaj) "
                           "SELECT m.idstockserie, COALESCE(q.cumul, 0), COALESCE(s.raz, 0), ?, COALESCE(s.attente, ''), "
                           "COALESCE(s.irregulier, '0'), 0 "
                           "FROM (SELECT DISTINCT idstockserie FROM mp WHERE idstockserie > 0) m "
                           "LEFT JOIN `upgrade_cumul_serie` s ON s.idstockserie = m.idstockserie "
                           "LEFT JOIN (SELECT idstockserie, SUM(cumulserie) AS cumul FROM `upgrade_cumul_somme` GROUP BY idstockserie) q "
                           "ON q.idstockserie = m.idstockserie ORDER BY m.idstockserie"),
            {now});
    dropWorkTables();
    Execute(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(QLatin1String(StockSumsDueTable)));
    KorvaneFunctions::StatusText(QStringLiteral("Calcul des cumuls de stock terminé."), 9, 5000);
}

}  // namespace KorvaneData
