#pragma once
// Shared look-ups (name → identifier, identifier → name and a few derived
// values) and pick lists of the business windows. Names are matched as the
// site database compares them: without regard to case or French accents.
#include "data/RecordSet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>


namespace KorvaneData {

// Named value lists come sorted by their text (site setting OrdonnerListe,
// loaded with the main window).
inline bool OrdonnerListe = true;
// The required length of a client number (site setting LongueurNoClient).
inline qint16 LongueurNoClient = 6;
// The terms sheet (cahier des charges) titled "STNO" (cdc.idcdc), 0 when there is none; set at start-up.
inline qint32 IDCDCSTNO = 0;

// ---- Look-ups by name: 0 when nothing is found --------------------------------
qint32 GetClientID(const QString& noclient);
// The clients of many numbers at once, a few hundred a statement: number ->
// id, the numbers no client has left out. A number is found as GetClientID
// finds it (the engine's comparison), under the text it was asked by.
QHash<QString, qint32> GetClientIDs(const QStringList& numbers);
qint32 GetCommercialID(const QString& nomcommercial);
qint32 GetFormuleID(const QString& nomformule);
qint32 GetFabricantID(const QString& nomfabricant);
qint32 GetMPID(const QString& nommp);
qint32 GetEchangeMPID(const QString& nomechangemp);
qint32 GetCDCID(const QString& titrecdc);
qint32 GetDepotID(const QString& nomdepot);
qint32 GetCommandeID(qint32 idproduit);

// ---- Look-ups by identifier: the empty text when nothing is found -----------
QString GetCommercialName(qint32 idcommercial);
QString GetCamionName(qint32 idcamion);
QString GetFormuleName(qint32 idformule);
QString GetMPName(qint32 idmp);
QString GetEchangeMPName(qint32 idechangemp);
QString GetClientNo(qint32 idclient);
QString GetChangementName(const QString& lettrechangement);
// "N" when the name is no operation or cleaning kind.
QString GetChangementLetter(const QString& nomchangement);

// ---- Other look-ups ----------------------------------------------------------
// The delivery note of a client on a trip, 0 when none.
qint32 GetBLID(qint32 idclient, qint32 idplanning);
// The latest composition of a formula (highest identifier), 0 when none.
qint32 GetFormuleCompoID(qint32 idformule);
// The stored date-time text of that composition, empty when none.
QString GetFormuleCompoDate(qint32 idformule);
// The latest composition of every formula, joined by "," ("NULL" when none),
// for an IN (...) clause.
QString GetFormuleCompoActuelleIDs();
// The invoicing code of a formula for a bag size in kg (0: bulk).
QString GetFormuleCodeFact(qint32 idformule, qint32 bagSize);
// The workstation's default depot; warns and gives the first depot when unset.
qint32 GetDepotDefaultID();
// A depot's colour as blue × 65536 + green × 256 + red, read once per process.
qint32 GetDepotColor(qint32 iddepot);
void ClearDepotColors();
// The display name of an order line or of a batch, with its supplements
// (raw materials added by weight). Failures are reported here and give "".
QString GetProduitName(const QString& name, qint32 idproduit, bool detailed, bool withQuantities);
QString GetFabricationName(const QString& name, qint32 idfab, bool detailed, bool withQuantities);
// What those names add to the base name, for many order lines or batches at
// once (a statement per slice of them): the ids that add something, and those
// whose name fails, which their one-by-one call reports. A list of years of
// lines holds few of either.
struct Supplements {
    QHash<qint32, QString> texts;
    QSet<qint32> failed;
};
Supplements GetProduitSupplements(const QList<qint32>& idproduits, bool detailed, bool withQuantities);
Supplements GetFabricationSupplements(const QList<qint32>& idfabs, bool detailed, bool withQuantities);
// The lot text a feed label prints for a batch: "F" and its number. An order
// line prints the lot texts of its batches ("F12/F14"), its own number while
// it has none, so that a batch reads the same on every label.
QString TexteLotFabrication(qint32 idfab);
QString TexteLotProduit(qint32 idproduit);

// The sixteen-colour palette: colour number 0..15 → long colour value.
qint32 PaletteColor(qint32 number);

// ---- Pick lists: never empty (one empty element when nothing is found) ------
QStringList GetList(const QString& nomliste);
QStringList GetMPList(bool all, qint32 iddepot);
QStringList GetEchangeMPList();
QStringList GetNettoyageList();
QStringList GetCDCList(bool byTitle);
QStringList GetFormuleList(bool all, bool fabricableOnly);
// The same formulas' names, at most limit of them, the longest first (to size a
// box before its list is read).
QStringList GetFormuleLongestNames(bool all, bool fabricableOnly, int limit);
QStringList GetFabricantList();
QStringList GetDepotList();
QStringList GetCommercialList();
QStringList GetCamionList(bool all);
QStringList GetBLList();
QStringList GetEtiList();
QStringList GetCelluleList(qint32 idmp, qint32 iddepot);
// The cells of each stock series given, as GetCelluleList lists a raw
// material's (idmp, 0), with the date-time text of each cell's latest
// operation; a few statements for any number of series.
struct CelluleDerniereOp {
    QString nocellule;
    QString derniere;
};
QHash<qint32, QList<CelluleDerniereOp>> GetCellulesDernieresOps(const QList<qint32>& series);

// An option of a print model: model is a record set positioned on a modele_eti
// row (its optionsmodele is read).
QString GetOptionModele(const KorvaneData::RecordSet& model, const QString& key, const QString& def);
// The same on the options text itself: lines "key=value" separated by CR LF.
QString OptionModeleValue(const QVariant& options, const QString& key, const QString& def);

// ---- A truck's compartment capacities --------------------------------------

// camion.capacites holds the capacity of each compartment, in compartment
// order, as whole kilograms separated by ",": "12000,8000".
// One entry as kilograms; nothing when it is not a whole number (blanks around allowed).
std::optional<qint32> CapaciteKg(const QString& entree);
// An example list for a truck of nbcases compartments ("12000,12000"; two
// entries when nbcases is 0 or above 4).
QString ExempleCapacites(qint32 nbcases);
// How a list of capacities is written, for a truck of nbcases compartments:
// "une quantité en kg entiers par case, séparées par des virgules (ex. 12000,12000)".
QString FormeCapacites(qint32 nbcases);

}  // namespace KorvaneData
