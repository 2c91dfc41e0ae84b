// The load-details window on a small mill: a line made in two batches (one
// with a bagged raw material), a raw material delivered as such, a line with
// neither, a load whose line is gone. What it shows, what it refuses, and
// what one save writes: batches each with their own fields, cleanings by
// letter, rounded orders, hand weighings only when changed, bag lots cut.
#include "FailingCommit.h"
#include "PlanningFixture.h"
#include "QtPrinters.h"
#include "planning/FrmPlanningDetails.h"
#include "planning/LoadDetails.h"
#include "shell/StatusBar.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

class LoadDetailsTest : public qvtest::PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        if (IsSkipped()) return;
        // Field checks write to the main window's status bar.
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        insertRow("changement", {{"idchangement", 50}, {"lettrechangement", "1"}, {"nomchangement", "Rinçage"}, {"niveauchangement", ""}});
        insertRow("changement", {{"idchangement", 51}, {"lettrechangement", "2"}, {"nomchangement", "Balayage"}, {"niveauchangement", ""}});
        insertRow("changement", {{"idchangement", 52}, {"lettrechangement", "E"}, {"nomchangement", "Entrée"}, {"niveauchangement", ""}});
        camion(1, "Renault", 4, "");
        planning(1, 1);
        commande(5, 10);
        ligne(50, 5, 2850, 2840, "1");
        ligne(51, 5, 1000, 990, "1");
        ligne(52, 5, 500, QVariant(), "1");
        charge(101, 1, 50, 1, "2");
        KorvaneData::Execute("UPDATE commande_planning SET ordrechargement = 3 WHERE idcommandeplanning = 101");
        charge(102, 1, 51, 2);
        charge(103, 1, 52, 3, "Z");
        charge(104, 1, 99, 4);  // its line is gone
        insertRow("mp", {{"idmp", 7}, {"nommp", "BLÉ"}, {"sacs", "0"}, {"idstockserie", 70}});
        insertRow("mp", {{"idmp", 8}, {"nommp", "MINÉRAL"}, {"sacs", "1"}, {"idstockserie", 80}});
        fab(1203, "Luc", "1", "S1");
        fab(1207, "Marc", "N", "S2");
        insertRow("commande_fab", {{"idcommandefab", 1}, {"idproduit", 50}, {"idfab", 1207}, {"quantite", 1000}});
        insertRow("commande_fab", {{"idcommandefab", 2}, {"idproduit", 50}, {"idfab", 1203}, {"quantite", 1850}});
        fabMP(11, 1203, 7, 2500, 2510, "2");
        fabMP(12, 1203, 8, 50, QVariant(), "0", "LOT-A");
        fabMP(13, 1203, 7, 300, QVariant(), "0");
        fabMP(21, 1207, 8, 40, 40, "2", "LOT-B");
        // Line 51: wheat sold as such, from cell C1, not yet posted to stock.
        insertRow("commande_mp", {{"idcommandemp", 1}, {"idproduit", 51}, {"idmp", 7}, {"pourcentmp", 100}, {"quantitecommandemp", 1000}});
        insertRow("commande_mp_produit", {{"idproduit", 51}, {"idstockop", QVariant()}, {"nocellule", "C1"}, {"nomtechnicien", "Luc"},
                                          {"siloattente", "S3"}, {"dateheure", ""}});
        insertRow("stock_op", {{"idstockop", 300}, {"idstockserie", 70}, {"quantiteop", -990}, {"nocellule", "C1"}, {"lettrechangement", "M"},
                               {"dateheureop", "202612150800"}});
        insertRow("stock_op", {{"idstockop", 301}, {"idstockserie", 5}, {"quantiteop", -990}, {"nocellule", "C1"}, {"lettrechangement", "M"},
                               {"dateheureop", "202612150800"}});
    }
    void TearDown() override {
        KorvaneMain::MainStatusBar() = savedBar;
        PlanningTest::TearDown();
    }
    void fab(int id, const QString& technicien, const QString& nett, const QString& silo) {
        insertRow("fab", {{"idfab", id}, {"nomfab", "VL 18"}, {"dateheurefab", "202612150600"}, {"quantitefab", 1000}, {"quantitedest", 0},
                          {"nomtechnicien", technicien}, {"nettmelangeuse", nett}, {"siloattente", silo}, {"conforme", ""}});
    }
    void fabMP(int id, int idfab, int idmp, int quantite, const QVariant& pesee, const QString& type, const QString& nosac = "") {
        insertRow("fab_mp", {{"idfabmp", id}, {"idfab", idfab}, {"idmp", idmp}, {"nocellule", ""}, {"pourcentmp", 0}, {"quantitefabmp", quantite},
                             {"quantitepesee", pesee}, {"typepesee", type}, {"dateheure", ""}, {"nosac", nosac}});
    }
    static QStringList captions(const FrmPlanningDetails& d) {
        QStringList out;
        for (int i = 1; i < d.BtnFab.size(); ++i) out << d.BtnFab[i]->text() + (d.BtnFab[i]->isEnabled() ? "" : "*");
        return out;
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
    // The open in-place editor of a list, null when none.
    static QLineEdit* editor(QTreeWidget* l) {
        for (QLineEdit* e : l->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Types into the first column of a row as the user does, Enter included.
    static void typeRow(QTreeWidget* l, int row, const QString& text) {
        l->setCurrentItem(l->topLevelItem(row));
        l->editItem(l->topLevelItem(row), 0);
        QLineEdit* e = editor(l);
        ASSERT_NE(e, nullptr);
        e->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(e, &enter);
        QApplication::processEvents();
    }
    // Waits (at most 5 s) for an editor to open in the list.
    static QLineEdit* waitForEditor(QTreeWidget* l) {
        QElapsedTimer t;
        t.start();
        while (!editor(l) && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return editor(l);
    }
    QString saved() {
        return row("SELECT nettcase, ordrechargement, ordrelivraison FROM commande_planning WHERE idcommandeplanning = 101") + " / " +
               text("SELECT quantitepesee FROM commande_produit WHERE idproduit = 50") + " / " +
               row("SELECT nomtechnicien, nettmelangeuse, siloattente FROM fab WHERE idfab = 1203") + " / " +
               row("SELECT nomtechnicien, nettmelangeuse, siloattente FROM fab WHERE idfab = 1207");
    }
    QString weighings() {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idfabmp, quantitepesee, typepesee, nosac FROM fab_mp ORDER BY idfabmp");
        for (; !rs.Eof(); rs.MoveNext())
            out << rs.Field(0).toString() + ":" + (rs.Field(1).isNull() ? "NULL" : rs.Field(1).toString()) + ":" + rs.Field(2).toString() +
                       ":" + rs.Field(3).toString();
        return out.join(' ');
    }

    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
};

TEST_P(LoadDetailsTest, AMissingLoadOrOrderLineAnswersNo) {
    for (int id : {999, 104}) {
        FrmPlanningDetails d;
        EXPECT_FALSE(d.SetIDCommandePlanning(id)) << id;
        EXPECT_EQ(d.windowTitle(), "Détails");
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Two batches: each keeps what was typed for it until the one save; cleanings
// go back as letters ("[aucun]" as "N"); orders round half to even.
TEST_P(LoadDetailsTest, TwoBatchesEachSaveTheirOwnFields) {
    FrmPlanningDetails d;
    ASSERT_TRUE(d.SetIDCommandePlanning(101));
    d.show();
    EXPECT_EQ(d.windowTitle(), "VL 18");
    EXPECT_EQ(captions(d), QStringList({"1203*", "1207"}));
    EXPECT_EQ(d.TxtQuantitePesee->text(), "2840");
    EXPECT_EQ(d.CmbNettCase->currentText(), "Balayage");
    EXPECT_EQ(d.TxtOrdreChargement->text(), "3");
    EXPECT_EQ(d.TxtOrdreLivraison->text(), "");
    EXPECT_EQ(d.CmbNomTechnicien->currentText(), "Luc");
    EXPECT_EQ(d.CmbNettMel->currentText(), "Rinçage");
    EXPECT_EQ(d.CmbSiloAttente->currentText(), "S1");
    // Cleaning lists: none, then the cleaning kinds only (no operation "Entrée").
    QStringList nett;
    for (int i = 0; i < d.CmbNettMel->count(); ++i) nett << d.CmbNettMel->itemText(i);
    EXPECT_EQ(nett, QStringList({"[aucun]", "Rinçage", "Balayage"}));
    // No hand weighings on this site; the bag lots of the batch shown.
    EXPECT_FALSE(d.LstMP[1]->isVisible());
    EXPECT_TRUE(d.LstSacs[1]->isVisible());
    EXPECT_EQ(rows(d.LstSacs[1]), QStringList({"LOT-A|MINÉRAL"}));

    d.CmbNomTechnicien->setCurrentText("Paul");
    d.BtnFab[2]->click();
    EXPECT_EQ(captions(d), QStringList({"1203", "1207*"}));
    EXPECT_EQ(d.CmbNomTechnicien->currentText(), "Marc");
    EXPECT_EQ(d.CmbNettMel->currentText(), "[aucun]");
    EXPECT_TRUE(d.LstSacs[2]->isVisible());
    EXPECT_FALSE(d.LstSacs[1]->isVisible());
    d.CmbNomTechnicien->setCurrentText("Zoé");
    d.CmbNettMel->setCurrentText("Balayage");
    d.CmbNettCase->setCurrentIndex(0);
    d.TxtOrdreChargement->setText("4");
    d.TxtOrdreLivraison->setText(" 2 ");
    d.TxtQuantitePesee->setText("2850");
    d.BtnOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(saved(), "N|4|2 / 2850 / Paul|1|S1 / Zoé|2|S2");
    // Every batch judged again; no weighing written, the bag lots rewritten as they were.
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab WHERE conforme = ''"), 0);
    EXPECT_EQ(weighings(), "11:2510:2: 12:NULL:0:LOT-A 13:NULL:0: 21:40:2:LOT-B");
}

// The load taken off its trip by another workstation while the dialog was
// open: the save wrote the line's weighed quantity and the batches' fields
// for a load that was no longer there, and closed as if saved. Now it is
// refused, says why, and writes nothing.
TEST_P(LoadDetailsTest, LoadTakenOffMeanwhileIsNotSaved) {
    FrmPlanningDetails d;
    ASSERT_TRUE(d.SetIDCommandePlanning(101));
    d.show();
    KorvaneData::Execute("DELETE FROM commande_planning WHERE idcommandeplanning = 101");
    const QString avant = saved();
    d.TxtQuantitePesee->setText("2850");
    d.CmbNomTechnicien->setCurrentText("Paul");
    d.BtnOK->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes.first().text.contains("vient d'être retiré du planning par un autre poste")) << ui->boxes.first().text.toStdString();
    EXPECT_EQ(saved(), avant);
}

// Each check, in its order, names its field, keeps the window open and
// writes nothing; "OK+stock" then posts no stock either.
TEST_P(LoadDetailsTest, FieldChecksRefuseAndWriteNothing) {
    struct Case {
        const char* quantite;
        const char* chargement;
        const char* livraison;
        const char* message;
    } cases[] = {
        // Filled fields were "not filled in"; "1,5" was stored 2.
        {"abc", "", "", "La valeur « abc » est refusée : « Quantité pesée » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {"-5", "", "", "La valeur « -5 » est refusée : « Quantité pesée » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {"99999999999", "", "", "La valeur « 99999999999 » est refusée : « Quantité pesée » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {"1,5", "", "", "La valeur « 1,5 » est refusée : « Quantité pesée » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {"+5kg", "", "", "La valeur « +5kg » est refusée : « Quantité pesée » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {"NaN", "", "", "La valeur « NaN » est refusée : « Quantité pesée » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {"12", "256", "", "La valeur « 256 » est refusée : « Ordre de chargement » accepte un nombre entier de 0 à 255."},
        {"x", "256", "", "La valeur « x » est refusée : « Quantité pesée » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {"", "255", "2a", "La valeur « 2a » est refusée : « Ordre de livraison » accepte un nombre entier de 0 à 255."},
        {"", "", "255,6", "La valeur « 255,6 » est refusée : « Ordre de livraison » accepte un nombre entier de 0 à 255."},
    };
    const QString before = saved();
    for (const Case& c : cases) {
        bar->setPanelText("MAIN", "");
        FrmPlanningDetails d;
        ASSERT_TRUE(d.SetIDCommandePlanning(102));
        d.show();
        d.TxtQuantitePesee->setText(c.quantite);
        d.TxtOrdreChargement->setText(c.chargement);
        d.TxtOrdreLivraison->setText(c.livraison);
        d.BtnOKStock->click();
        EXPECT_NE(d.result(), QDialog::Accepted) << c.message;
        EXPECT_TRUE(d.isVisible()) << c.message;
        EXPECT_EQ(bar->panelText("MAIN"), QString::fromUtf8(c.message)) << c.quantite << " " << c.chargement << " " << c.livraison;
    }
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(text("SELECT quantitepesee FROM commande_produit WHERE idproduit = 51"), "990");
    EXPECT_EQ(text("SELECT idstockop FROM commande_mp_produit WHERE idproduit = 51"), "<none>");
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_op"), 2);
}

// Without batch: no mixer cleaning; with no raw-material delivery either,
// technician and silo are off; a raw material sold as such shows its cell,
// fixed once posted, and the quantity too once its series is old.
TEST_P(LoadDetailsTest, LinesWithoutBatch) {
    {
        FrmPlanningDetails d;
        ASSERT_TRUE(d.SetIDCommandePlanning(103));
        EXPECT_EQ(d.CmbNettCase->currentText(), "[aucun]");  // "Z" is no cleaning kind
        EXPECT_TRUE(d.CmbNettMel->isHidden());
        EXPECT_TRUE(d.LblNettMel->isHidden());
        EXPECT_TRUE(d.CmbNoCellule->isHidden());
        EXPECT_FALSE(d.CmbNomTechnicien->isEnabled());
        EXPECT_FALSE(d.CmbSiloAttente->isEnabled());
        EXPECT_EQ(d.BtnFab.size(), 1);
        d.TxtOrdreLivraison->setText("7");
        d.BtnOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(row("SELECT nettcase, ordrelivraison FROM commande_planning WHERE idcommandeplanning = 103"), "N|7");
        // An empty quantity is saved as 0.
        EXPECT_EQ(text("SELECT quantitepesee FROM commande_produit WHERE idproduit = 52"), "0");
    }
    {
        FrmPlanningDetails d;
        ASSERT_TRUE(d.SetIDCommandePlanning(102));
        EXPECT_FALSE(d.CmbNoCellule->isHidden());
        EXPECT_TRUE(d.CmbNoCellule->isEnabled());
        EXPECT_EQ(d.CmbNoCellule->currentText(), "C1");
        EXPECT_EQ(d.CmbNomTechnicien->currentText(), "Luc");
        EXPECT_EQ(d.CmbSiloAttente->currentText(), "S3");
        EXPECT_EQ(d.IDMP, 7);
        d.CmbNoCellule->setCurrentText("C2");
        d.CmbSiloAttente->setCurrentText("S4");
        d.BtnOK->click();
        EXPECT_EQ(row("SELECT nocellule, nomtechnicien, siloattente FROM commande_mp_produit WHERE idproduit = 51"), "C2|Luc|S4");
        EXPECT_EQ(count("SELECT COUNT(*) FROM commande_mp_produit WHERE idproduit = 51 AND idstockop IS NULL"), 1);
    }
    {
        // "OK+stock" saves, then posts the delivery from its cell.
        FrmPlanningDetails d;
        ASSERT_TRUE(d.SetIDCommandePlanning(102));
        d.TxtQuantitePesee->setText("1000");
        d.BtnOKStock->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(row("SELECT o.quantiteop, o.nocellule, o.lettrechangement FROM stock_op o JOIN commande_mp_produit m "
                      "ON o.idstockop = m.idstockop WHERE m.idproduit = 51"),
                  "-1000|C2|M");
    }
    struct Case {
        int idstockop;
        bool cellule, quantite;
    } cases[] = {{300, false, true}, {301, false, false}};
    for (const Case& c : cases) {
        KorvaneData::Execute("UPDATE commande_mp_produit SET idstockop = ? WHERE idproduit = 51", {c.idstockop});
        FrmPlanningDetails d;
        ASSERT_TRUE(d.SetIDCommandePlanning(102));
        EXPECT_EQ(d.CmbNoCellule->isEnabled(), c.cellule) << c.idstockop;
        EXPECT_EQ(d.TxtQuantitePesee->isEnabled(), c.quantite) << c.idstockop;
    }
}

// "OK+stock" saves the load and posts its raw material to stock in one save:
// cut before either commit (as a crash would), the weighed quantity is saved
// with its posting, or neither is.
TEST_P(LoadDetailsTest, OkAndStockSavesAndPostsTogether) {
    for (const int commit : {1, 2}) {
        SCOPED_TRACE("cut before commit " + std::to_string(commit));
        FrmPlanningDetails d;
        ASSERT_TRUE(d.SetIDCommandePlanning(102));
        d.TxtQuantitePesee->setText("1000");
        {
            qvtest::FailingCommit fail(commit);
            d.BtnOKStock->click();
        }
        const QString saved = text("SELECT quantitepesee FROM commande_produit WHERE idproduit = 51");
        const QString posted = text("SELECT COALESCE(idstockop, 0) FROM commande_mp_produit WHERE idproduit = 51");
        EXPECT_TRUE((saved == "990" && posted == "0") || (saved == "1000" && posted != "0")) << saved.toStdString() << " " << posted.toStdString();
    }
    EXPECT_EQ(row("SELECT o.quantiteop, o.lettrechangement FROM stock_op o JOIN commande_mp_produit m ON o.idstockop = m.idstockop "
                  "WHERE m.idproduit = 51"),
              "-1000|M");
}

// Left, the weighed quantity is written plainly when it is a whole number;
// anything else stays as typed for the save to refuse (a fraction was
// rounded to another number there).
TEST_P(LoadDetailsTest, WeighedQuantityIsWrittenPlainlyWhenLeft) {
    FrmPlanningDetails d;
    ASSERT_TRUE(d.SetIDCommandePlanning(101));
    const std::pair<const char*, const char*> cases[] = {{"12,6", "12,6"}, {"12.6", "12.6"}, {" 12 ", "12"}, {"1 000", "1000"},
                                                         {"+5", "5"},      {"abc", "abc"},   {"", ""},      {"0", "0"}};
    for (const auto& [typed, shown] : cases) {
        d.TxtQuantitePesee->setText(typed);
        d.TxtQuantitePesee_LostFocus();
        EXPECT_EQ(d.TxtQuantitePesee->text(), shown) << typed;
    }
}

// Hand weighings: Enter on a weighing above 0 moves the editing to the next
// row 50 ms later; 0, the last row or a refused text ends the chain. Only
// changed rows are written, as typed ('1'); bag lots are cut to 20.
TEST_P(LoadDetailsTest, HandWeighingsAndBagLots) {
    option("EditionManuellePesees", "1");
    {
        FrmPlanningDetails d;
        ASSERT_TRUE(d.SetIDCommandePlanning(101));
        d.show();
        QTreeWidget* l = d.LstMP[1];
        ASSERT_TRUE(l->isVisible());
        EXPECT_EQ(rows(l), QStringList({"2510|2500|BLÉ", "|50|MINÉRAL", "|300|BLÉ"}));

        typeRow(l, 0, "250");
        EXPECT_EQ(l->topLevelItem(0)->text(0), "250");
        EXPECT_EQ(d.TmrLabelEditMP->interval(), 50);
        // The editing moves to the next row by itself.
        QLineEdit* e = waitForEditor(l);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(l->currentItem(), l->topLevelItem(1));
        e->setText("0");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(e, &enter);
        QApplication::processEvents();
        EXPECT_EQ(l->topLevelItem(1)->text(0), "0");
        EXPECT_FALSE(d.TmrLabelEditMP->isActive());
        // Refused: the old text comes back, silently.
        for (const char* refused : {"abc", "-3", "99999999999"}) {
            typeRow(l, 2, refused);
            EXPECT_EQ(l->topLevelItem(2)->text(0), "") << refused;
            EXPECT_FALSE(d.TmrLabelEditMP->isActive()) << refused;
        }

        QTreeWidget* sacs = d.LstSacs[1];
        typeRow(sacs, 0, "ABCDEFGHIJKLMNOPQRSTUVWXY");
        EXPECT_EQ(sacs->topLevelItem(0)->text(0), "ABCDEFGHIJKLMNOPQRST");
        EXPECT_EQ(lastStatus(), "Le numéro de lot du sac est trop long et a été tronqué (20 car. max)");
        EXPECT_EQ(icons.last(), 6);
        d.BtnOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(weighings(), "11:250:1: 12:0:1:ABCDEFGHIJKLMNOPQRST 13:NULL:0: 21:40:2:LOT-B");
    {
        // Clearing a weighing stores NULL, as typed; the other batch's list
        // is saved too although never shown.
        FrmPlanningDetails d;
        ASSERT_TRUE(d.SetIDCommandePlanning(101));
        d.show();
        typeRow(d.LstMP[1], 0, "");
        d.BtnOK->click();
    }
    EXPECT_EQ(weighings(), "11:NULL:1: 12:0:1:ABCDEFGHIJKLMNOPQRST 13:NULL:0: 21:40:2:LOT-B");
}

QV_DB_TEST_SUITE(LoadDetailsTest);

}  // namespace
