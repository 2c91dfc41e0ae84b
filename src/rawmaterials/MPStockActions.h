#pragma once
// The stock actions of the raw-material card, apart from its widgets: the
// operations of a series as LstStocks shows them, the manual adjustment, the
// change of an operation's cell and the CSV export of the listed operations.
#include <QList>
#include <QString>

#include <optional>

namespace RawMaterials {

// One operation of a series, as displayed.
struct StockOpLigne {
    qint32 idstockop = 0;
    QString operation;  // nomchangement of the letter
    QString quantite;   // FormatQuantite of the signed kg
    QString cellule;
    QString entree;     // " " when none
    QString fab;        // " " when no batch line used it
    QString dateheure;  // "dd/mm/yy hh:nn"
    bool operator==(const StockOpLigne&) const = default;
};

// The operations of the series in date order; none for series 0.
QList<StockOpLigne> LireOperationsStock(qint32 idstockserie);

// Where a page of operations ends: the list goes on after it.
struct StockOpCle {
    QString dateheureop;  // as stored
    qint32 idstockop = 0;
};
struct StockOpsPage {
    QList<StockOpLigne> lignes;
    QList<StockOpCle> cles;  // of each row
    StockOpCle premiere;     // of the first row
    StockOpCle derniere;     // of the last row
    bool suite = false;   // more operations follow (precede, for a page read backwards)
};
// At most `limite` operations of the series in the same order, from the
// first or after `apres`: a series of years is read as far as it is shown.
StockOpsPage LireOperationsStockPage(qint32 idstockserie, int limite, const std::optional<StockOpCle>& apres = std::nullopt);
// The at most `limite` operations just before `avant`, in the same order:
// a list that let its first rows go reads them again.
StockOpsPage LireOperationsStockPageAvant(qint32 idstockserie, int limite, const StockOpCle& avant);

// Posts the typed quantity (rounded half to even) as an 'A' operation dated
// now in the cell. Gives the new operation, or 0 when nothing is posted: no
// raw material, a text that is no number, or 0 kg.
qint32 PosterAjustement(qint32 idmp, const QString& cellule, const QString& quantite);

// A cell is a text of at most 20 characters; the empty text means no cell.
constexpr int CelluleLongueurMax = 20;
bool CelluleValide(const QString& cellule);
// Moves the operation to the cell, under its raw material's lock, and
// rebuilds the series' running sums: a cell's sum stays that of its ledger.
// `montree`: the operation's cell as the window showed it; the operation
// deleted, or its cell changed meanwhile, nothing is written (a refusal).
void ChangerCelluleOperation(qint32 idstockop, const QString& cellule, const std::optional<QString>& montree = std::nullopt);

// "Export/stocks <name>.csv" in the shared data folder. Characters that would
// lead out of that folder ("/", "\") or cannot be in a file name (control
// characters) become "_".
QString FichierExportStocks(const QString& nommp);
// Writes the operations (Windows-1252, CR LF, ";", no quoting) to that file,
// creating the folder, replacing any older file. Gives the file's path.
QString EcrireStocksCSV(const QString& nommp, const QList<StockOpLigne>& lignes);
// The same for every operation of the series, each written as it is read
// (one statement, whatever the series' length; nothing kept).
QString EcrireStocksSerieCSV(const QString& nommp, qint32 idstockserie);

}  // namespace RawMaterials
