#include "WorkstationWork.h"

#include "clients/AccountLedger.h"
#include "clients/ClientAccounts.h"
#include "clients/ClientFile.h"
#include "clients/Cereals.h"
#include "clients/Commercials.h"
#include "exchanges/ExchangeHandOvers.h"
#include "exchanges/InvoicingExports.h"
#include "formulas/FormulaRecord.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchDestinations.h"
#include "manufacturing/BatchRecord.h"
#include "manufacturing/OrderLineComposition.h"
#include "orders/AllocationRows.h"
#include "orders/OrderHeader.h"
#include "orders/OrderInvoicing.h"
#include "orders/OrderLineSave.h"
#include "orders/OrderLines.h"
#include "planning/BoardActions.h"
#include "clients/ClientTransfer.h"
#include "manufacturing/Deletions.h"
#include "orders/OrderLineEditing.h"
#include "rawmaterials/MPStockActions.h"
#include "shelldb/CtlListe.h"
#include "stock/FrmMPBilan.h"
#include "stock/FrmMPEntree.h"
#include "stock/MPEntree.h"
#include "FakeUi.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "planning/LoadDetails.h"
#include "planning/PrePlannings.h"
#include "manufacturing/OrderStatuses.h"
#include "planning/TripActions.h"
#include "clients/ClientAccounts.h"
#include "rawmaterials/MPCard.h"
#include "stock/MPEntree.h"
#include "stock/StockMaintenance.h"
#include "rawmaterials/MPVersions.h"
#include "documents/DeliveryNotePrinting.h"
#include "documents/PrintModels.h"
#include "maintenance/SiteParams.h"
#include "rawmaterials/RefTables.h"
#include "data/Transaction.h"
#include "data/LockCheck.h"
#include "base/Status.h"
#include "stock/StockConsumption.h"
#include "stock/StockLedger.h"
#include "terminal/TerminalLists.h"
#include "terminal/WeighingJournal.h"
#include "terminal/WeighingTable.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "clients/FrmBoni.h"
#include "clients/FrmClient.h"
#include "clients/FrmCompte.h"
#include "clients/FrmContrat.h"
#include "clients/FrmEchange.h"
#include "shell/Saisie.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmCommandePlanning.h"
#include "planning/FrmPlanningCommandes.h"
#include "planning/FrmPlanningDetails.h"
#include "planning/FrmPlannings.h"
#include "planning/PlanningsCommandeFrame.h"
#include "planning/PlanningsFabFrame.h"
#include "planning/PlanningsFabStockFrame.h"
#include "manufacturing/FrmFabricationCreer.h"
#include "planning/PlanningsFactureFrame.h"
#include "planning/GridCell.h"
#include "manufacturing/FabricationDestinationsFrame.h"
#include "manufacturing/FrmFabrication.h"
#include "formulas/FormuleFrame.h"
#include "formulas/FrmFormule.h"
#include "orders/CommandeClientFrame.h"
#include "orders/CommandeEnteteFrame.h"
#include "orders/CommandeLigneFrame.h"
#include "orders/FrmCommande.h"
#include "orders/FrmCommandeOp.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/MPStocksFrame.h"
#include "shell/Commands.h"
#include "shell/CommandRegistry.h"
#include "shell/ListUtils.h"
#include "manufacturing/FrmSuppr.h"
#include "MainStatusPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QCoreApplication>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>

namespace qvws {

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

QString dateText() { return KorvaneData::DateToStr(KorvaneFunctions::SysClock().now(), 12); }

void orderLine(int id, int order, int kg, const char* statut) {
    Execute("INSERT INTO commande_produit (idproduit, idcommande, nomproduit, quantitecommandee, quantitesac, quantitepesee, "
            "statutproduit, iddepot) VALUES (?, ?, 'Soak VL', ?, 0, 0, ?, 20)",
            {id, order, kg, statut});
}

// A line of 1000 kg of formula 1, raw materials 3..5 from cell C1, to make a batch for.
void batchLine(int id, int order) {
    orderLine(id, order, 1000, "0");
    Execute("INSERT INTO commande_formule (idproduit, idformulecompo, pourcentformule, quantiteformule) VALUES (?, 1, 100, 1000)", {id});
    const int parts[] = {400, 300, 300};
    for (int i = 0; i < 3; ++i)
        Execute("INSERT INTO commande_mp (idproduit, idmp, pourcentmp, quantitecommandemp) VALUES (?, ?, ?, ?)",
                {id, BatchMps[i], parts[i] / 10, parts[i]});
}

}  // namespace

// A long kind is followed by a short one: a workstation still busy when the
// next slice starts misses that slice, not the next long kind.
const QStringList Kinds{"mp_nouvelle",      "commande",         "stock_premiere_op",  "fabrication",    "stock_meme_serie",
                        "tournee",          "compte_client",    "export_facturation", "client_nouveau", "journal_pesees",
                        "bl_fenetre",       "formule_nouvelle", "entree_bilan",       "suppression_mp", "suppression_planning",
                        "suppression_ligne", "transfert_client", "deplacement_charge", "references"};

const QStringList RandomKinds = [] {
    QStringList kinds = Kinds;
    kinds.removeOne(QStringLiteral("references"));
    return kinds + QStringList{"suppression_depot", "fiche_mp_depot", "suppression_composant", "ligne_composant", "suppression_camion",
                               "entete_camion", "ajout_references", "correction_reception", "fenetre_compte", "preplanning",
                               "nettoyage_stocks", "liste_formules", "suppression_cereale", "echange_cereale", "ajout_cereale",
                               "retrait_mp_cereale", "finalisation_entete", "ligne_facturee", "formule_modifiee", "formule_desactivee",
                               "fabrication_modifiee", "liste_mp", "vidange_client", "allocation", "partage_fab",
                               "facture_tableau", "cases_fenetre", "tableau", "debit_fab", "renvoi_ide", "suppression_fab", "suppression_bl", "deduction_bl",
                               "suppression_cdc",
                               "modification_camion", "impression_bl", "ajout_depot", "ajout_modele", "parametre_site"};
}();

namespace {

// Each stock movement of a workstation differs from its others: the clean-up
// takes two alike (quantity, minute, cell, letter) for one entered twice.
int distinct(int ws) {
    static int n = 0;
    return ws + Postes * (n++ % 1000);
}

// What tells apart the names one workstation gives on the same round's rows
// (the random soak may draw a round twice): "" the first time.
QString drawSuffix() {
    static int n = 0;
    return n++ == 0 ? QString() : QStringLiteral(" (%1)").arg(n);
}

// A reference editor's deletion as its window runs it: the check, then the
// deletion, which checks again under the row's lock; a refusal is shown.
Outcome deleteReference(const QString& form, qint32 id) {
    Outcome o;
    const RawMaterials::RefTable& t = RawMaterials::Editor(form);
    RawMaterials::Row row;
    row.cells = {QString::number(id)};
    row.iddepot = id;
    std::optional<RawMaterials::Refusal> refus = RawMaterials::CheckDelete(t, 2, row);
    if (!refus) refus = RawMaterials::Delete(t, row);
    if (refus) {
        KorvaneFunctions::MsgBox(refus->text);
        return o;
    }
    KorvaneFunctions::StatusText(t.deleted);
    o.done = true;
    o.key = QStringLiteral("-%1").arg(id);
    return o;
}

// The round's depot, component and truck made again when a deletion took them.
void addReferences(int round) {
    const KorvaneData::lockcheck::Pause setUp;  // the soak's own rows, put back: no action of the program
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        if (GetCount("SELECT COUNT(*) FROM depot WHERE iddepot = ?", {RefDepot(round)}) == 0)
            Execute("INSERT INTO depot (iddepot, nomdepot, modeledepot, cellules) VALUES (?, ?, 'Standard', 'C1')",
                    {RefDepot(round), QStringLiteral("Soak dépôt %1").arg(round)});
        if (GetCount("SELECT COUNT(*) FROM compo WHERE idcompo = ?", {RefCompo(round)}) == 0)
            Execute("INSERT INTO compo (idcompo, nomcompo) VALUES (?, ?)", {RefCompo(round), RefCompoName(round)});
        if (GetCount("SELECT COUNT(*) FROM camion WHERE idcamion = ?", {RefCamion(round)}) == 0)
            Execute("INSERT INTO camion (idcamion, nomcamion, nbcases, capacites) VALUES (?, ?, 4, '5000,5000,5000,5000')",
                    {RefCamion(round), QStringLiteral("Soak %1").arg(round)});
        if (GetCount("SELECT COUNT(*) FROM cdc WHERE idcdc = ?", {RefCdc(round)}) == 0)
            Execute("INSERT INTO cdc (idcdc, titrecdc, textecdc) VALUES (?, ?, '')", {RefCdc(round), RefCdcTitle(round)});
        t.Commit();
    }, KorvaneData::OnDuplicate::Retry);
}

// The round's cereal and its raw material's row made again when a deletion took them.
void addCereal(int round) {
    const KorvaneData::lockcheck::Pause setUp;  // the soak's own rows, put back: no action of the program
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        if (GetCount("SELECT COUNT(*) FROM echange_mp WHERE idechangemp = ?", {RefCereale(round)}) == 0)
            Execute("INSERT INTO echange_mp (idechangemp, nomechangemp, codeespece) VALUES (?, ?, '')",
                    {RefCereale(round), QStringLiteral("Soak céréale %1").arg(round)});
        // Its raw material put back on its list when only that was taken off, the cereal held as
        // the program's own list saves hold it: a deletion running meanwhile would miss the row.
        if (!KorvaneData::LockRow(QStringLiteral("echange_mp"), QStringLiteral("idechangemp"), RefCereale(round))) return;
        if (GetCount("SELECT COUNT(*) FROM echange_compo WHERE idechangecompo = ?", {RefCereale(round)}) == 0)
            Execute("INSERT INTO echange_compo (idechangecompo, idechangemp, idmp, codearticle) VALUES (?, ?, ?, ?)",
                    {RefCereale(round), RefCereale(round), CerealeMp(round), QStringLiteral("SOAK%1").arg(round)});
        t.Commit();
    }, KorvaneData::OnDuplicate::Retry);
}

}  // namespace

QString CeresFile() {
    return QDir(KorvaneData::GetBaseOption(QStringLiteral("CeresDossier"), QString())).filePath(QStringLiteral("RUDUSINE.TXT"));
}

namespace {
// Each line: the depot's 2 characters, then the note's 7 digits; its
// quantity's sign at 46, "-" for a reversal.
QList<int> notesInCeresFile(bool reversals) {
    QList<int> notes;
    QFile f(CeresFile());
    if (!f.open(QIODevice::ReadOnly)) return notes;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.size() > 46 && (line.at(46) == '-') == reversals) notes << line.mid(2, 7).toInt();
    return notes;
}
}  // namespace

QList<int> NotesExportees() { return notesInCeresFile(false); }
QList<int> NotesDeduites() { return notesInCeresFile(true); }

// The described site setting that "parametre_site" edits from the options window.
const QString SoakSetting = QStringLiteral("SoakParametre");

void prepareSettings() {
    Execute("INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (9001, ?, 'Paramètre du soak', '2', 'départ')",
            {SoakSetting});
}

void Prepare(int rounds, const QString& exportFolder) {
    const KorvaneData::lockcheck::Pause setUp;  // the shared rows as the run finds them: no action of the program
    prepareSettings();
    Execute("INSERT INTO depot (iddepot, nomdepot, cellules) VALUES (20, 'Soak', 'C1,C2')");
    for (int id : {SharedMp, BatchMps[0], BatchMps[1], BatchMps[2]}) {
        Execute("INSERT INTO mp (idmp, nommp) VALUES (?, ?)", {id, QStringLiteral("Soak MP %1").arg(id)});
        Execute("INSERT INTO stock_depot (idmp, iddepot, quantitemp) VALUES (?, 20, 0)", {id});
    }
    for (int i = 0; i < rounds; ++i) {
        Execute("INSERT INTO mp (idmp, nommp) VALUES (?, ?)", {FirstVirginMp + i, QStringLiteral("Vierge %1").arg(i)});
        Execute("INSERT INTO stock_depot (idmp, iddepot, quantitemp) VALUES (?, 20, 0)", {FirstVirginMp + i});
        Execute("INSERT INTO mp (idmp, nommp) VALUES (?, ?)", {FirstDeletedMp + i, QStringLiteral("A supprimer %1").arg(i)});
        addReferences(i);
        Execute("INSERT INTO mp (idmp, nommp) VALUES (?, ?)", {CerealeMp(i), CerealeMpName(i)});
        addCereal(i);
        Execute("INSERT INTO planning (idplanning, nomchauffeur, dateheureplanning) VALUES (?, 'Soak', ?)", {TruckTrip(i), dateText()});
        Execute("INSERT INTO planning (idplanning, nomchauffeur, dateheureplanning, iddepot) VALUES (?, 'Soak', ?, 20)", {FinalTrip(i), dateText()});
    }
    for (int id : {CardMp, CompoMp}) Execute("INSERT INTO mp (idmp, nommp) VALUES (?, ?)", {id, QStringLiteral("Soak MP %1").arg(id)});
    for (int c = 2; c < 2 + Clients; ++c) {
        Execute("INSERT INTO client (idclient, noclient, nomclient, idcommercial) VALUES (?, ?, ?, 1)",
                {c, QStringLiteral("S%1").arg(c, 5, 10, QLatin1Char('0')), QStringLiteral("Client soak %1").arg(c)});
    }
    // Formula 1: what the orders' lines are made of (60 % of raw material 3, the exchange's
    // cereal, 40 % of 4), drawn on contract 1 and exchange 1 and earning bonus 1.
    Execute("INSERT INTO formule (idformule, nomformule, idcomplement, idmodeemploi, echangeformule, boniformule) "
            "VALUES (?, 'Soak VL', 0, 0, '1', '1')",
            {SoakFormule});
    Execute("INSERT INTO formule_compo (idformulecompo, idformule, dateheureformule) VALUES (1, ?, ?)", {SoakFormule, dateText()});
    Execute("INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (1, 3, 60), (1, 4, 40)");
    Execute("INSERT INTO echange_mp (idechangemp, nomechangemp) VALUES (1, 'Soak MP 3')");
    Execute("INSERT INTO echange_compo (idechangecompo, idechangemp, idmp) VALUES (1, 1, 3)");
    Execute("INSERT INTO contrat_client (idcontrat, idclient, idformule, quantitecontrat, quantiterestante) VALUES (1, 2, ?, ?, ?)",
            {SoakFormule, AccountKg, AccountKg});
    Execute("INSERT INTO echange_client (idechange, idclient, idmp, quantiteechange, quantiterestante, decouvert) VALUES (1, 2, 3, ?, ?, '0')",
            {AccountKg, AccountKg});
    Execute("INSERT INTO boni_client (idboni, idclient, idmp, quantiteboni, quantiterestante) VALUES (1, 2, 3, ?, ?)", {AccountKg, AccountKg});
    for (int t = 1; t <= rounds; ++t) {
        Execute("INSERT INTO planning (idplanning, nomchauffeur, dateheureplanning) VALUES (?, 'Soak', ?)", {t, dateText()});
        // One batch per slice of the journal's kind, three weighed lines each.
        Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab) VALUES (?, 'Soak', ?, 300)", {t, dateText()});
        for (int mp : BatchMps)
            Execute("INSERT INTO fab_mp (idfab, idmp, nocellule, quantitefabmp, dateheure) VALUES (?, ?, 'C1', 100, ?)",
                    {t, mp, dateText()});
    }
    const QString date = dateText();
    for (int r = 0; r < rounds; ++r) {
        for (int k = 1; k <= 3; ++k)
            Execute("INSERT INTO commande (idcommande, idclient, datecommande, datesouhaitee, datelimite, statutcommande) "
                    "VALUES (?, ?, ?, ?, '', ?)",
                    {3 * r + k, k == 3 ? 3 : 2, date, date, k == 3 ? "2" : "0"});
        batchLine(FabLine(r), 3 * r + 1);
        for (int ws = 0; ws < Postes; ++ws) orderLine(TripLine(r, ws), TripOrder(r), 500, "0");
        // The order's lines go on two trips.
        for (int t : {0, 1})
            Execute("INSERT INTO planning (idplanning, nomchauffeur, dateheureplanning) VALUES (?, 'Soak', ?)", {FirstTrip + 2 * r + t, date});
        orderLine(ExportLine(r), 3 * r + 3, 1000, "2");
        Execute("UPDATE commande_produit SET quantitepesee = 1000, prixproduit = 250 WHERE idproduit = ?", {ExportLine(r)});
        Execute("INSERT INTO planning (idplanning, nomchauffeur, dateheureplanning) VALUES (?, 'Soak', ?)", {FirstExportTrip + r, date});
        Execute("INSERT INTO commande_planning (idplanning, idproduit, nocase, nettcase, ordrechargement, ordrelivraison) "
                "VALUES (?, ?, 1, 'N', 0, 0)",
                {FirstExportTrip + r, ExportLine(r)});
        Execute("INSERT INTO bl (idbl, idclient, idplanning, dateheurebl, facture) VALUES (?, 3, ?, ?, '0')",
                {FirstExportBl + r, FirstExportTrip + r, date});
    }
    // The raw material received through the balance dialog, its stock in C1.
    Execute("INSERT INTO mp (idmp, nommp) VALUES (?, 'Soak bilan')", {BalanceMp});
    Execute("INSERT INTO stock_depot (idmp, iddepot, quantitemp) VALUES (?, 20, 0)", {BalanceMp});
    Stock::StocksChange(BalanceMp, QStringLiteral("C1"), 0, BalanceStart, "A", KorvaneFunctions::SysClock().now().addSecs(-3600));
    for (int r = 0; r < rounds; ++r) {
        const int lignes = FirstExtraOrder + 2 * r;
        for (int k = 0; k < 2; ++k)
            Execute("INSERT INTO commande (idcommande, idclient, datecommande, datesouhaitee, datelimite, statutcommande) "
                    "VALUES (?, 2, ?, ?, '', '0')",
                    {lignes + k, date, date});
        for (int ws = 0; ws < 4; ++ws) orderLine(DelTripLine(r, ws), lignes, 1000, "0");
        orderLine(MoveLine(r), lignes, 1000, "1");
        batchLine(DelFabLine(r), lignes + 1);
        for (int t : {FirstDelTrip + r, FirstMoveTrip + 2 * r, FirstMoveTrip + 2 * r + 1})
            Execute("INSERT INTO planning (idplanning, nomchauffeur, dateheureplanning) VALUES (?, 'Soak', ?)", {t, date});
        Execute("INSERT INTO commande_planning (idplanning, idproduit, nocase, nettcase, ordrechargement, ordrelivraison) "
                "VALUES (?, ?, 1, 'N', 0, 0)",
                {FirstMoveTrip + 2 * r, MoveLine(r)});
        for (int k = 0; k < 2; ++k)
            Execute("INSERT INTO client (idclient, noclient, nomclient, idcommercial) VALUES (?, ?, ?, 1)",
                    {FirstMergeClient + 2 * r + k, MergeNumber(r, k), QStringLiteral("Client fusion %1").arg(2 * r + k)});
    }
    // Receipts to correct, and the lines and panels of the pre-planning boards.
    Execute("INSERT INTO mp (idmp, nommp) VALUES (?, 'Soak correction')", {CorrectionMp});
    Execute("INSERT INTO stock_depot (idmp, iddepot, quantitemp) VALUES (?, 20, 0)", {CorrectionMp});
    Stock::StocksChange(CorrectionMp, QStringLiteral("C2"), 0, 100, "A", KorvaneFunctions::SysClock().now().addSecs(-3600));
    for (int r = 0; r < rounds; ++r) {
        Stock::EntreeMP e;
        e.nommp = QStringLiteral("Soak correction");
        e.iddepot = 20;
        e.nocellule = QStringLiteral("C2");
        e.quantite = QStringLiteral("1000");
        e.nolot = QStringLiteral("R%1").arg(r);
        e.peremption = QDate(2027, 6, 30);
        e.marchandiseTag = QStringLiteral("0");
        e.dateheure = KorvaneFunctions::ToTheMinute(KorvaneFunctions::SysClock().now().addSecs(-1800));
        Stock::AjouterEntree(e, CorrectionMp, 1000, Stock::StocksSerieID(CorrectionMp), {});
        orderLine(PrePlanLine(r), FirstExtraOrder + 2 * r, 1000, "0");
    }
    // Formula 2, its first composition half raw material 3, half 4.
    Execute("INSERT INTO formule (idformule, nomformule, idcomplement, idmodeemploi, afficher) VALUES (?, ?, 0, 0, '1')",
            {ModFormule, ModFormuleName});
    Execute("INSERT INTO formule_compo (idformulecompo, idformule, dateheureformule) VALUES (2, ?, ?)", {ModFormule, dateText()});
    for (int mp : {BatchMps[0], BatchMps[1]})
        Execute("INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (2, ?, 50)", {mp});
    // The batches the batch editor saves, and the line each may be given to.
    for (int r = 0; r < rounds; ++r) {
        Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab, quantitedest) VALUES (?, 'Soak modif', ?, 300, 0)",
                {ModFab(r), dateText()});
        for (int mp : BatchMps)
            Execute("INSERT INTO fab_mp (idfab, idmp, nocellule, pourcentmp, quantitefabmp, dateheure) VALUES (?, ?, 'C1', 33.333, 100, ?)",
                    {ModFab(r), mp, dateText()});
        Execute("INSERT INTO commande (idcommande, idclient, datecommande, datesouhaitee, datelimite, statutcommande) "
                "VALUES (?, 2, ?, ?, '', '0')",
                {ModFabOrder(r), date, date});
        orderLine(ModFabLine(r), ModFabOrder(r), 300, "0");
    }
    // The trip editors' trucks, trips and lines.
    Execute("INSERT INTO camion (idcamion, nomcamion, nbcases, capacites, vidangeintegrale) VALUES (?, 'Soak simple', 4, '', '0')",
            {CamionSimple});
    Execute("INSERT INTO camion (idcamion, nomcamion, nbcases, capacites, vidangeintegrale) VALUES (?, 'Soak vidange', 8, '', '1')",
            {CamionVidange});
    for (int r = 0; r < rounds; ++r) {
        for (int t : {0, 1})
            Execute("UPDATE planning SET idcamion = ?, iddepot = 20 WHERE idplanning = ?", {CamionVidange, FirstTrip + 2 * r + t});
        Execute("UPDATE planning SET idcamion = ? WHERE idplanning = ?", {CamionVidange, FinalTrip(r)});
        // As every trip of a mill, these have a truck: the editor lists their loads.
        for (int t : {1 + r, FirstMoveTrip + 2 * r, FirstMoveTrip + 2 * r + 1})
            Execute("UPDATE planning SET idcamion = ?, iddepot = 20 WHERE idplanning = ?", {CamionSimple, t});
        for (int ws = 0; ws < Postes; ++ws) Execute("UPDATE commande_produit SET quantitepesee = 500 WHERE idproduit = ?", {TripLine(r, ws)});
    }
    auto trip = [&](qint32 id, qint32 camion) {
        Execute("INSERT INTO planning (idplanning, nomchauffeur, dateheureplanning, idcamion, iddepot) VALUES (?, 'Soak', ?, ?, 20)",
                {id, date, camion});
    };
    auto load = [&](qint32 idplanning, qint32 idproduit, int nocase) {
        Execute("INSERT INTO commande_planning (idplanning, idproduit, nocase, nettcase, ordrechargement, ordrelivraison) "
                "VALUES (?, ?, ?, 'N', 0, 0)",
                {idplanning, idproduit, nocase});
    };
    auto order = [&](qint32 id, qint32 idclient) {
        Execute("INSERT INTO commande (idcommande, idclient, datecommande, datesouhaitee, datelimite, statutcommande) "
                "VALUES (?, ?, ?, ?, '', '0')",
                {id, idclient, date, date});
    };
    Execute("INSERT INTO client (idclient, noclient, nomclient, idcommercial) VALUES (?, 'S00010', 'Client soak BL', 1)", {NoteClient});
    Execute("INSERT INTO cdc (idcdc, titrecdc, vidangecamion) VALUES (?, ?, '1')", {VidCdc, VidCdcTitle});
    for (int r = 0; r < rounds; ++r) {
        // The note's client, its one line weighed and loaded.
        trip(NoteTrip(r), CamionSimple);
        order(NoteOrder(r), NoteClient);
        orderLine(NoteLine(r), NoteOrder(r), 1000, "1");
        Execute("UPDATE commande_produit SET quantitepesee = 1000 WHERE idproduit = ?", {NoteLine(r)});
        Execute("UPDATE commande SET statutcommande = '1' WHERE idcommande = ?", {NoteOrder(r)});
        load(NoteTrip(r), NoteLine(r), 1);
        // The client given full emptying, its three lines waiting.
        Execute("INSERT INTO client (idclient, noclient, nomclient, idcommercial) VALUES (?, ?, ?, 1)",
                {VidClient(r), QStringLiteral("V%1").arg(r, 5, 10, QLatin1Char('0')), QStringLiteral("Client vidange %1").arg(r)});
        trip(VidTrip(r), CamionSimple);
        order(VidOrder(r), VidClient(r));
        for (int k = 1; k <= 3; ++k) orderLine(VidLine(r, k), VidOrder(r), 1000, "0");
        // The lines that draw on the accounts, loaded.
        trip(AllocTrip(r), CamionSimple);
        order(AllocOrder(r), 2);
        for (int k = 0; k < 2; ++k) {
            orderLine(AllocLine(r, k), AllocOrder(r), 1000, "1");
            // Formula 1 as the order window stores it, so that its editor saves the line.
            Execute("INSERT INTO commande_formule (idproduit, idformulecompo, pourcentformule, quantiteformule) VALUES (?, 1, 100, 1000)",
                    {AllocLine(r, k)});
            Execute("INSERT INTO commande_mp (idproduit, idmp, pourcentmp, quantitecommandemp) VALUES (?, 3, 60, 600), (?, 4, 40, 400)",
                    {AllocLine(r, k), AllocLine(r, k)});
            load(AllocTrip(r), AllocLine(r, k), 1 + k);
        }
        Execute("UPDATE commande SET statutcommande = '1' WHERE idcommande = ?", {AllocOrder(r)});
        // The batch two lines take shares of.
        Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab, quantitedest) VALUES (?, 'Soak part', ?, 1000, 0)",
                {PartFab(r), dateText()});
        for (int mp : BatchMps)
            Execute("INSERT INTO fab_mp (idfab, idmp, nocellule, pourcentmp, quantitefabmp, dateheure) VALUES (?, ?, 'C1', 33.333, 333, ?)",
                    {PartFab(r), mp, dateText()});
        order(PartOrder(r), 2);
        for (int k = 0; k < 2; ++k) orderLine(PartLine(r, k), PartOrder(r), 500, "0");
    }
    KorvaneData::SetBaseOption(QStringLiteral("AutoStock"), QStringLiteral("1"));
    // The prepared batches are taken as sent: the formula lists send those made during the run.
    KorvaneData::SetBaseOption(QStringLiteral("NoDerniereFormule"), QString::number(rounds));
    KorvaneData::SetBaseOption(QStringLiteral("CeresDossier"), exportFolder);
    KorvaneData::SetBaseOption(QStringLiteral("CeresCodeGenerique"), QStringLiteral("SOAK"));
}

void SetUpWorkstation() {
    KorvaneFunctions::SaveSetting(QStringLiteral("Depot"), QStringLiteral("DefaultID"), QStringLiteral("20"));
    // The deletion window's reversal sends the note as the program wires it.
    static Exchanges::ExchangeHandOvers exchanges;
    if (!Manufacturing::services::deliveryNoteExports.get()) Manufacturing::services::deliveryNoteExports.install(&exchanges);
}

QString JournalOf(int lot) {
    QString text;
    int j = 0;
    for (int mp : BatchMps) {
        const int intpesee = lot * 10 + j++;
        text += QStringLiteral("%1\t1\t15/12/2026\t10:30\t%2\t%3\t%4\t00100,0\t00101,0\t0\r\n")
                    .arg(intpesee, 6, 10, QLatin1Char('0'))
                    .arg(lot % 50)
                    .arg(mp)
                    .arg(lot);
    }
    return text;
}

Outcome EntreeParBilan(qint32 kg, const std::function<void()>& beforeSave) {
    auto* ui = dynamic_cast<qvtest::FakeUi*>(&KorvaneFunctions::Ui());
    Outcome o;
    if (!ui) return o;
    FrmMPEntree w;
    w.CmbNomMP->setEditText(QStringLiteral("Soak bilan"));
    w.CmbNomMP_LostFocus();
    w.CmbDepot->SetID(QStringLiteral("20"));
    w.CmbNoCellule->setEditText(QStringLiteral("C1"));
    w.TxtQuantite->setText(QString::number(kg));
    // The previous load typed freely: the window asks whether the cleaning is enough, and the user says yes.
    w.TxtMarchandise->setText(QStringLiteral("Blé"));
    w.TxtMarchandise->setProperty("Tag", QStringLiteral("0"));
    ui->dialogs.push_back([beforeSave](QDialog& d) {
        auto& bilan = static_cast<FrmMPBilan&>(d);
        if (beforeSave) beforeSave();
        bilan.BtnEnregistrer->click();
    });
    const qsizetype shown = ui->boxes.size();
    w.BtnOK_Click();
    ui->dialogs.clear();
    // Saved, the window clears itself for the next receipt.
    o.done = w.CmbNomMP->currentText().isEmpty();
    if (o.done) o.key = QString::number(kg);
    else if (ui->boxes.size() > shown) {
        // The refusal is the last box; moved first, the soak reports it.
        const qvtest::ShownBox last = ui->boxes.last();
        ui->boxes.clear();
        ui->boxes << last;
    }
    return o;
}

namespace {

// The wall clock in ms: the claims of several workstations are set side by side on it.
qint64 wallClock() { return QDateTime::currentMSecsSinceEpoch(); }

// The pause of a user between what a window shows and the click it decides:
// long enough, on the deciding side, for another workstation's quick change
// to come in between.
void userReads(int ms = 20) { KorvaneFunctions::SysClock().sleep(ms, false); }

// One user action, as a window's handler runs it: its failure is reported
// in a box (what the user reads) and ends the action. False when it failed.
bool act(const char* handler, const std::function<void()>& body) {
    return KorvaneFunctions::Trap(handler, KorvaneFunctions::Report, {}, [&] {
        body();
        return true;
    });
}

// The trip editor on a trip, as "modifplanning" opens it; closed (deleted) with its guard.
struct TripEditor {
    QPointer<FrmPlanning> w;
    explicit TripEditor(qint32 trip) : w(new FrmPlanning) {
        if (!w->Modif(trip) && w) delete w.data();
    }
    ~TripEditor() {
        if (w) delete w.data();
    }
    TripEditor(const TripEditor&) = delete;
    TripEditor& operator=(const TripEditor&) = delete;
    explicit operator bool() const { return !w.isNull(); }
    // The grid's row whose column holds text, selected as a click does; false when none.
    bool select(int col, const QString& text) {
        for (int row = 0; w && row < w->Grid->rowCount(); ++row)
            if (w->Grid->cell(row, col).text == text) {
                w->LstPlanning->selectRow(row);
                w->LstPlanning_MouseUp(1, 0, 0, 0);
                return w && w->SelectedRow() == row;
            }
        return false;
    }
};

qvtest::FakeUi* fakeUi() { return dynamic_cast<qvtest::FakeUi*>(&KorvaneFunctions::Ui()); }

// The same, done only when it showed no box (a refusal it answered with one).
bool actQuiet(const char* handler, const std::function<void()>& body) {
    const qsizetype shown = fakeUi()->boxes.size();
    return act(handler, body) && fakeUi()->boxes.size() == shown;
}

// The time right before the next commit of this process (0 when none came).
struct CommitClock {
    qint64 at = 0;
    CommitClock() {
        KorvaneData::BeforeNextCommit([this] { at = wallClock(); });
    }
    ~CommitClock() { KorvaneData::BeforeNextCommit({}); }
};

// "A&jouter" on the compartment's row of the trip editor, the line picked
// in its list as the user picks it. The key: "round|L|ms", the time right
// before the load's commit.
Outcome loadThroughEditor(qint32 trip, int nocase, qint32 ligne, int round) {
    Outcome o;
    TripEditor e(trip);
    if (!e || !e.select(Planning::ColNoCase, QString::number(nocase)) || !e.w->BtnAjout->isEnabled()) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas chargé : planning ou case introuvable)"));
        return o;
    }
    qvtest::FakeUi* ui = fakeUi();
    bool offered = false;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& picker = static_cast<FrmPlanningCommandes&>(d);
        for (int i = 0; i < picker.LstProduits->topLevelItemCount(); ++i)
            if (picker.LstProduits->topLevelItem(i)->text(0) == QString::number(ligne)) {
                picker.LstProduits->setCurrentItem(picker.LstProduits->topLevelItem(i));
                offered = true;
                return picker.BtnOK->click();
            }
        picker.BtnFermer->click();
    });
    userReads(60);
    const qsizetype shown = ui->boxes.size();
    CommitClock clock;
    e.w->BtnAjout->click();
    ui->dialogs.clear();
    if (!offered) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas chargé : produit plus proposé)"));
        return o;
    }
    o.done = ui->boxes.size() == shown && clock.at > 0 &&
             GetCount("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ? AND idproduit = ?", {trip, ligne}) > 0;
    o.key = QStringLiteral("%1|L|%2").arg(round).arg(clock.at);
    return o;
}

// The load details of the line's row, opened by a double-click on its
// weighed quantity, saved with that quantity. The key: "round|Z|ms" when
// saved, the time it was.
Outcome weighThroughEditor(qint32 trip, qint32 ligne, int kg, int round) {
    Outcome o;
    TripEditor e(trip);
    if (!e || !e.select(Planning::ColIdProduit, QString::number(ligne))) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas pesé : charge introuvable)"));
        return o;
    }
    qvtest::FakeUi* ui = fakeUi();
    bool saved = false;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& details = static_cast<FrmPlanningDetails&>(d);
        details.TxtQuantitePesee->setText(QString::number(kg));
        userReads();
        details.BtnOK->click();
        saved = details.result() == QDialog::Accepted;
    });
    const qsizetype shown = ui->boxes.size();
    e.w->LstPlanning_DblClick(e.w->SelectedRow() + 1, Planning::ColPesee);
    ui->dialogs.clear();
    o.done = saved && ui->boxes.size() == shown;
    o.key = QStringLiteral("%1|Z|%2").arg(round).arg(wallClock());
    return o;
}

// "Créer BL" on the row whose column holds text, its client's note made. The
// key: "round|N|ms", the time right before the note's commit.
Outcome noteThroughEditor(qint32 trip, int col, const QString& text, int round) {
    Outcome o;
    TripEditor e(trip);
    if (!e || !e.select(col, text)) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas de bon : charge introuvable)"));
        return o;
    }
    if (!e.w->BtnCreerBL->isEnabled()) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas de bon : déjà fait ou produit non pesé)"));
        return o;
    }
    const qint32 idclient = KorvaneFunctions::CLng(e.w->Cell(Planning::ColIdClient));
    qvtest::FakeUi* ui = fakeUi();
    userReads(80);
    const qsizetype shown = ui->boxes.size();
    CommitClock clock;
    e.w->BtnCreerBL->click();
    o.done = ui->boxes.size() == shown && clock.at > 0 && KorvaneData::GetBLID(idclient, trip) > 0;
    o.key = QStringLiteral("%1|N|%2").arg(round).arg(clock.at);
    return o;
}

// The same on the line's row.
Outcome noteThroughEditor(qint32 trip, qint32 ligne, int round) {
    return noteThroughEditor(trip, Planning::ColIdProduit, QString::number(ligne), round);
}

// "&Supprimer" on the line's row; asked whether to take a load off its note,
// the user says no. The key: "round|R|ms" when taken off, the time it was.
Outcome unloadThroughEditor(qint32 trip, qint32 ligne, int round) {
    Outcome o;
    TripEditor e(trip);
    if (!e || !e.select(Planning::ColIdProduit, QString::number(ligne)) || !e.w->BtnSuppr->isEnabled()) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas retiré : charge introuvable)"));
        return o;
    }
    qvtest::FakeUi* ui = fakeUi();
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::No);
    userReads();
    const qsizetype shown = ui->boxes.size();
    e.w->BtnSuppr->click();
    ui->answers.clear();
    o.done = ui->boxes.size() == shown &&
             GetCount("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ? AND idproduit = ?", {trip, ligne}) == 0;
    if (!o.done && ui->boxes.size() == shown) KorvaneFunctions::MsgBox(QStringLiteral("(pas retiré)"));
    o.key = QStringLiteral("%1|R|%2").arg(round).arg(wallClock());
    return o;
}

// "Finaliser" with the two boxes ticked; asked whether to finalise with notes
// missing, the user says no (the boxes alone are then confirmed).
Outcome finaliseThroughEditor(qint32 trip) {
    Outcome o;
    TripEditor e(trip);
    if (!e) {
        KorvaneFunctions::MsgBox(QStringLiteral("Ce numéro de planning n'existe pas."));
        return o;
    }
    e.w->ChkTraceOK->setChecked(true);
    e.w->ChkFactOK->setChecked(true);
    qvtest::FakeUi* ui = fakeUi();
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::No);
    userReads();
    const qsizetype shown = ui->boxes.size();
    e.w->BtnFin->click();
    ui->answers.clear();
    const bool asked = ui->boxes.size() > shown && ui->boxes.at(shown).buttons == KorvaneFunctions::MsgButtons::YesNo;
    o.done = ui->boxes.size() == shown || (asked && ui->boxes.size() == shown + 1);
    return o;
}

// The header saved with the boxes and the driver as the editor shows them.
Outcome headerThroughEditor(qint32 trip, int ws) {
    Outcome o;
    TripEditor e(trip);
    if (!e) {
        KorvaneFunctions::MsgBox(QStringLiteral("Ce numéro de planning n'existe pas."));
        return o;
    }
    e.w->CmbChauffeur->setEditText(QStringLiteral("Soak %1").arg(ws));
    qvtest::FakeUi* ui = fakeUi();
    userReads();
    const qsizetype shown = ui->boxes.size();
    e.w->BtnOK->click();
    o.done = ui->boxes.size() == shown;
    return o;
}

// The client card opened on the client, the cahier des charges ticked in its
// list, OK. The key: "round|E|ms", when the card was saved.
Outcome requirementThroughCard(qint32 idclient, int round, const QString& title = VidCdcTitle, qint32 idcdc = VidCdc) {
    Outcome o;
    QPointer<FrmClient> w = new FrmClient;
    w->Modif(idclient);
    bool ticked = false;
    for (int i = 0; w && i < w->LstCDC->count(); ++i)
        if (w->LstCDC->item(i)->text() == title) {
            w->LstCDC->item(i)->setSelected(true);
            ticked = true;
        }
    qvtest::FakeUi* ui = fakeUi();
    const qsizetype shown = ui->boxes.size();
    if (ticked) {
        userReads();
        w->BtnOK->click();
    }
    if (w) delete w.data();
    o.done = ticked && ui->boxes.size() == shown &&
             GetCount("SELECT COUNT(*) FROM client_cdc WHERE idclient = ? AND idcdc = ?", {idclient, idcdc}) > 0;
    if (!o.done && ui->boxes.size() == shown) KorvaneFunctions::MsgBox(QStringLiteral("(fiche non enregistrée)"));
    o.key = QStringLiteral("%1|E|%2").arg(round).arg(wallClock());
    return o;
}

// A clerk's "Ajouter" of a value the table keeps once (a depot's name, a
// label model's name), the same on each workstation of a round, and the
// options window's double-click on the soak's site setting, written from the
// value its list showed. Nothing when the kind is none of these.
std::optional<Outcome> addsAndSettings(const QString& kind, int round, int ws) {
    Outcome o;
    if (kind == "ajout_depot") {
        // The depot editor's dialog as it opens (its next number), a name typed, OK.
        const RawMaterials::RefTable& t = RawMaterials::Editor(QStringLiteral("FrmDepot"));
        QVariantList values;
        for (const RawMaterials::DialogField& f : RawMaterials::DialogFields(t, true, nullptr)) values << f.value;
        values[1] = QStringLiteral("Soak ajout %1").arg(round % 20);
        values[2] = RawMaterials::FillColours().value(1);
        values[3] = QStringLiteral("Standard");
        userReads();
        o.done = actQuiet("FrmDepot.BtnAjouter_Click", [&] { RawMaterials::Add(t, values); });
        o.key = values[1].toString();
    } else if (kind == "ajout_modele") {
        // The label models' "Ajouter", the name typed in its box.
        const QString name = QStringLiteral("SoakAjout") + QChar(u'A' + round % 20);
        userReads();
        o.done = actQuiet("FrmModeleEtiquette.BtnAjouter_Click", [&] { Documents::AjouterModele(name); });
        o.key = name;
    } else if (kind == "parametre_site") {
        // The options window's list of site settings, then the soak's one edited from what it shows.
        QString read;
        Maintenance::ReadSiteParams([&](const Maintenance::SiteParamRow& row) {
            if (row.name == SoakSetting) read = row.stored;
        });
        userReads();
        const QString typed = QStringLiteral("p%1 r%2").arg(ws).arg(round);
        o.done = actQuiet("FrmKorvaneOptions.LstSite_DblClick", [&] { Maintenance::SaveSiteValue(SoakSetting, read, typed); });
        o.key = typed;
    } else {
        return std::nullopt;
    }
    return o;
}


// The raw-material window, open on a workstation as a clerk keeps it, every
// raw material listed ("Afficher tout"): one per workstation, reused.
FrmMP& rawMaterialWindow() {
    static QPointer<FrmMP> w;
    if (!w) {
        w = new FrmMP;
        w->ChkAfficherTout->setChecked(true);
        w->ListerMP();
    }
    return *w;
}

// The raw material's row clicked in the window's list, listed again first
// when it is not there (added since); false when it is in no list.
bool selectMp(FrmMP& w, qint32 idmp) {
    const QString key = QStringLiteral("MP") + QString::number(idmp);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < w.LstMP->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = w.LstMP->topLevelItem(i);
            if (item->data(0, KorvaneMain::KeyRole).toString() != key) continue;
            w.LstMP->setCurrentItem(item);
            w.LstMP_ItemClick(item);
            return w.IDMPCourant() == idmp;
        }
        w.ListerMP();
    }
    return false;
}

// The card's stock adjustment: the raw material clicked, an operation of the
// cell picked in its list, the quantity typed, "OK". The window offers a cell
// only through an operation in it: before the first one (a raw material with
// no series yet, a cell not used yet) the adjustment goes through the
// handler's entry with the cell, as its trap runs it. The operation written,
// 0 when none.
qint32 adjustThroughWindow(qint32 idmp, const QString& cell, qint32 kg) {
    FrmMP& w = rawMaterialWindow();
    if (!selectMp(w, idmp)) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas ajusté : matière introuvable)"));
        return 0;
    }
    QTreeWidget* ops = w.Stocks()->LstStocks;
    ops->clearSelection();
    QTreeWidgetItem* op = nullptr;
    for (int i = 0; i < ops->topLevelItemCount() && !op; ++i)
        if (ops->topLevelItem(i)->text(2) == cell) op = ops->topLevelItem(i);
    if (!op) {
        qint32 id = 0;
        return act("FrmMP.BtnAjust_Click", [&] { id = RawMaterials::PosterAjustement(idmp, cell, QString::number(kg)); }) ? id : 0;
    }
    ops->setCurrentItem(op);
    op->setSelected(true);
    w.Stocks()->LstStocks_ItemClick(op);
    w.Stocks()->TxtAjust->setText(QString::number(kg));
    const qsizetype shown = fakeUi()->boxes.size();
    w.Stocks()->BtnAjust->click();
    if (fakeUi()->boxes.size() != shown || w.Stocks()->TxtAjust->text() != QLatin1String("0")) return 0;
    // Each movement of a workstation has a quantity of its own.
    return GetCount("SELECT MAX(o.idstockop) FROM stock_op o JOIN stock_serie s ON s.idstockserie = o.idstockserie "
                    "WHERE s.idmp = ? AND o.quantiteop = ? AND o.lettrechangement = 'A'",
                    {idmp, kg});
}

// The formula window, a new formula typed: one per workstation, reused (its
// save starts the next new formula).
FrmFormule& formulaWindow() {
    static QPointer<FrmFormule> w;
    if (!w) w = new FrmFormule;
    return *w;
}

// The planning board on its tab (by its key: "Commande", "FabStock",
// "Facture"...): one per workstation, left open as a clerk leaves it, so that
// a click acts on the rows as they were listed. Null when the site does not
// show that tab.
FrmPlannings* boardOn(const QString& tab) {
    static QPointer<FrmPlannings> w;
    if (!w) {
        w = new FrmPlannings;
        // Every depot's rows: the soak's lines name none.
        w->CmbDepot->SetID(qint64(0));
        w->CmbDepot_Change();
    }
    for (int i = 0; i < w->Btns->count(); ++i)
        if (w->Btns->tabData(i).toString() == tab) {
            w->Btns->setCurrentIndex(i);
            return w;
        }
    return nullptr;
}

// The row of the board's list whose column 0 (or key, by `role`) holds `key`,
// picked as a click does; the board listed again ("Actualiser") when the row
// is not shown. False when it is in neither.
bool pickOnBoard(FrmPlannings& board, QTreeWidget* list, const QString& key, int role = -1) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = list->topLevelItem(i);
            const QString value = role < 0 ? it->text(0) : it->data(0, role).toString().section(QLatin1Char(','), 0, 0);
            if (value != key) continue;
            list->clearSelection();
            list->setCurrentItem(it);
            it->setSelected(true);
            return true;
        }
        board.BtnActualiser_Click();
    }
    return false;
}

// The index (from 1, as the handlers take it) of the board's pre-planning
// panel, the board listed again when it is not shown; 0 when in neither.
int panelOnBoard(FrmPlannings& board, qint32 idpreplanning) {
    for (int pass = 0; pass < 2; ++pass) {
        const QList<PlanningsCommandeFrame::PanneauUi>& panels = board.Commande()->Panneaux;
        for (int i = 0; i < panels.size(); ++i)
            if (panels.at(i).idpreplanning == idpreplanning) return i + 1;
        board.BtnActualiser_Click();
    }
    return 0;
}

// The row, picked as a click does.
void pickRow(QTreeWidget* list, QTreeWidgetItem* it) {
    list->clearSelection();
    list->setCurrentItem(it);
    it->setSelected(true);
}

// The order line dragged onto the pre-planning's panel: from the panel it is
// on, or from the orders to plan. False, with a box, when the board shows
// neither.
bool dropOnPanel(FrmPlannings& board, qint32 idpreplanning, qint32 ligne) {
    PlanningsCommandeFrame* f = board.Commande();
    const int target = panelOnBoard(board, idpreplanning);
    if (target == 0) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas déplacé : pré-planning plus affiché)"));
        return false;
    }
    for (const PlanningsCommandeFrame::PanneauUi& p : f->Panneaux)
        for (int i = 0; i < p.LstPrePlanning->topLevelItemCount(); ++i)
            if (p.LstPrePlanning->topLevelItem(i)->data(0, KorvaneMain::TagRole).toString() == QString::number(ligne)) {
                pickRow(p.LstPrePlanning, p.LstPrePlanning->topLevelItem(i));
                userReads();
                f->LstPrePlanning_DragDrop(target, p.LstPrePlanning);
                return true;
            }
    if (!pickOnBoard(board, f->LstProduits, QString::number(ligne))) {
        KorvaneFunctions::MsgBox(QStringLiteral("(pas déplacé : produit plus affiché)"));
        return false;
    }
    userReads();
    // Listed again, the panels may have moved: the target's index is read again.
    f->LstPrePlanning_DragDrop(panelOnBoard(board, idpreplanning), f->LstProduits);
    return true;
}

// The line dragged from its panel back to the orders to plan. A line on no
// panel is nothing to do.
void dropBackToOrders(FrmPlannings& board, qint32 ligne) {
    PlanningsCommandeFrame* f = board.Commande();
    board.BtnActualiser_Click();
    for (const PlanningsCommandeFrame::PanneauUi& p : f->Panneaux)
        for (int i = 0; i < p.LstPrePlanning->topLevelItemCount(); ++i)
            if (p.LstPrePlanning->topLevelItem(i)->data(0, KorvaneMain::TagRole).toString() == QString::number(ligne)) {
                pickRow(p.LstPrePlanning, p.LstPrePlanning->topLevelItem(i));
                userReads();
                f->LstProduits_DragDrop(p.LstPrePlanning);
                return;
            }
}

// The pre-planning's menu opened from its panel's button, as the handlers
// that follow need it (the menu itself closed again).
bool panelMenu(FrmPlannings& board, qint32 idpreplanning) {
    PlanningsCommandeFrame* f = board.Commande();
    const int index = panelOnBoard(board, idpreplanning);
    if (index == 0) return false;
    f->BtnPrePlanning_Click(index);
    f->MnuPrePlanning->hide();
    return f->IDPrePlanningChoisi == idpreplanning;
}

// The board's "À fabriquer" tab: the line's row clicked, "Créer BF", the
// dialog's proposal for a new batch taken, OK; the batch window it opens on
// the new batch closed. The new batch, 0 when none was made (refused, or the
// line not listed or needing nothing more: `listed` tells).
qint32 batchThroughBoard(qint32 ligne, bool* listed) {
    *listed = false;
    FrmPlannings* w = boardOn(QStringLiteral("Fab"));
    if (!w || !pickOnBoard(*w, w->Fab()->LstFab, QString::number(ligne))) return 0;
    w->Fab()->LstFab_ItemClick();
    if (!w->CreerBFEnabled()) return 0;
    *listed = true;
    const QList<qint32> before = Planning::FabsDuProduit(ligne);
    qvtest::FakeUi* ui = fakeUi();
    ui->dialogs.push_back([&](QDialog& d) {
        auto& dlg = static_cast<FrmFabricationCreer&>(d);
        if (dlg.OptNouveau->isEnabled()) dlg.OptNouveau->setChecked(true);
        dlg.OptNouveau_Click();
        userReads();
        dlg.BtnOK->click();
    });
    const qsizetype shown = ui->boxes.size();
    w->Fab()->BtnCreerBF_Click();
    ui->dialogs.clear();
    // Made, the batch window opens on it; refused, a box says why. A batch
    // another workstation committed meanwhile is new to `before` too: not ours.
    bool opened = ui->boxes.size() == shown;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<FrmFabrication*>(t)) {
            opened = true;
            delete t;
        }
    qint32 made = 0;
    for (qint32 idfab : Planning::FabsDuProduit(ligne))
        if (opened && !before.contains(idfab)) made = std::max(made, idfab);
    return made;
}

// The line's "OK", the allocation dialog's accounts all ticked: saved when no
// box said why not and the window left the line.
bool lineOkWithEveryAccount(const QPointer<FrmCommande>& w, qsizetype shown) {
    qvtest::FakeUi* ui = fakeUi();
    ui->dialogs.push_back([](QDialog& d) {
        auto& op = static_cast<FrmCommandeOp&>(d);
        for (int i = 0; i < op.LstContrats->topLevelItemCount(); ++i) op.LstContrats->topLevelItem(i)->setCheckState(0, Qt::Checked);
        op.BtnOK->click();
    });
    w->Ligne()->BtnOKProduit->click();
    ui->dialogs.clear();
    return w && ui->boxes.size() == shown && !w->LigneAffichee;
}

// The order window on a new order: the client's number typed, the header's
// OK, "Ajouter" a line, its formula and quantity typed, "OK" on the line, the
// allocation dialog's accounts all ticked. False when a box said why not.
bool orderThroughWindow(const QString& noclient, const QString& comment, qint32 pesee) {
    qvtest::FakeUi* ui = fakeUi();
    const qsizetype shown = ui->boxes.size();
    QPointer<FrmCommande> w = new FrmCommande;
    const auto closed = qScopeGuard([&] {
        if (w) delete w.data();
    });
    w->Client()->TxtNoClient->setText(noclient);
    QCoreApplication::processEvents();
    w->Entete()->TxtCommentaire->setPlainText(comment);
    w->Entete()->BtnOKCommande->click();
    if (!w || w->NouvelleCommande || ui->boxes.size() != shown) return false;
    w->Entete()->BtnAjoutProduit->click();
    CommandeLigneFrame* l = w->Ligne();
    l->TxtQuantite->setText(QStringLiteral("1000"));
    l->CmbFormule->setEditText(QStringLiteral("Soak VL"));
    l->TxtPourcent->setText(QStringLiteral("100"));
    l->BtnAjoutFormule->click();
    l->TxtQuantitePesee->setText(QString::number(pesee));
    return lineOkWithEveryAccount(w, shown);
}

// The order window on a stored line as "modifproduit" opens it (its order
// loaded, then the line), the weighed quantity typed, "OK" on the line, the
// allocation dialog's accounts all ticked. False when a box said why not.
bool lineThroughWindow(qint32 idcommande, qint32 ligne, qint32 pesee) {
    qvtest::FakeUi* ui = fakeUi();
    const qsizetype shown = ui->boxes.size();
    QPointer<FrmCommande> w = new FrmCommande;
    const auto closed = qScopeGuard([&] {
        if (w) delete w.data();
    });
    w->ModifCommande(idcommande);
    if (!w || w->NouvelleCommande) {
        KorvaneFunctions::MsgBox(QStringLiteral("(commande introuvable)"));
        return false;
    }
    w->ModifProduit(ligne);
    if (!w || !w->LigneAffichee) {
        KorvaneFunctions::MsgBox(QStringLiteral("(ligne introuvable)"));
        return false;
    }
    CommandeLigneFrame* l = w->Ligne();
    l->TxtQuantitePesee->setText(QString::number(pesee));
    userReads();
    return lineOkWithEveryAccount(w, shown);
}

// The receipt window on the receipt (its number given to "Modifier"), its
// quantity typed, OK. False when a box said why not, or the window does not
// let its quantity be changed any more.
bool receiptThroughWindow(qint32 id, qint32 kg) {
    qvtest::FakeUi* ui = fakeUi();
    const qsizetype shown = ui->boxes.size();
    QPointer<FrmMPEntree> w = new FrmMPEntree;
    const auto closed = qScopeGuard([&] {
        if (w) delete w.data();
    });
    if (!w->Modif(id)) {
        KorvaneFunctions::MsgBox(QStringLiteral("(réception introuvable)"));
        return false;
    }
    if (!w->TxtQuantite->isEnabled()) {
        KorvaneFunctions::MsgBox(QStringLiteral("(quantité plus modifiable)"));
        return false;
    }
    w->TxtQuantite->setText(QString::number(kg));
    userReads();
    // Asked to go on (a cleaning question on the goods carried before), the clerk does.
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnOK->click();
    ui->answers.clear();
    // The question answered is no refusal: what the draw reports is what followed it.
    for (qsizetype i = ui->boxes.size(); i-- > shown;)
        if (ui->boxes.at(i).buttons == KorvaneFunctions::MsgButtons::YesNo) ui->boxes.removeAt(i);
    // Saved, the window is cleared for a new receipt.
    return w && ui->boxes.size() == shown && w->ajout();
}

// The deletion window ("suppr"): the kind clicked, the number typed, OK, its
// question answered yes. Done when the status bar said `doneText`; otherwise
// what it said there is shown as the refusal the user read (a box of the
// program's own, a deletion refused under lock, stays as it came).
bool deleteThroughWindow(int type, qint32 number, const QString& doneText) {
    qvtest::FakeUi* ui = fakeUi();
    const qsizetype shown = ui->boxes.size();
    // Its messages go to the main window's status bar, the field errors included.
    qvtest::MainStatusPanels bar;
    QPointer<FrmSuppr> w = new FrmSuppr;
    const auto closed = qScopeGuard([&] {
        if (w) delete w.data();
    });
    w->OptType.value(type)->click();
    w->TxtSuppr->setText(QString::number(number));
    userReads();
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnSuppr->click();
    ui->answers.clear();
    // The question answered is no refusal.
    for (qsizetype i = ui->boxes.size(); i-- > shown;)
        if (ui->boxes.at(i).buttons == KorvaneFunctions::MsgButtons::YesNo) ui->boxes.removeAt(i);
    if (ui->boxes.size() != shown) return false;
    const QString status = bar.panels->panelText(QStringLiteral("MAIN"));
    if (status == doneText) return true;
    KorvaneFunctions::MsgBox(status.isEmpty() ? QStringLiteral("(rien dit par la fenêtre de suppression)") : status);
    return false;
}

// A command word typed in the main window's command box, Enter pressed.
bool commandThroughBox(const QString& word) {
    // The soak's process wires only what its windows need: the stock's words, as the program registers them.
    static const bool registered = [] {
        if (!KorvaneMain::CommandRegistry::has(QStringLiteral("CleanStocks"))) Stock::InstallStockMaintenanceCommands();
        return true;
    }();
    (void)registered;
    return actQuiet("FrmKorvaneMain.TxtCommand_KeyUp", [&] { KorvaneMain::Exec(word); });
}
}  // namespace

Outcome RunOne(const QString& kind, int round, int ws) {
    Outcome o;
    const QDateTime now = KorvaneFunctions::SysClock().now();
    if (const std::optional<Outcome> mine = addsAndSettings(kind, round, ws)) return *mine;
    if (kind == "bl_fenetre") {
        // Trip editors opened on the round's trip: two make the client's note
        // ("Créer BL"), one takes its only load off, one sets its weighed
        // quantity to 0 in the load details.
        const qint32 trip = NoteTrip(round);
        switch (ws % 4) {
        case 1:
            o = unloadThroughEditor(trip, NoteLine(round), round);
            break;
        case 3:
            o = weighThroughEditor(trip, NoteLine(round), 0, round);
            break;
        default:
            o = noteThroughEditor(trip, NoteLine(round), round);
        }
    } else if (kind == "vidange_client") {
        // The client's card given a cahier des charges requiring full emptying,
        // while trip editors load its lines on a truck not equipped for it.
        if (ws % 4 == 0) o = requirementThroughCard(VidClient(round), round);
        else o = loadThroughEditor(VidTrip(round), ws % 4, VidLine(round, ws % 4), round);
    } else if (kind == "allocation") {
        // Two lines drawing on the same accounts: the line opened in the
        // order window, weighed, its allocation's accounts all ticked (even
        // workstations), or the weighed quantity typed in the load details (odd ones).
        const qint32 ligne = AllocLine(round, (ws / 2) % 2);
        if (ws % 2 == 0) {
            o.done = lineThroughWindow(AllocOrder(round), ligne, 400 + ws);
        } else {
            o = weighThroughEditor(AllocTrip(round), ligne, 300 + ws, round);
            o.key.clear();
        }
    } else if (kind == "partage_fab") {
        // The round's batch in two batch editors: each gives it to its own line
        // (its number typed, the quantity its destination frame proposes
        // accepted: even workstations), or takes its line off again (odd ones).
        const qint32 idfab = PartFab(round);
        const qint32 ligne = PartLine(round, (ws / 2) % 2);
        QPointer<FrmFabrication> w = new FrmFabrication;
        const auto closed = qScopeGuard([&] {
            if (w) delete w.data();
        });
        w->Modif(idfab);
        if (w->BatchNumber() != idfab) {
            KorvaneFunctions::MsgBox(QStringLiteral("(pas de destination : fabrication introuvable)"));
            return o;
        }
        qvtest::FakeUi* ui = fakeUi();
        const qsizetype shown = ui->boxes.size();
        FabricationDestinationsFrame* dest = w->Destinations();
        if (ws % 2 == 0) {
            ui->inputs.push_back(QString::number(ligne));
            ui->dialogs.push_back([&](QDialog& d) {
                userReads();
                dynamic_cast<Saisie&>(d).BtnOK_Click();
            });
            dest->CmdDestProduitID_Click();
            ui->inputs.clear();
            ui->dialogs.clear();
            // Nothing proposed (the line needs nothing more, or the batch has nothing left) is no refusal.
            o.done = ui->boxes.size() == shown;
        } else {
            bool picked = false;
            for (int i = 0; i < dest->LstDest->topLevelItemCount() && !picked; ++i)
                if (dest->LstDest->topLevelItem(i)->data(0, KorvaneMain::KeyRole).toString() == QStringLiteral("produit%1").arg(ligne)) {
                    dest->LstDest->setCurrentItem(dest->LstDest->topLevelItem(i));
                    picked = true;
                }
            if (!picked) {
                o.done = true;  // not given this batch: nothing to take off
                return o;
            }
            ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
            userReads();
            dest->BtnSupprDest_Click();
            ui->answers.clear();
            // The question only: a refusal is a box of its own, and the one the user read.
            o.done = ui->boxes.size() == shown + 1;
            if (!o.done)
                for (qsizetype i = ui->boxes.size(); i-- > shown;)
                    if (ui->boxes.at(i).buttons == KorvaneFunctions::MsgButtons::YesNo) ui->boxes.removeAt(i);
        }
    } else if (kind == "facture_tableau") {
        // The board's notes to invoice: one sends the round's note to
        // accounting at its price while another marks it not to invoice.
        const qint32 idbl = FirstExportBl + round;
        if (ws % 2 == 0) {
            o = RunOne(QStringLiteral("export_facturation"), round, ws);
        } else {
            // Its row picked on the board's invoicing tab, "Supprimer", yes.
            FrmPlannings* w = boardOn(QStringLiteral("Facture"));
            if (!w || !pickOnBoard(*w, w->Facture()->LstFactures, QString::number(idbl), KorvaneMain::TagRole)) {
                KorvaneFunctions::MsgBox(QStringLiteral("(pas marqué : bon plus à facturer sur le tableau)"));
                return o;
            }
            qvtest::FakeUi* ui = fakeUi();
            ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
            userReads();
            const qsizetype shown = ui->boxes.size();
            w->BtnSuppr_Click();
            ui->answers.clear();
            // The question only: a refusal is a box of its own.
            o.done = ui->boxes.size() == shown + 1 && ui->boxes.last().buttons == KorvaneFunctions::MsgButtons::YesNo;
        }
    } else if (kind == "cases_fenetre") {
        // Two trip editors on the round's trip of two loads: one moves
        // compartment 1 down ("Descendre"), the other compartment 2 up ("Monter").
        TripEditor e(AllocTrip(round));
        const int nocase = 1 + ws % 2;
        if (!e || !e.select(Planning::ColNoCase, QString::number(nocase))) {
            KorvaneFunctions::MsgBox(QStringLiteral("(pas déplacé : case introuvable)"));
            return o;
        }
        QPushButton* button = nocase == 1 ? e.w->BtnMoins : e.w->BtnPlus;
        if (nocase == 2 && e.w->SelectedRow() < 1) button = e.w->BtnMoins;  // compartment 1 empty: its row comes after
        userReads();
        const qsizetype shown = fakeUi()->boxes.size();
        button->click();
        o.done = fakeUi()->boxes.size() == shown;
    } else if (kind == "tableau") {
        // The planning board's other tabs on the round's rows: an order deleted
        // once its only line is (orders), a pre-planning created, renamed or
        // deleted and a line dragged between panels (pre-plannings), a batch
        // taken out of the stock batches.
        switch (ws % 6) {
        case 0:
        {
            // The order's row on the board's orders tab, "Supprimer", yes: refused there while it has lines.
            const qint32 idcommande = FirstExtraOrder + 2 * round + 1;
            FrmPlannings* w = boardOn(QStringLiteral("Commande"));
            if (!w || !pickOnBoard(*w, w->Commande()->LstProduits, QString::number(idcommande), KorvaneMain::TagRole)) {
                KorvaneFunctions::MsgBox(QStringLiteral("(pas supprimée : commande plus listée sur le tableau)"));
                return o;
            }
            fakeUi()->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
            userReads();
            w->BtnSuppr_Click();
            fakeUi()->answers.clear();
            o.done = GetCount("SELECT COUNT(*) FROM commande WHERE idcommande = ?", {idcommande}) == 0;
            if (!o.done) KorvaneFunctions::MsgBox(QStringLiteral("(pas supprimée : la commande a des produits)"));
            return o;
        }
        case 1:
            o = RunOne(QStringLiteral("suppression_ligne"), round, 0);
            return o;
        case 2:
        {
            // Three actions of the panel: made ("+", the depot picked in its
            // menu), its name typed in place, its date picked.
            FrmPlannings* w = boardOn(QStringLiteral("Commande"));
            if (!w) {
                KorvaneFunctions::MsgBox(QStringLiteral("(pas de pré-planning : onglet absent)"));
                return o;
            }
            PlanningsCommandeFrame* f = w->Commande();
            int depot = -1;
            for (int i = 0; i < f->CmdDepot.size(); ++i)
                if (f->CmdDepot.at(i)->data().toInt() == 20) depot = i;
            QList<qint32> before;
            for (KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idpreplanning FROM preplanning"); !rs.Eof(); rs.MoveNext())
                before << rs.Field(0).toInt();
            f->CmdDepot_Click(depot);
            int index = 0;
            for (int i = 0; i < f->Panneaux.size(); ++i)
                if (!before.contains(f->Panneaux.at(i).idpreplanning)) index = i + 1;
            if (index == 0) {
                if (fakeUi()->boxes.isEmpty()) KorvaneFunctions::MsgBox(QStringLiteral("(pas de pré-planning : panneau non affiché)"));
                return o;
            }
            f->Panneaux.at(index - 1).TxtPrePlanning->setText(QStringLiteral("Soak tableau %1").arg(ws));
            f->TxtPrePlanning_LostFocus(index);
            f->Panneaux.at(index - 1).DtpPrePlanning->setDateTime(now);
            f->DtpPrePlanning_LostFocus(index);
            o.done = true;
        }
            break;
        case 3:
        {
            // Its panel's menu, "Supprimer".
            FrmPlannings* w = boardOn(QStringLiteral("Commande"));
            if (!w || !panelMenu(*w, PrePlanning(round, 1))) {
                o.done = true;  // gone already: not shown
                return o;
            }
            userReads();
            w->Commande()->CmdSupprPrePlanning_Click();
            o.done = true;
        }
            break;
        case 4:
        {
            // The line dragged onto the panel.
            FrmPlannings* w = boardOn(QStringLiteral("Commande"));
            if (!w) return o;
            o.done = dropOnPanel(*w, PrePlanning(round, 1), PrePlanLine(round));
        }
            break;
        default:
        {
            // The batch's row on the board's stock tab, its stock left taken out, yes.
            FrmPlannings* w = boardOn(QStringLiteral("FabStock"));
            if (!w || !pickOnBoard(*w, w->FabStock()->LstFabStock, QString::number(ModFab(round)))) {
                o.done = true;  // no stock left: not listed
                return o;
            }
            fakeUi()->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
            const qsizetype shown = fakeUi()->boxes.size();
            w->FabStock()->BtnEnleverFabStock_Click();
            fakeUi()->answers.clear();
            o.done = fakeUi()->boxes.size() == shown + 1;
            return o;
        }
        }
        if (o.done && !fakeUi()->boxes.isEmpty()) o.done = false;
    } else if (kind == "mp_nouvelle") {
        const QString name = QStringLiteral("Nouvelle %1 poste %2%3").arg(round).arg(ws).arg(drawSuffix());
        // The raw-material window's "Ajouter", its name typed in the box it asks.
        FrmMP& w = rawMaterialWindow();
        qvtest::FakeUi* ui = fakeUi();
        const qsizetype shown = ui->boxes.size();
        ui->inputs.push_back(name);
        w.BtnAjoutMP->click();
        ui->inputs.clear();
        // Made, it says what is left to fill on its card.
        o.done = ui->boxes.size() == shown + 1 && ui->boxes.last().text.startsWith(QStringLiteral("La nouvelle MP a été créée"));
        // When it was there for every workstation (ms of the wall clock): the raw-material lists after it hold it.
        o.key = QStringLiteral("%1|%2").arg(name).arg(QDateTime::currentMSecsSinceEpoch());
    } else if (kind == "stock_premiere_op" || kind == "stock_meme_serie") {
        // The raw-material card's stock adjustment ("Ajuster"), the quantity typed,
        // on a material with no series yet or on the series every workstation moves.
        const bool first = kind == "stock_premiere_op";
        const bool in = first || (round + ws) % 2 == 0;
        const qint32 idmp = first ? FirstVirginMp + round : SharedMp;
        const QString cell = !first && ws % 2 ? QStringLiteral("C2") : QStringLiteral("C1");
        const qint32 kg = first ? 100 + distinct(ws) : in ? 50 + distinct(ws) : -(10 + distinct(ws));
        const qint32 id = adjustThroughWindow(idmp, cell, kg);
        o.done = id > 0;
        o.key = QString::number(id);
    } else if (kind == "compte_client") {
        // A hand-entered credit in the account's window ("+" under its
        // operations, the quantity typed in the box it opens): it gives back
        // what the orders' allocations then contend for.
        static const QStringList prefixes{"contrat", "echange", "boni"};
        const QString& p = prefixes.at(round % 3);
        const qint32 kg = -(1000 + ws);
        QPointer<FrmCompte> w = p == QLatin1String("contrat") ? static_cast<FrmCompte*>(new FrmContrat)
                                : p == QLatin1String("echange") ? static_cast<FrmCompte*>(new FrmEchange)
                                                                : static_cast<FrmCompte*>(new FrmBoni);
        const auto closed = qScopeGuard([&] {
            if (w) delete w.data();
        });
        w->Modif(1);
        const QString ops = QStringLiteral("SELECT COUNT(*) FROM %1_op WHERE id%1 = 1 AND quantiteop = ?").arg(p);
        const qint64 before = GetCount(ops, {kg});
        qvtest::FakeUi* ui = fakeUi();
        const qsizetype shown = ui->boxes.size();
        ui->dialogs.push_back([&](QDialog& d) {
            auto& box = dynamic_cast<Saisie&>(d);
            box.Txt(2)->setText(QString::number(kg));
            box.BtnOK_Click();
        });
        if (w->BtnAjoutOp->isEnabled()) w->BtnAjoutOp->click();
        ui->dialogs.clear();
        o.done = ui->boxes.size() == shown && GetCount(ops, {kg}) > before;
        o.key = p;
    } else if (kind == "bl") {
        // The trip editor on trip 1 + round, the client's row clicked, "Créer BL".
        const qint32 idclient = 2 + round % Clients;
        o = noteThroughEditor(1 + round, Planning::ColIdClient, QString::number(idclient), round);
        o.key = o.done ? QString::number(KorvaneData::GetBLID(idclient, 1 + round)) : QString();
    } else if (kind == "journal_pesees") {
        // The terminal's journal as its line's timer receives it: stored, then analysed.
        o.done = act("FrmVIv200.TmrInput_Timer", [&] {
            Terminal::TraitementPesees(JournalOf(1 + round));
            Terminal::AnalysePesees();
        });
    } else if (kind == "suppression_mp") {
        // Its row clicked, "Supprimer", yes to both questions (used elsewhere: replaced there).
        FrmMP& w = rawMaterialWindow();
        if (!selectMp(w, FirstDeletedMp + round)) {
            KorvaneFunctions::MsgBox(QStringLiteral("(pas supprimée : matière introuvable)"));
            return o;
        }
        qvtest::FakeUi* ui = fakeUi();
        ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
        ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
        const qsizetype shown = ui->boxes.size();
        w.BtnSupprMP->click();
        ui->answers.clear();
        o.done = GetCount("SELECT COUNT(*) FROM mp WHERE idmp = ?", {FirstDeletedMp + round}) == 0 &&
                 std::none_of(ui->boxes.begin() + shown, ui->boxes.end(),
                              [](const qvtest::ShownBox& b) { return b.buttons != KorvaneFunctions::MsgButtons::YesNo; });
    } else if (kind == "client_nouveau") {
        // The client card on a new client, its number and name typed, OK; the server's counter gives the key.
        const QString name = QStringLiteral("Nouveau client %1 poste %2%3").arg(round).arg(ws).arg(drawSuffix());
        o.key = name;
        QPointer<FrmClient> w = new FrmClient;
        const auto closed = qScopeGuard([&] {
            if (w) delete w.data();
        });
        w->TxtNoClient->setText(QStringLiteral("%1").arg(round % 1000000, 6, 10, QLatin1Char('0')));
        w->TxtNom->setText(name);
        const qsizetype shown = fakeUi()->boxes.size();
        w->BtnOK->click();
        o.done = fakeUi()->boxes.size() == shown && GetCount("SELECT COUNT(*) FROM client WHERE nomclient = ?", {name}) > 0;
    } else if (kind == "formule_nouvelle") {
        const QString name = QStringLiteral("Formule %1 poste %2%3").arg(round).arg(ws).arg(drawSuffix());
        o.key = name;
        // The formula window: its name and lines typed, each added with "+", then OK.
        FormuleFrame* p = formulaWindow().Pane;
        p->TxtNomFormule->setText(name);
        for (const auto& [mp, pct] : {std::pair{"Soak MP 3", "60"}, {"Soak MP 4", "40"}}) {
            p->CmbNomMP->setEditText(QString::fromLatin1(mp));
            p->TxtQuantite->setText(QString::fromLatin1(pct));
            p->BtnAjout->click();
        }
        const qsizetype shown = fakeUi()->boxes.size();
        formulaWindow().BtnOK->click();
        // Saved, the window starts the next new formula; refused, it keeps what was typed.
        o.done = fakeUi()->boxes.size() == shown && p->TxtNomFormule->text().isEmpty();
        if (!o.done) formulaWindow().BtnEffacer->click();
    } else if (kind == "commande") {
        // A new order of client 2, its line of formula 1, the allocation to
        // the client's contract, exchange and bonus kept, the line weighed.
        const QString comment = QStringLiteral("Commande %1 poste %2%3").arg(round).arg(ws).arg(drawSuffix());
        o.key = comment;
        o.done = orderThroughWindow(KorvaneData::GetStringValue(QStringLiteral("SELECT noclient FROM client WHERE idclient = 2"), QString()),
                                    comment, 1000 - ws);
        if (!o.done) return o;
        const qint32 ligne = GetCount("SELECT MAX(p.idproduit) FROM commande_produit p JOIN commande c ON c.idcommande = p.idcommande "
                                      "WHERE c.commentairecommande = ?",
                                      {comment});
        // An account left with nothing by the others' allocations gives this line nothing.
        for (const char* p : {"contrat", "echange", "boni"})
            if (GetCount(QStringLiteral("SELECT COUNT(*) FROM %1_op WHERE idproduit = ?").arg(QLatin1String(p)), {ligne}) == 0)
                ++o.drawsRefused;
    } else if (kind == "fabrication") {
        // A batch for the line, as the dialog proposes it (what the line still
        // needs), then the line's batches weighed at the terminal and taken out of stock.
        const qint32 ligne = FabLine(round);
        o = RunOne(QStringLiteral("fab_creation"), round, ws);
        // Its weighings as the terminal's line brings them, one journal per batch.
        for (qint32 idfab : Planning::FabsDuProduit(ligne))
            act("FrmVIv200.TmrInput_Timer", [&] {
                Terminal::TraitementPesees(JournalOf(idfab));
                Terminal::AnalysePesees();
            });
    } else if (kind == "fab_creation") {
        // The board's "Créer BF", the dialog's proposal taken; a line the board
        // no longer lists, or that needs nothing more, is nothing to do.
        bool listed = false;
        const qsizetype shown = fakeUi()->boxes.size();
        const qint32 idfab = batchThroughBoard(FabLine(round), &listed);
        // Made, it is done whatever box followed (the batch window opened on it).
        o.done = !listed || idfab > 0 || fakeUi()->boxes.size() == shown;
        if (idfab > 0) o.key = QString::number(idfab);
    } else if (kind == "tournee") {
        // The trip editor: the line loaded into its compartment, its client's
        // note made, the trip finalised, each a click of its own.
        const qint32 trip = FirstTrip + 2 * round + ws % 2;
        loadThroughEditor(trip, 1 + ws % Postes, TripLine(round, ws), round);
        // Weighed once loaded, as the terminal's weighing leaves it: its note can then be made.
        Execute("UPDATE commande_produit SET quantitepesee = quantitecommandee WHERE idproduit = ?", {TripLine(round, ws)});
        noteThroughEditor(trip, TripLine(round, ws), round);
        o = finaliseThroughEditor(trip);
    } else if (kind == "charge") {
        const qint32 trip = FirstTrip + 2 * round + ws % 2;
        o = loadThroughEditor(trip, 1 + ws % Postes, TripLine(round, ws), round);
        o.key.clear();
        // Weighed once loaded, as the terminal's weighing leaves it: its note can then be made.
        if (o.done) Execute("UPDATE commande_produit SET quantitepesee = quantitecommandee WHERE idproduit = ?", {TripLine(round, ws)});
    } else if (kind == "bl_tournee") {
        const qint32 trip = FirstTrip + 2 * round + ws % 2;
        // Client 2's row clicked in the trip editor, "Créer BL".
        o = noteThroughEditor(trip, Planning::ColIdClient, QStringLiteral("2"), round);
        o.key.clear();
    } else if (kind == "archivage") {
        o = finaliseThroughEditor(FirstTrip + 2 * round + ws % 2);
    } else if (kind == "export_facturation") {
        // The planning board lists the notes still to invoice; the price typed, the note goes to Ceres.
        const qint32 idbl = FirstExportBl + round;
        o.done = true;
        if (KorvaneData::GetStringValue(QStringLiteral("SELECT facture FROM bl WHERE idbl = ?"), QString(), {idbl}) == QLatin1String("0")) {
            bool sent = false;
            const bool fait =
                Planning::FacturerAuPrix(idbl, ExportLine(round), 250, [&] { sent = Exchanges::CeresExportBL(idbl, false); });
            // As the board answers a note sent meanwhile.
            if (!fait) KorvaneFunctions::MsgBox(Planning::MessageDejaFacture(), KorvaneFunctions::MsgIcon::Exclamation);
            o.done = fait && sent;
            o.key = QString::number(idbl);
        }
    } else if (kind == "entree_bilan") {
        // Receipts into one cell through the balance dialog; one workstation in four corrects the stock meanwhile.
        if (ws % 4 == 3) {
            const qint32 kg = round % 2 ? -(5 + distinct(ws)) : 5 + distinct(ws);
            o.done = adjustThroughWindow(BalanceMp, QStringLiteral("C1"), kg) > 0;
            if (o.done) o.key = QString::number(kg);
        } else {
            // A quantity of its own: two alike in one minute are what the clean-up removes as one entered twice.
            o = EntreeParBilan(1000 + distinct(ws));
        }
    } else if (kind == "suppression_planning") {
        // Workstations 0 and 1 delete the empty trip (the deletion window's and
        // the board's check first, then the deletion); the others load their
        // line onto it, the odd ones taking it off again.
        const qint32 trip = FirstDelTrip + round;
        if (ws < 2) {
            // "Planning" ticked in the deletion window, the trip's number typed, OK, yes.
            if (!deleteThroughWindow(6, trip, QStringLiteral("Planning supprimé !"))) return o;
            o.done = true;
            o.key = QStringLiteral("-%1").arg(trip);
        } else {
            const qint32 ligne = DelTripLine(round, ws);
            if (const QString refus = Planning::AjouterCharge(trip, ligne, 1, Planning::DecisionCharge(trip, ligne)); !refus.isEmpty()) {
                KorvaneFunctions::MsgBox(refus);
                return o;
            }
            o.done = true;
            if (ws % 2 == 0) {
                o.key = QString::number(trip);  // the load stays
            } else {
                const qint32 charge = GetCount("SELECT MAX(idcommandeplanning) FROM commande_planning WHERE idplanning = ? AND idproduit = ?",
                                               {trip, ligne});
                if (const QString refus = Planning::SupprimerCharge(charge, ligne); !refus.isEmpty()) {
                    KorvaneFunctions::MsgBox(refus);
                    o.done = false;
                }
            }
        }
    } else if (kind == "suppression_ligne") {
        // Workstation 0 deletes the line through the order window (its check,
        // then the deletion); the others make a batch for it.
        const qint32 ligne = DelFabLine(round);
        if (ws == 0) {
            if (const QString avant = Orders::RefusSuppressionProduit(ligne); !avant.isEmpty()) {
                KorvaneFunctions::MsgBox(avant);
                return o;
            }
            o.done = actQuiet("FrmCommande.BtnSupprProduit_Click", [&] {
                if (const QString refus = Orders::SupprimerProduit(ligne); !refus.isEmpty()) KorvaneFunctions::MsgBox(refus);
            });
        } else {
            // The board's "Créer BF" on the line's row (gone with the line: nothing to do).
            bool listed = false;
            const qsizetype shown = fakeUi()->boxes.size();
            const qint32 idfab = batchThroughBoard(ligne, &listed);
            // Made, it is done whatever box followed (the batch window opened on it).
            o.done = !listed || idfab > 0 || fakeUi()->boxes.size() == shown;
            if (idfab > 0) o.key = QString::number(idfab);
        }
    } else if (kind == "transfert_client") {
        // Workstation 0 merges the round's first client into its second; the
        // others save an order for the first one's number, read as the order window does.
        if (ws == 0) {
            Clients::TransfertClient(MergeNumber(round, 0), MergeNumber(round, 1));
            o.done = true;
        } else {
            Orders::EnteteCommande e;
            e.idclient = KorvaneData::GetClientID(MergeNumber(round, 0));
            if (e.idclient == 0) {
                KorvaneFunctions::MsgBox(QStringLiteral("Le numéro de client est invalide."));
                return o;
            }
            e.datecommande = e.datesouhaitee = now;
            e.commentairecommande = QStringLiteral("Fusion %1 poste %2%3").arg(round).arg(ws).arg(drawSuffix());
            o.key = e.commentairecommande;
            o.done = act("FrmCommande.BtnOKCommande_Click", [&] { e.idcommande = Orders::InsererCommande(e); }) && e.idcommande > 0;
        }
    } else if (kind == "deplacement_charge") {
        // The line's load, as the trip editor shows it, moved to the other trip.
        const qint32 ligne = MoveLine(round);
        KorvaneData::RecordSet rs =
            KorvaneData::OpenReq("SELECT idplanning FROM commande_planning WHERE idproduit = ? ORDER BY idcommandeplanning", {ligne});
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            KorvaneFunctions::MsgBox(QStringLiteral("(aucune charge à déplacer)"));
            return o;
        }
        const qint32 depuis = rs.Field(0).toInt();
        KorvaneData::CloseRs(rs);
        const qint32 vers = depuis == FirstMoveTrip + 2 * round ? depuis + 1 : FirstMoveTrip + 2 * round;
        // The trip editor on its trip, the line's row clicked, "Autre planning"
        // in the move menu, the other trip's number typed.
        TripEditor e(depuis);
        if (!e || !e.select(Planning::ColIdProduit, QString::number(ligne))) {
            KorvaneFunctions::MsgBox(QStringLiteral("(pas déplacé : charge introuvable)"));
            return o;
        }
        qvtest::FakeUi* ui = fakeUi();
        ui->inputs.push_back(QString::number(vers));
        userReads();
        const qsizetype shown = ui->boxes.size();
        e.w->BtnDeplacer->click();  // its menu opens
        e.w->CmdAutrePlanning->trigger();
        if (e.w) e.w->MnuCases->hide();
        ui->inputs.clear();
        o.done = ui->boxes.size() == shown &&
                 GetCount("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ? AND idplanning = ?", {ligne, vers}) > 0;
        if (!o.done && ui->boxes.size() == shown) KorvaneFunctions::MsgBox(QStringLiteral("(pas déplacé)"));
    } else if (kind == "retrait_charge") {  // the trip editor's, for the race tests
        // The line's row on the second of its two trips, "Supprimer" in the trip editor.
        o = unloadThroughEditor(FirstMoveTrip + 2 * round + 1, MoveLine(round), round);
        o.key.clear();
    } else if (kind == "charge_autre_planning") {  // the trip editor's "Ajouter", for the race tests
        // The line MoveLine(round), as the picker lists it on no trip, loaded
        // into compartment 1 of the second of its two trips.
        o = loadThroughEditor(FirstMoveTrip + 2 * round + 1, 1, MoveLine(round), round);
        o.key.clear();
    } else if (kind == "valeur_mp") {  // the raw-material card's value list, for the race tests
        // Value 1 of raw material CardMp typed as "12,5" on a line the card showed empty.
        RawMaterials::ChangerValeur(CardMp, QString(), 1, QStringLiteral("12,5"), nullptr);
        o.done = true;
    } else if (kind == "pesee_nulle") {  // the load-details dialog's OK, for the race tests
        // The line's row on the second of its two trips, its load details opened
        // from the trip editor, its weighed quantity typed as 0.
        o = weighThroughEditor(FirstMoveTrip + 2 * round + 1, MoveLine(round), 0, round);
        o.key.clear();
    } else if (kind == "cdc_vidange") {  // the client card's OK, for the race tests
        // The client of the round's moved line given the cahier des charges "Soak vidange".
        o = requirementThroughCard(Manufacturing::GetProduitClientID(MoveLine(round)), round);
        o.key.clear();
    } else if (kind == "correction_entree") {  // the receipt window's Modifier, for the race tests
        // The last receipt of BalanceMp loaded, its quantity (when the window
        // lets it be changed) corrected, then OK.
        const qint32 id = GetCount("SELECT MAX(idstockentree) FROM stock_entree WHERE idmp = ?", {BalanceMp});
        o.done = receiptThroughWindow(id, 3000 + ws);
        o.key = QString::number(id);
    } else if (kind == "fenetre_contrat" || kind == "fenetre_boni") {  // the account windows' OK, for the race tests
        // Contract or bonus 1 in its window, as the soak's own draw of it (round 0: the contract, 1: the bonus).
        o = RunOne(QStringLiteral("fenetre_compte"), kind == "fenetre_contrat" ? 0 : 1, ws);
    } else if (kind == "references") {
        // A depot, a component or a truck deleted, made again, or used by a save, all on the round's rows.
        static const char* const parts[] = {"suppression_depot", "fiche_mp_depot",     "suppression_composant", "ligne_composant",
                                            "suppression_camion", "entete_camion", "ajout_references"};
        o = RunOne(QLatin1String(parts[ws % 7]), round, ws);
    } else if (kind == "suppression_depot") {
        o = deleteReference(QStringLiteral("FrmDepot"), RefDepot(round));
    } else if (kind == "suppression_composant") {
        o = deleteReference(QStringLiteral("FrmCompo"), RefCompo(round));
    } else if (kind == "suppression_camion") {
        o = deleteReference(QStringLiteral("FrmCamion"), RefCamion(round));
    } else if (kind == "suppression_cdc") {
        if (ws % 2 == 1) {
            o = requirementThroughCard(CdcClient, round, RefCdcTitle(round), RefCdc(round));
            return o;
        }
        // The editor's deletion: its checks, the question it asks answered
        // yes, then the deletion decided from that answer.
        const RawMaterials::RefTable& t = RawMaterials::Editor(QStringLiteral("FrmCDC"));
        RawMaterials::Row row;
        row.cells = {QString::number(RefCdc(round))};
        std::optional<RawMaterials::Refusal> refus = RawMaterials::CheckDelete(t, 2, row);
        const std::optional<RawMaterials::Question> question = RawMaterials::DeleteQuestion(t, row);
        userReads();
        if (!refus) refus = RawMaterials::Delete(t, row, question);
        if (refus) {
            KorvaneFunctions::MsgBox(refus->text);
            return o;
        }
        o.done = true;
        o.key = QStringLiteral("-%1").arg(RefCdc(round));
    } else if (kind == "modification_camion") {
        // The truck as the editor lists it, its name changed in the dialog, OK.
        const RawMaterials::RefTable& t = RawMaterials::Editor(QStringLiteral("FrmCamion"));
        std::optional<RawMaterials::Row> shown;
        for (const RawMaterials::Row& r : RawMaterials::ListRows(t))
            if (r.cells.value(0) == QString::number(RefCamion(round))) shown = r;
        if (!shown) {
            KorvaneFunctions::MsgBox(RawMaterials::RowGoneText);
            return o;
        }
        QVariantList values;
        for (const RawMaterials::DialogField& f : RawMaterials::DialogFields(t, false, &*shown)) values << f.value;
        values[1] = QStringLiteral("Soak %1 p%2").arg(round).arg(ws);
        userReads();
        const qsizetype boxes = fakeUi()->boxes.size();
        o.done = act("FrmCamion.BtnModifier_Click", [&] { RawMaterials::Change(t, values, *shown); }) && fakeUi()->boxes.size() == boxes;
    } else if (kind == "impression_bl") {
        // The print dialog loaded on the note, then its OK: the date and models written.
        const qint32 idbl = FirstExportBl + round;
        const KorvaneData::Precondition lu = Documents::DecisionBL(idbl);
        if (lu.Rows(0).isEmpty()) {
            KorvaneFunctions::MsgBox(QStringLiteral("Il n'existe aucun bon de livraison n° %1.").arg(idbl));
            return o;
        }
        userReads();
        const qsizetype boxes = fakeUi()->boxes.size();
        o.done = act("FrmImprimerBL.BtnOK_Click", [&] {
            Documents::EnregistrerBL(idbl, now, QStringLiteral("Standard"), QStringLiteral("Standard"), lu);
        }) && fakeUi()->boxes.size() == boxes;
    } else if (kind == "ajout_references") {
        addReferences(round);
        o.done = true;
    } else if (kind == "fiche_mp_depot") {
        // The card saved with the soak depot and the round's ticked.
        RawMaterials::MPCardInput card;
        card.nommp = QStringLiteral("Soak MP %1").arg(CardMp);
        card.densite = QStringLiteral("1");
        card.depots = QList<qint32>{20, RefDepot(round)};
        // As the card's window: decided from the card as it opened.
        const std::optional<RawMaterials::MPCardData> shown = RawMaterials::LireMP(CardMp);
        if (!shown) return o;
        card.decided = shown->decided;
        userReads();
        RawMaterials::EnregistrerMP(CardMp, card);
        o.done = true;
        o.key = QString::number(RefDepot(round));
    } else if (kind == "ligne_composant") {
        // The round's component taken off the composition and put back, as the card's frame does.
        RawMaterials::SupprimerLigneCompo(CompoMp, QString(), RefCompo(round));
        o.done = RawMaterials::AjouterLigneCompo(CompoMp, QString(), RefCompoName(round), QStringLiteral("5"));
        if (!o.done) KorvaneFunctions::MsgBox(QStringLiteral("Ce composant n'existe pas."));
        else o.key = QString::number(RefCompo(round));
    } else if (kind == "entete_camion") {
        // The trip editor's header saved with the round's truck.
        Planning::HeaderValues h;
        h.idcamion = RefCamion(round);
        h.iddepot = 20;
        h.nomchauffeur = QStringLiteral("Soak %1").arg(ws);
        h.dateheure = now;
        if (const QString refus = Planning::EnregistrerEntete(TruckTrip(round), h, Planning::DecisionEntete(TruckTrip(round))); !refus.isEmpty()) {
            KorvaneFunctions::MsgBox(refus);
            return o;
        }
        o.done = true;
        o.key = QString::number(RefCamion(round));
    } else if (kind == "correction_reception") {
        // The round's receipt loaded in the receipt window, its quantity changed, OK.
        const qint32 id = GetCount("SELECT MIN(idstockentree) FROM stock_entree WHERE idmp = ? AND nolot = ?",
                                   {CorrectionMp, QStringLiteral("R%1").arg(round)});
        o.done = receiptThroughWindow(id, 1000 + distinct(ws));
    } else if (kind == "fenetre_compte") {
        // The contract or bonus window opened on the account, saved again
        // with a new price (a contract) or as it was loaded (a bonus), OK.
        QPointer<FrmCompte> w = round % 2 == 0 ? static_cast<FrmCompte*>(new FrmContrat) : static_cast<FrmCompte*>(new FrmBoni);
        const auto closed = qScopeGuard([&] {
            if (w) delete w.data();
        });
        w->Modif(1);
        if (w->Nouveau()) {
            KorvaneFunctions::MsgBox(QStringLiteral("(compte introuvable)"));
            return o;
        }
        if (auto* contrat = qobject_cast<FrmContrat*>(w.data())) contrat->TxtPrix->setText(QString::number(200 + ws));
        userReads();
        const qsizetype shown = fakeUi()->boxes.size();
        w->BtnOK->click();
        // Saved, the window starts a new account.
        o.done = w && w->Nouveau() && fakeUi()->boxes.size() == shown;
        if (!o.done && fakeUi()->boxes.size() == shown) KorvaneFunctions::MsgBox(QStringLiteral("(compte non enregistré)"));
    } else if (kind == "preplanning") {
        // The round's waiting line dropped on one of its two panels, as two boards do.
        KorvaneData::RetryOnConflict([&](int) {
            const KorvaneData::lockcheck::Pause setUp;  // the panels are the soak's own rows
            KorvaneData::Transaction t;
            for (int k = 0; k < 2; ++k)
                if (GetCount("SELECT COUNT(*) FROM preplanning WHERE idpreplanning = ?", {PrePlanning(round, k)}) == 0)
                    Execute("INSERT INTO preplanning (idpreplanning, nompreplanning, datepreplanning, iddepot) VALUES (?, ?, ?, 20)",
                            {PrePlanning(round, k), QStringLiteral("Soak %1").arg(k), dateText()});
            t.Commit();
        }, KorvaneData::OnDuplicate::Retry);
        FrmPlannings* w = boardOn(QStringLiteral("Commande"));
        if (!w) {
            KorvaneFunctions::MsgBox(QStringLiteral("(pas de pré-planning : onglet absent)"));
            return o;
        }
        const qsizetype shown = fakeUi()->boxes.size();
        if (ws % 4 == 2) {
            // The first panel's menu, "Envoyer dans un planning", the round's
            // trip of two loads picked in the list it opens; the trip editor it
            // then opens on the trip closed.
            if (!panelMenu(*w, PrePlanning(round, 0))) {
                KorvaneFunctions::MsgBox(QStringLiteral("(pas chargé : pré-planning plus affiché)"));
                return o;
            }
            bool picked = false;
            fakeUi()->dialogs.push_back([&](QDialog& d) {
                auto& picker = static_cast<FrmCommandePlanning&>(d);
                for (int i = 0; i < picker.LstPlannings->topLevelItemCount() && !picked; ++i)
                    if (picker.LstPlannings->topLevelItem(i)->text(0) == QString::number(AllocTrip(round))) {
                        pickRow(picker.LstPlannings, picker.LstPlannings->topLevelItem(i));
                        picked = true;
                    }
                userReads();
                (picked ? picker.BtnOK : picker.BtnFermer)->click();
            });
            w->Commande()->CmdEnvoiPlanning_Click();
            fakeUi()->dialogs.clear();
            for (QWidget* t : QApplication::topLevelWidgets())
                if (qobject_cast<FrmPlanning*>(t)) delete t;
            if (!picked && fakeUi()->boxes.size() == shown) KorvaneFunctions::MsgBox(QStringLiteral("(pas chargé : planning plus proposé)"));
        } else if (ws % 4 == 3) {
            // Dragged back to the list of orders to plan.
            dropBackToOrders(*w, PrePlanLine(round));
        } else if (!dropOnPanel(*w, PrePlanning(round, ws % 2), PrePlanLine(round))) {
            return o;
        }
        o.done = fakeUi()->boxes.size() == shown;
    } else if (kind == "nettoyage_stocks") {
        o.done = commandThroughBox(QStringLiteral("cleanstocks"));
    } else if (kind == "suppression_fab") {
        // The newest batch made for line DelFabLine(round), which no draw
        // weighs, deleted through the deletion window while others make
        // batches for the line or delete it; none made yet, one is made first
        // on the board (the line gone or given its batch meanwhile: nothing to do).
        qint32 idfab = GetCount(QStringLiteral("SELECT MAX(idfab) FROM commande_fab WHERE idproduit = ?"), {DelFabLine(round)});
        if (idfab == 0) {
            bool listed = false;
            const qsizetype shown = fakeUi()->boxes.size();
            idfab = batchThroughBoard(DelFabLine(round), &listed);
            // Refused, the box says why; made, whatever the batch window said after is not the deletion's.
            if (idfab == 0 && fakeUi()->boxes.size() != shown) return o;
            fakeUi()->boxes.resize(shown);
        }
        o.done = true;
        if (idfab > 0) {
            o.done = deleteThroughWindow(4, idfab, QStringLiteral("Fabrication supprimée !"));
            o.key = QString::number(idfab);
        }
    } else if (kind == "suppression_bl") {
        // The client's note on the round's trip: made in the trip editor
        // ("Créer BL", even workstations) while others delete it through the
        // deletion window ("Bon de livraison", its number typed, OK, yes).
        const qint32 trip = NoteTrip(round);
        if (ws % 2 == 0) {
            o = noteThroughEditor(trip, NoteLine(round), round);
            o.key.clear();
        } else {
            const qint32 idbl = KorvaneData::GetBLID(NoteClient, trip);
            o.done = true;  // no note yet: nothing to delete
            if (idbl > 0) {
                o.done = deleteThroughWindow(5, idbl, QStringLiteral("Bon de livraison supprimé !"));
                o.key = QStringLiteral("%1|%2").arg(round).arg(idbl);
            }
        }
    } else if (kind == "deduction_bl") {
        // The note to invoice, once its row shows it sent, reversed through
        // the deletion window while others send it, or mark it on the board.
        const qint32 idbl = FirstExportBl + round;
        o.done = true;  // not sent (any more): nothing to reverse
        if (KorvaneData::GetStringValue(QStringLiteral("SELECT facture FROM bl WHERE idbl = ?"), QString(), {idbl}) == QLatin1String("1")) {
            o.done = deleteThroughWindow(0, idbl, QStringLiteral("La déduction sera envoyée à Ceres à la prochaine importation."));
            o.key = QString::number(idbl);
        }
    } else if (kind == "suppression_lot") {  // the same window on batch 1 + round, for the race tests
        o.done = deleteThroughWindow(4, 1 + round, QStringLiteral("Fabrication supprimée !"));
    } else if (kind == "renvoi_ide") {
        // The batch window on the round's batch, "Autres", "Renvoi sur IDe".
        QPointer<FrmFabrication> w = new FrmFabrication;
        const auto closed = qScopeGuard([&] {
            if (w) delete w.data();
        });
        w->Modif(ModFab(round));
        if (w->BatchNumber() != ModFab(round)) {
            KorvaneFunctions::MsgBox(QStringLiteral("(pas renvoyé : fabrication introuvable)"));
            return o;
        }
        userReads();
        const qsizetype shown = fakeUi()->boxes.size();
        w->CmdRenvoiIDe->trigger();
        o.done = w && fakeUi()->boxes.size() == shown;
    } else if (kind == "chargement_preplanning") {  // the board's, for the race tests
        const Planning::ChargementPrePlanning r = Planning::ChargerPrePlanning(1 + round, FirstDelTrip + round);
        if (r.outcome == Planning::ChargementPrePlanning::Outcome::PlanningArchive) {
            KorvaneFunctions::MsgBox(Planning::MessagePlanningArchive());
            return o;
        }
        if (r.outcome != Planning::ChargementPrePlanning::Outcome::Charge) {
            KorvaneFunctions::MsgBox(QStringLiteral("(pas chargé : %1)").arg(int(r.outcome)));
            return o;
        }
        if (!r.supprimes.isEmpty()) KorvaneFunctions::MsgBox(Planning::MessageLignesSupprimees(r.supprimes));
        o.done = r.supprimes.isEmpty() && r.dejaCharges.isEmpty();
    } else if (kind == "depot_preplanning") {  // the board's drop, for the race tests
        // The round's last trip line, waiting to be planned, dropped on pre-planning 1 + ws.
        if (const QString refus = Planning::AjouterAuPrePlanning(1 + ws, TripLine(round, Postes - 1)); !refus.isEmpty()) {
            KorvaneFunctions::MsgBox(refus);
            return o;
        }
        o.done = true;
    } else if (kind == "operations_ligne") {  // the allocation window's, for the race tests
        Orders::EnregistrerOperations(DelFabLine(round), {{QStringLiteral("Contrat"), 1}}, now);
        o.done = true;
    } else if (kind == "suppression_commercial") {  // the representatives window's, for the race tests
        const Clients::SuppressionCommercial r = Clients::SupprimerCommercial(2 + round);
        if (r != Clients::SuppressionCommercial::Supprime) {
            KorvaneFunctions::MsgBox(QStringLiteral("(pas supprimé : %1)").arg(int(r)));
            return o;
        }
        o.done = true;
    } else if (kind == "suppression_cereale") {
        // The cereal window's deletion.
        if (!Clients::SupprimerCereale(RefCereale(round))) {
            KorvaneFunctions::MsgBox(QStringLiteral("Cette céréale est déjà utilisée par un ou plusieurs échanges. Vous ne pouvez pas la supprimer."),
                                     KorvaneFunctions::MsgIcon::Critical);
            return o;
        }
        o.done = true;
        o.key = QStringLiteral("-%1").arg(RefCereale(round));
    } else if (kind == "echange_cereale") {
        // A new exchange of client 2 on the round's cereal raw material, as the
        // exchange window saves it (the raw material chosen in its list).
        if (GetCount("SELECT COUNT(*) FROM echange_compo WHERE idmp = ?", {CerealeMp(round)}) == 0) {
            KorvaneFunctions::MsgBox(QStringLiteral("Cette céréale n'existe plus."));
            return o;
        }
        Clients::SaisieEchange e;
        e.noclient = QStringLiteral("S00002");
        e.mp = CerealeMpName(round);
        e.mpDansListe = true;
        e.prix = QStringLiteral("150");
        e.quantite = QString::number(1000 + ws);
        e.date = now;
        if (const std::optional<Clients::ErreurChamp> refus = Clients::EnregistrerEchange(e)) {
            KorvaneFunctions::MsgBox(QStringLiteral("(refusé : %1)").arg(refus->texte.isEmpty() ? refus->champ : refus->texte));
            return o;
        }
        o.done = true;
        o.key = CerealeMpName(round);
    } else if (kind == "retrait_mp_cereale") {
        // The exchange window's cereal list: the round's raw material taken off it.
        if (!Clients::SupprimerMPCereale(RefCereale(round))) {
            KorvaneFunctions::MsgBox(QStringLiteral("Cette matière première est déjà utilisée par un ou plusieurs échanges. Vous ne pouvez pas la "
                                                    "supprimer."),
                                     KorvaneFunctions::MsgIcon::Critical);
            return o;
        }
        o.done = true;
    } else if (kind == "finalisation_entete") {
        // One trip editor finalises the round's trip while others, opened on
        // it before, save its header with the boxes they showed unticked.
        o = ws % 2 == 0 ? finaliseThroughEditor(FinalTrip(round)) : headerThroughEditor(FinalTrip(round), ws);
    } else if (kind == "ligne_facturee") {
        // An order window opened on the note's line before the board invoiced
        // it: its price typed, OK (the save reads again whether it was invoiced).
        const qint32 ligne = ExportLine(round);
        const std::optional<Orders::LigneChargee> lue = Orders::LireLigne(ligne);
        if (!lue) return o;
        Orders::LigneEditee l;
        l.idcommande = GetCount("SELECT idcommande FROM commande_produit WHERE idproduit = ?", {ligne});
        l.idproduit = ligne;
        l.fabrique = lue->fabrique;
        l.facture = Orders::EstFacture(ligne);
        if (l.facture) {
            KorvaneFunctions::MsgBox(QStringLiteral("(déjà facturé : prix plus modifiable)"));
            return o;
        }
        l.facturationActive = true;
        l.quantite = lue->quantite;
        l.quantitePesee = lue->quantitePesee;
        l.designation = lue->nomproduit;
        l.ceres = true;
        l.prix = QString::number(300 + ws);
        if (lue->iddepot) l.iddepot = *lue->iddepot;
        l.formules = lue->formules;
        l.compo = lue->compo;
        o.done = act("FrmCommande.BtnOKProduit_Click", [&] { Orders::EcrireLigneAvec(l, {}); });
    } else if (kind == "ajout_cereale") {
        addCereal(round);
        o.done = true;
    } else if (kind == "liste_formules") {
        // The weighing terminal's formula list, as its connection sends it:
        // read, taken whole by the terminal, its marker moved past the batches
        // still as sent. The batches sent are the key.
        const Terminal::FormulaList list = Terminal::FichierFormules();
        // Taken by the terminal whatever then becomes of the marker: a move
        // that fails leaves the batches for the next list, and one reported
        // failed once the server had made it must not hide that they were sent.
        QStringList sent;
        for (qint32 idfab : list.idfabs) sent << QString::number(idfab);
        o.key = sent.join(QLatin1Char(','));
        if (!list.idfabs.isEmpty()) {
            try {
                Terminal::AdvanceFormulaMarker(list, list.text.size(), list.counter);
            } catch (const KorvaneFunctions::KvError& e) {
                auto* ui = dynamic_cast<qvtest::FakeUi*>(&KorvaneFunctions::Ui());
                if (ui && ui->boxes.isEmpty()) KorvaneFunctions::MsgBox(e.description());
                return o;
            }
        }
        o.done = true;
    } else if (kind == "formule_modifiee" && ws % 2 == 1) {
        // The order window: formula 2 picked from its list (its current
        // composition), the line's raw materials made from it, OK; then a
        // batch made for the line, as the dialog proposes it.
        Orders::EnteteCommande e;
        e.idclient = 2;
        e.datecommande = e.datesouhaitee = now;
        e.commentairecommande = QStringLiteral("Commande F2 %1 poste %2%3").arg(round).arg(ws).arg(drawSuffix());
        if (!act("FrmCommande.BtnOKCommande_Click", [&] { e.idcommande = Orders::InsererCommande(e); })) return o;
        Orders::LigneEditee l;
        l.idcommande = e.idcommande;
        l.quantite = QStringLiteral("1000");
        l.designation = ModFormuleName;
        l.iddepot = 20;
        l.formules.lignes = {{ModFormuleName, QString::number(KorvaneData::GetFormuleCompoID(ModFormule)), QStringLiteral("100"),
                              QStringLiteral(" "), QStringLiteral("100")}};
        Manufacturing::MakeCompoList(l.formules, l.compo, 1000, false, nullptr);
        if (const std::optional<Orders::RefusLigne> refus = Orders::ValiderLigne(l)) {
            KorvaneFunctions::MsgBox(QStringLiteral("(refusé : %1)").arg(refus->label));
            return o;
        }
        if (!act("FrmCommande.BtnOKProduit_Click", [&] { l.idproduit = Orders::EcrireLigne(l); })) return o;
        qint32 idfab = 0;
        if (const std::optional<Manufacturing::LigneReference> reference = Manufacturing::LireLigneReference(l.idproduit)) {
            const qint32 proposee = Manufacturing::QuantiteProposee({l.idproduit});
            if (proposee >= 1)
                act("FrmPlannings.BtnCreerBF_Click",
                    [&] { idfab = Manufacturing::EnregistrerFabrication(*reference, {l.idproduit}, proposee, proposee, 0, now); });
        }
        o.done = idfab > 0;
        o.key = QStringLiteral("%1|%2").arg(e.commentairecommande).arg(idfab);
    } else if (kind == "formule_modifiee" || kind == "formule_desactivee") {
        // The formula list window: formula 2 loaded, then saved with a new
        // composition of the workstation's own shares (even workstations of
        // formule_modifiee), or made inactive (even) or active again (odd).
        const std::optional<Formulas::FormuleData> f = Formulas::LireFormule(ModFormule);
        if (!f) return o;
        Formulas::FormuleInput in;
        in.nouvelle = false;
        in.noInt = QString::number(ModFormule);
        in.nomformule = f->nomformule;
        in.idcomplement = QString::number(f->idcomplement);
        in.idmodeemploi = QString::number(f->idmodeemploi);
        in.idfabfamille = QString::number(f->idfabfamille);
        in.echange = f->echange;
        in.boni = f->boni;
        in.afficher = f->afficher;
        in.fabricable = f->fabricable;
        in.codefacture = f->codefacture;
        in.codefacturebig = f->codefacturebig;
        in.codefacturesac = f->codefacturesac;
        in.codefacturecontrat = f->codefacturecontrat;
        in.codeformulation = f->codeformulation;
        in.codeean = f->codeean;
        in.decided = f->decided;  // the editor's save decides from the formula as it showed it
        in.cdc = f->cdc;
        in.depots = f->depots;
        in.lignes = f->lignes;
        in.dateHeure = now;
        if (kind == "formule_modifiee") {
            in.modifierCompo = true;
            in.lignes = {{QStringLiteral("Soak MP 3"), QString::number(50 + ws)}, {QStringLiteral("Soak MP 4"), QString::number(50 - ws)}};
        } else {
            in.afficher = ws % 2 == 1;
        }
        // The formula list window's OK.
        o.done = actQuiet("FrmFormules.BtnOK_Click", [&] {
            const Formulas::SaveResult r = Formulas::EnregistrerFormule(in);
            if (r.refus != Formulas::Refus::Aucun) KorvaneFunctions::MsgBox(QStringLiteral("(refusé : %1)").arg(int(r.refus)));
        });
    } else if (kind == "fabrication_modifiee") {
        // The round's batch in the batch editor: saved with a technician and a
        // line of its own (workstations 0 mod 4), its destination added as the
        // frame proposes it (1) or taken off (2), or weighed at the terminal (3).
        const qint32 idfab = ModFab(round);
        const qint32 ligne = ModFabLine(round);
        std::optional<Manufacturing::FabChargee> c = Manufacturing::ChargerFab(idfab);
        if (!c) {
            KorvaneFunctions::MsgBox(Manufacturing::MessageFabSupprimee(QStringLiteral("rien n'a été enregistré.")));
            return o;
        }
        if (ws % 4 == 0) {
            c->fab.technicien = QStringLiteral("Soak %1").arg(ws);
            if (!c->verrouillee) c->fab.compo.lignes.last().quantite = QString::number(100 + ws);
            // "OK + Stock" on odd rounds: the batch's stock debit in the same save.
            const Manufacturing::EnregFab r = Manufacturing::EnregistrerFab(c->fab, false, c->verrouillee, false, round % 2 == 1);
            if (r.erreur) {
                KorvaneFunctions::MsgBox(QStringLiteral("(refusé : %1)").arg(r.erreur->label));
                return o;
            }
            o.done = true;
        } else if (ws % 4 == 1) {
            qint32 affectee = 0;
            for (const Manufacturing::LigneDest& d : Manufacturing::ListeDest(idfab)) affectee += d.quantite;
            if (!Manufacturing::LireLigneReference(ligne)) {
                KorvaneFunctions::MsgBox(QStringLiteral("Ce produit n'existe plus."));
                return o;
            }
            const qint32 reste = Manufacturing::QuantiteRestante(ligne);
            const qint32 libre = KorvaneFunctions::CLng(c->fab.quantite) - affectee;
            o.done = true;
            // Nothing proposed (the line has its batches, or the batch is given whole): nothing said.
            if (const std::optional<qint32> propose = Manufacturing::QuantiteDestProposee(reste, libre)) {
                const QString refus = Manufacturing::AjouterDest(idfab, ligne, Manufacturing::QuantiteDestBornee(*propose, reste, libre),
                                                                 KorvaneFunctions::CLng(c->fab.quantite));
                if (!refus.isEmpty()) {
                    KorvaneFunctions::MsgBox(refus, KorvaneFunctions::MsgIcon::Information);
                    o.done = false;
                }
            }
        } else if (ws % 4 == 2) {
            bool listee = false;
            for (const Manufacturing::LigneDest& d : Manufacturing::ListeDest(idfab)) listee = listee || d.idproduit == ligne;
            o.done = true;
            if (listee && !Manufacturing::SupprimerDest(idfab, ligne)) {
                KorvaneFunctions::MsgBox(Manufacturing::MessageDestRetiree());
                o.done = false;
            }
        } else {
            Terminal::TraitementPesees(JournalOf(idfab));
            Terminal::AnalysePesees();
            o.done = true;
        }
    } else if (kind == "liste_mp") {
        // The weighing terminal's raw-material list: sent as its connection
        // sends it (odd workstations: the day's marker read, the list built,
        // the marker moved to today), or its resend forced by the terminal
        // window's command (even ones). The key: "F <start> <end>" for a
        // force, "L <start> <built> <end> <marker read> <raw materials sent>" for a
        // list, times in ms of the wall clock.
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        if (ws % 2 == 0) {
            Terminal::ForcerRenvoiListeMP();
            o.key = QStringLiteral("F %1 %2").arg(start).arg(QDateTime::currentMSecsSinceEpoch());
        } else {
            const QString jour = KorvaneFunctions::SysClock().today().toString(QStringLiteral("ddMMyy"));
            const QString dateMP = KorvaneData::GetBaseOption(QStringLiteral("DateFichierMP"), QStringLiteral("010105"));
            QString seen = dateMP;
            QStringList sent;
            qint64 read = start;
            if (dateMP != jour) {
                const QString text = Terminal::FichierMP(jour);
                read = QDateTime::currentMSecsSinceEpoch();
                if (text.isEmpty()) {
                    // Another connection sent the day's list meanwhile: the
                    // list reads empty and, as the connection does, nothing
                    // is sent. A sight of the day's marker, not a list.
                    seen = jour;
                } else {
                    for (const QString& line : text.split(KorvaneFunctions::CrLf, Qt::SkipEmptyParts)) sent << line.section(QLatin1Char('\t'), 0, 0);
                    // The transfer on the serial line takes its time (seconds at 9600 baud; a slice here).
                    KorvaneFunctions::SysClock().sleep(50, false);
                    Terminal::AdvanceMPMarker(dateMP, jour, text);
                }
            }
            o.key = QStringLiteral("L %1 %2 %3 %4 %5").arg(start).arg(read).arg(QDateTime::currentMSecsSinceEpoch()).arg(seen, sent.join(QLatin1Char(',')));
        }
        o.done = true;
    } else if (kind == "journal_stockage") {  // the two halves of journal_pesees, for the race tests
        Terminal::TraitementPesees(JournalOf(1 + round));
        o.done = GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE nolot = ?", {1 + round}) == 3;
    } else if (kind == "debit_fab") {
        Stock::StocksFabrication(1 + round);
        o.done = true;
    }
    return o;
}

}  // namespace qvws
