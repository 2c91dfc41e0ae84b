#pragma once
// The client account ledger shared by contracts, grain exchanges and bonuses:
// one account row (total and remaining quantity) and its operations, each
// kind named by its table prefix "contrat", "echange" or "boni"
// (contrat_client / contrat_op, idcontrat / idopcontrat, quantitecontrat...).
// Quantities are whole kilograms.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace Clients {

// The prefix, checked: a text that is no kind of account fails (error 5).
const QString& CheckedOpPrefix(const QString& prefix);

// One operation as the account windows list it.
struct OpLigne {
    qint32 idop = 0;
    QString produit;     // the order line, or "-" for an operation entered by hand
    QString nomproduit;  // the line's product, or "Déduction"
    qint32 quantiteop = 0;
    QString dateheure;   // "dd/mm/yy hh:nn"
    bool operator==(const OpLigne&) const = default;
};

// The account's operations, newest first.
QList<OpLigne> LireOperations(const QString& prefix, qint32 id);

// One stored operation with its account, as the modify dialog starts from it.
struct OpStockee {
    qint32 idop = 0;
    qint32 idcompte = 0;
    qint32 quantiteop = 0;
    QDateTime dateheureop;
};
std::optional<OpStockee> LireOperation(const QString& prefix, qint32 idop);

// The typed quantity as a whole number (either decimal separator, halves to
// even); nothing when it is empty, no number, or past 32 bits.
std::optional<qint32> QuantiteSaisie(const QString& typed);

// Stores an operation entered by hand (idproduit 0) on the account at the
// date and time (to the minute) and recomputes the account; "Opération
// ajoutée !". False, writing nothing, when the quantity is empty or no number.
bool AjouterOperation(const QString& prefix, qint32 id, const QString& quantite, const QDateTime& dateheure);
// Changes the quantity and date of a stored operation and recomputes its
// account; "Opération modifiée !". False, writing nothing, when the quantity
// is empty or no number, or the operation is gone.
bool ModifierOperation(const QString& prefix, qint32 idop, const QString& quantite, const QDateTime& dateheure);

// Deletes the account's operation and recomputes the account, under the
// account's lock; no when there was nothing to delete (another workstation
// deleted the operation, its line or the account meanwhile).
bool SupprimerOperation(const QString& prefix, qint32 id, qint32 idop);
inline const QString MessageOperationDisparue =
    QStringLiteral("Cette opération vient d'être supprimée par un autre poste (ou avec son produit commandé) : rien n'a été supprimé.");

// Locks the accounts of one kind by their keys, each once, in key order (the
// lock order within a kind), in the open transaction; gives those gone.
QList<qint32> LockAccounts(const QString& prefix, QList<qint32> ids);

// total minus the account's operations (reads only).
qint64 CalcQuantiteRestante(const QString& prefix, qint32 id, qint32 total);
// Stores the account's remaining quantity from its total and its operations.
void RecalcQuantiteRestante(const QString& prefix, qint32 id);

// Fills the order line's pending (0 kg) contract, exchange and bonus
// operations for the weighed quantity, then deletes those still at 0. One
// transaction, the line locked first (deleted meanwhile: refused); a second
// run on the same line changes nothing.
void CalculerOp(qint32 idproduit, qint32 quantite);

}  // namespace Clients
