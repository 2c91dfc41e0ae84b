#pragma once
// The accounts an order line can draw on (contracts for its formulas, grain
// exchanges for the cereals it holds, bonuses for its bonus formulas), as
// the allocation dialog lists them, and the operations it records for the
// accounts the user keeps. Operations are written with 0 kg: CalculerOp fills
// them in the order of their keys once the line is weighed.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace Orders {

struct LigneEditee;

// One listed account, with the texts of its columns and its style.
struct LigneOp {
    QString type;     // "Contrat", "Echange" or "Boni"
    qint32 id = 0;    // idcontrat, idechange or idboni
    QString nom;      // formula, cereal kind, or the bonus formulas joined by " / "
    QString quantite; // the account's total
    QString reste;    // its remaining quantity
    QString deduire;  // what the line would draw from it
    QString debut;    // "dd/mm/yy", empty when no date
    QString fin;
    qint32 couleur = 0;  // long colour value (255: red)
    bool gras = false;
    bool coche = false;
    bool operator==(const LigneOp&) const = default;
};

// Lists every account of the client that can cover the line, styled against
// `today`, as they stand once the line's contract, exchange and bonus
// operations are given back (EnregistrerOperations does that); nothing is
// written. Nothing when the order line (or its order) does not exist.
std::optional<QList<LigneOp>> ListerOperations(qint32 idproduit, const QDate& today);

// The same for a stored line as the editor holds it: nothing is written.
std::optional<QList<LigneOp>> ComptesOfferts(const LigneEditee& ligne, const QDate& today);

// An account kept by the user, in list order.
struct CompteChoisi {
    QString type;  // "Contrat", "Echange" or "Boni"; anything else is skipped
    qint32 id = 0;
};

// Replaces the line's operations by one of 0 kg per account, in the given
// order, dated `now`: the former ones are given back (their accounts'
// remaining quantities recomputed); the new ones draw nothing yet.
// The line, then the accounts, are locked first; the line or an account
// deleted meanwhile refuses the save (MessageCompteSupprime), nothing written.
void EnregistrerOperations(qint32 idproduit, const QList<CompteChoisi>& comptes, const QDateTime& now);
QString MessageCompteSupprime(const QString& genre, qint32 id);

// The bonus quantity of a line: ordered kg × the sum of its bonus formulas'
// shares (each rounded to a whole percent, halves to even) / 100 / 2, rounded
// halves to even. A share outside 0..255 or a product beyond 32 bits is an
// overflow (error 6).
qint32 QuantiteBoni(qint32 quantite, const QList<double>& pourcents);

}  // namespace Orders
