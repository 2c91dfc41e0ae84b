// The labels the delivery-note dialog prints for a client's lines on a trip,
// read back as printed: the net weight in the text and in the GS1 code, for
// a weighed line and for one not weighed yet.
#include "LabelFixture.h"

#include "../print/SheetImage.h"

#include "data/SiteSettings.h"
#include "documents/DeliveryNotePrinting.h"
#include "labels/FeedLabel.h"
#include "print/FrmKorvanePrint.h"
#include "print/PrintRenderer.h"

namespace {

class DeliveryNoteLabelsTest : public qvtest::LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::SetBaseOption("TexteFinEtiVrac", "Poids net : #POIDSNET kg");
        // Line 40 (1000 kg ordered) is not weighed; line 41, of the same
        // formula, was weighed at 980 kg. Both are on trip 5.
        insertRow("commande_produit", {{"idproduit", 41}, {"idcommande", 100}, {"nomproduit", "VL 18 GAEC"}, {"quantitecommandee", 1000},
                                       {"quantitesac", 0}, {"quantitepesee", 980}});
        insertRow("commande_formule", {{"idcommandeformule", 2}, {"idproduit", 41}, {"idformulecompo", 200}, {"pourcentformule", 100}});
        int id = 4;
        for (const auto& [idmp, pourcent] : {std::pair{10, 40}, {11, 30}, {12, 25}, {13, 5}})
            insertRow("commande_mp", {{"idcommandemp", ++id}, {"idproduit", 41}, {"idmp", idmp}, {"pourcentmp", pourcent},
                                      {"quantitecommandemp", pourcent * 10}});
        insertRow("planning", {{"idplanning", 5}, {"idcamion", 1}, {"nomchauffeur", ""}, {"dateheureplanning", "202612150800"}});
        for (int id : {40, 41}) insertRow("commande_planning", {{"idcommandeplanning", id}, {"idplanning", 5}, {"idproduit", id}});
    }
    Labels::FeedLabels labels;
    qvtest::ScopedService<Documents::FeedLabelPrinting> labelsInstalled{Documents::services::feedLabel, &labels};
};

// Each label states the weight the note prints for its line, the ordered
// kilograms while it is not weighed, and carries it in its GS1 code (3100).
TEST_P(DeliveryNoteLabelsTest, LabelStatesTheNetWeightOrTheOrderedQuantity) {
    if (!qvtest::havePoppler() || !qvtest::haveZbar()) GTEST_SKIP() << "poppler-utils or zbarimg is not installed";
    QList<Documents::LigneEtiquette> lignes = Documents::ChargerLignesEtiquettes(5, 1);
    std::sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) { return a.idproduit < b.idproduit; });
    ASSERT_EQ(lignes.size(), 2);
    QList<QStringList> pages;
    QStringList codes;
    ui->dialogs.push_back([&](QDialog& d) {
        const ClsKorvanePrint& job = dynamic_cast<FrmKorvanePrint&>(d).PrintClass();
        pages = pdfPages(job, "etiquettes");
        for (int sheet = 1; sheet <= job.sheetCount(); ++sheet) {
            const QString png = env.root() + QString("etiquette%1.png").arg(sheet);
            ASSERT_TRUE(qvtest::renderAt(*job.sheet(sheet), 300).save(png));
            codes << qvtest::zbar(png);
        }
    });
    Documents::ImprimerEtiquettesBL(lignes, {true, true}, "A", "Standard");
    ASSERT_EQ(pages.size(), 2);
    ASSERT_EQ(codes.size(), 2);
    const struct {
        const char* poids;
        const char* gs1;
    } attendu[] = {{"Poids net : 1 000 kg", "3100001000"}, {"Poids net : 980 kg", "3100000980"}};
    for (int i = 0; i < 2; ++i) {
        const QString text = pages[i].join("\n").replace(QChar(0xA0), ' ').replace(QChar(0x202F), ' ');
        EXPECT_TRUE(text.contains(attendu[i].poids)) << i << "\n" << text.toStdString();
        EXPECT_TRUE(codes[i].contains("01037601200020") && codes[i].contains(attendu[i].gs1))
            << i << "\n" << codes[i].toStdString();
    }
}

QV_DB_TEST_SUITE(DeliveryNoteLabelsTest);

}  // namespace
