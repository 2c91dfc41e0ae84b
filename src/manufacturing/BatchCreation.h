#pragma once
// A batch for one or more order lines of the same composition: a new batch
// copied from the first line (the reference) and scaled to the quantity to
// make, or a batch still holding kilograms no line has taken, then shared
// among the lines in their order. The dialog that chooses between the two is
// FrmFabricationCreer; Fabriquer (FrmFabricationCreer.h) runs the whole.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace Manufacturing {

struct LigneReference {
    qint32 idproduit = 0;
    QString nomproduit;
    qint32 quantitecommandee = 0;
    qint32 iddepot = 0;
};
// None when the line does not exist.
std::optional<LigneReference> LireLigneReference(qint32 idproduit);

// What the line still needs: its ordered kilograms less what batches gave it.
qint32 QuantiteRestante(qint32 idproduit);
// The sum of what the lines still need (may be 0 or below).
qint32 QuantiteProposee(const QList<qint32>& lignes);

// A batch offered in the dialog's list.
struct FabOfferte {
    qint32 idfab = 0;
    QString dateHeure;  // "dd/mm/yyyy hh:nn"
    QString quantite;   // unassigned kilograms, "1 000 kg"
    QString nomfab;
    QVariant iddepot;   // the row's colour
};
struct OffreFabs {
    bool pyxolde = false;  // the production program's own orders for the line
    QList<FabOfferte> fabs;
};
// With the production program on, its manufacturing orders of the line that
// still hold kilograms; else (or when there are none) the batches in stock
// dated before 60 days from today whose formulas match the line, newest first.
OffreFabs FabsOffertes(const LigneReference& reference, const QDateTime& now);

// Why a new batch cannot be made for the reference line: its ordered
// quantity is 0, so nothing gives the raw materials' share. Empty when it can.
QString RefusNouvelleFab(const LigneReference& reference);

// Writes the new batch (fab, its formulas and raw-material lines copied from
// the reference line, kilograms scaled half to even) and gives its number.
// The caller's transaction holds it together with the sharing.
qint32 CreerFab(const LigneReference& reference, qint32 quantite, const QDateTime& now);
// Gives the batch's unassigned kilograms to the lines in list order, each its
// remaining need, the line where it runs out (or one needing nothing) what is
// left; then recomputes the batch's assigned quantity.
void PartagerFab(qint32 idfab, const QList<qint32>& lignes);
// What the dialog's OK writes, in one transaction: the new batch of
// `quantite` kg (idfabStock 0) or the batch in stock idfabStock, shared among
// the lines, with the lines and that batch locked. When what the lines still
// need is no longer `proposee` (the dialog's proposal: another workstation
// gave them a batch meanwhile), nothing is written, the user is told so, and
// the answer is 0; so too when a line was deleted meanwhile
// (MessageLigneSupprimee). Otherwise the batch given to the lines.
QString MessageFabriqueAilleurs(qint32 reste);
QString MessageLigneSupprimee();
qint32 EnregistrerFabrication(const LigneReference& reference, const QList<qint32>& lignes, qint32 proposee, qint32 quantite,
                              qint32 idfabStock, const QDateTime& now);

}  // namespace Manufacturing
