// Pick lists on every engine: which rows, in which order, and never an empty list.
#include "DbFixture.h"
#include "data/AppData.h"
#include "data/DataHooks.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"

#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

// Fills small reference tables on a test database and checks which names the pick-list functions
// of KorvaneData return, and in which order. Tests insert rows directly or through addList, call a
// function and compare the whole QStringList, so a wrong order fails as a wrong row does. The
// results depend on two pieces of shared state besides the tables: the global OrdonnerListe and
// the installed stock service. The fixture empties the tables before a test and puts OrdonnerListe
// back after it; the stock service stays null unless a test installs one.
class PickListsTest : public qvtest::DbTest {
protected:
    // Without the stock subsystem the look-ups read mp.idstockserie themselves.
    qvtest::ScopedService<KorvaneData::StockServices> noStock{KorvaneData::services::stock, nullptr};
    // These tests fill the reference tables themselves.
    void SetUp() override {
        qvtest::DbTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be tested
        // here before the tables are touched.
        if (!IsSkipped()) withoutSeedRows();
    }
    void TearDown() override {
        // NamedValueLists turns this global off. Resetting it here rather than in the test body
        // also covers a test that stops early.
        OrdonnerListe = true;
        qvtest::DbTest::TearDown();
    }
    // Writes one liste row and one liste_element row per pair: the text, then "1" for shown or "0"
    // for hidden. No element key is given, so the order of the pairs is the entry order that the
    // unsorted case expects back.
    void addList(int idliste, const QString& name, const QList<std::pair<QString, QString>>& entries) {
        insertRow("liste", {{"idliste", idliste}, {"nomliste", name}});
        for (const auto& [text, shown] : entries)
            insertRow("liste_element", {{"idliste", idliste}, {"texteelement", text}, {"afficherelement", shown}});
    }
};

// One element, not zero: a list of size 0 would not compare equal. QString treats null and "" as
// equal, so either form of the empty element matches.
const QStringList kNothing{QString()};

// Every pick list gives one empty element on an empty table.
TEST_P(PickListsTest, EmptyTablesGiveOneEmptyElement) {
    EXPECT_EQ(GetFabricantList(), kNothing);
    // true asks for hidden rows too and 0 sets no depot filter, so the emptiness comes from the
    // table and not from a filter.
    EXPECT_EQ(GetMPList(true, 0), kNothing);
    EXPECT_EQ(GetEchangeMPList(), kNothing);
    EXPECT_EQ(GetNettoyageList(), kNothing);
    EXPECT_EQ(GetCDCList(true), kNothing);
    EXPECT_EQ(GetFormuleList(true, false), kNothing);
    EXPECT_EQ(GetDepotList(), kNothing);
    EXPECT_EQ(GetCommercialList(), kNothing);
    EXPECT_EQ(GetCamionList(true), kNothing);
    EXPECT_EQ(GetBLList(), kNothing);
    EXPECT_EQ(GetEtiList(), kNothing);
    EXPECT_EQ(GetCelluleList(0, 0), kNothing);
    EXPECT_EQ(GetList(QStringLiteral("Chauffeurs")), kNothing);
}

// Named value lists: visible entries only, sorted as MySQL sorts names (case
// and accents ignored) while OrdonnerListe is on, in entry order otherwise.
TEST_P(PickListsTest, NamedValueLists) {
    // Entered out of order so that sorting shows. With accents and case ignored, Émile comes
    // before Eric because m precedes r; a byte-wise sort would put Eric first and Émile last.
    addList(1, QStringLiteral("Chauffeurs"),
            {{"zoé", "1"}, {"Émile", "1"}, {"caché", "0"}, {"abel", "1"}, {"Eric", "1"}, {"l'Hôte", "1"}});
    // This list exists but has only hidden entries. It must give the same single empty element as
    // a name that is not there at all.
    addList(2, QStringLiteral("Silos attente"), {{"S1", "0"}, {"S2", "0"}});
    addList(3, QStringLiteral("Techniciens"), {{"Paul", "1"}});
    EXPECT_EQ(GetList(QStringLiteral("Chauffeurs")), (QStringList{"abel", "Émile", "Eric", "l'Hôte", "zoé"}));
    EXPECT_EQ(GetList(QStringLiteral("chauffeurs")), GetList(QStringLiteral("Chauffeurs")));
    EXPECT_EQ(GetList(QStringLiteral("Silos attente")), kNothing);
    EXPECT_EQ(GetList(QStringLiteral("Inconnue")), kNothing);
    // The quotes belong to the name looked for, so nothing matches. Spliced into the statement,
    // they would make its condition true and return rows.
    EXPECT_EQ(GetList(QStringLiteral("Chauffeurs' OR '1'='1")), kNothing);
    OrdonnerListe = false;
    // Entry order again, with the hidden entry still left out: the flag changes the order, not the
    // choice of rows.
    EXPECT_EQ(GetList(QStringLiteral("Chauffeurs")), (QStringList{"zoé", "Émile", "abel", "Eric", "l'Hôte"}));
}

// The first argument of GetMPList adds the hidden materials, the second limits the list to a
// depot, with 0 for no limit. Rows inserted without afficher count as visible.
TEST_P(PickListsTest, RawMaterialsByVisibilityAndDepot) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "Orge"}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "avoine"}});
    insertRow("mp", {{"idmp", 3}, {"nommp", "Blé"}, {"afficher", "0"}});
    insertRow("mp", {{"idmp", 4}, {"nommp", "Sel"}});
    insertRow("stock_depot", {{"idmp", 1}, {"iddepot", 2}});
    insertRow("stock_depot", {{"idmp", 3}, {"iddepot", 2}});
    insertRow("stock_depot", {{"idmp", 4}, {"iddepot", 5}});
    EXPECT_EQ(GetMPList(false, 0), (QStringList{"avoine", "Orge", "Sel"}));
    EXPECT_EQ(GetMPList(true, 0), (QStringList{"avoine", "Blé", "Orge", "Sel"}));
    // Depot 2 holds materials 1 and 3. Material 3 is hidden, so only Orge is left here, while the
    // next call with true returns both.
    EXPECT_EQ(GetMPList(false, 2), QStringList{"Orge"});
    EXPECT_EQ(GetMPList(true, 2), (QStringList{"Blé", "Orge"}));
    EXPECT_EQ(GetMPList(true, 9), kNothing);
}

TEST_P(PickListsTest, ReferenceTables) {
    insertRow("formule", {{"idformule", 1}, {"nomformule", "VL 18"}});
    insertRow("formule", {{"idformule", 2}, {"nomformule", "Inactive"}, {"afficher", "0"}});
    insertRow("formule", {{"idformule", 3}, {"nomformule", "Achat"}, {"fabricable", "0"}});
    EXPECT_EQ(GetFormuleList(false, false), (QStringList{"Achat", "VL 18"}));
    // The second argument drops formulas whose fabricable is 0, whether or not hidden ones are
    // asked for. Achat therefore disappears here and in the (true, true) call, where Inactive
    // stays.
    EXPECT_EQ(GetFormuleList(false, true), QStringList{"VL 18"});
    EXPECT_EQ(GetFormuleList(true, false), (QStringList{"Achat", "Inactive", "VL 18"}));
    EXPECT_EQ(GetFormuleList(true, true), (QStringList{"Inactive", "VL 18"}));

    // Cahiers des charges: never the default one; by title or in identifier order.
    insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Défaut"}, {"defautcdc", "1"}});
    insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "STNO"}});
    insertRow("cdc", {{"idcdc", 3}, {"titrecdc", "Bio"}});
    EXPECT_EQ(GetCDCList(true), (QStringList{"Bio", "STNO"}));
    EXPECT_EQ(GetCDCList(false), (QStringList{"STNO", "Bio"}));

    insertRow("camion", {{"idcamion", 1}, {"nomcamion", "Volvo"}});
    insertRow("camion", {{"idcamion", 2}, {"nomcamion", "Ancien"}, {"affichercamion", "0"}});
    EXPECT_EQ(GetCamionList(false), QStringList{"Volvo"});
    EXPECT_EQ(GetCamionList(true), (QStringList{"Ancien", "Volvo"}));

    // Depots in identifier order; the others by name.
    insertRow("depot", {{"iddepot", 11}, {"nomdepot", "Nord"}});
    insertRow("depot", {{"iddepot", 4}, {"nomdepot", "Sud"}});
    // Nord comes first both by name and by insertion, so only the identifiers, 4 before 11, can
    // give this result.
    EXPECT_EQ(GetDepotList(), (QStringList{"Sud", "Nord"}));
    insertRow("fabricant", {{"nomfabricant", "Moulin"}});
    insertRow("fabricant", {{"nomfabricant", "Atelier"}});
    EXPECT_EQ(GetFabricantList(), (QStringList{"Atelier", "Moulin"}));
    insertRow("commercial", {{"nomcommercial", "Yves"}});
    insertRow("commercial", {{"nomcommercial", "Éric"}});
    EXPECT_EQ(GetCommercialList(), (QStringList{"Éric", "Yves"}));
    insertRow("echange_mp", {{"nomechangemp", "Orge"}});
    insertRow("echange_mp", {{"nomechangemp", "Blé"}});
    EXPECT_EQ(GetEchangeMPList(), (QStringList{"Blé", "Orge"}));

    // Cleaning kinds: the digit letters, in identifier order.
    insertRow("changement", {{"idchangement", 5}, {"lettrechangement", "S"}, {"nomchangement", "Sortie fab"}});
    insertRow("changement", {{"idchangement", 14}, {"lettrechangement", "4"}, {"nomchangement", "Détergent"}});
    insertRow("changement", {{"idchangement", 11}, {"lettrechangement", "1"}, {"nomchangement", "Balayage"}});
    insertRow("changement", {{"idchangement", 1}, {"lettrechangement", "E"}, {"nomchangement", "Entrée"}});
    // Rows 5 and 1 carry the letters S and E and are dropped. Row 11 precedes row 14 although it
    // was inserted after it.
    EXPECT_EQ(GetNettoyageList(), (QStringList{"Balayage", "Détergent"}));
}

// A model is in the BL list when it has a fichierbl, but in the label list only with all three
// label files. "Deux étiquettes" lacks fichieretisac and so appears in neither.
TEST_P(PickListsTest, PrintModels) {
    insertRow("modele_eti", {{"nommodele", "Complet"},
                             {"fichierbl", "bl.dat"},
                             {"fichieretivrac", "v.dat"},
                             {"fichieretibig", "b.dat"},
                             {"fichieretisac", "s.dat"}});
    insertRow("modele_eti", {{"nommodele", "BL seul"}, {"fichierbl", "bl.dat"}});
    insertRow("modele_eti", {{"nommodele", "Deux étiquettes"}, {"fichieretivrac", "v.dat"}, {"fichieretibig", "b.dat"}});
    QStringList bl = GetBLList();
    // Sorted here so that the check does not depend on the order GetBLList returns.
    bl.sort();
    EXPECT_EQ(bl, (QStringList{"BL seul", "Complet"}));
    EXPECT_EQ(GetEtiList(), QStringList{"Complet"});

    // Options read from the caller's record set on a model row.
    KorvaneData::Execute(QStringLiteral("UPDATE modele_eti SET optionsmodele = ? WHERE nommodele = ?"),
                         {QStringLiteral("Contrats=1\r\nBonis=0"), QStringLiteral("Complet")});
    // The name is given in lower case although the row holds "Complet": the comparison has to
    // ignore case on each engine.
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT * FROM modele_eti WHERE nommodele = ?"), {QStringLiteral("complet")});
    ASSERT_FALSE(rs.Eof());
    // Bonis is present with the value 0, so the text "0" comes back rather than the default "x".
    EXPECT_EQ(GetOptionModele(rs, QStringLiteral("Bonis"), QStringLiteral("x")), QStringLiteral("0"));
    EXPECT_EQ(GetOptionModele(rs, QStringLiteral("Commercial"), QString()), QString());
    KorvaneData::CloseRs(rs);
}

// Cells: the depot's own list as written; else the cells used by the raw
// material's current series; else those of every current series.
TEST_P(PickListsTest, StorageCells) {
    insertRow("depot", {{"iddepot", 2}, {"nomdepot", "Nord"}, {"cellules", "1,2, 3,$"}});
    insertRow("depot", {{"iddepot", 3}, {"nomdepot", "Sud"}});
    insertRow("mp", {{"idmp", 1}, {"nommp", "Orge"}, {"idstockserie", 10}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "Blé"}, {"idstockserie", 20}});
    insertRow("mp", {{"idmp", 3}, {"nommp", "Sel"}});
    // Series 10 and 20 are the current ones of materials 1 and 2. No material points to series 5,
    // so its cell OLD must stay out until a service names that series.
    const struct {
        int serie;
        const char* cell;
    } ops[] = {{10, "C2"}, {10, "C1"}, {10, "C2"}, {20, "C9"}, {5, "OLD"}};
    for (const auto& op : ops) insertRow("stock_op", {{"idstockserie", op.serie}, {"nocellule", op.cell}});

    // The text is split at the commas without trimming, hence " 3" with its blank. Depot 2 has its
    // own list, so the material makes no difference.
    EXPECT_EQ(GetCelluleList(1, 2), (QStringList{"1", "2", " 3", "$"}));
    EXPECT_EQ(GetCelluleList(0, 2), (QStringList{"1", "2", " 3", "$"}));
    // Depot 3 has no cells of its own, so material 1 decides: series 10 recorded C2, C1, C2, which
    // gives C1 and C2 once each, sorted.
    EXPECT_EQ(GetCelluleList(1, 3), (QStringList{"C1", "C2"}));
    EXPECT_EQ(GetCelluleList(1, 0), (QStringList{"C1", "C2"}));
    EXPECT_EQ(GetCelluleList(3, 0), kNothing);
    EXPECT_EQ(GetCelluleList(0, 3), (QStringList{"C1", "C2", "C9"}));
    EXPECT_EQ(GetCelluleList(0, 0), (QStringList{"C1", "C2", "C9"}));
    // Each cell once, the empty one too, whatever the order of the operations.
    insertRow("mp", {{"idmp", 4}, {"nommp", "Soja"}, {"idstockserie", 30}});
    for (const char* cell : {"B", "", "A", "B", "A", "", "B"}) insertRow("stock_op", {{"idstockserie", 30}, {"nocellule", cell}});
    EXPECT_EQ(GetCelluleList(4, 0), (QStringList{"", "A", "B"}));
    EXPECT_EQ(GetCelluleList(0, 0), (QStringList{"", "A", "B", "C1", "C2", "C9"}));
    // The stock subsystem's own series look-up, once installed, is the one used.
    struct FixedSeries final : KorvaneData::StockServices {
        void ConvertStocks() override {}
        // Answers 5 for whatever material is asked, a series that the mp rows never give.
        qint32 StocksSerieID(qint32) override { return 5; }
    } stock;
    // Declared after stock, so it is destroyed first and the service object outlives its
    // installation.
    qvtest::ScopedService installed(KorvaneData::services::stock, &stock);
    EXPECT_EQ(GetCelluleList(1, 0), QStringList{"OLD"});
}

// Value-parameterised tests run only once their suite is instantiated.
QV_DB_TEST_SUITE(PickListsTest);

}  // namespace
