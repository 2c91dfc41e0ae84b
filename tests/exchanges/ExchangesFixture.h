#pragma once
// A small invoicing site: one client with its representative, one trip with
// its delivery note, and one order line made of a formula, its batch and a
// raw material added by weight; the shared exchange folders are private.
#include "DbFixture.h"
#include "base/AppState.h"
#include "FixedClock.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "exchanges/TransferLines.h"

#include <QDir>

namespace qvtest {

class ExchangesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base SetUp leaves only that function, so this one must stop by itself
        // before touching the settings.
        if (IsSkipped()) return;
        QDir().mkpath(partage());
        QDir().mkpath(partage() + "ia");
        setting("CeresDossier", partage());
        // Both programs get the same folder, hence the same RUDUSINE.TXT; a test that must tell
        // them apart moves one of them.
        setting("ProjectionDossier", partage());
        setting("CeresCodeGenerique", "GEN");
        setting("ProjectionCodeGenerique", "PGEN");
        setting("CeresDepotFactures", "");
        setting("CeresDeductionsMP", "0");
        setting("ProjectionNumCommande", "0");
        // Recorded as "icon|text", e.g. "4|Importation en cours..."; the third argument is
        // dropped. The lambda holds this, so it must not outlive the fixture.
        shellServices.statusText = [this](const QString& text, int icon, int) { statuses << QStringLiteral("%1|%2").arg(icon).arg(text); };
    }

    QString partage() const { return env.root() + "partage/"; }
    void setting(const QString& key, const QString& value) {
        // An UPDATE alone: a key with no row in parametre is left unset without an error here.
        KorvaneData::Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?", {value, key});
    }
    // sub needs its closing slash: "ia/" reads partage/ia/RUDUSINE.TXT, the deduction-mode file.
    QByteArray transferFile(const QString& sub = QString()) const {
        return TempEnv::readFile(partage() + sub + "RUDUSINE.TXT");
    }
    QString facture(int idbl) const {
        // "?" is none of the states the tests expect ("0", "1", "2"), so it cannot pass for one.
        return KorvaneData::GetStringValue("SELECT facture FROM bl WHERE idbl = ?", "?", {idbl});
    }

    // Client 10 ("1042", representative "Jean 07"), its order 200, trip 100
    // with note 500 of 3 October 2019.
    void site() {
        // The records carry the two digits ending the name (07), not the id (3), so mixing them up
        // shows.
        insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Jean 07"}});
        insertRow("commercial", {{"idcommercial", 4}, {"nomcommercial", "Marc 12"}});
        insertRow("client", {{"idclient", 10}, {"noclient", "1042"}, {"nomclient", "GAEC du Lac"}, {"idcommercial", 3},
                             {"idcommercial2", 0}, {"itineraire", ""}, {"commentaire", ""}, {"modepaiement", "P"},
                             {"echeancepaiement", 30}});
        insertRow("commande", {{"idcommande", 200}, {"idclient", 10}, {"commentairecommande", ""}, {"consignesfab", ""}});
        insertRow("bl", {{"idbl", 500}, {"idclient", 10}, {"idplanning", 100}, {"dateheurebl", "201910031015"}, {"facture", "0"}});
    }

    // Line 300: formula VL 18 (composition 50) at 185 €/t, 10 200 kg weighed,
    // batch 900 of wheat, maize (4 500 kg unless told), together 9 500 kg,
    // urea 500 kg (priced on its own at 300 €/t) and chalk 200 kg added by
    // weight at 90 €/t.
    void formulaLine(const QString& codeVL = "VL18", int maize = 4500, const QString& codeBle = "BLE") {
        insertRow("formule", {{"idformule", 5}, {"nomformule", "VL 18"}, {"codefacture", codeVL}});
        insertRow("formule_compo", {{"idformulecompo", 50}, {"idformule", 5}});
        // Chalk (23) stays out of the composition and of the batch: that makes it an addition.
        for (int idmp : {20, 21, 22}) insertRow("formule_mp", {{"idformulecompo", 50}, {"idmp", idmp}});
        mp(20, "BLÉ", codeBle);
        mp(21, "MAÏS", "MAIS", "ECHMAIS");
        mp(22, "URÉE", "UREE");
        mp(23, "CRAIE", "CRAIE");
        insertRow("commande_produit", {{"idproduit", 300}, {"idcommande", 200}, {"nomproduit", "VL 18"}, {"quantitecommandee", 10200},
                                       {"quantitepesee", 10200}, {"quantitesac", 0}, {"prixproduit", 185}, {"iddepot", 5}});
        insertRow("commande_planning", {{"idplanning", 100}, {"idproduit", 300}});
        insertRow("commande_formule", {{"idproduit", 300}, {"idformulecompo", 50}, {"pourcentformule", 100}});
        // Wheat takes what maize leaves: 9500 - 4500 = 5000 kg, or 4480 for 5020 kg of maize. With
        // urea 500 and chalk 200 the total stays 10 200 kg. The percents are fixed for the default
        // split and do not follow maize.
        orderMP(300, 20, 49.0196, 9500 - maize);
        orderMP(300, 21, 44.1176, maize);
        // Its own price takes urea out of the formula's share in the Ceres records: 10 000 - 500 =
        // 9 500 kg.
        orderMP(300, 22, 4.9020, 500, 300);
        orderMP(300, 23, 0, 200, 90);
        insertRow("fab", {{"idfab", 900}, {"quantitefab", 10000}, {"nomtechnicien", ""}});
        insertRow("commande_fab", {{"idproduit", 300}, {"idfab", 900}, {"quantite", 10000}});
        batchMP(20, 9500 - maize);
        batchMP(21, maize);
        batchMP(22, 500);
    }
    void mp(int idmp, const QString& nom, const QString& code, const QString& codeechange = "") {
        insertRow("mp", {{"idmp", idmp}, {"nommp", nom}, {"codefacture", code}, {"codeechange", codeechange}});
    }
    // Without prix the column gets NULL, meaning no price of its own, which is distinct from a
    // price of 0.
    void orderMP(int idproduit, int idmp, double pourcent, int kg, const QVariant& prix = QVariant()) {
        insertRow("commande_mp", {{"idproduit", idproduit}, {"idmp", idmp}, {"pourcentmp", pourcent}, {"quantitecommandemp", kg},
                                  {"prixcommandemp", prix}});
    }
    void batchMP(int idmp, int kg) {
        // Percent of the 10 000 kg batch: 4500 / 100.0 = 45; the decimal divisor keeps fractions,
        // as 4520 gives 45.2.
        insertRow("fab_mp", {{"idfab", 900}, {"idmp", idmp}, {"pourcentmp", kg / 100.0}, {"quantitefabmp", kg}, {"nosac", ""}});
    }
    // The client's maize exchange: account 700 drawn by line 300 for kg.
    void maizeExchange(int kg, const QString& codearticle = "XMAIS") {
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Maïs"}, {"codeespece", "ESPMAIS"}});
        insertRow("echange_compo", {{"idechangecompo", 1}, {"idechangemp", 1}, {"idmp", 21}, {"codearticle", codearticle}});
        // The balance is already reduced by the draw recorded below: 5000 kg drawn leaves 15 000
        // of 20 000.
        insertRow("echange_client", {{"idechange", 700}, {"idclient", 10}, {"idmp", 21}, {"dateechange", "20190701"},
                                     {"quantiteechange", 20000}, {"quantiterestante", 20000 - kg}, {"prixechange", "0"}});
        insertRow("echange_op", {{"idechange", 700}, {"idproduit", 300}, {"quantiteop", kg}, {"dateheureop", "201910010800"}});
    }

    QStringList statuses;
    ScopedClock clock{std::make_unique<FixedClock>(QDateTime(QDate(2019, 10, 3), QTime(12, 30)))};
};

}  // namespace qvtest
