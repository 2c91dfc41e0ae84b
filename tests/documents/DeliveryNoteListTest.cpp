// The list of delivery notes: the note's number and its prefix, the products
// and quantities of the client's lines on the trip, the silent empty list,
// a failure, and the list read back from its PDF over several pages.
#include "DocumentFixture.h"

#include "base/KvError.h"
#include "data/SqlRunner.h"
#include "documents/DeliveryNoteList.h"
#include "shell/CommandRegistry.h"

namespace delivery_note_list {

using qvtest::joined;

const QString crlf = "\r\n";
const QString nbsp = QString(QChar(0x00A0));

// The dispatcher's statement for a period.
KorvaneMain::ListPrintJob notesOf(const QString& from, const QString& to) {
    return {"A", "Liste des bons de livraison",
            "SELECT bl.*, client.noclient, client.nomclient, client.commune, depot.prefixedepot FROM bl "
            "LEFT JOIN client ON bl.idclient = client.idclient "
            "LEFT JOIN planning ON bl.idplanning = planning.idplanning "
            "LEFT JOIN depot ON planning.iddepot = depot.iddepot "
            "WHERE dateheurebl >= ? AND dateheurebl <= ? ORDER BY bl.idbl DESC;",
            {from + "0000", to + "2359"}, {}, false};
}

class DeliveryNoteListTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE depot SET prefixedepot = 'A' WHERE iddepot = 11");
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
    }
    QList<QStringList> rows(const KorvaneMain::ListPrintJob& list = notesOf("20261214", "20261214")) {
        ClsKorvanePrint job;
        EXPECT_TRUE(Documents::LayOutListeBL(job, list));
        return job.tables().value(0).Rows;
    }
};

// The model's prefix wins over the depot's unless it is empty or the note
// names no model.
TEST_P(DeliveryNoteListTest, NumberPrefix) {
    const struct {
        const char* prefixebl;
        const char* fichierbl;
        const char* number;
    } cases[] = {{"BL", "Standard", "BL7-5"}, {"", "Standard", "A7-5"}, {"BL", "Absent", "A7-5"}};
    for (const auto& c : cases) {
        KorvaneData::Execute("UPDATE modele_eti SET prefixebl = ? WHERE nommodele = 'Standard'", {c.prefixebl});
        KorvaneData::Execute("UPDATE bl SET fichierbl = ? WHERE idbl = 7", {c.fichierbl});
        EXPECT_EQ(rows().value(0).value(0), c.number) << c.prefixebl << " " << c.fichierbl;
    }
}

// One text line per order line of the client on the trip, in line order: the
// weighed quantity, else the ordered one; the other client's line is not
// there. A client without a line on the trip keeps number, date and client.
TEST_P(DeliveryNoteListTest, ProductsAndQuantities) {
    KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = 0 WHERE idproduit = 15");
    insertRow("bl", {{"idbl", 8}, {"idclient", 11}, {"idplanning", 5}, {"fichierbl", "Standard"}, {"fichiereti", ""},
                     {"dateheurebl", "202612141500"}});
    KorvaneData::Execute("DELETE FROM commande_planning WHERE idproduit = 13");
    const QList<QStringList> r = rows();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0], QStringList({"A8-5", "14/12/2026 15:00", "[000011] EARL Voisine, ", "", ""}));
    EXPECT_EQ(r[1], QStringList({"A7-5", "14/12/2026 10:30", "[000010] GAEC du Lac, Rennes",
                                 "VL 18 mélange + MINÉRAL [25 kg]" + crlf + "VL Croissance",
                                 "12" + nbsp + "500" + nbsp + "kg" + crlf + "3" + nbsp + "000" + nbsp + "kg"}));
}

// No note in the period: nothing at all. A note whose trip has no depot
// stops the list: nothing is shown.
TEST_P(DeliveryNoteListTest, EmptyAndFailure) {
    Documents::ImprimerListeBL(notesOf("20250101", "20250131"));
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    EXPECT_EQ(ui->beeps, 0);

    KorvaneData::Execute("UPDATE planning SET iddepot = 99 WHERE idplanning = 5");
    ClsKorvanePrint job;
    EXPECT_THROW(Documents::LayOutListeBL(job, notesOf("20261214", "20261214")), KorvaneFunctions::KvError);
    EXPECT_ANY_THROW(Documents::ImprimerListeBL(notesOf("20261214", "20261214")));
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

// Forty notes run over pages: each page has the header with its number and
// the column titles again; the last page ends with the oldest note.
TEST_P(DeliveryNoteListTest, ManyNotesReadBackFromThePdf) {
    for (int id = 100; id < 140; ++id)
        insertRow("bl", {{"idbl", id}, {"idclient", 10}, {"idplanning", 5}, {"fichierbl", "Standard"}, {"fichiereti", ""},
                         {"dateheurebl", "202612141100"}});
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutListeBL(job, notesOf("20261214", "20261214")));
    EXPECT_EQ(job.docKey(), "ListeBL");
    EXPECT_EQ(job.outputFileName(), "listebl");
    EXPECT_EQ(job.orientation(), 2);
    EXPECT_EQ(job.tables().value(0).Name, "Bons de livraison");
    const auto pages = pdfPages(job, "listebl");
    ASSERT_GE(pages.size(), 2);
    for (int p = 0; p < pages.size(); ++p) {
        const QString text = joined(pages[p]);
        EXPECT_TRUE(pages[p].value(0).startsWith("Moulin Testard - Liste des bons de livraison")) << text.toStdString();
        EXPECT_TRUE(pages[p].value(0).endsWith(QString("Page %1").arg(p + 1))) << text.toStdString();
        EXPECT_TRUE(text.contains("N° Date Client Formule Quantités")) << text.toStdString();
    }
    EXPECT_TRUE(joined(pages[0]).contains("A139-5 14/12/2026 11:00 [000010] GAEC du Lac, Rennes VL 18 mélange + MINÉRAL [25 kg]"))
        << joined(pages[0]).toStdString();
    EXPECT_TRUE(joined(pages.last()).contains("A7-5 14/12/2026 10:30")) << joined(pages.last()).toStdString();
}

// The command words' target previews the list.
TEST_P(DeliveryNoteListTest, RegisteredTargetPreviews) {
    Documents::InstallDeliveryNoteList();
    KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerListeBL, notesOf("20261214", "20261214"));
    KorvaneMain::CommandRegistry::remove("ImprimerListeBL");
    ASSERT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_TRUE(ui->dialogTitles[0].startsWith("Aperçu avant impression")) << ui->dialogTitles[0].toStdString();
}

QV_DB_TEST_SUITE(DeliveryNoteListTest);

}  // namespace delivery_note_list
