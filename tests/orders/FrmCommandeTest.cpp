// The order window offscreen: opened by its command words, the client number
// filling the client frame, the header inserted then updated, the refusals
// that store nothing, loading a stored order, and the size it keeps.
#include "../clients/ClientsFixture.h"
#include "FixedClock.h"
#include "base/Platform.h"
#include "base/SettingsStore.h"
#include "data/schema/SchemaDef.h"
#include "orders/CommandeClientFrame.h"
#include "orders/CommandeEnteteFrame.h"
#include "orders/CommandeLigneFrame.h"
#include "orders/FrmCommande.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "shell/FormRegistry.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class FrmCommandeTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        auto recorded = std::make_unique<qvtest::WaitsRecorded>(QDateTime(QDate(2026, 12, 14), QTime(9, 41, 27)));
        clock = recorded.get();
        previousClock = KorvaneFunctions::SetClock(std::move(recorded));
        // Without a default depot the window warns as it opens.
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "1");
        Orders::InstallOrderWindows();
        KorvaneMain::InstallCommands();
        ShellDb::InstallDatabaseCommands();
        commercial(1, "Paul");
        client(10, "000010", "GAEC du Lac", 1, {{"commentaire", "Client fidèle\r\n! Chemin étroit"}, {"consignesliv", "Appeler avant"}});
        client(11, "000011", "EARL des Prés", 1);
        insertRow("client_tel", {{"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", "Pierre"}});
        insertRow("commande", {{"idcommande", 7}, {"idclient", 10}, {"datecommande", "202611020815"}, {"datesouhaitee", "202611050000"},
                               {"datelimite", ""}, {"commentairecommande", "Ancienne"}, {"statutcommande", "3"}});
        insertRow("commande_produit", {{"idproduit", 70}, {"idcommande", 7}, {"nomproduit", "VL 18"}, {"quantitecommandee", 12000},
                                       {"silolivraison", "S2"}});
    }
    void TearDown() override {
        for (QWidget* w : KorvaneMain::FormRegistry::forms())
            if (qobject_cast<FrmCommande*>(w)) delete w;
        QApplication::processEvents();
        KorvaneMain::CommandRegistry::remove("FrmCommande");
        // No click of the window holds a fixed wait: what it saved is read back at once.
        if (clock) {
            EXPECT_EQ(clock->waited, 0);
        }
        if (previousClock) KorvaneFunctions::SetClock(std::move(previousClock));
        ClientsTest::TearDown();
    }
    FrmCommande* open(const char* word = "ajoutcommande") {
        const int before = KorvaneMain::FormRegistry::count();
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        if (KorvaneMain::FormRegistry::count() == before) return nullptr;
        return qobject_cast<FrmCommande*>(KorvaneMain::FormRegistry::forms().last());
    }
    static QStringList rows(const QTreeWidget* l) {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < l->columnCount(); ++c) cells << l->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    }
    std::unique_ptr<KorvaneFunctions::Clock> previousClock;
    const qvtest::WaitsRecorded* clock = nullptr;
};

// "ajoutcommande": a new order with today's dates and the number forecast;
// a six-digit number fills the client frame and moves on to the comment;
// the first save inserts the order at status '0' and shows its real number,
// the next one updates it and leaves the status alone.
TEST_P(FrmCommandeTest, NewOrderHeaderInsertedThenUpdated) {
    FrmCommande* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Commande");
    EXPECT_TRUE(w->NouvelleCommande);
    EXPECT_EQ(w->Entete()->TxtNoInt->text(), "8");
    EXPECT_EQ(w->Entete()->DtpCommande->dateTime(), QDateTime(QDate(2026, 12, 14), QTime(9, 41)));
    EXPECT_EQ(w->Entete()->DtpSouhait->dateTime(), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_FALSE(w->Entete()->ChkLimite->isChecked());
    EXPECT_FALSE(w->Entete()->DtpLimite->isEnabled());
    EXPECT_FALSE(w->Entete()->PctListeProduits->isEnabled());
    EXPECT_FALSE(w->FrameProduit->isVisible());
    EXPECT_FALSE(w->Ligne()->FrameFacturation->isVisible());

    w->Client()->TxtNoClient->setText("00001");
    EXPECT_EQ(w->Client()->TxtInfoClient->toPlainText(), "");
    w->Client()->TxtNoClient->setText("000010");
    QApplication::processEvents();
    EXPECT_EQ(lastStatus(), "GAEC du Lac, Rennes (1 rue des Blés) [000010]");
    EXPECT_EQ(w->Client()->TxtInfoClient->toPlainText(), "GAEC du Lac\n1 rue des Blés\n35000 Rennes\nCommercial : Paul\n\n06 12 34 56 78 (Pierre)");
    EXPECT_EQ(w->Client()->TxtClientCommentaire->toPlainText(), "Client fidèle\n! Chemin étroit");
    EXPECT_EQ(w->Client()->TxtClientConsignesFab->toPlainText(), "-");
    EXPECT_EQ(w->Client()->TxtClientConsignesLiv->toPlainText(), "Appeler avant");
    EXPECT_EQ(rows(w->Client()->LstHistorique), QStringList({"70|05/11/26|VL 18|12" + QString(QChar(0x00A0)) + "000|S2"}));
    EXPECT_EQ(w->Client()->BtnHistorique->text(), "+ (1)");
    EXPECT_TRUE(w->Client()->BtnHistorique->isEnabled());
    EXPECT_EQ(w->Client()->BtnEchanges->text(), "Échanges (0)");
    EXPECT_FALSE(w->Client()->BtnEchanges->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), w->Entete()->TxtCommentaire);
    // A "!" line of the client's comment turns the number red.
    EXPECT_EQ(w->Client()->TxtNoClient->palette().color(QPalette::Base), QColor(255, 0, 0));

    w->Entete()->ChkLimite->setChecked(true);
    EXPECT_TRUE(w->Entete()->DtpLimite->isEnabled());
    w->Entete()->DtpLimite->setDateTime(QDateTime(QDate(2026, 12, 20), QTime(17, 30)));
    w->Entete()->DtpSouhait->setDate(QDate(2026, 12, 18));
    w->Entete()->TxtCommentaire->setPlainText("Livrer le matin");
    w->Entete()->TxtConsignesFab->setPlainText("Granulé 4 mm");
    w->Entete()->BtnOKCommande->click();
    EXPECT_EQ(lastStatus(), "Commande enregistrée !");
    EXPECT_EQ(icons.last(), 1);
    const qint32 id = GetCount("SELECT MAX(idcommande) FROM commande");
    EXPECT_EQ(w->Entete()->TxtNoInt->text(), QString::number(id));
    EXPECT_FALSE(w->NouvelleCommande);
    EXPECT_TRUE(w->Entete()->PctListeProduits->isEnabled());
    // The editor opens at once on the order's first line; the order's own
    // OK waits until it closes.
    EXPECT_TRUE(w->FrameProduit->isVisibleTo(w));
    EXPECT_TRUE(w->Ligne()->NouveauProduit);
    EXPECT_EQ(rows(w->Entete()->LstProduits), QStringList({"|[Nouveau]| ||"}));
    EXPECT_FALSE(w->Entete()->BtnOKCommande->isEnabled());
    w->Ligne()->BtnAnnulerProduit->click();
    EXPECT_EQ(rows(w->Entete()->LstProduits), QStringList());
    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM commande WHERE idcommande = ?", {id});
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Field("idclient").toInt(), 10);
    EXPECT_EQ(rs.Field("datecommande").toString(), "202612140941");
    EXPECT_EQ(rs.Field("datesouhaitee").toString(), "202612180000");
    EXPECT_EQ(rs.Field("datelimite").toString(), "202612201730");
    EXPECT_EQ(rs.Field("commentairecommande").toString(), "Livrer le matin");
    EXPECT_EQ(rs.Field("consignesfab").toString(), "Granulé 4 mm");
    EXPECT_EQ(rs.Field("statutcommande").toString(), "0");
    KorvaneData::CloseRs(rs);

    // Another client, no limit, a new comment: the same row, status kept.
    KorvaneData::Execute("UPDATE commande SET statutcommande = '1' WHERE idcommande = ?", {id});
    w->Client()->TxtNoClient->setText("000011");
    EXPECT_EQ(rows(w->Client()->LstHistorique), QStringList());
    w->Entete()->ChkLimite->setChecked(false);
    w->Entete()->TxtCommentaire->setPlainText("Livrer l'après-midi");
    w->Entete()->BtnOKCommande->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande"), 2);
    EXPECT_EQ(GetCount("SELECT idclient FROM commande WHERE idcommande = ?", {id}), 11);
    EXPECT_EQ(GetStringValue("SELECT datelimite FROM commande WHERE idcommande = ?", "?", {id}), "");
    EXPECT_EQ(GetStringValue("SELECT commentairecommande FROM commande WHERE idcommande = ?", "", {id}), "Livrer l'après-midi");
    EXPECT_EQ(GetStringValue("SELECT statutcommande FROM commande WHERE idcommande = ?", "", {id}), "1");
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A number of the wrong length, or naming no client, is refused and stores
// nothing; an unknown number leaves the frame of the last client shown.
TEST_P(FrmCommandeTest, InvalidClientNumberStoresNothing) {
    FrmCommande* w = open("ajoutercommande");
    ASSERT_NE(w, nullptr);
    w->Client()->TxtNoClient->setText("000010");
    const QString frame = w->Client()->TxtInfoClient->toPlainText();
    for (const char* no : {"00001", "999999", "0000100"}) {
        w->Client()->TxtNoClient->setText(no);
        w->Entete()->BtnOKCommande->click();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande"), 1) << no;
        EXPECT_TRUE(w->NouvelleCommande) << no;
        EXPECT_TRUE(KorvaneMain::LoadedFlashTimers().size() > 0) << no;
    }
    w->Client()->TxtNoClient->setText("999999");
    EXPECT_EQ(lastStatus(), "Ce client n'existe pas.");
    EXPECT_EQ(w->Client()->TxtInfoClient->toPlainText(), frame);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Enter in the number box searches: a part of one client's name writes its
// number, which fills the frame.
TEST_P(FrmCommandeTest, EnterSearchesTheClient) {
    FrmCommande* w = new FrmCommande;
    w->Client()->TxtNoClient->setText("prés");
    emit w->Client()->TxtNoClient->returnPressed();
    EXPECT_EQ(w->Client()->TxtNoClient->text(), "000011");
    EXPECT_TRUE(w->Client()->TxtInfoClient->toPlainText().startsWith("EARL des Prés\n"));
    delete w;
}

// "modifiercommande" loads a stored order: its number, client, dates, texts;
// an empty limit shows the box unchecked; the order's own lines stay out of
// the client's last lines.
TEST_P(FrmCommandeTest, ModifCommandeLoadsTheOrder) {
    ui->inputs.push_back(QString("7"));
    FrmCommande* w = open("modifiercommande");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ui->prompts, QStringList({"Entrez le numéro de commande :"}));
    EXPECT_FALSE(w->NouvelleCommande);
    EXPECT_EQ(w->Entete()->TxtNoInt->text(), "7");
    EXPECT_EQ(w->Client()->TxtNoClient->text(), "000010");
    EXPECT_EQ(w->Entete()->DtpCommande->dateTime(), QDateTime(QDate(2026, 11, 2), QTime(8, 15)));
    EXPECT_EQ(w->Entete()->DtpSouhait->date(), QDate(2026, 11, 5));
    EXPECT_FALSE(w->Entete()->ChkLimite->isChecked());
    EXPECT_EQ(w->Entete()->TxtCommentaire->toPlainText(), "Ancienne");
    EXPECT_EQ(rows(w->Client()->LstHistorique), QStringList());
    EXPECT_EQ(w->Client()->BtnHistorique->text(), "+ (1)");
    EXPECT_TRUE(w->Entete()->PctListeProduits->isEnabled());
    // A number naming no order leaves a new order.
    FrmCommande* fresh = new FrmCommande;
    fresh->ModifCommande(99);
    EXPECT_TRUE(fresh->NouvelleCommande);
    delete fresh;
}

// "modifproduit" opens the line's order with the line in the editor.
TEST_P(FrmCommandeTest, ModifProduitOpensTheOrder) {
    ui->inputs.push_back(QString("70"));
    FrmCommande* w = open("modifproduit");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Entete()->TxtNoInt->text(), "7");
    EXPECT_FALSE(w->NouvelleCommande);
    EXPECT_TRUE(w->FrameProduit->isVisibleTo(w));
    EXPECT_EQ(w->Ligne()->IDProduit, 70);
    EXPECT_EQ(w->Ligne()->TxtSiloLivraison->text(), "S2");
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QStringList lignes(QTreeWidget* l) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < l->columnCount(); ++c) cells << l->topLevelItem(i)->text(c);
        out << cells.join('|');
    }
    return out;
}

// A loaded order lists its lines (" " for nothing weighed); a line made or on
// a trip is not deleted; another is, after the question, and the list keeps
// the selected position.
TEST_P(FrmCommandeTest, LinesListedAndDeleted) {
    insertRow("commande_produit", {{"idproduit", 71}, {"idcommande", 7}, {"nomproduit", "Porc"}, {"quantitecommandee", 800},
                                   {"quantitepesee", 795}, {"silolivraison", ""}});
    insertRow("commande_produit", {{"idproduit", 72}, {"idcommande", 7}, {"nomproduit", "Orge"}, {"quantitecommandee", 500},
                                   {"silolivraison", "S1"}});
    insertRow("commande_fab", {{"idproduit", 70}, {"idfab", 1}, {"quantite", 12000}});
    insertRow("commande_planning", {{"idplanning", 1}, {"idproduit", 70}});
    insertRow("commande_planning", {{"idplanning", 1}, {"idproduit", 71}});
    FrmCommande* w = new FrmCommande;
    w->ListerProduits();  // a new order lists nothing
    EXPECT_EQ(w->Entete()->LstProduits->topLevelItemCount(), 0);
    w->ModifCommande(7);
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(lignes(w->Entete()->LstProduits), QStringList({"70|VL 18|12" + nbsp + "000| |S2", "71|Porc|800|795|", "72|Orge|500| |S1"}));

    const struct {
        int row;
        const char* message;
    } refus[] = {{0, "Ce produit est déjà fabriqué et planifié !"}, {1, "Ce produit est déjà planifié !"}};
    for (const auto& r : refus) {
        w->Entete()->LstProduits->setCurrentItem(w->Entete()->LstProduits->topLevelItem(r.row));
        w->Entete()->BtnSupprProduit->click();
        EXPECT_EQ(lastStatus(), QString::fromUtf8(r.message));
        EXPECT_EQ(icons.last(), 6);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    KorvaneData::Execute("DELETE FROM commande_planning");
    w->Entete()->LstProduits->setCurrentItem(w->Entete()->LstProduits->topLevelItem(0));
    w->Entete()->BtnSupprProduit->click();
    EXPECT_EQ(lastStatus(), "Ce produit est déjà fabriqué !");

    w->Entete()->LstProduits->setCurrentItem(w->Entete()->LstProduits->topLevelItem(2));
    ui->answers = {KorvaneFunctions::MsgAnswer::No, KorvaneFunctions::MsgAnswer::Yes};
    w->Entete()->BtnSupprProduit->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Etes-vous sûr(e) de vouloir supprimer ce produit de la commande ?");
    EXPECT_EQ(ui->boxes[0].title, "Supprimer produit");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit WHERE idproduit = 72"), 1);
    w->Entete()->LstProduits->setCurrentItem(w->Entete()->LstProduits->topLevelItem(1));
    w->Entete()->BtnSupprProduit->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit WHERE idproduit = 71"), 0);
    EXPECT_EQ(lignes(w->Entete()->LstProduits), QStringList({"70|VL 18|12" + nbsp + "000| |S2", "72|Orge|500| |S1"}));
    // The second position again: now the other line.
    ASSERT_NE(w->Entete()->LstProduits->currentItem(), nullptr);
    EXPECT_EQ(w->Entete()->LstProduits->currentItem()->text(0), "72");
    delete w;
}

// The width and height are kept in twips under Commande, always without the
// line editor; the next window opens at that size.
TEST_P(FrmCommandeTest, KeepsItsSize) {
    FrmCommande* w = new FrmCommande;
    w->resize(900, 760);
    w->Resize(true);
    EXPECT_TRUE(w->LigneAffichee);
    EXPECT_EQ(w->width(), 900 + 337);
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(KorvaneFunctions::GetSetting("Commande", "Width"), QString::number(900 * 15));
    EXPECT_EQ(KorvaneFunctions::GetSetting("Commande", "Height"), QString::number(760 * 15));
    FrmCommande* next = new FrmCommande;
    EXPECT_EQ(next->size(), QSize(900, 760));
    EXPECT_FALSE(next->LigneAffichee);
    delete next;
}

// With an invoicing export active the line's invoicing box follows the
// client: unchecked for a client marked not to invoice.
TEST_P(FrmCommandeTest, InvoicingFollowsTheClient) {
    KorvaneData::Execute("UPDATE parametre SET valeurparam = '1' WHERE nomparam = 'ProjectionActive'");
    if (GetCount("SELECT COUNT(*) FROM parametre WHERE nomparam = 'ProjectionActive'") == 0)
        insertRow("parametre", {{"nomparam", "ProjectionActive"}, {"valeurparam", "1"}});
    insertRow("client_fact", {{"idclient", 11}, {"idclientfact", QVariant()}});
    FrmCommande* w = new FrmCommande;
    EXPECT_TRUE(w->Ligne()->FacturationActive);
    w->Client()->TxtNoClient->setText("000010");
    EXPECT_TRUE(w->Ligne()->ChkCeres->isChecked());
    EXPECT_TRUE(w->Ligne()->TxtPrix->isEnabledTo(w->Ligne()->PctProduit));
    w->Client()->TxtNoClient->setText("000011");
    EXPECT_FALSE(w->Ligne()->ChkCeres->isChecked());
    EXPECT_FALSE(w->Ligne()->TxtPrix->isEnabledTo(w->Ligne()->PctProduit));
    delete w;
}

// The line editor is made when a line is first opened: the client chosen
// before decides its invoicing box, its text fields keep their columns'
// lengths and its raw-material time is the window's opening.
TEST_P(FrmCommandeTest, LineEditorMadeWhenFirstOpened) {
    KorvaneData::Execute("UPDATE parametre SET valeurparam = '1' WHERE nomparam = 'ProjectionActive'");
    if (GetCount("SELECT COUNT(*) FROM parametre WHERE nomparam = 'ProjectionActive'") == 0)
        insertRow("parametre", {{"nomparam", "ProjectionActive"}, {"valeurparam", "1"}});
    insertRow("client_fact", {{"idclient", 11}, {"idclientfact", QVariant()}});
    if (GetCount("SELECT COUNT(*) FROM depot WHERE iddepot = 1") == 0) insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}});
    const struct {
        const char* client;
        bool invoiced;
    } cases[] = {{"000010", true}, {"000011", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        FrmCommande* w = new FrmCommande;
        EXPECT_EQ(w->findChild<QLineEdit*>("TxtDesignation"), nullptr);
        if (*c.client) w->Client()->TxtNoClient->setText(c.client);
        // Opened later in the day.
        auto opening = KorvaneFunctions::SetClock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(11, 5))));
        CommandeLigneFrame* l = w->Ligne();
        KorvaneFunctions::SetClock(std::move(opening));
        EXPECT_EQ(w->Ligne(), l);
        EXPECT_TRUE(l->FacturationActive);
        EXPECT_EQ(l->ChkCeres->isChecked(), c.invoiced);
        EXPECT_EQ(l->TxtPrix->isEnabledTo(l->PctProduit), c.invoiced);
        EXPECT_EQ(l->DtpDateHeureMP->dateTime().toString("yyyyMMddHHmm"), "202612140941");
        EXPECT_EQ(l->TxtDesignation->maxLength(), KorvaneData::schema::ColumnLength(QStringLiteral("commande_produit"), QStringLiteral("nomproduit")));
        EXPECT_EQ(l->CmbDepot->GetID(), "1");  // the default depot
        delete w;
    }
}

QV_DB_TEST_SUITE(FrmCommandeTest);

}  // namespace
