// Site settings the business windows read when the main window loads.
#include "DbFixture.h"
#include "data/AppConfig.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"

class MainLoadSettingsTest : public qvtest::DbTest {};

TEST_P(MainLoadSettingsTest, ReadsLengthAndListOrder) {
    KorvaneData::Execute("DELETE FROM parametre WHERE nomparam IN ('LongueurNoClient', 'OrdonnerListe')");
    KorvaneData::MainLoadSettings();
    EXPECT_EQ(KorvaneData::LongueurNoClient, 6);  // missing rows: the defaults
    EXPECT_TRUE(KorvaneData::OrdonnerListe);

    insertRow("parametre", {{"idparam", 501}, {"nomparam", "LongueurNoClient"}, {"descparam", ""}, {"typeparam", "3"}, {"valeurparam", "8"}});
    // Any number but 0 orders the lists; 0 does not.
    insertRow("parametre", {{"idparam", 502}, {"nomparam", "OrdonnerListe"}, {"descparam", ""}, {"typeparam", "1"}, {"valeurparam", "0"}});
    KorvaneData::MainLoadSettings();
    EXPECT_EQ(KorvaneData::LongueurNoClient, 8);
    EXPECT_FALSE(KorvaneData::OrdonnerListe);
    KorvaneData::OrdonnerListe = true;
    KorvaneData::LongueurNoClient = 6;
}

QV_DB_TEST_SUITE(MainLoadSettingsTest);
