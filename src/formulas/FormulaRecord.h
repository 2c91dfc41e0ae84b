#pragma once
// A formula without its window: one formula read for the editor, the checks
// and the save of a typed formula with its links and, when asked, a new dated
// composition, and the texts the editor derives from its composition lines.
//
//   const auto typed = pane.input();
//   const Formulas::SaveResult r = Formulas::EnregistrerFormule(typed);
//   if (r.refus) ... the message of the failed check, nothing written
//
// The current composition of a formula is its formule_compo row with the
// highest idformulecompo, whatever its date; compositions are never changed.
#include "data/Precondition.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Formulas {

// One composition line as the editor lists it: the raw material's name and
// the percentage as text, written with the workstation's decimal separator.
struct LigneCompo {
    QString nommp;
    QString pourcent;
};

// The formula as typed in the editor.
struct FormuleInput {
    bool nouvelle = true;        // insert rather than update
    QString noInt;               // the shown identifier (TxtNoInt) of an existing formula
    QString nomformule;          // as typed
    QString idcomplement;        // identifiers of the pick lists, as text
    QString idmodeemploi;
    QString idfabfamille;        // "0": no family
    bool echange = false;
    bool boni = false;
    bool afficher = true;
    bool fabricable = true;
    QString codefacture, codefacturebig, codefacturesac, codefacturecontrat, codeformulation, codeean;
    QStringList cdc;             // the titles of the selected cahiers des charges, in list order
    QStringList depots;          // the selected depot names, in list order
    QList<LigneCompo> lignes;
    bool modifierCompo = false;  // "Modifier la composition" ticked
    QDateTime dateHeure;         // the date of a new composition
    // An existing formula: what the editor showed (FormuleData::decided),
    // read again under the formula's lock; empty: nothing to compare.
    KorvaneData::Precondition decided;
};

// Why a save was refused, in the order the checks run.
enum class Refus {
    Aucun,
    NomVide,        // "Nom de la formule" not filled in
    ListeVide,      // no composition line
    EANInvalide,    // "Le code EAN-13" present and wrong
    TotalPas100,    // the lines do not total 100 (rounded to 2 decimals)
    MPInconnue,     // a line names no raw material (mpInconnue)
    CompoSansID,    // the engine gave no key to the new composition
};

struct SaveResult {
    Refus refus = Refus::Aucun;
    QString mpInconnue;    // the line's name for MPInconnue
    qint32 idformule = 0;  // the saved formula
    qint32 idformulecompo = 0;  // the new composition, 0 when none was written
};

// The sum of the lines that read as numbers, in single precision, as the
// total label and the save add them.
float TotalPourcent(const QList<LigneCompo>& lignes);
// "Total : 100%": the sum rounded to 2 decimals, half to even, without trailing zeros.
QString TexteTotal(const QList<LigneCompo>& lignes);
// Yes when the lines total 100 once the sum is rounded to 2 decimals.
bool TotalEgal100(const QList<LigneCompo>& lignes);

// Checks the formula, then writes it in one transaction: the header (insert
// or update), its cahier-des-charges and depot links, and a new composition when
// the formula is new or modifierCompo is set. A refusal writes nothing.
SaveResult EnregistrerFormule(const FormuleInput& input);

// One formula as the editor shows it.
struct FormuleData {
    qint32 idformule = 0;
    QString nomformule;
    qint32 idcomplement = 0;
    qint32 idmodeemploi = 0;
    qint32 idfabfamille = 0;  // 0 for NULL
    bool echange = false, boni = false, afficher = true, fabricable = true;
    QString codefacture, codefacturebig, codefacturesac, codefacturecontrat, codeformulation, codeean;
    QStringList cdc;      // titles of its cahiers des charges
    QStringList depots;   // names of its depots
    qint32 idformulecompo = 0;  // its current composition, 0 when it has none
    QList<LigneCompo> lignes;   // the lines of that composition, in order
    // What the editor shows: the header, its links and its current
    // composition. Changed meanwhile by another workstation, the save refuses
    // (MessageFormuleChangee) rather than write its older view over them.
    KorvaneData::Precondition decided;
};
QString MessageFormuleChangee();
// Nothing when no formula has that identifier.
std::optional<FormuleData> LireFormule(qint32 idformule);

// The text of a new percentage: the typed text after Decimales, read in single
// precision (12.50 → "12,5"); nothing when it is no number or outside 0..100.
std::optional<QString> PourcentLigne(const QString& typed);
// The text of a percentage changed by double-click: any number, written back
// from its double-precision value; nothing when it is no number.
std::optional<QString> PourcentModifie(const QString& typed);

// The SMS of a composition: the name, CR LF, then "Orge (60%), Soja (40%)".
QString TexteSMS(const QString& nomformule, const QList<LigneCompo>& lignes);

// The components of the lines' raw materials, by name; nothing when a line
// names no raw material.
std::optional<QStringList> ComposantsDesLignes(const QList<LigneCompo>& lignes);

}  // namespace Formulas
