// The trip editor's double-click on a load, column by column, and its three
// sendings to the production program against a real HTTP server on loopback
// that records the raw targets: every reply case, the re-send questions, the
// partial failure of a line's batches, the switch that turns it all off, and
// no database write by any sending.
#include "CommandFakes.h"
#include "HttpFake.h"
#include "PlanningFixture.h"
#include "QtPrinters.h"
#include "base/HttpGet.h"
#include "manufacturing/BatchHandOvers.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlanningDetails.h"
#include "planning/TripActions.h"
#include "planning/TripHandOvers.h"
#include "shell/CommandRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTableView>
#include <QPointer>
#include <QPushButton>

namespace {

using qvtest::HttpFake;
using qvtest::HttpFakeResponse;

const QString kErreurEnvoi = QStringLiteral("Erreur d'envoi à Pyxolde");

class TripActionFakes final : public Manufacturing::OrderFormPrint, public Planning::PlanningSms {
public:
    QStringList calls;
    void ImprimerBonCommande(qint32 idproduit, const QString& mode) override { calls << QString("bon %1 %2").arg(idproduit).arg(mode); }
    void EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, const QDateTime& prevue,
                            const std::function<void()>& rechargerPlanning) override {
        calls << QString("sms %1 %2 %3").arg(idclient).arg(idplanning).arg(prevue.toString("dd/MM/yyyy hh:mm"));
        recharger = rechargerPlanning;
    }
    std::function<void()> recharger;  // what a sending would run
};

class InfoClientProbe : public QWidget {
    Q_OBJECT
public:
    static inline QStringList shown;
public slots:
    bool AfficherInfos(const QString& noclient) {
        shown << noclient;
        return true;
    }
};

class TripLoadActionsTest : public qvtest::PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        if (IsSkipped()) return;
        savedTimeout = KorvaneFunctions::HttpTimeoutMs;
        KorvaneFunctions::HttpTimeoutMs = 5000;
        camion(1, "Renault", 3, "");
        planning(57, 1);
        commande(5, 10);
        ligne(88, 5, 3000, QVariant(), "1");  // made in three batches
        ligne(89, 5, 1000, QVariant(), "1");  // no batch yet
        charge(201, 57, 88, 1);
        charge(202, 57, 89, 2);
        int n = 0;
        for (int idfab : {1203, 1207, 1210}) {
            insertRow("fab", {{"idfab", idfab}, {"nomfab", "VL 18"}, {"quantitefab", 1000}, {"conforme", "1"}});
            insertRow("commande_fab", {{"idcommandefab", ++n}, {"idproduit", 88}, {"idfab", idfab}, {"quantite", 1000}});
        }
        option("PyxoldeActive", "1");
        // Base address without its last "/": the paths bring their own.
        option("QuivertonWebBaseURL", http.url().chopped(1));
        http.setHandler([](const qvtest::HttpFakeRequest&) { return HttpFakeResponse{200, R"({"success": true, "message": ""})"}; });
    }
    void TearDown() override {
        if (w) delete w.data();
        KorvaneFunctions::HttpTimeoutMs = savedTimeout;
        PlanningTest::TearDown();
    }
    FrmPlanning* open() {
        if (w) delete w.data();
        w = new FrmPlanning;
        w->Modif(57);
        return w;
    }
    void dblClick(int row, int col) {
        w->LstPlanning->selectRow(row - 1);
        w->LstPlanning_MouseUp(1, 0, 0, 0);
        w->LstPlanning_DblClick(row, col);
        QApplication::processEvents();
    }
    QStringList targets() const {
        QStringList out;
        for (const auto& r : http.requests()) out << QString::fromLatin1(r.target);
        return out;
    }
    // Whatever a sending could have written.
    QString dbState() {
        return row("SELECT statutenvoi, statutproduit, quantitepesee FROM commande_produit WHERE idproduit = 88") + " " +
               row("SELECT statutenvoi FROM commande_produit WHERE idproduit = 89") + " " +
               row("SELECT statutplanning, statutenvoiplanning FROM planning WHERE idplanning = 57") + " " +
               QString::number(count("SELECT COUNT(*) FROM commande_planning")) + " " + QString::number(count("SELECT COUNT(*) FROM fab"));
    }
    // The grid is read again only by a refresh: a change made behind its back
    // shows whether one happened.
    void changeBehindTheGrid() { KorvaneData::Execute("UPDATE commande_produit SET statutenvoi = '4' WHERE idproduit IN (88, 89)"); }
    bool refreshed(int row = 1) const { return w->Grid->cell(row - 1, Planning::ColEnvoiFab).icon == 1; }

    HttpFake http;
    QPointer<FrmPlanning> w;
    TripActionFakes fakes;
    qvtest::ScopedService<Manufacturing::OrderFormPrint> orderForm{Manufacturing::services::orderFormPrint, &fakes};
    qvtest::ScopedService<Planning::PlanningSms> sms{Planning::services::planningSms, &fakes};
    int savedTimeout = 0;
};

// The raw targets: base address and path side by side, nothing trimmed.
TEST_P(TripLoadActionsTest, SendsOnTheThreePaths) {
    open();
    ASSERT_EQ(w->Grid->rowCount(), 3);
    const QString before = dbState();
    EXPECT_TRUE(w->BtnEnvoiPyxolde->isVisibleTo(w));
    w->BtnEnvoiPyxolde->click();
    EXPECT_EQ(lastStatus(), "Planning envoyé à Pyxolde avec succès.");
    EXPECT_EQ(icons.last(), 9);
    changeBehindTheGrid();
    dblClick(1, Planning::ColEnvoiFab);
    EXPECT_TRUE(refreshed(1));
    KorvaneData::Execute("UPDATE commande_produit SET statutenvoi = '' WHERE idproduit IN (88, 89)");
    open();
    dblClick(2, Planning::ColEnvoiFab);
    EXPECT_EQ(targets(), QStringList({"/planning/pyxoldeenvoi/id/57", "/fab/pyxoldeenvoi/id/1203/idproduit/88",
                                      "/fab/pyxoldeenvoi/id/1207/idproduit/88", "/fab/pyxoldeenvoi/id/1210/idproduit/88",
                                      "/produit/pyxoldeenvoi/id/89/unique/1"}));
    for (const auto& r : http.requests()) EXPECT_EQ(r.userAgent, "Korvane");
    // The order form of the line sent alone, in preview.
    EXPECT_EQ(fakes.calls, QStringList({"bon 89 A"}));
    EXPECT_TRUE(ui->boxes.isEmpty());
    KorvaneData::Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = 'QuivertonWebBaseURL'", {http.url()});
    w->BtnEnvoiPyxolde->click();
    EXPECT_EQ(targets().last(), "//planning/pyxoldeenvoi/id/57");
    EXPECT_EQ(dbState(), before);
}

// Success only for true or "true"; any other answer shows its message in
// the sending's box; a reply that looks like JSON but is not an object goes
// to the error handler; no answer at all is an empty message.
TEST_P(TripLoadActionsTest, EveryReplyOfTheTripSending) {
    struct Case {
        const char* what;
        QByteArray body;
        bool ok;
        const char* message;  // nullptr: the error handler's box
    } cases[] = {
        {"true", R"({"success": true})", true, ""},
        {"text true", R"({"success": "true", "message": "x"})", true, ""},
        {"True", R"({"success": "True", "message": "Refusé"})", false, "Refusé"},
        {"one", R"({"success": 1, "message": "Planning inconnu"})", false, "Planning inconnu"},
        {"missing", R"({"message": "Déjà reçu à 12 h"})", false, "Déjà reçu à 12 h"},
        {"null message", R"({"success": false, "message": null})", false, ""},
        {"not JSON", "<h1>502 Bad Gateway</h1>", false, "<h1>502 Bad Gateway</h1>"},
        {"array", R"([{"success": true}])", false, nullptr},
        {"unreadable message", R"({"success": false, "message": {"a": 1}})", false, nullptr},
    };
    open();
    const QString before = dbState();
    for (const Case& c : cases) {
        ui->boxes.clear();
        statuses.clear();
        http.enqueue({c.ok ? 200 : 502, c.body});
        KorvaneData::Execute("UPDATE commande_produit SET statutenvoi = '' WHERE idproduit IN (88, 89)");
        w->BtnActualiser_Click();
        changeBehindTheGrid();
        w->BtnEnvoiPyxolde_Click();
        EXPECT_EQ(refreshed(), c.ok) << c.what;
        if (c.ok) {
            EXPECT_TRUE(ui->boxes.isEmpty()) << c.what;
            EXPECT_EQ(lastStatus(), "Planning envoyé à Pyxolde avec succès.") << c.what;
            continue;
        }
        ASSERT_EQ(ui->boxes.size(), 1) << c.what;
        if (c.message) {
            EXPECT_EQ(ui->boxes[0].title, kErreurEnvoi) << c.what;
            EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8(c.message)) << c.what;
            EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical) << c.what;
            EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::OK) << c.what;
        } else {
            EXPECT_NE(ui->boxes[0].title, kErreurEnvoi) << c.what;
        }
    }
    EXPECT_EQ(http.requests().size(), int(std::size(cases)));
    KorvaneData::Execute("UPDATE commande_produit SET statutenvoi = '' WHERE idproduit IN (88, 89)");
    EXPECT_EQ(dbState(), before);
}

// The trip deleted by another workstation while its editor was open: the
// production program was sent a trip no workstation has. Now it is said, and
// nothing is sent.
TEST_P(TripLoadActionsTest, TripDeletedMeanwhileIsNotSent) {
    open();
    KorvaneData::Execute("DELETE FROM commande_planning WHERE idplanning = 57");
    KorvaneData::Execute("DELETE FROM planning WHERE idplanning = 57");
    w->BtnEnvoiPyxolde_Click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, Planning::MessagePlanningSupprime() + " Il n'a pas été envoyé à Pyxolde.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_TRUE(http.requests().isEmpty());
}

// A closed port and a server that never answers both give the empty message.
TEST_P(TripLoadActionsTest, NoAnswerIsAnEmptyMessage) {
    KorvaneFunctions::HttpTimeoutMs = 300;
    HttpFake silent;
    silent.setSilent(true);
    for (const QString& base : {HttpFake::closedPortUrl().chopped(1), silent.url().chopped(1)}) {
        KorvaneData::Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = 'QuivertonWebBaseURL'", {base});
        ui->boxes.clear();
        open();
        w->BtnEnvoiPyxolde_Click();
        ASSERT_EQ(ui->boxes.size(), 1) << base.toStdString();
        EXPECT_EQ(ui->boxes[0].title, kErreurEnvoi);
        EXPECT_EQ(ui->boxes[0].text, "");
    }
    EXPECT_TRUE(silent.waitForRequests(1, 1000));
}

// The second of three batches refused: all three are tried, one box, and the
// grid is not read again.
TEST_P(TripLoadActionsTest, OneFailedBatchOfThree) {
    http.setHandler([](const qvtest::HttpFakeRequest& r) {
        if (r.target.contains("/1207/")) return HttpFakeResponse{200, R"({"success": false, "message": "Fabrication 1207 inconnue"})"};
        return HttpFakeResponse{200, R"({"success": true})"};
    });
    open();
    changeBehindTheGrid();
    dblClick(1, Planning::ColEnvoiFab);
    EXPECT_EQ(http.requests().size(), 3);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Fabrication 1207 inconnue");
    EXPECT_FALSE(refreshed(1));
    EXPECT_TRUE(fakes.calls.isEmpty());
}

// The send state decides the question (No by default); a refusal sends
// nothing, and previews the order form only for a line without batch.
TEST_P(TripLoadActionsTest, ResendQuestions) {
    struct Case {
        const char* etat;
        int row;
        std::optional<KorvaneFunctions::MsgAnswer> answer;  // none: the default button
        const char* question;                 // title, "" for none
        int requests;
        const char* calls;
    } cases[] = {
        {"1", 2, std::nullopt, "Commande déjà envoyée", 0, "bon 89 A"},
        {"1", 1, std::nullopt, "Commande déjà envoyée", 0, ""},
        {"2", 2, KorvaneFunctions::MsgAnswer::Yes, "Commande déjà envoyée et traitée", 1, "bon 89 A"},
        {"2", 1, KorvaneFunctions::MsgAnswer::No, "Commande déjà envoyée et traitée", 0, ""},
        {"3", 2, std::nullopt, "", 1, "bon 89 A"},
        {"4", 2, std::nullopt, "", 0, ""},
        {"4", 1, std::nullopt, "", 0, ""},
    };
    for (const Case& c : cases) {
        const int before = int(http.requests().size());
        fakes.calls.clear();
        ui->boxes.clear();
        KorvaneData::Execute("UPDATE commande_produit SET statutenvoi = ? WHERE idproduit IN (88, 89)", {QString(c.etat)});
        open();
        if (c.answer) ui->answers.push_back(*c.answer);
        dblClick(c.row, Planning::ColEnvoiFab);
        const QString what = QString("%1 row %2").arg(c.etat).arg(c.row);
        EXPECT_EQ(int(http.requests().size()) - before, c.requests) << what.toStdString();
        EXPECT_EQ(fakes.calls.join(','), c.calls) << what.toStdString();
        if (*c.question) {
            ASSERT_EQ(ui->boxes.size(), 1) << what.toStdString();
            EXPECT_EQ(ui->boxes[0].title, c.question);
            EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Question);
            EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
        } else {
            EXPECT_TRUE(ui->boxes.isEmpty()) << what.toStdString();
        }
        ui->answers.clear();
    }
}

TEST_P(TripLoadActionsTest, PyxoldeOffSendsNothing) {
    KorvaneData::Execute("UPDATE parametre SET valeurparam = '0' WHERE nomparam = 'PyxoldeActive'");
    open();
    EXPECT_FALSE(w->BtnEnvoiPyxolde->isVisibleTo(w));
    EXPECT_EQ(w->Grid->cell(0, Planning::ColEnvoiFab).icon, -1);
    w->BtnEnvoiPyxolde_Click();
    dblClick(1, Planning::ColEnvoiFab);
    dblClick(2, Planning::ColEnvoiFab);
    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// What each column opens; an empty compartment offers its order lines.
TEST_P(TripLoadActionsTest, DoubleClickByColumn) {
    qvtest::ScopedCommandFakes windows;
    KorvaneMain::CommandRegistry::addForm("FrmInfoClient", [] { return new InfoClientProbe; });
    InfoClientProbe::shown.clear();
    open();
    dblClick(1, Planning::ColIdProduit);
    dblClick(1, Planning::ColFab);  // icon 1: its three batches, in order
    EXPECT_EQ(windows.events().filter(".Modif"), QStringList({"FrmCommande.ModifCommande(5)", "FrmCommande.ModifProduit(88)",
                                                              "FrmFabrication.Modif(1203)", "FrmFabrication.Modif(1207)",
                                                              "FrmFabrication.Modif(1210)"}));
    dblClick(1, Planning::ColClient);
    EXPECT_EQ(InfoClientProbe::shown, QStringList({"000010"}));

    // A batch to make: refreshed once the creation dialog has been through
    // (closed here), else the beep and the message: the line was deleted
    // meanwhile, which the batch creation beeps at too.
    changeBehindTheGrid();
    const QString line89 = row("SELECT * FROM commande_produit WHERE idproduit = 89");
    KorvaneData::Execute("UPDATE commande_produit SET idproduit = 90 WHERE idproduit = 89");
    dblClick(2, Planning::ColFab);
    EXPECT_EQ(ui->beeps, 2);
    EXPECT_EQ(lastStatus(), "Les formules ne correspondent pas !");
    EXPECT_FALSE(refreshed(2));
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    KorvaneData::Execute("UPDATE commande_produit SET idproduit = 89 WHERE idproduit = 90");
    ASSERT_EQ(row("SELECT * FROM commande_produit WHERE idproduit = 89"), line89);
    dblClick(2, Planning::ColFab);
    EXPECT_EQ(ui->dialogTitles, QStringList({"Fabrication"}));
    EXPECT_TRUE(refreshed(2));

    // The SMS gets the trip's planned date; a sending reloads the trip.
    const QString prevue = w->DtpDateHeure->dateTime().toString("dd/MM/yyyy hh:mm");
    dblClick(1, Planning::ColSMS);
    ASSERT_TRUE(fakes.recharger);
    KorvaneData::Execute("UPDATE commande_produit SET statutenvoi = '0' WHERE idproduit IN (88, 89)");
    fakes.recharger();
    EXPECT_FALSE(refreshed(2));
    changeBehindTheGrid();
    fakes.recharger();
    EXPECT_TRUE(refreshed(2));
    // No note and "Créer BL" off (nothing weighed): nothing; a note: printed.
    ASSERT_FALSE(w->BtnCreerBL->isEnabled());
    dblClick(1, Planning::ColBL);
    insertRow("bl", {{"idbl", 700}, {"idclient", 10}, {"idplanning", 57}, {"fichierbl", ""}, {"fichiereti", ""}, {"dateheurebl", ""}});
    dblClick(1, Planning::ColBL);
    EXPECT_EQ(fakes.calls, QStringList({"sms 10 57 " + prevue}));
    EXPECT_EQ(windows.events().filter("ChargerBL"), QStringList({"FrmImprimerBL.ChargerBL(700) mode=P"}));

    // The empty compartment 3 opens the order-line picker.
    ui->dialogTitles.clear();
    dblClick(3, Planning::ColFormule);
    EXPECT_EQ(ui->dialogTitles, QStringList({"Produits commandés à planifier"}));
    w->BtnAjout->setEnabled(false);
    w->LstPlanning_DblClick(3, Planning::ColFormule);
    EXPECT_EQ(ui->dialogTitles.size(), 1);
    KorvaneMain::CommandRegistry::unloadForm(KorvaneMain::CommandRegistry::loadedForm("FrmInfoClient"));
}

// The load details, with the column's field taking the focus; the trip is
// read again when they close; a load gone meanwhile shows nothing.
TEST_P(TripLoadActionsTest, LoadDetailsFromTheGrid) {
    const std::pair<int, const char*> cases[] = {{Planning::ColSiloChargement, "CmbSiloAttente"},
                                                 {Planning::ColOrdreChargement, "TxtOrdreChargement"},
                                                 {Planning::ColOrdreLivraison, "TxtOrdreLivraison"},
                                                 {Planning::ColPesee, "TxtQuantitePesee"},
                                                 {Planning::ColCase, "TxtQuantitePesee"}};
    open();
    for (const auto& [col, field] : cases) {
        QString focus, title;
        ui->dialogs.push_back([&](QDialog& d) {
            auto& details = static_cast<FrmPlanningDetails&>(d);
            title = details.windowTitle();
            focus = details.ChampFocus ? details.ChampFocus->objectName() : "-";
            details.TxtOrdreLivraison->setText("4");
            details.BtnOK->click();
        });
        changeBehindTheGrid();
        dblClick(1, col);
        EXPECT_EQ(focus, field) << col;
        EXPECT_EQ(title, "VL 18");
        EXPECT_TRUE(refreshed(1)) << col;
        KorvaneData::Execute("UPDATE commande_produit SET statutenvoi = '' WHERE idproduit IN (88, 89)");
        w->BtnActualiser_Click();
    }
    EXPECT_EQ(text("SELECT ordrelivraison FROM commande_planning WHERE idcommandeplanning = 201"), "4");
    KorvaneData::Execute("DELETE FROM commande_planning WHERE idcommandeplanning = 202");
    ui->dialogTitles.clear();
    dblClick(2, Planning::ColFormule);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QV_DB_TEST_SUITE(TripLoadActionsTest);

}  // namespace

#include "TripLoadActionsTest.moc"
