// The raw-material card's domain code on every engine: the number a new raw
// material takes, the checks of a typed card in their order, the save with
// its depot rows, and the deletion that moves the uses to raw material 1.
#include "DbFixture.h"
#include "data/Domains.h"
#include "data/SqlRunner.h"
#include "rawmaterials/MPCard.h"

#include <gtest/gtest.h>
#include <functional>

using namespace RawMaterials;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

namespace {

// A card that passes every check.
MPCardInput goodCard() {
    MPCardInput c;
    c.nommp = "Blé";
    c.densite = "0,75";
    c.idcomplement = "1";
    c.idmodeemploi = "1";
    c.idfabricant = "0";
    return c;
}

// The card's save as its window calls it: decided from the card as it opened
// (a test that shows what another workstation did gives its own).
void saveCard(qint32 idmp, MPCardInput c) {
    if (c.decided.IsEmpty())
        if (const std::optional<MPCardData> shown = LireMP(idmp)) c.decided = shown->decided;
    EnregistrerMP(idmp, c);
}

// The checks run in this order and stop at the first failure; the card test
// needs no database.
TEST(MPCardChecks, FirstFailingFieldInOrder) {
    struct Case {
        const char* what;
        std::function<void(MPCardInput&)> change;
        std::optional<CardField> expected;
    };
    const Case cases[] = {
        {"good card", [](MPCardInput&) {}, std::nullopt},
        {"blank name", [](MPCardInput& c) { c.nommp = "   "; }, CardField::NomMP},
        {"blank name before bad density", [](MPCardInput& c) { c.nommp = ""; c.densite = "x"; }, CardField::NomMP},
        {"empty density", [](MPCardInput& c) { c.densite = ""; }, CardField::Densite},
        {"density with a point", [](MPCardInput& c) { c.densite = "1.25"; }, std::nullopt},
        {"density before bag content", [](MPCardInput& c) { c.densite = "a"; c.sacs = true; c.quantitesac = "b"; }, CardField::Densite},
        {"bag content not checked when unticked", [](MPCardInput& c) { c.quantitesac = "abc"; }, std::nullopt},
        {"bag content checked when ticked", [](MPCardInput& c) { c.sacs = true; c.quantitesac = "abc"; }, CardField::QuantiteSac},
        {"empty bag content when ticked", [](MPCardInput& c) { c.sacs = true; c.quantitesac = " "; }, CardField::QuantiteSac},
        {"bag content with blanks", [](MPCardInput& c) { c.sacs = true; c.quantitesac = " 25 "; }, std::nullopt},
        {"blank price", [](MPCardInput& c) { c.prix = "  "; }, std::nullopt},
        {"price with a point", [](MPCardInput& c) { c.prix = "123.5"; }, std::nullopt},
        {"price that is no number", [](MPCardInput& c) { c.prix = "12 €"; }, CardField::Prix},
        {"price before EAN", [](MPCardInput& c) { c.prix = "x"; c.codeean = "123"; }, CardField::Prix},
        {"valid EAN with blanks around", [](MPCardInput& c) { c.codeean = " 3760120004254 "; }, std::nullopt},
        {"wrong check digit", [](MPCardInput& c) { c.codeean = "3760120004255"; }, CardField::CodeEAN},
        {"12 digits", [](MPCardInput& c) { c.codeean = "376012000425"; }, CardField::CodeEAN},
        {"a letter", [](MPCardInput& c) { c.codeean = "37601200042A4"; }, CardField::CodeEAN},
        {"blank EAN", [](MPCardInput& c) { c.codeean = " "; }, std::nullopt},
        {"residual quantity is not checked", [](MPCardInput& c) { c.quantiteresiduelle = "n/a"; }, std::nullopt},
    };
    for (const Case& c : cases) {
        MPCardInput card = goodCard();
        c.change(card);
        const auto error = ValiderCarte(card);
        EXPECT_EQ(error ? std::optional(error->field) : std::nullopt, c.expected) << c.what;
    }
    MPCardInput card = goodCard();
    card.codeean = "1";
    EXPECT_EQ(ValiderCarte(card)->phrase, "Le code EAN-13");
    card.nommp.clear();
    EXPECT_EQ(ValiderCarte(card)->phrase, "Le nom de la matière première");
}

class MPCardTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}, {"couleurdepot", 4}});
        insertRow("depot", {{"iddepot", 2}, {"nomdepot", "Silo Nord"}});
        insertRow("depot", {{"iddepot", 3}, {"nomdepot", "Hangar"}});
    }
    void mp(int id, const QString& name, const QString& afficher = "1") {
        insertRow("mp", {{"idmp", id}, {"nommp", name}, {"afficher", afficher}, {"idcomplement", 1}, {"idmodeemploi", 1}});
    }
    void stockDepot(int idmp, int iddepot, int quantity) {
        insertRow("stock_depot", {{"idmp", idmp}, {"iddepot", iddepot}, {"quantitemp", quantity}});
    }
    // "iddepot:quantitemp" of the raw material's depot rows, by depot.
    QStringList depotRows(int idmp) {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT iddepot, quantitemp FROM stock_depot WHERE idmp = ? ORDER BY iddepot", {idmp});
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Field(0).toString() + ":" + rs.Field(1).toString();
        KorvaneData::CloseRs(rs);
        return out;
    }
    QString column(int idmp, const char* name) {
        return GetStringValue(QStringLiteral("SELECT %1 FROM mp WHERE idmp = ?").arg(QLatin1String(name)), "<none>", {idmp});
    }
};

// A new raw material takes the lowest free number, with the defaults of a new card.
TEST_P(MPCardTest, AddTakesTheLowestFreeNumber) {
    mp(2, "Orge");
    mp(3, "Maïs");
    mp(5, "Soja");
    EXPECT_EQ(ProchainIDMP(), 4);
    EXPECT_TRUE(AjouterMP(4, " Pois "));
    EXPECT_EQ(column(4, "nommp"), " Pois ");
    const std::pair<const char*, const char*> defaults[] = {
        {"dlc", "1"},          {"sacs", "0"},         {"afficher", "1"},    {"prix", ""},     {"prixcollecte", ""},
        {"idcomplement", "1"}, {"idmodeemploi", "1"}, {"idfabricant", "0"}, {"codeean", ""}};
    for (auto [name, value] : defaults)
        EXPECT_EQ(column(4, name), QString::fromUtf8(value)) << name;
    EXPECT_EQ(LireMP(4)->densite, "1");
    EXPECT_EQ(ProchainIDMP(), 6);
}

// A name already there, as the database compares names, adds nothing.
TEST_P(MPCardTest, AddRefusesANameAlreadyThere) {
    mp(2, "BLÉ");
    EXPECT_FALSE(AjouterMP(3, "ble"));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), 2);
}

// What the card shows of the stored row.
TEST_P(MPCardTest, ReadsTheCardAsTheWorkstationWritesNumbers) {
    insertRow("mp", {{"idmp", 7}, {"nommp", "Tourteau"}, {"dlc", "x"}, {"afficher", "0"}, {"quantitesac", 25},
                     {"densite", 0.65}, {"prix", "123.5"}, {"quantiteresiduelle", 40}, {"idfabricant", 1},
                     {"codeean", "3760120004254"}, {"idstockserie", 12}});
    insertRow("mp", {{"idmp", 8}, {"nommp", "Vrac"}, {"dlc", "0"}, {"quantitesac", 0}, {"prix", ""}});
    stockDepot(7, 2, 10);
    stockDepot(7, 3, 0);

    const auto a = LireMP(7);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->dlc);
    EXPECT_FALSE(a->afficher);
    EXPECT_TRUE(a->sacs);
    EXPECT_EQ(a->quantitesac, "25");
    EXPECT_EQ(a->densite, "0,65");
    EXPECT_EQ(a->prix, "123,5");
    EXPECT_EQ(a->quantiteresiduelle, "40");
    EXPECT_EQ(a->idfabricant, 1);
    EXPECT_EQ(a->idstockserie, QVariant(12));
    EXPECT_EQ(a->depots, (QList<qint32>{2, 3}));

    const auto b = LireMP(8);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->dlc);
    EXPECT_FALSE(b->sacs);
    EXPECT_EQ(b->quantitesac, "");
    EXPECT_EQ(b->prix, "");
    EXPECT_TRUE(b->idstockserie.isNull());
    EXPECT_TRUE(b->depots.isEmpty());

    EXPECT_FALSE(LireMP(99));
}

// The list: by name, hidden raw materials only on demand, and the depot quantities.
TEST_P(MPCardTest, ListsByNameWithDepotStocks) {
    mp(2, "Orge");
    mp(3, "Avoine", "0");
    mp(4, "Maïs");
    stockDepot(4, 1, 1234567);
    stockDepot(2, 3, 0);
    // Where "[autre]" sorts is the engine's business (MariaDB puts "[" after the letters).
    auto names = [](const QList<MPListRow>& rows) {
        QStringList out;
        for (const MPListRow& r : rows)
            if (r.idmp != IDMPAutre) out << r.nommp;
        return out;
    };
    EXPECT_EQ(names(ListRows(false)), (QStringList{"Maïs", "Orge"}));
    const QList<MPListRow> all = ListRows(true);
    EXPECT_EQ(names(all), (QStringList{"Avoine", "Maïs", "Orge"}));
    QMap<qint32, MPListRow> byId;
    for (const MPListRow& r : all) byId.insert(r.idmp, r);
    EXPECT_EQ(byId[4].stocks.value(1), 1234567);
    EXPECT_FALSE(byId[4].stocks.contains(3));
    EXPECT_TRUE(byId[2].stocks.contains(3));
    EXPECT_TRUE(byId[3].stocks.isEmpty());

    // Every depot is listed, the site's own depot 11 too; depot 2 holds nothing.
    const QList<DepotStock> depots = Depots();
    ASSERT_EQ(depots.size(), 4);
    EXPECT_EQ(depots[0].nomdepot, "Usine");
    EXPECT_TRUE(depots[0].avecStock);
    EXPECT_EQ(depots[1].iddepot, 2);
    EXPECT_FALSE(depots[1].avecStock);
    EXPECT_EQ(depots[2].iddepot, 3);
    EXPECT_TRUE(depots[2].avecStock);
    EXPECT_EQ(depots[3].iddepot, 11);
    EXPECT_FALSE(depots[3].avecStock);
}

// The save writes the typed card; an unticked "Sacs" writes 0 whatever the box holds.
TEST_P(MPCardTest, SaveWritesTheCard) {
    mp(2, "Orge");
    MPCardInput c = goodCard();
    c.nommp = "Orge brassicole ";
    c.dlc = false;
    c.afficher = false;
    c.quantitesac = "25";
    c.idcomplement = "1";
    c.idfabricant = "1";
    c.codeformule = "OR1;OR2";
    c.codeechange = "ECH'1";
    c.codefacture = "F-12";
    c.codeean = " 3760120004254 ";
    c.prix = " 123.5 ";
    c.quantiteresiduelle = " 12 ";
    c.densite = "0.65";
    saveCard(2, c);
    const auto card = LireMP(2);
    EXPECT_EQ(card->nommp, "Orge brassicole ");
    EXPECT_FALSE(card->dlc);
    EXPECT_FALSE(card->afficher);
    EXPECT_EQ(column(2, "sacs"), "0");
    EXPECT_EQ(column(2, "quantitesac"), "0");
    EXPECT_EQ(card->idfabricant, 1);
    EXPECT_EQ(card->codeformule, "OR1;OR2");
    EXPECT_EQ(card->codeechange, "ECH'1");
    EXPECT_EQ(card->codeean, "3760120004254");
    // The price is text, kept with the workstation's separator.
    EXPECT_EQ(column(2, "prix"), "123,5");
    EXPECT_EQ(card->quantiteresiduelle, "12");
    EXPECT_EQ(card->densite, "0,65");

    c.sacs = true;
    c.quantitesac = " 25 ";
    c.prix = "";
    c.quantiteresiduelle = "";
    saveCard(2, c);
    EXPECT_EQ(column(2, "sacs"), "1");
    EXPECT_EQ(column(2, "quantitesac"), "25");
    EXPECT_EQ(column(2, "prix"), "");
    EXPECT_EQ(column(2, "quantiteresiduelle"), "0");
}

// Two cards open on one raw material; the other's save (or an invoicing
// export's code typed meanwhile) came first: ours wrote the code and fields it
// had shown back over them, unseen. Now ours reads the card again under the
// raw material's lock and says what happened; read again, it saves.
TEST_P(MPCardTest, CardSavedOverAnotherWorkstationsChangeIsRefused) {
    mp(2, "Orge");
    const std::optional<MPCardData> shown = LireMP(2);
    ASSERT_TRUE(shown);
    MPCardInput theirs = goodCard();
    theirs.nommp = "Orge";
    theirs.codefacture = "F-12";
    theirs.decided = LireMP(2)->decided;
    EnregistrerMP(2, theirs);
    MPCardInput mine = goodCard();
    mine.nommp = "Orge d'hiver";
    mine.decided = shown->decided;
    ui->boxes.clear();
    EXPECT_THROW(EnregistrerMP(2, mine), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, MessageCarteChangee() + " Sa fiche n'a pas été enregistrée.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(column(2, "codefacture"), "F-12");
    EXPECT_EQ(column(2, "nommp"), "Orge");
    mine.decided = LireMP(2)->decided;
    EnregistrerMP(2, mine);
    EXPECT_EQ(column(2, "nommp"), "Orge d'hiver");
}

// The residual quantity is not checked on the card, but was stored as 0 when
// it read as no number, and overflowed beyond 32 bits: it is refused as its
// column's, with nothing written.
TEST_P(MPCardTest, ResidualQuantityNoColumnHoldsIsRefused) {
    mp(2, "Orge");
    MPCardInput c = goodCard();
    c.nommp = "Orge";
    c.quantiteresiduelle = "40";
    saveCard(2, c);
    // A fraction was stored rounded to another number: refused as well.
    for (const char* typed : {"n/a", "-5", "99999999999999", "12,4", "0x10"}) {
        c.nommp = "Orge changée";
        c.quantiteresiduelle = typed;
        ui->boxes.clear();
        try {
            saveCard(2, c);
            ADD_FAILURE() << typed << ": saved";
        } catch (const KorvaneFunctions::KvError& e) {
            EXPECT_EQ(e.number(), KorvaneFunctions::Err::RefusalShown) << typed << ": " << e.what();
        }
        ASSERT_EQ(ui->boxes.size(), 1) << typed;
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information) << typed;
        EXPECT_TRUE(ui->boxes[0].text.contains(QString::fromUtf8("« Quantité résiduelle »"))) << ui->boxes[0].text.toStdString();
        EXPECT_EQ(column(2, "quantiteresiduelle"), "40") << typed;
        EXPECT_EQ(column(2, "nommp"), "Orge") << typed;
    }
}

// Depot rows follow the ticks: kept rows keep their stock, new ones start at 0,
// unticked ones go; other raw materials' rows are left alone.
TEST_P(MPCardTest, DepotRowsFollowTheTicks) {
    mp(2, "Orge");
    mp(3, "Maïs");
    stockDepot(2, 1, 500);
    stockDepot(2, 2, 300);
    stockDepot(3, 2, 70);
    MPCardInput c = goodCard();

    c.depots = QList<qint32>{1, 3};
    saveCard(2, c);
    EXPECT_EQ(depotRows(2), (QStringList{"1:500", "3:0"}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_depot WHERE idmp = 2 AND iddepot = 3 AND idstockserie IS NULL"), 1);

    // A depot ticked on the card and deleted since by another workstation:
    // the card is refused whole, and says so.
    c.depots = QList<qint32>{1, 9};
    c.nommp = "Orge changée";
    EXPECT_THROW(saveCard(2, c), KorvaneFunctions::KvError);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.last().text.contains("Le dépôt n°9 vient d'être supprimé par un autre poste : la fiche n'a pas été enregistrée."))
        << ui->boxes.last().text.toStdString();
    EXPECT_EQ(depotRows(2), (QStringList{"1:500", "3:0"}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE nommp = 'Orge changée'"), 0);
    c.depots = QList<qint32>{1, 3};

    // A card without a depot list says nothing about the depots.
    c.depots = std::nullopt;
    saveCard(2, c);
    EXPECT_EQ(depotRows(2), (QStringList{"1:500", "3:0"}));

    // Nothing ticked: the raw material leaves every depot.
    c.depots = QList<qint32>{};
    saveCard(2, c);
    EXPECT_TRUE(depotRows(2).isEmpty());
    EXPECT_EQ(depotRows(3), (QStringList{"2:70"}));
}

// The uses are named in their order; a raw material without any has none.
TEST_P(MPCardTest, UsesInOrder) {
    mp(7, "Orge");
    mp(8, "Maïs");
    EXPECT_TRUE(UtilisationsMP(7).isEmpty());
    insertRow("pesee_melangeuse", {{"intpesee", 1}, {"nomp", 7}});
    insertRow("boni_client", {{"idmp", 7}});
    insertRow("stock_serie", {{"idmp", 7}});
    insertRow("fab_mp", {{"idmp", 8}});
    EXPECT_EQ(UtilisationsMP(7), (QStringList{"- boni", "- stocks", "- pesée mélangeuse"}));
    EXPECT_EQ(UtilisationsMP(8), (QStringList{"- fabrication"}));
}

// The deletion moves the 8 kinds of use to raw material 1 and removes every
// row of the raw material, so that its number, given again, inherits nothing.
TEST_P(MPCardTest, DeleteRepointsUsesAndLeavesNothingBehind) {
    mp(7, "Orge");
    mp(8, "Maïs");
    const struct {
        const char* table;
        const char* column;
    } uses[] = {{"boni_client", "idmp"}, {"commande_mp", "idmp"}, {"echange_compo", "idmp"}, {"fab_mp", "idmp"},
                {"formule_mp", "idmp"},  {"stock_entree", "idmp"}, {"stock_serie", "idmp"},  {"pesee_melangeuse", "nomp"}};
    int n = 1;
    for (const auto& u : uses) {
        QList<std::pair<QString, QVariant>> row{{u.column, 7}};
        QList<std::pair<QString, QVariant>> other{{u.column, 8}};
        if (QLatin1String(u.table) == QLatin1String("pesee_melangeuse")) {
            row.append({"intpesee", n++});
            other.append({"intpesee", n++});
        }
        insertRow(u.table, row);
        insertRow(u.table, other);
    }
    for (int id : {7, 8}) {
        insertRow("mp_compo", {{"idmp", id}, {"idcompo", 1}});
        insertRow("mp_val", {{"idmp", id}, {"idval", 1}});
        insertRow("mp_compo_version", {{"idmp", id}, {"idcompo", 1}, {"dateapplication", "20300101"}});
        insertRow("mp_val_version", {{"idmp", id}, {"idval", 1}, {"dateapplication", "20300101"}});
        stockDepot(id, 1, 10);
    }
    EXPECT_EQ(UtilisationsMP(7).size(), 8);

    SupprimerMP(7);
    for (const auto& u : uses) {
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(u.table), QLatin1String(u.column));
        EXPECT_EQ(GetCount(count, {7}), 0) << u.table;
        EXPECT_EQ(GetCount(count, {1}), 1) << u.table;
        EXPECT_EQ(GetCount(count, {8}), 1) << u.table;
    }
    for (const char* table : {"mp", "mp_compo", "mp_val", "mp_compo_version", "mp_val_version", "stock_depot"}) {
        EXPECT_EQ(GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idmp = 7").arg(QLatin1String(table))), 0) << table;
        EXPECT_EQ(GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idmp = 8").arg(QLatin1String(table))), 1) << table;
    }

    // The number comes back clean.
    EXPECT_EQ(ProchainIDMP(), 2);
    ASSERT_TRUE(AjouterMP(7, "Pois"));
    EXPECT_TRUE(LireMP(7)->depots.isEmpty());
    EXPECT_TRUE(UtilisationsMP(7).isEmpty());
}

// Raw material 1 is never deleted.
TEST_P(MPCardTest, DeleteLeavesRawMaterialOne) {
    insertRow("boni_client", {{"idmp", 1}});
    SupprimerMP(1);
    SupprimerMP(0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE idmp = 1"), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM boni_client WHERE idmp = 1"), 1);
}

QV_DB_TEST_SUITE(MPCardTest);

}  // namespace
