// "Créer BL" in the trip editor with the program's own print dialog and
// invoicing exports wired in: a trip with one weighed line, Ceres active, the
// note printed and sent, the window still there afterwards; with Projection
// active too, a failure of the second export leaves the note to invoice.
#include "FixedClock.h"
#include "MainStatusPanels.h"
#include "../planning/PlanningFixture.h"
#include "app/Wiring.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlannings.h"
#include "planning/PlanningsFactureFrame.h"
#include "planning/TripGrid.h"
#include "documents/FrmImprimerBL.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FormRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

class TripDeliveryNoteTest : public qvtest::PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        if (IsSkipped()) return;
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 41))));
        App::app::Wire();
        camion(1, "Renault", 2, "12000,12000");
        planning(1, 1);
        commande(5, 10);
        ligne(50, 5, 4000, 4010, "1");
        KorvaneData::Execute("UPDATE commande_produit SET prixproduit = 280 WHERE idproduit = 50");
        charge(101, 1, 50, 1);
        option("CeresActive", "1");
        option("CeresDossier", folder.path());
        option("CeresCodeGenerique", "GEN");
    }
    void TearDown() override {
        for (QWidget* w : KorvaneMain::FormRegistry::forms())
            if (qobject_cast<FrmPlanning*>(w) || qobject_cast<FrmPlannings*>(w)) KorvaneMain::CommandRegistry::unloadForm(w);
        QApplication::processEvents();
        PlanningTest::TearDown();
    }
    FrmPlanning* open(int idplanning) {
        ui->inputs.push_back(QString::number(idplanning));
        KorvaneMain::Exec("modifplanning");
        QApplication::processEvents();
        for (QWidget* w : KorvaneMain::FormRegistry::forms())
            if (auto* f = qobject_cast<FrmPlanning*>(w); f && f->isVisible()) return f;
        return nullptr;
    }

    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    qvtest::ScopedClock clock;
    // The wiring puts the program's own shell service in place: its status
    // text reaches the main status bar, not the fixture's recorder.
    qvtest::MainStatusPanels status;
};

// The print dialog answered as a user would (cancel, or print without its
// labels), then the export: the note exists, is sent, and the editor still
// shows it.
TEST_P(TripDeliveryNoteTest, CreatingTheNoteWithTheExportActive) {
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "printed" : "cancelled");
        KorvaneData::Execute("DELETE FROM bl");
        KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '1'");
        QFile::remove(folder.filePath("RUDUSINE.TXT"));
        QPointer<FrmPlanning> w = open(1);
        ASSERT_TRUE(w);
        w->LstPlanning->selectRow(0);
        w->LstPlanning_MouseUp(1, 0, 0, 0);
        ASSERT_TRUE(w->BtnCreerBL->isEnabled());
        ui->dialogs.push_back([print](QDialog& d) {
            auto& f = static_cast<FrmImprimerBL&>(d);
            if (!print) return f.BtnAnnuler->click();
            f.ChkEtiquettes->setChecked(false);
            f.ChkApercu->setChecked(true);
            f.BtnOK->click();
        });
        ui->dialogs.push_back([](QDialog& d) { d.close(); });
        w->BtnCreerBL->click();
        QApplication::processEvents();
        ASSERT_TRUE(w);
        const qint32 idbl = count("SELECT MAX(idbl) FROM bl");
        ASSERT_GT(idbl, 0);
        EXPECT_EQ(text("SELECT facture FROM bl WHERE idbl = ?", {idbl}), "1");
        EXPECT_TRUE(QFile::exists(folder.filePath("RUDUSINE.TXT")));
        EXPECT_EQ(status.panels->panelText("MAIN"), "Enregistrement pour facturation effectué");
        EXPECT_EQ(w->Grid->cell(0, Planning::ColBL).text, QString::number(idbl));
        delete w;
        QApplication::processEvents();
    }
}

// Both programs active and Projection's folder not there: Ceres has written
// the note, but the note is still to invoice, on the board's list. Priced
// there again once the folder is back, both programs have it, each file
// holding its lines once.
TEST_P(TripDeliveryNoteTest, FailedSecondExportLeavesTheNoteToInvoice) {
    QTemporaryDir projection;
    const QString dossier = projection.filePath("envoi");
    option("ProjectionActive", "1");
    option("ProjectionDossier", dossier);
    option("ProjectionCodeGenerique", "GEN");
    // Projection wants the representative's two-digit code.
    KorvaneData::Execute("UPDATE commercial SET nomcommercial = 'Paul 07' WHERE idcommercial = 1");
    QPointer<FrmPlanning> w = open(1);
    ASSERT_TRUE(w);
    w->LstPlanning->selectRow(0);
    w->LstPlanning_MouseUp(1, 0, 0, 0);
    ASSERT_TRUE(w->BtnCreerBL->isEnabled());
    w->BtnCreerBL->click();  // the print dialog closed unanswered
    QApplication::processEvents();
    const qint32 idbl = count("SELECT MAX(idbl) FROM bl");
    ASSERT_GT(idbl, 0);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.last().text.contains(dossier)) << ui->boxes.last().text.toStdString();
    EXPECT_EQ(text("SELECT facture FROM bl WHERE idbl = ?", {idbl}), "0");
    const QByteArray ceres = contents(folder.filePath("RUDUSINE.TXT"));
    EXPECT_EQ(ceres.count('\n'), 1) << "Ceres wrote before the cut";
    KorvaneMain::CommandRegistry::unloadForm(w);
    QApplication::processEvents();

    ASSERT_TRUE(QDir().mkpath(dossier));
    option("LimiteSacBig", "500");  // the board's lists read it
    KorvaneMain::Exec("plannings");
    QApplication::processEvents();
    auto* board = qobject_cast<FrmPlannings*>(KorvaneMain::CommandRegistry::loadedForm("FrmPlannings"));
    ASSERT_TRUE(board);
    board->Btns->setCurrentIndex(4);
    QTreeWidget* notes = board->Facture()->LstFactures;
    ASSERT_EQ(notes->topLevelItemCount(), 1);
    notes->setCurrentItem(notes->topLevelItem(0));
    notes->topLevelItem(0)->setSelected(true);
    ui->inputs.push_back(QString("280"));
    board->Facture()->LstFactures_DblClick();
    EXPECT_EQ(text("SELECT facture FROM bl WHERE idbl = ?", {idbl}), "1");
    EXPECT_EQ(contents(folder.filePath("RUDUSINE.TXT")), ceres) << "Ceres's lines went in twice";
    EXPECT_EQ(contents(dossier + "/RUDUSINE.TXT").count('\n'), 1);
    EXPECT_EQ(notes->topLevelItemCount(), 0);
}

QV_DB_TEST_SUITE(TripDeliveryNoteTest);

}  // namespace
