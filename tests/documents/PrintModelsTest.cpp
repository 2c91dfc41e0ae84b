// Print models: the image placement text, the options text, and the
// letterhead variables a document takes from a model.
#include "DocumentFixture.h"

#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "documents/PrintModels.h"

namespace {

using Documents::ImageModele;

// The image value is split only when it has exactly three parts; an
// unreadable position falls back to 0, 2 as a whole.
TEST(PrintModels, ImageValue) {
    const struct {
        const char* value;
        ImageModele expected;
    } cases[] = {
        {"logo.png", {"logo.png", 0, 2}},
        {"logo.png,10,20", {"logo.png", 10, 20}},
        {"logo.png,1.5,20", {"logo.png", 1.5f, 20}},
        {"logo.png,1,5,20", {"logo.png,1,5,20", 0, 2}},
        {"logo.png,10", {"logo.png,10", 0, 2}},
        {"logo.png,a,20", {"logo.png", 0, 2}},
        {"logo.png,10,b", {"logo.png", 0, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(Documents::SplitImageModele(c.value), c.expected) << c.value;
}

// Keys match exactly, only lines with one "=" count, the first wins, and
// lines are cut at CR LF only.
TEST(PrintModels, OptionsText) {
    const struct {
        const char* options;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Commentaire=1\r\nContrats=0", "Commentaire", "1"},
        {"Commentaire=1\r\nContrats=0", "Contrats", "0"},
        {"Commentaire=1\r\nContrats=0", "Bonis", "def"},
        {"Commentaire = 1", "Commentaire", "def"},
        {"commentaire=1", "Commentaire", "def"},
        {"Contrats=1=1\r\nBonis=1", "Contrats", "def"},
        {"Bonis=1\r\nBonis=0", "Bonis", "1"},
        {"Bonis=1\nContrats=1", "Bonis", "def"},
        {"Itineraire=", "Itineraire", ""},
        {"", "Bonis", "def"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KorvaneData::OptionModeleValue(QString(c.options), c.key, "def"), c.expected) << c.options << " / " << c.key;
}

class LetterheadTest : public qvtest::DocumentTest {};

TEST_P(LetterheadTest, VariablesOfTheNamedOrDefaultModel) {
    // The seeded default model was never filled: five empty variables, so the
    // letterhead prints blank rather than its placeholders.
    {
        ClsKorvanePrint job;
        QString name;
        Documents::AjouterInfosModele(job, name);
        EXPECT_EQ(name, "Standard");
        EXPECT_EQ(job.varNames(), QStringList({"PREFIX", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4"}));
        EXPECT_EQ(job.varValues(), QStringList({"", "", "", "", ""}));
    }
    insertRow("modele_eti", {{"idmodeleeti", 2}, {"nommodele", "L'Ouest"}, {"adresse1", "Moulin de l'Ouest"}, {"adresse2", "ZA"},
                             {"adresse3", "35000 Rennes"}, {"adresse4", "02 99"}, {"prefixebl", "BL-"}, {"fichierbl", ""},
                             {"imagebl", ""}, {"optionsmodele", ""}});
    {
        ClsKorvanePrint job;
        QString name = "L'Ouest";
        Documents::AjouterInfosModele(job, name);
        EXPECT_EQ(name, "L'Ouest");
        EXPECT_EQ(job.varValues(), QStringList({"BL-", "Moulin de l'Ouest", "ZA", "35000 Rennes", "02 99"}));
        EXPECT_EQ(job.ReplaceVariables("#ADDRESS1 - #PREFIX7"), "Moulin de l'Ouest - BL-7");
    }
    {
        ClsKorvanePrint job;
        QString name = "Inconnu";
        Documents::AjouterInfosModele(job, name);
        EXPECT_TRUE(job.varNames().isEmpty());
        EXPECT_EQ(job.ReplaceVariables("#ADDRESS1"), "#ADDRESS1");
    }
    KorvaneData::Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?", {"", "InfosImpressions"});
    {
        ClsKorvanePrint job;
        QString name;
        Documents::AjouterInfosModele(job, name);
        EXPECT_TRUE(job.varNames().isEmpty());
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QV_DB_TEST_SUITE(LetterheadTest);

}  // namespace
