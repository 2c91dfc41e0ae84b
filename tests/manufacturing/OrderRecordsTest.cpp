// The order and batch tables of a fresh database: what a row holds when its
// writers leave a column to the table, as the rest of the program reads it.
#include "OrderFixture.h"

namespace {

using KorvaneData::OpenReq;

class OrderRecordsTest : public qvtest::OrderTest {
protected:
    // The columns of the row whose key is given, as text; "NULL" for a NULL.
    QStringList row(const QString& table, const QString& key, int id, const QStringList& columns) {
        KorvaneData::RecordSet rs = OpenReq(QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns.join(", "), table, key), {id});
        QStringList out;
        if (!rs.Eof())
            for (const QString& c : columns) out << (rs.Field(c).isNull() ? QString("NULL") : rs.Field(c).toString());
        KorvaneData::CloseRs(rs);
        return out;
    }
};

TEST_P(OrderRecordsTest, DefaultsOfNewRows) {
    insertRow("commande", {{"idcommande", 1}, {"idclient", 10}});
    EXPECT_EQ(row("commande", "idcommande", 1, {"datelimite", "consignesfab", "statutcommande"}), QStringList({"", "", "0"}));
    insertRow("commande_produit", {{"idproduit", 2}, {"idcommande", 1}, {"nomproduit", "VL"}});
    EXPECT_EQ(row("commande_produit", "idproduit", 2,
                  {"quantitesac", "quantitepesee", "silolivraison", "statutproduit", "statutenvoi", "codefab", "prixproduit", "iddepot",
                   "iddepotdest"}),
              QStringList({"0", "0", "", "0", "", "", "NULL", "NULL", "NULL"}));
    insertRow("commande_mp_produit", {{"idproduit", 2}});
    EXPECT_EQ(row("commande_mp_produit", "idproduit", 2, {"idstockop", "nocellule", "nomtechnicien", "siloattente", "dateheure"}),
              QStringList({"NULL", "", "", "", ""}));
    insertRow("commande_mp", {{"idcommandemp", 3}, {"idproduit", 2}, {"idmp", 1}});
    EXPECT_EQ(row("commande_mp", "idcommandemp", 3, {"prixcommandemp"}), QStringList({"NULL"}));

    insertRow("fab", {{"idfab", 4}, {"nomfab", "VL"}, {"quantitefab", 2000}});
    EXPECT_EQ(row("fab", "idfab", 4, {"quantitedest", "conforme", "iddepot", "numof", "numlot", "statutfab"}),
              QStringList({"0", "", "NULL", "", "", "0"}));
    insertRow("fab_mp", {{"idfabmp", 5}, {"idfab", 4}, {"idmp", 1}, {"quantitefabmp", 100}});
    EXPECT_EQ(row("fab_mp", "idfabmp", 5, {"quantitepesee", "typepesee", "idstockop", "nosac"}), QStringList({"NULL", "0", "NULL", ""}));
    insertRow("fab_formule", {{"idfabformule", 6}, {"idfab", 4}, {"idformulecompo", 1}});
    EXPECT_EQ(row("fab_formule", "idfabformule", 6, {"quantiteformule"}), QStringList({"0"}));
    // Weighed quantities of the unused journal table keep their grams.
    insertRow("fab_mp_pesee", {{"idfabmppesee", 7}, {"idfabmp", 5}, {"idmp", 1}, {"quantitepesee", 12.345}});
    EXPECT_EQ(KorvaneData::GetSum("SELECT quantitepesee FROM fab_mp_pesee WHERE idfabmppesee = 7"), 12.345);
    insertRow("pesee_melangeuse", {{"intpesee", 123456}, {"nolot", 4}, {"nomp", 1}, {"quantite", 100}, {"quantitepesee", 101}});
    EXPECT_EQ(row("pesee_melangeuse", "intpesee", 123456, {"statut", "dateheure"}), QStringList({"0", ""}));
}

QV_DB_TEST_SUITE(OrderRecordsTest);

}  // namespace
