#pragma once
// One batch as the batch editor holds it (header fields as texts, the formula
// list of 2 columns, the composition of 8), read from the batch tables and
// written back; the editor's rules that do not need a window: the enabling
// rules, the composition total, the resend to the weighing terminal.
//
// A batch is locked once one of its lines is weighed or taken out of stock:
// from then on its formulas and lines are no longer rewritten.
#include "manufacturing/EditedMPLine.h"
#include "manufacturing/OrderLineComposition.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace Manufacturing {

// Columns of the composition after "Cellule": CompoLigne::autres.
enum ColonneAutre { AutrePesee = 0, AutreID = 1, AutreStock = 2, AutreSource = 3 };
// What the composition shows for the stored cell "$".
inline const QString CelluleSacs = QStringLiteral("[sacs]");
// The cleaning list's first entry, stored as "N".
inline const QString NettoyageAucun = QStringLiteral("[aucun]");

struct FabFenetre {
    qint32 idfab = 0;        // TxtNoInt
    QString quantite;        // TxtQuantite
    QString designation;     // TxtDesignation
    QString technicien;      // CmbNomTechnicien
    QString nettoyage;       // CmbNettMel: a cleaning name or "[aucun]"
    QString sortie;          // CmbSortie
    QDateTime dateHeure;     // DtpDateHeure
    QString iddepot;         // CmbDepot's identifier; empty for none
    FormuleListe formules{2, {}};
    CompoListe compo{8, {}};
};

// Whether a line of the batch is weighed or taken out of stock.
bool FabVerrouillee(qint32 idfab);

struct FabChargee {
    FabFenetre fab;
    bool verrouillee = false;
};
// None when the batch does not exist.
std::optional<FabChargee> ChargerFab(qint32 idfab);

// The share typed for one of the batch's formulas: a whole percentage from 1
// to 100; nothing for any other text (a fraction included). The formula entry and
// the save take the same.
std::optional<qint32> PartFormuleFab(const QString& texte);

// A check of the save that failed: the field and the label of its message.
enum class ChampFab { Quantite, Designation, Pourcent, Compo };
enum class GenreErreurFab { Invalide, NonRenseigne, ListeVide };
struct ErreurFab {
    ChampFab champ;
    GenreErreurFab genre;
    QString label;
};

struct EnregFab {
    std::optional<ErreurFab> erreur;  // nothing written
    qint32 idfab = 0;                 // the batch stored (for a new one, the key read back)
    // A stored batch found weighed or taken out of stock since it was loaded:
    // its header was written, its lines were left as they are.
    bool verrouilleeEntreTemps = false;
};

// Checks, then writes the batch in one transaction: a new batch is inserted;
// a stored one updated; the formulas and lines replaced unless the batch is
// locked (read again just before), or, under /debugfab, updated one by one
// with their weighed quantity. The rows' tags become their idmp. With
// sortieStock the batch's stock debit (StocksFabrication) is part of the same
// transaction: a batch "OK + stock" is never stored without it.
// sansLivraison: the whole batch kept at the mill (FabSansLivraison) in the same transaction.
EnregFab EnregistrerFab(FabFenetre& fab, bool nouvelle, bool verrouillee, bool debugFab, bool sortieStock = false,
                        bool sansLivraison = false);

// The editor's enabling rules.
struct EtatFab {
    bool formules = true;      // CmbFormule, TxtPourcent, BtnAjoutFormule (S < 100)
    bool editionFormules = true;  // LstFormules, the formula and composition buttons, the check boxes
    bool quantite = true;      // TxtQuantite
    bool ajoutDest = false;
    bool supprDest = false;
};
// `sommeDest`: the kilograms listed as destinations; `nbDest`: their rows.
EtatFab ActiverControlesFab(const FabFenetre& fab, bool verrouillee, bool debugFab, qint32 sommeDest, int nbDest);

// The composition total: "0%" for none, else the sum on 3 decimals and "%";
// red when it is not exactly 100.
struct TotalCompo {
    QString texte;
    bool rouge = false;
};
TotalCompo CalcTotal(const CompoListe& compo);

// The whole-number share of each formula, summed (the enabling rules' S).
qint32 SommePartsFormules(const FormuleListe& formules);

// "Renvoyer sur l'IDe": lowers the terminal's last sent formula below the
// batch so that it and the later ones are sent again; a lower setting stays.
// Refused, the marker left, when another workstation deleted the batch.
void RenvoyerSurIDe(qint32 idfab);

// A stored line of a locked batch deleted (the debug mode's "Supprimer"),
// decided from what the window showed of it: its weighed kilograms and its
// stock debit ("" for none). Read again under the batch's lock; weighed,
// debited or deleted meanwhile by another workstation, nothing is deleted
// (a refusal saying so).
void SupprimerLigneFab(qint32 idfab, qint32 idfabmp, const QString& peseeMontree, const QString& stockMontre);
QString MessageLigneFabChangee();

// ---- The raw-material line dialog -----------------------------------------


enum class ChampMPF { NomMP, Pourcent, Quantite };
struct ErreurMPF {
    ChampMPF champ;
    bool invalide = true;  // else not filled in
    QString label;
};
struct SaisieMPF {
    QString nom, pourcent, quantite, cellule, pesee;
};
// The accepted line, or the first field refused. The percentage is not
// limited to a range but fits single precision; the kilograms are whole, not negative, and fit 32 bits.
std::optional<ErreurMPF> ValiderMPF(const SaisieMPF& saisie, EditedMPLine& ligne);

}  // namespace Manufacturing
