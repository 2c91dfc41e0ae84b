// The terminal's plug-in window offscreen: its list of stored weighings, the
// "Fonctions" menu that repairs and analyses them, the "ide …" commands that
// reach it through the dispatcher, and the manual import of a ".pes" file.
#include "TerminalFixture.h"
#include "base/AppState.h"
#include "data/Identifiers.h"
#include "shell/Commands.h"
#include "shell/Plugins.h"
#include "terminal/FrmVIv200.h"
#include "terminal/FrmVIv200Options.h"
#include "terminal/WeighingJournal.h"
#include "terminal/WeighingTable.h"
#include "base/SettingsFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QPointer>
#include <QTreeWidget>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

class FrmVIv200Test : public qvtest::TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        if (IsSkipped()) return;
        // The window's commands wait before they refill; here the waits take no time.
        clock.set(std::make_unique<qvtest::InstantClock>());
        shellServices.statusText = [this](const QString& text, int icon, int) { statusTexts << QString("%1|%2").arg(icon).arg(text); };
        commands.exec = [this](const QString& c) { executed << c; };
        Terminal::InstallTerminalPlugin();
        Execute("DELETE FROM mp");
        mp(5, "Blé");
        mp(6, "Orge");
    }
    void TearDown() override {
        if (window) delete window.data();
        KorvaneMain::UnregisterPlugin("VIv200");
        QApplication::processEvents();
        TerminalTest::TearDown();
    }
    // The plug-in's window as the shell finds it.
    FrmVIv200* terminal() {
        window = qobject_cast<FrmVIv200*>(KorvaneMain::GetFrmByName("VIv200"));
        return window;
    }
    void pesee(qint32 n, qint32 intformule, qint32 lot, qint32 nomp, qint32 quantite, qint32 pese, const QString& statut) {
        insertRow("pesee_melangeuse", {{"intpesee", n}, {"intformule", intformule}, {"dateheure", QString::asprintf("20261214%04d", 900 + n % 60)},
                                       {"noformule", lot % 50}, {"nomp", nomp}, {"nolot", lot}, {"quantite", quantite},
                                       {"quantitepesee", pese}, {"statut", statut}});
    }
    QStringList rows() {
        QStringList out;
        for (int i = 0; i < window->LstPesees->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 8; ++c) cells << window->LstPesees->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    }
    void select(qint32 intpesee) {
        for (int i = 0; i < window->LstPesees->topLevelItemCount(); ++i)
            if (window->LstPesees->topLevelItem(i)->text(0) == QString::number(intpesee))
                window->LstPesees->setCurrentItem(window->LstPesees->topLevelItem(i));
    }
    QStringList statuses() {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT intpesee, nolot, statut FROM pesee_melangeuse ORDER BY intpesee");
        for (; !rs.Eof(); rs.MoveNext())
            out << rs.Field("intpesee").toString() + ":" + rs.Field("nolot").toString() + ":" + rs.Field("statut").toString();
        return out;
    }
    QPointer<FrmVIv200> window;
    QStringList statusTexts, executed;
    qvtest::FakeCommandInterpreter commands;
    qvtest::ScopedService<KorvaneFunctions::CommandInterpreter> commandsInstalled{KorvaneFunctions::services::commands, &commands};
};

// "ide afficher" shows the window and fills it; the recorded weighings are
// hidden while the box is ticked (its state at load), all are listed once it
// is not. A raw material that no longer exists shows no name; an unknown
// status shows "?".
TEST_P(FrmVIv200Test, ListsStoredWeighings) {
    pesee(101, 901, 7, 5, 600, 598, "2");
    pesee(102, 901, 7, 6, 400, 401, "8");
    pesee(103, 902, 57, 42, 300, 300, "0");
    pesee(104, 902, 57, 5, 100, 100, "X");
    KorvaneMain::Exec("ide afficher");
    ASSERT_NE(terminal(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "VIv200");
    EXPECT_TRUE(window->ChkPeseesEnreg->isChecked());
    EXPECT_EQ(rows(), QStringList({"102|7|7|Orge|400|401|14/12/2026 09:42|Quantité différente",
                                   "103|7|57||300|300|14/12/2026 09:43|En attente d'analyse",
                                   "104|7|57|Blé|100|100|14/12/2026 09:44|?"}));
    window->ChkPeseesEnreg->click();
    EXPECT_EQ(rows().size(), 4);
    EXPECT_TRUE(rows().first().endsWith("|Enregistrée"));
    // The row keeps its formula run for the commands on the whole run.
    EXPECT_EQ(window->LstPesees->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 901);
}

// The status images: their positions among the main window's status images.
TEST(TerminalStatusImages, PositionOfEachStatus) {
    const std::pair<const char*, int> cases[] = {{"0", 4}, {"1", 10}, {"2", 2}, {"6", 8}, {"7", 7}, {"8", 7}, {"9", 7}, {"5", 1}, {"", 1}};
    for (const auto& [statut, position] : cases) EXPECT_EQ(Terminal::IconeStatut(statut), position) << statut;
}

// The commands that act on the list do nothing on an empty list (no question
// asked), even when the table holds rows the box hides; on a listed row they
// delete the weighing, the whole formula run, or everything after a Yes.
TEST_P(FrmVIv200Test, DeletionsFromTheMenu) {
    pesee(101, 901, 7, 5, 600, 598, "2");
    ASSERT_NE(terminal(), nullptr);
    window->RemplirTableau();
    ASSERT_EQ(rows().size(), 0);
    window->CmdEffacerTout->trigger();
    window->CmdEffacerPesee->trigger();
    window->CmdModifNoLot->trigger();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->prompts.isEmpty());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 1);

    pesee(102, 902, 8, 5, 600, 598, "7");
    pesee(103, 902, 8, 6, 400, 401, "1");
    pesee(104, 903, 9, 5, 600, 598, "9");
    pesee(105, 903, 9, 6, 400, 401, "9");
    window->RemplirTableau();
    select(104);
    window->CmdEffacerPesee->trigger();
    EXPECT_EQ(statuses(), QStringList({"101:7:2", "102:8:7", "103:8:1", "105:9:9"}));
    select(102);
    window->CmdEffacerFormule->trigger();
    EXPECT_EQ(statuses(), QStringList({"101:7:2", "105:9:9"}));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(statusTexts.last(), "9|Formule supprimée !");

    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    window->CmdEffacerTout->trigger();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Etes-vous sûr(e) de vouloir supprimer toutes les pesées ?");
    EXPECT_EQ(ui->boxes[0].title, "Supprimer");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 2);
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
    window->CmdEffacerTout->trigger();
    // The recorded row, hidden, goes too.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 0);
    EXPECT_EQ(statusTexts.last(), "9|Pesées supprimées !");
}

// A lot weighed under a wrong lot number: the operator gives the formula run
// its lot number (the answer must be a number), then has the errors analysed
// again, and the run is written into its batch.
TEST_P(FrmVIv200Test, LotNumberRepairedThenAnalysedAgain) {
    fab(7, "Vache");
    const qint32 l1 = line(7, 5, 600);
    line(7, 6, 400);
    pesee(101, 901, 57, 5, 600, 598, "0");
    pesee(102, 901, 57, 6, 400, 401, "0");
    pesee(103, 902, 8, 6, 100, 100, "0");
    ASSERT_NE(terminal(), nullptr);
    window->CmdAnalyseNouvelles->trigger();
    EXPECT_EQ(statuses(), QStringList({"101:57:6", "102:57:6", "103:8:6"}));

    window->ChkPeseesEnreg->click();
    select(102);
    // A lot number that is none is said and asked again (it was dropped without a word).
    ui->inputs = {std::nullopt, QString("sept"), std::nullopt, QString("7")};
    window->CmdModifNoLot->trigger();
    window->CmdModifNoLot->trigger();
    EXPECT_TRUE(std::any_of(ui->boxes.begin(), ui->boxes.end(),
                            [](const qvtest::ShownBox& b) { return b.text.contains(QString::fromUtf8("La valeur « sept » est refusée")); }));
    EXPECT_EQ(statuses(), QStringList({"101:57:6", "102:57:6", "103:8:6"}));
    window->CmdModifNoLot->trigger();
    EXPECT_EQ(ui->inputTitles.last(), "Modifier n° de lot");
    EXPECT_EQ(ui->prompts.last(), "Entrez le numéro de lot de cette formule :");
    EXPECT_EQ(statuses(), QStringList({"101:7:6", "102:7:6", "103:8:6"}));

    window->CmdAnalyseErreurs->trigger();
    EXPECT_EQ(statuses(), QStringList({"101:7:2", "102:7:2", "103:8:6"}));
    EXPECT_EQ(GetCount("SELECT quantitepesee FROM fab_mp WHERE idfabmp = ?", {l1}), 598);
    EXPECT_EQ(rows().size(), 3);

    // Recorded rows go with "effacer les pesées enregistrées".
    window->CmdEffacerEnreg->trigger();
    EXPECT_EQ(statuses(), QStringList({"103:8:6"}));
}

// The list showed a run waiting, under a wrong lot; another workstation's
// analysis then stored it into its batch. The operator's new lot number was
// written over the stored run: the journal named a batch its weighings never
// went into. Now the change reads the run again under its batches' locks and
// says what happened; a run shown stored is changed as asked.
TEST_P(FrmVIv200Test, LotOfARunStoredMeanwhileIsKept) {
    fab(7, "Vache");
    line(7, 5, 600);
    line(7, 6, 400);
    pesee(101, 901, 7, 5, 600, 598, "0");
    pesee(102, 901, 7, 6, 400, 401, "0");
    ASSERT_NE(terminal(), nullptr);
    window->RemplirTableau();
    select(102);
    Terminal::AnalysePesees();  // the other workstation
    ASSERT_EQ(statuses(), QStringList({"101:7:2", "102:7:2"}));
    ui->inputs = {QString("8")};
    window->CmdModifNoLot->trigger();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().text, Terminal::MessageLotDejaEnregistre());
    EXPECT_EQ(ui->boxes.last().icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(statuses(), QStringList({"101:7:2", "102:7:2"}));
    // Listed again, stored: the operator's change is made.
    window->ChkPeseesEnreg->click();
    select(102);
    ui->inputs = {QString("8")};
    window->CmdModifNoLot->trigger();
    EXPECT_EQ(statuses(), QStringList({"101:8:2", "102:8:2"}));
}

// The "ide …" words through the dispatcher, folded as the dispatcher folds
// commands; an unknown word is "not available".
TEST_P(FrmVIv200Test, PluginCommands) {
    for (int id = 1; id <= 30; ++id) fab(id, QString("Fab %1").arg(id));
    const qint32 prochain = KorvaneData::GetAutoIncrement("fab", "idfab");
    pesee(101, 901, 7, 5, 600, 598, "2");
    pesee(102, 901, 7, 6, 400, 401, "9");
    setOption("DateFichierMP", "141226");
    setOption("NoDernierePesee", "0102");

    struct Case {
        const char* command;
        const char* option;
        QString expected;
    };
    const Case cases[] = {
        {"ide forcerenvoilistemp", "DateFichierMP", "010105"},
        {"IDE Force-Renvoi 10 Dern Fab", "NoDerniereFormule", QString::number(prochain - 11)},
        {"ide forcerenvoi20dernfab", "NoDerniereFormule", QString::number(prochain - 21)},
        {"ide forcérenvoi50dernfab !", "NoDerniereFormule", QString::number(prochain - 51)},
        {"ide numeropeseeplusun", "NoDernierePesee", "103"},
    };
    for (const Case& c : cases) {
        KorvaneMain::Exec(c.command);
        EXPECT_EQ(option(c.option), c.expected) << c.command;
    }
    KorvaneMain::Exec("ide effacerenreg");
    EXPECT_EQ(statuses(), QStringList({"102:7:9"}));
    EXPECT_EQ(ui->beeps, 0);

    ASSERT_NE(terminal(), nullptr);
    EXPECT_FALSE(window->PluginExec("effacer"));
    KorvaneMain::Exec("ide effacer");
    EXPECT_EQ(ui->beeps, 1);
    // Loaded by a command, not by the plug-in loader: nothing listens.
    EXPECT_FALSE(window->portOpen());
    EXPECT_FALSE(window->isVisible());
}

// The manual import: the file's records from its first one on are new, even
// below the counter; they are stored, analysed and written into the batch.
// The retrieval date stays. No file chosen: nothing happens.
TEST_P(FrmVIv200Test, ImportsAJournalFile) {
    fab(7, "Vache");
    line(7, 5, 600);
    line(7, 6, 400);
    setOption("NoDernierePesee", "500");
    setOption("DateDernierePesee", "20261201");
    const QString file = env.home() + "journal.pes";
    // Lines ending with LF, the last one without a line end.
    qvtest::TempEnv::writeFile(file, "000101\t901\t14/12/2026\t09:05\t07\t05\t7\t00600.000\t00598.000\t0\n"
                                     "000102\t901\t14/12/2026\t09:07\t07\t06\t7\t00400.000\t00401.000\t0");
    ASSERT_NE(terminal(), nullptr);
    ui->openFiles = {QString()};
    window->CmdImportPesees->trigger();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 0);
    ASSERT_EQ(ui->fileRequests.size(), 1);
    EXPECT_TRUE(ui->fileRequests[0].filter.startsWith("Fichiers de pesées (*.pes)"));

    ui->openFiles = {file};
    window->CmdImportPesees->trigger();
    EXPECT_EQ(statuses(), QStringList({"101:7:2", "102:7:2"}));
    EXPECT_EQ(option("NoDernierePesee"), "102");
    EXPECT_EQ(option("DateDernierePesee"), "20261201");
    EXPECT_EQ(GetCount("SELECT SUM(quantitepesee) FROM fab_mp WHERE idfab = 7"), 999);
    EXPECT_EQ(executed, QStringList({"son notify"}));
    EXPECT_TRUE(ui->boxes.isEmpty());

    // The same file again: its records are offered again and the stored
    // copies stay the only ones.
    window->CmdImportPesees->trigger();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 2);
}

// A file whose first piece is no weighing number: nothing stored, no
// analysis, the import still ends. A file that is not there is reported.
TEST_P(FrmVIv200Test, ImportOfAFileThatIsNoJournal) {
    const QString file = env.home() + "notes.pes";
    qvtest::TempEnv::writeFile(file, "Pesées du 14/12\r\n");
    ASSERT_NE(terminal(), nullptr);
    ui->openFiles = {file, env.home() + "absent.pes"};
    window->CmdImportPesees->trigger();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(statusTexts, QStringList({"9|Aucune pesée importée"}));
    window->CmdImportPesees->trigger();
    EXPECT_EQ(ui->boxes.size(), 1);
}

// The close box hides the window and keeps it loaded; "X" unloads it.
TEST_P(FrmVIv200Test, CloseBoxHidesFermerUnloads) {
    KorvaneMain::Exec("ide ");
    ASSERT_NE(terminal(), nullptr);
    ASSERT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(KorvaneMain::GetFrmByName("VIv200"), window.data());
    window->BtnFermer->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// The options dialog: what it shows for the keys of plugins.dat, and what OK
// writes back. Absent keys show the dialog's own defaults, which OK then
// writes; a field that is no number keeps its key; numbers are written as
// whole numbers, a half going to the even neighbour.
TEST_P(FrmVIv200Test, OptionsDialog) {
    auto iniValue = [&](const char* key) { return KorvaneFunctions::GetINIValue("plugins.dat", "VIv200", key, "<none>"); };
    const QString dec = KorvaneFunctions::DecimalSeparator;
    ASSERT_NE(terminal(), nullptr);
    QStringList shown;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& o = static_cast<FrmVIv200Options&>(d);
        EXPECT_EQ(o.windowTitle(), "IDe 200 - Options");
        for (QWidget* f : std::initializer_list<QWidget*>{o.TxtParam, o.TxtInterval, o.TxtSleepTime, o.TxtSleepTime2, o.TxtBufferSize,
                                                          o.TxtNbFabEnvoi, o.TxtEDJ, o.TxtSeuilEDJ})
            shown << static_cast<QLineEdit*>(f)->text();
        shown.prepend(o.CmbPort->currentText());
        o.BtnOK->click();
    });
    window->BtnOptions->click();
    EXPECT_EQ(shown, QStringList({"COM1", "9600,n,8,1", "500", "2000", "1000", "512", "0", "10", "40"}));
    const std::pair<const char*, const char*> written[] = {{"CommPort", "1"},   {"Settings", "9600,n,8,1"}, {"Interval", "500"},
                                                           {"SleepTime", "2000"}, {"SleepTime2", "1000"},   {"BufferSize", "512"},
                                                           {"NbFabEnvoi", "0"}, {"EDJ", "10"},            {"SeuilEDJ", "40"}};
    for (const auto& [key, value] : written) EXPECT_EQ(iniValue(key), value) << key;
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(statusTexts.last(), "6|Vous devez redémarrer Velmara pour que les nouveaux paramètres soient pris en compte");

    // COM3, letters in the interval, a decimal free-fall error.
    KorvaneFunctions::SetINIValue("plugins.dat", "VIv200", "EDJ", "12" + dec + "5");
    ui->dialogs.push_back([&](QDialog& d) {
        auto& o = static_cast<FrmVIv200Options&>(d);
        EXPECT_EQ(o.TxtEDJ->text(), "12");
        o.CmbPort->setCurrentIndex(2);
        o.TxtInterval->setText("vite");
        o.TxtEDJ->setText("13" + dec + "5");
        o.TxtParam->setText("19200,e,7,2");
        o.BtnOK->click();
    });
    window->BtnOptions->click();
    EXPECT_EQ(iniValue("CommPort"), "3");
    EXPECT_EQ(iniValue("Interval"), "500");
    EXPECT_EQ(iniValue("EDJ"), "14");
    EXPECT_EQ(iniValue("Settings"), "19200,e,7,2");

    // Annuler writes nothing.
    ui->dialogs.push_back([&](QDialog& d) {
        auto& o = static_cast<FrmVIv200Options&>(d);
        o.TxtSeuilEDJ->setText("99");
        o.BtnAnnuler->click();
    });
    window->BtnOptions->click();
    EXPECT_EQ(iniValue("SeuilEDJ"), "40");
}

// A stored port outside 0..4, or a number too large for a field, stops the
// dialog's loading there (reported): the fields after it stay empty. A stored
// 0 selects no port, and OK writes 0 back.
TEST_P(FrmVIv200Test, OptionsThatDoNotLoad) {
    struct Case {
        QByteArray lines;
        const char* port;
        const char* interval;
        const char* sleepTime;
        int boxes;
    };
    const Case cases[] = {
        {"CommPort=7\r\n", "", "", "", 1},
        {"CommPort=0\r\nInterval=40000\r\n", "", "", "", 1},
        {"CommPort=0\r\nInterval=700\r\n", "", "700", "2000", 0},
    };
    for (const Case& c : cases) {
        plugins(c.lines);
        ui->boxes.clear();
        FrmVIv200Options o;
        EXPECT_EQ(o.CmbPort->currentText(), c.port) << c.lines.constData();
        EXPECT_EQ(o.TxtInterval->text(), c.interval) << c.lines.constData();
        EXPECT_EQ(o.TxtSleepTime->text(), c.sleepTime) << c.lines.constData();
        EXPECT_EQ(ui->boxes.size(), c.boxes) << c.lines.constData();
    }
    FrmVIv200Options o;
    o.BtnOK->click();
    EXPECT_EQ(KorvaneFunctions::GetINIValue("plugins.dat", "VIv200", "CommPort", ""), "0");
}

QV_DB_TEST_SUITE(FrmVIv200Test);

}  // namespace
