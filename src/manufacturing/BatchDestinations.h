#pragma once
// The order lines a batch serves (its commande_fab rows) as the batch editor
// lists, offers, adds and removes them; fab.quantitedest follows each change.
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace Manufacturing {

// One row of the destination list. Several rows of one line and batch are
// listed as one, their quantities added up.
struct LigneDest {
    qint32 idproduit = 0;
    QString texte;    // "client, town [number]"
    qint32 quantite = 0;
    QVariant iddepot; // the row's colour, NULL for none
};
QList<LigneDest> ListeDest(qint32 idfab);

// An open order line (no delivery note yet) the batch does not serve and
// whose formulas match it, by the wished date of its order.
struct ProduitOffert {
    qint32 idproduit = 0;
    QString nomproduit;
    QString client;  // "name, town"
    QString date;    // "dd/mm/yyyy"
    QVariant iddepot;
};
QList<ProduitOffert> ProduitsOfferts(qint32 idfab);

// The kilograms proposed for a line that still needs `reste` when the batch
// has `libre` free; none when either is below 1 (nothing is said then).
std::optional<qint32> QuantiteDestProposee(qint32 reste, qint32 libre);
// The typed kilograms, lowered to what the line needs and the batch has.
qint32 QuantiteDestBornee(qint32 saisie, qint32 reste, qint32 libre);

// What the save of a batch deleted meanwhile by another workstation is told,
// `suite` saying what was not done.
QString MessageFabSupprimee(const QString& suite);
// Locks the batch's row (after the lines it locks, see data/Transaction.h);
// gone, refuses the save with MessageFabSupprimee(suite).
void VerrouillerFab(qint32 idfab, const QString& suite);
// What a change of a line's share is told when another workstation took the
// line off the batch meanwhile (or deleted the line).
QString MessageDestRetiree();

// What the destination frame is told when another workstation gave the batch
// or the line meanwhile: what the line still needs and the batch has free now.
QString MessageDestPrise(qint32 reste, qint32 libre);
// Adds the row and recomputes the batch's assigned quantity, in one
// transaction. A line that does not exist raises an error and writes nothing.
// With the batch's kilograms as the editor holds them (`quantiteFab`), the
// line's need and the batch's free kilograms, which the frame bounded the
// quantity by, are read again under the line's and the batch's locks: when
// the quantity no longer fits in either, nothing is written and the refusal
// is given (MessageDestPrise); "" once added.
QString AjouterDest(qint32 idfab, qint32 idproduit, qint32 quantite, std::optional<qint32> quantiteFab = std::nullopt);
// Removes every row of the line for the batch, then recomputes; no when there
// was none left to remove (MessageDestRetiree). The line, then the batch,
// locked first; a batch deleted meanwhile is refused.
bool SupprimerDest(qint32 idfab, qint32 idproduit);
// Gives the line's row of the batch another quantity; no when it has none
// (any longer: MessageDestRetiree). Locks as SupprimerDest.
bool ChangerQuantiteDest(qint32 idfab, qint32 idproduit, qint32 quantite);
// The row's quantity, none when the line has no row for the batch.
std::optional<qint32> QuantiteDest(qint32 idfab, qint32 idproduit);
// The whole batch counts as assigned, whatever its rows.
void FabSansLivraison(qint32 idfab);

}  // namespace Manufacturing
