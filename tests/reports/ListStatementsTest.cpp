// The printed lists read what their rows need (clients, phones, raw materials
// added by weight, batches, silos, terms sheets, notes' lines) for all rows at
// once: the same list with more rows, each bringing its own of everything,
// sends no more statements. A statement per row that comes back fails here.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "MainStatusPanels.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "documents/DeliveryNoteList.h"
#include "documents/RoundSheet.h"
#include "reports/ReportLists.h"
#include "shell/CommandRegistry.h"
#include "shell/ListPrintCommands.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <functional>

namespace list_statements {

// Besides the documents' mill: a truck of 12 compartments for trip 5, terms
// sheets STNO and double sample; each added row is a client with a phone and
// both sheets, its order and line (with a raw material added by weight) on
// trip 5, the line's batch (also with one) and the client's note on the trip.
class ListStatementsTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE camion SET nbcases = 12 WHERE idcamion = 1");
        KorvaneData::Execute("UPDATE depot SET prefixedepot = 'A' WHERE iddepot = 11");
        insertRow("cdc", {{"idcdc", 8}, {"titrecdc", "Double"}, {"textecdc", ""}, {"defautcdc", "0"}, {"blligne", "0"},
                          {"doubleechantillon", "1"}});
        insertRow("cdc", {{"idcdc", 9}, {"titrecdc", "STNO"}, {"textecdc", ""}, {"defautcdc", "0"}, {"blligne", "0"}});
        KorvaneData::IDCDCSTNO = 9;
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    void TearDown() override {
        KorvaneData::IDCDCSTNO = 0;
        DocumentTest::TearDown();
    }

    void addRows(int count) {
        for (int k = 0; k < count; ++k, ++added) {
            const int n = 20 + added;
            insertRow("client", {{"idclient", n}, {"noclient", QString("0000%1").arg(n)}, {"nomclient", QString("Client %1").arg(n)},
                                 {"commune", "Vitré"}, {"idcommercial", 1}});
            insertRow("client_tel", {{"idclienttel", n}, {"idclient", n}, {"numerotel", "0612345678"}, {"desctel", "portable"}});
            for (int cdc : {8, 9}) insertRow("client_cdc", {{"idclientcdc", n * 10 + cdc}, {"idclient", n}, {"idcdc", cdc}});
            insertRow("commande", {{"idcommande", 200 + n}, {"idclient", n}, {"datesouhaitee", "202612151430"},
                                   {"commentairecommande", ""}});
            insertRow("commande_produit", {{"idproduit", 100 + n}, {"idcommande", 200 + n}, {"nomproduit", "VL 18"},
                                           {"quantitecommandee", 1000 + n}, {"quantitesac", 0}, {"quantitepesee", 0},
                                           {"silolivraison", ""}, {"iddepot", 11}});
            insertRow("commande_mp", {{"idcommandemp", 100 + n}, {"idproduit", 100 + n}, {"idmp", 3}, {"pourcentmp", 0},
                                      {"quantitecommandemp", n}});
            insertRow("fab", {{"idfab", 300 + n}, {"nomfab", "VL 18"}, {"dateheurefab", "202612141030"}, {"quantitefab", 1000},
                              {"quantitedest", 1000}, {"nomtechnicien", ""}, {"siloattente", QString("S%1").arg(n)}});
            insertRow("fab_mp", {{"idfabmp", 300 + n}, {"idfab", 300 + n}, {"idmp", 4}, {"nocellule", ""}, {"pourcentmp", 0},
                                 {"quantitefabmp", n}, {"dateheure", ""}, {"nosac", ""}});
            insertRow("commande_fab", {{"idcommandefab", 300 + n}, {"idproduit", 100 + n}, {"idfab", 300 + n}, {"quantite", 1000}});
            insertRow("commande_planning", {{"idcommandeplanning", 100 + n}, {"idplanning", 5}, {"idproduit", 100 + n}, {"nocase", n - 14}});
            insertRow("bl", {{"idbl", 100 + n}, {"idclient", n}, {"idplanning", 5}, {"fichierbl", "Standard"}, {"fichiereti", "Standard"},
                             {"dateheurebl", "202612141030"}});
        }
    }

    int added = 0;
    qvtest::ScopedClock clock;
};

struct ListCase {
    const char* name;
    std::function<bool(ClsKorvanePrint&)> layOut;
};

const KorvaneMain::ListPrintJob kLines{"A", "Produits", "SELECT idproduit, idclient, datesouhaitee, nomproduit, quantitepesee, "
                                               "quantitecommandee FROM commande_produit NATURAL LEFT JOIN commande "
                                               "ORDER BY commande.datesouhaitee, commande.idclient, idproduit;",
                              {}, {}, false};
const KorvaneMain::ListPrintJob kBatches{"A", "Fabrications", "SELECT idfab, dateheurefab, nomfab, quantitefab FROM fab ORDER BY dateheurefab, idfab;", {}, {}, false};
const KorvaneMain::ListPrintJob kNotes{"A", "Liste des bons de livraison",
                              "SELECT bl.*, client.noclient, client.nomclient, client.commune, depot.prefixedepot FROM bl "
                              "LEFT JOIN client ON bl.idclient = client.idclient "
                              "LEFT JOIN planning ON bl.idplanning = planning.idplanning "
                              "LEFT JOIN depot ON planning.iddepot = depot.iddepot ORDER BY bl.idbl DESC;",
                              {}, {}, false};

const ListCase kLists[] = {
    {"clients", [](ClsKorvanePrint& job) { return Reports::LayOutListeClients(job, "A", "*"); }},
    {"order lines", [](ClsKorvanePrint& job) { return Reports::LayOutListeProduits(job, kLines); }},
    {"batches", [](ClsKorvanePrint& job) { return Reports::LayOutListeFabrications(job, kBatches); }},
    {"round sheet", [](ClsKorvanePrint& job) { return Documents::LayOutPlanningLivraison(job, 5, "A"); }},
    {"delivery notes", [](ClsKorvanePrint& job) { return Documents::LayOutListeBL(job, kNotes); }},
};

// Statements and printed rows of each list.
QMap<QString, std::pair<qint64, qsizetype>> measure() {
    QMap<QString, std::pair<qint64, qsizetype>> out;
    for (const ListCase& list : kLists) {
        ClsKorvanePrint job;
        const qint64 before = KorvaneData::StatementCount;
        EXPECT_TRUE(list.layOut(job)) << list.name;
        qsizetype rows = 0;
        for (const PrintTable& t : job.tables()) rows += t.Rows.size();
        out.insert(list.name, {KorvaneData::StatementCount - before, rows});
    }
    return out;
}

TEST_P(ListStatementsTest, StatementsDoNotGrowWithRows) {
    addRows(2);
    const auto few = measure();
    addRows(3);
    const auto more = measure();
    for (const ListCase& list : kLists) {
        const auto [statements, rows] = few.value(list.name);
        EXPECT_EQ(more.value(list.name).first, statements) << list.name;
        // The round sheet prints every compartment whatever is loaded; the others a row more per added row.
        if (QString(list.name) != "round sheet") {
            EXPECT_EQ(more.value(list.name).second, rows + 3) << list.name;
        }
    }
    // What the added rows print, read from the lists themselves.
    ClsKorvanePrint sheet;
    ASSERT_TRUE(Documents::LayOutPlanningLivraison(sheet, 5, "A"));
    QStringList row;
    for (const QStringList& r : sheet.tables().value(0).Rows)
        if (r.value(1) == "8\r\n") row = r;
    ASSERT_EQ(row.size(), 10);
    EXPECT_EQ(row[0], "Client 22\r\n Vitré\r\n06 12 34 56 78 (portable)");
    EXPECT_EQ(row[2], QString("VL 18 + MINÉRAL (lot") + QChar(0x00A0) + "122)\r\n1022 kg");
    EXPECT_EQ(row[3], "S22");
    EXPECT_EQ(row[6], "322");
    EXPECT_EQ(row[8], "o");
    EXPECT_EQ(row[9], "o");
}

// Ten years of a period's lines: the orders come from an index alone, in the
// list's order (date, then client), with nothing left to sort (SQLite's plan).
TEST_P(ListStatementsTest, PeriodLinesComeInOrderFromAnIndex) {
    if (kind() != qvtest::DbKind::SQLite) return;
    const QString plan = qvtest::SqlitePlan(KorvaneMain::PeriodLinesStatement());
    EXPECT_TRUE(plan.contains(QRegularExpression("SEARCH commande USING COVERING INDEX \\w+ \\(datesouhaitee>\\? AND datesouhaitee<\\?\\)")))
        << qPrintable(plan);
    EXPECT_FALSE(plan.contains("TEMP B-TREE")) << qPrintable(plan);
}

// The lists that may run over years show their progress in the status bar's
// gauge, full once laid out.
TEST_P(ListStatementsTest, LongListsShowTheirProgress) {
    qvtest::MainStatusPanels status{true};
    addRows(2);
    for (const ListCase& list : kLists) {
        const QString name = list.name;
        if (name != "clients" && name != "order lines" && name != "batches") continue;
        status.panels->setPanelText("PGB", QString());
        ClsKorvanePrint job;
        ASSERT_TRUE(list.layOut(job)) << list.name;
        EXPECT_EQ(status.panels->panelText("PGB"), QString(17, '|')) << list.name;
    }
}

// Escape pressed while a long list is laid out: it stops, with nothing to
// preview or print.
TEST_P(ListStatementsTest, EscapeStopsALongList) {
    addRows(2);
    for (const ListCase& list : kLists) {
        const QString name = list.name;
        if (name != "clients" && name != "order lines" && name != "batches") continue;
        QCoreApplication::postEvent(QCoreApplication::instance(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        ClsKorvanePrint job;
        EXPECT_FALSE(list.layOut(job)) << list.name;
        ClsKorvanePrint again;
        EXPECT_TRUE(list.layOut(again)) << list.name << ": the next list runs to its end";
    }
}

QV_DB_TEST_SUITE(ListStatementsTest);

}  // namespace list_statements
