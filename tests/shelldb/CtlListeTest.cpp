// The list control filled from the database on every engine: selection by
// identifier and description, pairs of its own, the Change event.
#include "ErrorOf.h"
#include "DbFixture.h"
#include "data/SqlRunner.h"
#include "shelldb/CtlListe.h"
#include "base/KvError.h"

#include "ComboEntries.h"
#include <QComboBox>
#include <gtest/gtest.h>

namespace {

QStringList items(const CtlListe& c) { return qvtest::ComboEntries(c.Combo()); }

// Counts the control's Change events.
struct ChangeCount {
    explicit ChangeCount(CtlListe* c) { QObject::connect(c, &CtlListe::Change, [this] { ++n; }); }
    int count() const { return n; }
    int n = 0;
};

class CtlListeTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        // These tests fill the reference tables themselves.
        withoutSeedRows();
        insertRow("mp", {{"idmp", 5}, {"nommp", "Orge"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 12}, {"nommp", "Blé"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 7}, {"nommp", "Maïs"}, {"afficher", "0"}});
    }
};

}  // namespace

// A fill of three, then an entry of the window's own on top: "[Tous]" first,
// found by its identifier, with one Change.
TEST_P(CtlListeTest, FillAddOnTopAndSelectById) {
    CtlListe cmb;
    ChangeCount change(&cmb);
    cmb.SetList("MP", "idmp", "nommp", "nommp");
    EXPECT_EQ(items(cmb), (QStringList{"Blé", "Maïs", "Orge"}));
    EXPECT_EQ(cmb.Combo()->currentIndex(), -1);  // nothing selected, no Change
    EXPECT_EQ(cmb.GetID(), "");
    EXPECT_EQ(cmb.GetDesc(), "");
    EXPECT_EQ(change.count(), 0);

    cmb.AddItemOnTop("0", "[Tous]");
    EXPECT_EQ(items(cmb), (QStringList{"[Tous]", "Blé", "Maïs", "Orge"}));
    EXPECT_EQ(cmb.Combo()->currentIndex(), -1);
    EXPECT_TRUE(cmb.SetID("0"));
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(cmb.GetDesc(), "[Tous]");

    // Identifiers are compared as texts: "05" is not 5.
    EXPECT_FALSE(cmb.SetID("05"));
    EXPECT_EQ(cmb.GetID(), "0");
    EXPECT_EQ(change.count(), 1);
    EXPECT_TRUE(cmb.SetID(5));
    EXPECT_EQ(cmb.GetDesc(), "Orge");

    // Descriptions without regard to case; a miss keeps the selection, no Change.
    EXPECT_TRUE(cmb.SetDesc("BLÉ"));
    EXPECT_EQ(cmb.GetID(), "12");
    EXPECT_EQ(change.count(), 3);
    EXPECT_FALSE(cmb.SetDesc("Avoine"));
    EXPECT_EQ(cmb.GetID(), "12");
    EXPECT_EQ(change.count(), 3);

    // Pairs moved with their items: the pair under each item is still its own.
    cmb.AddItem("99", "Autre");
    EXPECT_EQ(cmb.GetID(), "12");  // AddItem keeps the selection
    cmb.AddItemOnTop("-1", "[Aucun]");
    EXPECT_EQ(cmb.GetID(), "12");
    const QStringList ids{"-1", "0", "12", "7", "5", "99"};
    for (int p = 0; p < ids.size(); ++p) {
        cmb.Combo()->setCurrentIndex(p);
        EXPECT_EQ(cmb.GetID(), ids[p]) << p;
    }
}

// With duplicates the last equal entry ends selected, one Change per entry.
TEST_P(CtlListeTest, DuplicatesSelectTheLast) {
    CtlListe cmb;
    cmb.SetListFromQuery("SELECT idmp, afficher FROM mp ORDER BY idmp");
    ChangeCount change(&cmb);
    EXPECT_TRUE(cmb.SetDesc("1"));
    EXPECT_EQ(change.count(), 2);
    EXPECT_EQ(cmb.GetID(), "12");
}

// A condition with a bound value; a query with no row leaves the control
// empty, and a later AddItem makes the only pair.
TEST_P(CtlListeTest, ConditionAndEmptyFill) {
    CtlListe cmb;
    cmb.SetList("mp", "idmp", "nommp", "idmp", "afficher = ?", {"1"});
    EXPECT_EQ(items(cmb), (QStringList{"Orge", "Blé"}));

    cmb.SetList("mp", "idmp", "nommp", "", "nommp = ?", {"Avoine"});
    EXPECT_EQ(cmb.Combo()->count(), 0);
    EXPECT_EQ(cmb.GetID(), "");
    cmb.AddItem("1", "Seul");
    EXPECT_EQ(items(cmb), QStringList{"Seul"});
    EXPECT_TRUE(cmb.SetID("1"));
    EXPECT_EQ(cmb.GetDesc(), "Seul");
}

TEST_P(CtlListeTest, FailuresReachTheCaller) {
    CtlListe cmb;
    EXPECT_EQ(qvtest::ErrorOf([&] { cmb.AddItem("1", "x"); }), KorvaneFunctions::Err::OutOfRange);  // before any fill
    EXPECT_EQ(qvtest::ErrorOf([&] { cmb.SetList("mp; DROP TABLE mp", "idmp", "nommp"); }), KorvaneFunctions::Err::InvalidCall);
    EXPECT_NE(qvtest::ErrorOf([&] { cmb.SetList("pas_de_table", "id", "nom"); }), 0);
    // Positions are 16-bit: a fill of more rows overflows.
    const QString digits = "(SELECT 0 AS i UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
                           "UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9)";
    const QString rows40000 = "SELECT a.i, b.i FROM " + digits + " a, " + digits + " b, " + digits + " c, " + digits +
                              " d, (SELECT 0 AS i UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3) e";
    EXPECT_EQ(qvtest::ErrorOf([&] { cmb.SetListFromQuery(rows40000); }), KorvaneFunctions::Err::Overflow);
}

QV_DB_TEST_SUITE(CtlListeTest);

// The control's look: one line high whatever it is given, the list filling its width.
TEST(CtlListeWidget, SizeAndEnable) {
    CtlListe cmb;
    cmb.show();
    cmb.resize(300, 80);
    EXPECT_EQ(cmb.height(), cmb.Combo()->height());
    EXPECT_EQ(cmb.Combo()->width(), 300);
    cmb.Disable();
    EXPECT_FALSE(cmb.Combo()->isEnabled());
    cmb.Enable();
    EXPECT_TRUE(cmb.Combo()->isEnabled());

    // A pick by the user raises Change, even of the item already shown.
    cmb.Combo()->addItems({"a", "b"});
    ChangeCount change(&cmb);
    emit cmb.Combo()->activated(1);
    emit cmb.Combo()->activated(1);
    EXPECT_EQ(change.count(), 2);
}
