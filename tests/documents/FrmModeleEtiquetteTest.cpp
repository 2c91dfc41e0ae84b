// The print-model editor offscreen: opened by its command words, adding a
// model by name, editing every column through the entry dialog, and what it
// refuses.
#include "DocumentFixture.h"

#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "documents/FrmImprimerBL.h"
#include "documents/FrmModeleEtiquette.h"
#include "documents/PrintModels.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/Saisie.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace print_model_editor {

using KorvaneData::GetCount;

class FrmModeleEtiquetteTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        Documents::InstallDocumentWindows();
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
    }
    void TearDown() override {
        if (QWidget* w = KorvaneMain::CommandRegistry::loadedForm("FrmModeleEtiquette")) delete w;
        QApplication::processEvents();
        for (const char* name : {"FrmModeleEtiquette", "FrmImprimerBL", "ImprimerBonFabrication", "ImprimerPlanningLivraison",
                                 "ImprimerListeBL"})
            KorvaneMain::CommandRegistry::remove(name);
        DocumentTest::TearDown();
    }
    FrmModeleEtiquette* open(const char* word = "modeleseti") {
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        return qobject_cast<FrmModeleEtiquette*>(KorvaneMain::CommandRegistry::loadedForm("FrmModeleEtiquette"));
    }
    static QStringList rows(const FrmModeleEtiquette* w) {
        QStringList out;
        for (int i = 0; i < w->LstModeles->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = w->LstModeles->topLevelItem(i);
            out << item->text(0) + '|' + item->text(1) + '|' + item->text(2);
        }
        return out;
    }
    static QString column(const QString& name, const QString& model) {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT " + name + " FROM modele_eti WHERE nommodele = ?", {model});
        const QString value = rs.Eof() ? "<none>" : rs.Field(0).toString();
        KorvaneData::CloseRs(rs);
        return value;
    }
    QString lastStatus() const { return statusTexts.isEmpty() ? QString() : statusTexts.last(); }
};

// Both words show the one window, its list by identifier with the company's
// first address line; a name is stored with its accented lower-case letters
// made plain (capitals, digits and blanks as typed); an empty or cancelled
// answer adds nothing and still refills the list.
TEST_P(FrmModeleEtiquetteTest, OpensAndAdds) {
    FrmModeleEtiquette* w = open("modeleseti");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Modèles d'étiquettes");
    EXPECT_EQ(open("modeleeti"), w);
    QStringList headers;
    for (int c = 0; c < 3; ++c) headers << w->LstModeles->headerItem()->text(c);
    EXPECT_EQ(headers, QStringList({"ID", "Nom du modèle", "Nom de la société"}));
    EXPECT_EQ(w->size(), QSize(496, 289));
    EXPECT_EQ(w->LstModeles->geometry(), QRect(8, 8, 480, 240));
    EXPECT_EQ(w->BtnFermer->geometry(), QRect(392, 256, 96, 25));
    EXPECT_EQ(rows(w), QStringList({"1|Standard|Moulin Testard"}));

    ui->inputs.push_back(QString("Étéàçôü Hiver 2"));
    w->BtnAjouter->click();
    EXPECT_EQ(ui->prompts.last(), "Saisissez le nom de fichier de la nouvelle étiquette, formé seulement de lettres");
    EXPECT_EQ(lastStatus(), "Modèle ajouté !|9|5000");
    ASSERT_EQ(w->LstModeles->topLevelItemCount(), 2);
    EXPECT_EQ(w->LstModeles->topLevelItem(1)->text(1), "Éteacou Hiver 2");
    // A model with its name only is offered for nothing yet.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM modele_eti WHERE fichierbl <> ''"), 1);

    statusTexts.clear();
    KorvaneData::Execute("UPDATE modele_eti SET adresse1 = 'Autre' WHERE nommodele = 'Standard'");
    ui->inputs.push_back(std::nullopt);
    w->BtnAjouter->click();
    ui->inputs.push_back(QString());
    w->BtnAjouter->click();
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM modele_eti"), 2);
    EXPECT_EQ(w->LstModeles->topLevelItem(0)->text(2), "Autre");
}

// A name already taken is refused: one information box that says so (not
// the engine's refusal of a duplicate), the list as it was. Delete does nothing.
TEST_P(FrmModeleEtiquetteTest, DuplicateNameAndDelete) {
    FrmModeleEtiquette* w = open();
    ui->inputs.push_back(QString("Standard"));
    w->BtnAjouter->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, Documents::MessageModeleExistant("Standard"));
    EXPECT_NE(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM modele_eti"), 1);
    EXPECT_EQ(rows(w), QStringList({"1|Standard|Moulin Testard"}));
    w->BtnSupprimer->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM modele_eti"), 1);
}

// The sixteen fields start from the model's columns; every column is written
// as typed (quotes, backslashes and accents intact, options over several
// lines); an empty required field keeps the dialog open and writes nothing;
// cancelling writes nothing.
TEST_P(FrmModeleEtiquetteTest, EditsEveryColumn) {
    KorvaneData::Execute("UPDATE modele_eti SET prefixebl = 'BL', optionsmodele = ? WHERE nommodele = 'Standard'", {"Bonis=1"});
    FrmModeleEtiquette* w = open();
    QStringList labels, shown;
    QString focus;
    ui->dialogs.push_back([&](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        for (int i = 1; i <= s.FieldCount(); ++i) {
            labels << s.Lbl(i)->text();
            shown << (i == 16 ? s.TxtML(i)->toPlainText() : s.Txt(i)->text());
        }
        focus = s.FocusField() ? s.FocusField()->objectName() : QString();
        EXPECT_FALSE(s.Txt(1)->isEnabled());
        EXPECT_EQ(s.Txt(2)->maxLength(), 64);
        EXPECT_EQ(s.Txt(7)->maxLength(), 20);
        s.Txt(2)->setText("Modèle d'été");
        s.Txt(3)->setText("L'Usine \\ Nord");
        for (int i = 4; i <= 15; ++i) s.Txt(i)->setText(QString("v%1").arg(i));
        s.TxtML(16)->setPlainText("Bonis=0\r\nContrats=1");
        s.findChild<QPushButton*>("BtnOK")->click();
    });
    w->BtnModifier->click();
    EXPECT_EQ(labels, QStringList({"Identifiant", "Modèle", "Adresse 1", "Adresse 2", "Adresse 3", "Adresse 4", "Préfixe BL",
                                   "Fichier BL", "Image BL", "Fichier éti vrac", "Image éti vrac", "Fichier éti big",
                                   "Image éti big", "Fichier éti sac", "Image éti sac", "Options du modèle"}));
    EXPECT_EQ(shown.value(0), "1");
    EXPECT_EQ(shown.value(1), "Standard");
    EXPECT_EQ(shown.value(6), "BL");
    EXPECT_EQ(shown.value(7), "bonlivraison.dat");
    EXPECT_EQ(shown.value(15), "Bonis=1");
    EXPECT_EQ(lastStatus(), "Modèle d'étiquette modifié !|9|5000");
    EXPECT_EQ(rows(w), QStringList({"1|Modèle d'été|L'Usine \\ Nord"}));
    EXPECT_EQ(column("adresse2", "Modèle d'été"), "v4");
    EXPECT_EQ(column("imageetisac", "Modèle d'été"), "v15");
    // Option lines are read back at CR LF only.
    EXPECT_EQ(column("optionsmodele", "Modèle d'été"), "Bonis=0\r\nContrats=1");
    EXPECT_EQ(KorvaneData::OptionModeleValue(column("optionsmodele", "Modèle d'été"), "Contrats", "def"), "1");
    // Other references by the old name stay as they were.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM bl WHERE fichierbl = 'Standard'"), 1);

    statusTexts.clear();
    ui->dialogs.push_back([](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        s.Txt(8)->clear();
        s.findChild<QPushButton*>("BtnOK")->click();
        EXPECT_TRUE(s.isVisible());
    });
    emit w->LstModeles->itemDoubleClicked(w->LstModeles->currentItem(), 0);
    ui->dialogs.push_back([](QDialog& d) { static_cast<Saisie&>(d).Txt(2)->setText("Annulé"); });
    w->BtnModifier->click();
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_EQ(column("fichierbl", "Modèle d'été"), "v8");
    EXPECT_EQ(column("nommodele", "Annulé"), "<none>");
}

// A model deleted elsewhere since the list was filled: a beep, no dialog.
TEST_P(FrmModeleEtiquetteTest, GoneModelBeeps) {
    FrmModeleEtiquette* w = open();
    KorvaneData::Execute("DELETE FROM modele_eti");
    w->BtnModifier->click();
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

QV_DB_TEST_SUITE(FrmModeleEtiquetteTest);

}  // namespace print_model_editor
