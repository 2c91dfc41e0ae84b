// The EAN-13 code of a formula from the site prefix and the quantity codes.
#include "DbFixture.h"
#include "QtPrinters.h"
#include "data/SqlRunner.h"
#include "labels/BarcodeTexts.h"

namespace {

class CalcEAN13Test : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        insertRow("formule_code_quantite", {{"idformulecodequantite", 1}, {"code", "5"}, {"quantite", 25}});
        insertRow("formule_code_quantite", {{"idformulecodequantite", 2}, {"code", "8"}, {"quantite", 500}});
        shellServices.statusText = [this](const QString& text, int icon, int ms) { statuses << QString("%1|%2|%3").arg(text).arg(icon).arg(ms); };
    }
    void prefixe(const QString& value) {
        KorvaneData::Execute("DELETE FROM parametre WHERE nomparam = 'EANPrefixe'");
        insertRow("parametre", {{"idparam", 900}, {"nomparam", "EANPrefixe"}, {"descparam", ""}, {"typeparam", "2"}, {"valeurparam", value}});
    }
    QStringList statuses;
};

TEST_P(CalcEAN13Test, PrefixIdentifierQuantityCodeAndCheckDigit) {
    struct Case {
        const char* prefixe;
        qint32 idformule, packaging, quantite;
        const char* code;
    } cases[] = {
        {"376012", 42, 2, 25, "3760120004254"},
        {"376012", 42, 1, 500, "3760120004285"},
        {"37601200099", 42, 0, 25, "3760120009907"},  // 11 digits: no room for the formula; bulk is "0"
        {"3760120", 123456, 0, 0, "3760120345609"},   // only the last four digits of the formula
        {"37601A", 42, 0, 0, "37601A000420"},          // no check digit for a letter: refused later
        {"", 42, 2, 25, ""},
        {"376012000425", 42, 0, 0, ""},                // the body would be 13 characters
    };
    for (const Case& c : cases) {
        prefixe(c.prefixe);
        EXPECT_EQ(Labels::CalcEAN13(c.idformule, c.packaging, c.quantite), c.code) << c.prefixe << " " << c.idformule;
    }
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_FALSE(Labels::VerifEAN13("37601A000420"));
}

TEST_P(CalcEAN13Test, MissingQuantityCodeSaysSo) {
    prefixe("376012");
    EXPECT_EQ(Labels::CalcEAN13(42, 2, 40), "");
    EXPECT_EQ(statuses, QStringList({"Le code quantité EAN n'est pas défini pour la quantité 40|6|10000"}));
}

QV_DB_TEST_SUITE(CalcEAN13Test);

}  // namespace
