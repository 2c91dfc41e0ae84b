// The truck round sheet: its head and the driver's next trip, one row per
// compartment with the empty ones, the cells of a loaded line, and the sheet
// read back from the PDF of the shipped template.
#include "DocumentFixture.h"

#include "CupsPrinters.h"
#include "FixedClock.h"
#include "base/KvError.h"
#include "base/SettingsStore.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "documents/RoundSheet.h"
#include "shell/CommandRegistry.h"

namespace {

using qvtest::joined;

// Cells break their lines with CR LF, so the expected rows are put together from this constant and
// compared exactly.
const QString crlf = "\r\n";

// Trip 5 of Paul, 15 December 2026 06h30, in a truck of 6 compartments: line
// 12 (client 10) in compartment 2 from batches 40, 41 (waiting silo S3) and 42
// (none), line 13 (client 11) in compartment 5 without batch.
class RoundSheetTest : public qvtest::DocumentTest {
protected:
    // Changes the rows of the base fixture rather than starting from none, so each statement below
    // sets up something a cell of the sheet depends on.
    void SetUp() override {
        DocumentTest::SetUp();
        // A skip in the base SetUp only returns from that call. Without this check the statements
        // below would go on to run in a skipped test.
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE camion SET nbcases = 6 WHERE idcamion = 1");
        KorvaneData::Execute("UPDATE planning SET dateheureplanning = '202612150630' WHERE idplanning = 5");
        KorvaneData::Execute("DELETE FROM commande_planning WHERE idproduit = 15");
        KorvaneData::Execute("UPDATE commande_planning SET nocase = 2, ordrechargement = 1, ordrelivraison = 2 WHERE idproduit = 12");
        KorvaneData::Execute("UPDATE commande_planning SET nocase = 5, ordrechargement = 0, ordrelivraison = 0 WHERE idproduit = 13");
        // Two batches share S3 and the third has no silo, so the silo cell must give S3 once while
        // the batch cell still lists 40, 41 and 42.
        for (int id : {40, 41, 42}) {
            insertRow("fab", {{"idfab", id}, {"nomfab", ""}, {"dateheurefab", "202612141030"}, {"quantitefab", 1000},
                              {"quantitedest", 1000}, {"nomtechnicien", ""}, {"siloattente", id == 42 ? "" : "S3"}});
            insertRow("commande_fab", {{"idcommandefab", id}, {"idproduit", 12}, {"idfab", id}, {"quantite", 1000}});
        }
        KorvaneData::Execute("UPDATE client SET consignesliv = ? WHERE idclient = 10", {"Appeler avant"});
        // The route is stored in capitals on purpose, as the sheet is expected to print it in
        // small letters: "rue des écoles".
        KorvaneData::Execute("UPDATE client SET itineraire = ?, codepostal = '35700', commune = 'Bréal' WHERE idclient = 11",
                             {"RUE DES ÉCOLES"});
        // One phone has a description and one has none: the first prints as "06 12 34 56 78
        // (portable)", the second without brackets.
        insertRow("client_tel", {{"idclienttel", 1}, {"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", "portable"}});
        insertRow("client_tel", {{"idclienttel", 2}, {"idclient", 10}, {"numerotel", "0299000000"}, {"desctel", ""}});
        insertRow("cdc", {{"idcdc", 8}, {"titrecdc", "Double"}, {"textecdc", ""}, {"defautcdc", "0"}, {"blligne", "0"},
                          {"doubleechantillon", "1"}});
        insertRow("cdc", {{"idcdc", 9}, {"titrecdc", "STNO"}, {"textecdc", ""}, {"defautcdc", "0"}, {"blligne", "0"}});
        insertRow("client_cdc", {{"idclientcdc", 1}, {"idclient", 10}, {"idcdc", 9}});
        insertRow("client_cdc", {{"idclientcdc", 2}, {"idclient", 11}, {"idcdc", 8}});
        KorvaneData::IDCDCSTNO = 9;
        // The printing time appears on the sheet, so the clock is held at 14 December 2026 05h12
        // to make "lun. 14/12 à 05h12" a fixed text.
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    // The id is shared by the whole program and outlives the fixture. It goes back to 0 so that
    // later tests do not see clause 9.
    void TearDown() override {
        KorvaneData::IDCDCSTNO = 0;
        DocumentTest::TearDown();
    }

    // Deletes before inserting, so the parameter has this one value whether or not the database
    // already held a row for it.
    void parametre(const QString& nom, const QString& valeur) {
        KorvaneData::Execute("DELETE FROM parametre WHERE nomparam = ?", {nom});
        insertRow("parametre", {{"nomparam", nom}, {"descparam", ""}, {"typeparam", "1"}, {"valeurparam", valeur}});
    }
    // Lays the trip out afresh at each call, so a test can change the database between two calls.
    // If no table was laid out, value(0) gives an empty one and the caller's checks fail without
    // an index out of range.
    QList<QStringList> rows(qint32 idplanning = 5) {
        ClsKorvanePrint job;
        EXPECT_TRUE(Documents::LayOutPlanningLivraison(job, idplanning, "A"));
        return job.tables().value(0).Rows;
    }
    // The row of an empty compartment: ten cells with only the second filled. The caller adds the
    // line break to the number where one is expected.
    static QStringList empty(const QString& number) { return {"", number, "", "", "", "", "", "", "", ""}; }

    qvtest::ScopedClock clock;
};

TEST_P(RoundSheetTest, ShippedTemplateReadBackFromThePdf) {
    KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
    // The driver's next trip is the earliest later one, whatever the order of the rows.
    insertRow("planning", {{"idplanning", 6}, {"idcamion", 1}, {"nomchauffeur", "Paul"}, {"dateheureplanning", "202612170600"}});
    // The trip expected as the next one. It is entered after trip 6 but leaves a day before it, so
    // taking the first row found would give the wrong date.
    insertRow("planning", {{"idplanning", 7}, {"idcamion", 1}, {"nomchauffeur", "Paul"}, {"dateheureplanning", "202612160745"}});
    // Trip 8 is nearer but belongs to Marc. Trip 9 is Paul's and still ahead of the clock, yet it
    // leaves before trip 5: later is counted from the trip printed, not from the present time.
    insertRow("planning", {{"idplanning", 8}, {"idcamion", 1}, {"nomchauffeur", "Marc"}, {"dateheureplanning", "202612151000"}});
    insertRow("planning", {{"idplanning", 9}, {"idcamion", 1}, {"nomchauffeur", "Paul"}, {"dateheureplanning", "202612140600"}});
    insertRow("commande_mp_produit", {{"idproduit", 13}, {"nocellule", ""}, {"nomtechnicien", ""}, {"siloattente", "SA"},
                                      {"dateheure", ""}});
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutPlanningLivraison(job, 5, "A"));
    EXPECT_EQ(job.docKey(), "PlanningLivraison");
    EXPECT_EQ(job.templatePath(), "Printer\\planning.dat");
    EXPECT_EQ(job.outputFileName(), "planning_5");
    EXPECT_EQ(job.GetVariable("NOPLANNING"), "5");
    EXPECT_EQ(job.GetVariable("DATEHEUREPLANNING"), "mardi 15 décembre 2026 06h30");
    EXPECT_EQ(job.GetVariable("DATEHEUREIMPRESSION"), "lun. 14/12 à 05h12");
    EXPECT_EQ(job.GetVariable("CHAUFFEUR"), "Paul");
    EXPECT_EQ(job.GetVariable("CAMION"), "Renault 19 t");
    EXPECT_EQ(job.GetVariable("PROCHAINELIVRAISON"), "Prochaine livraison le mer. 16/12 à 07h45");
    EXPECT_LT(job.varNames().indexOf("ADDRESS4"), job.varNames().indexOf("NOPLANNING"));

    const QList<QStringList> r = job.tables().value(0).Rows;
    // Stops the test on a wrong count, since the lines below index the six rows directly.
    ASSERT_EQ(r.size(), 6);
    // An empty compartment ahead of a loaded one has its bare number, as 1, 3 and 4 here. After
    // the last loaded line the number takes a line break, as 6 does.
    EXPECT_EQ(r[0], empty("1"));
    // The client cell stacks name, address, town and phones, then a blank line before the delivery
    // instructions. The lot number is tied to its word by a non-breaking space, which a plain
    // space would not match.
    EXPECT_EQ(r[1], QStringList({"GAEC du Lac" + crlf + "Le Bourg" + crlf + "35000 Rennes" + crlf + "06 12 34 56 78 (portable)" +
                                     crlf + "02 99 00 00 00" + crlf + crlf + "Appeler avant",
                                 "2" + crlf,
                                 "VL 18 mélange + MINÉRAL (lot" + QString(QChar(0x00A0)) + "12)" + crlf + "12500 kg dans Silo 2",
                                 "S3", "1", "2", "40" + crlf + "41" + crlf + "42", "Par la D12", "o", ""}));
    EXPECT_EQ(r[2], empty("3"));
    EXPECT_EQ(r[3], empty("4"));
    // Client 11 has neither phone nor instructions, so the cell ends at the town, with no empty
    // lines after it.
    EXPECT_EQ(r[4], QStringList({"EARL Voisine" + crlf + "35700 Bréal", "5" + crlf,
                                 "Voisin (lot" + QString(QChar(0x00A0)) + "13)" + crlf + "500 kg", "SA", "", "", "",
                                 "rue des écoles", "", "o"}));
    EXPECT_EQ(r[5], empty("6" + crlf));

    // From here the same job is checked as printed text, which also covers the template: a value
    // can be right in the job and still be absent from the page.
    const auto pages = pdfPages(job, "planning");
    ASSERT_EQ(pages.size(), 1);
    const QString text = joined(pages[0]);
    for (const char* expected : {"Moulin Testard", "PLANNING DE LIVRAISON N° 5", "Imprimé le lun. 14/12 à 05h12",
                                 "Départ : mardi 15 décembre 2026 06h30", "Camion : Renault 19 t", "Chauffeur : Paul",
                                 "Prochaine livraison le mer. 16/12 à 07h45", "GAEC du Lac", "06 12 34 56 78 (portable)",
                                 "Appeler avant", "12500 kg dans Silo 2", "EARL Voisine", "rue des écoles", "Par la D12"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("#")) << text.toStdString();
    // The compartment numbers stand in order down the page, empty ones included.
    qsizetype at = text.indexOf("Double");
    // An empty row holds nothing but its number, which therefore starts a line of the text.
    // Numbers 2 and 5 share their row with other cells and are looked for without the break. Each
    // search starts after the previous find, which is what checks the order.
    for (const char* number : {"\n1", "2", "\n3", "\n4", "5", "\n6"}) {
        const qsizetype found = text.indexOf(QString::fromUtf8(number), at + 1);
        EXPECT_GT(found, at) << number << "\n" << text.toStdString();
        at = found;
    }
}

// Printed directly, the sheet goes to the printer set for round sheets as one
// job of one page, with the copies set there.
TEST_P(RoundSheetTest, PrintedOnPaper) {
    qvtest::ScopedCupsPrinters cups;
    // A machine without the test printers skips the test with the reason, rather than failing it.
    if (!cups.missing().isEmpty()) GTEST_SKIP() << cups.missing().toStdString();
    // The settings are stored under the document key, the same PlanningLivraison that docKey()
    // returns.
    KorvaneFunctions::SaveSetting("Printers", "PlanningLivraison\\Printer", "Atelier");
    KorvaneFunctions::SaveSetting("Printers", "PlanningLivraison\\Copies", "2");
    // "P" sends the sheet to the printer, where "A" opens the preview.
    Documents::ImprimerPlanningLivraison(5, "P");
    ASSERT_TRUE(ui->boxes.isEmpty()) << ui->boxes[0].text.toStdString();
    const QList<qvtest::CupsJob> jobs = cups.jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].printer, "Atelier");
    EXPECT_EQ(jobs[0].name, "planning_5");
    // The two copies are an attribute of the single job. The PDF itself still has one page.
    EXPECT_EQ(jobs[0].copies, 2);
    const QList<QStringList> pages = qvtest::pdfTextPages(jobs[0].pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(joined(pages[0]).contains("PLANNING DE LIVRAISON N° 5")) << joined(pages[0]).toStdString();
}

// The quantity is the weighed one unless nothing is weighed; bags above the
// limit are big bags, at the limit still bags.
TEST_P(RoundSheetTest, QuantityAndBagging) {
    parametre("LimiteSacBig", "500");
    // With nothing weighed the 12000 kg ordered must be used. The silo is emptied as well, because
    // its " dans Silo 2" would otherwise follow the quantity and change the ending compared below.
    KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = 0, quantitecommandee = 12000, silolivraison = '' WHERE idproduit = 12");
    // Around the limit of 500: 600 is above it and gives BB, 500 is exactly on it and stays sac,
    // and 0 means no bags, so no brackets at all.
    for (const auto& [sac, ending] : std::vector<std::pair<int, QString>>{
             {25, "12000 kg (sac 25 kg)"}, {600, "12000 kg (BB 600 kg)"}, {500, "12000 kg (sac 500 kg)"}, {0, "12000 kg"}}) {
        KorvaneData::Execute("UPDATE commande_produit SET quantitesac = ? WHERE idproduit = 12", {sac});
        EXPECT_TRUE(rows().value(1).value(2).endsWith(crlf + ending)) << sac << " " << rows().value(1).value(2).toStdString();
    }
}

// No line: one row per compartment, each number with a line break; two lines
// in one compartment share its number; no later trip leaves the next empty;
// a line without batch or raw-material row has no silo and no batch.
TEST_P(RoundSheetTest, EmptyCompartmentsAndSharedOnes) {
    KorvaneData::Execute("UPDATE commande_planning SET nocase = 2 WHERE idproduit = 13");
    QList<QStringList> r = rows();
    // Seven rows from six compartments: one for 1, two for 2, and one each for 3 to 6.
    ASSERT_EQ(r.size(), 7);
    EXPECT_EQ(r[0], empty("1"));
    EXPECT_EQ(r[1].value(1), "2" + crlf);
    EXPECT_EQ(r[2].value(1), "2" + crlf);
    EXPECT_EQ(r[2].value(3), "");
    EXPECT_EQ(r[2].value(6), "");
    // The extra row of compartment 2 shifts the rest by one, so from here the row index equals the
    // compartment number.
    for (int i = 3; i < 7; ++i) EXPECT_EQ(r[i], empty(QString::number(i) + crlf));

    KorvaneData::Execute("DELETE FROM commande_planning");
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutPlanningLivraison(job, 5, "A"));
    EXPECT_EQ(job.GetVariable("PROCHAINELIVRAISON"), "");
    r = job.tables().value(0).Rows;
    ASSERT_EQ(r.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r[i], empty(QString::number(i + 1) + crlf));
    const QString text = joined(pdfPages(job, "vide").value(0));
    // The column titles are printed even when the trip carries no line.
    for (const char* expected : {"PLANNING DE LIVRAISON N° 5", "Client Case Produit"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Starts after the last column title, so that digits in the head of the sheet, such as the
    // date, are not taken for compartment numbers.
    qsizetype at = text.indexOf("Double");
    for (int i = 1; i <= 6; ++i) {
        const qsizetype found = text.indexOf(QString::number(i), at + 1);
        EXPECT_GT(found, at) << i << "\n" << text.toStdString();
        at = found;
    }
}

// No trip: one beep. A missing truck, or a bagged line without a numeric
// LimiteSacBig, is a failure: nothing is shown.
TEST_P(RoundSheetTest, MissingTripAndFailures) {
    Documents::ImprimerPlanningLivraison(999, "A");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    parametre("LimiteSacBig", "beaucoup");
    KorvaneData::Execute("UPDATE commande_produit SET quantitesac = 25 WHERE idproduit = 12");
    {
        ClsKorvanePrint job;
        EXPECT_THROW(Documents::LayOutPlanningLivraison(job, 5, "A"), KorvaneFunctions::KvError);
    }
    // Takes the bag away again while the limit stays unreadable, so the next failure comes from
    // the truck alone.
    KorvaneData::Execute("UPDATE commande_produit SET quantitesac = 0 WHERE idproduit = 12");
    KorvaneData::Execute("DELETE FROM camion");
    {
        ClsKorvanePrint job;
        EXPECT_THROW(Documents::LayOutPlanningLivraison(job, 5, "A"), KorvaneFunctions::KvError);
    }
}

// The command target the trip editor's print button and the command words call.
TEST_P(RoundSheetTest, RegisteredTargetPreviews) {
    Documents::InstallRoundSheet();
    ASSERT_TRUE(KorvaneMain::CommandRegistry::has("ImprimerPlanningLivraison"));
    KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerPlanningLivraison, 5, QString("A"));
    // Removed before the checks: an assertion that ends the test early must not leave the target
    // registered for the tests that follow.
    KorvaneMain::CommandRegistry::remove("ImprimerPlanningLivraison");
    ASSERT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_TRUE(ui->dialogTitles[0].startsWith("Aperçu avant impression")) << ui->dialogTitles[0].toStdString();
    EXPECT_EQ(ui->beeps, 0);
}

QV_DB_TEST_SUITE(RoundSheetTest);

}  // namespace
