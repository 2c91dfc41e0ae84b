#pragma once
// The mill's daily work as one workstation does it, through the program's own
// procedures, on rows that every workstation shares: what the several-
// workstations soak runs in a loop, and what the race tests run once in a
// second process while the test holds its own save open.
#include <QString>
#include <QStringList>

#include <functional>

namespace qvws {

// The kinds of work the soak runs, one per slice in turn.
extern const QStringList Kinds;
// What the random soak draws from: every kind of work above, each reference
// row's deletion and uses on its own, and the receipt correction, the
// account windows, the pre-planning boards and the stock clean-up.
extern const QStringList RandomKinds;

constexpr int FirstVirginMp = 1000;   // raw materials with no series yet, one per round
constexpr int FirstDeletedMp = 5000;  // raw materials deleted by number, one per round
constexpr int SharedMp = 2;           // the one series every workstation moves (cells C1, C2 of depot 20)
constexpr int BatchMps[] = {3, 4, 5}; // the lines of every batch
constexpr int Clients = 3;            // clients 2..4 (representative 1)
constexpr int SoakFormule = 1;        // formula 1 (composition 1): contract 1's formula, earns a bonus
constexpr int Postes = 8;             // order lines per trip: one per workstation (more share them)
constexpr int FirstTrip = 10000;      // trips loaded, given their notes and archived, one per round
constexpr int FirstExportTrip = 20000;// trips of the notes to invoice, one per round
constexpr int FirstExportBl = 10000;  // notes to invoice (client 3), one per round
// Contract, exchange and bonus 1 (client 2): small enough that the orders'
// allocations drain them and contend for what the hand-entered credits give back.
constexpr int AccountKg = 10000;

// The rows every workstation shares in the kinds that delete, merge or move
// what others write at the same moment:
constexpr int BalanceMp = 6;          // receipts through the balance dialog into cell C1, corrections at once
constexpr int BalanceStart = 10000;   // its stock before the run
constexpr int FirstDelTrip = 30000;   // empty trips deleted while lines are loaded on them, one per round
constexpr int FirstMoveTrip = 40000;  // two trips per round a load moves between
constexpr int FirstMergeClient = 500000; // two clients per round: the first merged into the second
constexpr int FirstExtraOrder = 1000000; // two orders per round: the lines above

// The rows of round r: the order line every workstation makes a batch for
// (1000 kg, raw materials 3..5 from cell C1, order of its own), the lines
// put on trip FirstTrip + r (one order), and the priced line of the note to
// invoice.
inline int FabLine(int r) { return 20 * r + 1; }
inline int TripLine(int r, int ws) { return 20 * r + 2 + ws % Postes; }
inline int ExportLine(int r) { return 20 * r + 10; }
inline int TripOrder(int r) { return 3 * r + 2; }
// Loaded on trip FirstDelTrip + r while it is deleted (4 lines, shared by the workstations).
inline int DelTripLine(int r, int ws) { return 20 * r + 11 + ws % 4; }
// Deleted while batches are made for it (an order of its own).
inline int DelFabLine(int r) { return 20 * r + 15; }
// Loaded on the first of its two trips, moved between them.
inline int MoveLine(int r) { return 20 * r + 16; }
// Reference rows deleted while the saves that use them run, one of each per
// round: a depot ticked on raw material CardMp's card, a component put on
// raw material CompoMp's composition, a truck chosen in trip TruckTrip(r)'s header.
constexpr int CardMp = 7;
constexpr int CompoMp = 8;
inline int RefDepot(int r) { return 60 + r; }
inline int RefCompo(int r) { return 100 + r; }
inline int RefCamion(int r) { return 100 + r; }
inline int TruckTrip(int r) { return 50000 + r; }
inline QString RefCompoName(int r) { return QStringLiteral("Composant soak %1").arg(r); }
// A cahier des charges per round, deleted in its editor (the question it asks
// answered yes) while client CdcClient's card is saved with it ticked, and a
// truck per round renamed in its editor while it is deleted.
inline int RefCdc(int r) { return 100 + r; }
inline QString RefCdcTitle(int r) { return QStringLiteral("Soak cdc %1").arg(r); }
constexpr int CdcClient = 4;
// An exchange cereal per round, its one raw material in its list: deleted
// while exchange accounts are saved for that raw material.
inline int RefCereale(int r) { return 100 + r; }
inline int CerealeMp(int r) { return 7000 + r; }
inline QString CerealeMpName(int r) { return QStringLiteral("Céréale soak %1").arg(r); }
// A trip per round, empty, finalised while other trip editors open on it save its header.
inline int FinalTrip(int r) { return 60000 + r; }
// A receipt of CorrectionMp per round (lot "R<round>", 1000 kg into C2), its
// quantity corrected through the receipt window.
constexpr int CorrectionMp = 9;
// A waiting line per round dropped on one of its two pre-plannings.
inline int PrePlanLine(int r) { return 20 * r + 17; }
inline int PrePlanning(int r, int k) { return 1000 + 2 * r + k; }
inline QString MergeNumber(int r, int k) { return QStringLiteral("M%1").arg(2 * r + k, 5, 10, QLatin1Char('0')); }
// Formula 2: a new composition saved, and the formula made inactive or
// active again, while order lines are saved on it and batches made for them
// (formula 1 stays what the other orders are made of).
constexpr int ModFormule = 2;
inline const QString ModFormuleName = QStringLiteral("Soak F2");
// A batch per round, unweighed (300 kg, raw materials 3..5 from cell C1,
// named "Soak modif"), saved in the batch editor while its destination, line
// ModFabLine(round) (300 kg, an order of its own), is added or taken off and
// the terminal weighs it. Numbered from FirstModFab: the counter goes on above them.
constexpr int FirstModFab = 100000;
inline int ModFab(int r) { return FirstModFab + r; }
inline int ModFabLine(int r) { return 20 * r + 18; }
inline int ModFabOrder(int r) { return 1200000 + r; }

// Trucks of the trip editors: one not equipped for full emptying (4
// compartments), one equipped (8 compartments). The trips the editors open
// have one of them, a depot and a driver.
constexpr int CamionSimple = 90;
constexpr int CamionVidange = 91;
// A delivery note per round made in the trip editor ("Créer BL") while other
// editors, opened on the same trip, take the client's only load off
// ("Retirer") or set its weighed quantity to 0 in the load details: client
// NoteClient's line NoteLine(round), weighed, loaded on trip NoteTrip(round).
constexpr int NoteClient = 10;
inline int NoteTrip(int r) { return 70000 + r; }
inline int NoteOrder(int r) { return 1300000 + r; }
inline int NoteLine(int r) { return 10000000 + 10 * r; }
// A client per round whose card is given a cahier des charges requiring full
// emptying while trip editors load its three lines VidLine(round, 1..3) on
// trip VidTrip(round), whose truck is not equipped.
inline int VidClient(int r) { return 600000 + r; }
inline int VidTrip(int r) { return 80000 + r; }
inline int VidOrder(int r) { return 1400000 + r; }
inline int VidLine(int r, int k) { return 10000000 + 10 * r + k; }
constexpr int VidCdc = 90;
inline const QString VidCdcTitle = QStringLiteral("Soak vidange");
// Two lines of client 2 per round, on trip AllocTrip(round) (compartments 1
// and 2), drawing on its contract, exchange and bonus 1 outside their save:
// the allocation window alone, and the load details' weighed quantity.
inline int AllocTrip(int r) { return 90000 + r; }
inline int AllocOrder(int r) { return 1600000 + r; }
inline int AllocLine(int r, int k) { return 10000000 + 10 * r + 7 + k; }
// A batch per round, unweighed (1000 kg, given to no line), that two order
// lines of their own, PartLine(round, 0..1), take shares of at once.
inline int PartFab(int r) { return 90000 + r; }  // below the batch editor's: the terminal's lists come after
inline int PartOrder(int r) { return 1500000 + r; }
inline int PartLine(int r, int k) { return 10000000 + 10 * r + 5 + k; }

// Where the Ceres exports go (CeresDossier), and the notes found in them,
// each as often as exported; the reversals (negative quantities) apart.
QString CeresFile();
QList<int> NotesExportees();
QList<int> NotesDeduites();

// The shared rows for `rounds` rounds of each kind: depot 20 with cells C1 and
// C2; raw materials 2..5 stored there; raw materials to give a first series
// and to delete; clients; formula 1; one contract, exchange and bonus
// (account 1, client 2); trips 1..rounds; batches 1..rounds of three lines
// (100 kg in C1 each); the orders, lines and trips of the rounds above.
// AutoStock and the Ceres export (into exportFolder) on.
void Prepare(int rounds, const QString& exportFolder);

// A workstation's own settings, as its user left them: the default depot (20).
void SetUpWorkstation();

// The weighing terminal's journal of batch `lot`: one record per line, 101 kg weighed.
QString JournalOf(int lot);

struct Outcome {
    bool done = false;
    QString key;  // what the save says it wrote: a name, an identifier, an account kind; "" when nothing to check
    int drawsRefused = 0;  // accounts that gave the order line nothing: empty when it asked
};

// One operation of a kind (Kinds, or "journal_stockage", "debit_fab": the two
// halves of "journal_pesees"; "fab_creation": the batch made, without its
// weighings; "charge", "bl_tournee", "archivage": the three
// steps of "tournee"; "suppression_fab": the newest batch made for line
// DelFabLine(round) deleted through the deletion window, the key its number;
// "suppression_lot": batch 1 + round deleted through that window;
// "deduction_bl": note FirstExportBl + round, sent to Ceres, reversed
// through the deletion window ("BL envoyé à Ceres"), the key its number;
// "suppression_bl": NoteClient's note on NoteTrip(round) made in the trip
// editor or deleted through the deletion window, the key "round|note";
// "renvoi_ide": batch ModFab(round) sent to the terminal again from its batch window;
// "chargement_preplanning": pre-planning 1 + round loaded onto trip
// FirstDelTrip + round; "operations_ligne": line DelFabLine(round) given
// contract 1; "suppression_commercial": representative 2 + round deleted;
// "correction_entree": the last receipt of BalanceMp corrected to 3000 + ws kg;
// "fenetre_contrat", "fenetre_boni": contract or bonus 1 saved by its window;
// "depot_preplanning": TripLine(round, Postes - 1) dropped on pre-planning 1 + ws;
// "fiche_mp_depot", "ligne_composant", "entete_camion": the saves that use the
// round's depot, component and truck; "liste_formules": the weighing
// terminal's formula list sent, its key the batches sent; "suppression_cereale",
// "echange_cereale": the round's cereal deleted, an exchange saved on its raw
// material; "retrait_mp_cereale": the cereal's raw material taken off its list;
// "retrait_charge": the load of MoveLine(round) on trip FirstMoveTrip +
// 2 * round + 1 taken off; "charge_autre_planning": MoveLine(round) loaded on
// that trip, as the picker listed it on no trip; "valeur_mp": value 1 of raw
// material CardMp typed on its card; "pesee_nulle": its weighed quantity typed as 0 in the
// load-details dialog; "cdc_vidange": its client given the cahier des charges
// "Soak vidange" on its card; "finalisation_entete": trip FinalTrip(round) finalised (even workstations)
// or its header saved with the boxes as opened (odd ones); "ligne_facturee":
// the note's line ExportLine(round) saved with a price of its own by an order
// window opened before the board invoiced it; "formule_modifiee": formula 2
// given a new composition (even workstations) or an order line saved on it
// and a batch made for it (odd ones), the key "comment|batch";
// "formule_desactivee": formula 2 made inactive (even) or active (odd);
// "fabrication_modifiee": batch ModFab(round) saved in the batch editor, given
// to ModFabLine(round), taken off it, or weighed (workstation mod 4);
// "suppression_cdc": cahier des charges RefCdc(round) deleted in its editor
// (even workstations) or ticked on client CdcClient's card (odd ones);
// "modification_camion": truck RefCamion(round) renamed in its editor, as the
// list showed it; "ajout_depot", "ajout_modele": a depot named "Soak ajout
// <round mod 20>", a label model "SoakAjout<letter of round mod 20>", added by
// every workstation of the round; "parametre_site": the soak's site setting
// edited from the options window's list as it showed it;
// "impression_bl": the print dialog's OK on note
// FirstExportBl + round, its date and models written as the dialog loaded it;
// "liste_mp": the terminal's raw-material list forced (even) or sent (odd),
// its key timed) on
// round's rows, as workstation ws. A refusal
// comes as the program raises it.
Outcome RunOne(const QString& kind, int round, int ws);

// A receipt of kg into cell C1 of BalanceMp through the receipt window and its
// balance dialog, as a user saves it; beforeSave runs once the dialog has
// read the stock, right before its save is clicked. Done when the window took
// it (and cleared itself); the refusal is the last box shown.
Outcome EntreeParBilan(qint32 kg, const std::function<void()>& beforeSave = {});

}  // namespace qvws
