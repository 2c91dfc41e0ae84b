// The raw-material line dialog offscreen, opened on a composition row and
// driven through scripted modal windows: the kilograms worked out on leaving
// the percentage, what it locks, the refusals that keep it open, and the row
// rewritten only when it is accepted.
#include "../manufacturing/OrderFixture.h"
#include "FakeUi.h"
#include "base/AppState.h"
#include "orders/FrmCommandeMP.h"
#include "shell/StatusBar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QString nb(const char* text) { return QString::fromLatin1(text).replace('.', KorvaneFunctions::DecimalSeparator); }

class FrmCommandeMPTest : public qvtest::OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        if (IsSkipped()) return;
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        mp(1, "Blé");
        mp(2, "Orge");
        liste.setColumnCount(4);
        ligne = new QTreeWidgetItem(&liste, {"Blé", "60", "600", ""});
    }
    void TearDown() override {
        KorvaneMain::MainStatusBar() = savedBar;
        OrderTest::TearDown();
    }
    QString status() const { return bar->panelText("MAIN"); }
    // Opens the dialog on the row and runs the script in it.
    void modif(std::function<void(FrmCommandeMP&)> script, bool facturation = true, bool fabrique = false, bool facture = false,
               bool details = false, qint32 quantite = 1000) {
        ui->dialogs.push_back([script](QDialog& d) { script(static_cast<FrmCommandeMP&>(d)); });
        Orders::ModifMPC(quantite, ligne, facturation, fabrique, facture, details);
    }
    QString row() const { return QStringList{ligne->text(0), ligne->text(1), ligne->text(2), ligne->text(3)}.join('|'); }
    static void saisirPourcent(FrmCommandeMP& d, const QString& texte) {
        d.TxtPourcent->setText(texte);
        d.TxtPourcent_LostFocus();
    }

    qvtest::ScopedFakeUi ui;
    QTreeWidget liste;
    QTreeWidgetItem* ligne = nullptr;
    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
};

TEST_P(FrmCommandeMPTest, PercentageMakesKilogramsHalvesToEven) {
    const struct {
        const char* typed;
        const char* pourcent;
        const char* kg;
    } cases[] = {{"12,5", "12.5", "125"}, {"12.5", "12.5", "125"}, {"12.25", "12.25", "122"}, {"12.75", "12.75", "128"},
                 {"33.3333", "33.333", "333"}, {"150", "150", "600"}, {"-5", "-5", "600"}};
    for (const auto& c : cases) {
        modif([&](FrmCommandeMP& d) {
            EXPECT_EQ(d.windowTitle(), "Ajout/modification de composant");
            // A batch's cell and weighed quantity are no rows of an order line's.
            EXPECT_FALSE(d.TxtPrix->isHidden());
            for (QWidget* w : QList<QWidget*>{d.LblCellule, d.CmbNoCellule, d.BtnNoCellule, d.LblPesee, d.TxtPesee})
                EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
            saisirPourcent(d, c.typed);
            EXPECT_EQ(d.TxtPourcent->text(), nb(c.pourcent)) << c.typed;
            EXPECT_EQ(d.TxtQuantite->text(), c.kg) << c.typed;
        });
    }
    // Never accepted: the row is as it was.
    EXPECT_EQ(row(), "Blé|60|600|");
    EXPECT_EQ(ui->dialogTitles.size(), 7);
}

TEST_P(FrmCommandeMPTest, AcceptedRowIsRewritten) {
    ligne->setText(0, "");
    ligne->setText(1, "0");
    ligne->setText(2, "0");
    modif([](FrmCommandeMP& d) {
        // A row just added opens with its "0" percentage and no kilograms.
        EXPECT_EQ(d.TxtPourcent->text(), "0");
        EXPECT_EQ(d.TxtQuantite->text(), "");
        EXPECT_TRUE(d.CmbNomMP->findText("Orge") >= 0);
        d.CmbNomMP->setEditText("orge");
        saisirPourcent(d, "12.5");
        d.TxtPrix->setText("150");
        d.BtnOK->click();
    });
    EXPECT_EQ(row(), "Orge|" + nb("12.5") + "|125|150");
    EXPECT_TRUE(ligne->font(0).bold());
    EXPECT_EQ(Orders::EditedMPLineC.IDMP, 2);

    // A price of 0 clears the own price, and the bold with it.
    modif([](FrmCommandeMP& d) {
        d.TxtPrix->setText("0");
        d.BtnOK->click();
    });
    EXPECT_EQ(row(), "Orge|" + nb("12.5") + "|125|");
    EXPECT_FALSE(ligne->font(0).bold());

    // Without invoicing export the price is hidden and accepting clears it.
    ligne->setText(3, "90");
    modif(
        [](FrmCommandeMP& d) {
            EXPECT_TRUE(d.TxtPrix->isHidden());
            EXPECT_TRUE(d.LblPrix->isHidden());
            d.BtnOK->click();
        },
        false);
    EXPECT_EQ(ligne->text(3), "");
}

TEST_P(FrmCommandeMPTest, RefusalsKeepTheDialogOpen) {
    const struct {
        const char* nom;
        const char* pourcent;
        const char* quantite;
        const char* prix;
        const char* message;
    } cases[] = {
        {"", "10", "100", "", "Le champ 'Nom de la matière première' n'est pas renseigné."},
        {"Maïs", "10", "100", "", "Le nom de la matière première est invalide."},
        {"Blé", "10", "x", "", "La quantité est invalide."},
        {"Blé", "10", "-100", "", "La quantité est invalide."},
        {"Blé", "10", "2147483648", "", "La quantité est invalide."},
        {"Blé", "0.0004", "0", "", "Le pourcentage est invalide."},
        {"Blé", "10", "100", "-5", "Le prix est invalide."},
    };
    for (const auto& c : cases) {
        bar->setPanelText("MAIN", "");
        modif([&](FrmCommandeMP& d) {
            d.CmbNomMP->setEditText(c.nom);
            d.TxtPourcent->setText(c.pourcent);
            d.TxtQuantite->setText(c.quantite);
            d.TxtPrix->setText(c.prix);
            d.BtnOK->click();
            EXPECT_TRUE(d.isVisible()) << c.message;
        });
        EXPECT_EQ(status(), QString::fromUtf8(c.message));
        EXPECT_EQ(row(), "Blé|60|600|") << c.message;
    }
}

TEST_P(FrmCommandeMPTest, LocksOfDetailsAndProducedLines) {
    // Details of a line not produced: only the price can change.
    modif(
        [](FrmCommandeMP& d) {
            EXPECT_TRUE(d.TxtPourcent->isReadOnly() || !d.TxtPourcent->isEnabled());
            EXPECT_TRUE(d.BtnOK->isEnabled());
            d.TxtPrix->setText("200");
            d.BtnOK->click();
        },
        true, false, false, true);
    EXPECT_EQ(row(), "Blé|60|600|200");
    // Produced and invoiced, or produced without prices: only cancelling.
    for (const auto& [facturation, facture] : {std::pair{true, true}, std::pair{false, false}})
        modif([](FrmCommandeMP& d) { EXPECT_FALSE(d.BtnOK->isEnabled()); }, facturation, true, facture, false);
    // Produced, not invoiced: the price stays open.
    modif([](FrmCommandeMP& d) { EXPECT_TRUE(d.BtnOK->isEnabled()); }, true, true, false, false);
}

QV_DB_TEST_SUITE(FrmCommandeMPTest);

}  // namespace
