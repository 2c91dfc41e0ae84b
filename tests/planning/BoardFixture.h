/*
 * Gives the board tests a known database, a clock that stands still and short ways to add records.
 * After SetUp, a test calls the builders, runs a board list or action, and may flatten the
 * resulting rows to text to compare them whole. The builders insert what they are given and adjust
 * no existing record, so a test adds parents before children and keeps quantities consistent
 * itself.
 */
#pragma once
// The planning board's small mill: the trip editor's, a fixed today
// (Monday 14 December 2026, 09:41), the bag limit, and builders for batches,
// their allocations and pre-plannings.
#include "FixedClock.h"
#include "PlanningFixture.h"
#include "planning/BoardLists.h"

namespace qvtest {

class BoardTest : public PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        if (IsSkipped()) return;
        clock.set(std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 41, 27))));
        option("LimiteSacBig", "500");
    }
    // dest is the part already taken: 3000 with a dest of 1000 leaves 2000 in stock. alloue
    // doesn't change it.
    void fab(int id, int quantite, int dest, const QVariant& iddepot = 1, const QString& date = "202612100800", const QString& conforme = "1",
             const QString& nom = "VL 18") {
        insertRow("fab", {{"idfab", id}, {"nomfab", nom}, {"dateheurefab", date}, {"quantitefab", quantite}, {"quantitedest", dest},
                          {"nomtechnicien", ""}, {"siloattente", ""}, {"conforme", conforme}, {"iddepot", iddepot}, {"numof", ""},
                          {"numlot", ""}});
    }
    void alloue(int idfab, int idproduit, int quantite) {
        // Shared by all tests of the program and never restarted, so a test can't predict an
        // allocation's number.
        static int next = 0;
        insertRow("commande_fab", {{"idcommandefab", ++next}, {"idfab", idfab}, {"idproduit", idproduit}, {"quantite", quantite}});
    }
    void preplanning(int id, const QString& nom, int iddepot = 1, const QString& date = "202612150000") {
        insertRow("preplanning", {{"idpreplanning", id}, {"nompreplanning", nom}, {"datepreplanning", date}, {"iddepot", iddepot}});
    }
    void preplanifie(int id, int idpreplanning, int idproduit) {
        insertRow("preplanning_produit", {{"idpreplanningproduit", id}, {"idpreplanning", idpreplanning}, {"idproduit", idproduit}});
    }
    void bl(int id, int idclient, int idplanning, const QString& facture = "0", const QString& date = "202612140800") {
        insertRow("bl", {{"idbl", id}, {"idclient", idclient}, {"idplanning", idplanning}, {"fichierbl", ""}, {"fichiereti", ""},
                         {"dateheurebl", date}, {"facture", facture}, {"sms", "0"}});
    }
    // The number 4 is fixed, so call this once per test; it also changes the global IDCDCSTNO.
    void stno(int idclient) {
        insertRow("cdc", {{"idcdc", 4}, {"titrecdc", "STNO"}, {"vidangecamion", "0"}});
        insertRow("client_cdc", {{"idclient", idclient}, {"idcdc", 4}});
        KorvaneData::IDCDCSTNO = 4;
    }
    // Texts of the rows, "text|cell1|cell2…"; icons as "#n" after a cell when
    // it has one. The thousands separator (a no-break space) reads as a blank.
    static QStringList rows(const QList<Planning::BoardRow>& list, bool icons = false) {
        QStringList out;
        for (const Planning::BoardRow& r : list) {
            // A negative icon means none: text 1 with icon 9 gives "1#9", or just "1" without
            // icons.
            QStringList cells{r.text + (icons && r.icon >= 0 ? "#" + QString::number(r.icon) : QString())};
            for (const Planning::BoardCell& c : r.cells) cells << c.text + (icons && c.icon >= 0 ? "#" + QString::number(c.icon) : QString());
            out << cells.join('|').replace(QChar(0xA0), QLatin1Char(' '));
        }
        return out;
    }
    // A member rather than a local of SetUp, so it still exists while the test body runs.
    ScopedClock clock;
};

}  // namespace qvtest
