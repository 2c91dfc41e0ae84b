/*
 * Seeds a test database with rows for the trip editor and reads them back as short strings that
 * tests compare. Each test builds its own scene on top of the depots, salesman and clients
 * inserted at set-up, usually truck and trip first, then order, its lines and their loads. The
 * helpers write rows directly with ids chosen by the test, so statuses that the domain code would
 * recompute stay as given.
 */
#pragma once
// A small mill for the trip editor: depots, trucks, clients with orders and
// lines, trips and their loads, on a fresh database of every engine.
#include "../clients/ClientsFixture.h"
#include "base/SettingsStore.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"

namespace qvtest {

// The first row's fields joined by "|"; "<none>" without a row.
inline QString RowText(const QString& sql, const QVariantList& params = {}) {
    // Only the first row is read, and a NULL field reads as an empty string, so a row with an
    // empty name, the date 202612140000 and depot 2 gives "|202612140000|2".
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, params);
    if (rs.Eof()) return QStringLiteral("<none>");
    QStringList out;
    for (int i = 0; i < rs.FieldCount(); ++i) out << rs.Field(i).toString();
    return out.join(QLatin1Char('|'));
}

class PlanningTest : public ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        // A skip in the base set-up only leaves that function, so it is tested again here before
        // any insert; derived fixtures that add rows repeat the test.
        if (IsSkipped()) return;
        KorvaneFunctions::SaveSetting(QStringLiteral("Depot"), QStringLiteral("DefaultID"), QStringLiteral("1"));
        KorvaneData::ClearDepotColors();
        // Tests expect these palette numbers: 9 is blue for depot 1, 4 is dark red for depot 2.
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}, {"couleurdepot", 9}});
        insertRow("depot", {{"iddepot", 2}, {"nomdepot", "Silo Nord"}, {"couleurdepot", 4}});
        commercial(1, "Paul", "BL Paul", "ETI Paul");
        client(10, "000010", "GAEC du Lac", 1);
        // The empty address makes the client's text go straight from the name to "35000 Rennes".
        client(11, "000011", "EARL des Prés", 1, {{"adresse", ""}});
    }
    void TearDown() override {
        // This value is global and some tests set it to 4; without the reset the next test would
        // inherit it.
        KorvaneData::IDCDCSTNO = 0;
        ClientsTest::TearDown();
    }
    // Capacities are kg per compartment, separated by commas; with 4 compartments, "12500,8000"
    // shows 12,5 t, 8 t, 0 t and 0 t.
    void camion(int id, const QString& name, int nbcases, const QString& capacites, const QString& vidange = "0") {
        insertRow("camion", {{"idcamion", id}, {"nomcamion", name}, {"nbcases", nbcases}, {"capacites", capacites},
                             {"vidangeintegrale", vidange}, {"affichercamion", "1"}});
    }
    void planning(int id, int idcamion, const QString& chauffeur = "Marc", const QString& statut = "0",
                  const QString& date = "202612150730") {
        insertRow("planning", {{"idplanning", id}, {"idcamion", idcamion}, {"iddepot", 1}, {"nomchauffeur", chauffeur},
                               {"dateheureplanning", date}, {"statutplanning", statut}, {"statuttrace", "0"}, {"statutfact", "0"},
                               {"statutvidange", "0"}, {"statutenvoiplanning", "0"}});
    }
    void commande(int id, int idclient, const QString& souhait = "202612160000", const QString& commentaire = "") {
        insertRow("commande", {{"idcommande", id}, {"idclient", idclient}, {"datecommande", "202612010800"}, {"datesouhaitee", souhait},
                               {"datelimite", ""}, {"commentairecommande", commentaire}, {"statutcommande", "0"}});
    }
    // Nothing weighed: 0, as the order window stores it.
    void ligne(int id, int idcommande, int quantite, const QVariant& pesee = QVariant(), const QString& statut = "0",
               const QList<std::pair<QString, QVariant>>& extra = {}) {
        QList<std::pair<QString, QVariant>> row{{"idproduit", id},           {"idcommande", idcommande}, {"nomproduit", "VL 18"},
                                                {"quantitecommandee", quantite}, {"quantitesac", 0},       {"quantitepesee", pesee.isValid() ? pesee : 0},
                                                {"silolivraison", ""},       {"statutproduit", statut}, {"statutenvoi", ""},
                                                {"iddepot", 1}};
        // An extra value only replaces a column already in the row, as iddepot 2 replaces 1; a
        // name not listed above is silently ignored.
        for (const auto& e : extra)
            for (auto& r : row)
                if (r.first == e.first) r.second = e.second;
        insertRow("commande_produit", row);
    }
    // The line's own status is not touched, so a test that needs a loaded line at '1' passes that
    // to ligne itself.
    void charge(int id, int idplanning, int idproduit, int nocase, const QString& nett = "N") {
        insertRow("commande_planning", {{"idcommandeplanning", id}, {"idplanning", idplanning}, {"idproduit", idproduit},
                                        {"nocase", nocase}, {"nettcase", nett}, {"ordrechargement", 0}, {"ordrelivraison", 0}});
    }
    void option(const QString& name, const QString& value) {
        // Shared by all tests of the process, so ids run on from 501 and do not restart with a new
        // database.
        static int next = 500;
        insertRow("parametre", {{"idparam", ++next}, {"nomparam", name}, {"descparam", ""}, {"typeparam", "T"}, {"valeurparam", value}});
    }
    static QString text(const QString& sql, const QVariantList& params = {}) {
        return KorvaneData::GetStringValue(sql, QStringLiteral("<none>"), params);
    }
    static QString row(const QString& sql, const QVariantList& params = {}) { return RowText(sql, params); }
    static qint32 count(const QString& sql, const QVariantList& params = {}) { return KorvaneData::GetCount(sql, params); }
    // Compartment of each load, "id:nocase" in load order.
    static QStringList cases(int idplanning) {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            "SELECT idcommandeplanning, nocase FROM commande_planning WHERE idplanning = ? ORDER BY idcommandeplanning", {idplanning});
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Field(0).toString() + ":" + rs.Field(1).toString();
        return out;
    }
};

}  // namespace qvtest
