#pragma once
// The order line being edited, as the order window holds it in its two lists:
// the formula mix and the composition it makes. The rules of the editor
// (what can be changed, adding a formula by percent or by weight, the
// raw-material line dialog's arithmetic and checks) and the questions asked
// of the stored line. Nothing here writes to the database.
#include "manufacturing/EditedMPLine.h"
#include "manufacturing/OrderLineComposition.h"

#include <QString>
#include <optional>

namespace Orders {

// ---- The formula mix ------------------------------------------------------

// Percentages loaded from a saved line are real shares of the whole line;
// once a formula typed in kilograms is among them, they are turned back into
// shares of what the kilograms leave and the kilogram rows lose theirs. With
// percent rows totalling 0 nothing changes (there is nothing to share out).
void RecalcPourcentAvecKg(Manufacturing::FormuleListe& formules);

// The percentages of the mix (rows whose "%" is neither empty nor blank), in single precision.
float SommePourcentFormules(const Manufacturing::FormuleListe& formules);
// The kilograms of the rows typed in kilograms.
qint32 SommeKgFormules(const Manufacturing::FormuleListe& formules);

// What was typed in the formula entry of the line editor.
struct SaisieFormule {
    QString quantite;     // TxtQuantite
    QString pourcent;     // TxtPourcent
    QString kg;           // TxtKg
    bool sacs = false;    // OptSacs
    QString quantiteSac;  // TxtQuantiteSac
    bool ceres = false;   // ChkCeres
    QString formule;      // CmbFormule
    QString noclient;     // TxtNoClient
};

// The field a refused addition points at, and how.
enum class ChampFormule { Quantite, Pourcent, Kg, QuantiteSac, Formule };
enum class GenreErreur { Invalide, ExistePas, Perso };

struct ErreurChamp {
    ChampFormule champ;
    GenreErreur genre;
    QString texte;  // the label, or the whole text of an ErreurPerso
};

struct AjoutFormule {
    std::optional<ErreurChamp> erreur;  // refused by a check: nothing added
    bool ajoute = false;                // false too when a question was answered no
    std::optional<QString> kg;          // TxtKg's new text (a percentage past 100 % went by weight)
    std::optional<QString> pourcent;    // TxtPourcent's new text: what the percentages leave
};

// Adds the formula typed by percentage, or by kilograms, to the end of the
// mix after the checks and questions (invoicing code, cahiers des charges).
// The refresh of the composition is the caller's.
AjoutFormule AjoutFormulePourcent(Manufacturing::FormuleListe& formules, const SaisieFormule& saisie);
AjoutFormule AjoutFormuleKg(Manufacturing::FormuleListe& formules, const SaisieFormule& saisie);

// After every change of the mix: the real shares, the composition rebuilt for
// `quantite` kg (equal raw materials grouped when asked, the raw-material cost
// into `labelPrix` when the label is shown), the liquid feed last when asked.
// The designation of the mix, none for a produced line (its name stays).
std::optional<QString> RafraichirMelange(Manufacturing::FormuleListe& formules, Manufacturing::CompoListe& compo, qint32 quantite, bool regrouper, bool alFin,
                                         QString* labelPrix, bool fabrique);

// A new line quantity typed for the mix: none when it is no number or does
// not exceed the kilogram rows.
std::optional<qint32> NouvelleQuantite(const Manufacturing::FormuleListe& formules, const QString& texte);

// ---- Enabling rules of the editor -----------------------------------------

struct EtatLigne {
    bool fabrique = false;  // ProduitFabrique
    bool facture = false;   // ProduitFacture
    bool mp = false;        // OptMP selected: a raw material sold as such
    bool ceres = false;     // ChkCeres
    bool dateHeure = false; // ChkDateHeureMP
};

// Which controls of the line editor can be used. A produced line locks what
// makes it; lists, frames and the bag field are then left as they are.
struct EtatControles {
    bool fabrique = false;
    bool quantite = false, modifQuantite = false;
    bool optVrac = false, optSacs = false, optFormule = false, optMP = false;
    bool cmbFormule = false, pourcent = false, ajoutFormule = false, kg = false, ajoutFormuleKg = false, supprFormule = false;
    bool noCellule = false, dateHeure = false, dtpDateHeure = false;
    bool plus = false, moins = false, ajoutCompo = false, supprCompo = false, alFin = false, regrouper = false;
    bool lstFormules = false, lstCompo = false;
    bool frameMP = false;           // else FrameCompo
    bool choisirFormule = false;    // the "MP" option is no longer allowed: OptFormule gets selected
    QString labelPourcent;          // the composition total, "0%" when empty
    bool totalRouge = false;
    bool ceres = false, prix = false;
};

// Which of the line editor's controls are enabled, for the line and its lists.
EtatControles EtatControlesLigne(const EtatLigne& ligne, const Manufacturing::FormuleListe& formules, const Manufacturing::CompoListe& compo);

// ---- Stored lines ---------------------------------------------------------

// Why a line cannot be deleted (made, on a trip, or both), empty when it can.
QString RefusSuppressionProduit(qint32 idproduit);
// The line deleted with everything that hangs on it (Manufacturing::DeleteProduit)
// while it is still free, checked again with its row locked: the window
// checked before the user confirmed, and another workstation may have made a
// batch for it, loaded it or deleted it since. Gives "" when deleted, else
// what the other workstation did (nothing deleted).
QString SupprimerProduit(qint32 idproduit);

// ---- The raw-material line dialog -----------------------------------------


enum class ChampMP { NomMP, Pourcent, Quantite, Prix };
struct ErreurMP {
    ChampMP champ;
    bool invalide = true;  // else not filled in (Erreur)
    QString label;
};
struct SaisieMP {
    QString nom, pourcent, quantite, prix;
    bool prixVisible = false;
};
// The accepted line, or the first field refused. A negative price is refused,
// as are kilograms that are negative or do not fit 32 bits.
// The line's quantity as typed: whole kilograms, at least 1.
std::optional<qint32> LineQuantity(const QString& text);
// A composition row's percentage as typed: above 0 (at 3 decimals) and at most 100.
std::optional<double> CompositionPercent(const QString& text);

std::optional<ErreurMP> ValiderMPLine(const SaisieMP& saisie, Manufacturing::EditedMPLine& ligne);

}  // namespace Orders
