#pragma once
// The commands of the word table that read or write the database before they
// open or print: the new trip, the formula and order-line choices, and the
// lists whose criteria are picked from the site's data.
#include <QString>

namespace ShellDb {

// A new order window on the order of the line, with the line in its line
// fields; reports its failures under "AppFunctions.ModifProduitCommande".
void ModifProduitCommande(qint32 idproduit);

void AskModifProduit(const QString& = {});
// "all": every formula; otherwise the displayed ones only.
void AskModifFormule(const QString& which);
// "Ajouter un planning": adds the trip, then opens it.
void AjoutPlanning(const QString& = {});
void AskClientList(const QString& = {});
// kind: "contrat" or "echange".
void AskAccountList(const QString& kind);
void AskBLList(const QString& = {});

// Registers the commands above under their names for the word table, the
// value-list editor FrmListes, and the data layer's SQL console and user manager.
void InstallDatabaseCommands();

}  // namespace ShellDb
