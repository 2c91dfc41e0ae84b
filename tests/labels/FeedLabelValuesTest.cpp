// The feed label's composition text, its values (a raw material's own, a
// mixture's weighted averages), the figures found in them and the number
// format of their lines.
#include "LabelFixture.h"

#include "base/KvError.h"
#include "labels/FeedLabelValues.h"

using namespace Labels;

namespace {

TEST(FormatValeurTest, TwoDecimalsOrShortScientific) {
    qvtest::ScopedSeparator comma(QStringLiteral(","));
    struct Case {
        float x;
        const char* text;
    } cases[] = {
        {2.5f, "2,5"},   {3, "3"},         {12.344f, "12,34"}, {12.345f, "12,35"}, {0.004f, "0"},
        {123456789.0f, "1,2e08"}, {20000000, "2e07"}, {0.0000123f, "0"}, {9999999.0f, "9999999"},
        {-1.5f, "-1,5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatValeur(c.x), c.text) << c.x;
    qvtest::ScopedSeparator dot(QStringLiteral("."));
    EXPECT_EQ(FormatValeur(123456789), "1.2e08");
    EXPECT_EQ(FormatValeur(2.5f), "2.5");
}

class FeedLabelValuesTest : public qvtest::LabelTest {
protected:
    // Raw material 50 with components A 60, B 30, C 10 and D 4.9.
    void abcd() {
        int id = 10;
        for (const char* nom : {"A", "B", "C", "D"}) insertRow("compo", {{"idcompo", ++id}, {"nomcompo", nom}});
        insertRow("mp", {{"idmp", 50}, {"nommp", "ABCD"}});
        // Entered out of order: the text follows the shares.
        const std::pair<int, double> rows[] = {{13, 10}, {11, 60}, {14, 4.9}, {12, 30}};
        id = 10;
        for (const auto& [idcompo, pourcent] : rows)
            insertRow("mp_compo", {{"idmpcompo", ++id}, {"idmp", 50}, {"idcompo", idcompo}, {"pourcentcompo", pourcent}});
    }
    // Batch 60 of 600 kg of a raw material with X at 50 % and 400 kg of one
    // with X at 25 % and Y at 75 %.
    void batchXY() {
        insertRow("compo", {{"idcompo", 21}, {"nomcompo", "X"}});
        insertRow("compo", {{"idcompo", 22}, {"nomcompo", "Y"}});
        insertRow("mp", {{"idmp", 61}, {"nommp", "X50"}});
        insertRow("mp", {{"idmp", 62}, {"nommp", "XY"}});
        insertRow("mp_compo", {{"idmpcompo", 61}, {"idmp", 61}, {"idcompo", 21}, {"pourcentcompo", 50}});
        insertRow("mp_compo", {{"idmpcompo", 62}, {"idmp", 62}, {"idcompo", 21}, {"pourcentcompo", 25}});
        insertRow("mp_compo", {{"idmpcompo", 63}, {"idmp", 62}, {"idcompo", 22}, {"pourcentcompo", 75}});
        insertRow("fab_mp", {{"idfabmp", 61}, {"idfab", 60}, {"idmp", 61}, {"quantitefabmp", 600}});
        insertRow("fab_mp", {{"idfabmp", 62}, {"idfab", 60}, {"idmp", 62}, {"quantitefabmp", 400}});
        // A line of 0 kg is left out.
        insertRow("fab_mp", {{"idfabmp", 63}, {"idfab", 60}, {"idmp", 10}, {"quantitefabmp", 0}});
    }
    const LignesEtiquette batch{"fab_mp", "idfab", "quantitefabmp"};
    const LignesEtiquette formula{"formule_mp", "idformulecompo", "pourcentmp"};
};

TEST_P(FeedLabelValuesTest, RawMaterialCompositionByShare) {
    abcd();
    EXPECT_EQ(CompositionMP(50, "", true), "A (60%), B (30%), C (10%), D");
    EXPECT_EQ(CompositionMP(50, "", false), "A, B, C, D");
    // The first component takes a capital; the others stay as stored.
    EXPECT_EQ(CompositionMP(10, "", true), "Maïs (100%)");
    // A raw material's dated version; a date without rows gives nothing.
    insertRow("mp_compo_version", {{"idmpcompoversion", 1}, {"dateapplication", "20270101"}, {"idmp", 50}, {"idcompo", 12},
                                   {"pourcentcompo", 12.5}});
    insertRow("mp_compo_version", {{"idmpcompoversion", 2}, {"dateapplication", "20270101"}, {"idmp", 50}, {"idcompo", 1},
                                   {"pourcentcompo", 87.5}});
    EXPECT_EQ(CompositionMP(50, "20270101", true), "Maïs (88%), B (12%)");  // halves to even
    EXPECT_EQ(CompositionMP(50, "20270102", true), "");
}

TEST_P(FeedLabelValuesTest, MixtureCompositionWeightsEachRawMaterial) {
    batchXY();
    EXPECT_EQ(CompositionMelange(batch, 60, 1000, true), "X (40%), Y (30%)");
    // Equal shares keep the component order; 12.5 rounds to 12, 4.99 shows none.
    KorvaneData::Execute("UPDATE mp_compo SET pourcentcompo = 12.5 WHERE idmpcompo = 61");
    KorvaneData::Execute("UPDATE mp_compo SET pourcentcompo = 12.5 WHERE idmpcompo = 62");
    KorvaneData::Execute("UPDATE mp_compo SET pourcentcompo = 4.99 WHERE idmpcompo = 63");
    KorvaneData::Execute("UPDATE fab_mp SET quantitefabmp = 500 WHERE idfab = 60 AND quantitefabmp > 0");
    insertRow("mp_compo", {{"idmpcompo", 64}, {"idmp", 62}, {"idcompo", 2}, {"pourcentcompo", 25}});
    // blé 12.5 (from 25 % of half), X 12.5, Y 2.495
    EXPECT_EQ(CompositionMelange(batch, 60, 1000, true), "Blé (12%), X (12%), Y");
    EXPECT_EQ(CompositionMelange(formula, 200, 100, true),
              "Maïs (40%), blé (30%), tourteau de soja (25%), carbonate de calcium (5%)");
    EXPECT_EQ(CompositionMelange(batch, 999, 1000, true), "");
}

TEST_P(FeedLabelValuesTest, ValuesAreAveragedOverTheWholeSubject) {
    // A formula of 50 % of a raw material with the line at 10 and 50 % of one without it.
    insertRow("formule_compo", {{"idformulecompo", 300}, {"idformule", 20}});
    insertRow("formule_mp", {{"idformulemp", 31}, {"idformulecompo", 300}, {"idmp", 11}, {"pourcentmp", 50}});
    insertRow("formule_mp", {{"idformulemp", 32}, {"idformulecompo", 300}, {"idmp", 13}, {"pourcentmp", 50}});
    KorvaneData::Execute("UPDATE mp_val SET quantiteval = '10' WHERE idmp = 11 AND idval = 1");
    const QList<ValeurEtiquette> v = ValeursMelange(formula, 300, 100);
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0].diminutifval, "MAT");
    EXPECT_FLOAT_EQ(v[0].quantiteval, 5);
    EXPECT_EQ(v[0].catval, 2);
    EXPECT_FLOAT_EQ(v[1].quantiteval, 15);  // calcium
    EXPECT_EQ(LigneValeur(v[2]), "Vitamine A (3a672a) 50000 UI/kg");

    // The formula version 200: 8.5 × 0.4 + 10 × 0.3 + 46 × 0.25
    const QList<ValeurEtiquette> vl = ValeursMelange(formula, 200, 100);
    ASSERT_EQ(vl.size(), 4);
    EXPECT_EQ(FormatValeur(vl[0].quantiteval), "17,9");
    EXPECT_EQ(FormatValeur(vl[1].quantiteval), "1,56");

    // A raw material's own lines, current or dated; "." and "," both read.
    const QList<ValeurEtiquette> mp = ValeursMP(10, "");
    ASSERT_EQ(mp.size(), 2);
    EXPECT_FLOAT_EQ(mp[0].quantiteval, 8.5f);
    EXPECT_FLOAT_EQ(mp[1].quantiteval, 3.9f);
    insertRow("mp_val_version", {{"idmpvalversion", 1}, {"dateapplication", "20270101"}, {"idmp", 10}, {"idval", 1}, {"quantiteval", "9"}});
    ASSERT_EQ(ValeursMP(10, "20270101").size(), 1);
    EXPECT_FLOAT_EQ(ValeursMP(10, "20270101")[0].quantiteval, 9);
}

TEST_P(FeedLabelValuesTest, QuantityThatIsNoNumberFails) {
    for (const char* bad : {"abc", "", "1,2,3"}) {
        KorvaneData::Execute("UPDATE mp_val SET quantiteval = ? WHERE idmp = 10 AND idval = 1", {bad});
        EXPECT_THROW(ValeursMP(10, ""), KorvaneFunctions::KvError) << bad;
        EXPECT_THROW(ValeursMelange(formula, 200, 100), KorvaneFunctions::KvError);
    }
}

TEST_P(FeedLabelValuesTest, HiddenLinesAndTheFiguresFoundInTheValues) {
    auto v = [](const char* dim, float q, qint32 cat = 2) { return ValeurEtiquette{"x %val%", QString::fromUtf8(dim), q, cat, ""}; };
    const ChiffresEtiquette c = Chiffres({v("NNP", 12, 0), v("nnp", 99), v("MAT", 16), v("Sulfate de Cu", 8, 6),
                                          v("Cuivre chélate", 4, 6), v("ogm", 1), v("VitE", 0.001f, 5), v("VitA", 1000, 5)});
    EXPECT_FLOAT_EQ(c.nnp, 12);
    EXPECT_FLOAT_EQ(c.mat, 16);
    EXPECT_FLOAT_EQ(c.cuivre, 12);
    EXPECT_FALSE(c.ogm);
    EXPECT_EQ(c.oligo, 2);
    EXPECT_EQ(c.vitamines, 1);  // 0.001 prints as "0"
    EXPECT_TRUE(c.additifs);
    EXPECT_TRUE(Chiffres({v("OGM tracé", 0)}).ogm);
    const ChiffresEtiquette none = Chiffres({v("Add", 0.001f, 3), v("MAT", 10)});
    EXPECT_FALSE(none.additifs);
    EXPECT_TRUE(Chiffres({v("Add", 0.5f, 3)}).additifs);

    // A hidden line reads as category 0; a missing category as 0 too.
    insertRow("val", {{"idval", 9}, {"diminutifval", "NNP"}, {"nomval", "NNP"}, {"catval", "2"}, {"afficherval", "0"}, {"enteteval", ""}});
    insertRow("val", {{"idval", 8}, {"diminutifval", "Z"}, {"nomval", "Z"}, {"catval", ""}, {"afficherval", "1"}, {"enteteval", ""}});
    insertRow("mp_val", {{"idmpval", 90}, {"idmp", 11}, {"idval", 9}, {"quantiteval", "3"}});
    insertRow("mp_val", {{"idmpval", 91}, {"idmp", 11}, {"idval", 8}, {"quantiteval", "3"}});
    const QList<ValeurEtiquette> mp = ValeursMP(11, "");
    ASSERT_EQ(mp.size(), 3);
    EXPECT_EQ(mp[1].catval, 0);
    EXPECT_EQ(mp[2].catval, 0);
    EXPECT_FLOAT_EQ(Chiffres(mp).nnp, 3);
}

QV_DB_TEST_SUITE(FeedLabelValuesTest);

}  // namespace
