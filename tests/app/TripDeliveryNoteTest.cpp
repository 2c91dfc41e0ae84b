// "Créer BL" in the trip editor with the program's own print dialog and
// invoicing export wired in: a trip with one weighed line, Ceres active, the
// note printed and sent, the window still there afterwards.
#include "FixedClock.h"
#include "MainStatusPanels.h"
#include "../planning/PlanningFixture.h"
#include "app/Wiring.h"
#include "planning/FrmPlanning.h"
#include "planning/TripGrid.h"
#include "documents/FrmImprimerBL.h"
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
            if (qobject_cast<FrmPlanning*>(w)) delete w;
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

QV_DB_TEST_SUITE(TripDeliveryNoteTest);

}  // namespace
