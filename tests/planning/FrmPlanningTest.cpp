// The trip editor offscreen, driven through the scripted UI services: opening
// by its command words, the buttons that follow the selected row, the size it
// keeps, the header save with its truck checks, adding, deleting and moving
// loads, the delivery note with its print and exports (through fakes that see
// the database as it stands at each call), and finalising with its refusals.
#include "FixedClock.h"
#include "NotePrintProbe.h"
#include "PlanningFixture.h"
#include "TypeKeys.h"
#include "base/Platform.h"
#include "base/SettingsStore.h"
#include "planning/FrmPlanning.h"
#include "planning/TripActions.h"
#include "planning/FrmPlanningCommandes.h"
#include "manufacturing/BatchHandOvers.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FormRegistry.h"
#include "shell/QtUiServices.h"
#include "shell/WindowSize.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace {

// What the print dialog and the exports see when they are called.
class DocumentFakes final : public Manufacturing::DeliveryNoteExports {
public:
    QStringList calls;
    bool ceresOK = true;
    QString projectionMessage;
    // The note's invoicing state the exports leave, as the real ones do:
    // "1" written, "2" nothing to invoice, "0" nothing written.
    QString factureApres = "1";

    void ImprimerBonLivraison(qint32 idbl, const QString& mode) { calls << QString("print %1 %2 | %3").arg(idbl).arg(mode, state(idbl)); }
    bool Available() const override { return true; }
    bool CeresExportBL(qint32 idbl, bool reversal) override {
        calls << QString("ceres %1 %2").arg(idbl).arg(reversal);
        marquer(idbl);
        return ceresOK;
    }
    QString ProjectionExportBL(qint32 idbl, bool reversal) override {
        calls << QString("projection %1 %2").arg(idbl).arg(reversal);
        marquer(idbl);
        return projectionMessage;
    }
    void marquer(qint32 idbl) { KorvaneData::Execute("UPDATE bl SET facture = ? WHERE idbl = ?", {factureApres, idbl}); }
    // The note's models and date, the statuses of the trip's lines, the saved driver.
    static QString state(qint32 idbl) {
        return qvtest::RowText("SELECT b.fichierbl, b.fichiereti, b.dateheurebl, p.nomchauffeur, cp.statutproduit FROM bl b "
                                         "JOIN planning p ON b.idplanning = p.idplanning JOIN commande_produit cp ON cp.idproduit = 50 "
                                         "WHERE b.idbl = ?",
                                         {idbl});
    }
};

class FrmPlanningTest : public qvtest::PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        if (IsSkipped()) return;
        auto recorded = std::make_unique<qvtest::WaitsRecorded>(QDateTime(QDate(2026, 12, 14), QTime(9, 41, 27)));
        clock = recorded.get();
        previousClock = KorvaneFunctions::SetClock(std::move(recorded));
        Planning::InstallPlanningWindows();
        KorvaneMain::InstallCommands();
        ShellDb::InstallDatabaseCommands();
        // Trip 1: a 4-compartment truck not equipped; the driver Marc.
        camion(1, "Renault", 4, "12000,12000,8000,8000");
        camion(2, "Iveco", 2, "15000,15000", "1");
        camion(3, "Volvo", 3, "10000,10000,10000", "1");
        planning(1, 1);
        commande(5, 10, "202612160000", "Livrer avant 8 h");
        commande(6, 11);
        ligne(50, 5, 4000, 4010, "1");
        ligne(51, 5, 3000, 2990, "1");
        ligne(60, 6, 5000, QVariant(), "1");
        charge(101, 1, 50, 2);
        charge(102, 1, 51, 2);
        charge(103, 1, 60, 3);
    }
    void TearDown() override {
        for (QWidget* w : KorvaneMain::FormRegistry::forms())
            if (qobject_cast<FrmPlanning*>(w)) delete w;
        QApplication::processEvents();
        KorvaneMain::CommandRegistry::remove("FrmPlanning");
        // No click of the window holds a fixed wait: what it saved is read back at once.
        if (clock) {
            EXPECT_EQ(clock->waited, 0);
        }
        if (previousClock) KorvaneFunctions::SetClock(std::move(previousClock));
        PlanningTest::TearDown();
    }
    FrmPlanning* open(int idplanning) {
        const int before = KorvaneMain::FormRegistry::count();
        ui->inputs.push_back(QString::number(idplanning));
        KorvaneMain::Exec("modifplanning");
        QApplication::processEvents();
        if (KorvaneMain::FormRegistry::count() == before) return nullptr;
        auto* w = qobject_cast<FrmPlanning*>(KorvaneMain::FormRegistry::forms().last());
        return w && w->isVisible() ? w : nullptr;
    }
    static void select(FrmPlanning* w, int row, int button = 1) {
        w->LstPlanning->selectRow(row);
        w->LstPlanning_MouseUp(button, 0, 0, 0);
    }
    static QStringList enabled(FrmPlanning* w) {
        QStringList out;
        for (QPushButton* b : {w->BtnAjout, w->BtnSuppr, w->BtnDeplacer, w->BtnPlus, w->BtnMoins, w->BtnCreerBL, w->BtnImprimerBL})
            if (b->isEnabled()) out << b->objectName();
        return out;
    }
    QString statut(int idproduit) { return text("SELECT statutproduit FROM commande_produit WHERE idproduit = ?", {idproduit}); }
    QString planningRow(int id = 1) {
        return row("SELECT idcamion, iddepot, nomchauffeur, dateheureplanning, statutplanning, statuttrace, statutfact, statutvidange "
                   "FROM planning WHERE idplanning = ?",
                   {id});
    }
    // Client 10 and the formula of its line 50 carry "STNO".
    void stnoSurLigne50() {
        insertRow("cdc", {{"idcdc", 4}, {"titrecdc", "STNO"}, {"vidangecamion", "0"}});
        KorvaneData::IDCDCSTNO = 4;
        insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 4}});
        insertRow("formule", {{"idformule", 3}, {"nomformule", "VL 18"}, {"fabricable", "1"}});
        insertRow("formule_compo", {{"idformulecompo", 30}, {"idformule", 3}, {"dateheureformule", "202601010000"}});
        insertRow("formule_cdc", {{"idformule", 3}, {"idcdc", 4}});
        insertRow("commande_formule", {{"idproduit", 50}, {"idformulecompo", 30}, {"pourcentformule", 100}, {"quantiteformule", 4000}});
    }
    std::unique_ptr<KorvaneFunctions::Clock> previousClock;
    const qvtest::WaitsRecorded* clock = nullptr;
};

// The command words ask for the number; a trip that does not exist beeps and
// leaves no window; a number opens the trip with its header and grid.
TEST_P(FrmPlanningTest, OpensByNumberFromTheCommandWords) {
    EXPECT_EQ(open(404), nullptr);
    EXPECT_EQ(ui->prompts.last(), "Numéro de planning :");
    EXPECT_EQ(ui->inputTitles.last(), "Modifier planning");
    EXPECT_EQ(ui->beeps, 1);
    ui->inputs.push_back(std::nullopt);
    KorvaneMain::Exec("modifierancienplanninglivraison");
    EXPECT_EQ(ui->beeps, 2);

    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Planning de chargement/livraison");
    EXPECT_EQ(w->TxtNoInt->text(), "1");
    EXPECT_EQ(w->CmbCamion->GetDesc(), "Renault");
    EXPECT_EQ(w->CmbDepot->GetDesc(), "Usine");
    EXPECT_EQ(w->CmbChauffeur->currentText(), "Marc");
    EXPECT_EQ(w->DtpDateHeure->dateTime(), QDateTime(QDate(2026, 12, 15), QTime(7, 30)));
    EXPECT_EQ(w->NbCases, 4);
    EXPECT_EQ(w->Grid->rowCount(), 5);
    EXPECT_FALSE(w->ChkVidangeCamion->isEnabled());
    EXPECT_FALSE(w->BtnEnvoiPyxolde->isVisible());
    EXPECT_TRUE(w->LstPlanning->isColumnHidden(0));
    EXPECT_TRUE(w->LstPlanning->isColumnHidden(Planning::ColSMS - 1));
    EXPECT_EQ(enabled(w), QStringList());
    // The compartment menu offers the truck's four compartments.
    int visibles = 0;
    for (int i = 1; i < w->CmdCase.size(); ++i) visibles += w->CmdCase[i]->isVisible();
    EXPECT_EQ(visibles, 4);
}

// The activation that shows the window keeps what its opening read; a later
// one reads the trip again: a load another workstation put in meanwhile
// shows, whether or not the window had been active before.
TEST_P(FrmPlanningTest, ALaterActivationReadsTheTripAgain) {
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    const auto shows = [w](const QString& id) {
        for (int row = 0; row < w->Grid->rowCount(); ++row)
            if (w->Grid->cell(row, Planning::ColIdProduit).text == id) return true;
        return false;
    };
    EXPECT_FALSE(shows("70"));
    commande(7, 10);
    ligne(70, 7, 2000, QVariant(), "1");
    charge(104, 1, 70, 4);
    QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &deactivate);
    QCoreApplication::sendEvent(w, &activate);
    EXPECT_TRUE(shows("70"));
}

// A truck of more than ten compartments gets a menu entry for each.
TEST_P(FrmPlanningTest, TwelveCompartmentTruck) {
    camion(9, "Semi", 12, "");
    planning(9, 9);
    FrmPlanning* w = open(9);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Grid->rowCount(), 12);
    ASSERT_EQ(w->CmdCase.size(), 13);
    EXPECT_TRUE(w->CmdCase[12]->isVisible());
    EXPECT_EQ(w->CmdCase[12]->text(), "Case 12");
    EXPECT_TRUE(w->LstPlanning->updatesEnabled());
}

// A trip on a truck whose capacities were typed in words opens, and the
// status bar names the truck to mend.
TEST_P(FrmPlanningTest, TruckCapacitiesInWordsNameTheTruck) {
    camion(7, "Scania", 2, "12 tonnes");
    planning(7, 7);
    FrmPlanning* w = open(7);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Grid->rowCount(), 2);
    EXPECT_TRUE(lastStatus().startsWith(QString::fromUtf8("Capacités du camion « Scania » illisibles"))) << lastStatus().toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A load beyond the truck: the repair box, the load moved into the last
// compartment, no window; the next opening shows it there.
TEST_P(FrmPlanningTest, RepairClosesTheWindow) {
    charge(104, 1, 60, 6);
    EXPECT_EQ(open(1), nullptr);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Exclamation);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Le produit commandé n°60 est dans un numéro de case supérieur"));
    EXPECT_EQ(count("SELECT nocase FROM commande_planning WHERE idcommandeplanning = 104"), 4);
    EXPECT_NE(open(1), nullptr);
}

// The buttons follow the selected row: an empty compartment only adds; a
// load of a client whose lines are all weighed can make its note; a line not
// weighed forbids it; a client with a note reprints it.
TEST_P(FrmPlanningTest, ButtonsFollowTheSelectedRow) {
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    select(w, 1);  // first load of compartment 2 (client 10, all weighed)
    EXPECT_EQ(enabled(w), QStringList({"BtnAjout", "BtnSuppr", "BtnDeplacer", "BtnPlus", "BtnMoins", "BtnCreerBL"}));
    EXPECT_EQ(w->Cell(Planning::ColIdCommandePlanning), "101");
    select(w, 0);  // empty compartment 1
    EXPECT_EQ(enabled(w), QStringList({"BtnAjout"}));
    w->LstPlanning_KeyUp(46, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning"), 3);
    select(w, 3);  // client 11: its line is not weighed
    EXPECT_EQ(enabled(w), QStringList({"BtnAjout", "BtnSuppr", "BtnDeplacer", "BtnPlus", "BtnMoins"}));
    select(w, 4);
    EXPECT_EQ(enabled(w), QStringList({"BtnAjout"}));
    insertRow("bl", {{"idbl", 300}, {"idclient", 10}, {"idplanning", 1}, {"facture", "0"}, {"sms", "0"}});
    select(w, 2);
    EXPECT_EQ(enabled(w), QStringList({"BtnAjout", "BtnSuppr", "BtnDeplacer", "BtnPlus", "BtnMoins", "BtnImprimerBL"}));
    // A reload forgets the selection and disables the load buttons.
    w->BtnActualiser->click();
    EXPECT_EQ(enabled(w), QStringList());
    EXPECT_EQ(w->Cell(Planning::ColIdCommandePlanning), "");
}

// The window springs back to its least size, keeps its size in twips in
// "Planning", and parks in the side bar under its date, truck and driver.
TEST_P(FrmPlanningTest, SizeAndSideBarLabel) {
    KorvaneFunctions::SaveSetting("Planning", "Width", "18000");
    KorvaneFunctions::SaveSetting("Planning", "Height", "6000");
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(KorvaneMain::OuterSize(*w), QSize(1200, 400));
    KorvaneMain::SetOuterSize(*w, QSize(600, 100));
    QApplication::processEvents();
    EXPECT_EQ(KorvaneMain::OuterSize(*w), QSize(1100, 200));
    EXPECT_EQ(w->LibelleReduit(), "Planning 15/12/2026 07h - Renault - Marc");
    w->CmbChauffeur->setCurrentText("");
    EXPECT_EQ(w->LibelleReduit(), "Planning 15/12/2026 07h - Renault");
    w->BtnFermer->click();
    QApplication::processEvents();
    EXPECT_EQ(KorvaneFunctions::GetSetting("Planning", "Width"), "16500");
    EXPECT_EQ(KorvaneFunctions::GetSetting("Planning", "Height"), "3000");
}

// The headers are widened to their texts: the window opens wider by as much,
// so that the product keeps the column it has at the designed widths (about
// 185 pixels; squeezed to under 100 otherwise).
TEST_P(FrmPlanningTest, ProductKeepsItsColumnBesideWidenedHeaders) {
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    EXPECT_GE(w->LstPlanning->columnWidth(Planning::ColFormule - 1), 180);
}

// The header save: a truck too small for the loads is refused with
// "Changement de camion" and writes nothing (the count is taken all the same);
// a truck big enough is saved with every field, the driver bound as typed.
TEST_P(FrmPlanningTest, HeaderSaveChecksTheTruck) {
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    const QString avant = planningRow();
    w->CmbCamion->SetID(2);
    EXPECT_TRUE(w->ChkVidangeCamion->isEnabled());
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Changement de camion");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(ui->boxes[0].text, "Au moins une fabrication est attribuée dans les cases qui vont disparaître dans le nouveau camion.\n"
                                 "Veuillez déplacer ou supprimer ces fabrications puis réessayer.");
    EXPECT_EQ(planningRow(), avant);
    EXPECT_EQ(w->NbCases, 2);

    w->CmbCamion->SetID(3);
    w->CmbDepot->SetID(2);
    w->CmbChauffeur->setCurrentText("Jean O'Neil");
    w->DtpDateHeure->setDateTime(QDateTime(QDate(2026, 12, 17), QTime(14, 20)));
    w->ChkTraceOK->setChecked(true);
    w->ChkVidangeCamion->setChecked(true);
    w->BtnOK->click();
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(planningRow(), "3|2|Jean O'Neil|202612171420|0|1|0|1");
    EXPECT_EQ(w->NbCases, 3);
    EXPECT_EQ(w->Grid->rowCount(), 4);
    // The loads keep their compartments; no status is recomputed.
    EXPECT_EQ(cases(1), QStringList({"101:2", "102:2", "103:3"}));
}

// "STNO" on a truck not equipped: the box in bold, "Camion :" red on the
// truck change, and the header save refused.
TEST_P(FrmPlanningTest, MandatoryEmptyingOnATruckNotEquipped) {
    stnoSurLigne50();
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ChkVidangeCamion->font().bold());
    w->CmbCamion->SetID(3);
    EXPECT_NE(w->LblCamion->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    w->CmbCamion->SetID(1);
    EXPECT_EQ(w->LblCamion->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    const QString avant = planningRow();
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Exclamation);
    EXPECT_EQ(ui->boxes[0].text, "Impossible de finaliser : la case « Vidange intégrale camion effectuée » est obligatoire mais le "
                                 "camion n'est pas équipé.");
    EXPECT_EQ(planningRow(), avant);
}

// Adding: the picker lists the lines for the selected compartment; the one
// chosen is loaded there with no cleaning and no order, and its line and
// order go to '1'. Closing the picker adds nothing; a client whose cahier des
// charges requires full emptying is refused on a truck not equipped.
TEST_P(FrmPlanningTest, AddingALoadThroughThePicker) {
    commande(7, 11);
    ligne(70, 7, 2500);
    ligne(71, 7, 1500);
    insertRow("cdc", {{"idcdc", 5}, {"titrecdc", "Bio"}, {"vidangecamion", "1"}});
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    select(w, 0);
    QStringList listed;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& p = static_cast<FrmPlanningCommandes&>(d);
        for (int i = 0; i < p.LstProduits->topLevelItemCount(); ++i) listed << p.LstProduits->topLevelItem(i)->text(0);
    });
    w->BtnAjout->click();
    EXPECT_EQ(ui->dialogTitles.last(), "Produits commandés à planifier");
    EXPECT_EQ(listed, QStringList({"70", "71", "", "50", "51", "60"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning"), 3);

    select(w, 0);
    ui->dialogs.push_back([](QDialog& d) {
        auto& p = static_cast<FrmPlanningCommandes&>(d);
        p.LstProduits->setCurrentItem(p.LstProduits->topLevelItem(0));
        p.BtnOK->click();
    });
    w->BtnAjout->click();
    EXPECT_EQ(row("SELECT nocase, nettcase, ordrechargement, ordrelivraison FROM commande_planning WHERE idproduit = 70"), "1|N|0|0");
    EXPECT_EQ(statut(70), "1");
    EXPECT_EQ(text("SELECT statutcommande FROM commande WHERE idcommande = 7"), "0");
    EXPECT_EQ(w->Grid->cell(0, Planning::ColIdProduit).text, "70");

    insertRow("client_cdc", {{"idclient", 11}, {"idcdc", 5}});
    select(w, 0);
    ui->dialogs.push_back([](QDialog& d) {
        auto& p = static_cast<FrmPlanningCommandes&>(d);
        p.LstProduits->setCurrentItem(p.LstProduits->topLevelItem(0));
        p.LstProduits_DblClick();
    });
    w->BtnAjout->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(ui->boxes[0].text, "La vidange intégrale est requise par un CDC de ce client, or le camion n'en est pas équipé.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = 71"), 0);
}

// Deleting a load whose client has a note asks first: Non keeps everything,
// Oui deletes the load, keeps the note and brings the line back to '0'.
TEST_P(FrmPlanningTest, DeletingALoadWithADeliveryNote) {
    insertRow("bl", {{"idbl", 300}, {"idclient", 11}, {"idplanning", 1}, {"facture", "0"}, {"sms", "0"}});
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    select(w, 3);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::No);
    w->BtnSuppr->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Ce produit fait déjà partie d'un bon de livraison. Vous ne devriez pas le supprimer.\n\n"
                                 "Voulez-vous continuer ?");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning"), 3);
    select(w, 3);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->LstPlanning_KeyUp(46, 0);
    EXPECT_EQ(cases(1), QStringList({"101:2", "102:2"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl"), 1);
    EXPECT_EQ(statut(60), "0");
    EXPECT_EQ(w->Grid->cell(3, Planning::ColCase).text, "Case 3\n8 t");
}

// Moving exchanges whole compartments: the second load of compartment 2 sent
// to 4 takes the whole compartment; "Monter" on compartment 1 does nothing.
TEST_P(FrmPlanningTest, MovingLoadsSwapsCompartments) {
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    select(w, 2);
    w->BtnDeplacer->click();
    EXPECT_FALSE(w->CmdCase[2]->isEnabled());
    EXPECT_TRUE(w->CmdCase[4]->isEnabled());
    w->MnuCases->close();
    select(w, 2);
    w->CmdCase[4]->trigger();
    EXPECT_EQ(cases(1), QStringList({"101:4", "102:4", "103:3"}));
    select(w, 1);  // compartment 2, now empty: its handler swaps it all the same
    w->BtnMoins_Click();
    EXPECT_EQ(cases(1), QStringList({"101:4", "102:4", "103:2"}));
    select(w, 0);
    w->BtnPlus_Click();
    EXPECT_EQ(cases(1), QStringList({"101:4", "102:4", "103:2"}));
    EXPECT_EQ(statut(50), "1");
}

// A load taken to another trip was two actions, "Supprimer" here and
// "Ajouter" there: when the second was refused (that trip finalised or
// deleted meanwhile) the load was on no trip. "Autre planning" moves it in
// one action; refused, it stays where it was, and the user is told why.
TEST_P(FrmPlanningTest, MovingALoadToAnotherTrip) {
    planning(2, 3, "Paul");
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    select(w, 0);  // an empty compartment: nothing to move
    w->BtnDeplacer->click();
    EXPECT_FALSE(w->CmdAutrePlanning->isEnabled());
    w->MnuCases->close();
    int row = 0;
    for (; row < w->LstPlanning->model()->rowCount(); ++row) {
        select(w, row);
        if (w->Cell(Planning::ColIdProduit) == "60") break;
    }
    ASSERT_EQ(w->Cell(Planning::ColIdProduit), "60");
    w->BtnDeplacer->click();
    EXPECT_TRUE(w->CmdAutrePlanning->isEnabled());
    w->MnuCases->close();

    const struct {
        const char* what;
        const char* typed;
        const char* statut;  // trip 2's
        QString told;        // the start of the box shown, "" none
        QStringList trip1;
        int onTrip2;  // loads of line 60 in compartment 3 of trip 2
    } cases_[] = {
        {"a trip that does not exist", "999", "0", "Ce numéro de planning n'existe pas.", {"101:2", "102:2", "103:3"}, 0},
        {"a trip finalised", "2", "2", Planning::MessagePlanningArchive(), {"101:2", "102:2", "103:3"}, 0},
        {"an open trip", "2", "0", "", {"101:2", "102:2"}, 1},
    };
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.what);
        KorvaneData::Execute("UPDATE planning SET statutplanning = ? WHERE idplanning = 2", {c.statut});
        select(w, row);
        ui->boxes.clear();
        ui->inputs.push_back(QString(c.typed));
        w->CmdAutrePlanning->trigger();
        if (c.told.isEmpty()) EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();
        else {
            ASSERT_FALSE(ui->boxes.isEmpty());
            EXPECT_TRUE(ui->boxes.last().text.startsWith(c.told)) << ui->boxes.last().text.toStdString();
        }
        EXPECT_EQ(cases(1), c.trip1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = 2 AND idproduit = 60 AND nocase = 3"), c.onTrip2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = 2"), c.onTrip2);
    }
    EXPECT_EQ(statut(60), "1");
}

// "Créer BL": no driver, a beep and the status text only; then the note with
// the representative's models and the picker's date, every line of the trip
// recomputed, the header saved, the note printed, Ceres then Projection.
TEST_P(FrmPlanningTest, CreatingTheDeliveryNote) {
    DocumentFakes fakes;
    qvtest::NotePrintProbe::Scoped printing([&](qint32 idbl, const QString& mode) { fakes.ImprimerBonLivraison(idbl, mode); });
    qvtest::ScopedService<Manufacturing::DeliveryNoteExports> exports(Manufacturing::services::deliveryNoteExports, &fakes);
    option("CeresActive", "1");
    option("ProjectionActive", "1");
    fakes.projectionMessage = "Le code générique n'est pas défini.";
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    w->CmbChauffeur->setCurrentText("");
    select(w, 1);
    w->BtnCreerBL->click();
    EXPECT_EQ(lastStatus(), "Vous devez préciser le nom du chauffeur.");
    EXPECT_EQ(icons.last(), 7);
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl"), 0);
    EXPECT_TRUE(fakes.calls.isEmpty());

    w->CmbChauffeur->setCurrentText("Luc");
    w->DtpDateHeure->setDateTime(QDateTime(QDate(2026, 12, 18), QTime(6, 15)));
    select(w, 1);
    statuses.clear();
    w->BtnCreerBL->click();
    const qint32 idbl = count("SELECT MAX(idbl) FROM bl");
    ASSERT_GT(idbl, 0);
    EXPECT_EQ(fakes.calls, QStringList({QString("print %1 P | BL Paul|ETI Paul|202612180615|Luc|2").arg(idbl), QString("ceres %1 0").arg(idbl),
                                        QString("projection %1 0").arg(idbl)}));
    EXPECT_EQ(row("SELECT idclient, idplanning FROM bl"), "10|1");
    EXPECT_EQ(statut(50), "2");
    EXPECT_EQ(statut(51), "2");
    EXPECT_EQ(statut(60), "1");
    EXPECT_EQ(planningRow(), "1|1|Luc|202612180615|0|0|0|0");
    EXPECT_EQ(statuses, QStringList({"Enregistrement pour facturation effectué", "Le code générique n'est pas défini."}));
    EXPECT_EQ(icons.mid(icons.size() - 2), QList<int>({9, 6}));
    EXPECT_EQ(w->Grid->cell(1, Planning::ColBL).text, QString::number(idbl));
}

// The status says what the export did to the note: a note with nothing to
// invoice is said so, not "effectué"; one left to invoice because none of its
// products has a price says that nothing was written and why; one the export
// left unwritten without complaint is a failure.
TEST_P(FrmPlanningTest, InvoicingStatusFollowsTheNote) {
    const struct {
        const char* facture;
        QVariant prix;  // of the client's lines on the trip
        bool ceresOK;
        const char* projection;
        const char* status;
        bool erreur;
    } cases[] = {
        {"1", 180, true, "", "Enregistrement pour facturation effectué", false},
        {"2", 180, true, "", "Rien à facturer : le bon de livraison est marqué à ne pas facturer", false},
        {"0", QVariant(), true, "",
         "Rien n'a été enregistré pour facturation : aucun produit du bon de livraison n'a de prix, le bon reste à facturer", true},
        {"0", 180, true, "", "L'enregistrement pour facturation n'a pas été effectué", true},
        {"0", 180, false, "Le code générique n'est pas défini.", "", true},
    };
    insertRow("bl", {{"idbl", 300}, {"idclient", 10}, {"idplanning", 1}, {"facture", "0"}, {"sms", "0"}});
    // Client 11's priced line on the same trip is not this note's.
    KorvaneData::Execute("UPDATE commande_produit SET prixproduit = 200 WHERE idproduit = 60");
    for (const auto& c : cases) {
        KorvaneData::Execute("UPDATE bl SET facture = ? WHERE idbl = 300", {c.facture});
        KorvaneData::Execute("UPDATE commande_produit SET prixproduit = ? WHERE idproduit IN (50, 51)", {c.prix});
        const Planning::StatutFacturation ceres = Planning::StatutCeres(300, c.ceresOK);
        const Planning::StatutFacturation projection = Planning::StatutProjection(300, c.projection);
        if (c.ceresOK) EXPECT_EQ(ceres.texte, c.status) << c.facture;
        else EXPECT_EQ(ceres.texte, "L'enregistrement pour facturation a provoqué des erreurs, vérifiez les codes de facturation");
        EXPECT_EQ(ceres.erreur, c.erreur) << c.facture;
        EXPECT_EQ(projection.texte, *c.projection ? QString(c.projection) : QString(c.status)) << c.facture;
        EXPECT_EQ(projection.erreur, c.erreur) << c.facture;
    }
}

// The note is never made twice: one made meanwhile elsewhere is found right
// before the insert. A client without representative row gets a beep only.
// Without exports installed, the function is said not to be available.
TEST_P(FrmPlanningTest, DeliveryNoteMadeOnceOnly) {
    DocumentFakes fakes;
    qvtest::NotePrintProbe::Scoped printing([&](qint32 idbl, const QString& mode) { fakes.ImprimerBonLivraison(idbl, mode); });
    qvtest::ScopedService<Manufacturing::DeliveryNoteExports> exports(Manufacturing::services::deliveryNoteExports, nullptr);
    option("CeresActive", "1");
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    select(w, 1);
    ASSERT_TRUE(w->BtnCreerBL->isEnabled());
    insertRow("bl", {{"idbl", 300}, {"idclient", 10}, {"idplanning", 1}, {"facture", "0"}, {"sms", "0"}});
    w->BtnCreerBL->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl"), 1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Ce client a déjà un bon de livraison sur ce planning.");
    EXPECT_TRUE(fakes.calls.isEmpty());

    KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = 5000 WHERE idproduit = 60");
    KorvaneData::Execute("UPDATE client SET idcommercial = 8 WHERE idclient = 11");
    select(w, 3);
    const int beeps = ui->beeps;
    w->BtnCreerBL->click();
    EXPECT_EQ(ui->beeps, beeps + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl"), 1);

    KorvaneData::Execute("UPDATE client SET idcommercial = 1 WHERE idclient = 11");
    select(w, 3);
    w->BtnCreerBL->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl"), 2);
    EXPECT_EQ(fakes.calls.size(), 1);
    EXPECT_EQ(ui->beeps, beeps + 2);  // the exports are not available
    select(w, 1);
    w->BtnImprimerBL->click();
    EXPECT_TRUE(fakes.calls.last().startsWith("print 300 P"));
}

// A header save refused while the note is made: the refusal box, and the
// note is made, printed and exported all the same.
TEST_P(FrmPlanningTest, HeaderRefusalDoesNotStopTheNote) {
    DocumentFakes fakes;
    qvtest::NotePrintProbe::Scoped printing([&](qint32 idbl, const QString& mode) { fakes.ImprimerBonLivraison(idbl, mode); });
    qvtest::ScopedService<Manufacturing::DeliveryNoteExports> exports(Manufacturing::services::deliveryNoteExports, &fakes);
    option("ProjectionActive", "1");
    stnoSurLigne50();
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    w->CmbChauffeur->setCurrentText("Luc");
    select(w, 1);
    w->BtnCreerBL->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.endsWith("est obligatoire mais le camion n'est pas équipé."));
    const qint32 idbl = count("SELECT MAX(idbl) FROM bl");
    EXPECT_EQ(fakes.calls, QStringList({QString("print %1 P | BL Paul|ETI Paul|202612150730|Marc|2").arg(idbl),
                                        QString("projection %1 0").arg(idbl)}));
    EXPECT_EQ(lastStatus(), "Enregistrement pour facturation effectué");
}

// "&Imprimer" previews the round sheet of the trip; without the documents the
// function is said not to be available.
TEST_P(FrmPlanningTest, RoundSheetPreview) {
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    w->BtnImprimer->click();
    EXPECT_EQ(ui->beeps, 1);
    QStringList asked;
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ImprimerPlanningLivraison,
                             [&](qint32 id, const QString& mode) { asked << QString("%1 %2").arg(id).arg(mode); });
    w->BtnImprimer->click();
    KorvaneMain::CommandRegistry::remove("ImprimerPlanningLivraison");
    EXPECT_EQ(asked, QStringList({"1 A"}));
}

// "Finaliser": the four refusals in order, each writing nothing; the missing
// notes asked once, Non leaving the two boxes confirmed only; Oui archiving,
// the lines at '3', the orders following, the box of full emptying stored.
TEST_P(FrmPlanningTest, FinalisingTheTrip) {
    struct Refusal {
        bool trace, fact, bold, checked, equipped;
        QString text;
    };
    const Refusal refusals[] = {
        {false, true, false, true, true, "Impossible de finaliser : la case « Traçabilité OK » n'est pas cochée."},
        {true, false, false, true, true, "Impossible de finaliser : la case « Facturation OK » n'est pas cochée."},
        {true, true, true, false, false,
         "Impossible de finaliser : la case « Vidange intégrale camion effectuée » n'est pas cochée."},
        {true, true, true, true, false,
         "Impossible de finaliser : la case « Vidange intégrale camion effectuée » est obligatoire mais le camion n'est pas équipé."},
    };
    insertRow("bl", {{"idbl", 300}, {"idclient", 10}, {"idplanning", 1}, {"facture", "0"}, {"sms", "0"}});
    FrmPlanning* w = open(1);
    ASSERT_NE(w, nullptr);
    const QString avant = planningRow();
    for (const Refusal& r : refusals) {
        ui->boxes.clear();
        w->ChkTraceOK->setChecked(r.trace);
        w->ChkFactOK->setChecked(r.fact);
        QFont f = w->ChkVidangeCamion->font();
        f.setBold(r.bold);
        w->ChkVidangeCamion->setFont(f);
        w->ChkVidangeCamion->setChecked(r.checked);
        w->ChkVidangeCamion->setEnabled(r.equipped);
        w->BtnFin->click();
        ASSERT_EQ(ui->boxes.size(), 1) << r.text.toStdString();
        EXPECT_EQ(ui->boxes[0].text, r.text);
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Exclamation);
        EXPECT_EQ(planningRow(), avant);
    }
    // Client 11 has no note: asked once, Non keeps the trip open.
    ui->boxes.clear();
    w->ChkVidangeCamion->setEnabled(true);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::No);
    w->BtnFin->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Finaliser le planning");
    EXPECT_EQ(ui->boxes[0].text, "Il manque des bons de livraison pour le planning en cours. Voulez-vous le finaliser quand-même ?");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_EQ(planningRow(), "1|1|Marc|202612150730|0|1|1|0");
    EXPECT_EQ(statut(50), "1");

    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    QPointer<FrmPlanning> fenetre(w);
    w->BtnFin->click();
    QApplication::processEvents();
    EXPECT_EQ(planningRow(), "1|1|Marc|202612150730|2|1|1|1");
    for (int id : {50, 51, 60}) EXPECT_EQ(statut(id), "3") << id;
    EXPECT_EQ(text("SELECT statutcommande FROM commande WHERE idcommande = 5"), "3");
    EXPECT_EQ(lastStatus(), "Planning archivé");
    EXPECT_EQ(icons.last(), 1);
    EXPECT_TRUE(fenetre.isNull() || !fenetre->isVisible());
}

// Every client with its note, or no load at all: archived without a question.
TEST_P(FrmPlanningTest, FinalisingWithoutQuestion) {
    planning(2, 2);
    FrmPlanning* w = open(2);
    ASSERT_NE(w, nullptr);
    w->ChkTraceOK->setChecked(true);
    w->ChkFactOK->setChecked(true);
    w->BtnFin->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(planningRow(2), "2|1|Marc|202612150730|2|1|1|0");
}

// The trip's date typed over its weekday as a clerk types it: "1/1/26" is
// the 1st of January 2026 (it was stored as 26/12/2026); a date typed year
// first is read as such (2001-01-01 was stored as 20/01/2001, 2026-01-31
// refused as a garbled date). One that does not exist, or figures in no
// order, is refused showing what was typed, by the field's label; nothing is
// written. The trip's time stays.
TEST_P(FrmPlanningTest, TheTripDateIsReadAsTypedOrRefusedAsTyped) {
    const struct {
        const char* typed;
        const char* stored;  // "yyyyMMdd"; nullptr when refused
    } cases[] = {
        {"1/1/26", "20260101"},     {"1.1.2026", "20260101"}, {"31/12/2999", "29991231"}, {"2026-01-31", "20260131"},
        {"2001-01-01", "20010101"}, {"2026-02-31", nullptr},  {"31-2026-01", nullptr},    {"31/02/2026", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        FrmPlanning* w = open(1);
        ASSERT_NE(w, nullptr);
        const QPointer<FrmPlanning> window = w;
        const QString before = planningRow();
        const QString time = before.section(QLatin1Char('|'), 3, 3).mid(8);
        KorvaneMain::CtlDate* field = w->DtpDateHeure;
        field->setFocus();
        field->setCurrentSectionIndex(0);
        field->setSelectedSection(field->sectionAt(0));
        qvtest::TypeKeys(field, QString::fromLatin1(c.typed));
        qvtest::LeaveField(field);
        ui->boxes.clear();
        const bool shot = !c.stored && QByteArray(c.typed) == "31-2026-01" && !qEnvironmentVariable("QV_SHOT_DIR").isEmpty();
        if (shot) {
            // The refusal as the clerk meets it (the real box over the window).
            std::unique_ptr<KorvaneFunctions::UiServices> fake = KorvaneFunctions::SetUi(KorvaneMain::MakeQtUiServices());
            QTimer::singleShot(500, [&] {
                EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(qEnvironmentVariable("QV_SHOT_DIR")).filePath("FrmPlanning-date.png")));
                if (QWidget* box = QApplication::activeModalWidget()) QMetaObject::invokeMethod(box, "reject");
            });
            w->BtnOK->click();
            QApplication::processEvents();
            KorvaneFunctions::SetUi(std::move(fake));
            EXPECT_EQ(planningRow(), before);
            delete window.data();
            continue;
        }
        w->BtnOK->click();
        QApplication::processEvents();
        if (c.stored) {
            EXPECT_EQ(planningRow().section(QLatin1Char('|'), 3, 3), QString::fromLatin1(c.stored) + time);
        } else {
            EXPECT_EQ(planningRow(), before);
            ASSERT_EQ(ui->boxes.size(), 1);
            EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
            EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral(" : le %1 ").arg(QString::fromLatin1(c.typed)))) << ui->boxes[0].text.toStdString();
            EXPECT_FALSE(ui->boxes[0].text.contains(QLatin1String("Dtp"))) << ui->boxes[0].text.toStdString();
        }
        delete window.data();
    }
}

QV_DB_TEST_SUITE(FrmPlanningTest);

}  // namespace
