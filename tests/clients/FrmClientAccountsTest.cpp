// The contract, exchange and bonus windows, the information panel, the
// cereals window and the contract statistics criteria, offscreen: what each
// window itself decides (its state, its messages, what it opens).
#include "ClientsFixture.h"
#include "ScopedState.h"
#include "TypeKeys.h"
#include "FakeShell.h"
#include "clients/AccountLedger.h"
#include "clients/ClientRecord.h"
#include "clients/FrmBoni.h"
#include "clients/FrmCommercial.h"
#include "clients/FrmContrat.h"
#include "clients/FrmEchange.h"
#include "clients/FrmEchangeMP.h"
#include "clients/FrmInfoClient.h"
#include "clients/FrmStatsContrat.h"
#include "shell/CtlDate.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/QtUiServices.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"


#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

// The search by name, answering with the client of a chosen number.
// What the reports would print, recorded.
class RecordedReports final : public Clients::ClientReports {
public:
    bool Available() const override { return true; }
    void ImprimerFicheClient(qint32 idclient, const QString& mode, const QString& kind, qint32 account) override {
        calls << QString("fiche %1 %2 %3 %4").arg(idclient).arg(mode, kind).arg(account);
    }
    void ImprimerStatsContrats(const QString& mode, const QString& first, const QString& last, bool all, int layout, bool group,
                               const QString& reps) override {
        calls << QString("stats %1 %2 %3 %4 %5 %6 [%7]")
                     .arg(mode, first, last, all ? "tous" : "choisis", QString::number(layout), group ? "groupé" : "seul", reps);
    }
    QStringList calls;
};

class FrmClientAccountsTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        Clients::InstallClientWindows();
        commercial(3, "Marc");
        commercial(7, "Zoé");
        client(10, "000010", "Ferme Leroy", 3);
        insertRow("formule", {{"idformule", 3}, {"nomformule", "VL 18"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 5}, {"nommp", "BLÉ"}, {"afficher", "1"}});
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
        insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 5}, {"codearticle", "B1"}});
        insertRow("echange_impurete", {{"idechangemp", 1}, {"pourcentinf", 15}, {"pourcentsup", 17}, {"deductionpourcent", 2}});
        insertRow("echange_humidite", {{"idechangemp", 1}, {"pourcentinf", 15}, {"pourcentsup", 17}, {"deductionpoids", 20}});
        insertRow("echange_ps", {{"idechangemp", 1}, {"ps", 70}, {"deductionpoids", 5}});
    }
    void TearDown() override {
        // Deleting one window may take others with it.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::allWidgets())
            if (w->inherits("FrmCompte") || w->inherits("FrmInfoClient") || w->inherits("FrmEchangeMP") ||
                w->inherits("FrmEchangeCompo") || w->inherits("FrmStatsContrat"))
                windows << w;
        for (const QPointer<QWidget>& w : windows) delete w.data();
        QApplication::processEvents();
        KorvaneMain::MainStatusBar() = savedBar;
        ClientsTest::TearDown();
    }
    template <class W>
    W* open(W* w) {
        owned << w;
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The visible windows of a kind, as the command words left them.
    template <class W>
    QList<W*> shown() {
        QList<W*> out;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<W*>(w); f && f->isVisible()) out << f;
        return out;
    }
    QString status() const { return bar->panelText("MAIN"); }

    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
    QList<QPointer<QWidget>> owned;
};

// A saved contract empties the window for the next one; a refused one keeps
// everything typed and writes nothing.
TEST_P(FrmClientAccountsTest, ContractSaveResetsTheWindow) {
    KorvaneMain::Exec("ajoutcontrat");
    QApplication::processEvents();
    ASSERT_EQ(shown<FrmContrat>().size(), 1);
    FrmContrat* w = shown<FrmContrat>().first();
    EXPECT_EQ(w->windowTitle(), "Contrat client");
    EXPECT_TRUE(w->Nouveau());
    EXPECT_FALSE(w->BtnAjoutOp->isEnabled());
    w->TxtNoClient->setText("000011");
    w->CmbFormule->setCurrentText("VL 18");
    w->TxtQuantite->setText("1000");
    w->TxtPrix->setText("210");
    w->BtnOK->click();
    EXPECT_EQ(status(), "Le numéro de client est invalide.");
    EXPECT_EQ(w->TxtQuantite->text(), "1000");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_client"), 0);

    w->TxtNoClient->setText("000010");
    w->BtnOK->click();
    EXPECT_EQ(lastStatus(), "Contrat enregistré !");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_client"), 1);
    EXPECT_TRUE(w->TxtNoClient->text().isEmpty());
    EXPECT_TRUE(w->TxtQuantite->text().isEmpty());
    EXPECT_TRUE(w->Nouveau());
    EXPECT_EQ(w->TxtNoInt->text(), "2");
}

// "250,50" typed as a contract's price on a workstation started with no
// number settings (the C locale, LANG unset) is stored and shown back as
// 250,50; a price stored as 250.50 by a workstation that writes "." is shown
// with this one's comma. Both used to come back as 250.50.
TEST_P(FrmClientAccountsTest, ContractPriceKeepsTheDecimalComma) {
    const qvtest::ScopedSeparator separator(KorvaneMain::WorkstationDecimalSeparator(QLocale::c()));
    FrmContrat* w = open(new FrmContrat);
    w->TxtNoClient->setText("000010");
    w->CmbFormule->setCurrentText("VL 18");
    w->TxtQuantite->setText("1000");
    w->TxtPrix->setText("250,50");
    w->BtnOK->click();
    ASSERT_EQ(lastStatus(), "Contrat enregistré !");
    const qint32 id = GetCount("SELECT MAX(idcontrat) FROM contrat_client");
    EXPECT_EQ(GetStringValue("SELECT prixcontrat FROM contrat_client WHERE idcontrat = ?", "", {id}), "250,50");
    w->Modif(id);
    EXPECT_EQ(w->TxtPrix->text(), "250,50");

    KorvaneData::Execute("UPDATE contrat_client SET prixcontrat = '250.50' WHERE idcontrat = ?", {id});
    w->Modif(id);
    EXPECT_EQ(w->TxtPrix->text(), "250,50");
}

// "modifcontrat" shows the window whatever the answer; a number loads the
// contract with its operations; deleting one recomputes the stored and the
// shown remaining quantity at once; printing hands the stored client over.
TEST_P(FrmClientAccountsTest, ContractLoadAndOperations) {
    insertRow("contrat_client", {{"idcontrat", 4}, {"nocontrat", "C-4"}, {"idclient", 10}, {"idformule", 3}, {"quantitecontrat", 1000},
                                 {"quantiterestante", 700}, {"prixcontrat", "210"}, {"datedebut", "20240301"}, {"datefin", "20240831"},
                                 {"datecontrat", "20240215"}});
    insertRow("contrat_op", {{"idopcontrat", 1}, {"idcontrat", 4}, {"idproduit", 0}, {"quantiteop", 100}, {"dateheureop", "202403011000"}});
    insertRow("contrat_op", {{"idopcontrat", 2}, {"idcontrat", 4}, {"idproduit", 0}, {"quantiteop", 200}, {"dateheureop", "202403021000"}});
    // A number that is none is said, and asked again; cancelled, the window stays new.
    ui->inputs.push_back(QString("abc"));
    KorvaneMain::Exec("modifcontrat");
    QApplication::processEvents();
    ASSERT_EQ(shown<FrmContrat>().size(), 1);
    EXPECT_EQ(ui->inputTitles, QStringList({"Modification de contrat", "Modification de contrat"}));
    EXPECT_EQ(ui->inputDefaults.value(1), "abc");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("La valeur « abc » est refusée")) << ui->boxes[0].text.toStdString();
    ui->boxes.clear();
    EXPECT_TRUE(shown<FrmContrat>().first()->Nouveau());

    FrmContrat* w = open(new FrmContrat);
    w->Modif(4);
    EXPECT_FALSE(w->Nouveau());
    EXPECT_EQ(w->TxtNoContrat->text(), "C-4");
    EXPECT_EQ(w->CmbFormule->currentText(), "VL 18");
    EXPECT_EQ(w->DtpDate->date(), QDate(2024, 2, 15));
    EXPECT_EQ(w->TxtQuantiteRestante->text(), "700");
    ASSERT_EQ(w->LstOp->topLevelItemCount(), 2);
    EXPECT_TRUE(w->BtnSupprOp->isEnabled());

    w->TxtQuantite->setText("1200");
    EXPECT_EQ(w->TxtQuantiteRestante->text(), "900");
    w->LstOp->setCurrentItem(w->LstOp->topLevelItem(0));
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnSupprOp->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Opération contrat");
    EXPECT_EQ(w->LstOp->topLevelItemCount(), 1);
    EXPECT_EQ(w->TxtQuantiteRestante->text(), "1100");
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 4"), 900);

    RecordedReports reports;
    qvtest::ScopedService<Clients::ClientReports> installed(Clients::services::clientReports, &reports);
    w->TxtNoClient->setText("999999");
    w->BtnImprimer->click();
    EXPECT_EQ(reports.calls, QStringList({"fiche 10 A contrat 4"}));
    w->BtnEffacer->click();
    w->BtnImprimer->click();
    EXPECT_EQ(reports.calls.size(), 1);

    w->Modif(99);
    EXPECT_TRUE(w->Nouveau());
}

// The operation deleted by another workstation while the window listed it:
// the deletion removed nothing and said nothing. Now it says why.
TEST_P(FrmClientAccountsTest, OperationDeletedMeanwhileSaysSo) {
    insertRow("contrat_client", {{"idcontrat", 4}, {"nocontrat", "C-4"}, {"idclient", 10}, {"idformule", 3}, {"quantitecontrat", 1000},
                                 {"quantiterestante", 900}, {"datecontrat", "20240215"}});
    insertRow("contrat_op", {{"idopcontrat", 1}, {"idcontrat", 4}, {"idproduit", 0}, {"quantiteop", 100}, {"dateheureop", "202403011000"}});
    FrmContrat* w = open(new FrmContrat);
    w->Modif(4);
    ASSERT_EQ(w->LstOp->topLevelItemCount(), 1);
    KorvaneData::Execute("DELETE FROM contrat_op WHERE idopcontrat = 1");
    w->LstOp->setCurrentItem(w->LstOp->topLevelItem(0));
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnSupprOp->click();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].text, Clients::MessageOperationDisparue);
    EXPECT_EQ(w->LstOp->topLevelItemCount(), 0);
}

// The net weight button fills the impurity and the net weight, or leaves the
// net weight empty with the step's message.
TEST_P(FrmClientAccountsTest, ExchangeNetWeightButton) {
    FrmEchange* w = open(new FrmEchange);
    EXPECT_EQ(w->windowTitle(), "Echange client");
    EXPECT_EQ(w->CmbMP->count(), 1);
    w->TxtNoClient->setText("000010");
    w->CmbMP->setCurrentText("BLÉ");
    w->TxtPoidsBrut->setText("20000");
    w->TxtHumidite->setText("16");
    w->TxtImpurete->setText("9");
    w->TxtPS->setText("72");
    w->BtnCalcPoidsNet->click();
    EXPECT_EQ(w->TxtImpurete->text(), "2");
    EXPECT_EQ(w->TxtQuantite->text(), "19100");

    w->TxtHumidite->setText("18");
    w->BtnCalcPoidsNet->click();
    EXPECT_EQ(status(), "Impossible de trouver le taux d'impureté pour cette MP/humidité");
    EXPECT_TRUE(w->TxtQuantite->text().isEmpty());
    w->TxtHumidite->setText("101");
    w->BtnCalcPoidsNet->click();
    EXPECT_EQ(status(), "Le taux d'humidité est invalide.");

    w->BtnOK->click();
    EXPECT_EQ(status(), "Le champ 'Quantité' n'est pas renseigné.");
    w->TxtHumidite->setText("16");
    w->BtnCalcPoidsNet->click();
    w->ChkDecouvert->setChecked(true);
    w->BtnOK->click();
    EXPECT_EQ(lastStatus(), "Echange enregistré !");
    EXPECT_EQ(GetStringValue("SELECT decouvert FROM echange_client", ""), "1");
    EXPECT_EQ(GetCount("SELECT quantiteechange FROM echange_client"), 19100);
    EXPECT_TRUE(w->TxtPoidsBrut->text().isEmpty());
    EXPECT_FALSE(w->ChkDecouvert->isChecked());
}

// A measure that is no number was saved as 0 with "Echange enregistré !":
// now the window says which field and what it accepts, in one information
// box, and keeps what was typed for the clerk to mend.
TEST_P(FrmClientAccountsTest, ExchangeWindowRefusesAMeasureThatIsNoNumber) {
    FrmEchange* w = open(new FrmEchange);
    w->TxtNoClient->setText("000010");
    w->CmbMP->setCurrentText("BLÉ");
    w->TxtPoidsBrut->setText("20000");
    w->TxtHumidite->setText("16");
    w->TxtPS->setText("72");
    w->BtnCalcPoidsNet->click();
    EXPECT_EQ(w->TxtQuantite->text(), "19100");
    w->TxtPS->setText("31/02");
    ui->boxes.clear();
    w->BtnOK->click();
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath("FrmEchange.png")));
    }
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(ui->boxes[0].text, "La valeur « 31/02 » est refusée : « PS » accepte un nombre de 0 à 99,99.");
    EXPECT_NE(lastStatus(), "Echange enregistré !");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_client"), 0);
    EXPECT_EQ(w->TxtPS->text(), "31/02");
    EXPECT_EQ(w->TxtPoidsBrut->text(), "20000");
}

// A bonus quantity is read by its domain: letters were "not filled in",
// 2147483648 "Erreur n°6", "1,5" stored 2. Now each is refused as
// information naming the field, the window keeps what was typed, and only
// an empty field is "not filled in".
TEST_P(FrmClientAccountsTest, BonusQuantityIsReadByItsDomain) {
    const struct {
        const char* typed;
        const char* said;  // nullptr: stored as `stored`
        int stored;
    } cases[] = {
        {"abc", "La valeur « abc » est refusée : « Quantité du boni » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647.", 0},
        {"2147483648", "« Quantité du boni »", 0},
        {"1,5", "La valeur « 1,5 » est refusée : « Quantité du boni »", 0},
        {"100,01", "« Quantité du boni »", 0},
        {",", "« Quantité du boni »", 0},
        {"&H10", "« Quantité du boni »", 0},
        {"-5", "« Quantité du boni »", 0},
        {"32768", nullptr, 32768},
        {" 1 000 ", nullptr, 1000},
    };
    FrmBoni* w = open(new FrmBoni);
    EXPECT_EQ(w->windowTitle(), "Boni client");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        KorvaneData::Execute("DELETE FROM boni_client");
        w->TxtNoClient->setText("000010");
        w->CmbMP->setCurrentText("BLÉ");
        w->TxtQuantite->setText(QString::fromUtf8(c.typed));
        ui->boxes.clear();
        w->BtnOK->click();
        if (!c.said) {
            EXPECT_TRUE(ui->boxes.isEmpty());
            EXPECT_EQ(GetCount("SELECT quantiteboni FROM boni_client"), c.stored);
            continue;
        }
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.contains(QString::fromUtf8(c.said))) << ui->boxes[0].text.toStdString();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM boni_client"), 0);
        EXPECT_EQ(w->TxtQuantite->text(), QString::fromUtf8(c.typed));
    }
    // Only an empty field is not filled in.
    KorvaneData::Execute("DELETE FROM boni_client");
    w->TxtNoClient->setText("000010");
    w->CmbMP->setCurrentText("BLÉ");
    w->TxtQuantite->setText("  ");
    ui->boxes.clear();
    w->BtnOK->click();
    EXPECT_EQ(status(), "Le champ 'Quantité' n'est pas renseigné.");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM boni_client"), 0);
}

// A contract's price, however typed, is stored in one form; a name of blanks
// is no client, and the number field's figures are what finds one.
TEST_P(FrmClientAccountsTest, ContractPricesAreStoredInOneForm) {
    FrmContrat* w = open(new FrmContrat);
    for (const auto& [typed, stored] : {std::pair{"1e3", "1000"}, std::pair{"+5", "5"}, std::pair{"-0", "0"}, std::pair{"1 000", "1000"},
                                        std::pair{"12.5", "12,50"}}) {
        SCOPED_TRACE(typed);
        w->TxtNoClient->setText("000010");
        w->CmbFormule->setCurrentText("VL 18");
        w->TxtQuantite->setText("1000");
        w->TxtPrix->setText(QString::fromUtf8(typed));
        w->BtnOK->click();
        ASSERT_EQ(lastStatus(), "Contrat enregistré !");
        EXPECT_EQ(GetStringValue("SELECT prixcontrat FROM contrat_client WHERE idcontrat = (SELECT MAX(idcontrat) FROM contrat_client)", "")
                      .toStdString(),
                  stored);
    }
}

// What the clerk typed in a contract and has not saved is not lost to
// "Fermer" (or Escape, which presses it): the window asks, "Non" keeps it and
// the text, "Oui" closes it. A contract loaded and left untouched closes
// without a question.
TEST_P(FrmClientAccountsTest, ContractAsksBeforeLosingWhatWasTyped) {
    QPointer<FrmContrat> w = open(new FrmContrat);
    w->BtnFermer->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_FALSE(w && w->isVisible()) << "nothing typed: closed without a word";
    w = open(new FrmContrat);
    w->TxtPrix->setFocus();
    qvtest::TypeKeys(w->TxtPrix, QStringLiteral("250,5"));
    ASSERT_EQ(w->TxtPrix->text(), "250,5");
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
        // The real box over its window, as the clerk meets it, answered "Non".
        std::unique_ptr<KorvaneFunctions::UiServices> fake = KorvaneFunctions::SetUi(KorvaneMain::MakeQtUiServices());
        QTimer::singleShot(700, [&] {
            EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath("FrmContrat-question.png")));
            if (QWidget* box = QApplication::activeModalWidget()) QMetaObject::invokeMethod(box, "reject");
        });
        w->BtnFermer->click();
        KorvaneFunctions::SetUi(std::move(fake));
        ASSERT_TRUE(w && w->isVisible());
    }
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    w->BtnFermer->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Question);
    EXPECT_TRUE(ui->boxes[0].text.contains("n'est pas enregistré")) << ui->boxes[0].text.toStdString();
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->TxtPrix->text(), "250,5");
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
    w->BtnFermer->click();
    EXPECT_EQ(ui->boxes.size(), 2);
    EXPECT_FALSE(w && w->isVisible());
}

// The panel: found by number or by the one name that matches; its accounts;
// a double click on a bonus opens the bonus window on it; the route goes to
// the shell; the SMS button follows the sender setting; the order window's
// call by name reaches it.
TEST_P(FrmClientAccountsTest, InformationPanel) {
    insertRow("boni_client", {{"idboni", 6}, {"idclient", 10}, {"idmp", 5}, {"quantiteboni", 50}, {"quantiterestante", 50},
                              {"dateboni", "20240506"}});
    ASSERT_TRUE(KorvaneMain::CommandRegistry::has("FrmInfoClient"));
    QWidget* shared = KorvaneMain::CommandRegistry::sharedForm("FrmInfoClient");
    EXPECT_TRUE(KorvaneMain::CallByNameBool(shared, "AfficherInfos", QString("leroy")));
    auto* w = qobject_cast<FrmInfoClient*>(shared);
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_TRUE(w->TxtInfos->toPlainText().startsWith("Client n° 000010 (n° interne = 10)"));
    EXPECT_FALSE(w->BtnEnvoiSMS->isEnabled());
    ASSERT_EQ(w->LstContrats->topLevelItemCount(), 1);
    EXPECT_EQ(w->LstContrats->topLevelItem(0)->text(0), "Boni");

    qvtest::ScopedFakeShell shell;
    w->BtnCarte->click();
    ASSERT_EQ(shell->opened.size(), 1);
    EXPECT_TRUE(shell->opened[0].endsWith("&to=1%20rue%20des%20Bl%E9s%2C%2035000%20Rennes"));

    w->LstContrats->setCurrentItem(w->LstContrats->topLevelItem(0));
    emit w->LstContrats->itemDoubleClicked(w->LstContrats->currentItem(), 0);
    QApplication::processEvents();
    ASSERT_EQ(shown<FrmBoni>().size(), 1);
    EXPECT_EQ(shown<FrmBoni>().first()->TxtNoInt->text(), "6");

    w->AfficherInfos("000099");
    EXPECT_TRUE(w->TxtInfos->toPlainText().isEmpty());
    w->BtnCarte->click();
    EXPECT_EQ(shell->opened.size(), 1);

    // Several names match: the search window gets the text, already searched.
    client(11, "000011", "Leroy Fils", 7);
    QStringList opened;
    nextSearch("000011", &opened);
    w->TxtNoClient->setText("leroy");
    w->BtnChercher->click();
    EXPECT_EQ(opened, QStringList({"leroy|cherché"}));
    EXPECT_TRUE(w->TxtInfos->toPlainText().startsWith("Client n° 000011"));
}

// The grid editor: a text that does not parse comes back with the syntax
// message until it does; then the grid is replaced. A cereal in use stays.
TEST_P(FrmClientAccountsTest, CerealGridEditor) {
    insertRow("echange_client", {{"idclient", 10}, {"idmp", 5}, {"quantiteechange", 100}, {"quantiterestante", 100}});
    KorvaneMain::Exec("cereales");
    auto* w = qobject_cast<FrmEchangeMP*>(KorvaneMain::CommandRegistry::loadedForm("FrmEchangeMP"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->LstMP->topLevelItemCount(), 1);
    QStringList seen;
    ui->dialogs.push_back([&](QDialog& d) {
        auto* t = d.findChild<QPlainTextEdit*>("TxtInput");
        seen << d.windowTitle() << t->toPlainText();
        t->setPlainText("15\t17  20");
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    ui->dialogs.push_back([&](QDialog& d) {
        auto* t = d.findChild<QPlainTextEdit*>("TxtInput");
        seen << t->toPlainText();
        t->setPlainText("15 17 20\n17,01 20 40");
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    w->CmdHumidite_Click();
    EXPECT_EQ(seen, QStringList({"Grille humidité", "15\t17\t20\n", "15 17  20"}));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Erreur de syntaxe dans la liste. Veuillez corriger pour continuer.");
    EXPECT_EQ(Clients::LireGrilleTexte(Clients::GrilleEchange::Humidite, 1), "15\t17\t20\r\n17,01\t20\t40\r\n");

    w->BtnSupprimer->click();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].title, "Suppression impossible");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_mp"), 1);
}

// The end date drags the start five months back; OK wants representatives
// unless "Tous" is ticked, and hands them over in list order.
TEST_P(FrmClientAccountsTest, ContractStatisticsCriteria) {
    KorvaneMain::Exec("statscontrats");
    auto* w = qobject_cast<FrmStatsContrat*>(KorvaneMain::CommandRegistry::loadedForm("FrmStatsContrat"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->DtpDebut->isEnabled());
    EXPECT_TRUE(w->OptClientsFormules->isChecked());
    EXPECT_TRUE(w->ChkGrouper->isChecked());
    w->DtpFin->setDate(QDate(2025, 7, 31));
    EXPECT_EQ(w->DtpDebut->date(), QDate(2025, 2, 28));

    RecordedReports reports;
    qvtest::ScopedService<Clients::ClientReports> installed(Clients::services::clientReports, &reports);
    w->BtnOK->click();
    EXPECT_EQ(status(), "La liste des commerciaux est invalide.");
    EXPECT_TRUE(reports.calls.isEmpty());
    for (int i = 0; i < w->LstCommerciaux->count(); ++i) w->LstCommerciaux->item(i)->setSelected(true);
    w->OptFormules->setChecked(true);
    w->BtnOK->click();
    w->ChkTous->click();
    EXPECT_FALSE(w->LstCommerciaux->isEnabled());
    w->BtnOK->click();
    EXPECT_EQ(reports.calls, QStringList({"stats A 202502 202507 choisis 1 groupé [3,7]", "stats A 202502 202507 tous 1 groupé []"}));

    // A day the calendar does not have is refused, never moved to another.
    qvtest::TypeDate(w->DtpFin, "31022026");
    qvtest::LeaveField(w->DtpFin);
    ui->boxes.clear();
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_TRUE(ui->boxes[0].text.contains("le 31/02/2026 n'existe pas")) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(reports.calls.size(), 2);
}

QV_DB_TEST_SUITE(FrmClientAccountsTest);

}  // namespace
