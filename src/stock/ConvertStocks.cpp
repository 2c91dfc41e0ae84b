#include "stock/ConvertStocks.h"
#include "data/LockCheck.h"

#include "data/DialectMoves.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"

// Each part is one statement over the whole of the older tables: a site's
// ten years of stock are millions of rows.

namespace Stock {

namespace {

using KorvaneData::Execute;

void updateFrom(const char* table, const char* source, const char* on, const QList<std::pair<QString, QString>>& assignments) {
    Execute(KorvaneData::UpdateFromSql(KorvaneData::CurrentDialect(), QString::fromUtf8(table), QString::fromUtf8(source), QString::fromUtf8(on), assignments));
}

// Order lines delivered from a cell, without an operation yet; "$" was the
// bagged stock, now the empty cell. An order line keeps the cell of its first line of stock (the table
// has one row per line); of two cells on that one line, the smaller.
void orderLinesFromStock() {
    Execute(QStringLiteral(
        "INSERT INTO commande_mp_produit (idproduit, nocellule, nomtechnicien, siloattente, dateheure) "
        "SELECT c.idproduit, CASE WHEN c.cellule = '$' AND LENGTH(c.cellule) = 1 THEN '' ELSE c.cellule END, '', '', '' "
        "FROM (SELECT m.idproduit, m.idcommandemp, COALESCE(MIN(s.nocellule), '') AS cellule FROM commande_mp_stock s "
        "JOIN commande_mp m ON m.idcommandemp = s.idcommandemp WHERE m.idproduit <> 0 GROUP BY m.idproduit, m.idcommandemp) c "
        "JOIN (SELECT m.idproduit, MIN(m.idcommandemp) AS premiere FROM commande_mp_stock s "
        "JOIN commande_mp m ON m.idcommandemp = s.idcommandemp WHERE m.idproduit <> 0 GROUP BY m.idproduit) f "
        "ON f.idproduit = c.idproduit AND f.premiere = c.idcommandemp "
        "WHERE NOT EXISTS (SELECT 1 FROM commande_mp_produit p WHERE p.idproduit = c.idproduit) ORDER BY c.idproduit"));
}

// Of several operations for one order line, the last.
void orderLineOperations() {
    updateFrom("commande_mp_produit",
               "SELECT m.idproduit, MAX(l.idstockop) AS idstockop FROM stock_mp_lien l JOIN commande_mp m "
               "ON m.idcommandemp = l.idcommandemp WHERE m.idproduit <> 0 AND l.idstockop IS NOT NULL GROUP BY m.idproduit",
               "s.idproduit = t.idproduit", {{QStringLiteral("idstockop"), QStringLiteral("s.idstockop")}});
}

void receiptSeries() {
    // On MariaDB a derived table in a joined UPDATE is written out whole, here
    // the whole ledger with a key built on it: the ledger joined as it is, each
    // receipt looking its operation up by primary key.
    if (KorvaneData::CurrentDialect().kind() == KorvaneData::DbKind::MySQL) {
        Execute(QStringLiteral("UPDATE stock_entree t JOIN stock_op s ON s.idstockop = t.idstockop SET t.idstockserie = s.idstockserie "
                               "WHERE s.idstockserie <> 0"));
        return;
    }
    updateFrom("stock_entree", "SELECT idstockop, idstockserie FROM stock_op WHERE idstockserie <> 0", "s.idstockop = t.idstockop",
               {{QStringLiteral("idstockserie"), QStringLiteral("s.idstockserie")}});
}

// Every operation of a series was in the series' one cell.
void operationCells() {
    updateFrom("stock_op", "SELECT idstockserie, COALESCE(nocellule, '') AS nocellule FROM stock_serie",
               "s.idstockserie = t.idstockserie", {{QStringLiteral("nocellule"), QStringLiteral("s.nocellule")}});
}

// First and last operation of each series; a series without operations keeps
// its dates. Only 12-character date-time texts count: some older adjustments
// hold "dd/mm/yyyy hh:nn" (repaired by a later upgrade step), which neither
// sorts as a date nor fits the series' date columns.
void seriesDates() {
    updateFrom("stock_serie",
               "SELECT idstockserie, MIN(dateheureop) AS debut, MAX(dateheureop) AS fin FROM stock_op "
               "WHERE LENGTH(dateheureop) = 12 GROUP BY idstockserie",
               "s.idstockserie = t.idstockserie",
               {{QStringLiteral("dateheuredebut"), QStringLiteral("s.debut")}, {QStringLiteral("dateheurefin"), QStringLiteral("s.fin")}});
}

// The last series of a raw material is its current one, its quantity the stock.
void currentSeries() {
    updateFrom("mp",
               "SELECT s.idmp, s.idstockserie, COALESCE(s.quantiteserie, 0) AS quantiteserie FROM stock_serie s "
               "JOIN (SELECT idmp, MAX(idstockserie) AS derniere FROM stock_serie GROUP BY idmp) d "
               "ON d.idmp = s.idmp AND d.derniere = s.idstockserie",
               "s.idmp = t.idmp",
               {{QStringLiteral("idstockserie"), QStringLiteral("s.idstockserie")},
                {QStringLiteral("quantitemp"), QStringLiteral("s.quantiteserie")}});
}

}  // namespace

void ConvertStocks() {
    const KorvaneData::lockcheck::Pause alone;  // an upgrade step: the tables change before any save
    using namespace KorvaneFunctions;
    return Trap("AppData.ConvertStocks", Propagate, {}, [&] {
        orderLinesFromStock();
        orderLineOperations();
        receiptSeries();
        operationCells();
        seriesDates();
        currentSeries();
    });
}

}  // namespace Stock
