#pragma once
// The cell balance's rules and its save, apart from the dialog: the checks of
// the counted cells, whether the balance changes anything, and the writing of
// the new series (closed old series, carried cells, compaction, cached totals)
// in one transaction.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Stock {

// The dialog's number of cell cases.
constexpr int BilanSlots = 8;

// One cell slot as the user left it, beside what SetStock loaded into it.
struct BilanSlot {
    bool coche = false;
    QString cellule;
    QString avant;      // estimated quantity as typed
    QString nettoyage;  // cleaning kind name, "[aucun]" for none
    bool cocheInitial = false;
    QString celluleInitiale;
    QString avantInitial = QStringLiteral("0");
};

inline const QString Aucun = QStringLiteral("[aucun]");

// The first ticked slot that fails the save's checks.
struct BilanRefus {
    enum Kind { Aucun, QuantiteInvalide, CelluleDouble } kind = Aucun;
    int slot = -1;
};
BilanRefus VerifierBilan(const QList<BilanSlot>& cases);

// Yes when the save must open a new series whatever the series holds:
// receipt mode, or a ticked slot new, changed or cleaned.
bool BilanModifie(const QList<BilanSlot>& cases, qint32 quantiteEntree);

// The distinct cells of the series' operations, in the order the engine gives them.
QStringList CellulesSerie(qint32 idstockserie);

// What the dialog read of the stock when it opened: the series and its
// operations (how many, the last one, their sum).
struct StockLu {
    qint32 serie = 0;
    qint64 nombre = 0;
    qint32 derniere = 0;
    qint64 somme = 0;
    bool operator==(const StockLu&) const = default;
};
StockLu LireStock(qint32 serie);

// Saves a checked balance; gives the resulting series (the current one when
// nothing had to change, else the new one). One transaction, the raw
// material's row locked first. Nothing is written, and the answer is none,
// when the stock is no longer what the dialog read (another workstation made
// a balance, a receipt or a correction meanwhile: MessageStockChange): the
// counted quantities would replace what it wrote.
std::optional<qint32> EnregistrerBilan(const StockLu& lu, qint32 idmp, const QDateTime& date, const QList<BilanSlot>& cases,
                                       qint32 quantiteEntree);
QString MessageStockChange();

// A balance counted in the dialog and not written yet: what the dialog read,
// the balance's date, the slots and the receipt's quantity (receipt mode).
// A receipt writes it in its own transaction, with the receipt.
struct BilanCompte {
    StockLu lu;
    QDateTime date;
    QList<BilanSlot> cases;
    qint32 quantiteEntree = 0;
};
// EnregistrerBilan's writing, inside the caller's transaction, which has
// locked the raw material's row: the resulting series, or none, with nothing
// written, when the stock is no longer what the dialog read.
std::optional<qint32> EcrireBilan(const BilanCompte& b, qint32 idmp);

}  // namespace Stock
