// The commands that read or write the database before they open or print:
// the new trip, the formula and order-line choices, and the list prints,
// whose queries run here with their bound values on every engine.
#include "FixedClock.h"
#include "CommandFakes.h"
#include "DbFixture.h"
#include "data/SqlRunner.h"
#include "shell/Commands.h"
#include "base/Platform.h"
#include "shell/Saisie.h"
#include "base/SettingsStore.h"

#include "ComboEntries.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace {

// Both sides of an event comparison become one std::string, so a failed EXPECT_EQ prints the whole
// sequence as readable text. The expected literals use the same " | " separator, and an empty list
// gives an empty string.
std::string joined(const QStringList& list) { return list.join(" | ").toStdString(); }

using qvtest::FixedClock;

// The first column of each row of the job's query, run with its bound values.
QList<int> idsOf(const KorvaneMain::ListPrintJob& job, const char* column) {
    // A job holds SQL and bound values rather than rows, so the query runs when this is called and
    // sees the tables as they are then. Values are appended in the order the query returns them,
    // which lets a test check the sort order as well as the selection; no row gives an empty list.
    QList<int> out;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(job.sql, job.params);
    while (!rs.Eof()) {
        out << rs.Field(QString::fromLatin1(column)).toInt();
        rs.MoveNext();
    }
    KorvaneData::CloseRs(rs);
    return out;
}

// The tests drive commands through KorvaneMain::Exec. A dialog is answered by a callback queued in
// ui->dialogs before the call, because it runs while Exec is still busy. What the command reached
// is read afterwards from the fakes, as events or as print jobs whose query idsOf runs. The
// depots, representatives, clients and formulas of SetUp are common ground; each test adds its own
// rows on top and compares exact ids, so a change to a shared row reaches several expectations.
class CommandListsTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it is tested here
        // before the tables are touched.
        if (IsSkipped()) return;
        // Comes before the first insert: the tests use fixed ids such as depot 1 and compare whole
        // lists, where a row already present would show.
        withoutSeedRows();
        // Expectations are derived from this instant: 14:37 in the list titles, 14:00 for a new
        // trip, and 03/03 to 06/03 as the default period of the delivery notes.
        m_clock.set(std::make_unique<FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 37, 20))));
        fakes.emplace();
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}});
        insertRow("depot", {{"iddepot", 2}, {"nomdepot", "Silo Nord"}});
        // Depot 2 is not the first one inserted, so "Silo Nord" in the new trip's dialog shows
        // that the setting was read; taking the first row would give "Usine".
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "2");
        insertRow("commercial", {{"idcommercial", 1}, {"nomcommercial", "Dupont"}});
        insertRow("commercial", {{"idcommercial", 2}, {"nomcommercial", "Martin"}});
        insertRow("client", {{"idclient", 10}, {"noclient", "100010"}, {"nomclient", "GAEC du Pré"}, {"idcommercial", 1}});
        // The two clients have different representatives, 10 with Dupont and 11 with Martin. The
        // contract lists rely on that split to show grouping and filtering.
        insertRow("client", {{"idclient", 11}, {"noclient", "100011"}, {"nomclient", "EARL Lune"}, {"idcommercial", 2}});
        insertRow("formule", {{"idformule", 5}, {"nomformule", "BLE 3"}, {"afficher", "1"}});
        // Not displayed: the formula choice offers it for "modifformule" but not for the active
        // formulas, and the formula list leaves it out.
        insertRow("formule", {{"idformule", 6}, {"nomformule", "ORGE"}, {"afficher", "0"}});
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp. TearDown also runs after a skipped SetUp, when
        // fakes is still empty; reset on an empty optional does nothing.
        fakes.reset();
        m_clock.restore();
        DbTest::TearDown();
    }
    // findChild looks the button up by object name and gives null if there is none, so this suits
    // only dialogs that have a BtnOK.
    void clickOK(QDialog& d) { d.findChild<QPushButton*>("BtnOK")->click(); }

    // Optional so that SetUp can build it after the skip test, and so that a test can drop it or
    // rebuild it with another argument halfway.
    std::optional<qvtest::ScopedCommandFakes> fakes;

private:
    qvtest::ScopedClock m_clock;
};

// The new trip: its number to come, this hour with no minutes, the
// workstation's depot, the trucks shown and the drivers' list; saved, it
// opens in the trip editor.
TEST_P(CommandListsTest, NewTripIsSavedThenOpened) {
    insertRow("camion", {{"idcamion", 3}, {"nomcamion", "Benne 1"}, {"affichercamion", "1"}});
    // The hidden truck has to stay out of the combo: the dialog is expected to offer "Benne 1"
    // alone.
    insertRow("camion", {{"idcamion", 4}, {"nomcamion", "Vieux"}, {"affichercamion", "0"}});
    insertRow("liste", {{"idliste", 1}, {"nomliste", "Chauffeurs"}});
    insertRow("liste_element", {{"idlisteelement", 1}, {"idliste", 1}, {"texteelement", "Paul"}, {"afficherelement", "1"}});

    QStringList seen;
    const QString driver = QStringLiteral("Jean-Baptiste de la Tour-Montagne du Val");  // 40 characters
    ui->dialogs.push_back([&](QDialog& d) {
        // The cast is unchecked: it holds because this command's dialog is a Saisie, whose fields
        // are then reached by number, here 1 for the trip number to 5 for the driver.
        auto& s = static_cast<Saisie&>(d);
        seen << s.windowTitle() << s.Txt(1)->text() << s.Dtp(2)->dateTime().toString("dd/MM/yyyy HH:mm")
             << s.CmbDropDown(3)->currentText() << qvtest::ComboEntries(s.CmbDropDown(4)).join(",") << qvtest::ComboEntries(s.Cmb(5)).join(",");
        // The truck has the focus because it is the field that must be answered; OK is refused
        // without it.
        EXPECT_EQ(s.FocusField(), s.CmbDropDown(4));
        s.CmbDropDown(4)->setCurrentIndex(s.CmbDropDown(4)->findText("Benne 1"));
        // Typed rather than picked: the list offers only "Paul", and the driver's combo also takes
        // a name that is not in it.
        s.Cmb(5)->setEditText(driver);
        clickOK(d);
    });
    KorvaneMain::Exec("Ajouter un planning");
    // Stops here if the dialog did not open, since seen[1] below would then be out of range.
    ASSERT_EQ(seen.size(), 6);
    // The number is not known yet, so seen[1] is compared with itself; it gets its real check
    // against the saved row further down.
    EXPECT_EQ(seen, QStringList({"Ajouter un planning", seen[1], "05/03/2024 14:00", "Silo Nord", "Benne 1", "Paul"}));

    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM planning");
    ASSERT_EQ(rs.RecordCount(), 1);
    const int id = rs.Field("idplanning").toInt();
    EXPECT_EQ(QString::number(id), seen[1]);  // the number shown is the one the trip got
    // The stored name is cut to 30 characters: the 40 typed ones become "Jean-Baptiste de la
    // Tour-Monta".
    EXPECT_EQ(rs.Field("nomchauffeur").toString(), driver.left(30));
    EXPECT_EQ(rs.Field("idcamion").toInt(), 3);
    EXPECT_EQ(rs.Field("iddepot").toInt(), 2);
    EXPECT_EQ(rs.Field("statutplanning").toString(), "0");
    // Stored as text, year first and down to the minutes: 5 March 2024 at 14:37:20 loses its
    // minutes and seconds and becomes 202403051400.
    EXPECT_EQ(rs.Field("dateheureplanning").toString(), "202403051400");
    KorvaneData::CloseRs(rs);
    // The order matters: the form is loaded, given the id of the row just saved, and shown last.
    EXPECT_EQ(joined(fakes->events()),
              "load:FrmPlanning | FrmPlanning.Modif(" + std::to_string(id) + ") | show:FrmPlanning");
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Without a truck the dialog refuses to close with OK; cancelled, nothing is added.
TEST_P(CommandListsTest, NewTripNeedsATruck) {
    insertRow("camion", {{"idcamion", 3}, {"nomcamion", "Benne 1"}, {"affichercamion", "1"}});
    bool stayedOpen = false;
    ui->dialogs.push_back([&](QDialog& d) {
        clickOK(d);
        // Read inside the callback, straight after the click. An accepted QDialog is hidden at
        // once, so still being visible means that OK was refused.
        stayedOpen = d.isVisible();
    });
    KorvaneMain::Exec("ajoutplanning");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM planning"), 0);
    EXPECT_TRUE(fakes->events().isEmpty()) << joined(fakes->events());
}

// On a site with no truck to offer, no dialog that cannot be filled: a box
// says what is missing and where to enter it; nothing is added.
TEST_P(CommandListsTest, NewTripWithoutATruckSaysWhereToAddOne) {
    const struct {
        const char* what;
        const char* afficher;  // nullptr: no truck at all
        const char* message;
    } cases[] = {
        {"no truck", nullptr, "Aucun camion n'est enregistré : ajoutez-en un dans Références > Camions."},
        {"trucks all hidden", "0",
         "Aucun camion n'est affiché : cochez « Afficher » pour un camion dans Références > Camions."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table, so the truck left by one case cannot serve the
        // next.
        KorvaneData::Execute("DELETE FROM camion");
        if (c.afficher) insertRow("camion", {{"idcamion", 3}, {"nomcamion", "Benne 1"}, {"affichercamion", c.afficher}});
        // ui lives through both cases, so boxes and titles are emptied before each run; otherwise
        // the second case would count the box of the first.
        ui->boxes.clear();
        ui->dialogTitles.clear();
        KorvaneMain::Exec("ajoutplanning");
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, c.message);
        EXPECT_TRUE(ui->dialogTitles.isEmpty());
        EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM planning"), 0);
        EXPECT_TRUE(fakes->events().isEmpty()) << joined(fakes->events());
    }
}

// Every formula, or only the displayed ones; a typed name that is no
// formula ends silently.
TEST_P(CommandListsTest, FormulaChoice) {
    QStringList offered;
    auto choose = [&](const QString& name) {
        // The inner callback copies name, because the parameter is gone by the time the dialog
        // opens. offered is a local of the test and can stay a reference.
        ui->dialogs.push_back([&, name](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>("CmbList");
            offered = qvtest::ComboEntries(combo);
            combo->setEditText(name);
            clickOK(d);
        });
    };
    // Lower case on purpose: "orge" has to find ORGE, id 6, which is not displayed but is offered
    // by this command.
    choose("orge");
    KorvaneMain::Exec("modifformule");
    EXPECT_EQ(offered, QStringList({"BLE 3", "ORGE"}));
    EXPECT_EQ(ui->dialogTitles.last(), "Modification de formule");
    choose("BLE 3");
    KorvaneMain::Exec("modif formule active");
    EXPECT_EQ(offered, QStringList({"BLE 3"}));
    choose("Seigle");
    KorvaneMain::Exec("modifformule");
    // Three runs but two openings: "Seigle" matches no formula, so the third run adds no event,
    // and the next line checks that it does not beep either.
    EXPECT_EQ(joined(fakes->events()),
              "load:FrmFormule | FrmFormule.Modif(6) | show:FrmFormule | load:FrmFormule | FrmFormule.Modif(5) | show:FrmFormule");
    EXPECT_EQ(ui->beeps, 0);
}

// An order line opens its own order, then the line.
TEST_P(CommandListsTest, OrderLineOpensItsOrder) {
    insertRow("commande", {{"idcommande", 8}, {"idclient", 10}});
    insertRow("commande_produit", {{"idproduit", 21}, {"idcommande", 8}, {"statutproduit", "0"}});
    ui->inputs.push_back(QStringLiteral("21"));
    KorvaneMain::Exec("modifproduit");
    // Only the line number 21 was typed. The 8 is read from that line's row, and the order is
    // opened before the line is selected in it.
    EXPECT_EQ(joined(fakes->events()),
              "load:FrmCommande | FrmCommande.ModifCommande(8) | FrmCommande.ModifProduit(21) | show:FrmCommande");
}

// The order-line, formula, bonus and batch lists: their natural joins and
// bounds select the right rows on every engine.
TEST_P(CommandListsTest, OrderLineFormulaBonusAndBatchLists) {
    insertRow("commande", {{"idcommande", 8}, {"idclient", 10}, {"datesouhaitee", "202403050800"}});
    insertRow("commande", {{"idcommande", 9}, {"idclient", 11}, {"datesouhaitee", "202403061000"}});
    // Order 8 has one line in each status 0, 1 and 2. The list without planning keeps status 0,
    // the one without delivery note keeps 0 and 1, and the list by period keeps all three.
    insertRow("commande_produit", {{"idproduit", 21}, {"idcommande", 8}, {"statutproduit", "0"}});
    insertRow("commande_produit", {{"idproduit", 22}, {"idcommande", 8}, {"statutproduit", "1"}});
    insertRow("commande_produit", {{"idproduit", 23}, {"idcommande", 8}, {"statutproduit", "2"}});
    insertRow("commande_produit", {{"idproduit", 24}, {"idcommande", 9}, {"statutproduit", "0"}});
    insertRow("boni_client", {{"idboni", 60}, {"idclient", 10}, {"quantiterestante", 4}, {"dateboni", "20240110"}});
    // The oldest bonus, but nothing remains on it, so the list must drop it. The two others come
    // by date: 62 of 5 January before 60 of 10 January.
    insertRow("boni_client", {{"idboni", 61}, {"idclient", 11}, {"quantiterestante", 0}, {"dateboni", "20240101"}});
    insertRow("boni_client", {{"idboni", 62}, {"idclient", 11}, {"quantiterestante", 2}, {"dateboni", "20240105"}});
    insertRow("fab", {{"idfab", 40}, {"dateheurefab", "202402281200"}});
    insertRow("fab", {{"idfab", 41}, {"dateheurefab", "202402291800"}});
    // Midnight of 1 March is the first minute outside the period of 28 to 29 February, while 41,
    // at 18:00 on the 29th, is inside: the end date counts as a whole day.
    insertRow("fab", {{"idfab", 42}, {"dateheurefab", "202403010000"}});

    auto period = [&](QDate d1, QDate d2) {
        // The dates are copied, since d1 and d2 no longer exist when the dialog opens.
        ui->dialogs.push_back([=](QDialog& d) {
            d.findChild<QDateTimeEdit*>("Date1")->setDate(d1);
            d.findChild<QDateTimeEdit*>("Date2")->setDate(d2);
            d.findChild<QPushButton*>("BtnOK")->click();
        });
    };
    // The order of these six commands gives the job indexes used below. Only the last two ask for
    // a period, so an answer is queued just before each of them.
    KorvaneMain::Exec("imprimerproduitssansplanning");
    KorvaneMain::Exec("apercuproduitssansbl");
    KorvaneMain::Exec("imprimerformules");
    KorvaneMain::Exec("apercubonis");
    period(QDate(2024, 3, 5), QDate(2024, 3, 5));
    KorvaneMain::Exec("imprimerproduits");
    period(QDate(2024, 2, 28), QDate(2024, 2, 29));
    KorvaneMain::Exec("imprimerfabrications");
    const auto& jobs = fakes->jobs();
    ASSERT_EQ(jobs.size(), 6);
    EXPECT_EQ(idsOf(jobs[0], "idproduit"), QList<int>({21, 24}));
    // Lines of one order come in no set order.
    auto sorted = [](QList<int> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(sorted(idsOf(jobs[1], "idproduit")), QList<int>({21, 22, 24}));
    // Order 9 is wanted on 6 March, a day after order 8, so its single line comes last whatever
    // the order of the lines before it.
    EXPECT_EQ(idsOf(jobs[1], "idproduit").last(), 24);
    EXPECT_EQ(idsOf(jobs[2], "idformule"), QList<int>({5}));
    EXPECT_EQ(idsOf(jobs[3], "idboni"), QList<int>({62, 60}));
    // The bonus rows have no such column of their own here: bonus 62 belongs to client 11, hence
    // representative 2, and bonus 60 to client 10, hence 1.
    EXPECT_EQ(idsOf(jobs[3], "idcommercial"), QList<int>({2, 1}));  // the client's columns come along
    EXPECT_EQ(sorted(idsOf(jobs[4], "idproduit")), QList<int>({21, 22, 23}));
    EXPECT_EQ(idsOf(jobs[5], "idfab"), QList<int>({40, 41}));
}

// Open contracts: all of them, by representative, or one representative and
// one formula; the title says which.
TEST_P(CommandListsTest, ContractLists) {
    insertRow("contrat_client", {{"idcontrat", 100}, {"idclient", 10}, {"idformule", 5}, {"quantiterestante", 5}, {"datefin", "20240301"}});
    insertRow("contrat_client", {{"idcontrat", 101}, {"idclient", 11}, {"idformule", 6}, {"quantiterestante", 3}, {"datefin", "20240201"}});
    // Nothing remains on this contract, so it is closed. Its end date is the earliest, so it would
    // come first in the full list if it were let through.
    insertRow("contrat_client", {{"idcontrat", 102}, {"idclient", 10}, {"idformule", 6}, {"quantiterestante", 0}, {"datefin", "20240101"}});
    insertRow("contrat_client", {{"idcontrat", 103}, {"idclient", 10}, {"idformule", 5}, {"quantiterestante", 1}, {"datefin", "20240401"}});

    QStringList firstItems, secondItems;
    auto answer = [&](const QString& representative, const QString& second) {
        ui->dialogs.push_back([&, representative, second](QDialog& d) {
            auto& s = static_cast<Saisie&>(d);
            firstItems = qvtest::ComboEntries(s.CmbDropDown(1));
            secondItems = qvtest::ComboEntries(s.CmbDropDown(2));
            EXPECT_EQ(s.FocusField(), s.CmbDropDown(1));
            EXPECT_EQ(s.CmbDropDown(3)->currentText(), "Date de fin");
            // An empty answer leaves the combo on its default, "[Tous]" here and "[Toutes]" for
            // the second. findText gives -1 for an entry that does not exist, which would clear
            // the choice.
            if (!representative.isEmpty()) s.CmbDropDown(1)->setCurrentIndex(s.CmbDropDown(1)->findText(representative));
            if (!second.isEmpty()) s.CmbDropDown(2)->setCurrentIndex(s.CmbDropDown(2)->findText(second));
            clickOK(d);
        });
    };
    answer({}, {});
    KorvaneMain::Exec("imprimercontrats");
    EXPECT_EQ(ui->dialogTitles.last(), "Liste des contrats");
    EXPECT_EQ(firstItems, QStringList({"[Tous]", "[Par commercial]", "Dupont", "Martin"}));
    EXPECT_EQ(secondItems, QStringList({"[Toutes]", "BLE 3", "ORGE"}));
    answer("[Par commercial]", {});
    KorvaneMain::Exec("aperculistecontrats");
    answer("Dupont", "BLE 3");
    KorvaneMain::Exec("imprimerlistecontrats");
    answer({}, {});
    // Replaces the answer queued on the line above with a cancel, so that the fourth run prints
    // nothing and three jobs remain.
    ui->dialogs.back() = [](QDialog& d) { static_cast<Saisie&>(d).BtnAnnuler_Click(); };
    KorvaneMain::Exec("imprimercontrats");

    const auto& jobs = fakes->jobs();
    ASSERT_EQ(jobs.size(), 3);
    for (const auto& job : jobs) {
        // The mode is "A" even for the words that begin with "imprimer".
        EXPECT_EQ(job.mode, "A");
        EXPECT_EQ(job.kind, "contrat");
    }
    EXPECT_EQ(jobs[0].title, "Liste des contrats non terminés [ 05/03/2024 14:37 ]");
    EXPECT_TRUE(jobs[0].params.isEmpty());
    EXPECT_FALSE(jobs[0].byRepresentative);
    // Sorted by end date: 101 on 1 February, 100 on 1 March, 103 on 1 April.
    EXPECT_EQ(idsOf(jobs[0], "idcontrat"), QList<int>({101, 100, 103}));
    EXPECT_EQ(jobs[1].title, "Liste des contrats non terminés [ 05/03/2024 14:37 ]");
    EXPECT_TRUE(jobs[1].byRepresentative);
    // Grouped by representative first, by end date within each: Dupont's 100 and 103, then
    // Martin's 101, although 101 ends first. The title is the same as for the full list, so the
    // flag above tells them apart.
    EXPECT_EQ(idsOf(jobs[1], "idcontrat"), QList<int>({100, 103, 101}));
    EXPECT_EQ(jobs[2].title, "Liste des contrats BLE 3 non terminés de Dupont [ 05/03/2024 14:37 ]");
    EXPECT_EQ(idsOf(jobs[2], "idcontrat"), QList<int>({100, 103}));
}

// Open exchanges by exchange cereal: the raw materials that make it up; a
// cereal made of none lists nothing.
TEST_P(CommandListsTest, ExchangeLists) {
    insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
    insertRow("echange_mp", {{"idechangemp", 2}, {"nomechangemp", "Maïs"}});
    insertRow("echange_compo", {{"idechangecompo", 1}, {"idechangemp", 1}, {"idmp", 50}});
    // "Blé" is made of materials 50 and 51, and "Maïs" of none. Exchange 201 is on material 52,
    // which belongs to neither, so it appears only when no cereal is chosen.
    insertRow("echange_compo", {{"idechangecompo", 2}, {"idechangemp", 1}, {"idmp", 51}});
    insertRow("echange_client", {{"idechange", 200}, {"idclient", 10}, {"idmp", 50}, {"quantiterestante", 5}, {"dateechange", "20240110"}});
    insertRow("echange_client", {{"idechange", 201}, {"idclient", 11}, {"idmp", 52}, {"quantiterestante", 2}, {"dateechange", "20240102"}});
    insertRow("echange_client", {{"idechange", 202}, {"idclient", 11}, {"idmp", 51}, {"quantiterestante", 1}, {"dateechange", "20240105"}});
    insertRow("echange_client", {{"idechange", 203}, {"idclient", 10}, {"idmp", 51}, {"quantiterestante", 0}, {"dateechange", "20240101"}});

    QStringList cereals;
    // The empty string stands for leaving the combo on "[Toutes]"; the three runs give jobs 0, 1
    // and 2 in this order.
    for (const QString& cereal : {QString(), QStringLiteral("Blé"), QStringLiteral("Maïs")}) {
        ui->dialogs.push_back([&, cereal](QDialog& d) {
            auto& s = static_cast<Saisie&>(d);
            cereals = qvtest::ComboEntries(s.CmbDropDown(2));
            EXPECT_EQ(s.CmbDropDown(3)->currentText(), "Date de l'échange");
            if (!cereal.isEmpty()) s.CmbDropDown(2)->setCurrentIndex(s.CmbDropDown(2)->findText(cereal));
            clickOK(d);
        });
        KorvaneMain::Exec("imprimer-echanges");
    }
    EXPECT_EQ(cereals, QStringList({"[Toutes]", "Blé", "Maïs"}));
    EXPECT_EQ(ui->dialogTitles.last(), "Liste des échanges");
    const auto& jobs = fakes->jobs();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].kind, "echange");
    EXPECT_EQ(jobs[0].title, "Liste des échanges non terminés [ 05/03/2024 14:37 ]");
    EXPECT_EQ(idsOf(jobs[0], "idechange"), QList<int>({201, 202, 200}));
    EXPECT_EQ(jobs[1].title, "Liste des échanges Blé non terminés [ 05/03/2024 14:37 ]");
    // By date, 202 of 5 January comes before 200 of 10 January. Exchange 203 is older and on
    // material 51, but nothing remains on it.
    EXPECT_EQ(idsOf(jobs[1], "idechange"), QList<int>({202, 200}));
    EXPECT_EQ(idsOf(jobs[2], "idechange"), QList<int>());
}

// Delivery notes: at most 15 days; the ticked depots only (all of them keep
// the notes of no trip); an end before the start lists nothing.
TEST_P(CommandListsTest, DeliveryNoteList) {
    insertRow("planning", {{"idplanning", 30}, {"iddepot", 1}});
    insertRow("planning", {{"idplanning", 31}, {"iddepot", 2}});
    insertRow("bl", {{"idbl", 300}, {"idplanning", 30}, {"idclient", 10}, {"dateheurebl", "202403010000"}});
    // 23:59 on the last day is still in the period 1 to 16 March, and note 302, one minute later,
    // is not.
    insertRow("bl", {{"idbl", 301}, {"idplanning", 31}, {"idclient", 11}, {"dateheurebl", "202403162359"}});
    insertRow("bl", {{"idbl", 302}, {"idplanning", 31}, {"idclient", 11}, {"dateheurebl", "202403170000"}});
    insertRow("bl", {{"idbl", 303}, {"idplanning", 0}, {"idclient", 10}, {"dateheurebl", "202403051000"}});

    QStringList defaults;
    auto answer = [&](QDate start, QDate end, const QStringList& untick) {
        ui->dialogs.push_back([&, start, end, untick](QDialog& d) {
            auto& s = static_cast<Saisie&>(d);
            QListWidget* depots = s.LstChk(1);
            // The callback runs once per dialog, so the list is emptied to hold the defaults of
            // the latest one.
            defaults.clear();
            for (int i = 0; i < depots->count(); ++i)
                defaults << depots->item(i)->text() + (depots->item(i)->checkState() == Qt::Checked ? "+" : "-");
            defaults << s.Dtp(2)->date().toString("dd/MM") << s.Dtp(3)->date().toString("dd/MM") << s.windowTitle();
            EXPECT_EQ(s.FocusField(), depots);
            for (int i = 0; i < depots->count(); ++i)
                if (untick.contains(depots->item(i)->text())) depots->item(i)->setCheckState(Qt::Unchecked);
            s.Dtp(2)->setDate(start);
            s.Dtp(3)->setDate(end);
            clickOK(d);
        });
    };
    answer(QDate(2024, 3, 1), QDate(2024, 3, 16), {});
    KorvaneMain::Exec("imprimerlistebl");
    EXPECT_EQ(defaults, QStringList({"Usine+", "Silo Nord+", "03/03", "06/03", "Saisie"}));
    // 1 to 17 March is 16 days apart, one over the limit, so this run gives no job; 1 to 16 March,
    // 15 days apart, was accepted.
    answer(QDate(2024, 3, 1), QDate(2024, 3, 17), {});
    KorvaneMain::Exec("aperculistebl");
    answer(QDate(2024, 3, 1), QDate(2024, 3, 16), {"Usine"});
    KorvaneMain::Exec("aperculistebl");
    // Reversed dates are not refused: this run does give a job, the third, whose query returns no
    // row.
    answer(QDate(2024, 3, 16), QDate(2024, 3, 1), {});
    KorvaneMain::Exec("aperculistebl");
    answer(QDate(2024, 3, 1), QDate(2024, 3, 16), {"Usine", "Silo Nord"});
    KorvaneMain::Exec("aperculistebl");  // no depot ticked: the dialog refuses

    const auto& jobs = fakes->jobs();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].title, "Liste des bons de livraison");
    EXPECT_EQ(jobs[0].mode, "A");
    // With both depots ticked, note 303 of no trip is kept and comes first, then the one of Silo
    // Nord, then the one of Usine. With Usine unticked, both 303 and 300 go.
    EXPECT_EQ(idsOf(jobs[0], "idbl"), QList<int>({303, 301, 300}));
    EXPECT_EQ(idsOf(jobs[1], "idbl"), QList<int>({301}));
    EXPECT_EQ(idsOf(jobs[2], "idbl"), QList<int>());
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(jobs[0].sql, jobs[0].params);
    EXPECT_TRUE(rs.HasField("nomclient"));
    EXPECT_TRUE(rs.HasField("prefixedepot"));
    KorvaneData::CloseRs(rs);
}

// The client list: the representatives are offered; the answer, "*" or a
// name, goes to the list as typed.
TEST_P(CommandListsTest, ClientList) {
    QStringList offered;
    ui->dialogs.push_back([&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>("CmbList");
        offered = qvtest::ComboEntries(combo);
        combo->setEditText("*");
        clickOK(d);
    });
    KorvaneMain::Exec("imprimerclients");
    EXPECT_EQ(offered, QStringList({"Dupont", "Martin"}));
    EXPECT_EQ(ui->dialogTitles.last(), "Impression de la liste des clients");
    EXPECT_EQ(joined(fakes->events()), "call:ImprimerListeClients(A,*)");
}

// "listes" opens the shell's own value-list editor on the site's lists; "sql"
// the data layer's console.
TEST_P(CommandListsTest, ShellAndDataWindows) {
    fakes.reset();
    // This test looks for a real editor with its combo, so the fakes are rebuilt with true instead
    // of the default used by the other tests.
    fakes.emplace(true);
    insertRow("liste", {{"idliste", 1}, {"nomliste", "Chauffeurs"}});
    KorvaneMain::Exec("Listes");
    QWidget* editor = KorvaneMain::CommandRegistry::loadedForm("FrmListes");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(qvtest::ComboEntries(editor->findChild<QComboBox*>("CmbNom")), QStringList({"Chauffeurs"}));
    // Unloaded before the fakes go, so that the form does not outlive this part of the test.
    KorvaneMain::CommandRegistry::unloadForm(editor);

    // The data layer's SQL console is reached the same way.
    fakes.reset();
    KorvaneMain::Exec("SQL");
    QWidget* console = nullptr;
    // The console is found among the top-level windows by its object name. Visibility is required
    // too, so a closed one that still exists does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FrmKorvaneSQL" && w->isVisible()) console = w;
    ASSERT_NE(console, nullptr);
    // Left open, it would still match in the run on the next engine and hide a command that opened
    // nothing.
    console->close();
}

QV_DB_TEST_SUITE(CommandListsTest);

}  // namespace
