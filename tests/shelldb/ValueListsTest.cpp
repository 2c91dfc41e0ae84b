// Named value lists and their editor FrmListes, on every engine: values with
// an apostrophe are stored and removed as typed (bound, never spliced in).
#include "DbFixture.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"
#include "shelldb/FrmListes.h"
#include "shelldb/ValueLists.h"

#include "ComboEntries.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

QStringList rows(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

class ValueListsTest : public qvtest::DbTest {
protected:
    // These tests fill the value lists themselves.
    void SetUp() override {
        qvtest::DbTest::SetUp();
        if (!IsSkipped()) withoutSeedRows();
    }
    void addList(int id, const QString& name) { insertRow("liste", {{"idliste", id}, {"nomliste", name}}); }
    void addValue(int idliste, const QString& text, const QString& shown = "1") {
        insertRow("liste_element", {{"idliste", idliste}, {"texteelement", text}, {"afficherelement", shown}});
    }
    QStringList stored(int idliste) {
        QStringList out;
        for (const QVariant& v : ListFromReq("SELECT texteelement FROM liste_element WHERE idliste = ? "
                                             "ORDER BY idlisteelement",
                                             {idliste}))
            if (!v.toString().isEmpty()) out << v.toString();
        return out;
    }
};

}  // namespace

TEST_P(ValueListsTest, NamesInNameOrder) {
    addList(2, "Techniciens");
    addList(1, "Communes");
    addList(3, "Chauffeurs");
    const auto names = ShellDb::ValueLists::Names();
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0].name, "Chauffeurs");
    EXPECT_EQ(names[0].id, "3");
    EXPECT_EQ(names[2].name, "Techniciens");
}

// Apostrophes, quotes and backslashes reach the table as typed; a value
// stored twice loses one row per removal; a hidden value can be removed.
TEST_P(ValueListsTest, AddAndRemoveAsTyped) {
    addList(1, "Communes");
    addList(2, "Chauffeurs");
    const QString town = QString::fromUtf8("L'Hermitage");
    const QString odd = QString::fromUtf8("Saint-Jean \\ \"d'Angély\"; DROP TABLE liste; --");
    ShellDb::ValueLists::AddValue("1", town);
    ShellDb::ValueLists::AddValue("1", odd);
    ShellDb::ValueLists::AddValue("1", town);
    ShellDb::ValueLists::AddValue("2", town);
    EXPECT_EQ(stored(1), (QStringList{town, odd, town}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM liste_element WHERE afficherelement = '1'"), 4);

    ShellDb::ValueLists::RemoveValue("1", town);
    EXPECT_EQ(stored(1).count(town), 1);
    ShellDb::ValueLists::RemoveValue("1", odd);
    EXPECT_EQ(stored(1), QStringList{town});
    EXPECT_EQ(stored(2), QStringList{town});  // the other list keeps its own
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM liste"), 2);

    ShellDb::ValueLists::RemoveValue("1", "Nulle part");  // nothing, no failure
    addValue(1, "Cachée", "0");
    ShellDb::ValueLists::RemoveValue("1", "Cachée");
    EXPECT_EQ(stored(1), QStringList{town});
}

// The editor as a user drives it: the first list shows, "+" and "-" with the
// typed value, a click on a value copies it.
TEST_P(ValueListsTest, EditorAddsAndRemoves) {
    addList(1, "Communes");
    addList(2, "Chauffeurs");
    addValue(1, "Rennes");
    addValue(2, "Paul");
    addValue(2, "Masqué", "0");

    FrmListes frm;
    EXPECT_EQ(frm.windowTitle(), "Gestion des listes");
    EXPECT_EQ(qvtest::ComboEntries(frm.CmbNom), (QStringList{"Chauffeurs", "Communes"}));
    EXPECT_EQ(rows(frm.LstListe), QStringList{"Paul"});  // hidden values are not shown

    frm.CmbNom->setCurrentIndex(1);
    EXPECT_EQ(rows(frm.LstListe), QStringList{"Rennes"});

    const QString town = QString::fromUtf8("Saint-Aubin-d'Aubigné");
    frm.TxtAjout->setText(town);
    frm.BtnAjout->click();
    EXPECT_EQ(frm.TxtAjout->text(), "");
    EXPECT_TRUE(rows(frm.LstListe).contains(town));
    EXPECT_EQ(stored(1), (QStringList{"Rennes", town}));

    frm.LstListe->setCurrentRow(rows(frm.LstListe).indexOf(town));
    EXPECT_EQ(frm.TxtAjout->text(), town);
    frm.BtnSuppr->click();
    EXPECT_EQ(stored(1), QStringList{"Rennes"});
    EXPECT_EQ(rows(frm.LstListe), QStringList{"Rennes"});
    EXPECT_EQ(frm.TxtAjout->text(), "");

    // Enter in the value field adds; an empty field does nothing.
    frm.TxtAjout->setText("Vitré");
    emit frm.TxtAjout->returnPressed();
    frm.BtnAjout->click();
    frm.BtnSuppr->click();
    EXPECT_EQ(stored(1), (QStringList{"Rennes", "Vitré"}));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_P(ValueListsTest, EditorWithNoListDoesNothing) {
    FrmListes frm;
    EXPECT_EQ(frm.CmbNom->count(), 0);
    EXPECT_EQ(frm.LstListe->count(), 0);
    frm.TxtAjout->setText("Rennes");
    frm.BtnAjout->click();
    frm.BtnSuppr->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM liste_element"), 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A failed statement shows one box and leaves the window open.
TEST_P(ValueListsTest, FailureIsReportedByTheHandler) {
    addList(1, "Communes");
    FrmListes frm;
    Execute("DROP TABLE liste_element");
    frm.TxtAjout->setText("Rennes");
    frm.BtnAjout->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(frm.TxtAjout->text(), "Rennes");
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    EXPECT_TRUE(log.contains("FrmListes.BtnAjout_Click")) << log.toStdString();
}

QV_DB_TEST_SUITE(ValueListsTest);
