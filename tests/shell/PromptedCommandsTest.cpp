// The commands that ask first (numbers, files, periods) and the list prints
// whose criteria need no database, on the real input boxes with scripted
// answers; what they reach is recorded by the command fakes.
#include "FixedClock.h"
#include "CommandFakes.h"
#include "ErrorOf.h"
#include "FakeUi.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "shell/CtlDate.h"
#include "shell/Commands.h"
#include "shell/ListPrintCommands.h"
#include "base/Platform.h"
#include "shell/PromptedCommands.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

std::string joined(const QStringList& list) { return list.join(" | ").toStdString(); }

using qvtest::FixedClock;

class PromptedCommandsTest : public ::testing::Test {
protected:
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    qvtest::ScopedCommandFakes fakes;

    PromptedCommandsTest() {
        KorvaneFunctions::DecimalSeparator = ",";
        qvtest::FakeForm::modifAnswer = true;
        qvtest::FakeForm::importAnswer = true;
        qvtest::FakeForm::closeInModif = false;
    }
    ~PromptedCommandsTest() override {
        m_clock.restore();
        qvtest::FakeForm::modifAnswer = true;
        qvtest::FakeForm::importAnswer = true;
        qvtest::FakeForm::closeInModif = false;
    }
    void setNow(const QDateTime& t) {
        m_clock.set(std::make_unique<FixedClock>(t));
    }
    // The fake windows still there once the pending deletions ran.
    int windowsLeft() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(fakes.forms().size());
    }

private:
    qvtest::ScopedClock m_clock;
};

// Every number prompt: its title and question, and what a refused answer
// gives (a beep, or nothing for the order line and the batch list).
TEST_F(PromptedCommandsTest, RefusedNumbersBeepOrStaySilent) {
    const struct {
        const char* word;
        const char* title;
        const char* prompt;
        int beeps;
    } cases[] = {
        {"imprimerbonlivraison", "Impression bon de livraison", "Numéro de livraison :", 1},
        {"apercubonlivraison", "Aperçu bon de livraison", "Numéro de livraison :", 1},
        {"imprimerbonfabrication", "Impression bon de fabrication", "Numéro de fabrication :", 1},
        {"apercubonfabrication", "Aperçu bon de fabrication", "Numéro de fabrication :", 1},
        {"imprimerplanninglivraison", "Impression planning de livraison", "Numéro de planning :", 1},
        {"apercuplanning", "Aperçu planning de livraison", "Numéro de livraison :", 1},
        {"modifplanning", "Modifier planning", "Numéro de planning :", 1},
        {"modiffab", "Modification de fabrication", "Entrez le numéro de fabrication :", 1},
        {"modifcommande", "Modification de commande", "Entrez le numéro de commande :", 1},
        {"modifproduit", "Modification de produit", "Entrez le numéro de produit :", 0},
        {"modiffabs", "Modification de fabrications", "Entrez les numéros de fabrication séparés par des virgules :", 0},
    };
    for (const auto& c : cases)
        for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  ")}) {
            ui->beeps = 0;
            ui->prompts.clear();
            ui->inputTitles.clear();
            ui->inputs.push_back(answer);
            KorvaneMain::Exec(c.word);
            EXPECT_EQ(ui->inputTitles, QStringList({QString::fromUtf8(c.title)})) << c.word;
            EXPECT_EQ(ui->prompts, QStringList({QString::fromUtf8(c.prompt)})) << c.word;
            EXPECT_EQ(ui->beeps, c.beeps) << c.word << " " << answer.value_or("<annulé>").toStdString();
        }
    EXPECT_TRUE(fakes.events().isEmpty()) << joined(fakes.events());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// What is no record number (a fraction, hexadecimal, an overflow, a sign,
// other scripts' figures) opened record 2 for "1,5", 16 for "&H10", or was an
// error: now refused with the field and what it takes, and asked again
// holding what was typed, whichever prompt asked.
TEST_F(PromptedCommandsTest, RefusedNumbersAreSaidAndAskedAgainAsTyped) {
    const struct {
        const char* word;
        const char* field;
    } prompts[] = {
        {"apercubonlivraison", "« Numéro de livraison »"},
        {"modifplanning", "« Numéro de planning »"},
        {"modiffab", "« Numéro de fabrication »"},
        {"modifcommande", "« Numéro de commande »"},
        {"modifproduit", "« Numéro de produit »"},
    };
    const char* refused[] = {"1,5", "100,01", "&H10", "0x10", "2147483648", "3000000000", "0", "-3", ",", "abc", "NaN", "12kg",
                             "\u0661\u0662", "\uFF11\uFF12"};
    for (const auto& p : prompts)
        for (const char* typed : refused) {
            const QString text = QString::fromUtf8(typed);
            SCOPED_TRACE(std::string(p.word) + " " + typed);
            ui->boxes.clear();
            ui->prompts.clear();
            ui->inputDefaults.clear();
            fakes.events().clear();
            ui->inputs.push_back(text);
            ui->inputs.push_back(std::nullopt);  // then cancelled
            EXPECT_EQ(qvtest::ErrorOf([&] { KorvaneMain::Exec(p.word); }), 0);
            ASSERT_EQ(ui->boxes.size(), 1);
            EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
            EXPECT_TRUE(ui->boxes[0].text.contains(QString::fromUtf8(p.field))) << ui->boxes[0].text.toStdString();
            EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("accepte un numéro entier de 1 à"))) << ui->boxes[0].text.toStdString();
            ASSERT_EQ(ui->prompts.size(), 2);
            EXPECT_EQ(ui->inputDefaults.value(1), text);
            EXPECT_TRUE(fakes.events().isEmpty()) << joined(fakes.events());
        }
}

// A record number is read as the clerk types it: blanks around, a group
// separator of any kind of space; mended after a refusal, it is taken.
TEST_F(PromptedCommandsTest, NumbersAreReadAsWholeNumbers) {
    const struct {
        const char* answer;
        const char* event;
    } cases[] = {
        {"12", "call:ImprimerBonFabrication(12,P,false)"},
        {" 7 ", "call:ImprimerBonFabrication(7,P,false)"},
        {"+8", "call:ImprimerBonFabrication(8,P,false)"},
        {"12,0", "call:ImprimerBonFabrication(12,P,false)"},
        {"1 000", "call:ImprimerBonFabrication(1000,P,false)"},
        {"1\u00A0000", "call:ImprimerBonFabrication(1000,P,false)"},
        {"2147483647", "call:ImprimerBonFabrication(2147483647,P,false)"},
    };
    for (const auto& c : cases) {
        fakes.events().clear();
        ui->inputs.push_back(QString::fromUtf8(c.answer));
        KorvaneMain::Exec("bonfabrication");
        EXPECT_EQ(joined(fakes.events()), c.event) << c.answer;
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    fakes.events().clear();
    ui->inputs.push_back(QStringLiteral("13,5"));
    ui->inputs.push_back(QStringLiteral("13"));
    KorvaneMain::Exec("bonfabrication");
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(joined(fakes.events()), "call:ImprimerBonFabrication(13,P,false)");
}

// Several batches at once: one window per number. A piece that is no
// number was skipped without a word: now nothing is opened, the piece is
// named, and the list is asked again as typed.
TEST_F(PromptedCommandsTest, SeveralBatchesAtOnce) {
    ui->inputs.push_back(QStringLiteral("12, 13 ,14,x"));
    ui->inputs.push_back(QStringLiteral("12, 13 ,14"));
    KorvaneMain::Exec("modiffabs");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("« x »"))) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(ui->inputDefaults.value(1), QStringLiteral("12, 13 ,14,x"));
    EXPECT_EQ(joined(fakes.events()),
              "load:FrmFabrication | FrmFabrication.Modif(12) | show:FrmFabrication | "
              "load:FrmFabrication | FrmFabrication.Modif(13) | show:FrmFabrication | "
              "load:FrmFabrication | FrmFabrication.Modif(14) | show:FrmFabrication");
    EXPECT_EQ(windowsLeft(), 3);
    EXPECT_EQ(ui->beeps, 0);
}

// A trip the editor refuses leaves no window; an editor that closes itself
// while loading is not brought back empty.
TEST_F(PromptedCommandsTest, RefusedTripsLeaveNoWindow) {
    qvtest::FakeForm::modifAnswer = false;
    ui->inputs.push_back(QStringLiteral("99"));
    KorvaneMain::Exec("modifplanning");
    KorvaneMain::ModifPlanning(98);
    EXPECT_EQ(joined(fakes.events()), "load:FrmPlanning | FrmPlanning.Modif(99) | load:FrmPlanning | FrmPlanning.Modif(98)");
    EXPECT_EQ(windowsLeft(), 0);

    fakes.events().clear();
    qvtest::FakeForm::modifAnswer = true;
    qvtest::FakeForm::closeInModif = true;
    KorvaneMain::ModifPlanning(97);
    KorvaneMain::ModifFabrication(96);
    EXPECT_EQ(joined(fakes.events()), "load:FrmPlanning | FrmPlanning.Modif(97) | load:FrmFabrication | FrmFabrication.Modif(96)");
    EXPECT_EQ(windowsLeft(), 0);

    // The same for an account whose number the user did not give.
    fakes.events().clear();
    KorvaneMain::Exec("modifcontrat");
    EXPECT_EQ(joined(fakes.events()), "load:FrmContrat | FrmContrat.BtnModifier_Click");
    EXPECT_EQ(windowsLeft(), 0);

    fakes.events().clear();
    qvtest::FakeForm::closeInModif = false;
    KorvaneMain::ModifPlanning(95);
    EXPECT_EQ(joined(fakes.events()), "load:FrmPlanning | FrmPlanning.Modif(95) | show:FrmPlanning");
    EXPECT_EQ(windowsLeft(), 1);
    EXPECT_EQ(ui->beeps, 0);
}

// The delivery-note dialog gets its mode before the note.
TEST_F(PromptedCommandsTest, DeliveryNoteDialogGetsItsModeFirst) {
    KorvaneMain::ImprimerBonLivraison(41, "A");
    KorvaneMain::ImprimerBonLivraison(42, "P");
    EXPECT_EQ(joined(fakes.events()), "load:FrmImprimerBL | FrmImprimerBL.ChargerBL(41) mode=A | FrmImprimerBL.ChargerBL(42) mode=P");
}

// Formula files: a cancelled dialog does nothing; a file the import refuses
// unloads the window unseen; the price workbook's dialog cancelled shows nothing.
TEST_F(PromptedCommandsTest, FormulaFiles) {
    KorvaneMain::Exec("importformules");
    ASSERT_EQ(ui->fileRequests.size(), 1);
    EXPECT_EQ(ui->fileRequests[0].title, "Sélectionnez un fichier de formules");
    EXPECT_EQ(ui->fileRequests[0].filter, "Tous les fichiers (*.*)");
    EXPECT_TRUE(fakes.events().isEmpty());

    qvtest::FakeForm::importAnswer = false;
    ui->openFiles.push_back("/f/autre.csv");
    KorvaneMain::Exec("importformules");
    EXPECT_EQ(joined(fakes.events()), "load:FrmFormuleImport | FrmFormuleImport.Import(/f/autre.csv)");
    EXPECT_EQ(windowsLeft(), 0);

    fakes.events().clear();
    ui->fileRequests.clear();
    ui->openFiles.push_back("/f/a.txt");
    KorvaneMain::Exec("tarifformules");
    ASSERT_EQ(ui->fileRequests.size(), 2);
    EXPECT_EQ(ui->fileRequests[1].title, "Sélectionnez le fichier de tarification");
    EXPECT_EQ(ui->fileRequests[1].filter, "Fichiers Excel (*.xls, *.xlsm) (*.xls *.xlsm)");
    EXPECT_EQ(joined(fakes.events()), "load:FrmFormuleImportTarif");
    EXPECT_EQ(windowsLeft(), 0);
    EXPECT_EQ(ui->beeps, 0);
}

// Lists with no criteria: their titles carry the time of the print.
TEST_F(PromptedCommandsTest, FixedListsTitlesAndQueries) {
    setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 37, 12)));
    for (const char* word : {"imprimerproduitssansplanning", "aperculisteproduitssansbl", "apercuformules", "imprimerbonis"})
        KorvaneMain::Exec(word);
    ASSERT_EQ(fakes.jobs().size(), 4);
    const auto& j = fakes.jobs();
    EXPECT_EQ(j[0].mode, "P");
    EXPECT_EQ(j[0].title, "Liste des produits non planifiés [ 05/03/2024 14:37 ]");
    EXPECT_EQ(j[0].sql, "SELECT idproduit, idclient, datesouhaitee, nomproduit, quantitepesee, quantitecommandee "
                        "FROM commande_produit NATURAL LEFT JOIN commande WHERE commande_produit.statutproduit = '0' "
                        "ORDER BY commande.datesouhaitee, commande.idclient;");
    EXPECT_EQ(j[1].mode, "A");
    EXPECT_EQ(j[1].title, "Liste des produits sans BL [ 05/03/2024 14:37 ]");
    EXPECT_TRUE(j[1].sql.contains("commande_produit.statutproduit < '2'"));
    EXPECT_EQ(j[2].title, "Liste des formules [ 05/03/2024 14:37 ]");
    EXPECT_EQ(j[2].sql, "SELECT * FROM formule WHERE afficher = '1' ORDER BY nomformule;");
    // The bonus list is always a preview, in one section.
    EXPECT_EQ(j[3].mode, "A");
    EXPECT_EQ(j[3].kind, "boni");
    EXPECT_FALSE(j[3].byRepresentative);
    EXPECT_EQ(j[3].title, "Liste des bonis non terminés [ 05/03/2024 14:37 ]");
    for (const auto& job : j) EXPECT_TRUE(job.params.isEmpty());
}

// Lists over a period: cancelled, a beep; dates the wrong way round, a beep
// and a box; one day, the lines of that day (the day after is the bound).
TEST_F(PromptedCommandsTest, PeriodLists) {
    setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    auto period = [&](QDate d1, QDate d2) {
        ui->dialogs.push_back([=](QDialog& d) {
            d.findChild<KorvaneMain::CtlDate*>("Date1")->setDate(d1);
            d.findChild<KorvaneMain::CtlDate*>("Date2")->setDate(d2);
            d.findChild<QPushButton*>("BtnOK")->click();
        });
    };
    KorvaneMain::Exec("imprimerproduits");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(ui->dialogTitles, QStringList({"Impression des produits commandés"}));

    period(QDate(2024, 3, 6), QDate(2024, 3, 5));
    KorvaneMain::Exec("aperculistefabrications");
    EXPECT_EQ(ui->beeps, 2);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "La deuxième date est inférieure à la première !");
    EXPECT_TRUE(fakes.jobs().isEmpty());

    period(QDate(2024, 3, 5), QDate(2024, 3, 5));
    KorvaneMain::Exec("imprimerlisteproduits");
    period(QDate(2024, 2, 28), QDate(2024, 2, 29));
    KorvaneMain::Exec("imprimerfabrications");
    ASSERT_EQ(fakes.jobs().size(), 2);
    const auto& lines = fakes.jobs()[0];
    EXPECT_EQ(lines.mode, "A");
    EXPECT_EQ(lines.title, "Produits commandés entre le 05/03/2024 et le 05/03/2024");
    EXPECT_EQ(lines.sql, "SELECT idproduit, idclient, datesouhaitee, nomproduit, quantitepesee, quantitecommandee "
                         "FROM commande_produit NATURAL LEFT JOIN commande WHERE datesouhaitee >= ? AND "
                         "datesouhaitee < ? ORDER BY commande.datesouhaitee, commande.idclient;");
    EXPECT_EQ(lines.params, QVariantList({"202403050000", "202403060000"}));
    const auto& batches = fakes.jobs()[1];
    EXPECT_EQ(batches.title, "Fabrications entre le 28/02/2024 et le 29/02/2024");
    EXPECT_EQ(batches.params, QVariantList({"202402280000", "202403010000"}));
    EXPECT_EQ(ui->dialogTitles.last(), "Impression des fabrications");
}

// The order statistics by command text: exactly the word, whole numbers
// joined by "," and a file; anything else ends the command without a word,
// and nothing of the text reaches a query.
TEST_F(PromptedCommandsTest, OrderStatisticsByCommandText) {
    setNow(QDateTime(QDate(2024, 7, 31), QTime(8, 0)));
    KorvaneMain::AppExec("ImprimerStatsCommandes 12,15 /srv/stats/juillet.xls");
    ASSERT_EQ(fakes.statsJobs().size(), 1);
    const KorvaneMain::OrderStatsJob& job = fakes.statsJobs()[0];
    EXPECT_EQ(job.mode, "P");
    EXPECT_EQ(job.firstMonth, "202402");  // 31 July minus five months: the end of February
    EXPECT_EQ(job.lastMonth, "202407");
    EXPECT_FALSE(job.allRepresentatives);
    EXPECT_TRUE(job.detailed);
    EXPECT_EQ(job.representativeIds, QList<qint32>({12, 15}));
    EXPECT_EQ(job.outputFile, "/srv/stats/juillet.xls");

    for (const char* text : {"imprimerstatscommandes 12", "imprimerstatscommandes 12 f x", "imprimerstatscommandes  12 f",
                             "imprimerstatscommandes 12  f", "imprimerstatscommandes 1;DROP f", "imprimerstatscommandes 12,a f",
                             "imprimerstatscommandes ,12 f", "imprimerstatscommandes 12, f", "imprimerstatscommandes -1 f",
                             "imprimerstatscommandes 99999999999 f", "imprimerstatscommandes 0x1F f",
                             "imprimerstatscommandes 1)OR(1=1 f", "imprimerstatscommandes １２ f",
                             "imprimerstatscommandes 3000000000 f"}) {
        KorvaneMain::AppExec(QString::fromUtf8(text));
        EXPECT_EQ(fakes.statsJobs().size(), 1) << text;
    }
    EXPECT_EQ(ui->beeps, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());

    // The word alone opens the criteria window, in any case.
    fakes.events().clear();
    KorvaneMain::Exec("IMPRIMERSTATSCOMMANDES ");
    EXPECT_EQ(joined(fakes.events()), "load:FrmCommandeStats | show:FrmCommandeStats");

    // Until the statistics print exists, a well-formed command is not available.
    KorvaneMain::CommandRegistry::remove("ImprimerStatsCommandes");
    KorvaneMain::AppExec("imprimerstatscommandes 4 f");
    EXPECT_EQ(ui->beeps, 1);
}

TEST(ParseIdListTest, WholeNumbersOnly) {
    const struct {
        const char* text;
        std::optional<QList<qint32>> ids;
    } cases[] = {
        {"12", QList<qint32>{12}},
        {"12,15,3", QList<qint32>{12, 15, 3}},
        {"007", QList<qint32>{7}},
        {"2147483647", QList<qint32>{2147483647}},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"1,,2", std::nullopt},
        {" 1", std::nullopt},
        {"1.5", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"1 OR 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneMain::ParseIdList(QString::fromUtf8(c.text)), c.ids) << c.text;
}

}  // namespace
