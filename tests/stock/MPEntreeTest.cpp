// The receipt save apart from its window: the field checks, the truck's
// previous-load question, the new and the modified receipt, and the pending
// dated versions applied at the first receipt on or after their date.
#include "LedgerBuilder.h"
#include "StockFixture.h"
#include "data/SqlRunner.h"
#include "stock/MPBilan.h"
#include "stock/MPEntree.h"
#include "stock/StockLedger.h"
#include "base/Conflict.h"

namespace {

using namespace Stock;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;
using KorvaneData::OpenReq;
using qvtest::Day;
using qvtest::DayText;
using qvtest::LedgerBuilder;

class MPEntreeTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        insertRow("stock_depot", {{"idmp", 5}, {"iddepot", 11}, {"quantitemp", 0}});
        insertRow("marchandise", {{"idmarchandise", 1}, {"nommarchandise", "Blé tendre"}, {"niveaumarchandise", "B"}});
        insertRow("marchandise", {{"idmarchandise", 2}, {"nommarchandise", "Farines animales"}, {"niveaumarchandise", "I"}});
        insertRow("marchandise", {{"idmarchandise", 3}, {"nommarchandise", "Orge + blé"}, {"niveaumarchandise", ""}});
    }
    static EntreeMP entree() {
        EntreeMP e;
        e.nommp = "mais";
        e.iddepot = 11;
        e.nocellule = "3";
        e.quantite = "1000";
        e.marchandise = "Blé tendre";
        e.marchandiseTag = "1";
        e.nettoyageIndex = 3;
        e.nettoyage = "Aspiration";
        e.nolot = "L42";
        e.fournisseur = "Coop";
        e.immatriculation = "AB-123-CD";
        e.controles = "RAS";
        e.dateheure = Day(10, 14, 30);
        e.peremption = QDate(2027, 6, 10);
        return e;
    }
    QStringList ligne(qint32 id) {
        KorvaneData::RecordSet rs = OpenReq("SELECT * FROM stock_entree WHERE idstockentree = ?", {id});
        QStringList out;
        for (const char* c : {"idmp", "quantitemp", "iddepot", "nocellule", "conditionnement", "idstockserie", "bilanfincellule",
                              "nolot", "fournisseur", "immatriculation", "idmarchandise", "mpavant", "lettrechangement",
                              "controles", "dateheureentree", "dateperemption"}) {
            const QVariant v = rs.Field(c);
            out << (v.isNull() ? QString("NULL") : v.toString());
        }
        KorvaneData::CloseRs(rs);
        return out;
    }
    void expectTotalsRight() { EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), ComputeLedgerTotals(5).total); }
};

// The checks in their order; the first failing one names its field.
TEST_P(MPEntreeTest, FieldChecks) {
    struct Case {
        const char* name;
        std::function<void(EntreeMP&)> change;
        RefusEntree::Champ champ;
        QString texte;
        RefusEntree::Forme forme = RefusEntree::Erreur;
    };
    const QList<Case> cases = {
        {"fine", [](EntreeMP&) {}, RefusEntree::Aucun, ""},
        {"blank name", [](EntreeMP& e) { e.nommp = "  "; }, RefusEntree::NomMP, "Nom de la matière première"},
        {"unknown name", [](EntreeMP& e) { e.nommp = "Avoine"; }, RefusEntree::NomMP, "Nom de la matière première"},
        // Filled but refused: what the field takes, never "not filled in".
        {"quantity", [](EntreeMP& e) { e.quantite = "12 t"; }, RefusEntree::Quantite,
         QString::fromUtf8("La valeur « 12 t » est refusée : « Quantité reçue » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."), RefusEntree::Perso},
        {"empty quantity", [](EntreeMP& e) { e.quantite = "  "; }, RefusEntree::Quantite, "Quantité"},
        {"negative quantity", [](EntreeMP& e) { e.quantite = "-800"; }, RefusEntree::Quantite,
         QString::fromUtf8("La valeur « -800 » est refusée : « Quantité reçue » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."), RefusEntree::Perso},
        {"quantity past 32 bits", [](EntreeMP& e) { e.quantite = "2147483648"; }, RefusEntree::Quantite,
         QString::fromUtf8("La valeur « 2147483648 » est refusée : « Quantité reçue » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."), RefusEntree::Perso},
        {"fraction", [](EntreeMP& e) { e.quantite = "1500,5"; }, RefusEntree::Quantite,
         QString::fromUtf8("La valeur « 1500,5 » est refusée : « Quantité reçue » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."), RefusEntree::Perso},
        {"largest quantity", [](EntreeMP& e) { e.quantite = "2147483647"; }, RefusEntree::Aucun, ""},
        {"zero", [](EntreeMP& e) { e.quantite = "0"; }, RefusEntree::Aucun, ""},
        {"no cleaning", [](EntreeMP& e) { e.nettoyageIndex = -1; }, RefusEntree::Nettoyage, "Nettoyage"},
        {"cell of 21", [](EntreeMP& e) { e.nocellule = QString(21, 'C'); }, RefusEntree::Cellule, "Numéro de cellule"},
        {"cell of 20", [](EntreeMP& e) { e.nocellule = QString(20, 'C'); }, RefusEntree::Aucun, ""},
        {"empty cell", [](EntreeMP& e) { e.nocellule = ""; }, RefusEntree::Aucun, ""},
        {"no previous load", [](EntreeMP& e) { e.marchandiseTag = ""; }, RefusEntree::Marchandise,
         "Marchandise transportée avant"},
        {"other depot", [](EntreeMP& e) { e.iddepot = 12; }, RefusEntree::Depot, "Cette MP n'existe pas dans ce dépôt",
         RefusEntree::Perso},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntreeMP e = entree();
        c.change(e);
        qint32 idmp = 0, quantite = 0;
        const RefusEntree r = VerifierEntree(e, idmp, quantite);
        EXPECT_EQ(r.champ, c.champ);
        EXPECT_EQ(r.texte, c.texte);
        EXPECT_EQ(r.forme, c.forme);
        if (c.champ == RefusEntree::Aucun) {
            EXPECT_EQ(idmp, 5);
        }
    }
}

// Typed quantities in whole kg, never rounded from a fraction.
TEST(MPEntreeQuantite, WholeKilogramsOnly) {
    EXPECT_EQ(QuantiteEntree("1500,5"), std::nullopt);
    EXPECT_EQ(QuantiteEntree("1501.5"), std::nullopt);
    EXPECT_EQ(QuantiteEntree("1501,0"), 1501);
    EXPECT_EQ(QuantiteEntree("1 502"), 1502);
    EXPECT_EQ(QuantiteEntree(" 800 "), 800);
    EXPECT_EQ(QuantiteEntree("abc"), std::nullopt);
    EXPECT_EQ(QuantiteEntree(""), std::nullopt);
}

// The four cases of the previous-load check, and the cleanings that are enough.
TEST_P(MPEntreeTest, PreviousLoadQuestion) {
    struct Case {
        const char* tag;
        int nettoyage;  // index in the list, 0 "[aucun]"
        const char* nom;
        std::optional<KorvaneFunctions::MsgIcon> icon;  // nullopt: no question
        int defaut;
        QString texte;
    };
    const QString niveauB = "Attention ! La marchandise transportée avant nécessite un nettoyage du camion de niveau B.";
    const QList<Case> cases = {
        {"0", 0, "[aucun]", KorvaneFunctions::MsgIcon::Exclamation, 1,
         "Attention ! La marchandise transportée avant n'a pas de niveau de sécurité associé. Assurez-vous qu'aucun nettoyage "
         "n'est requis."},
        {"3", 4, "Détergent", KorvaneFunctions::MsgIcon::Exclamation, 1,
         "Attention ! La marchandise transportée avant n'a pas de niveau de sécurité associé. Assurez-vous que 'Détergent' est "
         "suffisant."},
        {"2", 6, "Lavage et désinfection", KorvaneFunctions::MsgIcon::Critical, 2,
         "Attention ! La marchandise transportée avant n'est pas conforme. Vous ne devriez pas accepter cette livraison de "
         "matière première."},
        {"1", 0, "[aucun]", KorvaneFunctions::MsgIcon::Critical, 2, niveauB},
        {"1", 1, "Vidange", KorvaneFunctions::MsgIcon::Critical, 2, niveauB},  // a cleaning without a level
        {"1", 2, "Balayage", KorvaneFunctions::MsgIcon::Critical, 2,
         niveauB + " Or, vous avez sélectionné un nettoyage de niveau A, qui n'est pas suffisant."},
        {"1", 3, "Soufflage", std::nullopt, 0, ""},
        {"1", 5, "Détergent", std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.nom);
        EntreeMP e = entree();
        e.marchandiseTag = c.tag;
        e.nettoyageIndex = c.nettoyage;
        e.nettoyage = c.nom;
        const std::optional<KorvaneFunctions::MsgBoxRequest> q = QuestionMarchandise(e);
        ASSERT_EQ(q.has_value(), c.icon.has_value());
        if (!q) continue;
        EXPECT_EQ(q->icon, *c.icon);
        EXPECT_EQ(q->defaultButton, c.defaut);
        EXPECT_EQ(q->buttons, KorvaneFunctions::MsgButtons::YesNo);
        EXPECT_EQ(q->title, "Marchandise transportée avant");
        EXPECT_EQ(q->text, c.texte + "\n\nContinuer ?");
    }
}

// A new receipt: its row, its "E" operation in the series given, the totals.
TEST_P(MPEntreeTest, NewReceiptIsBookedWithItsOperation) {
    LedgerBuilder(5).op({"3", 200, "E", Day(1), 0});
    const qint32 serie = StocksSerieID(5);
    EntreeMP e = entree();
    e.finCellule = "200";
    const qint32 id = AjouterEntree(e, 5, 1000, serie, {});
    EXPECT_EQ(ligne(id), (QStringList{"5", "1000", "11", "3", "V", QString::number(serie), "200", "L42", "Coop", "AB-123-CD",
                                      "1", "", "3", "RAS", "202612101430", "20270610"}));
    EXPECT_EQ(LedgerBuilder::Rows(serie).last(), "E 1000 3 202612101430 " + QString::number(id));
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 1200);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = 5 AND iddepot = 11"), 1200);
    expectTotalsRight();

    // Typed freely: no goods, the text kept; bags; no cleaning.
    e.marchandiseTag = "0";
    e.marchandise = "Pulpes";
    e.sacs = true;
    e.nettoyageIndex = 0;
    e.nettoyage = Aucun;
    e.finCellule = "";
    const QStringList libre = ligne(AjouterEntree(e, 5, 10, serie, {}));
    EXPECT_EQ(libre.mid(4, 1), QStringList{"S"});
    EXPECT_EQ(libre.mid(6, 1), QStringList{"0"});
    EXPECT_EQ(libre.mid(10, 3), (QStringList{"NULL", "Pulpes", "N"}));
}

// A receipt with its counted balance: the balance's new series holds the
// counted cell and the receipt, whose cell stock before it is the count
// (not what the window showed before the balance). Counted on a stock
// another workstation changed since, nothing of either is written.
TEST_P(MPEntreeTest, ReceiptWithItsBalance) {
    LedgerBuilder(5).op({"3", 200, "E", Day(1), 0});
    const qint32 serie = StocksSerieID(5);
    BilanSlot s;
    s.coche = true;
    s.cellule = "3";
    s.avant = "150";
    s.nettoyage = Aucun;
    const BilanCompte compte{LireStock(serie), Day(10, 14, 0), {s}, 1000};
    EntreeMP e = entree();
    e.finCellule = "200";

    LedgerBuilder(5).op({"3", -20, "A", Day(2), 0});
    const qint32 ops = GetCount("SELECT COUNT(*) FROM stock_op");
    EXPECT_FALSE(AjouterEntreeBilan(e, 5, 1000, compte, {}));
    EXPECT_EQ(StocksSerieID(5), serie);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), ops);

    const BilanCompte refait{LireStock(serie), compte.date, compte.cases, 1000};
    const std::optional<qint32> id = AjouterEntreeBilan(e, 5, 1000, refait, {});
    ASSERT_TRUE(id);
    const qint32 nouvelle = StocksSerieID(5);
    EXPECT_NE(nouvelle, serie);
    EXPECT_EQ(ligne(*id).mid(5, 2), (QStringList{QString::number(nouvelle), "150"}));
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 1150);
    expectTotalsRight();
}

// A loaded receipt saved again: descriptive columns; the quantity with its
// "E" operation while that is in the current series and both are above 0.
TEST_P(MPEntreeTest, ModifiedReceipt) {
    const qint32 serie = LedgerBuilder::Serie(5, DayText(1), "", true);
    const qint32 id = AjouterEntree(entree(), 5, 1000, serie, {});
    EXPECT_TRUE(QuantiteModifiable(id));
    EntreeMP e = entree();
    e.idstockentree = id;
    e.nolot = "L43";
    e.marchandiseTag = "0";
    e.marchandise = "Luzerne";
    ModifierEntree(e, 5, 1200, {});
    EXPECT_EQ(ligne(id).mid(1, 1), QStringList{"1200"});
    EXPECT_EQ(ligne(id).mid(7, 1), QStringList{"L43"});
    EXPECT_EQ(ligne(id).mid(10, 2), (QStringList{"NULL", "Luzerne"}));
    EXPECT_EQ(LedgerBuilder::Rows(serie), QStringList{"E 1200 3 202612101430 " + QString::number(id)});
    expectTotalsRight();

    ModifierEntree(e, 5, 0, {});
    EXPECT_EQ(ligne(id).mid(1, 1), QStringList{"1200"});

    // A balance since: the operation has left the current series; a quantity
    // corrected on the strength of the window's earlier reading is refused,
    // and nothing of the save is written.
    BilanSlot s;
    s.coche = true;
    s.cellule = "3";
    s.avant = "900";
    s.nettoyage = Aucun;
    ASSERT_TRUE(EnregistrerBilan(LireStock(serie), 5, Day(12), {s}, 0));
    EXPECT_FALSE(QuantiteModifiable(id));
    e.nolot = "L44";
    EXPECT_THROW(ModifierEntree(e, 5, 1500, {}), KorvaneFunctions::Refusal);
    EXPECT_EQ(ligne(id).mid(1, 1), QStringList{"1200"});
    EXPECT_EQ(ligne(id).mid(7, 1), QStringList{"L43"});
    EXPECT_EQ(LedgerBuilder::Rows(serie), QStringList{"E 1200 3 202612101430 " + QString::number(id)});
    expectTotalsRight();
}

// Pending versions on or before the arrival day are offered in date order; a
// No ends the offers of that kind; each accepted one replaces the whole list.
TEST_P(MPEntreeTest, PendingVersions) {
    insertRow("mp_compo", {{"idmp", 5}, {"idcompo", 1}, {"pourcentcompo", 100}, {"afficherpourcent", "0"}});
    for (auto [date, compo] : {std::pair{"20261101", 2}, std::pair{"20261205", 3}, std::pair{"20261211", 4}})
        insertRow("mp_compo_version", {{"idmp", 5}, {"dateapplication", date}, {"idcompo", compo}, {"pourcentcompo", 100},
                                       {"afficherpourcent", "1"}});
    insertRow("mp_val_version", {{"idmp", 5}, {"dateapplication", "20261201"}, {"idval", 7}, {"quantiteval", "12,5"}});
    const QDate arrivee(2026, 12, 10);

    ui->answers = {KorvaneFunctions::MsgAnswer::No, KorvaneFunctions::MsgAnswer::Yes};
    VersionsAcceptees v = DemanderVersions(5, arrivee);
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].text, "Il existe une composition de MP applicable à compter du 01/11/2026. Souhaitez-vous l'appliquer ?");
    EXPECT_EQ(ui->boxes[0].title, "Nouvelle composition");
    EXPECT_EQ(ui->boxes[1].text,
              "Il existe des valeurs nutritionnelles de MP applicables à compter du 01/12/2026. Souhaitez-vous les appliquer ?");
    EXPECT_EQ(ui->boxes[1].title, "Nouvelles valeurs nutritionnelles");
    EXPECT_TRUE(v.compo.isEmpty());
    EXPECT_EQ(v.val, QStringList{"20261201"});

    ui->boxes.clear();
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes, KorvaneFunctions::MsgAnswer::Yes};
    v = DemanderVersions(5, arrivee);
    EXPECT_EQ(v.compo, (QStringList{"20261101", "20261205"}));  // not the one after the arrival
    const qint32 serie = LedgerBuilder::Serie(5, DayText(1), "", true);
    AjouterEntree(entree(), 5, 1000, serie, v);
    EXPECT_EQ(GetStringValue("SELECT idcompo FROM mp_compo WHERE idmp = 5", ""), "3");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp_compo WHERE idmp = 5"), 1);
    EXPECT_EQ(GetStringValue("SELECT dateapplication FROM mp_compo_version WHERE idmp = 5", ""), "20261211");
    EXPECT_EQ(GetStringValue("SELECT quantiteval FROM mp_val WHERE idmp = 5 AND idval = 7", ""), "12,5");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp_val_version"), 0);
}

QV_DB_TEST_SUITE(MPEntreeTest);

}  // namespace
