// The frame "Valeurs nutritionnelles" offscreen in a small stand-in window:
// the grouped list, "Masquer vides" and its setting, the value versions and
// the editing of one value.
#include "MPVersionsFixture.h"
#include "data/SqlRunner.h"
#include "rawmaterials/MPVersions.h"
#include "shell/ListUtils.h"
#include "base/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <gtest/gtest.h>

using qvtest::MPFramesTest;

namespace {

class MPValeursFrameTest : public MPFramesTest {
protected:
    void SetUp() override {
        MPFramesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        addMP(2, "BLÉ");
        addMP(3, "ORGE");
        addQuatreVal();
        addValeur(2, 1, "12,5");
        addValeur(3, 1, "8");
        addValeurVersion(2, "20241015", 3, "2");
        addValeurVersion(3, "20241015", 3, "4");
        host.idmp = 2;
        host.AfficherMP();
    }
    void clickVersion(const QString& caption) {
        for (QPushButton* b : val->BtnValVersion())
            if (b->text() == caption) return b->click();
        FAIL() << "no version button " << caption.toStdString();
    }
    QTreeWidgetItem* row(const QString& text) {
        for (int i = 0; i < val->LstVal->topLevelItemCount(); ++i)
            if (val->LstVal->topLevelItem(i)->text(0) == text) return val->LstVal->topLevelItem(i);
        ADD_FAILURE() << "no row " << text.toStdString();
        return nullptr;
    }
    void doubleClick(const QString& text, std::optional<QString> answer) {
        QTreeWidgetItem* item = row(text);
        val->LstVal->setCurrentItem(item);
        ui->inputs = {answer};
        emit val->LstVal->itemDoubleClicked(item, 0);
    }
};

// Groups follow catval as text ("0", "10", "2") under bold headers; "Masquer
// vides" hides the lines without value, keeps the headers, and is stored per
// user so that the next opening starts with it ticked.
TEST_P(MPValeursFrameTest, GroupsAndHiddenEmptyValues) {
    EXPECT_EQ(rows(val->LstVal), QStringList({"[Ne pas afficher|]", "  Code|", "[Mode d'emploi|]", "  Usage|",
                                              "[Constituants analytiques|]", "  Cendres|", "  MAT|12,5"}));
    EXPECT_EQ(val->LstVal->topLevelItem(6)->data(0, KorvaneMain::KeyRole).toString(), "Val1");
    EXPECT_NE(background(val->LstVal), yellow);

    val->ChkMasquerValVides->click();
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "MasquerValVides"), "1");
    EXPECT_EQ(rows(val->LstVal),
              QStringList({"[Ne pas afficher|]", "[Mode d'emploi|]", "[Constituants analytiques|]", "  MAT|12,5"}));

    // The window at its next opening: the stored "1" ticks the box.
    QGroupBox other;
    qvtest::FakeMPHost otherHost;
    MPValeursFrame again(otherHost, &other);
    again.SetMasquerVides(KorvaneFunctions::GetSetting("MP", "MasquerValVides") == "1");
    EXPECT_TRUE(again.ChkMasquerValVides->isChecked());

    val->ChkMasquerValVides->click();
    EXPECT_EQ(KorvaneFunctions::GetSetting("MP", "MasquerValVides"), "0");
    EXPECT_EQ(val->LstVal->topLevelItemCount(), 7);

    // ListerMP's reset empties the values, the rows stay.
    host.ListerMP();
    EXPECT_EQ(val->LstVal->topLevelItemCount(), 7);
    EXPECT_EQ(row("  MAT")->text(1), "");
}

// A version is shown on yellow with its button bold; a double click there
// changes the version only; "0" removes a value, text changes nothing, and a
// header opens nothing.
TEST_P(MPValeursFrameTest, EditingValuesOfTheShownVersion) {
    EXPECT_EQ(captions(val->BtnValVersion()), QStringList({"En cours", "15/10/2024"}));
    clickVersion("15/10/2024");
    EXPECT_EQ(val->ValVersion(), "20241015");
    EXPECT_EQ(boldCaptions(val->BtnValVersion()), QStringList({"15/10/2024"}));
    EXPECT_EQ(background(val->LstVal), yellow);
    EXPECT_EQ(row("  Usage")->text(1), "2");
    EXPECT_EQ(row("  MAT")->text(1), "");

    doubleClick("  MAT", QString("3.5"));
    EXPECT_EQ(ui->prompts.value(0), "Entrez une valeur (0 pour supprimer) :");
    EXPECT_EQ(ui->inputTitles.value(0), "Modifier une valeur");
    EXPECT_EQ(row("  MAT")->text(1), "3,5");
    EXPECT_EQ(background(val->LstVal), yellow);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT quantiteval FROM mp_val WHERE idmp = 2 AND idval = 1", ""), "12,5");

    doubleClick("  Usage", QString("0"));
    EXPECT_EQ(row("  Usage")->text(1), "");
    doubleClick("  Cendres", QString("beaucoup"));
    doubleClick("  Cendres", std::nullopt);
    EXPECT_EQ(row("  Cendres")->text(1), "");
    const int asked = int(ui->prompts.size());
    doubleClick("Constituants analytiques", QString("1"));
    EXPECT_EQ(ui->prompts.size(), asked);
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM mp_val_version WHERE idmp = 2"), 1);
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM mp_val_version WHERE idmp = 3"), 1);
}

// The value menu: adding copies the values in force; deleting removes this
// raw material's value version only.
TEST_P(MPValeursFrameTest, ValueVersionMenu) {
    val->BtnValVersionMenu->click();
    EXPECT_FALSE(val->CmdValVersionSuppr->isEnabled());
    val->MnuValVersion->close();

    QString title;
    ui->dialogs.push_back([&](QDialog& d) {
        title = d.windowTitle();
        d.findChild<QCalendarWidget*>("MonthView1")->setSelectedDate(QDate(2024, 9, 1));
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    val->CmdValVersionAjout->trigger();
    EXPECT_EQ(title, "Selectionnez une date d'application pour les nouvelles valeurs. "
                     "Les valeurs de la version courante seront recopiées.");
    EXPECT_EQ(val->ValVersion(), "20240901");
    EXPECT_EQ(captions(val->BtnValVersion()), QStringList({"En cours", "01/09/2024", "15/10/2024"}));
    EXPECT_EQ(boldCaptions(val->BtnValVersion()), QStringList({"01/09/2024"}));
    EXPECT_EQ(row("  MAT")->text(1), "12,5");

    clickVersion("15/10/2024");
    val->BtnValVersionMenu->click();
    EXPECT_TRUE(val->CmdValVersionSuppr->isEnabled());
    val->MnuValVersion->close();
    val->CmdValVersionSuppr->trigger();
    EXPECT_EQ(val->ValVersion(), "");
    EXPECT_EQ(captions(val->BtnValVersion()), QStringList({"En cours", "01/09/2024"}));
    EXPECT_EQ(RawMaterials::Versions(RawMaterials::Sorte::Val, 3), QStringList({"20241015"}));
}

// The panel and the list fill the frame; "Masquer vides" at its top right.
TEST_P(MPValeursFrameTest, ResizeRules) {
    for (const QSize size : {QSize(400, 400), QSize(400, 220)}) {
        frameValeurs->resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(size.height());
        EXPECT_EQ(val->objectName(), "PctVal");
        EXPECT_EQ(val->y() + val->height(), size.height() - 5);
        EXPECT_EQ(val->LstVal->width(), val->width() - 4);
        EXPECT_EQ(val->LstVal->y() + val->LstVal->height(), val->height() - 2);
        EXPECT_EQ(val->ChkMasquerValVides->x() + val->ChkMasquerValVides->width(), size.width() - 8);
    }
}

QV_SQLITE_TEST_SUITE(MPValeursFrameTest);

}  // namespace
