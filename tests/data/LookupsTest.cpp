// Shared look-ups on every engine: names to identifiers and back, derived values.
#include "DbFixture.h"
#include "data/AppData.h"
#include "shelldb/DbListUtils.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace KorvaneData;
using namespace ShellDb;
using KorvaneData::Execute;

namespace {

// Checks the shared look-ups against rows in a database: a test inserts a few rows with insertRow,
// calls the look-ups and compares what they return. Messages meant for the user are collected in
// ui->boxes, so tests can also check that a call warned once or stayed silent. The depot colour
// cache and the pending error report are shared by the whole process, so TearDown empties both
// before the base class finishes.
class LookupsTest : public qvtest::DbTest {
protected:
    // These tests fill the reference tables themselves.
    void SetUp() override {
        qvtest::DbTest::SetUp();
        // A skip in the base SetUp only returns from that method, so this one would carry on and
        // touch tables of a skipped test without this check.
        if (!IsSkipped()) withoutSeedRows();
    }
    void TearDown() override {
        // Tests reuse depot numbers. DepotColourCache leaves depot 11 cached as blue, and
        // RowColouredByItsDepot, which stores red for its own depot 11, would get that blue if the
        // cache survived.
        ClearDepotColors();
        KorvaneFunctions::PendingErrorReport.clear();
        qvtest::DbTest::TearDown();
    }
    void addMP(int id, const QString& name) { insertRow("mp", {{"idmp", id}, {"nommp", name}}); }
};

// Every name look-up finds its row whatever the case and accents typed, takes
// names that SQL text would misread, and gives 0 for an unknown name.
TEST_P(LookupsTest, NamesToIdentifiers) {
    // Each row has a different identifier, so a look-up that read the wrong table could not return
    // the expected number by chance.
    insertRow("client", {{"idclient", 7}, {"noclient", "000123"}});
    insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Jean-Loïc L'Hénaff"}});
    insertRow("formule", {{"idformule", 4}, {"nomformule", "VL 18 % Énergie"}});
    insertRow("fabricant", {{"idfabricant", 5}, {"nomfabricant", "Moulins d'Armor"}});
    addMP(6, "BLÉ");
    addMP(8, "C:\\Orge\\");
    insertRow("echange_mp", {{"idechangemp", 9}, {"nomechangemp", "Maïs grain"}});
    insertRow("cdc", {{"idcdc", 10}, {"titrecdc", "STNO"}});
    insertRow("depot", {{"iddepot", 11}, {"nomdepot", "Dépôt_Nord"}});

    // Several cases expect 0 because the match is on the whole text, as text: "123" equals
    // "000123" only as numbers, "BL_" and "b%" fit "BLÉ" only as LIKE patterns, and "depotxnord"
    // fits "Dépôt_Nord" only if the stored underscore is a wildcard.
    const struct {
        std::function<qint32(const QString&)> find;
        const char* typed;
        qint32 found;
    } cases[] = {
        {GetClientID, "000123", 7},
        {GetClientID, "123", 0},
        {GetCommercialID, "jean-loic l'henaff", 3},
        {GetFormuleID, "vl 18 % energie", 4},
        {GetFormuleID, "VL 18 %", 0},
        {GetFabricantID, "MOULINS D'ARMOR", 5},
        {GetMPID, "ble", 6},
        {GetMPID, "Blé", 6},
        {GetMPID, "BL_", 0},
        {GetMPID, "b%", 0},
        {GetMPID, "c:\\orge\\", 8},
        {GetMPID, "C:\\Orge", 0},
        {GetEchangeMPID, "MAIS GRAIN", 9},
        {GetCDCID, "stno", 10},
        {GetDepotID, "depot_nord", 11},
        {GetDepotID, "depotxnord", 0},
        {GetDepotID, "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.find(QString::fromUtf8(c.typed)), c.found) << c.typed;
}

TEST_P(LookupsTest, IdentifiersToNames) {
    insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "L'Hénaff"}});
    insertRow("camion", {{"idcamion", 2}, {"nomcamion", "AB-123-CD"}});
    insertRow("formule", {{"idformule", 4}, {"nomformule", "VL 18"}});
    addMP(6, "BLÉ");
    insertRow("echange_mp", {{"idechangemp", 9}, {"nomechangemp", "Maïs"}});
    insertRow("client", {{"idclient", 7}, {"noclient", "000123"}});
    insertRow("commande_produit", {{"idproduit", 40}, {"idcommande", 12}});
    // The letter of a changement is text and may be a digit, as "4" is here.
    insertRow("changement", {{"idchangement", 14}, {"lettrechangement", "4"}, {"nomchangement", "Détergent"}});

    EXPECT_EQ(GetCommercialName(3), QStringLiteral("L'Hénaff"));
    EXPECT_EQ(GetCamionName(2), QStringLiteral("AB-123-CD"));
    EXPECT_EQ(GetFormuleName(4), QStringLiteral("VL 18"));
    EXPECT_EQ(GetMPName(6), QStringLiteral("BLÉ"));
    EXPECT_EQ(GetEchangeMPName(9), QStringLiteral("Maïs"));
    EXPECT_EQ(GetClientNo(7), QStringLiteral("000123"));
    EXPECT_EQ(GetCommandeID(40), 12);
    EXPECT_EQ(GetChangementName(QStringLiteral("4")), QStringLiteral("Détergent"));
    EXPECT_EQ(GetChangementLetter(QStringLiteral("detergent")), QStringLiteral("4"));

    // Nothing found: the empty text, 0, and "N" for the letter of an unknown name.
    for (const QString& s : {GetCommercialName(99), GetCamionName(99), GetFormuleName(99), GetMPName(99), GetEchangeMPName(99),
                             GetClientNo(99), GetChangementName(QStringLiteral("Z"))})
        EXPECT_EQ(s, QString());
    EXPECT_EQ(GetCommandeID(99), 0);
    EXPECT_EQ(GetChangementLetter(QStringLiteral("Javel")), QStringLiteral("N"));
    // An unknown identifier or name is an ordinary answer: none of the calls above may show a
    // message.
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_P(LookupsTest, DeliveryNoteAndCompositions) {
    // Both notes share planning 3, so only client and planning together tell them apart. Client 7
    // with planning 4 matches neither and gives 0.
    insertRow("bl", {{"idbl", 5}, {"idclient", 7}, {"idplanning", 3}});
    insertRow("bl", {{"idbl", 6}, {"idclient", 8}, {"idplanning", 3}});
    EXPECT_EQ(GetBLID(7, 3), 5);
    EXPECT_EQ(GetBLID(8, 3), 6);
    EXPECT_EQ(GetBLID(7, 4), 0);

    // Without any composition the result is the word NULL. As the content of an SQL IN list it
    // matches no row, where an empty list is a syntax error on many engines.
    EXPECT_EQ(GetFormuleCompoActuelleIDs(), QStringLiteral("NULL"));
    insertRow("formule", {{"idformule", 1}, {"nomformule", "VL 18"}});
    insertRow("formule", {{"idformule", 2}, {"nomformule", "Porc"}});
    insertRow("formule", {{"idformule", 3}, {"nomformule", "Sans compo"}});
    // The latest version is the highest identifier, whatever its date.
    insertRow("formule_compo", {{"idformulecompo", 12}, {"idformule", 1}, {"dateheureformule", "202001010800"}});
    // Version 40 is neither the last one inserted nor the latest by date, so only the highest
    // identifier can select it.
    insertRow("formule_compo", {{"idformulecompo", 40}, {"idformule", 1}, {"dateheureformule", "201901010800"}});
    insertRow("formule_compo", {{"idformulecompo", 15}, {"idformule", 1}, {"dateheureformule", "202101010800"}});
    insertRow("formule_compo", {{"idformulecompo", 7}, {"idformule", 2}, {"dateheureformule", "201806150930"}});
    EXPECT_EQ(GetFormuleCompoID(1), 40);
    // The date comes from the row of version 40, the selected one, although it is the oldest of
    // the three.
    EXPECT_EQ(GetFormuleCompoDate(1), QStringLiteral("201901010800"));
    EXPECT_EQ(GetFormuleCompoID(3), 0);
    EXPECT_EQ(GetFormuleCompoDate(3), QString());
    // The order of the identifiers is not part of the result, so they are sorted first. The sort
    // is on text, which puts "40" before "7". Formula 3 has no composition and adds nothing to the
    // list.
    QStringList ids = GetFormuleCompoActuelleIDs().split(QLatin1Char(','));
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"40", "7"}));
}

TEST_P(LookupsTest, InvoicingCodeByPackaging) {
    insertRow("formule", {{"idformule", 4},
                          {"nomformule", "VL 18"},
                          {"codefacture", "VRAC"},
                          {"codefacturesac", "SAC"},
                          {"codefacturebig", "BIG"}});
    // Bulk needs no limit.
    EXPECT_EQ(GetFormuleCodeFact(4, 0), QStringLiteral("VRAC"));
    // Bagged without LimiteSacBig: no limit to compare with, a failure.
    EXPECT_THROW(GetFormuleCodeFact(4, 25), KorvaneFunctions::KvError);
    // The report is global and would outlast the expected failure, so it is emptied before the
    // calls that must succeed.
    KorvaneFunctions::PendingErrorReport.clear();
    insertRow("parametre", {{"nomparam", "LimiteSacBig"}, {"valeurparam", "1000"}});
    // The limit itself belongs to the upper side: 999 is still a bag, 1000 is already a big one. A
    // negative packaging counts as bulk, like 0.
    EXPECT_EQ(GetFormuleCodeFact(4, 999), QStringLiteral("SAC"));
    EXPECT_EQ(GetFormuleCodeFact(4, 1000), QStringLiteral("BIG"));
    EXPECT_EQ(GetFormuleCodeFact(4, -5), QStringLiteral("VRAC"));
    EXPECT_EQ(GetFormuleCodeFact(99, 0), QString());
}

// Without a depot set for the workstation: the warning at every call, and the
// first depot (0 when there is none).
TEST_P(LookupsTest, DefaultDepotOfTheWorkstation) {
    const QString warning = QStringLiteral("Vous devez paramétrer l'identifiant du dépôt par défaut dans Références > Dépôts.");
    EXPECT_EQ(GetDepotDefaultID(), 0);
    // ASSERT stops the test here, since the next lines read boxes[0], which does not exist if no
    // message came.
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, warning);
    EXPECT_EQ(ui->boxes[0].title, QStringLiteral("Dépôt par défaut"));
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Exclamation);

    // Nord is inserted first and also comes first by name, so the 4 expected below shows that the
    // first depot is the one with the lowest identifier.
    insertRow("depot", {{"iddepot", 11}, {"nomdepot", "Nord"}});
    insertRow("depot", {{"iddepot", 4}, {"nomdepot", "Sud"}});
    // An empty setting, zero, text that is no number and a negative number all count as no depot
    // set.
    for (const char* setting : {"", "0", "abc", "-2"}) {
        KorvaneFunctions::SaveSetting(QStringLiteral("Depot"), QStringLiteral("DefaultID"), QString::fromLatin1(setting));
        // Emptied at each turn so that the count of 1 below is the warning of this call alone.
        ui->boxes.clear();
        EXPECT_EQ(GetDepotDefaultID(), 4) << setting;
        EXPECT_EQ(ui->boxes.size(), 1) << setting;
    }
    KorvaneFunctions::SaveSetting(QStringLiteral("Depot"), QStringLiteral("DefaultID"), QStringLiteral("3"));
    ui->boxes.clear();
    // No depot 3 was inserted: a positive setting is returned as it stands, without being looked
    // up in the table and without a warning.
    EXPECT_EQ(GetDepotDefaultID(), 3);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A depot's colour is read once per process, until the cache is cleared.
TEST_P(LookupsTest, DepotColourCache) {
    insertRow("depot", {{"iddepot", 11}, {"nomdepot", "Nord"}, {"couleurdepot", 12}});
    insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Sud"}, {"couleurdepot", 16}});
    // The colour is one number, red + green * 256 + blue * 65536. Palette number 12 is therefore
    // 255 (red), 9 is 255 * 65536 (blue) and 2 is 128 * 256 (dark green).
    EXPECT_EQ(GetDepotColor(11), 255);
    // The update goes straight to the table and the cache does not notice, so the next call still
    // answers red.
    Execute(QStringLiteral("UPDATE depot SET couleurdepot = 9 WHERE iddepot = 11"));
    EXPECT_EQ(GetDepotColor(11), 255);
    ClearDepotColors();
    EXPECT_EQ(GetDepotColor(11), 255 * 65536);
    // An unknown depot is black, and stays so once cached.
    EXPECT_EQ(GetDepotColor(99), 0);
    insertRow("depot", {{"iddepot", 99}, {"nomdepot", "Est"}, {"couleurdepot", 14}});
    EXPECT_EQ(GetDepotColor(99), 0);
    // A colour number outside the palette fails, and nothing is cached for it.
    EXPECT_THROW(GetDepotColor(12), KorvaneFunctions::KvError);
    // No ClearDepotColors is needed after this correction: the failed call left no entry for depot
    // 12, so the next one reads the row again.
    Execute(QStringLiteral("UPDATE depot SET couleurdepot = 2 WHERE iddepot = 12"));
    EXPECT_EQ(GetDepotColor(12), 128 * 256);
}

TEST_P(LookupsTest, RowColouredByItsDepot) {
    insertRow("depot", {{"iddepot", 11}, {"nomdepot", "Nord"}, {"couleurdepot", 12}});
    QTreeWidgetItem row(QStringList{"a", "b", "c"});
    SetLigneColorWithDepot(&row, 11);
    // The colour has to be set on each column, because a tree item keeps its foreground per
    // column.
    for (int col = 0; col < 3; ++col) EXPECT_EQ(row.foreground(col).color(), QColor(255, 0, 0)) << col;
}

TEST_P(LookupsTest, OrderLineAndBatchNames) {
    addMP(1, "Maïs");
    addMP(2, "Sel");
    addMP(3, "Craie");
    // Line 40: one raw material in percent, two supplements by weight.
    insertRow("commande_mp", {{"idcommandemp", 1}, {"idproduit", 40}, {"idmp", 1}, {"pourcentmp", 100}, {"quantitecommandemp", 5000}});
    // Row 3 goes in before row 2, yet the names below list Sel before Craie: the order of
    // insertion must not decide the order in the name.
    insertRow("commande_mp", {{"idcommandemp", 3}, {"idproduit", 40}, {"idmp", 3}, {"pourcentmp", 0}, {"quantitecommandemp", 10}});
    insertRow("commande_mp", {{"idcommandemp", 2}, {"idproduit", 40}, {"idmp", 2}, {"pourcentmp", 0}, {"quantitecommandemp", 25}});
    insertRow("commande_mp", {{"idcommandemp", 4}, {"idproduit", 41}, {"idmp", 1}, {"pourcentmp", 100}, {"quantitecommandemp", 800}});
    const QString base = QStringLiteral("VL 18");
    EXPECT_EQ(GetProduitName(base, 40, true, true), QStringLiteral("VL 18 + Sel [25 kg] + Craie [10 kg]"));
    EXPECT_EQ(GetProduitName(base, 40, true, false), QStringLiteral("VL 18 + Sel + Craie"));
    // Without detail a fixed word stands for all supplements, and the request for quantities has
    // no effect.
    EXPECT_EQ(GetProduitName(base, 40, false, true), QStringLiteral("VL 18 + supplémentation"));
    EXPECT_EQ(GetProduitName(base, 41, true, true), base);
    EXPECT_EQ(GetProduitName(base, 41, false, false), base);

    insertRow("fab_mp", {{"idfabmp", 1}, {"idfab", 7}, {"idmp", 2}, {"pourcentmp", 0}, {"quantitefabmp", 25}});
    insertRow("fab_mp", {{"idfabmp", 2}, {"idfab", 7}, {"idmp", 1}, {"pourcentmp", 99}, {"quantitefabmp", 4975}});
    EXPECT_EQ(GetFabricationName(base, 7, true, true), QStringLiteral("VL 18 + Sel [25 kg]"));
    EXPECT_EQ(GetFabricationName(base, 7, false, false), QStringLiteral("VL 18 + supplémentation"));
    EXPECT_TRUE(ui->boxes.isEmpty());

    // A supplement whose raw material is gone: reported here, the caller gets "".
    insertRow("fab_mp", {{"idfabmp", 3}, {"idfab", 8}, {"idmp", 77}, {"pourcentmp", 0}, {"quantitefabmp", 5}});
    // The short form needs no raw material name, so the missing material 77 goes unnoticed here.
    EXPECT_EQ(GetFabricationName(base, 8, false, false), QStringLiteral("VL 18 + supplémentation"));
    // One missing material empties the whole name, base included, rather than leaving a partial
    // one.
    EXPECT_EQ(GetFabricationName(base, 8, true, false), QString());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.isEmpty());
}

// Many lines' or batches' supplements read at once give what each name adds
// one by one, in every form; an id with none, or unknown, is not there. A
// line's raw material that is gone reads as "" (its name still says " + "), a
// batch's is listed as failed, for its one-by-one call to report.
TEST_P(LookupsTest, ManySupplementsReadAsOneByOne) {
    addMP(1, "Maïs");
    addMP(2, "Sel");
    insertRow("commande_mp", {{"idcommandemp", 1}, {"idproduit", 40}, {"idmp", 1}, {"pourcentmp", 100}, {"quantitecommandemp", 5000}});
    insertRow("commande_mp", {{"idcommandemp", 3}, {"idproduit", 40}, {"idmp", 2}, {"pourcentmp", 0}, {"quantitecommandemp", 10}});
    insertRow("commande_mp", {{"idcommandemp", 2}, {"idproduit", 40}, {"idmp", 1}, {"pourcentmp", 0}, {"quantitecommandemp", 25}});
    insertRow("commande_mp", {{"idcommandemp", 4}, {"idproduit", 42}, {"idmp", 77}, {"pourcentmp", 0}, {"quantitecommandemp", 5}});
    insertRow("fab_mp", {{"idfabmp", 1}, {"idfab", 7}, {"idmp", 2}, {"pourcentmp", 0}, {"quantitefabmp", 25}});
    insertRow("fab_mp", {{"idfabmp", 2}, {"idfab", 7}, {"idmp", 1}, {"pourcentmp", 0}, {"quantitefabmp", 0}});
    insertRow("fab_mp", {{"idfabmp", 3}, {"idfab", 8}, {"idmp", 77}, {"pourcentmp", 0}, {"quantitefabmp", 5}});
    const QString base = QStringLiteral("VL 18");
    const QList<qint32> lines{40, 41, 42, 40}, batches{7, 8, 9};
    for (const bool detailed : {true, false})
        for (const bool withQuantities : {true, false}) {
            SCOPED_TRACE(testing::Message() << detailed << withQuantities);
            const Supplements l = GetProduitSupplements(lines, detailed, withQuantities);
            EXPECT_EQ(l.texts.size(), 2);
            EXPECT_TRUE(l.failed.isEmpty());
            for (qint32 id : lines) EXPECT_EQ(base + l.texts.value(id), GetProduitName(base, id, detailed, withQuantities)) << id;
            const Supplements b = GetFabricationSupplements(batches, detailed, withQuantities);
            EXPECT_EQ(b.texts.contains(8), !detailed);
            EXPECT_EQ(b.failed, detailed ? QSet<qint32>{8} : QSet<qint32>{});
            // Batch 8 is left out: its one-by-one call shows a message, and the test ends by
            // requiring that there were none.
            for (qint32 id : {7, 9}) EXPECT_EQ(base + b.texts.value(id), GetFabricationName(base, id, detailed, withQuantities)) << id;
        }
    EXPECT_EQ(GetProduitSupplements({40, 42}, true, true).texts,
              (QHash<qint32, QString>{{40, " + Maïs [25 kg] + Sel [10 kg]"}, {42, " +  [5 kg]"}}));
    EXPECT_TRUE(GetProduitSupplements({}, true, true).texts.isEmpty());

    // A list of years of lines or batches, more than twenty slices of ids:
    // the same for each, in one statement, and nothing of an id not listed;
    // the weighed rows found by an index of their own, not by reading every
    // percentage row of the table.
    insertRow("commande_mp", {{"idcommandemp", 5}, {"idproduit", 41}, {"idmp", 2}, {"pourcentmp", 0}, {"quantitecommandemp", 3}});
    QList<qint32> many;
    // The upper bound is included, which makes 20 * IdSliceSize + 1 identifiers. They start at 100
    // to keep clear of the lines and batches added by hand afterwards.
    for (qint32 id = 100; id <= 100 + 20 * KorvaneData::IdSliceSize; ++id) many << id;
    many << 40 << 42 << 7 << 8 << 9;
    for (const bool detailed : {true, false}) {
        SCOPED_TRACE(detailed);
        // The counter keeps running from earlier statements, so only the difference counts: one
        // statement for the lines and one for the batches.
        const qint64 before = KorvaneData::StatementCount;
        Supplements l, b;
        const QStringList sent = qvtest::StatementsLogged([&] {
            l = GetProduitSupplements(many, detailed, true);
            b = GetFabricationSupplements(many, detailed, true);
        });
        EXPECT_EQ(KorvaneData::StatementCount - before, 2);
        // The plan is read in SQLite's own form, so the index is checked on that engine only.
        if (kind() == qvtest::DbKind::SQLite) {
            for (const QString& sql : sent) {
                const QString plan = qvtest::SqlitePlan(sql);
                EXPECT_TRUE(plan.contains("_pourcentmp_id")) << qPrintable(sql + "\n" + plan);
            }
        }
        EXPECT_EQ(QSet<qint32>(l.texts.keyBegin(), l.texts.keyEnd()), (QSet<qint32>{40, 42}));  // nothing of 41, not listed
        EXPECT_TRUE(l.failed.isEmpty());
        // Identifier 100 was asked for but has no rows, so both sides must give an empty text.
        for (qint32 id : {40, 42, 100}) EXPECT_EQ(l.texts.value(id), GetProduitSupplements({id}, detailed, true).texts.value(id)) << id;
        EXPECT_EQ(QSet<qint32>(b.texts.keyBegin(), b.texts.keyEnd()), (detailed ? QSet<qint32>{7} : QSet<qint32>{7, 8}));
        EXPECT_EQ(b.failed, detailed ? QSet<qint32>{8} : QSet<qint32>{});
        for (qint32 id : {7, 9}) EXPECT_EQ(b.texts.value(id), GetFabricationSupplements({id}, detailed, true).texts.value(id)) << id;
    }
    // Reading many at once shows no message even for batch 8, which is only listed in failed.
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// GoogleTest runs a TEST_P body only for a suite that is instantiated with parameters, so the
// tests above depend on this line.
QV_DB_TEST_SUITE(LookupsTest);

}  // namespace
