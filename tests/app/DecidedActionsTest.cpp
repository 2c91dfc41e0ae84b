// Every action of the walked windows (each button, double-click, menu entry,
// drop, dialog OK, board tab handler in their sources) listed with what it is
// decided from: it writes nothing of its own, or it reads again, under its
// owner's lock, the rows and values its window showed, through the named
// procedure; or it is open, with what it still writes blind. A handler added
// to one of these windows and not listed here fails.
#include <gtest/gtest.h>

#include "rawmaterials/RefTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

// Decides how much proof the tests ask of an entry. Only Rechecks brings an extra check: the entry
// must name a procedure in `via`, and the source file holding the handler must contain a call to
// it. The other values are held only to the rules shared by all entries: listed once, handler
// still found, a text in `what`. So changing an entry from Rechecks to another value drops a check
// without making a test fail.
enum class Decided {
    // The tables also use this value for actions that do write rows but take no decision from what
    // the window showed: a new row, a value written as typed, a deletion by key that does nothing
    // when the row is already gone. PlanningsCommandeFrame::BtnAjoutPrePlanning_Click, for
    // example, creates a pre-planning and is listed so. For such an entry the reason stands in
    // `what` alone, since no procedure is looked for.
    Nothing,   // writes nothing of its own (fields, lists, pickers, prints, other windows)
    // The tests can show only that the call is written in the handler's file. That the procedure
    // takes the lock and compares the values again is the entry's claim, so whoever changes such a
    // procedure has to check the entry's text by hand.
    Rechecks,  // what its window showed is read again under the owner's lock by `via`
    Open,      // writes from what its window showed without reading it again: what is left
};

// One entry of the tables below. The tables fill it by position, so adding or moving a field means
// going through every one of them. Its strings are literals, and the tests keep pointers to the
// entries themselves, which works because the tables live as long as the program.
struct Action {
    // Compared exactly, case included, with the key built from the sources. Renaming a handler or
    // its class without touching its entry gives two failures: the old name is no longer found,
    // and the new one is not listed.
    const char* handler;  // Class::Handler
    Decided decided;
    // The bare procedure name, without class or parenthesis, because the test adds the "(" itself.
    // "Enreg" thus searches for "Enreg(", which a call of EnregProduit( does not satisfy. It is
    // null in the entries marked Nothing, where it is not read, and must not be null for Rechecks.
    const char* via;      // Rechecks: the procedure that reads again (called from the window's source)
    // Free text for the reader: the tests ask only that it is not empty. When a procedure starts
    // or stops reading a value again, nothing fails until this text is corrected by hand, so the
    // two have to be changed together.
    const char* what;     // the rows and values it is decided from, or why nothing, or what is open
};

// Folder names directly below src/, which handlersInSources puts in front of them. A new window
// file in one of these folders is picked up without any change here, while a new folder stays
// unread until it is named in one of the lists.
constexpr const char* kWalked[] = {"planning", "manufacturing", "orders", "clients"};

// Shared by the buttons that confirm a choice and by those that close the picker without one,
// since neither writes. Whatever the choice leads to must be judged in the entry of the action
// that opened the picker.
const char* const kPicker = "a picker: the choice goes to the action that opened it";
// This text leans on another entry, the one for the save of the same window or of the window that
// owns the edited list. The tests do not follow that link: when a save is removed or renamed, the
// entries using this text have to be looked at again by hand.
const char* const kField = "changes fields or lists of the window; its save is listed";
// As with the save above, the entry hands the question on to the window it opens. It stays true
// only while the handler writes nothing itself before or after opening that window.
const char* const kOpens = "opens another window, whose own actions are listed";
// Covers prints, exports and displays that store nothing. A print that also records something,
// such as the note saved by FrmImprimerBL::BtnOK_Click, gets an entry and a text of its own
// instead.
const char* const kPrint = "prints or shows: reads only";

// clang-format off
const Action kActions[] = {
    // The trip editor.
    {"FrmPlanning::BtnOK_Click", Decided::Rechecks, "EnregistrerEntete",
     "the header as loaded (truck, depot, driver, date, its three boxes: DecisionEntete), the trip not archived, no load beyond the truck's compartments; under the trip's lock"},
    {"FrmPlanning::BtnAjout_Click", Decided::Rechecks, "AjouterCharge",
     "the client's requirement of full emptying and the trip's truck equipped or not (DecisionCharge), the trip there and not archived, the line there; under the client's, the trip's and the line's locks"},
    {"FrmPlanning::BtnSuppr_Click", Decided::Rechecks, "SupprimerCharge",
     "the load still on the trip, the trip not archived, no note on it unless the one the user was shown; under the trip's lock"},
    {"FrmPlanning::CmdAutrePlanning_Click", Decided::Rechecks, "DeplacerCharge",
     "the load still on its trip and on no note, neither trip archived nor deleted, the line there; under both trips' locks"},
    {"FrmPlanning::CmdCase_Click", Decided::Rechecks, "InverseCase", "the trip there; under its lock (compartments swapped)"},
    {"FrmPlanning::BtnPlus_Click", Decided::Rechecks, "InverseCase", "as CmdCase_Click"},
    {"FrmPlanning::BtnMoins_Click", Decided::Rechecks, "InverseCase", "as CmdCase_Click"},
    {"FrmPlanning::BtnCreerBL_Click", Decided::Rechecks, "CreerBL",
     "the client's loads on the trip, their lines weighed, no note yet (LignesClient::decided); under the trip's and its lines' locks; then the note's invoicing state under its lock (FacturerBL)"},
    {"FrmPlanning::BtnFin_Click", Decided::Rechecks, "Archiver",
     "the trip's loads and notes as the editor read them (DecisionFinalisation), the trip not archived nor deleted; under the trip's lock"},
    {"FrmPlanning::BtnEnvoiPyxolde_Click", Decided::Rechecks, "PlanningExiste",
     "the trip shown, still there (deleted meanwhile: said, nothing sent); writes no row: the trip's send state is the production program's own"},
    {"FrmPlanning::LstPlanning_DblClick", Decided::Nothing, nullptr, kOpens},
    {"FrmPlanning::BtnImprimerBL_Click", Decided::Nothing, nullptr, "prints the note (its print dialog stores the models chosen: no state)"},
    {"FrmPlanning::BtnImprimer_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmPlanning::BtnActualiser_Click", Decided::Nothing, nullptr, "reads the trip again"},
    {"FrmPlanning::LstPlanning_MouseUp", Decided::Nothing, nullptr, "enables the buttons from the rows it reads, and keeps them for the actions"},
    {"FrmPlanning::LstPlanning_KeyUp", Decided::Nothing, nullptr, "Delete is BtnSuppr_Click"},
    {"FrmPlanning::BtnDeplacer_Click", Decided::Nothing, nullptr, "opens the compartment menu"},
    {"FrmPlanning::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmPlanning::CmbCamion_Change", Decided::Nothing, nullptr, kField},
    {"FrmPlanningCommandes::BtnOK_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmPlanningCommandes::BtnFermer_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmPlanningCommandes::LstProduits_DblClick", Decided::Nothing, nullptr, kPicker},
    {"FrmCommandePlanning::BtnOK_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmCommandePlanning::BtnFermer_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmCommandePlanning::LstPlannings_DblClick", Decided::Nothing, nullptr, kPicker},
    {"FrmPlanningDetails::BtnOK_Click", Decided::Rechecks, "EnregistrerDetailsCharge",
     "what the dialog showed (LoadDetails::decided: the load, the line's weighed quantity, its batches' fields, the weighings or bag lots listed, the raw-material delivery), read again under the load's, the line's and the batches' locks"},
    {"FrmPlanningDetails::BtnOKStock_Click", Decided::Rechecks, "EnregistrerDetailsCharge", "as BtnOK_Click, with the delivery posted to stock in the same transaction"},
    {"FrmPlanningDetails::BtnFab_Click", Decided::Nothing, nullptr, kField},
    {"FrmPlanningDetails::BtnAnnuler_Click", Decided::Nothing, nullptr, "closes"},
    // The planning board and its tabs.
    {"FrmPlannings::Btns_Click", Decided::Nothing, nullptr, "the tab's own action (listed with its frame)"},
    {"FrmPlannings::BtnAjout_Click", Decided::Nothing, nullptr, "the tab's own action (listed with its frame)"},
    {"FrmPlannings::BtnModif_Click", Decided::Nothing, nullptr, "the tab's own action (listed with its frame)"},
    {"FrmPlannings::BtnSuppr_Click", Decided::Nothing, nullptr,
     "the tab's deletion: an order locked and refused when a line came (SupprimerCommande), a note left out of invoicing only while still to invoice (NePasFacturer, WHERE facture = '0')"},
    {"FrmPlannings::BtnActualiser_Click", Decided::Nothing, nullptr, "reads the board again"},
    {"FrmPlannings::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmPlannings::CmbDepot_Change", Decided::Nothing, nullptr, kField},
    {"PlanningsCommandeFrame::BtnAjoutPlanning_Click", Decided::Nothing, nullptr, kOpens},
    {"PlanningsCommandeFrame::BtnAjoutPrePlanning_Click", Decided::Nothing, nullptr, "a new pre-planning: a new row, decided from nothing shown"},
    {"PlanningsCommandeFrame::CmdDepot_Click", Decided::Nothing, nullptr, "a new pre-planning of another depot: a new row"},
    {"PlanningsCommandeFrame::BtnPrePlanning_Click", Decided::Nothing, nullptr, kField},
    {"PlanningsCommandeFrame::CmdSupprPrePlanning_Click", Decided::Rechecks, "SupprimerPrePlanning", "the pre-planning there; under its lock"},
    {"PlanningsCommandeFrame::CmdEnvoiPlanning_Click", Decided::Rechecks, "ChargerPrePlanning",
     "the trip there and not archived, room in its compartments, the pre-planning's lines there and not loaded, the requirement of full emptying; under the trip's and the pre-planning's locks"},
    {"PlanningsCommandeFrame::LstPrePlanning_DragDrop", Decided::Rechecks, "AjouterAuPrePlanning",
     "the line there and on no pre-planning or trip yet; under its lock"},
    {"PlanningsCommandeFrame::LstProduits_DragDrop", Decided::Rechecks, "RetirerDuPrePlanning", "the line still on the pre-planning; under its lock"},
    {"PlanningsCommandeFrame::LstPrePlanning_DblClick", Decided::Nothing, nullptr, kOpens},
    {"PlanningsCommandeFrame::LstProduits_ItemClick", Decided::Nothing, nullptr, kField},
    {"PlanningsFabFrame::BtnCreerBF_Click", Decided::Nothing, nullptr, "opens the batch dialog (its save reads again what the lines still need)"},
    {"PlanningsFabFrame::LstFab_DblClick", Decided::Nothing, nullptr, kOpens},
    {"PlanningsFabFrame::LstFab_ItemClick", Decided::Nothing, nullptr, kField},
    {"PlanningsFabStockFrame::BtnFabStock_Click", Decided::Rechecks, "MettreEnStock",
     "the line and its batches, in key order; refused when the line is gone"},
    {"PlanningsFabStockFrame::BtnEnleverFabStock_Click", Decided::Rechecks, "EnleverDuStock",
     "each batch's stock left as the tab listed it, read again under the batches' locks in key order; one changed or deleted refuses them all"},
    {"PlanningsFabStockFrame::LstFabStock_DblClick", Decided::Nothing, nullptr, kOpens},
    {"PlanningsFabStockFrame::LstProduitFabStock_ItemClick", Decided::Nothing, nullptr, kField},
    {"PlanningsFactureFrame::LstFactures_DblClick", Decided::Rechecks, "FacturerAuPrix",
     "the note still to invoice (facture '0'), read under its lock; sent once"},
    {"PlanningsToleranceFrame::LstTolerance_DblClick", Decided::Nothing, nullptr, kOpens},
    // The batch windows.
    {"FrmFabrication::BtnOK_Click", Decided::Rechecks, "Enreg",
     "the batch there, its weighings and lock as the window read them, its destinations' lines there; under the batch's and lines' locks"},
    {"FrmFabrication::BtnOKBF_Click", Decided::Rechecks, "Enreg", "as BtnOK_Click, then the sheet printed"},
    {"FrmFabrication::BtnOKStock_Click", Decided::Rechecks, "Enreg", "as BtnOK_Click, with its stock posting"},
    {"FrmFabrication::CmdSansLivraison_Click", Decided::Rechecks, "Enreg", "as BtnOK_Click, kept at the mill in the same commit"},
    {"FrmFabrication::CmdRenvoiIDe_Click", Decided::Rechecks, "RenvoyerSurIDe", "the terminal's formula marker, read and set under its lock; the batch shown still there"},
    {"FrmFabrication::BtnModifier_Click", Decided::Nothing, nullptr, kField},
    {"FrmFabrication::BtnEffacer_Click", Decided::Nothing, nullptr, kField},
    {"FrmFabrication::CmdApercuBon_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmFabrication::CmdBonPesee_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmFabrication::BtnAutres_Click", Decided::Nothing, nullptr, "opens its menu"},
    {"FrmFabrication::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FabricationCompoFrame::BtnAjoutCompo_Click", Decided::Nothing, nullptr, kField},
    {"FabricationCompoFrame::LstCompo_DblClick", Decided::Nothing, nullptr, kField},
    {"FabricationCompoFrame::BtnPlus_Click", Decided::Nothing, nullptr, kField},
    {"FabricationCompoFrame::BtnMoins_Click", Decided::Nothing, nullptr, kField},
    {"FabricationCompoFrame::BtnSupprCompo_Click", Decided::Rechecks, "SupprimerLigneFab",
     "a stored line of a locked batch (debug mode only), its weighing and stock debit as shown, read again under the batch's lock"},
    {"FabricationDestinationsFrame::BtnAjoutDest_Click", Decided::Nothing, nullptr, "opens its menu"},
    {"FabricationDestinationsFrame::CmdDestProduit_Click", Decided::Nothing, nullptr, "adds a destination to the window; its save is listed"},
    {"FabricationDestinationsFrame::CmdDestProduitID_Click", Decided::Nothing, nullptr, "adds a destination to the window; its save is listed"},
    {"FabricationDestinationsFrame::BtnSupprDest_Click", Decided::Rechecks, "SupprimerDest", "the destination still there; under the batch's and line's locks"},
    {"FabricationDestinationsFrame::BtnChangeQuantite_Click", Decided::Rechecks, "ChangerQuantiteDest", "the destination still there; under the batch's and line's locks"},
    {"FabricationDestinationsFrame::LstDest_DblClick", Decided::Nothing, nullptr, kOpens},
    {"FabricationFormulesFrame::BtnAjoutFormule_Click", Decided::Nothing, nullptr, kField},
    {"FabricationFormulesFrame::BtnSupprFormule_Click", Decided::Nothing, nullptr, kField},
    {"FrmFabricationCreer::BtnOK_Click", Decided::Nothing, nullptr, "the dialog's choice; the batch's save reads again what the lines still need"},
    {"FrmFabricationCreer::BtnAnnuler_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmFabricationCreer::LstFab_DblClick", Decided::Nothing, nullptr, kPicker},
    {"FrmFabricationCreer::OptNouveau_Click", Decided::Nothing, nullptr, kField},
    {"FrmFabricationCreer::OptStock_Click", Decided::Nothing, nullptr, kField},
    {"FrmFabricationDest::BtnOK_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmFabricationDest::BtnFermer_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmFabricationDest::LstProduits_DblClick", Decided::Nothing, nullptr, kPicker},
    {"FrmFabricationMP::BtnOK_Click", Decided::Nothing, nullptr, "a line of the batch window's grid; its save is listed"},
    {"FrmFabricationMP::BtnNoCellule_Click", Decided::Nothing, nullptr, kField},
    {"MPLineDialog::BtnAnnuler_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmSuppr::BtnSuppr_Click", Decided::Rechecks, "SupprimerPlanning",
     "the row to delete (batch, trip, representative) locked and its uses counted again; refused when one came; a batch as the window read it, not weighed nor taken out of stock since (FabTrouvee::decided, SupprimerFab); a note as it read it, not invoiced nor sent back since (BLTrouve::decided, SupprimerBL; DeduireBL around its reversal)"},
    {"FrmSuppr::OptType_Click", Decided::Nothing, nullptr, kField},
    // Orders.
    {"FrmCommande::BtnOKCommande_Click", Decided::Rechecks, "ModifierCommande", "the order and its client still there; under the client's and the order's locks"},
    {"FrmCommande::BtnAjoutProduit_Click", Decided::Nothing, nullptr, kField},
    {"FrmCommande::BtnModifProduit_Click", Decided::Nothing, nullptr, kField},
    {"FrmCommande::LstProduits_DblClick", Decided::Nothing, nullptr, kField},
    {"FrmCommande::BtnFermerCommande_Click", Decided::Nothing, nullptr, "closes"},
    {"CommandeEnteteFrame::BtnSupprProduit_Click", Decided::Rechecks, "SupprimerProduit",
     "the line not loaded, made nor allocated meanwhile; under its lock"},
    {"CommandeEnteteFrame::ChkLimite_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnOKProduit_Click", Decided::Rechecks, "EnregProduit",
     "the line's notes not invoiced, the line not made nor weighed since the editor opened; its notes held shared, the line and its accounts locked"},
    {"CommandeLigneFrame::BtnOKBon_Click", Decided::Rechecks, "EnregProduit", "as BtnOKProduit_Click, then the order form printed"},
    {"CommandeLigneFrame::BtnAnnulerProduit_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::ChkCeres_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::OptFormule_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::OptMP_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::ChkDateHeureMP_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::OptSacs_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::OptVrac_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnAjoutFormule_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnAjoutFormuleKg_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnSupprFormule_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::LstFormules_DblClick", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnModifQuantite_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnAjoutCompo_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::LstCompo_DblClick", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnSupprCompo_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnPlus_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnMoins_Click", Decided::Nothing, nullptr, kField},
    {"CommandeLigneFrame::BtnInfosMP_Click", Decided::Nothing, nullptr, kField},
    {"CommandeClientFrame::TxtNoClient_Change", Decided::Nothing, nullptr, kField},
    {"CommandeClientFrame::BtnNoClient_Click", Decided::Nothing, nullptr, kPicker},
    {"CommandeClientFrame::BtnInfoClient_Click", Decided::Nothing, nullptr, kOpens},
    {"CommandeClientFrame::BtnHistorique_Click", Decided::Nothing, nullptr, kOpens},
    {"CommandeClientFrame::LstContrats_DblClick", Decided::Nothing, nullptr, kOpens},
    {"CommandeClientFrame::CmdEchange_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmCommandeMP::BtnOK_Click", Decided::Nothing, nullptr, "a line of the line editor's grid; its save is listed"},
    {"FrmCommandeOp::BtnOK_Click", Decided::Nothing, nullptr, "the accounts chosen; the line's save draws them under their locks"},
    {"FrmCommandeOp::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmCommandeOp::BtnPlus_Click", Decided::Nothing, nullptr, kField},
    {"FrmCommandeOp::BtnMoins_Click", Decided::Nothing, nullptr, kField},
    {"FrmCommandeStats::BtnOK_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmCommandeStats::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmCommandeStats::ChkTous_Click", Decided::Nothing, nullptr, kField},
    {"FrmCommandeStats::DtpFin_Change", Decided::Nothing, nullptr, kField},
    // Clients and their accounts.
    {"FrmClient::BtnOK_Click", Decided::Rechecks, "EnregistrerFiche",
     "the card as the window read it (its row, cahiers des charges, phones, invoicing account: DecisionFiche), the client and its invoiced client there; under their locks"},
    {"FrmClient::BtnAjoutTel_Click", Decided::Nothing, nullptr, kField},
    {"FrmClient::BtnModifTel_Click", Decided::Nothing, nullptr, kField},
    {"FrmClient::BtnSupprTel_Click", Decided::Nothing, nullptr, kField},
    {"FrmClient::BtnPlusTel_Click", Decided::Nothing, nullptr, kField},
    {"FrmClient::BtnMoinsTel_Click", Decided::Nothing, nullptr, kField},
    {"FrmClient::LstTelephone_DblClick", Decided::Nothing, nullptr, kField},
    {"FrmClient::CmbFacturation_Click", Decided::Nothing, nullptr, kField},
    {"FrmClient::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmCompte::BtnOK_Click", Decided::Rechecks, "Enreg",
     "the account and its client there; what it has left computed again from its operations under its lock"},
    {"FrmCompte::BtnAjoutOp_Click", Decided::Rechecks, "AjouterOp", "the account there; its remaining quantity recomputed under its lock"},
    {"FrmCompte::BtnModifOp_Click", Decided::Rechecks, "ModifierOp", "the operation and its account there; recomputed under its lock"},
    {"FrmCompte::BtnSupprOp_Click", Decided::Rechecks, "SupprimerOperation", "the operation and its account there; recomputed under its lock"},
    {"FrmCompte::BtnModifier_Click", Decided::Nothing, nullptr, kField},
    {"FrmCompte::BtnEffacer_Click", Decided::Nothing, nullptr, kField},
    {"FrmCompte::BtnImprimer_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmCompte::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmCompte::BtnNoClient_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmCompte::TxtNoClient_Change", Decided::Nothing, nullptr, kField},
    {"FrmCompte::TxtQuantite_Change", Decided::Nothing, nullptr, kField},
    {"FrmEchange::BtnCalcPoidsNet_Click", Decided::Nothing, nullptr, kField},
    {"FrmEchangeMP::BtnAjouter_Click", Decided::Nothing, nullptr, "a new cereal: a new row, decided from nothing shown"},
    {"FrmEchangeMP::BtnModifier_Click", Decided::Rechecks, "ModifierCereale", "the cereal there; under its lock (its own name)"},
    {"FrmEchangeMP::BtnSupprimer_Click", Decided::Rechecks, "SupprimerCereale",
     "the accounts using its raw materials, counted again under the owners' and the cereal's locks"},
    {"FrmEchangeMP::BtnPopup_Click", Decided::Nothing, nullptr, "opens its menu"},
    {"FrmEchangeMP::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmEchangeMP::CmdListeMP_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmEchangeMP::CmdHumidite_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmEchangeMP::CmdImpurete_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmEchangeMP::CmdPS_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmEchangeCompo::BtnAjouter_Click", Decided::Rechecks, "AjouterMPCereale", "the cereal there, held until the row is in"},
    {"FrmEchangeCompo::BtnModifier_Click", Decided::Nothing, nullptr, "the article code: a text no action decides from"},
    {"FrmEchangeCompo::BtnSupprimer_Click", Decided::Rechecks, "SupprimerMPCereale", "the accounts using that raw material, counted again under the owners' locks"},
    {"FrmEchangeCompo::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmInfoClient::BtnModifier_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmInfoClient::BtnEnvoiSMS_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmInfoClient::BtnCarte_Click", Decided::Nothing, nullptr, "opens the route in a browser"},
    {"FrmInfoClient::BtnChercher_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmInfoClient::BtnImprimer_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmInfoClient::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmInfoClient::LstContrats_DblClick", Decided::Nothing, nullptr, kOpens},
    {"FrmNoClient::TxtNomClient_Change", Decided::Nothing, nullptr, kField},
    {"FrmNoClient::LstClients_Click", Decided::Nothing, nullptr, kField},
    {"FrmNoClient::LstClients_DblClick", Decided::Nothing, nullptr, kPicker},
    {"FrmNoClient::BtnOK_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmNoClient::BtnAjout_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmNoClient::BtnImporter_Click", Decided::Nothing, nullptr, "a new client from the accounting program's file: a new row, decided from the file"},
    {"FrmNoClient::BtnFermer_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmStatsContrat::BtnOK_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmStatsContrat::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmStatsContrat::ChkTous_Click", Decided::Nothing, nullptr, kField},
    {"FrmStatsContrat::DtpFin_Change", Decided::Nothing, nullptr, kField},
};
// clang-format on

// Raw materials, stock, formulas and the weighing terminal. The reference
// tables' window, whose source sits with the raw materials, is walked with
// the reference tables.
constexpr const char* kWalkedStock[] = {"rawmaterials", "stock", "formulas", "terminal"};
// Bare file names, skipped in whichever walked folder they turn up. FrmRefTable.cpp lies in
// src/rawmaterials, so without this line the first test would also collect any handler defined in
// it and report it as not listed, its entries being in kReferenceTableWindow. A file added here
// must also be named in kWalkedReferenceAndOffice, or neither walk reads it.
constexpr const char* kWalkedElsewhere[] = {"FrmRefTable.cpp"};

// Shared by the composition and the value tabs of the raw-material card. The lock it mentions
// protects the lines being copied. It does not compare them with what the user saw, which is why
// these entries are marked Nothing and not Rechecks.
const char* const kVersionNew = "a new dated version copied from the raw material's lines under its lock: decided from nothing shown";
// The date names the version to delete, so a second deletion of the same version from another
// workstation finds no row and changes nothing. That is why no second reading is asked for.
const char* const kVersionGone = "the version shown deleted by its date: one gone meanwhile deletes nothing";
// For actions whose effect stays out of the shared tables, so that no other workstation can have
// changed what they rest on. If one of them came to store a row, this text would become false
// without a failure, and the entry would have to be decided anew.
const char* const kOutside = "writes no row of the database (a file, a message, this workstation's settings)";

// clang-format off
const Action kStockActions[] = {
    // The raw-material card and its tabs.
    {"FrmMP::ChkAfficherTout_Click", Decided::Nothing, nullptr, kField},
    {"FrmMP::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmMP::LstMP_ItemClick", Decided::Nothing, nullptr, kField},
    {"FrmMP::ChkSacs_Click", Decided::Nothing, nullptr, kField},
    {"FrmMP::BtnAjoutMP_Click", Decided::Nothing, nullptr, "a new raw material: a new row under the name typed, decided from nothing shown"},
    {"FrmMP::BtnOK_Click", Decided::Rechecks, "EnregistrerMP",
     "the card as the window read it (its fields, codes and depots, not its stock: MPCardData::decided), read again under the raw material's lock; its depots held"},
    {"FrmMP::BtnSupprMP_Click", Decided::Rechecks, "SupprimerMP",
     "the raw material locked, its uses replaced by the placeholder counted again under its lock (the user agreed to replace whatever uses it)"},
    {"FrmMP::BtnEnvoiPyxolde_Click", Decided::Nothing, nullptr, "sends the list to the production program: no row written"},
    {"FrmMP::BtnStocksPyxolde_Click", Decided::Rechecks, "PyxoldeStocksMP",
     "decided from the production program's answer, not the window: each raw material's cells adjusted and its totals under its lock"},
    {"FrmMP::BtnStocksPyxoldeMP_Click", Decided::Rechecks, "PyxoldeStocksMP", "as BtnStocksPyxolde_Click, for the raw material shown"},
    {"MPComposantsFrame::BtnCompoVersion_Click", Decided::Nothing, nullptr, kField},
    {"MPComposantsFrame::BtnCompoVersionMenu_Click", Decided::Nothing, nullptr, "opens its menu"},
    {"MPComposantsFrame::CmdCompoVersionAjout_Click", Decided::Nothing, nullptr, kVersionNew},
    {"MPComposantsFrame::CmdCompoVersionSuppr_Click", Decided::Nothing, nullptr, kVersionGone},
    {"MPComposantsFrame::BtnAjoutCompo_Click", Decided::Rechecks, "AjouterLigneCompo",
     "the raw material there, the component there and not on its list yet; under their locks"},
    {"MPComposantsFrame::LstCompo_DblClick", Decided::Nothing, nullptr,
     "the percentage typed, written by the line's key: a value typed, no state decides it; a line gone meanwhile changes nothing"},
    {"MPComposantsFrame::BtnSupprCompo_Click", Decided::Nothing, nullptr, "the line deleted by its key: one gone meanwhile deletes nothing"},
    {"MPComposantsFrame::BtnPourcentCompo_Click", Decided::Rechecks, "BasculerAfficherPourcent",
     "the percentage flag as shown, named in the UPDATE's WHERE: changed or deleted meanwhile, refused"},
    {"MPStocksFrame::LstStocks_ItemClick", Decided::Nothing, nullptr, kField},
    {"MPStocksFrame::BtnAjust_Click", Decided::Nothing, nullptr,
     "a quantity typed, added to the cell: decided from nothing shown; the ledger locks the raw material and posts it in its current series"},
    {"MPStocksFrame::VScrollAjust_Change", Decided::Nothing, nullptr, kField},
    {"MPStocksFrame::BtnChangerCellule_Click", Decided::Rechecks, "ChangerCelluleOperation",
     "the chosen operation there, in the cell shown, under the raw material's lock; its series' running sums rebuilt in the same transaction"},
    {"MPStocksFrame::BtnBilanStocks_Click", Decided::Nothing, nullptr, kOpens},
    {"MPStocksFrame::BtnStocksCSV_Click", Decided::Nothing, nullptr, kPrint},
    {"MPValeursFrame::ChkMasquerValVides_Click", Decided::Nothing, nullptr, kField},
    {"MPValeursFrame::LstVal_DblClick", Decided::Rechecks, "ChangerValeur",
     "a line shown empty is filled under the raw material's lock only while still empty (typed meanwhile elsewhere: refused); a value shown is replaced by its key"},
    {"MPValeursFrame::BtnValVersion_Click", Decided::Nothing, nullptr, kField},
    {"MPValeursFrame::BtnValVersionMenu_Click", Decided::Nothing, nullptr, "opens its menu"},
    {"MPValeursFrame::CmdValVersionAjout_Click", Decided::Nothing, nullptr, kVersionNew},
    {"MPValeursFrame::CmdValVersionSuppr_Click", Decided::Nothing, nullptr, kVersionGone},
    // Stock: the balance dialog, receipts, consumption, statistics.
    {"FrmMPBilan::ChkCellule_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPBilan::CmbCellule_Change", Decided::Nothing, nullptr, kField},
    {"FrmMPBilan::CmbNettoyage_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPBilan::OptEntree_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPBilan::TxtAvant_Change", Decided::Nothing, nullptr, kField},
    {"FrmMPBilan::TxtApres_Change", Decided::Nothing, nullptr, kField},
    {"FrmMPBilan::DtpDateHeure_Change", Decided::Nothing, nullptr, kField},
    {"FrmMPBilan::BtnEnregistrer_Click", Decided::Rechecks, "EnregistrerBilan",
     "the stock the dialog counted from (its series, cells and quantities), read again under the raw material's lock; opened for a receipt, written with it"},
    {"FrmMPBilan::BtnPasBilan_Click", Decided::Nothing, nullptr, "closes: the receipt goes without a count"},
    {"FrmMPBilan::BtnAnnuler_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmMPChangements::BtnEtiquette_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmMPChangements::BtnAppliquer_Click", Decided::Nothing, nullptr, "does nothing: versions take effect from a receipt's save"},
    {"FrmMPChangements::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmMPConso::CmbDepot_Change", Decided::Nothing, nullptr, kField},
    {"FrmMPConso::BtnOK_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmMPConso::BtnPrevisions_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmMPConso::BtnSelectAll_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPConso::BtnUnselectAll_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPConso::BtnFiltres_Click", Decided::Nothing, nullptr, "opens its menu"},
    {"FrmMPConso::CmdEnregSelection_Click", Decided::Nothing, nullptr, kOutside},
    {"FrmMPConso::CmdCharger_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPConso::CmdSuppr_Click", Decided::Nothing, nullptr, kOutside},
    {"FrmMPConso::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmMPEntree::DtpDateHeure_Change", Decided::Nothing, nullptr, kField},
    {"FrmMPEntree::BtnMarchandise_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmMPEntree::BtnModifier_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPEntree::BtnOK_Click", Decided::Rechecks, "ModifierEntree",
     "a receipt: the series its balance dialog read, refused when it changed (AjouterEntree), or its count written with it under the raw material's lock (AjouterEntreeBilan); a correction: the receipt still correctable, not counted by a balance meanwhile, under the raw material's lock"},
    {"FrmMPEntree::BtnEffacer_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPEntree::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmMPStats::CmbDepot_Change", Decided::Nothing, nullptr, kField},
    {"FrmMPStats::OptMP_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPStats::OptEchange_Click", Decided::Nothing, nullptr, kField},
    {"FrmMPStats::BtnOK_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmMPStats::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmMarchandise::OptRecherche_Click", Decided::Nothing, nullptr, kField},
    {"FrmMarchandise::OptAutre_Click", Decided::Nothing, nullptr, kField},
    {"FrmMarchandise::BtnOK_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmMarchandise::BtnAnnuler_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmStatsLivraison::OptMois_Click", Decided::Nothing, nullptr, kField},
    {"FrmStatsLivraison::OptPeriode_Click", Decided::Nothing, nullptr, kField},
    {"FrmStatsLivraison::BtnOK_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmStatsLivraison::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    // Formulas.
    {"FormuleFrame::ChkCompo_Click", Decided::Nothing, nullptr, kField},
    {"FormuleFrame::BtnAjout_Click", Decided::Nothing, nullptr, kField},
    {"FormuleFrame::BtnSuppr_Click", Decided::Nothing, nullptr, kField},
    {"FormuleFrame::BtnPlus_Click", Decided::Nothing, nullptr, kField},
    {"FormuleFrame::BtnMoins_Click", Decided::Nothing, nullptr, kField},
    {"FormuleFrame::LstComposants_DblClick", Decided::Nothing, nullptr, kField},
    {"FormuleFrame::BtnSMS_Click", Decided::Nothing, nullptr, kOutside},
    {"FormuleFrame::BtnAfficherPourcent_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmFormule::BtnModifier_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmFormule::BtnEffacer_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormule::BtnOK_Click", Decided::Rechecks, "Enregistrer",
     "an existing formula as the editor read it (header, codes, links, current composition: FormuleData::decided), read again under its lock by EnregistrerFormule; a new formula is a new row"},
    {"FrmFormule::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmFormules::LstFormules_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormules::BtnCreer_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormules::BtnModifier_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormules::BtnAnnuler_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormules::BtnOK_Click", Decided::Rechecks, "Enregistrer", "as FrmFormule::BtnOK_Click"},
    {"FrmFormules::BtnImprimerListe_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmFormules::BtnImprimerCompo_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmFormuleImport::LstFormules_ItemClick", Decided::Nothing, nullptr, kField},
    {"FrmFormuleImport::LstMP_ItemClick", Decided::Nothing, nullptr, kField},
    {"FrmFormuleImport::BtnModifier_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormuleImport::BtnPlus_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormuleImport::BtnMoins_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormuleImport::BtnSuppr_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormuleImport::BtnOK_Click", Decided::Nothing, nullptr,
     "new compositions decided from the file, not from rows shown; their raw materials held until written (one deleted meanwhile refuses)"},
    {"FrmFormuleImport::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmFormuleImportTarif::LstFormules_ItemClick", Decided::Nothing, nullptr, kField},
    {"FrmFormuleImportTarif::BtnReimportAllix_Click", Decided::Nothing, nullptr, "reads the file again"},
    {"FrmFormuleImportTarif::BtnOK_Click", Decided::Nothing, nullptr, kOutside},
    {"FrmFormuleImportTarif::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    // The weighing terminal's journal.
    {"FrmVIv200::BtnFonctions_Click", Decided::Nothing, nullptr, "opens its menu"},
    {"FrmVIv200::BtnOptions_Click", Decided::Nothing, nullptr, kOpens},
    {"FrmVIv200::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmVIv200::ChkPeseesEnreg_Click", Decided::Nothing, nullptr, kField},
    {"FrmVIv200::LstPesees_DblClick", Decided::Nothing, nullptr, kOpens},
    {"FrmVIv200::CmdEffacerEnreg_Click", Decided::Nothing, nullptr,
     "every stored weighing deleted, the state named in the DELETE: decided from nothing shown; the batches keep what was stored"},
    {"FrmVIv200::CmdAnalyseErreurs_Click", Decided::Nothing, nullptr,
     "records in error put back to waiting (the stored ones named out in the UPDATE's WHERE), then analysed lot by lot under each batch's lock, from the journal as it is then"},
    {"FrmVIv200::CmdEffacerPesee_Click", Decided::Nothing, nullptr,
     "the chosen record deleted by its key, whatever its state since: deleting is what was asked; its batch keeps what was stored"},
    {"FrmVIv200::CmdEffacerFormule_Click", Decided::Nothing, nullptr, "as CmdEffacerPesee_Click, for the records of one run"},
    {"FrmVIv200::CmdEffacerTout_Click", Decided::Nothing, nullptr, "the whole journal deleted after a Yes: decided from nothing shown"},
    {"FrmVIv200::CmdModifNoLot_Click", Decided::Rechecks, "ModifierNoLot",
     "the run as listed, stored in no batch unless shown stored; read again under the locks of its batches and of the new one"},
    {"FrmVIv200::CmdAnalyseNouvelles_Click", Decided::Nothing, nullptr, "waiting records analysed lot by lot under each batch's lock, from the journal as it is then"},
    {"FrmVIv200::CmdImportPesees_Click", Decided::Nothing, nullptr, "a weighing file's records added to the journal: decided from the file"},
    {"FrmVIv200Options::BtnOK_Click", Decided::Nothing, nullptr, kOutside},
    {"FrmVIv200Options::BtnAnnuler_Click", Decided::Nothing, nullptr, "closes"},
};
// clang-format on

// The handlers of the walked folders' windows, with the text of the file that defines each.
QHash<QString, QString> handlersInSources() {
    // Finds definitions by their text. With MultilineOption the ^ matches at the start of each
    // line, so only an unindented "void Class::Name_Suffix(" counts: calls, indented definitions
    // and other return types are passed over. "void FrmPlanning::BtnOK_Click(" gives the captures
    // FrmPlanning and BtnOK_Click. A handler ending in a suffix that is not in this list goes
    // unseen and is never asked for an entry, so a new kind of event has to be added here and in
    // the patterns of referenceAndOfficeHandlers. Being static, the pattern is built once.
    static const QRegularExpression handler(
        QStringLiteral("^void (\\w+)::(\\w+_(?:Click|DblClick|DoubleClick|ItemClick|DragDrop|Drop|AfterEdit|KeyUp|KeyPress|MouseUp|Change))\\("),
        QRegularExpression::MultilineOption);
    // Both folder lists are merged because one test checks kActions and kStockActions together
    // against a single map. A folder therefore belongs in one list only. Which of the two makes no
    // difference to the result.
    QStringList folders;
    for (const char* folder : kWalked) folders << QLatin1String(folder);
    for (const char* folder : kWalkedStock) folders << QLatin1String(folder);
    // Keyed by "Class::Handler", so its size counts distinct handlers and not files or matches. A
    // file without a handler leaves no trace in it.
    QHash<QString, QString> out;
    for (const QString& folder : folders) {
        // QV_SOURCE_DIR is a string literal set at build time and joined to "/src/" by the
        // compiler. The sources are read when the test runs, so the source tree must still be at
        // that path on the machine that runs it. A folder that does not exist gives an empty
        // listing and no error; what shows it is the missing handlers.
        const QDir dir(QStringLiteral(QV_SOURCE_DIR "/src/") + folder);
        // Takes the .cpp files lying directly in the folder. Subfolders are not entered and
        // headers are not read, so a handler defined inside a class body in a header is not seen.
        for (const QString& name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
            // The comparison is on the whole file name, so another file whose name merely begins
            // the same way is still read.
            if (std::find(std::begin(kWalkedElsewhere), std::end(kWalkedElsewhere), name) != std::end(kWalkedElsewhere)) continue;
            QFile f(dir.filePath(name));
            // A file that cannot be opened is passed over without a message. Its handlers are then
            // absent from the map, and each of their entries fails as a handler that no longer
            // exists, which points to the list although the cause is the file.
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto it = handler.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                // The value is the text of the whole file, kept so that the test can search it for
                // the procedure named in `via`. QString shares its data between copies, so the
                // many handlers of one file do not multiply the text. If two files define the same
                // key, insert replaces the value and the file read last is the one searched.
                out.insert(m.captured(1) + QStringLiteral("::") + m.captured(2), text);
            }
        }
    }
    return out;
}

// Compares two sets in both directions: each listed action must be found in the sources, and each
// handler found must be listed. Adding, removing or renaming a handler in a walked folder
// therefore fails here until the table follows. The checks read text only: no window is opened and
// no procedure is run.
TEST(DecidedActions, EveryActionOfTheWalkedWindowsStatesWhatItIsDecidedFrom) {
    const QHash<QString, QString> found = handlersInSources();
    // Stops at once when the folders were not found or the pattern no longer matches. Going on
    // with an almost empty map would report nearly every entry as a vanished handler and hide the
    // real cause. The bound is a rough floor, not the expected count.
    ASSERT_GT(found.size(), 100) << "the window sources were not found under " << QV_SOURCE_DIR;
    QSet<QString> listed;
    // Both tables go through the same loop and the same `listed` set, so a handler entered once in
    // each table is caught as a duplicate just like two entries in one table.
    QList<const Action*> actions;
    for (const Action& a : kActions) actions << &a;
    for (const Action& a : kStockActions) actions << &a;
    for (const Action* each : actions) {
        const Action& a = *each;
        const QString name = QString::fromLatin1(a.handler);
        // Adds the handler's name to each failure reported during this pass of the loop. The
        // messages below do not name it themselves, so without this line "listed twice" would not
        // say which entry is meant.
        SCOPED_TRACE(a.handler);
        // Must come before the insert: once the name is in the set, the test would find every
        // entry listed already. A duplicate matters because two entries could give different
        // answers for the same action.
        EXPECT_FALSE(listed.contains(name)) << "listed twice";
        listed.insert(name);
        // An EXPECT and not an ASSERT, so the loop goes on and one run shows all the outdated
        // entries.
        EXPECT_TRUE(found.contains(name)) << "no such handler any more: take it off the list";
        // qstrlen returns 0 for a null pointer as well, so an entry without any text fails here
        // instead of crashing the test.
        EXPECT_GT(qstrlen(a.what), 0u) << "says nothing of what it is decided from";
        // For these entries the name in `via` followed by "(" is searched in the whole file that
        // holds the handler, not in the handler's body. The call may thus sit in a helper of the
        // same file, but a call made by a different handler there satisfies the check too. The
        // parenthesis keeps "Enreg" from being met by "EnregProduit(". For a handler that was not
        // found, value() gives an empty string and this check fails as well.
        if (a.decided == Decided::Rechecks) {
            // Fatal on purpose of what follows: a null name would turn the search into one for "("
            // alone, which practically any source contains, and the entry would pass. Being an
            // ASSERT it leaves the test, so the entries after this one and the reverse check below
            // are not looked at until it is corrected.
            ASSERT_TRUE(a.via) << "names no procedure that reads again";
            // The window's source calls the procedure that reads again.
            EXPECT_TRUE(found.value(name).contains(QLatin1String(a.via) + QLatin1Char('(')))
                << "the window's source does not call " << a.via;
        }
    }
    // The opposite direction, which makes the list complete: a handler just written in a walked
    // folder has no entry and fails here by name. The hash has no fixed order, so several failures
    // may come out in a different order from one run to the next.
    for (auto it = found.constBegin(); it != found.constEnd(); ++it)
        EXPECT_TRUE(listed.contains(it.key())) << it.key().toStdString()
                                               << ": a window action not listed with what it is decided from";
}

// ---- Reference tables, representatives, maintenance, exchanges, documents, labels, reports ----
// Their windows' actions, walked as the ones above; the reference editors'
// buttons are one window's handlers run on each editor's description, and
// the list windows' procedures are found by the action their Trap names.

const char* const kOwnSetting = "this workstation's own settings or files: no shared row";

// Paths from the source root, "src/" included, unlike the bare folder names above. An entry may be
// a folder or a single file. Files are named one by one where the rest of their folder belongs to
// the first test, as with src/clients. That folder is walked whole by the first test, whose
// pattern sees only definitions: a handler written there as "void FrmCommercial::Name_Click("
// would have to be listed in the first test's tables too, while one known only by its Trap is
// wanted here alone.
constexpr const char* kWalkedReferenceAndOffice[] = {"src/maintenance", "src/exchanges", "src/documents", "src/labels", "src/reports",
                                                     "src/rawmaterials/FrmRefTable.cpp", "src/clients/FrmCommercial.cpp",
                                                     "src/shelldb/FrmListes.cpp"};

// clang-format off
const Action kReferenceTableWindow[] = {
    {"FrmRefTable::BtnAjouter_Click", Decided::Rechecks, "Add",
     "a value the table keeps once (a depot's name or number, an EAN quantity code) not held yet, counted again in the add's transaction "
     "and once more after another workstation's add of it went first; the rows it names held until it is written"},
    {"FrmRefTable::BtnModifier_Click", Decided::Rechecks, "Change",
     "the row as the list showed it (every column), listed again under its lock; refused when another workstation deleted or changed it"},
    {"FrmRefTable::BtnSupprimer_Click", Decided::Rechecks, "Delete",
     "the row locked, its uses counted again (the table's guard) and the question the user answered asked again: a use or link added meanwhile refuses"},
    {"FrmRefTable::Lst_DblClick", Decided::Nothing, nullptr, "BtnModifier_Click"},
    {"FrmRefTable::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmCommercial::BtnAjouter_Click", Decided::Nothing, nullptr,
     "a new representative: a new row under its own new number; its name is not kept once (two alike are allowed) and its models are texts, not rows"},
    {"FrmCommercial::BtnModifier_Click", Decided::Rechecks, "ModifierCommercial",
     "the representative as the list showed it (name, models, phone), read again under its lock; refused when deleted or changed"},
    {"FrmCommercial::BtnSupprimer_Click", Decided::Rechecks, "SupprimerCommercial",
     "the representative locked, its clients counted again, the last one kept"},
};

// The editors' own buttons, by editor.
const Action kReferenceEditorButtons[] = {
    {"FrmDepot::BtnParDefaut_Click", Decided::Nothing, nullptr, kOwnSetting},
    {"FrmVal::BtnImprimer_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmTolerance::BtnRecalc_Click", Decided::Nothing, nullptr,
     "every batch's conformity computed again from its weighings, each under its batch's lock: decided from nothing shown"},
};

// Most of these actions touch the workstation's settings or files, or only show something. Two
// reach shared data and must read again. LstSite_DblClick changes a setting that other
// workstations see, so the value shown is compared under the row's lock. LstRestore_DblClick
// replaces the whole database, so there is no row to compare and the condition is that no other
// workstation is connected.
const Action kMaintenanceWindows[] = {
    {"FrmKorvaneAbout::BtnChangelog_Click", Decided::Nothing, nullptr, kPrint},
    {"FrmKorvaneAbout::BtnLink_Click", Decided::Nothing, nullptr, "opens the maker's site in a browser"},
    {"FrmKorvaneAbout::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmKorvaneOptions::Btns_Click", Decided::Nothing, nullptr, kField},
    {"FrmKorvaneOptions::LstPrinters_DblClick", Decided::Nothing, nullptr, kField},
    {"FrmKorvaneOptions::LstSite_DblClick", Decided::Rechecks, "SaveSiteValue",
     "the setting's value as the list showed it, read again under its row's lock; refused when another workstation changed or removed it"},
    {"FrmKorvaneOptions::BtnOK_Click", Decided::Nothing, nullptr, kOwnSetting},
    {"FrmKorvaneOptions::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmKorvaneSupport::BtnActualiser_Click", Decided::Nothing, nullptr, "reads the messages again"},
    {"FrmKorvaneSupport::LstMessages_ItemClick", Decided::Nothing, nullptr, kField},
    {"FrmKorvaneSupport::BtnEcrire_Click", Decided::Nothing, nullptr, "a message sent to the support service: no row"},
    {"FrmKorvaneUpdate::ChkDatabase_Click", Decided::Nothing, nullptr, kField},
    {"FrmKorvaneUpdate::ChkSettings_Click", Decided::Nothing, nullptr, kField},
    {"FrmKorvaneUpdate::ChkPrinter_Click", Decided::Nothing, nullptr, kField},
    {"FrmKorvaneUpdate::ChkLog_Click", Decided::Nothing, nullptr, kField},
    {"FrmKorvaneUpdate::BtnDatabase_Click", Decided::Nothing, nullptr, kPicker},
    {"FrmKorvaneUpdate::BtnBackup_Click", Decided::Nothing, nullptr, "an archive of the database by the engine's own copy: reads only"},
    {"FrmKorvaneUpdate::BtnOptions_Click", Decided::Nothing, nullptr, kOwnSetting},
    {"FrmKorvaneUpdate::BtnUpdate_Click", Decided::Nothing, nullptr, "downloads the installer into a folder: no row"},
    {"FrmKorvaneUpdate::BtnOK_Click", Decided::Nothing, nullptr, kOwnSetting},
    {"FrmKorvaneUpdate::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmKorvaneUpdate::LstRestore_DblClick", Decided::Rechecks, "ExtractRestore",
     "the whole database replaced by the archive chosen: refused while another workstation is connected, counted when it starts"},
};

// No entry here is marked Rechecks, so the test checks only that the handlers exist, are listed
// once and carry a text. SmsComposeDialog::BtnEnvoyer_Click does write a record, but as a log of
// what was sent: the trip and lines it names may be deleted later without making it wrong, so they
// need not be read again.
const Action kExchangeWindows[] = {
    {"FrmSMS::BtnRecherche_Click", Decided::Nothing, nullptr, "reads the messages again"},
    {"FrmSMS::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmSMS::LstSMS_DblClick", Decided::Nothing, nullptr, kPrint},
    {"SmsComposeDialog::TxtMessage_Change", Decided::Nothing, nullptr, kField},
    {"SmsComposeDialog::BtnEnvoyer_Click", Decided::Nothing, nullptr,
     "a new message and its record, naming the trip and lines chosen as a log does (it outlives them): decided from nothing it changes"},
    {"SmsComposeDialog::BtnAnnuler_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmPlanningSMS::DtpDateHeure_Change", Decided::Nothing, nullptr, kField},
    {"FrmPlanningSMS::LstProduits_Click", Decided::Nothing, nullptr, kField},
    {"FrmFormuleSMS::CmbDest_Change", Decided::Nothing, nullptr, kField},
    {"FrmFormuleSMS::CmbDest_Click", Decided::Nothing, nullptr, kField},
};

// The three actions marked Rechecks show the two ways a write can clash. EnregistrerBL and
// ModifierModele change something already read, so the row is compared with that reading under its
// lock. AjouterModele has no row to lock yet, so it counts the name in its own transaction and
// once more if another workstation's add of it went first. Adjacent string literals are joined by
// the compiler, so a long text may run over two lines as long as the space between its parts is
// kept.
const Action kDocumentWindows[] = {
    {"FrmImprimerBL::BtnOK_Click", Decided::Rechecks, "EnregistrerBL",
     "the note as the dialog loaded it (client, trip, date, models, invoicing state) and its client's lines on the trip with their weights "
     "(DecisionBL), read again under the note's lock; refused, nothing printed, when another workstation deleted, invoiced or changed it"},
    {"FrmImprimerBL::BtnAnnuler_Click", Decided::Nothing, nullptr, "closes"},
    {"FrmImprimerBL::ChkEtiquettes_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerBL::LstProduit_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerBL::CmbModeleEti_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerBL::CmbFabricant_Change", Decided::Nothing, nullptr, kField},
    {"FrmImprimerBL::CmbComplement_Change", Decided::Nothing, nullptr, kField},
    {"FrmImprimerBL::CmbModeEmploi_Change", Decided::Nothing, nullptr, kField},
    {"FrmModeleEtiquette::BtnAjouter_Click", Decided::Rechecks, "AjouterModele",
     "the name typed not held by a model yet (the table keeps it once), counted in the add's transaction and again after another workstation's add of it went first"},
    {"FrmModeleEtiquette::BtnModifier_Click", Decided::Rechecks, "ModifierModele",
     "the model as the dialog read it, read again under its lock; refused when another workstation changed it"},
};

// Nothing typed in this window is stored, the print itself included, so no entry names a
// procedure. If printing labels came to record a row, BtnOK_Click would need a new decision, and
// the test would not ask for it, since the handler is already listed.
const Action kLabelWindows[] = {
    {"FrmImprimerEti::OptFab_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerEti::OptProduit_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerEti::OptFormule_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerEti::OptMP_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerEti::CmbCond_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerEti::CmbModeleEti_Click", Decided::Nothing, nullptr, kField},
    {"FrmImprimerEti::VScrollQuantite_Change", Decided::Nothing, nullptr, kField},
    {"FrmImprimerEti::BtnOK_Click", Decided::Nothing, nullptr, "prints the labels of what is typed, read when printed"},
    {"FrmImprimerEti::BtnFermer_Click", Decided::Nothing, nullptr, "closes"},
};
// Both buttons write rows and are still marked Nothing, because neither depends on the list being
// up to date. Adding the same text twice gives two values, which the list allows. Removing looks
// for the text at the moment it acts and takes off one value: of two equal ones the other stays,
// and if none is left nothing happens.
const Action kValueListWindow[] = {
    {"FrmListes::CmbNom_Click", Decided::Nothing, nullptr, kField},
    {"FrmListes::LstListe_Click", Decided::Nothing, nullptr, kField},
    {"FrmListes::BtnAjout_Click", Decided::Nothing, nullptr,
     "a new value of the list chosen, as typed: a list may hold a value twice (both shown, one taken off at a time), and its list is a row of the seed, never deleted"},
    {"FrmListes::BtnSuppr_Click", Decided::Nothing, nullptr,
     "one value of the list with the text typed taken off, found by that text when it acts: one another workstation took off leaves nothing to take"},
};
// The report windows have no action of their own: their prints are the menus' commands.
// clang-format on

// The handlers of these windows (by their definition or by the action their
// Trap names), with the text of the file that holds each.
QHash<QString, QString> referenceAndOfficeHandlers() {
    // The same rule as in handlersInSources, kept as a separate copy. A suffix added to one copy
    // and not to the other would make the two tests see different kinds of handlers.
    static const QRegularExpression handler(
        QStringLiteral("^void (\\w+)::(\\w+_(?:Click|DblClick|DoubleClick|ItemClick|DragDrop|Drop|AfterEdit|KeyUp|KeyPress|MouseUp|Change))\\("),
        QRegularExpression::MultilineOption);
    // Finds actions that have no method of that name, by the string handed to Trap. It has no ^,
    // so it matches anywhere in a line, indented code included. The closing quote must follow the
    // suffix directly: Trap("FrmCommercial.BtnAjouter_Click" matches, while a longer text after
    // Click does not. The string has a dot between class and handler where the tables have "::",
    // so the two parts are captured apart and joined again below.
    static const QRegularExpression trapped(
        QStringLiteral("Trap\\(\"(\\w+)\\.(\\w+_(?:Click|DblClick|DoubleClick|ItemClick|DragDrop|Drop|AfterEdit|KeyUp|KeyPress|MouseUp|Change))\""));
    // The paths are gathered first, so that files named singly and files found in folders go
    // through the same reading loop. A file reached in both ways would only be read twice, as its
    // keys would overwrite themselves.
    QStringList files;
    for (const char* walked : kWalkedReferenceAndOffice) {
        const QString path = QStringLiteral(QV_SOURCE_DIR "/") + QLatin1String(walked);
        // Tells the two kinds of entry apart on disk. A single file that was renamed or moved is
        // no longer a file here, falls through to the folder case and lists nothing, so it shows
        // up as missing handlers and not as a wrong path.
        if (QFileInfo(path).isFile()) {
            files << path;
            continue;
        }
        const QDir dir(path);
        // As in the first walk, only the .cpp files directly in the folder are taken. No file is
        // left out here, so a folder named in the list must have all its handlers in the tables of
        // the second test.
        for (const QString& name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) files << dir.filePath(name);
    }
    QHash<QString, QString> out;
    for (const QString& file : files) {
        QFile f(file);
        // A file that cannot be read is left out silently here too, and its entries then fail as
        // handlers that do not exist.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        // Runs both patterns over each file. A handler that is defined by name and also names
        // itself in its Trap gives the same key twice with the same text, so it counts once. Any
        // Trap in these files counts, even one naming a class defined elsewhere, and that action
        // then needs an entry in these tables.
        for (const QRegularExpression* re : {&handler, &trapped})
            for (auto it = re->globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                // Turns both spellings into the tables' form: "FrmCommercial.BtnAjouter_Click"
                // becomes "FrmCommercial::BtnAjouter_Click". For an action known by its Trap, the
                // text kept is that of the file with the Trap, so the call named in `via` must be
                // written in that file.
                out.insert(m.captured(1) + QStringLiteral("::") + m.captured(2), text);
            }
    }
    return out;
}

// Each listed action is there and says what it is decided from; each found is listed once.
void expectEveryActionListed(const QHash<QString, QString>& found, const QList<const Action*>& actions) {
    // Starts empty at each call, so duplicates are noticed only among the actions passed together.
    // An action entered in tables checked by two different tests would not be reported as listed
    // twice.
    QSet<QString> listed;
    for (const Action* a : actions) {
        const QString name = QString::fromLatin1(a->handler);
        SCOPED_TRACE(a->handler);
        // Looked up before the name is inserted, for the same reason as in the first test. The
        // failure carries the handler's name from the trace set just above.
        EXPECT_FALSE(listed.contains(name)) << "listed twice";
        listed.insert(name);
        EXPECT_TRUE(found.contains(name)) << "no such handler any more: take it off the list";
        EXPECT_GT(qstrlen(a->what), 0u) << "says nothing of what it is decided from";
        // Needs the source text held in `found`. A caller that fills the map with empty texts, as
        // the test of the editors' buttons does, can therefore pass only entries that are not
        // marked Rechecks.
        if (a->decided == Decided::Rechecks) {
            // An ASSERT leaves only the function it stands in, here this helper and not the test
            // that called it. The remaining entries and the loop below are then skipped, but
            // statements placed after the call in the test would still run. Both callers make it
            // their last statement.
            ASSERT_TRUE(a->via) << "names no procedure that reads again";
            EXPECT_TRUE(found.value(name).contains(QLatin1String(a->via) + QLatin1Char('(')))
                << "the window's source does not call " << a->via;
        }
    }
    // Catches handlers without an entry. With an empty map this loop checks nothing and passes, so
    // the callers first make sure that something was found.
    for (auto it = found.constBegin(); it != found.constEnd(); ++it)
        EXPECT_TRUE(listed.contains(it.key())) << it.key().toStdString() << ": a window action not listed with what it is decided from";
}

// Takes the table by reference to an array, so N is deduced and the range loop knows where the
// table ends. Passed as a plain pointer it would lose its size. A new table therefore needs no
// count and no end marker.
template <std::size_t N>
void append(QList<const Action*>& to, const Action (&table)[N]) {
    // Stores the address of each entry and not a copy, so `table` must outlive the list. The
    // tables at namespace scope do; a table built as a local variable in a helper would not.
    for (const Action& a : table) to << &a;
}

// Same comparison as the first test, for the windows named in kWalkedReferenceAndOffice. It is
// kept apart because these handlers are also collected from Trap names and because single files
// can be walked. A table added for one of these windows takes effect only once it is appended
// below: until then its handlers fail as not listed.
TEST(DecidedActions, EveryActionOfTheReferenceAndOfficeWindowsStatesWhatItIsDecidedFrom) {
    const QHash<QString, QString> found = referenceAndOfficeHandlers();
    // The floor tells a missing source tree from a normal change. The six tables appended below
    // hold 63 entries in all (8, 22, 10, 10, 9 and 4), so with lists and sources in agreement 63
    // handlers are found. At least 51 are needed to pass, which leaves room for taking away 12
    // before this number has to be lowered.
    ASSERT_GT(found.size(), 50) << "the window sources were not found under " << QV_SOURCE_DIR;
    // kReferenceEditorButtons is left out on purpose: its buttons come from the editors'
    // descriptions, not from the walked sources, and are checked by the last test. Appended here,
    // they would be looked for among handlers read from source text.
    QList<const Action*> actions;
    append(actions, kReferenceTableWindow);
    append(actions, kMaintenanceWindows);
    append(actions, kExchangeWindows);
    append(actions, kDocumentWindows);
    append(actions, kLabelWindows);
    append(actions, kValueListWindow);
    // The tables are checked in one call so that the reverse direction sees them all together.
    // Checked one at a time, each table would fail for the handlers listed in the others.
    expectEveryActionListed(found, actions);
}

// Every editor's own button is listed; one added to an editor's description and not listed fails.
TEST(DecidedActions, EveryReferenceEditorsOwnButtonStatesWhatItIsDecidedFrom) {
    // Built from the descriptions the program itself uses instead of from source text, because
    // these buttons have no handler of their own to search for. The key joins form, button name
    // and "_Click": form FrmDepot with button BtnParDefaut gives "FrmDepot::BtnParDefaut_Click".
    // The value stays empty, so an entry marked Rechecks in kReferenceEditorButtons would always
    // fail here, there being no text in which to find its call.
    QHash<QString, QString> found;
    // Goes through each editor's description, so a button added to any of them is picked up
    // without a change to this test. An editor without extra buttons adds nothing and needs no
    // entry.
    for (const RawMaterials::RefTable& t : RawMaterials::Editors())
        for (const RawMaterials::ExtraButton& e : t.extraButtons)
            found.insert(t.form + QStringLiteral("::") + e.name + QStringLiteral("_Click"), QString());
    // Without any button the loop over found handlers would have nothing to check. This stops with
    // one clear failure if the descriptions come back empty, before each listed button is reported
    // as gone.
    ASSERT_FALSE(found.isEmpty());
    QList<const Action*> actions;
    append(actions, kReferenceEditorButtons);
    // Fails both for a button described and not listed and for one listed whose description is
    // gone. Renaming a form or a button in its description changes the key, so its entry has to be
    // renamed with it.
    expectEveryActionListed(found, actions);
}

}  // namespace
