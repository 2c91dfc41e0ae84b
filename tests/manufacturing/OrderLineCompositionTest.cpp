// The composition of an order line: the real shares of its formulas, the raw
// materials of the mix with their price, the liquid feed last, the
// designation, and the questions asked about a stored line.
#include "FakeUi.h"
#include "TempEnv.h"
#include "OrderFixture.h"
#include "base/AppState.h"
#include "manufacturing/OrderLineComposition.h"

namespace {

using namespace Manufacturing;

// A number as the workstation writes it.
QString n(const char* text) {
    return QString::fromLatin1(text).replace('.', KorvaneFunctions::DecimalSeparator);
}

FormuleLigne parPourcent(const QString& nom, const QString& tag, const char* pourcent) {
    return {nom, tag, n(pourcent), QStringLiteral(" "), {}};
}
FormuleLigne parKg(const QString& nom, const QString& tag, const char* kg) {
    return {nom, tag, {}, QString::fromLatin1(kg), {}};
}
QStringList reels(const FormuleListe& l) {
    QStringList out;
    for (const FormuleLigne& f : l.lignes) out << f.reel;
    return out;
}
QStringList lignes(const CompoListe& c) {
    QStringList out;
    for (const CompoLigne& l : c.lignes) out << l.nom + "|" + l.pourcent + "|" + l.quantite;
    return out;
}

TEST(RecalcFormuleList, SharesOfTheLine) {
    const struct {
        const char* name;
        QList<FormuleLigne> rows;
        qint32 quantite;
        QStringList expected;
    } cases[] = {
        {"kilograms first, percent of the rest",
         {parKg("A", "1", "2000"), parPourcent("B", "2", "50"), parPourcent("C", "3", "50")}, 10000, {"20", "40", "40"}},
        {"the last takes a remainder below 0.03",
         {parPourcent("A", "1", "33.33"), parPourcent("B", "2", "33.33"), parPourcent("C", "3", "33.33")}, 3000,
         {n("33.33"), n("33.33"), n("33.34")}},
        {"kilograms exactly the line: percent formulas get 0",
         {parKg("A", "1", "1000"), parPourcent("B", "2", "100")}, 1000, {"100", "0"}},
        {"kilograms over the line: nothing changes",
         {parKg("A", "1", "1500"), parPourcent("B", "2", "100")}, 1000, {"", ""}},
        {"a row without composition is left out",
         {parPourcent("A", "1", "60"), parPourcent("X", "0", "10"), parPourcent("B", "2", "40")}, 1000, {"60", "", "40"}},
        {"a remainder of 0.03 is left where it is",
         {parPourcent("A", "1", "50"), parPourcent("B", "2", "49.97")}, 1000, {"50", n("49.97")}},
    };
    for (const auto& c : cases) {
        FormuleListe l{4, c.rows};
        RecalcFormuleList(l, c.quantite);
        EXPECT_EQ(reels(l), c.expected) << c.name;
    }
}

// A line of 0 kg has no shares: the failure reaches the caller and the list
// keeps what it held.
TEST(RecalcFormuleList, ZeroQuantityFails) {
    qvtest::TempEnv env;  // the error's log entry goes there
    qvtest::ScopedFakeUi ui;
    FormuleListe l{4, {parPourcent("A", "1", "100")}};
    l.lignes[0].reel = "avant";
    EXPECT_ANY_THROW(RecalcFormuleList(l, 0));
    EXPECT_EQ(l.lignes[0].reel, "avant");
    ASSERT_EQ(ui->boxes.size(), 1);
}

TEST(GetFormuleDesignation, NamesWithShares) {
    EXPECT_EQ(GetFormuleDesignation({4, {}}), "");
    EXPECT_EQ(GetFormuleDesignation({4, {{"VL 18", "1", "", " ", "100"}}}), "VL 18");
    EXPECT_EQ(GetFormuleDesignation({4, {{"A", "1", "", " ", "60"}, {"B", "2", "", " ", "40"}}}), "A [60 %] + B [40 %]");
    // The batch editor's two columns: the share is the typed percentage.
    EXPECT_EQ(GetFormuleDesignation({2, {{"A", "1", n("33.333"), {}, {}}, {"B", "2", n("66.667"), {}, {}}}}),
              "A [" + n("33.33") + " %] + B [" + n("66.67") + " %]");
}

TEST(GetDatePeremption, SixMonthsLater) {
    const QTime t(14, 35);
    EXPECT_EQ(GetDatePeremption(QDateTime(QDate(2019, 8, 31), t)), QDateTime(QDate(2020, 2, 29), t));
    EXPECT_EQ(GetDatePeremption(QDateTime(QDate(2021, 8, 31), t)), QDateTime(QDate(2022, 2, 28), t));
    EXPECT_EQ(GetDatePeremption(QDateTime(QDate(2026, 3, 15), t)), QDateTime(QDate(2026, 9, 15), t));
}

class OrderLineCompositionTest : public qvtest::OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        if (IsSkipped()) return;
        mp(1, "BLE", "180");
        mp(2, "ORGE", "160.5");
        mp(3, "MELASSE", "200");
        mp(4, "MINERAL", "prix ?");
        formule(10, 100, "VL", {{1, 60}, {2, 30}, {3, 10}});
        formule(11, 110, "PORC", {{2, 50}, {1, 50}});
        formule(12, 120, "MIN", {{4, 100}});
        formule(13, 130, "TIERS", {{1, 33.333}, {2, 33.333}, {3, 33.333}});
    }
};

// Two formulas with a raw material in common: grouped into one row, or one
// row per formula; the label gets the cost of a tonne of the mix.
TEST_P(OrderLineCompositionTest, GroupingAndPrice) {
    const FormuleListe f{4, {{"VL", "100", "", " ", "50"}, {"PORC", "110", "", " ", "50"}}};
    CompoListe c;
    QString label = "avant";
    ASSERT_TRUE(MakeCompoList(f, c, 2000, true, &label));
    EXPECT_EQ(lignes(c), QStringList({"BLE|55|1100", "ORGE|40|800", "MELASSE|5|100"}));
    // (60 × 180 + 30 × 160.5 + 10 × 200) / 200 + (50 × 160.5 + 50 × 180) / 200
    EXPECT_EQ(label, n("173.2") + " €/t (vente base 5t)");

    ASSERT_TRUE(MakeCompoList(f, c, 2000, false, nullptr));
    EXPECT_EQ(lignes(c), QStringList({"BLE|30|600", "ORGE|15|300", "MELASSE|5|100", "ORGE|25|500", "BLE|25|500"}));
}

// A raw material without a numeric price makes the whole price unknown; rows
// without composition are skipped, and a list of nothing but those prices 0.
TEST_P(OrderLineCompositionTest, PriceNotComputable) {
    CompoListe c;
    QString label;
    ASSERT_TRUE(MakeCompoList({4, {{"VL", "100", "", " ", "90"}, {"MIN", "120", "", " ", "10"}}}, c, 1000, true, &label));
    EXPECT_EQ(label, "Prix non calculable");
    ASSERT_TRUE(MakeCompoList({4, {{"X", "0", "", " ", "100"}}}, c, 1000, true, &label));
    EXPECT_TRUE(c.lignes.isEmpty());
    EXPECT_EQ(label, "0 €/t (vente base 5t)");
    // No formula: the list is emptied and the label left alone.
    c.lignes.append({"reste", {}, "1", "1", {}, {}, true});
    EXPECT_FALSE(MakeCompoList({4, {}}, c, 1000, true, &label));
    EXPECT_TRUE(c.lignes.isEmpty());
    EXPECT_EQ(label, "0 €/t (vente base 5t)");
}

// Three thirds of 33.333 close to 100 on the last row; a missing raw
// material (a real gap) is not filled in.
TEST_P(OrderLineCompositionTest, ClosingToHundred) {
    CompoListe c;
    ASSERT_TRUE(MakeCompoList({4, {{"TIERS", "130", "", " ", "100"}}}, c, 3000, true, nullptr));
    EXPECT_EQ(lignes(c), QStringList({"BLE|" + n("33.333") + "|1000", "ORGE|" + n("33.333") + "|1000",
                                      "MELASSE|" + n("33.334") + "|1000"}));
    ASSERT_TRUE(MakeCompoList({4, {{"VL", "100", "", " ", "99"}}}, c, 1000, true, nullptr));
    EXPECT_EQ(lignes(c), QStringList({"BLE|" + n("59.4") + "|594", "ORGE|" + n("29.7") + "|297", "MELASSE|" + n("9.9") + "|99"}));
}

// The liquid feed goes last once; already last, or no setting: unchanged.
TEST_P(OrderLineCompositionTest, LiquidFeedLast) {
    CompoListe c;
    ASSERT_TRUE(MakeCompoList({4, {{"VL", "100", "", " ", "100"}}}, c, 1000, true, nullptr));
    c.lignes[2].gras = true;
    const CompoListe avant = c;
    VerifAL(c);
    EXPECT_EQ(lignes(c), lignes(avant));
    insertRow("parametre", {{"nomparam", "AlimentLiquide"}, {"valeurparam", "BLE"}});
    VerifAL(c);
    EXPECT_EQ(lignes(c), QStringList({"ORGE|30|300", "MELASSE|10|100", "BLE|60|600"}));
    EXPECT_FALSE(c.lignes.last().gras);
    VerifAL(c);
    EXPECT_EQ(c.lignes.last().nom, "BLE");
}

TEST_P(OrderLineCompositionTest, IsFabricable) {
    formule(20, 200, "ACHAT", {{1, 100}}, "0");
    commande(1, 10);
    const struct {
        int idproduit;
        QList<int> compos;
        bool expected;
    } cases[] = {
        {101, {100}, true},
        {102, {200}, false},
        {103, {100, 200}, true},
        {104, {}, false},     // a raw material sold as such
        {105, {999}, false},  // its formula is gone
    };
    for (const auto& c : cases) {
        ligne(c.idproduit, 1);
        for (int compo : c.compos)
            insertRow("commande_formule", {{"idproduit", c.idproduit}, {"idformulecompo", compo}, {"pourcentformule", 100}});
        EXPECT_EQ(IsFabricable(c.idproduit), c.expected) << c.idproduit;
    }
}

TEST_P(OrderLineCompositionTest, MineralsAddedByWeight) {
    commande(1, 10);
    ligne(101, 1);
    commandeMP(101, 1, 100, 1000);
    EXPECT_EQ(CalcMinerauxProduit(101), 0);
    commandeMP(101, 4, 0, 25);
    commandeMP(101, 3, 0, 40);
    EXPECT_EQ(CalcMinerauxProduit(101), 65);
}

QV_DB_TEST_SUITE(OrderLineCompositionTest);

}  // namespace
