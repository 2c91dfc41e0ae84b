#pragma once
// The save of a raw-material receipt apart from its window: the field checks,
// the truck's previous-load question, the writing of a new or a modified
// receipt, and the pending dated versions of the raw material applied at the
// first receipt on or after their date.
#include "base/UiServices.h"
#include "stock/MPBilan.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace Stock {

// The receipt's fields as the window holds them.
struct EntreeMP {
    qint32 idstockentree = 0;  // the loaded receipt, for a modification
    QString nommp;
    qint32 iddepot = 0;
    QString nocellule;
    QString finCellule;  // stock of the cell before the receipt, as shown
    QString quantite;    // as typed
    bool sacs = false;
    QString nolot, origine, fournisseur, transporteur, provenance, immatriculation;
    QString marchandise;     // the previous load's text
    QString marchandiseTag;  // its goods id, "0" typed freely, empty when none chosen
    int nettoyageIndex = 0;  // -1 none selected, 0 "[aucun]"
    QString nettoyage;       // the selected cleaning's name
    QString controles;
    QDateTime dateheure;  // arrival
    QDate peremption;
};

// The field that fails the checks, and how to say it.
struct RefusEntree {
    enum Champ { Aucun, NomMP, Quantite, Nettoyage, Cellule, Marchandise, Depot } champ = Aucun;
    QString texte;  // the field's label, its noun phrase for Invalide, or the whole message for Perso
    enum Forme { Erreur, Invalide, Perso } forme = Erreur;  // the status text's form
};

// The checks of a save, in order; on success idmp and quantite are set.
RefusEntree VerifierEntree(const EntreeMP& e, qint32& idmp, qint32& quantite);

// A typed quantity in whole kg (the workstation's decimal separator, half to
// even); nullopt when it is not a number, negative, or too big for the ledger.
std::optional<qint32> QuantiteEntree(const QString& texte);

// The question the previous load and the cleaning call for, none when the
// cleaning is enough.
std::optional<KorvaneFunctions::MsgBoxRequest> QuestionMarchandise(const EntreeMP& e);

// The pending version dates of the raw material on or before the arrival
// day, as the user accepts them in date order (the first No ends each list).
struct VersionsAcceptees {
    QStringList compo, val;  // "yyyymmdd"
};
VersionsAcceptees DemanderVersions(qint32 idmp, const QDate& arrivee);
// Each accepted version replaces the raw material's whole list (composition
// or values) and is deleted, in date order; inside the caller's transaction.
// The one place pending versions become current.
void AppliquerVersions(qint32 idmp, const VersionsAcceptees& versions);

// A new receipt in the series its cell balance gave: the row, its "E"
// operation and the accepted versions, in one transaction. Gives its number;
// 0, with nothing written, when that series is no longer the raw material's
// current one (another workstation's balance since: MessageSerieChangee).
qint32 AjouterEntree(const EntreeMP& e, qint32 idmp, qint32 quantite, qint32 idstockserie,
                     const VersionsAcceptees& versions);
QString MessageSerieChangee();
// A new receipt with the balance counted for it in the balance dialog, the
// whole in one transaction: the balance, then the receipt as AjouterEntree
// writes it, in the series the balance leaves. The cell's stock before the
// receipt is read once the balance is written. Gives the receipt's number;
// none, with nothing written, when the stock is no longer what the dialog
// read (MessageStockChange).
std::optional<qint32> AjouterEntreeBilan(const EntreeMP& e, qint32 idmp, qint32 quantite, const BilanCompte& bilan,
                                         const VersionsAcceptees& versions);

// A loaded receipt saved again: its descriptive columns, its quantity (with
// its "E" operation, while that is still in the current series and both
// quantities are above 0) and the accepted versions, in one transaction.
// A quantity changed on a receipt that another workstation's balance has
// since moved out of the current series is refused (MessageEntreeBilan).
QString MessageEntreeBilan();
void ModifierEntree(const EntreeMP& e, qint32 idmp, qint32 quantite, const VersionsAcceptees& versions);

// Whether the loaded receipt's quantity may still change: the receipt has no
// series (older rows), or its "E" operation is in a current series.
bool QuantiteModifiable(qint32 idstockentree);

// The first raw material whose name matches the pattern ("%" and "_" as
// wildcards, case and accents ignored).
struct MPTrouvee {
    qint32 idmp = 0;
    QString nommp;
    bool sansDlc = false;  // no best-before date
};
std::optional<MPTrouvee> ChercherMP(const QString& motif);

// A recorded receipt as the window loads it; nullopt when there is none.
struct EntreeLue {
    EntreeMP champs;  // the cleaning by name; peremption null when not a date
    qint32 idmp = 0;
};
std::optional<EntreeLue> LireEntree(qint32 idstockentree);

}  // namespace Stock
