// The frame "Composants" offscreen in a small stand-in window: the version
// strip, the list's colours, the total, the menu and the line editing.
#include "MPVersionsFixture.h"
#include "data/SqlRunner.h"
#include "rawmaterials/MPVersions.h"
#include "base/ErrorHandler.h"
#include "shell/InputBoxes.h"
#include "shell/Saisie.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using KorvaneData::GetCount;
using qvtest::MPFramesTest;

namespace {

class MPComposantsFrameTest : public MPFramesTest {
protected:
    void SetUp() override {
        MPFramesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        addMP(2, "BLÉ");
        addMP(3, "ORGE");
        addTroisTiers();
        addLigneVersion(2, "20241015", 1, 40, "1");
        addLigneVersion(2, "20241015", 2, 50);
        addLigneVersion(2, "20240901", 1, 100);
        addLigneVersion(3, "20241015", 3, 100);
        host.idmp = 2;
        host.AfficherMP();
    }
    QColor totalColour() const { return compo->LabelPourcent->palette().color(QPalette::WindowText); }
    void clickVersion(const QString& caption) {
        for (QPushButton* b : compo->BtnCompoVersion())
            if (b->text() == caption) return b->click();
        FAIL() << "no version button " << caption.toStdString();
    }
};

// The strip: "En cours" then one button per date, oldest first, in the short
// date format, "..." after the last; the shown version's button is bold and
// its list yellow; the total is black only when it reads "100 %".
TEST_P(MPComposantsFrameTest, StripHighlightsTheShownVersion) {
    const auto& strip = compo->BtnCompoVersion();
    EXPECT_EQ(captions(strip), QStringList({"En cours", "01/09/2024", "15/10/2024"}));
    EXPECT_EQ(strip[0]->toolTip(), "Afficher la composition en cours d'application");
    EXPECT_EQ(strip[2]->property("Tag").toString(), "20241015");
    EXPECT_EQ(strip[1]->x(), strip[0]->x() + strip[0]->width() + 4);
    EXPECT_EQ(compo->BtnCompoVersionMenu->x(), strip[2]->x() + strip[2]->width() + 4);
    EXPECT_EQ(boldCaptions(strip), QStringList({"En cours"}));
    EXPECT_EQ(rows(compo->LstCompo), QStringList({"33,334|Cellulose", "33,333|Amidon", "33,333|Protéines"}));
    EXPECT_NE(background(compo->LstCompo), yellow);
    EXPECT_EQ(compo->LabelPourcent->text(), "100 %");
    EXPECT_EQ(totalColour(), QColor(Qt::black));

    clickVersion("15/10/2024");
    EXPECT_EQ(compo->CompoVersion(), "20241015");
    EXPECT_EQ(boldCaptions(compo->BtnCompoVersion()), QStringList({"15/10/2024"}));
    EXPECT_EQ(background(compo->LstCompo), yellow);
    // The flagged line is bold and marked.
    EXPECT_EQ(rows(compo->LstCompo), QStringList({"50|Cellulose", "[40|Protéines (%)]"}));
    EXPECT_EQ(compo->LabelPourcent->text(), "90 %");
    EXPECT_EQ(totalColour(), QColor(255, 0, 0));

    // Another raw material keeps the date when it has a version of it...
    host.idmp = 3;
    host.AfficherMP();
    EXPECT_EQ(compo->CompoVersion(), "20241015");
    EXPECT_EQ(captions(compo->BtnCompoVersion()), QStringList({"En cours", "15/10/2024"}));
    EXPECT_EQ(rows(compo->LstCompo), QStringList({"100|Amidon"}));
    // ...and falls back to its lines in force when it has none.
    clickVersion("En cours");
    host.idmp = 2;
    host.AfficherMP();
    clickVersion("01/09/2024");
    host.idmp = 3;
    host.AfficherMP();
    EXPECT_EQ(compo->CompoVersion(), "");
    EXPECT_EQ(boldCaptions(compo->BtnCompoVersion()), QStringList({"En cours"}));
    EXPECT_TRUE(rows(compo->LstCompo).isEmpty());
    EXPECT_EQ(compo->LabelPourcent->text(), "0 %");
    EXPECT_EQ(totalColour(), QColor(255, 0, 0));
}

// The menu: "Supprimer cette version" only while a version is shown; adding
// copies the lines in force at the chosen date and shows the new version;
// deleting removes this raw material's version only.
TEST_P(MPComposantsFrameTest, VersionMenuThroughScriptedAnswers) {
    compo->BtnCompoVersionMenu->click();
    EXPECT_TRUE(compo->MnuCompoVersion->isVisible());
    EXPECT_FALSE(compo->CmdCompoVersionSuppr->isEnabled());
    EXPECT_TRUE(compo->CmdCompoVersionAjout->isEnabled());
    compo->MnuCompoVersion->close();

    clickVersion("15/10/2024");
    QString title;
    ui->dialogs.push_back([&](QDialog& d) {
        title = d.windowTitle();
        d.findChild<QCalendarWidget*>("MonthView1")->setSelectedDate(QDate(2024, 11, 20));
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    const int shown = host.afficherMP;
    compo->CmdCompoVersionAjout->trigger();
    EXPECT_EQ(title, "Selectionnez une date d'application pour la nouvelle composition. "
                     "La composition de la version courante sera recopiée.");
    EXPECT_EQ(host.afficherMP, shown + 1);
    EXPECT_EQ(compo->CompoVersion(), "20241120");
    EXPECT_EQ(captions(compo->BtnCompoVersion()), QStringList({"En cours", "01/09/2024", "15/10/2024", "20/11/2024"}));
    EXPECT_EQ(boldCaptions(compo->BtnCompoVersion()), QStringList({"20/11/2024"}));
    // A copy of the composition in force, not of the version that was shown.
    EXPECT_EQ(compo->LstCompo->topLevelItemCount(), 3);
    EXPECT_EQ(background(compo->LstCompo), yellow);

    // A cancelled calendar creates nothing.
    ui->dialogs.push_back([](QDialog& d) { d.findChild<QPushButton*>("BtnCancel")->click(); });
    compo->CmdCompoVersionAjout->trigger();
    EXPECT_EQ(RawMaterials::Versions(RawMaterials::Sorte::Compo, 2).size(), 3);

    clickVersion("15/10/2024");
    compo->BtnCompoVersionMenu->click();
    EXPECT_TRUE(compo->CmdCompoVersionSuppr->isEnabled());
    compo->MnuCompoVersion->close();
    compo->CmdCompoVersionSuppr->trigger();
    EXPECT_EQ(compo->CompoVersion(), "");
    EXPECT_EQ(captions(compo->BtnCompoVersion()), QStringList({"En cours", "01/09/2024", "20/11/2024"}));
    EXPECT_EQ(RawMaterials::Versions(RawMaterials::Sorte::Compo, 3), QStringList({"20241015"}));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// "+" through the entry dialog adds to the shown version only and confirms in
// the status bar; a double click changes the percentage; "-" deletes the
// selected line; "%" flags it for the labels.
TEST_P(MPComposantsFrameTest, EditingLinesOfTheShownVersion) {
    clickVersion("15/10/2024");
    QStringList offered;
    ui->dialogs.push_back([&](QDialog& dialog) {
        auto& d = static_cast<Saisie&>(dialog);
        for (int i = 0; i < d.CmbDropDown(2)->count(); ++i) offered << d.CmbDropDown(2)->itemText(i);
        d.CmbDropDown(2)->setCurrentText("Amidon");
        d.Txt(3)->setText("9,5");
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    compo->BtnAjoutCompo->click();
    EXPECT_EQ(offered, QStringList({"Amidon", "Cellulose", "Protéines"}));
    EXPECT_EQ(status(), "Composant ajouté !");
    EXPECT_EQ(rows(compo->LstCompo), QStringList({"50|Cellulose", "[40|Protéines (%)]", "9,5|Amidon"}));
    EXPECT_EQ(boldCaptions(compo->BtnCompoVersion()), QStringList({"15/10/2024"}));
    EXPECT_EQ(background(compo->LstCompo), yellow);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp_compo WHERE idmp = 2"), 3);

    // Double click on "Amidon": the box proposes its percentage.
    compo->LstCompo->setCurrentItem(compo->LstCompo->topLevelItem(2));
    ui->inputs = {QString("10")};
    emit compo->LstCompo->itemDoubleClicked(compo->LstCompo->topLevelItem(2), 0);
    EXPECT_EQ(ui->prompts.value(0), "Entrez une valeur en pourcentage :");
    EXPECT_EQ(ui->inputTitles.value(0), "Amidon");
    EXPECT_EQ(compo->LabelPourcent->text(), "100 %");
    EXPECT_EQ(compo->LabelPourcent->palette().color(QPalette::WindowText), QColor(Qt::black));

    compo->LstCompo->setCurrentItem(compo->LstCompo->topLevelItem(0));  // Cellulose
    compo->BtnPourcentCompo->click();
    EXPECT_EQ(rows(compo->LstCompo), QStringList({"[50|Cellulose (%)]", "[40|Protéines (%)]", "10|Amidon"}));
    EXPECT_EQ(compo->LstCompo->currentItem()->text(1), "Cellulose (%)");

    compo->BtnSupprCompo->click();
    EXPECT_EQ(rows(compo->LstCompo), QStringList({"[40|Protéines (%)]", "10|Amidon"}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp_compo WHERE idmp = 2"), 3);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The component chosen in the dialog was deleted by another workstation
// before OK: no line was added and the user was told nothing. Now an
// information box says what happened; nothing is written.
TEST_P(MPComposantsFrameTest, ComponentDeletedByAnotherWorkstationWhileTheDialogIsOpen) {
    addCompo(9, "Lignine");
    ui->dialogs.push_back([&](QDialog& dialog) {
        auto& d = static_cast<Saisie&>(dialog);
        d.CmbDropDown(2)->setCurrentText("Lignine");
        d.Txt(3)->setText("5");
        QSqlQuery other(secondConnection());
        ASSERT_TRUE(other.exec("DELETE FROM compo WHERE idcompo = 9")) << other.lastError().text().toStdString();
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    compo->BtnAjoutCompo->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes.first().text, RawMaterials::MessageComposantSupprime());
    EXPECT_EQ(ui->boxes.first().icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_NE(status(), "Composant ajouté !");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp_compo WHERE idcompo = 9"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp_compo WHERE idmp = 2"), 3);
}

// A failing listing is shown once and logged with the handler's line after
// the listing's; the frame stays usable.
TEST_P(MPComposantsFrameTest, FailureReportedUnderTheWindowsNames) {
    KorvaneData::Execute("DROP TABLE mp_compo");
    compo->BtnCompoVersion()[0]->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    const qsizetype lister = log.indexOf("FrmMP.ListerComposants");
    EXPECT_GE(lister, 0);
    EXPECT_GT(log.indexOf("FrmMP.BtnCompoVersion_Click"), lister);
    ui->boxes.clear();
    compo->BtnCompoVersion()[2]->click();  // the versions still list
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(compo->LstCompo->topLevelItemCount(), 2);
}

// No raw material in the list: no handler does anything.
TEST_P(MPComposantsFrameTest, NothingWithoutARawMaterial) {
    host.idmp = 0;
    host.ListerMP();
    EXPECT_EQ(compo->LstCompo->topLevelItemCount(), 0);
    compo->BtnAjoutCompo->click();
    compo->BtnSupprCompo->click();
    compo->CmdCompoVersionAjout->trigger();
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp_compo"), 3);
}

// The frame's children follow its size: the panel and the list fill it, the
// three buttons stay right-aligned with the list, the total at the top right.
TEST_P(MPComposantsFrameTest, ResizeRules) {
    for (const QSize size : {QSize(440, 400), QSize(620, 250)}) {
        frameComposants->resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(size.width());
        EXPECT_EQ(compo->objectName(), "PctCompo");
        EXPECT_EQ(compo->x() + compo->width(), size.width() - 4);
        EXPECT_EQ(compo->y() + compo->height(), size.height() - 5);
        auto* list = compo->LstCompo;
        EXPECT_EQ(list->width(), compo->width() - 4);
        EXPECT_EQ(list->y() + list->height(), compo->height() - 2);
        EXPECT_EQ(list->columnWidth(1), list->width() - list->columnWidth(0) - 28);
        EXPECT_EQ(compo->BtnPourcentCompo->x() + compo->BtnPourcentCompo->width(), list->width());
        EXPECT_EQ(compo->BtnSupprCompo->x() + compo->BtnSupprCompo->width() + 3, compo->BtnPourcentCompo->x());
        EXPECT_EQ(compo->BtnAjoutCompo->x() + compo->BtnAjoutCompo->width() + 3, compo->BtnSupprCompo->x());
        EXPECT_EQ(compo->LabelPourcent->parentWidget(), frameComposants);
        EXPECT_EQ(compo->LabelPourcent->x() + compo->LabelPourcent->width(), size.width() - 8);
    }
}

QV_SQLITE_TEST_SUITE(MPComposantsFrameTest);

}  // namespace
