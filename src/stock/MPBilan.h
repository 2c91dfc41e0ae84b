#pragma once
// The cell balance's rules and its save, apart from the dialog: the checks of
// the counted cells, whether the balance changes anything, and the writing of
// the new series (closed old series, carried cells, compaction, cached totals)
// in one transaction.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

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

// Saves a checked balance; gives the resulting series (the current one when
// nothing had to change, else the new one). One transaction.
qint32 EnregistrerBilan(qint32 serie, qint32 idmp, const QDateTime& date, const QList<BilanSlot>& cases,
                        qint32 quantiteEntree);

}  // namespace Stock
