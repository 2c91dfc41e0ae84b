#include "stock/ConvertStocks.h"

#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "data/Upgrade.h"
#include "base/ErrorHandler.h"
#include "stock/StockLedger.h"

namespace KorvaneAppData {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;

// A whole-number field that names a row: nothing for NULL or 0.
bool isRef(const QVariant& v) {
    return !v.isNull() && v.toLongLong() != 0;
}

// Order lines delivered from a cell; "$" was the bagged stock, now the empty cell.
// An order line keeps the first cell met (the table has one row per line).
void orderLinesFromStock() {
    RecordSet rs = OpenReq(QStringLiteral("SELECT s.nocellule, m.idproduit FROM commande_mp_stock s "
                                          "LEFT JOIN commande_mp m ON m.idcommandemp = s.idcommandemp ORDER BY s.idcommandemp;"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant produit = rs.Field(QStringLiteral("idproduit"));
        if (!isRef(produit)) continue;
        if (GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_mp_produit WHERE idproduit = ?;"), {produit}) > 0) continue;
        QString cell = rs.Field(QStringLiteral("nocellule")).toString();
        if (cell == QLatin1String("$")) cell.clear();
        Execute(QStringLiteral("INSERT INTO commande_mp_produit (idproduit, idstockop, nocellule, nomtechnicien, siloattente, dateheure) "
                               "VALUES (?, NULL, ?, '', '', '');"),
                {produit, cell});
    }
    CloseRs(rs);
}

void orderLineOperations() {
    RecordSet rs = OpenReq(QStringLiteral("SELECT l.idstockop, m.idproduit FROM stock_mp_lien l "
                                          "LEFT JOIN commande_mp m ON m.idcommandemp = l.idcommandemp;"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant produit = rs.Field(QStringLiteral("idproduit"));
        const QVariant op = rs.Field(QStringLiteral("idstockop"));
        if (!isRef(produit) || op.isNull()) continue;
        Execute(QStringLiteral("UPDATE commande_mp_produit SET idstockop = ? WHERE idproduit = ?;"), {op, produit});
    }
    CloseRs(rs);
}

void receiptSeries() {
    RecordSet rs = OpenReq(QStringLiteral("SELECT e.idstockentree, o.idstockserie FROM stock_entree e "
                                          "LEFT JOIN stock_op o ON o.idstockop = e.idstockop;"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant serie = rs.Field(QStringLiteral("idstockserie"));
        if (!isRef(serie)) continue;
        Execute(QStringLiteral("UPDATE stock_entree SET idstockserie = ? WHERE idstockentree = ?;"),
                {serie, rs.Field(QStringLiteral("idstockentree"))});
    }
    CloseRs(rs);
}

// Every operation of a series was in the series' one cell.
void operationCells() {
    RecordSet rs = OpenReq(QStringLiteral("SELECT idstockserie, nocellule FROM stock_serie;"));
    for (; !rs.Eof(); rs.MoveNext())
        Execute(QStringLiteral("UPDATE stock_op SET nocellule = ? WHERE idstockserie = ?;"),
                {rs.Field(QStringLiteral("nocellule")).toString(), rs.Field(QStringLiteral("idstockserie"))});
    CloseRs(rs);
}

// First and last operation of each series; a series without operations keeps
// its dates. Only 12-character date-time texts count: some older adjustments
// hold "dd/mm/yyyy hh:nn" (repaired by a later upgrade step), which neither
// sorts as a date nor fits the series' date columns.
void seriesDates() {
    RecordSet rs = OpenReq(QStringLiteral("SELECT s.idstockserie, MIN(o.dateheureop) AS debut, MAX(o.dateheureop) AS fin "
                                          "FROM stock_serie s JOIN stock_op o ON o.idstockserie = s.idstockserie "
                                          "WHERE LENGTH(o.dateheureop) = 12 GROUP BY s.idstockserie;"));
    for (; !rs.Eof(); rs.MoveNext())
        Execute(QStringLiteral("UPDATE stock_serie SET dateheuredebut = ?, dateheurefin = ? WHERE idstockserie = ?;"),
                {rs.Field(QStringLiteral("debut")).toString(), rs.Field(QStringLiteral("fin")).toString(),
                 rs.Field(QStringLiteral("idstockserie"))});
    CloseRs(rs);
}

// The last series of a raw material is its current one, its quantity the stock.
void currentSeries() {
    RecordSet rs = OpenReq(QStringLiteral("SELECT s.idmp, s.idstockserie, s.quantiteserie FROM stock_serie s "
                                          "JOIN (SELECT idmp, MAX(idstockserie) AS derniere FROM stock_serie GROUP BY idmp) d "
                                          "ON d.idmp = s.idmp AND d.derniere = s.idstockserie "
                                          "JOIN mp ON mp.idmp = s.idmp;"));
    for (; !rs.Eof(); rs.MoveNext())
        Execute(QStringLiteral("UPDATE mp SET idstockserie = ?, quantitemp = ? WHERE idmp = ?;"),
                {rs.Field(QStringLiteral("idstockserie")), rs.Field(QStringLiteral("quantiteserie")).toLongLong(),
                 rs.Field(QStringLiteral("idmp"))});
    CloseRs(rs);
}

}  // namespace

void ConvertStocks() {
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

}  // namespace KorvaneAppData
