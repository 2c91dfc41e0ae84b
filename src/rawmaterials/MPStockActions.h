#pragma once
// The stock actions of the raw-material card, apart from its widgets: the
// operations of a series as LstStocks shows them, the manual adjustment, the
// change of an operation's cell and the CSV export of the listed operations.
#include <QList>
#include <QString>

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

// Posts the typed quantity (rounded half to even) as an 'A' operation dated
// now in the cell. Gives the new operation, or 0 when nothing is posted: no
// raw material, a text that is no number, or 0 kg.
qint32 PosterAjustement(qint32 idmp, const QString& cellule, const QString& quantite);

// A cell is a text of at most 20 characters; the empty text means no cell.
constexpr int CelluleLongueurMax = 20;
bool CelluleValide(const QString& cellule);
// Moves the operation to the cell (the cached totals are left as they are).
void ChangerCelluleOperation(qint32 idstockop, const QString& cellule);

// "Export/stocks <name>.csv" in the shared data folder. Characters that would
// lead out of that folder ("/", "\") or cannot be in a file name (control
// characters) become "_".
QString FichierExportStocks(const QString& nommp);
// Writes the operations (Windows-1252, CR LF, ";", no quoting) to that file,
// creating the folder, replacing any older file. Gives the file's path.
QString EcrireStocksCSV(const QString& nommp, const QList<StockOpLigne>& lignes);

}  // namespace RawMaterials
