#include "data/UpgradeStockSums.h"
#include "base/Status.h"

#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "base/Platform.h"
#include "base/Services.h"

namespace KorvaneData {

namespace {


// A cleaning: its letter is a digit.
const QString kCleaning = QStringLiteral("o.lettrechangement IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9')");
// The operations of the raw materials' current series.
const QString kCurrent = QStringLiteral("o.idstockserie IN (SELECT idstockserie FROM mp)");

}  // namespace

void BuildStockSums() {
    qv::StatusText(QStringLiteral("Mise à jour en cours, merci de patienter..."), 3, 0);
    // Operations dated up to now are counted, later ones wait.
    const QString now = DateToStr(qv::SysClock().now(), 12);
    // Rows left by an earlier start are no use while one of the tables was missing.
    Execute(QStringLiteral("DELETE FROM stock_cumul"));
    Execute(QStringLiteral("DELETE FROM stock_cumul_cellule"));

    // Cells are told apart exactly (the column compares without case), each
    // walked in (date, creation) order: its last counted cleaning ...
    Execute(QStringLiteral("INSERT INTO stock_cumul_cellule (idstockserie, nocellule, quantitecumul, dateheureraz, idstockopraz) "
                           "SELECT o.idstockserie, MIN(o.nocellule), 0, COALESCE(MAX(CASE WHEN %1 THEN o.dateheureop END), ''), 0 "
                           "FROM stock_op o WHERE %2 AND o.dateheureop <= ? "
                           "GROUP BY o.idstockserie, CAST(o.nocellule AS BINARY)")
                .arg(kCleaning, kCurrent),
            {now});
    Execute(QStringLiteral("UPDATE stock_cumul_cellule c JOIN ("
                           "SELECT o.idstockserie, CAST(o.nocellule AS BINARY) AS cellule, o.dateheureop, MAX(o.idstockop) AS idraz "
                           "FROM stock_op o WHERE %1 AND %2 AND o.dateheureop <= ? "
                           "GROUP BY o.idstockserie, CAST(o.nocellule AS BINARY), o.dateheureop) r "
                           "ON r.idstockserie = c.idstockserie AND r.cellule = CAST(c.nocellule AS BINARY) "
                           "AND r.dateheureop = c.dateheureraz "
                           "SET c.idstockopraz = r.idraz")
                .arg(kCleaning, kCurrent),
            {now});
    // ... and the sum of the counted operations after it.
    Execute(QStringLiteral("UPDATE stock_cumul_cellule c JOIN ("
                           "SELECT k.idstockcumulcellule, SUM(o.quantiteop) AS q FROM stock_cumul_cellule k "
                           "JOIN stock_op o ON o.idstockserie = k.idstockserie AND CAST(o.nocellule AS BINARY) = CAST(k.nocellule AS BINARY) "
                           "WHERE o.dateheureop <= ? AND (k.idstockopraz = 0 OR o.dateheureop > k.dateheureraz "
                           "OR (o.dateheureop = k.dateheureraz AND o.idstockop > k.idstockopraz)) "
                           "GROUP BY k.idstockcumulcellule) s ON s.idstockcumulcellule = c.idstockcumulcellule "
                           "SET c.quantitecumul = s.q"),
            {now});

    // The series, in creation order: its last counted cleaning, the sum of the
    // counted operations created after it, the first operation still to come,
    // and whether a cleaning carries a quantity (such a series is always
    // rebuilt by the stock).
    Execute(QStringLiteral("INSERT INTO stock_cumul (idstockserie, quantitecumul, idstockopraz, dateheurecumul, dateheureattente, "
                           "irregulier, nbmaj) "
                           "SELECT s.idstockserie, COALESCE(SUM(CASE WHEN o.idstockop > r.raz AND o.dateheureop <= ? "
                           "THEN o.quantiteop END), 0), COALESCE(r.raz, 0), ?, COALESCE(r.attente, ''), COALESCE(r.irregulier, '0'), 0 "
                           "FROM (SELECT DISTINCT idstockserie FROM mp WHERE idstockserie > 0) s LEFT JOIN ("
                           "SELECT o.idstockserie, MAX(CASE WHEN %1 AND o.dateheureop <= ? THEN o.idstockop ELSE 0 END) AS raz, "
                           "COALESCE(MIN(CASE WHEN o.dateheureop > ? THEN o.dateheureop END), '') AS attente, "
                           "CASE WHEN MAX(CASE WHEN %1 AND o.quantiteop <> 0 THEN 1 ELSE 0 END) = 1 THEN '1' ELSE '0' END AS irregulier "
                           "FROM stock_op o WHERE %2 GROUP BY o.idstockserie) r ON r.idstockserie = s.idstockserie "
                           "LEFT JOIN stock_op o ON o.idstockserie = s.idstockserie "
                           "GROUP BY s.idstockserie, r.raz, r.attente, r.irregulier")
                .arg(kCleaning, kCurrent),
            {now, now, now, now});
    qv::StatusText(QStringLiteral("Mise à jour terminée."), 9, 5000);
}

}  // namespace KorvaneData
