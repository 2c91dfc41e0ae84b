// Every word of both command tables, typed as is, in capitals, and with an
// accent, a hyphen and punctuation, reaches its target; each is typed twice so
// that a shared window shows up as one load and a new window as two. Some
// words read the database before they ask: the suite runs on SQLite.
#include "CommandFakes.h"
#include "DbFixture.h"
#include "shell/Commands.h"
#include "base/SettingsStore.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

namespace {

using qvtest::FakeUi;

// One row of a command table: words that share a target, and what typing any one form of them
// twice must leave behind. The last three members have defaults, so a row that needs no answer,
// beep or box stops after its events.
struct WordCase {
    QStringList words;
    QStringList events;  // after the word was typed twice
    // Called before each of the two typings, so it queues the answers of a single run.
    std::function<void(FakeUi&)> answer = {};  // scripts the answers of one run
    // A total over both typings, like boxes: one beep per run is written 2.
    int beeps = 0;
    int boxes = 0;
};

// Repeats the whole sequence, not each event: load, show becomes load, show, load, show.
QStringList twice(const QStringList& once) { return once + once; }
// What a window kept between calls leaves: the second typing adds no event, neither a load nor a
// show.
QStringList shared(const QString& form) { return {"load:" + form, "show:" + form}; }
QStringList fresh(const QString& form) { return twice(shared(form)); }
// The text carries the arguments as well, as in "ImprimerStocks(P)", so a word that reaches the
// right target with the wrong mode fails.
QStringList call(const QString& what) { return twice({"call:" + what}); }

// The number comes back in the expected events, as in "FrmPlanning.Modif(7)". SetUp inserts no row
// with this id, so words given this answer must reach their target without finding one.
void inputSeven(FakeUi& ui) { ui.inputs.push_back(QStringLiteral("7")); }
void clickOK(FakeUi& ui) {
    // Accepts the dialog with the values it opened with, which is enough for the period and list
    // questions.
    ui.dialogs.push_back([](QDialog& d) { d.findChild<QPushButton*>("BtnOK")->click(); });
}

// The word with its first "e" accented, a hyphen after its first letter and
// punctuation around: all of it folds away.
QString decorated(const QString& word) {
    // "aide" gives " «a-idÉ». " and "eject" gives " «É-ject». ". A word without a plain "e", such
    // as "motus", gets only the hyphen and the punctuation.
    QString w = word;
    // Looked up before the hyphen goes in, since the insertion shifts the letters after the first.
    // The result is -1 when there is no "e", which the next line tests.
    const qsizetype e = w.indexOf(QLatin1Char('e'));
    if (e >= 0) w[e] = QChar(0x00C9);  // É
    w.insert(1, QLatin1Char('-'));
    return QStringLiteral(" «") + w + QStringLiteral("». ");
}

// Both command tables are checked by the same loop: a test lists its WordCase rows and passes the
// entry point to call, Exec for the interpreter and AppExec for the dispatcher. The few rows of
// SetUp exist for the words that read the database before they ask something.
class CommandWordsTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The base SetUp may have skipped the test; that ends only the base function, so the
        // inserts below need their own way out.
        if (IsSkipped()) return;
        withoutSeedRows();
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}});
        // A new trip needs a displayed truck. Without this row "ajoutplanning" would show a box
        // instead of its dialog, and its case expects no box.
        insertRow("camion", {{"idcamion", 1}, {"nomcamion", "Benne 1"}, {"affichercamion", "1"}});
        // The formula words answer "ble 3" and expect id 5, so this name and id belong with their
        // case in the dispatcher table.
        insertRow("formule", {{"idformule", 5}, {"nomformule", "BLE 3"}, {"afficher", "1"}});
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "1");
    }

    // Types each form of each word twice and compares what was reached.
    void check(const QList<WordCase>& cases, const std::function<void(const QString&)>& run) {
        // Each word is tried in three forms and each form is typed twice, so a row of two words
        // makes twelve runs.
        for (const WordCase& c : cases)
            for (const QString& word : c.words)
                for (const QString& typed : {word, word.toUpper(), decorated(word)}) {
                    // New for each form, so that loads are counted from nothing. With fakes kept
                    // from the form before, a shared window would already be loaded and its load
                    // event would be missing.
                    qvtest::ScopedCommandFakes fakes;
                    // ui outlives the fakes and serves the whole test, so its counters are cleared
                    // by hand.
                    ui->beeps = 0;
                    ui->boxes.clear();
                    for (int i = 0; i < 2; ++i) {
                        // Queued inside the loop, because each typing uses up its own answer.
                        if (c.answer) c.answer(*ui);
                        run(typed);
                    }
                    // The typed text is added to the message, since one table line covers many
                    // words and forms and the events alone would not tell which one failed.
                    EXPECT_EQ(fakes.events().join(" | ").toStdString(), c.events.join(" | ").toStdString()) << typed.toStdString();
                    EXPECT_EQ(ui->beeps, c.beeps) << typed.toStdString();
                    EXPECT_EQ(ui->boxes.size(), c.boxes) << typed.toStdString();
                    // Answers that a word did not use are thrown away here; a leftover "7" or file
                    // name would otherwise answer the first question of the next word.
                    ui->inputs.clear();
                    ui->dialogs.clear();
                    ui->openFiles.clear();
                }
    }
};

TEST_P(CommandWordsTest, EveryInterpreterWord) {
    // A row with empty events is still a check: the word must reach no recorded target, and with
    // the default counts it must neither beep nor open a box. "beep" expects 2, one for each
    // typing.
    const QList<WordCase> cases{
        {{"about", "apropos"}, shared("FrmKorvaneAbout")},
        {{"aide", "help"}, {}},
        {{"beep", "bip"}, {}, {}, 2},
        {{"changelog", "changements", "nouveautes"}, call("ChangeLog()")},
        {{"changerfond", "changerpapierpeint", "imagedefond", "changerimagedefond"}, call("ChangerFond()")},
        {{"command", "commande", "lignecommande", "lignedecommande", "commandline"}, call("LigneDeCommande()")},
        {{"eject", "ejecter", "ejectcd", "ejectercd", "ejectlecteurcd", "ejecterlecteurcd", "ouvrircd", "ouvrirlecteur",
          "ouvrirlecteurcd"},
         call("OpenDefaultDrive()")},
        {{"eteindre", "shutdown"}, call("Eteindre()")},
        {{"fermercd", "fermerlecteurcd", "avalercd", "avaler", "ravalercd", "ravaler", "reprendrecd"}, call("CloseDefaultDrive()")},
        {{"motus"}, call("Motus()")},
        {{"optimiserbase", "optimiser", "compacterbase", "compacter"}, call("OptimiserBase()")},
        {{"optimiserquitter"}, call("OptimiserBase()")},  // no main window to unload here
        {{"options", "utilitaires"}, shared("FrmKorvaneOptions")},
        {{"quitter", "quit", "fermer", "ferme", "close", "exit"}, {}},
        {{"redemarre", "redemarrer", "restart", "reboot"}, call("Redemarrer()")},
        {{"reparerbase", "reparerlabase", "reparer"}, call("ReparerBase()")},
        {{"sauvegarde", "sauve", "sauvebase", "backup"}, call("Sauvegarde()")},
        {{"sauvegardedistante", "sauvedist", "sauvebasedist", "restauration", "restaurer"}, shared("FrmKorvaneUpdate")},
        {{"sql"}, call("ShowSQLConsole()")},
        {{"stop"}, {}},
        {{"support", "supporttechnique"}, shared("FrmKorvaneSupport")},
        {{"update", "miseajour", "mise à jour"}, call("CheckNewVersion()")},
        {{"users", "user", "utilisateurs", "utilisateur"}, call("ShowUserManager()")},
        {{"veille", "ecrandeveille", "mettreenveille"}, call("Veille()")},
        {{"vnc", "control", "controle"}, call("VNC()")},
        {{"verifierbase", "verifierlabase", "verifier", "analyserbase", "analyserlabase", "analyser"}, call("VerifierBase()")},
    };
    // Exec is the entry point under test here; the dispatcher's words go through AppExec in the
    // next test.
    check(cases, [](const QString& t) { KorvaneMain::Exec(t); });
}

TEST_P(CommandWordsTest, EveryDispatcherWord) {
    const auto modifier = [](const QString& f) {
        // The click comes between load and show, so the window is already in modification when it
        // appears. It is a new window each time, hence six events for two typings.
        return twice({"load:" + f, f + ".BtnModifier_Click", "show:" + f});
    };
    const auto board = [](const QString& tab) {
        // Not doubled: the three words groups that use it share one FrmPlannings, and the second
        // typing of a word adds nothing. The tab is chosen before the window is shown.
        return QStringList{"load:FrmPlannings", "tab:" + tab, "show:FrmPlannings"};
    };
    // For words that ask which record to open: each typing loads a new form, calls it with the
    // answer, then shows it.
    const auto opener = [](const QString& f, const QString& calls) { return twice({"load:" + f, calls, "show:" + f}); };
    // The events tell three kinds of window apart: shared ones load once, fresh ones load at each
    // typing, and the import and delivery-note forms load once but receive their call both times.
    // The order-line words expect ModifCommande(0) before ModifProduit(7), as no order line exists
    // here to give an order number.
    const QList<WordCase> cases{
        {{"pbcommande", "pbcommandes"}, call("CorrigerPbCommandes()")},
        {{"ceresimportsoldescereales"}, call("CeresImportSoldesCereales()")},
        {{"projectionimportsoldescereales"}, call("ProjectionImportSoldesCereales()")},
        {{"transfertclientsornu"}, call("TransfererClientsOrnu()")},
        {{"showcommandline"}, {}, {}, 0, 2},
        {{"calctolerances"}, call("CalcFabToutesConformes()")},
        {{"cleanstocks"}, call("CleanStocks()")},
        {{"import", "importer"}, shared("FrmImport")},
        {{"mp", "listemp", "listematierespremieres", "stock", "stocks"}, shared("FrmMP")},
        {{"ajoutmp", "entreemp"}, fresh("FrmMPEntree")},
        {{"modifmp", "modificationmp"}, modifier("FrmMPEntree")},
        {{"bilanstock", "bilanstocks", "archiverstock", "archiverstocks", "archivestock", "archivestocks"}, {}},
        {{"statsmp"}, shared("FrmMPStats")},
        {{"mpchangements", "changementsmp"}, shared("FrmMPChangements")},
        {{"stocksexcel"}, call("StocksExcel()")},
        {{"consomp"}, shared("FrmMPConso")},
        {{"ceresimportclientfile", "cicf"}, call("CeresImportClientFile()")},
        {{"ajoutclient", "ajouterclient", "ajouterunclient"}, fresh("FrmClient")},
        {{"client", "clients", "infoclient", "infosclient"}, fresh("FrmInfoClient")},
        {{"ajoutcontrat", "ajoutercontrat", "contrat", "contrats"}, fresh("FrmContrat")},
        {{"modifcontrat", "modifiercontrat", "modificationcontrat"}, modifier("FrmContrat")},
        {{"ajoutechange", "ajouterechange", "echange", "echanges"}, fresh("FrmEchange")},
        {{"modifechange", "modifierechange", "modificationechange"}, modifier("FrmEchange")},
        {{"ajoutboni", "ajoutbonni", "boni", "bonni"}, fresh("FrmBoni")},
        {{"modifboni", "modifbonni", "modifierboni", "modifierbonni", "modificationboni", "modificationbonni"},
         modifier("FrmBoni")},
        {{"exportclients", "exporterclients", "exportlisteclients", "exporterlisteclients", "exportfichierclients",
          "exporterfichierclients"},
         call("ExportListeClients()")},
        {{"changenumerosclients", "changenosclients"}, call("ChangeNumerosClients()")},
        {{"planning", "plannings", "livraison", "livraisons", "listeplannings", "planningchargement", "planninglivraison"},
         board("Livraison")},
        // Cancelled: nothing is added and nothing opens.
        {{"ajoutplanning", "ajouterplanning", "ajouterunplanning"}, {}},
        {{"modifplanning", "modifplanningchargement", "modifplanninglivraison", "modifierplanning",
          "modifierplanningchargement", "modifierplanninglivraison", "modifancienplanning",
          "modifancienplanningchargement", "modifancienplanninglivraison", "modifierancienplanning",
          "modifierancienplanningchargement", "modifierancienplanninglivraison"},
         opener("FrmPlanning", "FrmPlanning.Modif(7)"),
         inputSeven},
        {{"suivisms"}, call("SuiviSMS()")},
        {{"fabrications", "listefabrications", "listefab", "listedesfabrications"}, board("FabStock")},
        {{"ajoutfabrication", "fabrication", "fab", "chargement"}, fresh("FrmFabrication")},
        {{"modificationfabrication", "modiffabrication", "modiffab"}, opener("FrmFabrication", "FrmFabrication.Modif(7)"),
         inputSeven},
        {{"modificationfabrications", "modiffabrications", "modiffabs"}, opener("FrmFabrication", "FrmFabrication.Modif(7)"),
         inputSeven},
        {{"commandes", "listecommandes", "listedescommandes"}, board("Commande")},
        {{"ajoutcommande", "ajoutercommande", "ajouterunecommande", "commande"}, fresh("FrmCommande")},
        {{"modifiercommande", "modifcommande"}, opener("FrmCommande", "FrmCommande.ModifCommande(7)"), inputSeven},
        {{"modifierproduit", "modifproduit"},
         twice({"load:FrmCommande", "FrmCommande.ModifCommande(0)", "FrmCommande.ModifProduit(7)", "show:FrmCommande"}),
         inputSeven},
        {{"formules"}, shared("FrmFormules")},
        {{"formule", "ajoutformule"}, fresh("FrmFormule")},
        {{"modifformule", "modificationformule", "modifformuleactive", "modificationformuleactive"},
         opener("FrmFormule", "FrmFormule.Modif(5)"),
         [](FakeUi& ui) {
             // One dialog is queued per typing. The name is in lower case while the row says "BLE
             // 3", so the match has to ignore case to reach id 5.
             ui.dialogs.push_back([](QDialog& d) {
                 d.findChild<QComboBox*>("CmbList")->setEditText("ble 3");
                 d.findChild<QPushButton*>("BtnOK")->click();
             });
         }},
        {{"importformules"},
         {"load:FrmFormuleImport", "FrmFormuleImport.Import(/f/a.txt)", "show:FrmFormuleImport",
          "FrmFormuleImport.Import(/f/a.txt)"},
         [](FakeUi& ui) { ui.openFiles.push_back("/f/a.txt"); }},
        {{"tarifformules"},
         {"load:FrmFormuleImportTarif", "FrmFormuleImportTarif.Import(/f/a.txt,/f/t.xls)", "show:FrmFormuleImportTarif",
          "FrmFormuleImportTarif.Import(/f/a.txt,/f/t.xls)"},
         [](FakeUi& ui) { ui.openFiles.insert(ui.openFiles.end(), {"/f/a.txt", "/f/t.xls"}); }},
        {{"trace"}, fresh("FrmTrace")},
        {{"tracemp"}, shared("FrmTraceMP")},
        {{"tracestocks"}, shared("FrmTraceStocks")},
        {{"camion", "camions"}, shared("FrmCamion")},
        {{"cdc", "cahierdescharges", "cahiersdescharges"}, shared("FrmCDC")},
        {{"commercial", "commerciaux"}, shared("FrmCommercial")},
        {{"complement", "complements"}, shared("FrmComplement")},
        {{"composant", "composants"}, shared("FrmCompo")},
        {{"depot", "depots", "dépôts"}, shared("FrmDepot")},
        {{"echangemp", "mpechange", "cereale", "cereales", "céréales"}, shared("FrmEchangeMP")},
        {{"fabricant", "fabricants"}, shared("FrmFabricant")},
        {{"fabfamille", "fabfamilles", "famillesfab", "famillefab"}, shared("FrmFabFamille")},
        {{"formulecodequantite"}, shared("FrmFormuleCodeQuantite")},
        {{"liste", "listes"}, shared("FrmListes")},
        {{"modeemploi", "modesemploi", "mode d'emploi", "Mode d'emploi", "modes d'emploi"}, shared("FrmModeEmploi")},
        {{"modeleseti", "modeleeti", "modelesd'etiquettes", "modele etiquette", "modeles etiquettes", "modèles étiquettes"},
         shared("FrmModeleEtiquette")},
        {{"sms"}, shared("FrmSMS")},
        {{"tolerance", "tolerances"}, shared("FrmTolerance")},
        {{"val", "valeur", "valeurs"}, shared("FrmVal")},
        {{"statslivraison", "statslivraisons"}, shared("FrmStatsLivraison")},
        {{"statscontrat", "statscontrats"}, shared("FrmStatsContrat")},
        {{"suppr", "supprimer", "suppression"}, shared("FrmSuppr")},
        {{"autoincrement", "corrigerautoincrement"}, call("CorrigerAutoIncrement()")},
        {{"imprimerbonlivraison"}, {"load:FrmImprimerBL", "FrmImprimerBL.ChargerBL(7) mode=P", "FrmImprimerBL.ChargerBL(7) mode=P"},
         inputSeven},
        {{"apercubonlivraison"}, {"load:FrmImprimerBL", "FrmImprimerBL.ChargerBL(7) mode=A", "FrmImprimerBL.ChargerBL(7) mode=A"},
         inputSeven},
        {{"bonfabrication", "imprimerbonfabrication"}, call("ImprimerBonFabrication(7,P,false)"), inputSeven},
        {{"apercubonfabrication"}, call("ImprimerBonFabrication(7,A,false)"), inputSeven},
        {{"imprimerstatscommandes", "apercustatscommandes"}, shared("FrmCommandeStats")},
        {{"imprimerproduitssansplanning", "imprimerlisteproduitssansplanning", "imprimerproduitssansbl",
          "imprimerlisteproduitssansbl"},
         call("ImprimerListeProduits(P)")},
        {{"apercuproduitssansplanning", "aperculisteproduitssansplanning", "apercuproduitssansbl", "aperculisteproduitssansbl"},
         call("ImprimerListeProduits(A)")},
        {{"imprimerproduits", "imprimerlisteproduits", "apercuproduits", "aperculisteproduits"}, call("ImprimerListeProduits(A)"),
         clickOK},
        {{"imprimerfabrications", "imprimerlistefabrications", "apercufabrications", "aperculistefabrications"},
         call("ImprimerListeFabrications(A)"),
         clickOK},
        // Cancelled: the empty name goes to the list, which refuses it.
        {{"imprimerclients", "imprimerlisteclients", "apercuclients", "aperculisteclients"}, call("ImprimerListeClients(A,)")},
        {{"imprimercontrats", "imprimerlistecontrats", "apercucontrats", "aperculistecontrats"},
         call("ImprimerListeContrats(A,contrat)"),
         clickOK},
        {{"imprimerechanges", "imprimerlisteechanges", "apercuechanges", "aperculisteechanges"},
         call("ImprimerListeContrats(A,echange)"),
         clickOK},
        {{"imprimerbonis", "imprimerlistebonis", "apercubonis", "aperculistebonis"}, call("ImprimerListeContrats(A,boni)")},
        {{"imprimerformules", "imprimerlisteformules"}, call("ImprimerListeFormules(P)")},
        {{"apercuformules", "aperculisteformules"}, call("ImprimerListeFormules(A)")},
        {{"imprimerstocks", "imprimerstock"}, call("ImprimerStocks(P)")},
        {{"apercustocks", "apercustock"}, call("ImprimerStocks(A)")},
        {{"imprimerplanning", "imprimerplanningchargement", "imprimerplanninglivraison"}, call("ImprimerPlanningLivraison(7,P)"),
         inputSeven},
        {{"apercuplanning", "apercuplanningchargement", "apercuplanninglivraison"}, call("ImprimerPlanningLivraison(7,A)"),
         inputSeven},
        {{"imprimerlistebl", "aperculistebl"}, call("ImprimerListeBL(A)"), clickOK},
        {{"etiquette", "etiquettes", "imprimeretiquette", "imprimeretiquettes"}, shared("FrmImprimerEti")},
    };
    // AppExec is called directly because a word may belong to both tables: "commande" opens a new
    // order here but not through Exec.
    check(cases, [](const QString& t) { KorvaneMain::AppExec(t); });

    // "commande" is the interpreter's own word: only AppExec opens an order with it.
    qvtest::ScopedCommandFakes fakes;
    // Typed once, so a single call is expected instead of the doubled one in the interpreter's
    // table.
    KorvaneMain::Exec("commande");
    EXPECT_EQ(fakes.events(), QStringList({"call:LigneDeCommande()"}));
}

// A word whose target no subsystem has registered yet says so, before any
// question is asked.
TEST_P(CommandWordsTest, UnregisteredTargetsAreNotAvailable) {
    // The words come from both tables and cover forms, calls and prints. Several would ask
    // something first if their target were there: "bonfabrication" a number, "imprimerproduits" a
    // period.
    for (const char* word : {"mp", "ajoutcommande", "modifplanning", "ajoutplanning", "imprimerproduits", "apercustocks",
                             "bonfabrication", "pbcommande", "imprimercontrats", "sql", "verifierbase"}) {
        qvtest::ScopedCommandFakes fakes;
        // The registry is emptied after the fakes are built, so that none of their targets is left
        // either.
        for (const QString& name : KorvaneMain::CommandRegistry::names()) KorvaneMain::CommandRegistry::remove(name);
        // Cleared for each word, since ui is shared by the whole loop and the beep is counted per
        // word.
        ui->beeps = 0;
        ui->prompts.clear();
        ui->dialogTitles.clear();
        // Exec is given the dispatcher's words too, such as "mp", and they have to end in the same
        // answer as "sql" or "verifierbase".
        KorvaneMain::Exec(word);
        // One beep, as the word is typed once here. The checks after it show that no input, dialog
        // or event came with it.
        EXPECT_EQ(ui->beeps, 1) << word;
        EXPECT_TRUE(ui->prompts.isEmpty()) << word;
        EXPECT_TRUE(ui->dialogTitles.isEmpty()) << word;
        EXPECT_TRUE(fakes.events().isEmpty()) << word;
    }
}

// TEST_P bodies run only once a suite is instantiated. Values holds a single kind, so each test
// above runs one time, with a name suffix made by DbKindParamName.
INSTANTIATE_TEST_SUITE_P(Db, CommandWordsTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
