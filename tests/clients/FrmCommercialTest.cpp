// The representatives' window offscreen: opened by its command words, the
// list, adding and modifying through the entry dialog, and the rules that
// keep a representative from being deleted.
#include "ClientsFixture.h"
#include "clients/FrmCommercial.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/Saisie.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class FrmCommercialTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        Clients::InstallClientWindows();
        model("Standard", "bl.dat", "vrac.dat");
        model("Bon seul", "bl2.dat", "");
        model("Etiquettes d'hiver", "", "hiver.dat");
    }
    void TearDown() override {
        if (QWidget* w = KorvaneMain::CommandRegistry::loadedForm("FrmCommercial")) delete w;
        KorvaneMain::CommandRegistry::remove("FrmCommercial");
        QApplication::processEvents();
        ClientsTest::TearDown();
    }
    void model(const QString& name, const QString& bl, const QString& labels) {
        insertRow("modele_eti", {{"nommodele", name}, {"fichierbl", bl}, {"fichieretivrac", labels}, {"fichieretibig", labels},
                                 {"fichieretisac", labels}});
    }
    FrmCommercial* open(const char* word = "commercial") {
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        return qobject_cast<FrmCommercial*>(KorvaneMain::CommandRegistry::loadedForm("FrmCommercial"));
    }
    static QStringList rows(const FrmCommercial* w) {
        QStringList out;
        for (int i = 0; i < w->LstCommerciaux->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 5; ++c) cells << w->LstCommerciaux->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    }
    static void select(FrmCommercial* w, const QString& id) {
        for (int i = 0; i < w->LstCommerciaux->topLevelItemCount(); ++i)
            if (w->LstCommerciaux->topLevelItem(i)->text(0) == id) w->LstCommerciaux->setCurrentItem(w->LstCommerciaux->topLevelItem(i));
    }
    static void fill(QDialog& d, const QString& nom, const QString& bl, const QString& eti, const QString& tel) {
        auto& s = static_cast<Saisie&>(d);
        s.Txt(2)->setText(nom);
        s.CmbDropDown(3)->setCurrentText(bl);
        s.CmbDropDown(4)->setCurrentText(eti);
        s.Txt(5)->setText(tel);
        s.findChild<QPushButton*>("BtnOK")->click();
    }
};

// Both command words show the one window, its list ordered by identifier; a
// click on a header sorts on that column, a second click reverses it.
TEST_P(FrmCommercialTest, OpensAndLists) {
    commercial(4, "Zoé", "Standard", "Standard");
    commercial(2, "Marc", "Bon seul", "Standard");
    FrmCommercial* w = open("commerciaux");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Commerciaux");
    EXPECT_EQ(open("commercial"), w);
    QStringList headers;
    for (int c = 0; c < 5; ++c) headers << w->LstCommerciaux->headerItem()->text(c);
    EXPECT_EQ(headers, QStringList({"ID", "Nom", "Bon de livraison", "Etiquettes", "N° portable"}));
    // The designed places: the window fitted around its list and button row.
    EXPECT_EQ(w->size(), QSize(576, 309));
    EXPECT_EQ(w->LstCommerciaux->geometry(), QRect(8, 8, 560, 260));
    EXPECT_EQ(w->BtnSupprimer->geometry(), QRect(212, 276, 96, 25));
    EXPECT_EQ(w->BtnFermer->geometry(), QRect(472, 276, 96, 25));
    EXPECT_EQ(rows(w), QStringList({"2|Marc|Bon seul|Standard|", "4|Zoé|Standard|Standard|"}));
    emit w->LstCommerciaux->header()->sectionClicked(1);
    EXPECT_EQ(w->LstCommerciaux->topLevelItem(0)->text(1), "Marc");
    emit w->LstCommerciaux->header()->sectionClicked(1);
    EXPECT_EQ(w->LstCommerciaux->topLevelItem(0)->text(1), "Zoé");
}

// Adding: the next identifier shown, only models with a delivery-note template
// or all three label templates offered, a name with an apostrophe stored
// intact. A cancelled dialog writes and says nothing.
TEST_P(FrmCommercialTest, Adds) {
    commercial(1, "Marc", "Standard", "Standard");
    FrmCommercial* w = open();
    QString shownId;
    QStringList bls, etis;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        shownId = s.Txt(1)->text();
        for (int i = 0; i < s.CmbDropDown(3)->count(); ++i) bls << s.CmbDropDown(3)->itemText(i);
        for (int i = 0; i < s.CmbDropDown(4)->count(); ++i) etis << s.CmbDropDown(4)->itemText(i);
        fill(d, "Jean-Yves L'Hostis", "Bon seul", "Etiquettes d'hiver", "0611223344");
    });
    w->BtnAjouter->click();
    EXPECT_EQ(shownId, "2");
    EXPECT_EQ(bls, QStringList({"Standard", "Bon seul"}));
    EXPECT_EQ(etis, QStringList({"Standard", "Etiquettes d'hiver"}));
    EXPECT_EQ(lastStatus(), "Commercial ajouté !");
    EXPECT_EQ(rows(w), QStringList({"1|Marc|Standard|Standard|", "2|Jean-Yves L'Hostis|Bon seul|Etiquettes d'hiver|0611223344"}));

    statuses.clear();
    ui->dialogs.push_back([](QDialog& d) { static_cast<Saisie&>(d).Txt(2)->setText("Annulé"); });
    w->BtnAjouter->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commercial"), 2);
    EXPECT_TRUE(statuses.isEmpty());
}

// Modifying (button or double click) starts from the row and stores escaped
// texts intact; an empty name is refused by the dialog and writes nothing.
TEST_P(FrmCommercialTest, Modifies) {
    commercial(1, "Marc", "Standard", "Standard");
    commercial(2, "Luc", "Bon seul", "Standard");
    FrmCommercial* w = open();
    select(w, "2");
    QString shown;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        shown = QStringList{s.Txt(1)->text(), s.Txt(2)->text(), s.CmbDropDown(3)->currentText(), s.CmbDropDown(4)->currentText()}.join('|');
        fill(d, "D'Artagnan \\ fils", "Standard", "Etiquettes d'hiver", "");
    });
    w->BtnModifier->click();
    EXPECT_EQ(shown, "2|Luc|Bon seul|Standard");
    EXPECT_EQ(lastStatus(), "Commercial modifié !");
    EXPECT_EQ(GetStringValue("SELECT nomcommercial FROM commercial WHERE idcommercial = 2", ""), "D'Artagnan \\ fils");
    EXPECT_EQ(GetStringValue("SELECT eticommercial FROM commercial WHERE idcommercial = 2", ""), "Etiquettes d'hiver");

    select(w, "1");
    ui->dialogs.push_back([](QDialog& d) { fill(d, "", "Standard", "Standard", ""); });
    emit w->LstCommerciaux->itemDoubleClicked(w->LstCommerciaux->currentItem(), 0);
    EXPECT_EQ(GetStringValue("SELECT nomcommercial FROM commercial WHERE idcommercial = 1", ""), "Marc");
    EXPECT_EQ(ui->dialogTitles.size(), 2);
}

// The last representative stays; one that a client names first stays, with
// the box; one named only second is deleted at once, without a question.
TEST_P(FrmCommercialTest, DeleteRules) {
    commercial(1, "Marc");
    FrmCommercial* w = open();
    w->BtnSupprimer->click();
    EXPECT_EQ(lastStatus(), "Vous ne pouvez pas supprimer le dernier élément de la liste.");
    EXPECT_EQ(icons.last(), 6);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commercial"), 1);

    commercial(2, "Luc");
    commercial(3, "Anne");
    client(10, "000010", "GAEC du Lac", 2, {{"idcommercial2", 3}, {"codestatut", "8"}});
    w->Lister();
    select(w, "2");
    w->BtnSupprimer->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Ce commercial est déjà affecté à un ou plusieurs clients. Vous ne pouvez pas le supprimer.");
    EXPECT_EQ(ui->boxes[0].title, "Suppression impossible");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commercial"), 3);

    select(w, "3");
    w->BtnSupprimer->click();
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(lastStatus(), "Commercial supprimé !");
    EXPECT_EQ(rows(w), QStringList({"1|Marc|BL|ETI|", "2|Luc|BL|ETI|"}));
    EXPECT_EQ(GetCount("SELECT idcommercial2 FROM client WHERE idclient = 10"), 3);
}

// An empty table: an empty list, and modify and delete do nothing. Escape
// closes the window like its close button.
TEST_P(FrmCommercialTest, EmptyTable) {
    FrmCommercial* w = open();
    EXPECT_EQ(w->LstCommerciaux->topLevelItemCount(), 0);
    w->BtnModifier->click();
    w->BtnSupprimer->click();
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    EXPECT_TRUE(statuses.isEmpty());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(KorvaneMain::CommandRegistry::loadedForm("FrmCommercial"), nullptr);
}

QV_DB_TEST_SUITE(FrmCommercialTest);

}  // namespace
