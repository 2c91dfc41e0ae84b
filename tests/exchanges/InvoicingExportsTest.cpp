// The invoicing exports of a delivery note: which lines each order line
// gives, the codes asked once and stored, the raw-material pass, the reversal,
// and the refusals that leave the file and the note's state alone.
#include "ExchangesFixture.h"
#include "ErrorOf.h"
#include "FailingStatement.h"
#include "exchanges/InvoicingExports.h"
#include "data/Transaction.h"
#include "planning/BoardActions.h"
#include "shell/FrmInputBoxes.h"
#include "shell/InputBoxes.h"

#include <QComboBox>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace {

using namespace Exchanges;
using KorvaneData::GetStringValue;

class InvoicingExportsTest : public qvtest::ExchangesTest {
protected:
    // A line drawing on a contract without price and on a maize exchange, no
    // invoicing code known for its formula, raw material or cereal; Ceres in
    // deduction mode.
    void missingCodesInDeductionMode() {
        site();
        formulaLine("VL18", 4500, "");
        maizeExchange(4500, "");
        insertRow("contrat_client", {{"idcontrat", 60}, {"idclient", 10}, {"idformule", 5}, {"prixcontrat", QVariant()},
                                     {"commentairecontrat", ""}});
        insertRow("contrat_op", {{"idcontrat", 60}, {"idproduit", 300}, {"quantiteop", 10000}});
        setting("CeresDeductionsMP", "1");
    }
};

// The statement that marks the note, once its send is recorded (two
// statements) and its lines written.
constexpr int kMarkStatement = 3;

// A standard Ceres line of note 500 for client 1042.
QString standard(const QString& code, int prix, int kg, bool reversal = false) {
    return "01" "0000500" "20191003" "0001042" + BlankFill(code, 15) + ZeroFill(QString::number(prix * 100), 7) +
           (reversal ? "-" : "0") + ZeroFill(QString::number(kg), 9) + "T " + QString(80, ' ') + "\r\n";
}
// A deduction-mode Ceres line of note 500, line 300, representative 07.
QString deduction(const QString& kind, const QString& code, int prix, int kg, bool reversal = false) {
    return "01" "0000500" "0000300" "20191003" "0001042" + kind + BlankFill(code, 15) +
           ZeroFill(QString::number(prix * 100), 7) + (reversal ? "-" : "0") + ZeroFill(QString::number(kg), 9) + "T 07\r\n";
}

// The formula share loses the urea priced on its own, which gets a line at
// its own price; the chalk added by weight follows. A reversal sends the same
// lines negative and puts the note back to invoice.
TEST_P(InvoicingExportsTest, CeresStandardSplitsOwnPricedRawMaterialAndReverses) {
    site();
    formulaLine();
    EXPECT_TRUE(CeresExportBL(500, false));
    const QString lines = standard("VL18", 185, 9500) + standard("UREE", 300, 500) + standard("CRAIE", 90, 200);
    EXPECT_EQ(QString::fromLatin1(transferFile()), lines);
    EXPECT_EQ(facture(500), "1");
    EXPECT_FALSE(QFile::exists(partage() + "ia/RUDUSINE.TXT"));

    EXPECT_TRUE(CeresExportBL(500, true));
    EXPECT_EQ(QString::fromLatin1(transferFile()),
              lines + standard("VL18", 185, 9500, true) + standard("UREE", 300, 500, true) + standard("CRAIE", 90, 200, true));
    EXPECT_EQ(facture(500), "0");
}

// Deduction mode: the raw materials used go out as "C" lines before the
// order line's "F" lines; the maize the client's exchange covers (up to 20 kg
// over it) goes under the exchange code; the cereal drawn gives an "I" line.
TEST_P(InvoicingExportsTest, CeresDeductionThresholdAt5020And5021Kg) {
    struct Case {
        int maize;
        QStringList cLines;
    };
    site();
    formulaLine();
    maizeExchange(5000);
    setting("CeresDeductionsMP", "1");
    for (const Case& c : {Case{5020, {deduction("C", "BLE", 0, 4480), deduction("C", "ECHMAIS", 0, 5020)}},
                          Case{5021, {deduction("C", "BLE", 0, 4479), deduction("C", "ECHMAIS", 0, 5000),
                                      deduction("C", "ECHMAIS", 0, 21)}}}) {
        SCOPED_TRACE(c.maize);
        for (const char* table : {"commande_mp", "fab_mp"}) {
            const QString kg = QString(table) == "fab_mp" ? "quantitefabmp" : "quantitecommandemp";
            KorvaneData::Execute(QString("UPDATE %1 SET %2 = ? WHERE idmp = 21").arg(table, kg), {c.maize});
            KorvaneData::Execute(QString("UPDATE %1 SET %2 = ? WHERE idmp = 20").arg(table, kg), {9500 - c.maize});
        }
        QFile::remove(partage() + "ia/RUDUSINE.TXT");
        EXPECT_TRUE(CeresExportBL(500, false));
        EXPECT_EQ(QString::fromLatin1(transferFile("ia/")),
                  c.cLines.join("") + deduction("F", "VL18", 185, 9500) + deduction("F", "UREE", 300, 500) +
                      deduction("F", "CRAIE", 90, 200) + deduction("I", "XMAIS", 0, 5000));
        EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));
    }
}

// Missing codes are asked once, in the order the export meets them, and
// stored; a second export asks nothing. The line draws on a contract without
// price: the line's price stands, and the empty contract code is asked. The
// reversal in deduction mode carries the same lines negative.
TEST_P(InvoicingExportsTest, CeresDeductionAsksMissingCodesOnceAndStoresThem) {
    missingCodesInDeductionMode();
    ui->inputs = {QString("VLC"), QString("BLE"), QString("XMAIS")};
    EXPECT_TRUE(CeresExportBL(500, false));
    EXPECT_EQ(ui->prompts, QStringList({
                               "Indiquer le code facturation CONTRAT pour la formule VL 18. Si vous ne l'avez pas, cliquez sur Annuler.",
                               "Indiquer le code article facturation pour la matière première BLÉ. Si vous ne l'avez pas, cliquez sur Annuler.",
                               "Indiquer le code article facturation pour la céréale Maïs / l'article MAÏS. Si vous ne l'avez pas, cliquez sur Annuler.",
                           }));
    EXPECT_EQ(ui->inputTitles, QStringList({"Facturation", "Facturation", "Facturation"}));
    EXPECT_EQ(GetStringValue("SELECT codefacturecontrat FROM formule WHERE idformule = 5", ""), "VLC");
    EXPECT_EQ(GetStringValue("SELECT codefacture FROM mp WHERE idmp = 20", ""), "BLE");
    EXPECT_EQ(GetStringValue("SELECT codearticle FROM echange_compo WHERE idechangecompo = 1", ""), "XMAIS");
    const QString first = deduction("C", "BLE", 0, 5000) + deduction("C", "ECHMAIS", 0, 4500) + deduction("F", "VLC", 185, 9500) +
                          deduction("F", "UREE", 300, 500) + deduction("F", "CRAIE", 90, 200) + deduction("I", "XMAIS", 0, 4500);
    EXPECT_EQ(QString::fromLatin1(transferFile("ia/")), first);

    ui->prompts.clear();
    EXPECT_TRUE(CeresExportBL(500, true));
    EXPECT_TRUE(ui->prompts.isEmpty());
    EXPECT_EQ(QString::fromLatin1(transferFile("ia/")),
              first + deduction("C", "BLE", 0, 5000, true) + deduction("C", "ECHMAIS", 0, 4500, true) +
                  deduction("F", "VLC", 185, 9500, true) + deduction("F", "UREE", 300, 500, true) +
                  deduction("F", "CRAIE", 90, 200, true) + deduction("I", "XMAIS", 0, 4500, true));
    EXPECT_EQ(facture(500), "0");
}

// A code its column cannot hold (too long, a character the site cannot
// store, a tab or a line break) is refused at its box as information and
// asked again holding what was typed; the code typed then is stored. It
// used to go to the database as typed and fail the export there. The four
// boxes: the contract's formula, the raw material's, the cereal's article
// (Ceres, deduction mode) and the cereal's species (Projection).
TEST_P(InvoicingExportsTest, ACodeTheColumnCannotHoldIsAskedAgainAsTyped) {
    missingCodesInDeductionMode();
    const struct {
        const char* what;
        QString typed;
    } bad[] = {{"too long", QString(300, QLatin1Char('X'))},
               {"beyond Windows-1252", QString::fromUtf8("BL\u00C9 \u6F22")},
               {"a tab", QStringLiteral("BL\tE")},
               {"a line break", QStringLiteral("BL\nE")}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        KorvaneData::Execute("UPDATE formule SET codefacturecontrat = ''");
        KorvaneData::Execute("UPDATE mp SET codefacture = '' WHERE idmp = 20");
        KorvaneData::Execute("UPDATE echange_compo SET codearticle = ''");
        KorvaneData::Execute("UPDATE echange_mp SET codeespece = ''");
        KorvaneData::Execute("UPDATE bl SET facture = '0'");
        QFile::remove(partage() + "ia/RUDUSINE.TXT");
        QFile::remove(partage() + "RUDUSINE.TXT");
        ui->boxes.clear();
        ui->prompts.clear();
        ui->inputDefaults.clear();
        ui->inputs = {b.typed, QString("VLC"), b.typed, QString("BLE"), b.typed, QString("XMAIS")};
        EXPECT_TRUE(CeresExportBL(500, false));
        ASSERT_EQ(ui->prompts.size(), 6);
        ASSERT_EQ(ui->boxes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ui->prompts[2 * i + 1], ui->prompts[2 * i]);
            EXPECT_EQ(ui->inputDefaults[2 * i + 1], b.typed);
            EXPECT_EQ(ui->boxes[i].icon, KorvaneFunctions::MsgIcon::Information);
            EXPECT_TRUE(ui->boxes[i].text.contains(QString::fromUtf8("est refusée"))) << ui->boxes[i].text.toStdString();
        }
        EXPECT_EQ(GetStringValue("SELECT codefacturecontrat FROM formule WHERE idformule = 5", ""), "VLC");
        EXPECT_EQ(GetStringValue("SELECT codefacture FROM mp WHERE idmp = 20", ""), "BLE");
        EXPECT_EQ(GetStringValue("SELECT codearticle FROM echange_compo WHERE idechangecompo = 1", ""), "XMAIS");
        EXPECT_EQ(facture(500), "1");

        KorvaneData::Execute("UPDATE bl SET facture = '0'");
        ui->boxes.clear();
        ui->prompts.clear();
        ui->inputDefaults.clear();
        ui->inputs = {b.typed, QString("ESPMAIS")};
        EXPECT_EQ(ProjectionExportBL(500, false), "");
        ASSERT_EQ(ui->prompts.size(), 2);
        EXPECT_TRUE(ui->prompts[0].startsWith(QString::fromUtf8("Indiquer le code facturation pour l'espèce céréale Maïs")));
        EXPECT_EQ(ui->inputDefaults[1], b.typed);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_EQ(GetStringValue("SELECT codeespece FROM echange_mp WHERE idechangemp = 1", ""), "ESPMAIS");
    }
}

// Two formulas share a bagged line: the shares are whole percents of the
// quantity, and the bag size picks the bag or the big-bag code (up to
// LimiteSacBig inclusive). An unreadable limit fails before anything is written.
TEST_P(InvoicingExportsTest, CeresBaggedSharesTakeBagOrBigBagCodes) {
    site();
    for (auto [id, nom] : {std::pair{5, "VL 18"}, std::pair{6, "VL 22"}}) {
        insertRow("formule", {{"idformule", id}, {"nomformule", nom}, {"codefacture", QString("B%1").arg(id)},
                              {"codefacturesac", QString("S%1").arg(id)}, {"codefacturebig", QString("G%1").arg(id)}});
        insertRow("formule_compo", {{"idformulecompo", id * 10}, {"idformule", id}});
    }
    mp(20, "BLÉ", "BLE");
    insertRow("commande_produit", {{"idproduit", 300}, {"idcommande", 200}, {"nomproduit", "Mélange"}, {"quantitecommandee", 10000},
                                   {"quantitepesee", 0}, {"quantitesac", 500}, {"prixproduit", 210}});
    insertRow("commande_planning", {{"idplanning", 100}, {"idproduit", 300}});
    insertRow("commande_formule", {{"idproduit", 300}, {"idformulecompo", 50}, {"pourcentformule", 33.333}});
    insertRow("commande_formule", {{"idproduit", 300}, {"idformulecompo", 60}, {"pourcentformule", 66.667}});
    orderMP(300, 20, 100, 10000);
    setting("LimiteSacBig", "500");
    EXPECT_TRUE(CeresExportBL(500, false));
    EXPECT_EQ(QString::fromLatin1(transferFile()), standard("S5", 210, 3300) + standard("S6", 210, 6700));

    QFile::remove(partage() + "RUDUSINE.TXT");
    KorvaneData::Execute("UPDATE commande_produit SET quantitesac = 501");
    EXPECT_TRUE(CeresExportBL(500, false));
    EXPECT_EQ(QString::fromLatin1(transferFile()), standard("G5", 210, 3300) + standard("G6", 210, 6700));

    QFile::remove(partage() + "RUDUSINE.TXT");
    KorvaneData::Execute("UPDATE bl SET facture = '0'");
    setting("LimiteSacBig", "");
    KorvaneFunctions::TrapErrors = false;
    EXPECT_EQ(qvtest::ErrorOf([] { CeresExportBL(500, false); }), KorvaneFunctions::Err::TypeMismatch);
    KorvaneFunctions::TrapErrors = true;
    EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));
    EXPECT_EQ(facture(500), "0");
}

// A line of a single cereal drawn from the client's exchange goes under the
// exchange code; a client invoiced to another carries that client's number,
// though its lines are found by its own.
TEST_P(InvoicingExportsTest, CeresSingleCerealAndInvoicedClient) {
    site();
    mp(21, "MAÏS", "MAIS", "ECHMAIS");
    insertRow("commande_produit", {{"idproduit", 300}, {"idcommande", 200}, {"nomproduit", "Maïs"}, {"quantitecommandee", 8000},
                                   {"quantitepesee", 0}, {"quantitesac", 0}, {"prixproduit", 0}});
    insertRow("commande_planning", {{"idplanning", 100}, {"idproduit", 300}});
    orderMP(300, 21, 100, 8000, 0);
    maizeExchange(5000);
    insertRow("client", {{"idclient", 11}, {"noclient", "2077"}, {"nomclient", "Coopérative"}, {"idcommercial", 3},
                         {"itineraire", ""}, {"commentaire", ""}});
    insertRow("client_fact", {{"idclient", 10}, {"idclientfact", 11}});
    EXPECT_TRUE(CeresExportBL(500, false));
    QString line = standard("ECHMAIS", 0, 8000);
    line.replace(17, 7, "0002077");
    EXPECT_EQ(QString::fromLatin1(transferFile()), line);
}

// An empty formula code with a price of its own is not asked: the generic
// code stands in, and the result says so.
TEST_P(InvoicingExportsTest, CeresGenericCodeStandsInForAnEmptyCode) {
    site();
    formulaLine("");
    EXPECT_FALSE(CeresExportBL(500, false));
    EXPECT_TRUE(ui->prompts.isEmpty());
    EXPECT_TRUE(QString::fromLatin1(transferFile()).startsWith(standard("GEN", 185, 9500)));
    EXPECT_EQ(facture(500), "1");
}

// Refusals change nothing; a client invoiced to nobody is marked not to
// invoice; a note without priced line writes nothing and stays to invoice
// (Projection alike), as does a reversal of it.
TEST_P(InvoicingExportsTest, CeresRefusalsAndStates) {
    site();
    formulaLine();
    EXPECT_FALSE(CeresExportBL(999, false)) << "no such note";
    setting("CeresCodeGenerique", "");
    EXPECT_FALSE(CeresExportBL(500, false));
    setting("CeresCodeGenerique", "GEN");
    EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));
    EXPECT_EQ(facture(500), "0");

    // A representative without a two-digit code stops the deduction mode with a box.
    setting("CeresDeductionsMP", "1");
    KorvaneData::Execute("UPDATE commercial SET nomcommercial = 'Jean' WHERE idcommercial = 3");
    EXPECT_FALSE(CeresExportBL(500, false));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Le code du commercial Jean n'est pas précisé, vous devez l'indiquer pour facturer.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    setting("CeresDeductionsMP", "0");

    KorvaneData::Execute("UPDATE commande_produit SET prixproduit = NULL");
    EXPECT_TRUE(CeresExportBL(500, false));
    EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));
    EXPECT_EQ(facture(500), "0");
    KorvaneData::Execute("UPDATE bl SET facture = '1'");
    EXPECT_TRUE(CeresExportBL(500, true));
    EXPECT_EQ(facture(500), "1");
    KorvaneData::Execute("UPDATE bl SET facture = '0'");
    KorvaneData::Execute("UPDATE commercial SET nomcommercial = 'Jean 07' WHERE idcommercial = 3");
    setting("ProjectionCodeGenerique", "PGEN");
    EXPECT_EQ(ProjectionExportBL(500, false), "");
    EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));
    EXPECT_EQ(facture(500), "0");

    insertRow("client_fact", {{"idclient", 10}, {"idclientfact", QVariant()}});
    EXPECT_TRUE(CeresExportBL(500, false));
    EXPECT_EQ(facture(500), "2");
    EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));
}

// A folder that cannot be written: the error goes up and the note keeps its state.
TEST_P(InvoicingExportsTest, UnwritableFolderLeavesTheNoteToInvoice) {
    site();
    formulaLine();
    setting("CeresDossier", env.root() + "absent");
    KorvaneFunctions::TrapErrors = false;
    EXPECT_EQ(qvtest::ErrorOf([] { CeresExportBL(500, false); }), KorvaneFunctions::Err::PathNotFound);
    KorvaneFunctions::TrapErrors = true;
    EXPECT_EQ(facture(500), "0");
}

// A send cut between the file and the note's state (a crash, the power) left
// the lines in the file and the note to invoice. Sent again, the note is
// marked and its lines are not written twice; after a reversal it goes again.
TEST_P(InvoicingExportsTest, SendCutBeforeTheNoteWasMarkedIsNotWrittenTwice) {
    site();
    formulaLine();
    EXPECT_TRUE(CeresExportBL(500, false));
    const QByteArray once = transferFile();
    KorvaneData::Execute("UPDATE bl SET facture = '0' WHERE idbl = 500");  // the state the cut left
    EXPECT_TRUE(CeresExportBL(500, false));
    EXPECT_EQ(transferFile(), once);
    EXPECT_EQ(facture(500), "1");

    EXPECT_TRUE(CeresExportBL(500, true));
    EXPECT_TRUE(CeresExportBL(500, false));
    const QByteArray reversed = transferFile();
    EXPECT_EQ(reversed.size(), 3 * once.size());
    EXPECT_TRUE(reversed.startsWith(once) && reversed.endsWith(once));
    EXPECT_EQ(facture(500), "1");
}

// A send cut between the file and the note's mark leaves the note's records
// in the file and the note as it was; other notes go meanwhile. Sent again,
// the cut note's records are not written a second time, for each program and
// layout, sent or reversed; a note sent again after its reversal goes again.
TEST_P(InvoicingExportsTest, SendCutThenOtherNotesThenSentAgainWritesItOnce) {
    site();
    formulaLine();
    // Note 501 of the same client, on trip 101: one line of 3 000 kg at 200 €/t.
    insertRow("commande_produit", {{"idproduit", 301}, {"idcommande", 200}, {"nomproduit", "Porc"}, {"quantitecommandee", 3000},
                                   {"quantitesac", 0}, {"prixproduit", 200}});
    insertRow("commande_planning", {{"idplanning", 101}, {"idproduit", 301}});
    insertRow("bl", {{"idbl", 501}, {"idclient", 10}, {"idplanning", 101}, {"dateheurebl", "201910041015"}, {"facture", "0"}});
    const struct {
        const char* programme;
        const char* deduction;  // CeresDeductionsMP
        const char* sub;        // the transfer file's folder in the share
        bool ceres;
    } cases[] = {{"Ceres", "0", "", true}, {"Ceres, deduction", "1", "ia/", true}, {"Projection", "0", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programme);
        setting("CeresDeductionsMP", c.deduction);
        KorvaneData::Execute("UPDATE bl SET facture = '0'");
        QFile::remove(partage() + c.sub + "RUDUSINE.TXT");
        const auto send = [&](qint32 idbl, bool reversal) {
            if (c.ceres) EXPECT_TRUE(CeresExportBL(idbl, reversal));
            else EXPECT_EQ(ProjectionExportBL(idbl, reversal), "");
        };
        const auto added = [&](const QByteArray& before) {
            const QByteArray now = transferFile(c.sub);
            EXPECT_TRUE(now.startsWith(before));
            return now.mid(before.size());
        };
        const auto cut = [&](qint32 idbl, bool reversal) {
            qvtest::FailingStatement mark(kMarkStatement);
            EXPECT_NE(qvtest::ErrorOf([&] { send(idbl, reversal); }), 0);
        };

        cut(500, false);
        EXPECT_EQ(facture(500), "0");
        const QByteArray sent500 = transferFile(c.sub);
        ASSERT_FALSE(sent500.isEmpty());
        send(501, false);
        const QByteArray sent501 = added(sent500);
        ASSERT_FALSE(sent501.isEmpty());
        send(500, false);
        EXPECT_EQ(facture(500), "1");
        EXPECT_EQ(transferFile(c.sub), sent500 + sent501) << "note 500 went twice";

        cut(500, true);
        EXPECT_EQ(facture(500), "1");
        const QByteArray reversed500 = added(sent500 + sent501);
        ASSERT_FALSE(reversed500.isEmpty());
        send(501, true);
        const QByteArray reversed501 = added(sent500 + sent501 + reversed500);
        send(500, true);
        EXPECT_EQ(facture(500), "0");
        EXPECT_EQ(transferFile(c.sub), sent500 + sent501 + reversed500 + reversed501) << "the reversal went twice";

        send(500, false);
        EXPECT_EQ(transferFile(c.sub), sent500 + sent501 + reversed500 + reversed501 + sent500);
    }

    // Ceres and Projection share the folder: the note goes to each of them.
    setting("CeresDeductionsMP", "0");
    setting("CeresActive", "1");
    setting("ProjectionActive", "1");
    QByteArray each;
    for (bool ceres : {true, false}) {
        QFile::remove(partage() + "RUDUSINE.TXT");
        KorvaneData::Execute("UPDATE bl SET facture = '0'");
        if (ceres) CeresExportBL(500, false);
        else ProjectionExportBL(500, false);
        each += transferFile();
    }
    QFile::remove(partage() + "RUDUSINE.TXT");
    KorvaneData::Execute("UPDATE bl SET facture = '0'");
    const ExportBLResult r = ExportBLFacturation(500, false);
    EXPECT_TRUE(r.ceres);
    EXPECT_EQ(r.projection, "");
    EXPECT_EQ(transferFile(), each);
}

// A send cut between its lines and the note's mark, whose transfer file the
// accounting program then took away: sent again, the note is recognised as
// sent and marked, and nothing goes to the new file, for each program and
// layout, sent or reversed.
TEST_P(InvoicingExportsTest, SendCutThenFileTakenIsNotSentAgain) {
    site();
    formulaLine();
    const struct {
        const char* programme;
        const char* deduction;  // CeresDeductionsMP
        const char* sub;        // the transfer file's folder in the share
        bool ceres;
    } cases[] = {{"Ceres", "0", "", true}, {"Ceres, deduction", "1", "ia/", true}, {"Projection", "0", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programme);
        setting("CeresDeductionsMP", c.deduction);
        const auto send = [&](bool reversal) {
            if (c.ceres) EXPECT_TRUE(CeresExportBL(500, reversal));
            else EXPECT_EQ(ProjectionExportBL(500, reversal), "");
        };
        for (const bool reversal : {false, true}) {
            SCOPED_TRACE(reversal ? "reversed" : "sent");
            const QString before = facture(500);
            {
                qvtest::FailingStatement mark(kMarkStatement);
                EXPECT_NE(qvtest::ErrorOf([&] { send(reversal); }), 0);
            }
            EXPECT_EQ(facture(500), before);
            ASSERT_FALSE(transferFile(c.sub).isEmpty());
            ASSERT_TRUE(QFile::remove(partage() + c.sub + "RUDUSINE.TXT"));  // taken by the accounting program
            send(reversal);
            EXPECT_FALSE(QFile::exists(partage() + c.sub + "RUDUSINE.TXT")) << "the note went twice";
            EXPECT_EQ(facture(500), reversal ? "0" : "1");
        }
        // Sent again after its reversal, it goes again.
        send(false);
        EXPECT_FALSE(transferFile(c.sub).isEmpty());
        QFile::remove(partage() + c.sub + "RUDUSINE.TXT");
        send(true);
    }
}

// A send cut after it was recorded but before its lines went out leaves the
// file as it was: sent again, the lines go.
TEST_P(InvoicingExportsTest, SendCutBeforeItsLinesWentGoesWhenSentAgain) {
    site();
    formulaLine();
    EXPECT_TRUE(CeresExportBL(500, false));
    const QByteArray sent = transferFile();
    EXPECT_TRUE(CeresExportBL(500, true));
    const QByteArray reversed = transferFile().mid(sent.size());
    // The reversal recorded, then cut before its lines went.
    qvtest::TempEnv::writeFile(partage() + "RUDUSINE.TXT", sent);
    KorvaneData::Execute("UPDATE envoi_facturation SET etat = 'E'");
    KorvaneData::Execute("UPDATE bl SET facture = '1'");
    EXPECT_TRUE(CeresExportBL(500, true));
    EXPECT_EQ(transferFile(), sent + reversed);
    EXPECT_EQ(facture(500), "0");
}

// A note sent again in the same direction, its lines still in the file, is
// not written again: its log says so rather than listing them as written.
TEST_P(InvoicingExportsTest, SendNotWrittenIsLoggedAsNotWritten) {
    site();
    formulaLine();
    const auto logOf = [this](const QString& name) { return QString::fromUtf8(qvtest::TempEnv::readFile(env.data() + name + ".log")); };
    for (const bool ceres : {true, false}) {
        SCOPED_TRACE(ceres ? "Ceres" : "Projection");
        const QString name = ceres ? "Ceres" : "Projection";
        QFile::remove(partage() + "RUDUSINE.TXT");
        KorvaneData::Execute("UPDATE bl SET facture = '0'");
        const auto send = [&] {
            if (ceres) EXPECT_TRUE(CeresExportBL(500, false));
            else EXPECT_EQ(ProjectionExportBL(500, false), "");
        };
        send();
        const QByteArray once = transferFile();
        const QStringList written = logOf(name).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_FALSE(written.isEmpty());
        send();
        EXPECT_EQ(transferFile(), once);
        const QStringList all = logOf(name).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(all.size(), 2 * written.size());
        for (qsizetype i = 0; i < written.size(); ++i) {
            const QString record = written[i].mid(written[i].indexOf("] ") + 2);
            EXPECT_TRUE(all[written.size() + i].endsWith("] Non écrit (déjà envoyé) : " + record)) << all[written.size() + i].toStdString();
        }
        QFile::remove(env.data() + name + ".log");
    }
}

// A Projection line of note 500, line 300, client 1042, representative 07 (or
// the second one), payment by "P" at 30 days.
QString projection(int depot, int commande, const QString& kind, const QString& code, int prix, int kg,
                   const QString& rep = "07") {
    return ZeroFill(QString::number(depot), 2) + "0000500" + (commande ? ZeroFill(QString::number(commande), 7) : QString()) +
           "0000300" "20191003" "0001042" + kind + BlankFill(code, 15) + ZeroFill(QString::number(prix * 100), 7) + "0" +
           ZeroFill(QString::number(kg), 9) + "T " + rep + "P" "30" "\r\n";
}

// With the order number, an order whose other line is on no note of the
// client is refused whole: nothing written, the note unchanged. Once that
// line is delivered the note goes, its lines carrying the order number.
TEST_P(InvoicingExportsTest, ProjectionRefusesAnOrderNotWhollyDelivered) {
    site();
    formulaLine();
    maizeExchange(4500);
    setting("ProjectionNumCommande", "1");
    insertRow("commande_produit", {{"idproduit", 301}, {"idcommande", 200}, {"nomproduit", "Porc"}, {"quantitecommandee", 3000},
                                   {"quantitesac", 0}, {"prixproduit", 200}});
    EXPECT_EQ(ProjectionExportBL(500, false),
              "Pas d'envoi du BL pour facturation car au moins un produit de la commande n'est pas dans un BL.");
    EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));
    EXPECT_EQ(facture(500), "0");

    insertRow("commande_planning", {{"idplanning", 101}, {"idproduit", 301}});
    insertRow("bl", {{"idbl", 501}, {"idclient", 10}, {"idplanning", 101}, {"dateheurebl", "201910041015"}});
    // The species code lists two articles: the user picks one, and it is not stored.
    ui->dialogs.push_back([](QDialog& d) {
        auto* box = qobject_cast<FrmInputComboBox*>(&d);
        ASSERT_NE(box, nullptr);
        box->CmbList->setCurrentText("MAIS2");
        box->BtnOK_Click();
    });
    KorvaneData::Execute("UPDATE echange_mp SET codeespece = 'MAIS1;MAIS2'");
    EXPECT_EQ(ProjectionExportBL(500, false), "");
    // The formula line is not split; the second line's price is the order line's.
    EXPECT_EQ(QString::fromLatin1(transferFile()),
              projection(5, 200, "F", "VL18", 185, 10000) + projection(5, 200, "F", "CRAIE", 90, 200) +
                  projection(5, 200, "I", "MAIS2", 0, 4500));
    EXPECT_EQ(GetStringValue("SELECT codeespece FROM echange_mp", ""), "MAIS1;MAIS2");
    EXPECT_EQ(facture(500), "1");
}

// The messages of the refusals, and the second representative's code.
TEST_P(InvoicingExportsTest, ProjectionMessagesAndSecondRepresentative) {
    site();
    insertRow("commercial", {{"idcommercial", 5}, {"nomcommercial", "Paul"}});
    insertRow("commande_produit", {{"idproduit", 300}, {"idcommande", 200}, {"nomproduit", "Vrac"}, {"quantitecommandee", 8000},
                                   {"quantitepesee", 0}, {"quantitesac", 0}, {"prixproduit", "150.25"}, {"iddepot", 123}});
    insertRow("commande_planning", {{"idplanning", 100}, {"idproduit", 300}});
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    } refusals[] = {
        {"ProjectionDossier", "", "Le dossier de transmission n'est pas défini."},
        {"ProjectionCodeGenerique", "", "Le code générique n'est pas défini."},
    };
    for (const Case& c : refusals) {
        const QString before = KorvaneData::GetBaseOption(c.key, "");
        setting(c.key, c.value);
        EXPECT_EQ(ProjectionExportBL(500, false), c.message);
        setting(c.key, before);
    }
    EXPECT_EQ(ProjectionExportBL(999, false), "Ce bon de livraison n'existe pas.");
    // A second representative without a code refuses, though the first has one.
    KorvaneData::Execute("UPDATE client SET idcommercial2 = 5");
    EXPECT_EQ(ProjectionExportBL(500, false),
              "Le code du commercial Paul n'est pas précisé, vous devez l'indiquer pour facturer.");
    EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));
    EXPECT_TRUE(ui->boxes.isEmpty());

    KorvaneData::Execute("UPDATE client SET idcommercial2 = 4, modepaiement = 'X', echeancepaiement = NULL");
    EXPECT_EQ(ProjectionExportBL(500, true), "");
    EXPECT_EQ(QString::fromLatin1(transferFile()),
              "23" "0000500" "0000300" "20191003" "0001042" "F" "PGEN           " "0015025" "-" "000008000" "T " "12" " " "00" "\r\n");
    EXPECT_EQ(facture(500), "0");
}

// The deletion of a note sends it again to each active program, Ceres first;
// an inactive program gets nothing.
TEST_P(InvoicingExportsTest, ReversalGoesToEachActiveProgram) {
    site();
    insertRow("commande_produit", {{"idproduit", 300}, {"idcommande", 200}, {"nomproduit", "Vrac"}, {"quantitecommandee", 8000},
                                   {"quantitepesee", 0}, {"quantitesac", 0}, {"prixproduit", 150}, {"iddepot", 5}});
    insertRow("commande_planning", {{"idplanning", 100}, {"idproduit", 300}});
    QDir().mkpath(partage() + "projection");
    setting("ProjectionDossier", partage() + "projection");
    setting("CeresActive", "0");
    setting("ProjectionActive", "0");
    ExportBLResult r = ExportBLFacturation(500, true);
    EXPECT_TRUE(r.ceres);
    EXPECT_FALSE(QFile::exists(partage() + "RUDUSINE.TXT"));

    setting("CeresActive", "1");
    setting("ProjectionActive", "1");
    KorvaneData::Execute("UPDATE bl SET facture = '1'");
    r = ExportBLFacturation(500, true);
    EXPECT_TRUE(r.ceres);
    EXPECT_EQ(r.projection, "");
    EXPECT_EQ(QString::fromLatin1(transferFile()), standard("GEN", 0, 8000, true));
    EXPECT_EQ(QString::fromLatin1(transferFile("projection/")),
              "05" "0000500" "0000300" "20191003" "0001042" "F" "PGEN           " "0015000" "-" "000008000" "T " "07" "P" "30" "\r\n");
    EXPECT_EQ(facture(500), "0");
}

QV_DB_TEST_SUITE(InvoicingExportsTest);

// Two workstations on a server: while one sends a note, the other changes
// what the note's records are made of.
class InvoicingSnapshotTest : public qvtest::ExchangesTest {
protected:
    // The input boxes as the fake answers them, `meanwhile` run first: the
    // other workstation's work while this one waits on its user.
    struct MeanwhileUi : qvtest::FakeUi {
        std::function<void()> meanwhile;
        std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& def) override {
            if (auto work = std::exchange(meanwhile, {})) work();
            return FakeUi::inputBox(prompt, title, def);
        }
    };

    // Two lines of formula VL 18 under contract 60 at 100 €/t, whose
    // contract code is asked at the first line.
    void twoContractLines() {
        site();
        formulaLine("VL18");
        insertRow("commande_produit", {{"idproduit", 301}, {"idcommande", 200}, {"nomproduit", "VL 18"}, {"quantitecommandee", 5000},
                                       {"quantitepesee", 5000}, {"quantitesac", 0}, {"prixproduit", 185}, {"iddepot", 5}});
        insertRow("commande_planning", {{"idplanning", 100}, {"idproduit", 301}});
        insertRow("commande_formule", {{"idproduit", 301}, {"idformulecompo", 50}, {"pourcentformule", 100}});
        orderMP(301, 20, 100, 5000);
        insertRow("contrat_client", {{"idcontrat", 60}, {"idclient", 10}, {"idformule", 5}, {"prixcontrat", 100},
                                     {"commentairecontrat", ""}});
        insertRow("contrat_op", {{"idcontrat", 60}, {"idproduit", 300}, {"quantiteop", 10000}});
        insertRow("contrat_op", {{"idcontrat", 60}, {"idproduit", 301}, {"quantiteop", 5000}});
    }

    // The other workstation's change, committed on its own connection.
    void otherWorkstation(const QString& sql) {
        QSqlQuery q(secondConnection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
};

// The contract's price changed by another workstation while the note is
// being sent: every record of the contract code carries one price, the one
// the send started from (before, the price was read again for each line: 100
// on the first line's records, 200 on the second's).
TEST_P(InvoicingSnapshotTest, AContractPriceChangedDuringTheSendIsReadOnce) {
    const struct {
        const char* programme;
        const char* sub;
        int codeAt, priceAt;  // the article code and the price in a record
    } cases[] = {{"Ceres", "", 24, 39}, {"Projection", "projection/", 32, 47}};
    QDir().mkpath(partage() + "projection");
    setting("ProjectionDossier", partage() + "projection");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programme);
        const bool ceres = QByteArray(c.programme) == "Ceres";
        if (ceres) twoContractLines();
        KorvaneData::Execute("UPDATE contrat_client SET prixcontrat = 100 WHERE idcontrat = 60");
        KorvaneData::Execute("UPDATE formule SET codefacturecontrat = '' WHERE idformule = 5");
        auto* fake = new MeanwhileUi;
        fake->inputs = {QString("VLC")};
        fake->meanwhile = [this] { otherWorkstation("UPDATE contrat_client SET prixcontrat = 200 WHERE idcontrat = 60"); };
        std::unique_ptr<KorvaneFunctions::UiServices> previous = KorvaneFunctions::SetUi(std::unique_ptr<KorvaneFunctions::UiServices>(fake));
        if (ceres) EXPECT_TRUE(CeresExportBL(500, false));
        else EXPECT_EQ(ProjectionExportBL(500, false), "");
        EXPECT_EQ(fake->prompts.size(), 1) << fake->prompts.join('\n').toStdString();
        KorvaneFunctions::SetUi(std::move(previous));
        QStringList prices;
        for (const QString& record : QString::fromLatin1(transferFile(c.sub)).split("\r\n", Qt::SkipEmptyParts))
            if (record.mid(c.codeAt, 15).trimmed() == "VLC") prices << record.mid(c.priceAt, 7);
        EXPECT_EQ(prices.size(), 2) << transferFile(c.sub).toStdString();
        EXPECT_EQ(prices.join(' '), "0010000 0010000") << transferFile(c.sub).toStdString();
        KorvaneData::Execute("UPDATE bl SET facture = '0' WHERE idbl = 500");
    }
}

QV_SERVER_TEST_SUITE(InvoicingSnapshotTest);

// The board sends a note inside its own save, which a cut ends before its
// commit, after the file got the note's records; the accounting program
// takes the file, or not yet; the board sends the note again: its records do
// not go a second time (before, the send's record was rolled back with the
// board's save, and nothing told that the note had gone; on SQLite, whose one
// writer is the board's save, until the send was also journaled apart). Then
// reversed and sent again, it goes each time.
class InvoicingBoardTest : public qvtest::ExchangesTest {};

TEST_P(InvoicingBoardTest, ASendCutInsideTheBoardsSaveDoesNotGoTwice) {
    site();
    formulaLine();
    QDir().mkpath(partage() + "projection");
    setting("ProjectionDossier", partage() + "projection");
    const struct {
        const char* programme;
        const char* sub;
        bool taken;  // the accounting program took the file after the cut
    } cases[] = {{"Ceres", "", true}, {"Projection", "projection/", true}, {"Ceres", "", false}, {"Projection", "projection/", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.programme) + (c.taken ? ", file taken" : ", file kept"));
        const bool ceres = QByteArray(c.programme) == "Ceres";
        const auto send = [ceres](bool reversal) {
            return [ceres, reversal] {
                if (ceres) EXPECT_TRUE(CeresExportBL(500, reversal));
                else EXPECT_EQ(ProjectionExportBL(500, reversal), "");
            };
        };
        const QString file = partage() + c.sub + "RUDUSINE.TXT";
        QFile::remove(file);
        KorvaneData::Execute("UPDATE bl SET facture = '0' WHERE idbl = 500");
        const int code = qvtest::ErrorOf([&] {
            Planning::FacturerBL(500, [&] {
                send(false)();
                KorvaneData::BeforeNextCommit([] { KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, "Coupure avant la fin"); });
            });
        });
        EXPECT_NE(code, 0);
        EXPECT_EQ(facture(500), "0");
        const QByteArray once = qvtest::TempEnv::readFile(file);
        ASSERT_FALSE(once.isEmpty());
        if (c.taken) {
            ASSERT_TRUE(QFile::remove(file));
        }

        EXPECT_TRUE(Planning::FacturerBL(500, send(false)));
        if (c.taken) {
            EXPECT_FALSE(QFile::exists(file)) << "the note went twice";
        } else {
            EXPECT_EQ(qvtest::TempEnv::readFile(file), once) << "the note went twice";
        }
        EXPECT_EQ(facture(500), "1");

        // Nothing lost afterwards: the reversal and the next send go.
        QFile::remove(file);
        send(true)();
        EXPECT_FALSE(qvtest::TempEnv::readFile(file).isEmpty()) << "the reversal was lost";
        EXPECT_EQ(facture(500), "0");
        QFile::remove(file);
        EXPECT_TRUE(Planning::FacturerBL(500, send(false)));
        EXPECT_FALSE(qvtest::TempEnv::readFile(file).isEmpty()) << "the send after the reversal was lost";
        send(true)();
    }
}

QV_DB_TEST_SUITE(InvoicingBoardTest);


}  // namespace
