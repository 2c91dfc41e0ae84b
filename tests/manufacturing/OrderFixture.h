/*
 * Tests seed tables through these inserts, run a procedure, then read the resulting status back as
 * text. The ids passed by the caller tie the rows together, so a test reuses the same line, trip,
 * batch and composition numbers across calls. Derived fixtures run this SetUp before adding their
 * own rows.
 */
#pragma once
// A small mill on a fresh database for the order-line procedures: a client,
// orders and lines, trips, delivery notes, formulas and batches, each added
// by one call.
#include "DbFixture.h"
#include "data/SqlRunner.h"

namespace qvtest {

class OrderTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it is tested again here
        // before the database is touched.
        if (IsSkipped()) return;
        withoutSeedRows();
    }
    void commande(int id, int idclient, const QVariant& statut = "0") {
        insertRow("commande", {{"idcommande", id}, {"idclient", idclient}, {"datecommande", "202612010800"},
                               {"datesouhaitee", "202612050000"}, {"statutcommande", statut}});
    }
    void ligne(int idproduit, int idcommande, int quantite = 1000, int pesee = 0) {
        insertRow("commande_produit", {{"idproduit", idproduit}, {"idcommande", idcommande}, {"nomproduit", QString("Ligne %1").arg(idproduit)},
                                       {"quantitecommandee", quantite}, {"quantitepesee", pesee}, {"statutproduit", "0"}});
    }
    void voyage(int idplanning, const char* statut) {
        insertRow("planning", {{"idplanning", idplanning}, {"statutplanning", statut}});
    }
    void charge(int idplanning, int idproduit) {
        insertRow("commande_planning", {{"idplanning", idplanning}, {"idproduit", idproduit}});
    }
    // The note names a client and a trip but no line, so it counts for all that client's lines on
    // the trip.
    void bl(int idclient, int idplanning) {
        insertRow("bl", {{"idclient", idclient}, {"idplanning", idplanning}, {"facture", "0"}});
    }
    // The price is text so that a test can store a non-numeric one, which makes the price of a mix
    // not computable.
    void mp(int idmp, const QString& nom, const QString& prix = "") {
        insertRow("mp", {{"idmp", idmp}, {"nommp", nom}, {"prix", prix}});
    }
    // A formula with one dated composition of (idmp, percent) lines.
    void formule(int idformule, int idcompo, const QString& nom, const QList<std::pair<int, double>>& lignes,
                 const char* fabricable = "1") {
        insertRow("formule", {{"idformule", idformule}, {"nomformule", nom}, {"fabricable", fabricable}});
        // Order lines refer to idcompo, not idformule.
        insertRow("formule_compo", {{"idformulecompo", idcompo}, {"idformule", idformule}});
        for (const auto& [idmp, pourcent] : lignes)
            insertRow("formule_mp", {{"idformulecompo", idcompo}, {"idmp", idmp}, {"pourcentmp", pourcent}});
    }
    // A share of 0 marks a material added by weight: rows of 25 and 40 kg at 0 % give 65 kg of
    // minerals.
    void commandeMP(int idproduit, int idmp, double pourcent, int kg) {
        insertRow("commande_mp", {{"idproduit", idproduit}, {"idmp", idmp}, {"pourcentmp", pourcent}, {"quantitecommandemp", kg}});
    }
    void fab(int idfab, int quantite) {
        insertRow("fab", {{"idfab", idfab}, {"nomfab", QString("Fab %1").arg(idfab)}, {"quantitefab", quantite}, {"quantitedest", 0}});
    }
    // Without pesee the weighing stays null and the planned quantity counts: halves of 1396
    // weighed and 1400 planned give 1398.
    void fabMP(int idfab, int idmp, double pourcent, int prevu, const QVariant& pesee = QVariant()) {
        insertRow("fab_mp", {{"idfab", idfab}, {"idmp", idmp}, {"pourcentmp", pourcent}, {"quantitefabmp", prevu},
                             {"quantitepesee", pesee}});
    }
    void commandeFab(int idproduit, int idfab, int kg) {
        insertRow("commande_fab", {{"idproduit", idproduit}, {"idfab", idfab}, {"quantite", kg}});
    }
    QString statutProduit(int idproduit) {
        return KorvaneData::GetStringValue("SELECT statutproduit FROM commande_produit WHERE idproduit = ?", "?", {idproduit});
    }
    QString statutCommande(int idcommande) {
        return KorvaneData::GetStringValue("SELECT statutcommande FROM commande WHERE idcommande = ?", "?", {idcommande});
    }
};

}  // namespace qvtest
