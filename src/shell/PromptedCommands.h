#pragma once
// Commands that first ask for the record to work on (a number, a formula, a
// file, a new trip), and the openers that put one record into a new editor,
// which the business windows call too.
#include <QString>
#include <optional>

namespace KorvaneAppFunctions {

// The openers: each reports its failures under "AppFunctions.<name>" and
// passes them up. A missing editor gives FonctionNonDispo.
// A new trip editor on the trip; an editor that refused the trip (its Modif
// answered no, or it closed itself) is not shown.
void ModifPlanning(qint32 idplanning);
// A new batch editor on the batch.
void ModifFabrication(qint32 idfab);
// A new order window on the order of the line, with the line in its line fields.
void ModifProduitCommande(qint32 idproduit);
// The shared delivery-note print dialog on the note, mode "P" or "A".
void ImprimerBonLivraison(qint32 idbl, const QString& mode);

// A new window of the form, its own BtnModifier_Click (which asks for the
// record), then shown; a window that closed itself meanwhile stays closed.
void OpenWithModifier(const QString& form);

// The number typed in an input box, as a 32-bit whole number (half to even);
// none when cancelled or not a number. Too large a number raises error 6.
std::optional<qint32> AskNumber(const QString& title, const QString& prompt);

// The prompted commands of the word table.
void AskBonLivraison(const QString& mode);
void AskBonFabrication(const QString& mode);
void AskPlanningSheet(const QString& mode);
void AskModifPlanning();
void AskModifFabrication();
void AskModifFabrications();
void AskModifCommande();
void AskModifProduit();
// all: every formula; else the displayed ones only.
void AskModifFormule(bool all);
void AskImportFormules();
void AskTarifFormules();
// "Ajouter un planning": adds the trip, then opens it.
void AjoutPlanning();

}  // namespace KorvaneAppFunctions
