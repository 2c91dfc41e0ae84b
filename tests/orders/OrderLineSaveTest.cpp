// Saving an edited order line: the checks in order (nothing written when one
// fails), a new line inserted with its formulas and composition, a stored one
// rewritten, the delivery details of a raw material sold as such following the
// kind, a produced line keeping its composition (only its prices while not
// invoiced), a failure leaving nothing half-written; and whether a line is
// invoiced.
#include "../manufacturing/OrderFixture.h"
#include "base/Conflict.h"
#include "orders/OrderInvoicing.h"
#include "orders/OrderLineSave.h"

namespace {

using namespace Manufacturing;
using namespace Orders;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class OrderLineSaveTest : public qvtest::OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        if (IsSkipped()) return;
        insertRow("client", {{"idclient", 10}, {"noclient", "000010"}, {"nomclient", "GAEC du Lac"}});
        commande(1, 10);
        // The lines' depot, and the one they may be carried to.
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}, {"cellules", ""}});
        insertRow("depot", {{"iddepot", 2}, {"nomdepot", "Silo Nord"}, {"cellules", ""}});
        mp(1, "Blé");
        mp(2, "Orge");
        formule(1, 11, "VL 18", {{1, 60}, {2, 40}});
    }
    // A 1000 kg line of VL 18: 600 kg of wheat, 400 of barley.
    static LigneEditee vl18() {
        LigneEditee l;
        l.idcommande = 1;
        l.quantite = "1000";
        l.designation = "VL 18";
        l.siloLivraison = "S2";
        l.iddepot = 1;
        l.formules.lignes = {{"VL 18", "11", "100", " ", "100"}};
        l.compo.lignes = {{"Blé", "", "60", "600", "", {}, false}, {"Orge", "", "40", "400", "", {}, false}};
        return l;
    }
    QVariant colonne(const char* column, qint32 idproduit) {
        return KorvaneData::ListFromReq(QString("SELECT %1 FROM commande_produit WHERE idproduit = ?").arg(column), {idproduit}).value(0);
    }
    QStringList compoStockee(qint32 idproduit) {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            "SELECT idmp, pourcentmp, quantitecommandemp, prixcommandemp FROM commande_mp WHERE idproduit = ? ORDER BY idcommandemp",
            {idproduit});
        for (; !rs.Eof(); rs.MoveNext())
            out << QString("%1|%2|%3|%4")
                       .arg(rs.Field("idmp").toInt())
                       .arg(rs.Field("pourcentmp").toDouble())
                       .arg(rs.Field("quantitecommandemp").toInt())
                       .arg(rs.Field("prixcommandemp").isNull() ? "NULL" : QString::number(rs.Field("prixcommandemp").toDouble()));
        return out;
    }
    qint32 lignes() { return GetCount("SELECT COUNT(*) FROM commande_produit"); }
};

// Each check in its turn, with its field and message; nothing is written.
// An unknown raw material is found after the rows before it took their key.
TEST_P(OrderLineSaveTest, ChecksInOrderWriteNothing) {
    const struct {
        void (*change)(LigneEditee&);
        ChampLigne champ;
        GenreRefus genre;
        const char* label;
    } cases[] = {
        {[](LigneEditee& l) { l.quantite = "mille"; }, ChampLigne::Quantite, GenreRefus::Invalide, "La quantité"},
        {[](LigneEditee& l) { l.quantite = "-1000"; }, ChampLigne::Quantite, GenreRefus::Invalide, "La quantité"},
        {[](LigneEditee& l) { l.quantite = "2147483648"; }, ChampLigne::Quantite, GenreRefus::Invalide, "La quantité"},
        {[](LigneEditee& l) { l.quantite = "0"; }, ChampLigne::Quantite, GenreRefus::Invalide, "La quantité"},
        {[](LigneEditee& l) { l.quantitePesee = "-5"; }, ChampLigne::QuantitePesee, GenreRefus::Invalide, "La quantité pesée"},
        {[](LigneEditee& l) { l.sacs = true, l.quantiteSac = "-25"; }, ChampLigne::QuantiteSac, GenreRefus::Invalide, "La capacité du sac"},
        {[](LigneEditee& l) { l.ceres = l.facturationActive = true, l.prix = "-12"; }, ChampLigne::Prix, GenreRefus::Invalide, "Le prix"},
        // prixproduit is decimal(7,2).
        {[](LigneEditee& l) { l.ceres = l.facturationActive = true, l.prix = "100000"; }, ChampLigne::Prix, GenreRefus::Invalide, "Le prix"},
        {[](LigneEditee& l) { l.quantitePesee = "12a"; }, ChampLigne::QuantitePesee, GenreRefus::Invalide, "La quantité pesée"},
        {[](LigneEditee& l) { l.designation.clear(); }, ChampLigne::Designation, GenreRefus::NonRempli, "Désignation"},
        {[](LigneEditee& l) { l.sacs = true, l.quantiteSac = "x"; }, ChampLigne::QuantiteSac, GenreRefus::Invalide, "La capacité du sac"},
        {[](LigneEditee& l) { l.compo.lignes.clear(); }, ChampLigne::Compo, GenreRefus::Liste, "La liste des composants"},
        {[](LigneEditee& l) { l.ceres = l.facturationActive = true, l.prix = "12 €"; }, ChampLigne::Prix, GenreRefus::Invalide, "Le prix"},
        {[](LigneEditee& l) { l.compo.lignes[1].nom = "Seigle"; }, ChampLigne::Compo, GenreRefus::Invalide, "Une des matières premières"},
        // A composition row as it would be stored: whole kilograms, not negative, a share of the line.
        {[](LigneEditee& l) { l.compo.lignes[1].quantite = "abc"; }, ChampLigne::Compo, GenreRefus::Invalide,
         "La quantité d'une des matières premières"},
        {[](LigneEditee& l) { l.compo.lignes[0].quantite = "-600"; }, ChampLigne::Compo, GenreRefus::Invalide,
         "La quantité d'une des matières premières"},
        {[](LigneEditee& l) { l.compo.lignes[0].pourcent = "-60"; }, ChampLigne::Compo, GenreRefus::Invalide,
         "Le pourcentage d'une des matières premières"},
        {[](LigneEditee& l) { l.compo.lignes[0].pourcent = "160"; }, ChampLigne::Compo, GenreRefus::Invalide,
         "Le pourcentage d'une des matières premières"},
        // A formula row as it would be stored, with its entry field's message:
        // -1 % and 101 % were stored, letters failed with error 13.
        {[](LigneEditee& l) { l.formules.lignes[0].reel = "-1"; }, ChampLigne::Pourcent, GenreRefus::Invalide, "Le pourcentage"},
        {[](LigneEditee& l) { l.formules.lignes[0].reel = "101"; }, ChampLigne::Pourcent, GenreRefus::Invalide, "Le pourcentage"},
        {[](LigneEditee& l) { l.formules.lignes[0].reel = "cent"; }, ChampLigne::Pourcent, GenreRefus::Invalide, "Le pourcentage"},
        {[](LigneEditee& l) { l.formules.lignes[0].kg = "mille"; }, ChampLigne::Kg, GenreRefus::Invalide, "La quantité"},
        {[](LigneEditee& l) { l.formules.lignes[0].kg = "-1000"; }, ChampLigne::Kg, GenreRefus::Invalide, "La quantité"},
        // The first failing check wins.
        {[](LigneEditee& l) { l.quantitePesee = "?", l.designation.clear(); }, ChampLigne::QuantitePesee, GenreRefus::Invalide,
         "La quantité pesée"},
    };
    for (const auto& c : cases) {
        LigneEditee l = vl18();
        c.change(l);
        const std::optional<RefusLigne> r = ValiderLigne(l);
        ASSERT_TRUE(r) << c.label;
        EXPECT_EQ(r->champ, c.champ) << c.label;
        EXPECT_EQ(r->genre, c.genre) << c.label;
        EXPECT_EQ(r->label, QString::fromUtf8(c.label));
    }
    LigneEditee l = vl18();
    l.compo.lignes[1].nom = "Seigle";
    ValiderLigne(l);
    EXPECT_EQ(l.compo.lignes[0].tag, "1");
    EXPECT_EQ(l.compo.lignes[1].tag, "");
    EXPECT_EQ(lignes(), 0);

    // Accepted: an empty weighed quantity, a price left empty, bags of 25.
    l = vl18();
    l.sacs = true;
    l.quantiteSac = "25";
    l.ceres = l.facturationActive = true;
    EXPECT_FALSE(ValiderLigne(l));
    EXPECT_EQ(l.compo.lignes[1].tag, "2");
}

// A new line: statut '0', its key given back, the formulas with their real
// share and the composition in list order; the price follows the invoicing
// box and the accounting export; "[non]" stores no destination depot.
TEST_P(OrderLineSaveTest, NewLineInsertedWithItsRows) {
    const struct {
        bool ceres, active;
        const char* prix;
        QVariant stored;
    } prix[] = {{true, true, "", 0.0}, {true, true, "12,5", 12.5}, {false, true, "30", QVariant()}, {true, false, "30", QVariant()}};
    for (const auto& p : prix) {
        LigneEditee l = vl18();
        l.quantitePesee = "";
        l.ceres = p.ceres;
        l.facturationActive = p.active;
        l.prix = p.prix;
        l.compo.lignes[0].cellule = "150";
        ASSERT_FALSE(ValiderLigne(l));
        const qint32 id = EcrireLigne(l);
        EXPECT_GT(id, 0);
        EXPECT_EQ(colonne("idcommande", id).toInt(), 1);
        EXPECT_EQ(colonne("statutproduit", id).toString(), "0");
        EXPECT_EQ(colonne("quantitepesee", id).toInt(), 0);
        EXPECT_EQ(colonne("nomproduit", id).toString(), "VL 18");
        EXPECT_EQ(colonne("iddepot", id).toInt(), 1);
        EXPECT_TRUE(colonne("iddepotdest", id).isNull());
        EXPECT_EQ(colonne("prixproduit", id).isNull(), p.stored.isNull()) << p.prix;
        if (!p.stored.isNull()) {
            EXPECT_DOUBLE_EQ(colonne("prixproduit", id).toDouble(), p.stored.toDouble()) << p.prix;
        }
        EXPECT_EQ(compoStockee(id), QStringList({"1|60|600|150", "2|40|400|NULL"}));
        EXPECT_EQ(GetCount("SELECT idformulecompo FROM commande_formule WHERE idproduit = ?", {id}), 11);
        EXPECT_DOUBLE_EQ(KorvaneData::GetSum("SELECT pourcentformule FROM commande_formule WHERE idproduit = ?", {id}), 100);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_mp_produit WHERE idproduit = ?", {id}), 0);
    }
    EXPECT_EQ(lignes(), 4);
}

// A stored line saved again: the same row rewritten (status kept), its
// formulas and composition replaced by the editor's; a kilogram row keeps
// its kilograms; bags and a destination depot stored.
TEST_P(OrderLineSaveTest, StoredLineRewritten) {
    LigneEditee l = vl18();
    ValiderLigne(l);
    l.idproduit = EcrireLigne(l);
    Execute("UPDATE commande_produit SET statutproduit = '2' WHERE idproduit = ?", {l.idproduit});
    l.quantite = "2000";
    l.quantitePesee = "1990";
    l.sacs = true;
    l.quantiteSac = "25";
    l.iddepotdest = 2;
    l.formules.lignes = {{"VL 18", "11", "", "500", "25"}, {"VL 18", "11", "100", " ", "75"}};
    l.compo.lignes = {{"Orge", "", "40", "800", "", {}, false}, {"Blé", "", "60", "1200", "", {}, false}};
    ASSERT_FALSE(ValiderLigne(l));
    EXPECT_EQ(EcrireLigne(l), l.idproduit);
    EXPECT_EQ(lignes(), 1);
    EXPECT_EQ(colonne("statutproduit", l.idproduit).toString(), "2");
    EXPECT_EQ(colonne("quantitecommandee", l.idproduit).toInt(), 2000);
    EXPECT_EQ(colonne("quantitepesee", l.idproduit).toInt(), 1990);
    EXPECT_EQ(colonne("quantitesac", l.idproduit).toInt(), 25);
    EXPECT_EQ(colonne("iddepotdest", l.idproduit).toInt(), 2);
    EXPECT_EQ(compoStockee(l.idproduit), QStringList({"2|40|800|NULL", "1|60|1200|NULL"}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_formule WHERE idproduit = ?", {l.idproduit}), 2);
    EXPECT_EQ(GetCount("SELECT SUM(quantiteformule) FROM commande_formule WHERE idproduit = ?", {l.idproduit}), 500);
}

// A raw material sold as such: its delivery details added, then updated; the
// line turned back into formulas loses them, unless it is produced.
TEST_P(OrderLineSaveTest, RawMaterialDetailsFollowTheKind) {
    LigneEditee l = vl18();
    l.mp = true;
    l.nocellule = "C3";
    l.nomtechnicien = "Jean";
    l.siloattente = "A1";
    l.dateheure = QDateTime(QDate(2026, 12, 14), QTime(7, 5));
    ValiderLigne(l);
    l.idproduit = EcrireLigne(l);
    auto detail = [&](const char* column) {
        return GetStringValue(QString("SELECT %1 FROM commande_mp_produit WHERE idproduit = ?").arg(column), "?", {l.idproduit});
    };
    EXPECT_EQ(detail("nocellule"), "C3");
    EXPECT_EQ(detail("dateheure"), "202612140705");
    l.nocellule = "C4";
    l.dateheure.reset();
    EcrireLigne(l);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_mp_produit"), 1);
    EXPECT_EQ(detail("nocellule"), "C4");
    EXPECT_EQ(detail("dateheure"), "");
    EXPECT_EQ(detail("nomtechnicien"), "Jean");

    l.mp = false;
    l.fabrique = true;  // produced: the details stay
    EcrireLigne(l);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_mp_produit"), 1);
    l.fabrique = false;
    EcrireLigne(l);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_mp_produit"), 0);
}

// A produced line keeps its formulas and composition rows (same keys); while
// not invoiced their prices follow the editor, an emptied one becoming NULL;
// invoiced, only the line row is written. Unknown names are not looked up.
TEST_P(OrderLineSaveTest, ProducedLineKeepsItsComposition) {
    LigneEditee l = vl18();
    l.compo.lignes[0].cellule = "150";
    ValiderLigne(l);
    l.idproduit = EcrireLigne(l);
    const QVariantList keys = KorvaneData::ListFromReq("SELECT idcommandemp FROM commande_mp ORDER BY idcommandemp");
    const qint32 formules = GetCount("SELECT MAX(idcommandeformule) FROM commande_formule");
    l.fabrique = true;
    l.designation = "VL 18 bis";
    l.quantite = "3000";
    l.formules.lignes.clear();
    l.compo.lignes = {{"Renamed", keys[0].toString(), "99", "1", "", {}, false}, {"Orge", keys[1].toString(), "1", "1", "180,5", {}, false}};
    ASSERT_FALSE(ValiderLigne(l));
    EXPECT_EQ(l.compo.lignes[0].tag, keys[0].toString());
    EcrireLigne(l);
    EXPECT_EQ(colonne("nomproduit", l.idproduit).toString(), "VL 18 bis");
    EXPECT_EQ(colonne("quantitecommandee", l.idproduit).toInt(), 3000);
    EXPECT_EQ(compoStockee(l.idproduit), QStringList({"1|60|600|NULL", "2|40|400|180.5"}));
    EXPECT_EQ(GetCount("SELECT MAX(idcommandeformule) FROM commande_formule"), formules);

    l.facture = true;
    l.compo.lignes[1].cellule = "999";
    l.designation = "VL 18 ter";
    EcrireLigne(l);
    EXPECT_EQ(colonne("nomproduit", l.idproduit).toString(), "VL 18 ter");
    EXPECT_EQ(compoStockee(l.idproduit), QStringList({"1|60|600|NULL", "2|40|400|180.5"}));
}

// A statement failing after the line row was inserted (a formula without its
// real share) takes the whole save back: no line stays to be inserted twice.
TEST_P(OrderLineSaveTest, FailedSaveLeavesNothing) {
    LigneEditee l = vl18();
    ValiderLigne(l);
    l.formules.lignes[0].reel = "";
    EXPECT_ANY_THROW(EcrireLigne(l));
    EXPECT_EQ(lignes(), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_mp"), 0);
}

// Invoiced: on at least one delivery note of the line's client, all of them
// invoiced ('1') or not to invoice ('2'). Notes of another client or another
// trip do not count.
TEST_P(OrderLineSaveTest, EstFactureTable) {
    insertRow("client", {{"idclient", 11}, {"noclient", "000011"}, {"nomclient", "EARL"}});
    ligne(5, 1);
    const struct {
        const char* notes;  // facture of each note of client 10 on trips carrying the line
        bool facture;
    } cases[] = {{"", false}, {"1", true}, {"2", true}, {"0", false}, {"12", true}, {"10", false}, {"02", false}};
    for (const auto& c : cases) {
        Execute("DELETE FROM bl");
        Execute("DELETE FROM commande_planning");
        int trip = 1;
        for (const char* f = c.notes; *f; ++f, ++trip) {
            charge(trip, 5);
            insertRow("bl", {{"idclient", 10}, {"idplanning", trip}, {"facture", QString(QChar(*f))}});
        }
        // Noise: another client's note on the first trip, a note of a trip without the line.
        insertRow("bl", {{"idclient", 11}, {"idplanning", 1}, {"facture", "0"}});
        insertRow("bl", {{"idclient", 10}, {"idplanning", 99}, {"facture", "0"}});
        EXPECT_EQ(EstFacture(5), c.facture) << c.notes;
    }
    EXPECT_FALSE(EstFacture(404));
}

// One row of the change history per call: a line's change carries its key,
// a header's none; values are cut at 255 characters.
TEST_P(OrderLineSaveTest, HistoryRows) {
    AjoutHistorique(1, 5, "nomproduit", "VL 18", QString(300, 'x'));
    AjoutHistorique(1, std::nullopt, "commentairecommande", "", "Livrer le matin");
    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM commande_historique ORDER BY nomchamp DESC");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Field("idcommande").toInt(), 1);
    EXPECT_EQ(rs.Field("idproduit").toInt(), 5);
    EXPECT_EQ(rs.Field("ancienneval").toString(), "VL 18");
    EXPECT_EQ(rs.Field("nouvelleval").toString(), QString(255, 'x'));
    EXPECT_EQ(rs.Field("dateheure").toString().size(), 12);
    rs.MoveNext();
    ASSERT_FALSE(rs.Eof());
    EXPECT_TRUE(rs.Field("idproduit").isNull());
    EXPECT_EQ(rs.Field("nouvelleval").toString(), "Livrer le matin");
    KorvaneData::CloseRs(rs);
}

// A raw material of the composition deleted by another workstation after the
// editor checked the line: the save is refused, saying so, and writes nothing.
TEST_P(OrderLineSaveTest, RawMaterialDeletedSinceTheCheckIsRefused) {
    LigneEditee l = vl18();
    ASSERT_FALSE(ValiderLigne(l));
    Execute("DELETE FROM mp WHERE idmp = 2");
    // The save's trap shows the refusal, then passes it up as shown.
    EXPECT_THROW(EcrireLigne(l), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("matières premières choisies vient d'être supprimée par un autre poste")))
        << ui->boxes[0].text.toStdString();
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(lignes(), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_mp"), 0);
}

QV_DB_TEST_SUITE(OrderLineSaveTest);

}  // namespace
