// The delivery note: its copies and their order, the five cells of each line
// with the parts of the designation in order, the price on the manufacturer
// copy only, the closing text by model options, and the note read back from
// its PDF as laid out by the shipped template.
#include "DocumentFixture.h"
#include "ScopedState.h"

#include "base/Compat.h"
#include "clients/ClientRecord.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "documents/DeliveryNote.h"
#include "manufacturing/Conformity.h"
#include "documents/PrintModels.h"
#include "shell/Startup.h"

namespace {

using Documents::NoteBL;
using qvtest::joined;

const QString kNb(QChar(0x00A0));
const QString kIndent = QStringLiteral("\r\n       ");

class DeliveryNoteTest : public qvtest::DocumentTest {
protected:
    NoteBL note{7, 5, 10, QString("202612141030")};

    void setOptions(const QString& options) {
        KorvaneData::Execute("UPDATE modele_eti SET optionsmodele = ? WHERE nommodele = ?", {options, "Standard"});
    }
    // The EXEMPLAIRE caption of each page, in order.
    QStringList captions(const QList<QStringList>& pages) {
        QStringList out;
        for (const QStringList& page : pages)
            for (const QString& line : page)
                if (line.contains("EXEMPLAIRE")) out << line.mid(line.indexOf("EXEMPLAIRE"));
        return out;
    }
};

TEST_P(DeliveryNoteTest, CopyMasksGiveTheirCopiesInOrder) {
    const struct {
        qint32 mask;
        std::optional<QList<qint32>> lines;
        QStringList captions;
        QList<QStringList> firstCells;  // the line numbers in each copy's table
    } cases[] = {
        {7, std::nullopt, {"EXEMPLAIRE FABRICANT", "EXEMPLAIRE NÉGOCE", "EXEMPLAIRE CLIENT"}, {{"12", "15"}, {"12", "15"}, {"12", "15"}}},
        {4, std::nullopt, {"EXEMPLAIRE CLIENT"}, {{"12", "15"}}},
        {15, QList<qint32>{12, 13}, {"EXEMPLAIRE FABRICANT", "EXEMPLAIRE NÉGOCE", "EXEMPLAIRE CLIENT", "EXEMPLAIRE CLIENT", "EXEMPLAIRE CLIENT"},
         {{"12", "15"}, {"12", "15"}, {"12", "15"}, {"12"}, {"13"}}},  // line 13 is another client's: printed all the same
        {9, QList<qint32>{999}, {"EXEMPLAIRE FABRICANT", "EXEMPLAIRE CLIENT"}, {{"12", "15"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        ClsKorvanePrint job;
        ASSERT_TRUE(Documents::LayOutBonLivraison(job, 7, "Standard", "A", c.mask, c.lines, 0, "BonLivraison"));
        EXPECT_EQ(job.outputFileName(), "BL_7");
        EXPECT_EQ(job.docKey(), "BonLivraison");
        ASSERT_EQ(job.tables().size(), c.firstCells.size());
        for (int i = 0; i < c.firstCells.size(); ++i) {
            QStringList numbers;
            for (const QStringList& row : job.tables()[i].Rows) numbers << row.value(0);
            EXPECT_EQ(numbers, c.firstCells[i]) << "copy " << i;
        }
        EXPECT_EQ(captions(pdfPages(job, QString("mask%1").arg(c.mask))), c.captions);
    }
    // Mask 8 without order lines makes no copy at all.
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutBonLivraison(job, 7, "Standard", "A", 8, std::nullopt, 0, "BonLivraison"));
    EXPECT_EQ(job.sheetCount(), 0);
}

// The five cells, the designation's parts in their fixed order, and the
// contract price on the manufacturer copy only.
TEST_P(DeliveryNoteTest, LineCells) {
    const QList<QStringList> fabricant = Documents::LignesBL(note, Documents::ExFabricant, 0, false);
    ASSERT_EQ(fabricant.size(), 2);
    const QStringList& row = fabricant[0];
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0], "12");
    const QString designation = QString("VL 18 mélange + MINÉRAL [25 kg]") + kIndent + "Livraison dans : Silo 2" + kIndent +
                                "Aliment conforme" + kIndent + "Sans OGM" + kIndent + "Contrat VL 18, 1001" + kNb +
                                "kg utilisés, contrat terminé";
    const QString accounts = kIndent + "Echange Blé échange, 500" + kNb + "kg utilisés, reste 2000" + kNb + "kg" + kIndent +
                             "Boni MAÏS, 100" + kNb + "kg utilisés, stock terminé";
    EXPECT_EQ(row[1], designation + " (245" + kNb + "€ pour liv. " + KorvaneFunctions::CStr(12.5) + kNb + "t)" + accounts);
    EXPECT_EQ(row[2], "8" + kNb + "000\r\n7" + kNb + "950");
    EXPECT_EQ(row[3], "14" + kNb + "300\r\n14" + kNb + "150");
    EXPECT_EQ(row[4], "12" + kNb + "500" + kNb + "kg");
    // Line 15 has no weighing, no silo, no account: name and the default sentence.
    EXPECT_EQ(fabricant[1], QStringList({"15", "VL Croissance" + kIndent + "Aliment conforme" + kIndent + "Sans OGM", "", "",
                                         "3" + kNb + "000" + kNb + "kg"}));

    for (qint32 kind : {Documents::ExNegoce, Documents::ExClient})
        EXPECT_EQ(Documents::LignesBL(note, kind, 0, false)[0][1], designation + accounts) << kind;

    // With the raw-material detail: the line's raw materials and their kilograms, then a blank line.
    const QStringList detailed = Documents::LignesBL(note, Documents::ExClientProduit, 12, true).value(0);
    const QStringList d = detailed.value(1).split("\r\n");
    const qsizetype blank = d.indexOf("");
    ASSERT_GE(blank, 2) << detailed.value(1).toStdString();
    for (qsizetype i = 1; i < blank; ++i) EXPECT_TRUE(d[i].startsWith("       ")) << d[i].toStdString();
    EXPECT_TRUE(d.contains("       MINÉRAL")) << detailed.value(1).toStdString();
    EXPECT_EQ(d.value(blank + 1), "       Livraison dans : Silo 2");
    EXPECT_EQ(detailed.value(4).split("\r\n").size(), blank) << detailed.value(4).toStdString();
}

TEST_P(DeliveryNoteTest, ProductCahiersDesCharges) {
    EXPECT_EQ(Manufacturing::GetProduitCDC(12), "2");
    // A sheet carried by one formula of two is not met by the line.
    insertRow("cdc", {{"idcdc", 4}, {"titrecdc", "Bio"}, {"textecdc", "Bio"}, {"defautcdc", "0"}, {"blligne", "0"}});
    insertRow("formule_cdc", {{"idformulecdc", 3}, {"idformule", 20}, {"idcdc", 4}});
    EXPECT_EQ(Manufacturing::GetProduitCDC(12), "2");
    EXPECT_EQ(Manufacturing::GetProduitCDC(15), "2");
    insertRow("formule_cdc", {{"idformulecdc", 4}, {"idformule", 21}, {"idcdc", 4}});
    EXPECT_EQ(Manufacturing::GetProduitCDC(12), "2,4");
    EXPECT_EQ(Manufacturing::GetProduitCDC(13), "NULL");
}

// Each block by its option; comments, their representative and route on the
// manufacturer copy only; open accounts only.
TEST_P(DeliveryNoteTest, ClosingTextByOptions) {
    insertRow("contrat_client", {{"idcontrat", 41}, {"idclient", 10}, {"idformule", 21}, {"quantitecontrat", 20000},
                                 {"quantiterestante", 12000}, {"prixcontrat", ""}, {"tonnage", 0}, {"datedebut", ""},
                                 {"datefin", ""}, {"commentairecontrat", "Prix revu en mars"}});
    const auto text = [&](qint32 kind) {
        KorvaneData::RecordSet model = Documents::OuvrirModele("Standard");
        return Documents::TexteFinBL(model, note, Clients::GetInfosIDClient(10), kind);
    };
    EXPECT_EQ(text(1), "");

    KorvaneData::SetBaseOption("TexteFinBL", "Merci de votre confiance.");
    setOptions("Contrats=1");
    const QString contract = "\r\n\r\nContrat VL Croissance du  au \r\nReste 12" + kNb + "000 kg sur 20" + kNb + "000 kg";
    EXPECT_EQ(text(4), "Merci de votre confiance." + contract);
    EXPECT_EQ(text(1), "Merci de votre confiance." + contract + "\r\nCommentaire : Prix revu en mars");

    KorvaneData::SetBaseOption("TexteFinBL", "");
    setOptions("Commentaire=1\r\nEchanges=1\r\nBonis=1\r\nCommercial=1\r\nItineraire=1");
    const QString exchange = "\r\n\r\nEchange Blé échange du 01 mars 2026\r\nReste 2" + kNb + "000 kg sur 5" + kNb + "000 kg";
    EXPECT_EQ(text(2), exchange);  // the bonus has nothing left
    EXPECT_EQ(text(1), "\r\n\r\nConsignes de facturation client : Facturer au GAEC\r\n\r\nCommentaire client : Chien méchant"
                       "\r\n\r\nCommentaire commande : Livrer avant 8h" +
                           exchange + "\r\n\r\nCommercial : Commercial 01\r\n\r\nItinéraire : Par la D12");

    // The same order comment twice gives one entry; another order's comes after, by order number.
    insertRow("commande", {{"idcommande", 102}, {"idclient", 10}, {"datesouhaitee", "20261215"}, {"commentairecommande", "Appeler"}});
    insertRow("commande_produit", {{"idproduit", 16}, {"idcommande", 102}, {"nomproduit", "X"}, {"quantitecommandee", 10},
                                   {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", ""}});
    insertRow("commande_planning", {{"idcommandeplanning", 16}, {"idplanning", 5}, {"idproduit", 16}});
    KorvaneData::Execute("UPDATE client SET commentaire = '   ' WHERE idclient = 10");
    setOptions("Commentaire=1");
    EXPECT_EQ(text(1), "\r\n\r\nConsignes de facturation client : Facturer au GAEC\r\n\r\nCommentaire commande : Livrer avant 8h"
                       "\r\n\r\nCommentaire commande : Appeler")
        << text(1).toStdString();
}

// The whole note from the shipped template: header, address block, lines and
// closing text, with the model's prefix or else the depot's.
TEST_P(DeliveryNoteTest, ShippedTemplateReadBackFromThePdf) {
    KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ?, optionsmodele = ? WHERE nommodele = ?",
                         {"Moulin Testard", "Itineraire=1", "Standard"});
    KorvaneData::Execute("UPDATE depot SET prefixedepot = 'D11-' WHERE iddepot = 11");
    KorvaneData::SetBaseOption("TexteFinBL", "Marchandise voyageant aux risques du destinataire.");
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutBonLivraison(job, 7, "Standard", "A", 1, std::nullopt, 0, "BonLivraison"));
    EXPECT_EQ(job.GetVariable("VILLE"), job.GetVariable("COMMUNE"));
    const auto pages = pdfPages(job, "bl");
    ASSERT_EQ(pages.size(), 1);
    const QString text = joined(pages[0]);
    for (const char* expected :
         {"Moulin Testard", "BON DE LIVRAISON N° D11-7", "EXEMPLAIRE FABRICANT", "Date : 14 décembre 2026",
          "Tournée n° 5 - Camion : Renault 19 t - Chauffeur : Paul", "Client n° 000010",
          "A consommer de préférence avant le 14 juin 2027", "GAEC du Lac", "Le Bourg", "35000 Rennes",
          "N° Désignation Tare (kg) Brut (kg) Net", "Livraison dans : Silo 2", "Sans OGM", "(245 € pour",
          "Marchandise voyageant aux risques du destinataire.", "Itinéraire : Par la D12"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("#")) << text.toStdString();
    EXPECT_LT(text.indexOf("Sans OGM"), text.indexOf("Marchandise voyageant"));

    KorvaneData::Execute("UPDATE modele_eti SET prefixebl = 'BL' WHERE nommodele = 'Standard'");
    ClsKorvanePrint again;
    ASSERT_TRUE(Documents::LayOutBonLivraison(again, 7, "Standard", "A", 4, std::nullopt, 0, "BonLivraisonBis"));
    EXPECT_EQ(again.GetVariable("PREFIX"), "BL");
    EXPECT_EQ(again.docKey(), "BonLivraisonBis");
}

// The contract's price on the manufacturer copy, read back from the PDF, with
// the workstation's decimal comma whichever mark the price was typed with
// (it was printed as typed: 250.50), on a workstation started with no number
// settings as on a French one.
TEST_P(DeliveryNoteTest, ContractPricePrintedWithTheDecimalComma) {
    const qvtest::ScopedSeparator separator(KorvaneMain::WorkstationDecimalSeparator(QLocale::c()));
    for (const char* stored : {"250.50", "250,50"}) {
        SCOPED_TRACE(stored);
        KorvaneData::Execute("UPDATE contrat_client SET prixcontrat = ? WHERE idcontrat = 40", {QString::fromLatin1(stored)});
        ClsKorvanePrint job;
        ASSERT_TRUE(Documents::LayOutBonLivraison(job, 7, "Standard", "A", 1, std::nullopt, 0, "BonLivraison"));
        const auto pages = pdfPages(job, "bl");
        ASSERT_EQ(pages.size(), 1);
        const QString text = joined(pages[0]);
        EXPECT_TRUE(text.contains(QString::fromUtf8("(250,50 €"))) << text.toStdString();
        EXPECT_FALSE(text.contains("250.50")) << text.toStdString();
    }
}

// A missing note, trip, client or model beeps and starts nothing; the
// missing client also says so in the status bar.
TEST_P(DeliveryNoteTest, MissingRecords) {
    insertRow("bl", {{"idbl", 8}, {"idclient", 10}, {"idplanning", 6}, {"dateheurebl", ""}});
    insertRow("bl", {{"idbl", 9}, {"idclient", 99}, {"idplanning", 5}, {"dateheurebl", ""}});
    const struct {
        qint32 idbl;
        const char* model;
    } cases[] = {{999, "Standard"}, {8, "Standard"}, {9, "Standard"}, {7, "Inconnu"}};
    int beeps = 0;
    for (const auto& c : cases) {
        ClsKorvanePrint job;
        EXPECT_FALSE(Documents::LayOutBonLivraison(job, c.idbl, c.model, "A", 7, std::nullopt, 0, "BonLivraison")) << c.idbl;
        EXPECT_EQ(ui->beeps, ++beeps) << c.idbl;
        EXPECT_TRUE(job.docKey().isEmpty()) << c.idbl;
    }
    EXPECT_EQ(statusTexts, QStringList({"Le client spécifié n'existe pas.|7|5000"}));
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QV_DB_TEST_SUITE(DeliveryNoteTest);

}  // namespace
