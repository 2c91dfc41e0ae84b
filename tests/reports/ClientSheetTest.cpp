// The client account sheet: the head, each open account's text and its
// deductions, the running position that places one block below the other,
// one account whatever it holds, and the sheet read back from its PDF.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "base/Compat.h"
#include "data/SqlRunner.h"
#include "reports/ClientSheet.h"

namespace client_sheet {

using qvtest::joined;

const QString nbsp = QString(QChar(0x00A0));

// Client 10 has contract 40 (finished), 41 (500 kg left, nothing drawn), 42
// (800 kg left, two draws), exchange 50 (2000 kg left, one draw) and bonus 70
// (finished).
class ClientSheetTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
        insertRow("contrat_client", {{"idcontrat", 41}, {"nocontrat", "C-12"}, {"idclient", 10}, {"idformule", 21},
                                     {"quantitecontrat", 2000}, {"quantiterestante", 500}, {"prixcontrat", "245,50"}, {"tonnage", 0},
                                     {"datecontrat", "20260115"}, {"datedebut", "20260201"}, {"datefin", "20260731"},
                                     {"commentairecontrat", ""}});
        insertRow("contrat_client", {{"idcontrat", 42}, {"nocontrat", ""}, {"idclient", 10}, {"idformule", 20},
                                     {"quantitecontrat", 1800}, {"quantiterestante", 800}, {"prixcontrat", ""}, {"tonnage", 0},
                                     {"datecontrat", "abc"}, {"datedebut", ""}, {"datefin", "20261231"},
                                     {"commentairecontrat", ""}});
        insertRow("contrat_op", {{"idopcontrat", 5}, {"idcontrat", 42}, {"idproduit", 15}, {"quantiteop", 600},
                                 {"dateheureop", "202612011415"}});
        insertRow("contrat_op", {{"idopcontrat", 6}, {"idcontrat", 42}, {"idproduit", 0}, {"quantiteop", 400},
                                 {"dateheureop", "202611020800"}});
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    // The top (mm) of the text box that starts so on the first sheet.
    static double top(const ClsKorvanePrint& job, const QString& start) {
        for (const Print::PrintText* t : job.sheet(1)->all<Print::PrintText>())
            if (t->text.startsWith(start)) return t->rect.top();
        ADD_FAILURE() << "no text " << start.toStdString();
        return -1;
    }
    qvtest::ScopedClock clock;
};

// The accounts with something left, contracts first, each text followed by
// its draws in date order; a draw without order line shows "-". Each block
// starts where the one before ended: Height below a text, Height below a table.
TEST_P(ClientSheetTest, OpenAccountsAndRunningBottom) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutFicheClient(job, 10, "A", "", 0));
    EXPECT_EQ(job.docKey(), "FicheClient");
    EXPECT_EQ(job.templatePath(), "Printer\\ficheclient.dat");
    EXPECT_EQ(job.outputFileName(), "client_000010_GAEC du Lac");
    EXPECT_EQ(job.GetVariable("NOMCLIENT"), "GAEC du Lac");
    EXPECT_EQ(job.GetVariable("NOMCOMMERCIAL"), "Commercial 01");
    EXPECT_EQ(job.GetVariable("VILLE"), "Rennes");
    EXPECT_EQ(job.GetVariable("COMMENTAIRE"), "Commentaire : Chien méchant\r\n");
    EXPECT_EQ(job.GetVariable("ITINERAIRE"), "Itinéraire : Par la D12\r\n");
    EXPECT_EQ(job.GetVariable("DATE"), "14 décembre 2026");
    const QStringList order = job.varNames();
    EXPECT_LT(order.indexOf("ADDRESS1"), order.indexOf("NOMCLIENT"));
    EXPECT_LT(order.indexOf("DATE"), order.indexOf("TEXTE"));

    const QList<PrintTable>& tables = job.tables();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].Rows, QList<QStringList>({{"6", "0", "-", "400", "02/11/2026 08:00"},
                                                  {"5", "15", "VL Croissance", "600", "01/12/2026 14:15"}}));
    EXPECT_EQ(tables[1].Rows, QList<QStringList>({{"1", "12", "VL 18 mélange", "500", ""}}));

    // Top 62, Height 12 in the shipped template.
    const double c41 = top(job, "Contrat VL Croissance n° C-12");
    EXPECT_DOUBLE_EQ(top(job, "Contrat VL 18 du") - c41, 12);
    EXPECT_NEAR(tables[0].Y, 86, 0.001);
    EXPECT_NEAR(top(job, "Echange BLÉ") - c41, tables[0].CursorY + 12 - 62, 0.001);
    EXPECT_EQ(job.GetVariable("BOTTOM"), KorvaneFunctions::CStr(double(tables[1].CursorY) + 12));
    EXPECT_LT(top(job, "FICHE CLIENT"), c41);

    const auto pages = pdfPages(job, "ficheclient");
    ASSERT_EQ(pages.size(), 1);
    const QString text = joined(pages[0]);
    for (const QString& expected :
         {QString("Moulin Testard"), QString("FICHE CLIENT"), QString("Le 14 décembre 2026"), QString("GAEC du Lac (n° 000010)"),
          QString("Commercial : Commercial 01"), QString("Commentaire : Chien méchant"), QString("Itinéraire : Par la D12"),
          QString("Contrat VL Croissance n° C-12 du 15/01/2026"), QString("Période du 01/02/2026 au 31/07/2026, 2 000 kg, reste 500 kg (245,50 €/t)."),
          QString("Contrat VL 18 du 01/01/2000"), QString("Période du au 31/12/2026, 1 800 kg, reste 800 kg."),
          QString("Echange BLÉ du 01/03/2026, 5 000 kg, reste 2 000 kg."), QString("N° op. N° produit Produit Quantité (kg) Date"),
          QString("5 15 VL Croissance 600 01/12/2026 14:15")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Boni")) << text.toStdString();
    EXPECT_FALSE(text.contains("#")) << text.toStdString();
}

// One account of a kind prints whatever is left of it; its text by kind.
TEST_P(ClientSheetTest, OneAccountTexts) {
    const struct {
        const char* kind;
        qint32 account;
        QString texte;
        int tables;
    } cases[] = {
        {"contrat", 40, "Contrat VL 18 du 01/01/2000\r\nPériode du 01/01/2026 au 31/12/2026, 10" + nbsp + "000 kg, stock terminé (245 €/t).", 1},
        {"contrat", 41, "Contrat VL Croissance n° C-12 du 15/01/2026\r\nPériode du 01/02/2026 au 31/07/2026, 2" + nbsp +
                            "000 kg, reste 500 kg (245,50 €/t).", 0},
        {"echange", 50, "Echange BLÉ du 01/03/2026, 5" + nbsp + "000 kg, reste 2" + nbsp + "000 kg.", 1},
        {"boni", 70, "Boni MAÏS du 01/04/2026, 100 kg, stock terminé.", 1},
    };
    for (const auto& c : cases) {
        ClsKorvanePrint job;
        ASSERT_TRUE(Reports::LayOutFicheClient(job, 10, "A", c.kind, c.account));
        EXPECT_EQ(job.GetVariable("TEXTE"), c.texte) << c.kind << c.account;
        EXPECT_EQ(job.tables().size(), c.tables) << c.kind << c.account;
    }
}

// A client without open account, or an unknown kind: the head only. No such
// client: one beep, nothing shown. A draw whose order line is gone shows "-".
TEST_P(ClientSheetTest, HeadOnlyAndMissingClient) {
    KorvaneData::Execute("UPDATE contrat_client SET quantiterestante = 0");
    KorvaneData::Execute("UPDATE echange_client SET quantiterestante = 0");
    for (const char* kind : {"", "autre"}) {
        ClsKorvanePrint job;
        ASSERT_TRUE(Reports::LayOutFicheClient(job, 10, "A", kind, 0));
        EXPECT_TRUE(job.tables().isEmpty()) << kind;
        EXPECT_EQ(job.GetVariable("TEXTE"), "") << kind;
    }
    KorvaneData::Execute("DELETE FROM commande_produit WHERE idproduit = 12");
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutFicheClient(job, 10, "A", "boni", 70));
    EXPECT_EQ(job.tables().value(0).Rows.value(0).value(2), "-");

    Reports::ImprimerFicheClient(999, "A", "", 0);
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    Reports::ImprimerFicheClient(10, "A", "", 0);
    ASSERT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_TRUE(ui->dialogTitles[0].startsWith("Aperçu avant impression")) << ui->dialogTitles[0].toStdString();
}

QV_DB_TEST_SUITE(ClientSheetTest);

}  // namespace client_sheet
