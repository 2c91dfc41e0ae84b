#pragma once
// The composition of an order line or of a batch being edited, as the order
// window and the batch editor hold it in their two lists (the formulas, and
// the raw materials that result), and the questions asked about a stored
// order line. Nothing here writes to the database.
//
// Numbers in the lists are texts in the workstation's number format, as the
// user sees them; percentages are worked out in single precision and every
// rounding goes half to even.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Manufacturing {

// One formula of the mix.
struct FormuleLigne {
    QString nom;      // the formula's name
    QString tag;      // idformulecompo; "0" or no number: the row is left out of the sums
    QString pourcent; // the percentage typed; empty for a formula typed in kilograms
    QString kg;       // order window: the kilograms typed, " " for a formula typed in percent
    QString reel;     // order window: the formula's real share of the line
    bool operator==(const FormuleLigne&) const = default;
};

// The formula list: the order window's has 4 columns ("Nom formule", "%",
// "kg", "% réel"), the batch editor's 2 ("Nom formule", "%"); the share of a
// formula is the real share with 4 columns, the typed percentage otherwise.
struct FormuleListe {
    int colonnes = 4;
    QList<FormuleLigne> lignes;
};

// One raw material of the composition.
struct CompoLigne {
    QString nom;       // nommp
    QString tag;
    QString pourcent;  // of the line or batch, 3 decimals
    QString quantite;  // kg
    QString cellule;   // the fourth column: empty (order window: the price column)
    QStringList autres;  // the batch editor's further columns
    bool gras = false;
    bool operator==(const CompoLigne&) const = default;
};

// The composition list: 4 columns in the order window ("Nom MP", "%",
// "Quantité", "Prix"), 8 in the batch editor.
struct CompoListe {
    int colonnes = 4;
    QList<CompoLigne> lignes;
};

// The designation of the mix: "A" alone at 100 %, "A [60 %] + B [40 %]" otherwise.
QString GetFormuleDesignation(const FormuleListe& formules);

// The real share of each formula of an order line of `quantite` kg (above
// zero): formulas typed in kilograms take their weight out first, those typed
// in percent share the rest; the last row takes a remainder below 0.03. The
// list is left as it was when the kilograms weigh more than the line.
void RecalcFormuleList(FormuleListe& formules, qint32 quantite);

// Rebuilds the composition of the mix for `quantite` kg, grouping equal raw
// materials when asked, and closes the percentages to 100 on the last row.
// With a price label, it receives the raw-material cost of one tonne
// (" €/t (vente base 5t)") or "Prix non calculable". False, with the
// composition emptied and the label untouched, when there is no formula.
bool MakeCompoList(const FormuleListe& formules, CompoListe& compo, qint32 quantite, bool regrouper, QString* label);

// Moves the liquid feed (site setting AlimentLiquide) to the end of the list.
void VerifAL(CompoListe& compo);

// Whether the line is made at the mill: no when every formula of the line is
// marked not manufactured, and for a line without formulas (a raw material
// sold as such) or whose formulas are gone.
bool IsFabricable(qint32 idproduit);

// The kilograms of raw materials added to the line by weight.
qint32 CalcMinerauxProduit(qint32 idproduit);
// The same for many lines at once, by line; lines with none are left out.
QHash<qint32, qint32> CalcMinerauxProduits(const QList<qint32>& idproduits);

// Six calendar months later, the time kept; the last day of the month when
// the day does not exist there.
QDateTime GetDatePeremption(const QDateTime& date);

// The kilograms of raw materials the line really used, raw material by raw
// material (idmp, kg), in order of first appearance: from its batches' lines
// (by weight when the site invoices weighed quantities, else as planned and
// scaled to the weighed quantity of the line), or, without batch, one entry
// of what was ordered. idmps restricts the raw materials; empty: all of them.
QList<QPair<qint32, double>> GetQuantitesMPProduit(qint32 idproduit, const QList<qint32>& idmps);

}  // namespace Manufacturing
