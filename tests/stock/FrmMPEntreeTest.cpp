// The receipt window and the goods picker offscreen, driven as a user would:
// "ajoutmp", the fields, the previous load, the balance in receipt mode, the
// save; "modifmp" and the locks of a loaded receipt.
#include "FailingCommit.h"
#include "FailingStatement.h"
#include "LedgerBuilder.h"
#include "MainStatusPanels.h"
#include "StockFixture.h"
#include "TypeKeys.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/CtlDate.h"
#include "shelldb/CtlListe.h"
#include "stock/FrmMPBilan.h"
#include "stock/FrmMPEntree.h"
#include "stock/FrmMarchandise.h"
#include "stock/StockLedger.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <functional>

namespace {

using namespace Stock;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;
using qvtest::Day;
using qvtest::LedgerBuilder;

class FrmMPEntreeTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "11");
        InstallStockWindows();
        insertRow("stock_depot", {{"idmp", 5}, {"iddepot", 11}, {"quantitemp", 0}});
        insertRow("marchandise", {{"idmarchandise", 1}, {"nommarchandise", "Blé tendre"}, {"niveaumarchandise", "B"}});
        insertRow("marchandise", {{"idmarchandise", 2}, {"nommarchandise", "Farines animales"}, {"niveaumarchandise", "I"}});
        insertRow("marchandise", {{"idmarchandise", 3}, {"nommarchandise", "Orge + blé"}, {"niveaumarchandise", "C"}});
        insertRow("marchandise", {{"idmarchandise", 4}, {"nommarchandise", "Tourteau de colza 00"}, {"niveaumarchandise", "A"}});
        LedgerBuilder(5).op({"3", 200, "E", Day(1), 0});
    }
    void TearDown() override {
        QList<QPointer<FrmMPEntree>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<FrmMPEntree*>(w)) windows << f;
        qDeleteAll(windows);
        KorvaneMain::CommandRegistry::remove("FrmMPEntree");
        QApplication::processEvents();
        StockDbTest::TearDown();
    }
    // Each command word opens a window of its own.
    FrmMPEntree* ouvrir(const char* mot) {
        QList<FrmMPEntree*> avant;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<FrmMPEntree*>(w)) avant << f;
        KorvaneMain::Exec(QString::fromLatin1(mot));
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<FrmMPEntree*>(w); f && !avant.contains(f)) return f;
        return nullptr;
    }
    // The goods picker answers with the row named.
    void choisir(const QString& nom) {
        ui->dialogs.push_back([nom](QDialog& d) {
            auto& f = static_cast<FrmMarchandise&>(d);
            for (int i = 0; i < f.LstMarchandises->topLevelItemCount(); ++i)
                if (f.LstMarchandises->topLevelItem(i)->text(0) == nom) f.LstMarchandises->setCurrentItem(f.LstMarchandises->topLevelItem(i));
            f.BtnOK->click();
        });
    }
    void remplir(FrmMPEntree* w, const QString& quantite) {
        w->CmbNomMP->setEditText("mais");
        w->CmbNomMP_LostFocus();
        w->CmbNoCellule->setEditText("3");
        w->TxtQuantite->setText(quantite);
        w->CmbNettoyage->setCurrentIndex(3);  // Soufflage, level B
        choisir("Blé tendre");
        w->BtnMarchandise_Click();
    }
    void bilan(const char* bouton) {
        const QString name = bouton;
        ui->dialogs.push_back([name](QDialog& d) {
            auto& f = static_cast<FrmMPBilan&>(d);
            EXPECT_TRUE(f.BtnPasBilan->isVisible());
            EXPECT_TRUE(f.TxtApres[0]->isVisible());
            f.findChild<QPushButton*>(name)->click();
        });
    }
};

// "ajoutmp" → receipt → balance in receipt mode → the receipt row and its "E"
// operation in a new series, totals right.
TEST_P(FrmMPEntreeTest, ReceiptThroughItsBalance) {
    FrmMPEntree* w = ouvrir("ajoutmp");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Entrée de matière première");
    EXPECT_EQ(w->CmbDepot->GetID(), "11");
    EXPECT_EQ(w->DtpDatePeremption->date(), QDate(2027, 6, 14));
    const qint32 ancienne = StocksSerieID(5);
    remplir(w, "1500");
    EXPECT_EQ(w->CmbNomMP->currentText(), "MAÏS");
    EXPECT_EQ(w->TxtMarchandise->text(), "Blé tendre");
    EXPECT_EQ(w->TxtFinCellule->text(), "200");
    const QString numero = w->TxtNoInt->text();
    bilan("BtnEnregistrer");
    w->BtnOK_Click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    const qint32 serie = StocksSerieID(5);
    EXPECT_NE(serie, ancienne);
    EXPECT_EQ(GetStringValue("SELECT quantitemp FROM stock_entree WHERE idstockentree = ?", "", {numero}), "1500");
    EXPECT_EQ(GetStringValue("SELECT idstockserie FROM stock_entree WHERE idstockentree = ?", "", {numero}), QString::number(serie));
    EXPECT_EQ(GetStringValue("SELECT bilanfincellule FROM stock_entree WHERE idstockentree = ?", "", {numero}), "200");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op WHERE idstockserie = ? AND lettrechangement = 'E' AND idstockentree = ?",
                       {serie, numero}),
              1);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 1700);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), ComputeLedgerTotals(5).total);
    // Cleared for the next one.
    EXPECT_EQ(w->CmbNomMP->currentText(), "");
    EXPECT_EQ(w->TxtNoInt->text(), QString::number(numero.toInt() + 1));

    remplir(w, "1 502");
    bilan("BtnPasBilan");
    w->BtnOK_Click();
    EXPECT_EQ(StocksSerieID(5), serie);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM stock_entree WHERE idstockentree = ?", {numero.toInt() + 1}), 1502);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 3202);
}

// The balance counted for a receipt and the receipt are one action (with
// the pending composition accepted at it): cut before any of its commits or
// statements, nothing of it is written; uncut, all of it. The balance used to
// commit apart, and a cut after it left a new series without its receipt.
TEST_P(FrmMPEntreeTest, ReceiptAndItsBalanceAreWrittenWholeOrNotAtAll) {
    FrmMPEntree* w = ouvrir("ajoutmp");
    ASSERT_NE(w, nullptr);
    insertRow("mp_compo", {{"idmp", 5}, {"idcompo", 1}, {"pourcentcompo", 100}, {"afficherpourcent", "0"}});
    auto etat = [] {
        QStringList e;
        for (const char* sql : {"SELECT COUNT(*) FROM stock_serie WHERE idmp = 5", "SELECT COUNT(*) FROM stock_entree",
                                "SELECT COUNT(*) FROM stock_op", "SELECT COALESCE(SUM(quantiteop), 0) FROM stock_op",
                                "SELECT quantitemp FROM mp WHERE idmp = 5", "SELECT idstockserie FROM mp WHERE idmp = 5",
                                "SELECT quantitemp FROM stock_depot WHERE idmp = 5", "SELECT idcompo FROM mp_compo WHERE idmp = 5",
                                "SELECT COUNT(*) FROM mp_compo_version"})
            e << QString::number(GetCount(sql));
        return e.join(' ').toStdString();
    };
    // Books 1000 kg through the balance with the cut armed; yes when saved.
    auto essayer = [&](auto armer) {
        remplir(w, "1000");
        bilan("BtnEnregistrer");
        ui->answers = {KorvaneFunctions::MsgAnswer::Yes};  // the pending composition
        {
            auto cut = armer();
            w->BtnOK_Click();
        }
        ui->answers.clear();
        ui->dialogs.clear();
        return w->CmbNomMP->currentText().isEmpty();  // saved, the window clears itself
    };
    // All of it: given the series and the stock before, and the receipts expected.
    auto entier = [&](int series, int stock, int receipts) {
        const qint32 serie = StocksSerieID(5);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie WHERE idmp = 5"), series + 1);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree WHERE idstockserie = ? AND quantitemp = 1000", {serie}), 1);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree"), receipts);
        EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), ComputeLedgerTotals(5).total);
        EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), stock + 1000);
        EXPECT_EQ(GetCount("SELECT idcompo FROM mp_compo WHERE idmp = 5"), 2);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp_compo_version"), 0);
    };
    struct Coupure {
        const char* what;
        std::function<bool(int)> essai;
    } coupures[] = {
        {"commit", [&](int n) { return essayer([n] { return qvtest::FailingCommit(n); }); }},
        {"statement", [&](int n) { return essayer([n] { return qvtest::FailingStatement(n); }); }},
    };
    int receipts = 0;
    for (const Coupure& c : coupures) {
        SCOPED_TRACE(c.what);
        insertRow("mp_compo_version", {{"idmp", 5}, {"dateapplication", "20200101"}, {"idcompo", 2}, {"pourcentcompo", 100},
                                       {"afficherpourcent", "1"}});
        const std::string avant = etat();
        const int series = GetCount("SELECT COUNT(*) FROM stock_serie WHERE idmp = 5");
        const int stock = GetCount("SELECT quantitemp FROM mp WHERE idmp = 5");
        int n = 1;
        for (; n <= 60 && !c.essai(n); ++n) ASSERT_EQ(etat(), avant) << "cut before " << c.what << " " << n;
        ASSERT_LE(n, 60);
        EXPECT_GT(n, 1) << "nothing cut";
        entier(series, stock, ++receipts);
        Execute("UPDATE mp_compo SET idcompo = 1 WHERE idmp = 5");
    }
}

// A field error or a cancelled balance writes nothing and keeps the fields.
TEST_P(FrmMPEntreeTest, RefusedOrCancelledWritesNothing) {
    FrmMPEntree* w = ouvrir("entreemp");
    ASSERT_NE(w, nullptr);
    remplir(w, "12 t");
    w->BtnOK_Click();
    remplir(w, "800");
    bilan("BtnAnnuler");
    w->BtnOK_Click();
    // Goods after which a delivery should not be accepted: No is the default.
    choisir("Farines animales");
    w->BtnMarchandise_Click();
    w->BtnOK_Click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree"), 0);
    EXPECT_EQ(w->TxtQuantite->text(), "800");
    EXPECT_EQ(w->CmbNomMP->currentText(), "MAÏS");
}

// What a delivery cannot be, or its columns cannot hold, is refused with the
// field message before the balance, and nothing is written; the text fields
// take no more than their columns. A quantity typed but refused says what the
// field takes ("25t abc" was "not filled in", 1500,5 was stored 1500), and a
// cell below 1 is no cell (-5 and 0 were stored in the stock tables).
TEST_P(FrmMPEntreeTest, RefusesWhatTheReceiptCannotHold) {
    qvtest::MainStatusPanels status;
    FrmMPEntree* w = ouvrir("ajoutmp");
    ASSERT_NE(w, nullptr);
    const QString quantite = QStringLiteral("« Quantité reçue » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647.");
    const QString cellule = QStringLiteral("« N° de cellule » accepte un nom de cellule d'une seule ligne, ou un numéro de cellule entier à partir de 1, ou rien.");
    const struct {
        const char* quantite;
        const char* cellule;
        int controles;  // characters
        QString message;
    } cases[] = {
        {"-800", "3", 0, "La valeur « -800 » est refusée : " + quantite},
        {"2147483648", "3", 0, "La valeur « 2147483648 » est refusée : " + quantite},
        {"1500,5", "3", 0, "La valeur « 1500,5 » est refusée : " + quantite},
        {"100,01", "3", 0, "La valeur « 100,01 » est refusée : " + quantite},
        {"25t abc", "3", 0, "La valeur « 25t abc » est refusée : " + quantite},
        {",", "3", 0, "La valeur « , » est refusée : " + quantite},
        {"  ", "3", 0, QStringLiteral("Le champ 'Quantité' n'est pas renseigné.")},
        {"800", "-5", 0, "La valeur « -5 » est refusée : " + cellule},
        {"800", "0", 0, "La valeur « 0 » est refusée : " + cellule},
        {"800", "3", 256, QStringLiteral("Ce texte ne peut dépasser 255 caractères.")},
    };
    const qint32 ops = GetCount("SELECT COUNT(*) FROM stock_op");
    for (const auto& c : cases) {
        status.panels->setPanelText("MAIN", "");
        remplir(w, QString::fromUtf8(c.quantite));
        w->CmbNoCellule->setEditText(QString::fromUtf8(c.cellule));
        w->TxtControles->setPlainText(QString(c.controles, QLatin1Char('c')));
        w->BtnOK_Click();
        EXPECT_EQ(status.panels->panelText("MAIN"), c.message) << c.quantite;
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), ops);

    const QString longText(10000, QLatin1Char('x'));
    const struct {
        QComboBox* combo;
        int length;
    } combos[] = {{w->CmbOrigine, 50}, {w->CmbFournisseur, 50}, {w->CmbTransporteur, 50}, {w->CmbProvenance, 50}, {w->CmbNoCellule, 20}};
    for (const auto& c : combos) {
        c.combo->setEditText(longText);
        EXPECT_EQ(c.combo->currentText().size(), c.length) << c.combo->objectName().toStdString();
    }
    w->TxtNoLot->setText(longText);
    EXPECT_EQ(w->TxtNoLot->text().size(), 30);
}

// 31/02/2026 typed as the arrival date: one information box naming the
// field, no receipt, no operation, nothing logged. The receipt used to be
// saved on another day (the field moved the typed date without a word).
TEST_P(FrmMPEntreeTest, ArrivalDateThatDoesNotExistIsRefused) {
    FrmMPEntree* w = ouvrir("ajoutmp");
    ASSERT_NE(w, nullptr);
    w->show();
    const qint32 ops = GetCount("SELECT COUNT(*) FROM stock_op");
    remplir(w, "1000");
    qvtest::TypeDate(w->DtpDateHeure, "310220261000");
    qvtest::LeaveField(w->DtpDateHeure);
    bilan("BtnEnregistrer");
    w->BtnOK_Click();
    ui->dialogs.clear();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_TRUE(ui->boxes[0].text.contains(QString::fromUtf8("« Date et heure arrivée » : le 31/02/2026 n'existe pas")))
        << ui->boxes[0].text.toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), ops);
    EXPECT_FALSE(QFile::exists(KorvaneFunctions::AppLogPath()));
    // The field behind the box shows what was typed, for the clerk to mend (it showed 28/02 or 03/03).
    EXPECT_EQ(w->DtpDateHeure->findChild<QLineEdit*>()->text(), "31/02/2026 10:00");
    // Typed again as a day that exists, the receipt is saved on that day.
    ui->boxes.clear();
    qvtest::TypeDate(w->DtpDateHeure, "280220261000");
    qvtest::LeaveField(w->DtpDateHeure);
    bilan("BtnEnregistrer");
    w->BtnOK_Click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree WHERE dateheureentree LIKE '20260228%'"), 1);
}

// "modifmp" loads a receipt: raw material, depot and cell locked, the
// quantity only while its operation is in the current series.
TEST_P(FrmMPEntreeTest, LoadedReceiptLocksItsFields) {
    FrmMPEntree* w = ouvrir("ajoutmp");
    remplir(w, "1000");
    w->TxtImmatriculation->setText("AB-123-CD-XYZ-0123456789");
    EXPECT_EQ(w->TxtImmatriculation->text().size(), 20);
    bilan("BtnEnregistrer");
    w->BtnOK_Click();
    const qint32 id = GetCount("SELECT MAX(idstockentree) FROM stock_entree");

    ui->inputs.push_back(QString::number(id));
    FrmMPEntree* m = ouvrir("modifmp");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ui->prompts.value(0), "Entrez le numéro de matière première :");
    EXPECT_EQ(m->TxtNoInt->text(), QString::number(id));
    EXPECT_EQ(m->CmbNomMP->currentText(), "MAÏS");
    EXPECT_EQ(m->TxtMarchandise->text(), "Blé tendre");
    EXPECT_EQ(m->CmbNettoyage->currentText(), "Soufflage");
    EXPECT_EQ(m->TxtFinCellule->text(), "200");
    EXPECT_FALSE(m->CmbNomMP->isEnabled());
    EXPECT_FALSE(m->CmbDepot->Combo()->isEnabled());
    EXPECT_FALSE(m->CmbNoCellule->isEnabled());
    EXPECT_TRUE(m->TxtQuantite->isEnabled());
    m->TxtQuantite->setText("1100");
    m->BtnOK_Click();
    EXPECT_EQ(GetCount("SELECT quantitemp FROM stock_entree WHERE idstockentree = ?", {id}), 1100);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), ComputeLedgerTotals(5).total);
    EXPECT_TRUE(m->CmbNomMP->isEnabled());

    // A later receipt's balance moves the first out of the current series.
    remplir(w, "10");
    bilan("BtnEnregistrer");
    w->BtnOK_Click();
    ui->inputs.push_back(QString::number(id));
    m->BtnModifier_Click();
    EXPECT_FALSE(m->TxtQuantite->isEnabled());
    // A number of no receipt, or no number, leaves the window as it was.
    m->BtnEffacer_Click();
    ui->inputs.push_back("999");
    m->BtnModifier_Click();
    ui->inputs.push_back("abc");
    m->BtnModifier_Click();
    EXPECT_TRUE(m->CmbNomMP->isEnabled());
    EXPECT_EQ(m->TxtNoLot->text(), "");
}

// The goods picker: search on Enter ignoring case, accents, blanks and
// punctuation; "I" goods in red; the free text; cancel and close box.
TEST_P(FrmMPEntreeTest, GoodsPicker) {
    FrmMarchandise f;
    EXPECT_EQ(f.LstMarchandises->topLevelItemCount(), 4);
    EXPECT_EQ(f.LstMarchandises->topLevelItem(1)->foreground(0).color(), QColor(255, 0, 0));
    auto chercher = [&](const QString& texte) {
        f.TxtRecherche->setText(texte);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(f.TxtRecherche, &enter);
        QStringList noms;
        for (int i = 0; i < f.LstMarchandises->topLevelItemCount(); ++i) noms << f.LstMarchandises->topLevelItem(i)->text(0);
        return noms;
    };
    EXPECT_EQ(chercher("ble"), (QStringList{"Blé tendre", "Orge + blé"}));
    EXPECT_EQ(chercher("colza00"), QStringList{"Tourteau de colza 00"});
    EXPECT_EQ(chercher("").size(), 4);

    FrmMPEntree* w = ouvrir("ajoutmp");
    // Blanks only are refused; the free text goes as typed, even after a row was chosen.
    ui->dialogs.push_back([this](QDialog& d) {
        auto& p = static_cast<FrmMarchandise&>(d);
        p.LstMarchandises->setCurrentItem(p.LstMarchandises->topLevelItem(0));
        p.OptAutre->click();
        p.TxtAutre->setText("   ");
        p.BtnOK->click();
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(ui->beeps, 2);  // the beep, then the field error's own
        p.TxtAutre->setText(" Pulpes ");
        p.BtnOK->click();
    });
    w->BtnMarchandise_Click();
    EXPECT_EQ(w->TxtMarchandise->text(), " Pulpes ");
    EXPECT_EQ(w->TxtMarchandise->property("Tag").toString(), "0");
    // Cancel, then the close box: the previous load stays.
    ui->dialogs.push_back([](QDialog& d) {
        auto& p = static_cast<FrmMarchandise&>(d);
        p.LstMarchandises->setCurrentItem(p.LstMarchandises->topLevelItem(0));
        p.BtnAnnuler->click();
    });
    w->BtnMarchandise_Click();
    ui->dialogs.push_back([](QDialog& d) {
        auto& p = static_cast<FrmMarchandise&>(d);
        p.LstMarchandises->setCurrentItem(p.LstMarchandises->topLevelItem(0));
    });
    w->BtnMarchandise_Click();
    EXPECT_EQ(w->TxtMarchandise->text(), " Pulpes ");
}

// A new site has no goods to pick: the picker says so and where to type the
// previous load instead, with "Autre" chosen; goods listed, it says nothing.
TEST_P(FrmMPEntreeTest, GoodsPickerWithoutGoodsSaysWhatToDo) {
    {
        FrmMarchandise f;
        EXPECT_FALSE(f.LblAucune->isVisibleTo(&f));
        EXPECT_TRUE(f.OptRecherche->isChecked());
    }
    KorvaneData::Execute("DELETE FROM marchandise");
    FrmMarchandise f;
    EXPECT_EQ(f.LstMarchandises->topLevelItemCount(), 0);
    EXPECT_TRUE(f.LblAucune->isVisibleTo(&f));
    EXPECT_EQ(f.LblAucune->text(),
              "Aucune marchandise n'est enregistrée : tapez la marchandise transportée avant dans « Autre ».");
    EXPECT_TRUE(f.OptAutre->isChecked());
    EXPECT_TRUE(f.TxtAutre->isEnabled());
    f.TxtAutre->setText("Pulpes");
    f.BtnOK->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

QV_DB_TEST_SUITE(FrmMPEntreeTest);

}  // namespace
