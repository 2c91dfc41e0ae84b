// The deletion window offscreen: each kind with its exact messages, numbers
// that are not plain whole numbers refused before any reading, "No" changing
// nothing, and the reversing export through the accounting hand-over.
#include "BatchFixture.h"
#include "manufacturing/BatchHandOvers.h"
#include "manufacturing/FrmSuppr.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Test double for the accounting hand-over. It exports nothing: each export call is written down
// as text with its arguments and answered with whatever the test has preset, so a test can check
// both which exports were asked for and in what order.
class FakeAccounting final : public Manufacturing::DeliveryNoteExports {
public:
    bool available = true;
    QString projection;
    bool ceres = true;
    QStringList calls;
    bool Available() const override { return available; }
    QString ProjectionExportBL(qint32 idbl, bool reversal) override {
        // The bool goes through arg() as an integer, so a reversing export of note 30 reads
        // "Projection(30,1)".
        calls << QString("Projection(%1,%2)").arg(idbl).arg(reversal);
        return projection;
    }
    bool CeresExportBL(qint32 idbl, bool reversal) override {
        calls << QString("Ceres(%1,%2)").arg(idbl).arg(reversal);
        return ceres;
    }
};

// Seeds one batch and three trips that differ in what hangs on them: trip 20 has a delivery note
// and a loaded line, trip 21 a loaded line only, trip 22 nothing.
class FrmSupprTest : public qvtest::BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this test
        // the window and the rows would still be created.
        if (IsSkipped()) return;
        w = std::make_unique<FrmSuppr>();
        fab(12, 3000);
        fabMP(12, 1, 60, 1800, 1795);
        insertRow("fab_formule", {{"idfab", 12}, {"idformulecompo", 11}, {"pourcentformule", 100}});
        commandeFab(3, 12, 3000);
        // Takes out the 1795 weighed on the batch line, not the 1800 planned (60 % of 3000).
        insertRow("stock_op", {{"idstockop", 50}, {"idstockserie", 1}, {"quantiteop", -1795}, {"nocellule", "C1"}, {"dateheureop", "202612140900"}});
        insertRow("planning", {{"idplanning", 20}, {"statutplanning", "0"}, {"nomchauffeur", "Yves"}, {"dateheureplanning", "202612150630"}});
        insertRow("planning", {{"idplanning", 21}, {"statutplanning", "0"}, {"nomchauffeur", "Luc"}, {"dateheureplanning", "202612160700"}});
        insertRow("planning", {{"idplanning", 22}, {"statutplanning", "0"}, {"nomchauffeur", "Léa"}, {"dateheureplanning", "202612170800"}});
        insertRow("bl", {{"idbl", 30}, {"idclient", 5}, {"idplanning", 20}, {"dateheurebl", "202612151015"}, {"facture", "1"}});
        charge(20, 3);
        charge(21, 4);
    }
    void TearDown() override {
        // The window goes first, while the base fixture is still set up. After a skip the pointer
        // is null and this does nothing.
        w.reset();
        BatchTest::TearDown();
    }
    // A negative type leaves the options untouched. The answer is queued before the click because
    // the question is asked during it; pass nullopt where a refusal must come before any question.
    void run(int type, const QString& number, std::optional<KorvaneFunctions::MsgAnswer> answer = KorvaneFunctions::MsgAnswer::Yes) {
        if (type >= 0) w->OptType.value(type)->click();
        w->TxtSuppr->setText(number);
        if (answer) ui->answers.push_back(*answer);
        w->BtnSuppr->click();
    }
    // Boxes accumulate over a test, so after a refusal this still gives the question of an earlier
    // run.
    QString lastQuestion() { return ui->boxes.isEmpty() ? QString() : ui->boxes.last().text; }
    std::unique_ptr<FrmSuppr> w;
};

TEST_P(FrmSupprTest, Layout) {
    EXPECT_EQ(w->windowTitle(), "Suppression de données");
    EXPECT_EQ(w->OptType.size(), 14);
    EXPECT_FALSE(w->OptType.contains(1));
    QStringList enabled;
    for (auto it = w->OptType.cbegin(); it != w->OptType.cend(); ++it)
        if (it.value()->isEnabled()) enabled << QString::number(it.key());
    EXPECT_EQ(enabled, (QStringList{"0", "4", "5", "6"}));
    // No option is chosen at first, so even 12, the number of an existing batch, is refused below.
    EXPECT_EQ(w->SelectedType, -1);
    run(-1, "12", std::nullopt);
    EXPECT_EQ(status(), "Vous n'avez sélectionné aucune option.");
    EXPECT_EQ(ui->beeps, 1);
}

// A batch goes with its destinations, formulas and lines, whatever it is
// assigned or debited; its stock operation and the trips stay.
TEST_P(FrmSupprTest, Batch) {
    // "No" comes first so that the same batch is still there for the deletion that follows.
    run(4, "12", KorvaneFunctions::MsgAnswer::No);
    EXPECT_EQ(lastQuestion(), "Voulez-vous réellement supprimer la fabrication n° 12 ?\r\n\r\nFab 12");
    EXPECT_EQ(ui->boxes.last().title, "Suppression");
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 1);
    // Spaces around the number are accepted.
    run(4, " 12 ");
    EXPECT_EQ(status(), "Fabrication supprimée !");
    for (const char* table : {"fab", "fab_mp", "fab_formule", "commande_fab"})
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_op"), 1);
    // The batch is gone by now, and a missing number is refused without a question, hence no
    // answer queued.
    run(4, "12", std::nullopt);
    EXPECT_EQ(status(), "Ce numéro de fabrication n'existe pas.");
}

TEST_P(FrmSupprTest, NumbersRefusedBeforeReading) {
    const struct {
        int type;
        const char* label;
    } kinds[] = {{0, "Le numéro de bon de livraison spécifié"}, {5, "Le numéro de bon de livraison spécifié"},
                 {4, "Le numéro de fabrication spécifié"}, {6, "Le numéro de planning spécifié"}};
    // Several of these begin with 12, an existing batch, so reading only the leading digits would
    // find a row. 99999999999 is all digits but exceeds a 32-bit key.
    for (const auto& k : kinds)
        for (const char* typed : {"", "abc", "12,5", "1E3", "-12", "12; DELETE FROM fab", "99999999999"}) {
            // The beep counter runs on through the loops, so only the difference belongs to this
            // attempt.
            const int beeps = ui->beeps;
            run(k.type, typed, std::nullopt);
            EXPECT_EQ(status(), QString(k.label) + " est invalide.") << typed;
            EXPECT_EQ(ui->beeps - beeps, 2) << typed << ": the field's beep and a second one";
        }
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 1);
}

// A delivery note alone goes; its trip and loaded lines stay. A trip with a
// note, then with a loaded line, is refused; an empty one goes.
TEST_P(FrmSupprTest, DeliveryNoteAndTrip) {
    // Trip 20 has both a note and a loaded line: the note is reported first, and the line only
    // once the note is deleted.
    run(6, "20", std::nullopt);
    EXPECT_EQ(status(), "Erreur : il y a au moins un BL associé à ce planning");
    run(5, "30");
    EXPECT_EQ(lastQuestion(), "Voulez-vous réellement supprimer le bon de livraison n° 30 ?\r\n\r\nGAEC du Lac\r\n15/12/2026 10:15");
    EXPECT_EQ(status(), "Bon de livraison supprimé !");
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = 20"), 1);
    run(6, "20", std::nullopt);
    EXPECT_EQ(status(), "Erreur : ce planning n'est pas vide");
    run(6, "21", std::nullopt);
    EXPECT_EQ(status(), "Erreur : ce planning n'est pas vide");
    run(6, "22");
    EXPECT_EQ(lastQuestion(), "Voulez-vous réellement supprimer le planning n° 22 ?\r\n\r\nLéa\r\n17/12/2026 08:00");
    EXPECT_EQ(status(), "Planning supprimé !");
    // Of the three trips seeded, only 22 went; 20 and 21 were refused.
    EXPECT_EQ(count("SELECT COUNT(*) FROM planning"), 2);
    run(6, "23", std::nullopt);
    EXPECT_EQ(status(), "Ce numéro de planning n'existe pas.");
    run(5, "30", std::nullopt);
    EXPECT_EQ(status(), "Ce numéro de bon de livraison n'existe pas.");
}

// Projection first; Ceres whenever Projection answered any text.
TEST_P(FrmSupprTest, ReversingExport) {
    FakeAccounting compta;
    // Declared after compta, so it is destroyed first, while the object it points to still exists.
    qvtest::ScopedService installed(Manufacturing::services::deliveryNoteExports, &compta);
    run(0, "30");
    EXPECT_EQ(lastQuestion(), "Voulez-vous réellement envoyer le bon de livraison n° 30 en quantités négatives à Ceres ?\r\n\r\nGAEC du Lac\r\n15/12/2026 10:15");
    EXPECT_EQ(status(), "La déduction sera envoyée à Projection à la prochaine importation.");
    EXPECT_EQ(compta.calls, QStringList{"Projection(30,1)"});
    compta.calls.clear();
    // A text that reads like a mere notice is enough to bring in Ceres as well.
    compta.projection = "Pas de code facturation précisé, le code générique a été utilisé.";
    run(0, "30");
    EXPECT_EQ(status(), "La déduction sera envoyée à Ceres à la prochaine importation.");
    EXPECT_EQ(compta.calls, (QStringList{"Projection(30,1)", "Ceres(30,1)"}));
    compta.ceres = false;
    run(0, "30");
    EXPECT_EQ(status(), "La déduction sera envoyée à Ceres ou Projection mais il y a des erreurs.");
    compta.calls.clear();
    run(0, "30", KorvaneFunctions::MsgAnswer::No);
    EXPECT_TRUE(compta.calls.isEmpty());
    // Exporting in negative quantities leaves the note itself stored, even after three confirmed
    // runs.
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl"), 1);

    compta.available = false;
    // Refused before the question, so no answer is queued.
    run(0, "30", std::nullopt);
    EXPECT_EQ(status(), "Cette fonction n'est pas disponible.");
    EXPECT_TRUE(compta.calls.isEmpty());
}

// TEST_P only defines test patterns; the suite has to be instantiated before they run.
QV_DB_TEST_SUITE(FrmSupprTest);

}  // namespace
