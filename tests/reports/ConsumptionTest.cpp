// The raw-material consumption report: where each order line's demand lands
// (made, planned, ordered, sold as such), what the 14-day margins keep out,
// the depot, the day rows and their totals, and the 60-day cap.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "reports/Consumption.h"

#include <QRegularExpression>
#include <utility>

namespace consumption {

using qvtest::joined;

QString kg(const char* grouped) { return QString::fromUtf8(grouped).replace(' ', QChar(0x00A0)); }

// The period is 14 to 20 December 2026; BLÉ is raw material 2. Trip 5 (16th)
// carries lines 12 (1 000 kg), 13 (500 kg, depot 12, wished the 15th) and 15
// (3 000 kg, half of batch 40 whose weighed BLÉ is 2 500 kg). Line 30, wished
// the 17th, is on trip 6 of the 30th. Line 31 (700 kg, wished the 18th) is in
// pre-plannings of the 18th and the 19th. Line 32 (wished the 19th) is made
// in batches 41 (whole, 600 kg weighed) and 42 (a quarter, 2 000 kg weighed).
// Line 33 (800 kg, the 20th) sells BLÉ as such without stock operation, line
// 34 (900 kg) with one. Line 35 is of a cancelled order, line 36 (1 500 kg,
// the 17th) only ordered.
class ConsumptionTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Silo Nord"}, {"couleurdepot", 0}, {"modeledepot", ""}, {"prefixedepot", "S"},
                            {"cellules", ""}, {"idfabricant", 1}, {"typefab", ""}});
        KorvaneData::Execute("UPDATE planning SET dateheureplanning = '202612160800' WHERE idplanning = 5");
        KorvaneData::Execute("UPDATE commande_produit SET iddepot = 12 WHERE idproduit = 13");
        KorvaneData::Execute("UPDATE commande SET datesouhaitee = '202612150000' WHERE idcommande = 101");
        mp(12, 1000);
        mp(13, 500);
        mp(15, 3000);
        line(110, "202612170000", 30, 400);
        insertRow("planning", {{"idplanning", 6}, {"idcamion", 1}, {"nomchauffeur", "Paul"}, {"dateheureplanning", "202612300800"},
                               {"iddepot", 11}});
        insertRow("commande_planning", {{"idcommandeplanning", 30}, {"idplanning", 6}, {"idproduit", 30}});
        line(111, "202612180000", 31, 700);
        for (int id : {1, 2}) {
            insertRow("preplanning", {{"idpreplanning", id}, {"nompreplanning", "P"}, {"datepreplanning", id == 1 ? "20261218" : "20261219"},
                                      {"iddepot", 11}});
            insertRow("preplanning_produit", {{"idpreplanningproduit", id}, {"idpreplanning", id}, {"idproduit", 31}});
        }
        line(112, "202612190000", 32, 2000);
        batch(40, 2000, 15, 1000, 2500);
        batch(41, 1000, 32, 1000, 600);
        batch(42, 4000, 32, 1000, 2000);
        line(113, "202612200000", 33, 800);
        line(113, "", 34, 900);
        insertRow("commande_mp_produit", {{"idproduit", 33}, {"nocellule", ""}, {"nomtechnicien", ""}, {"siloattente", ""}, {"dateheure", ""}});
        insertRow("commande_mp_produit", {{"idproduit", 34}, {"idstockop", 5}, {"nocellule", ""}, {"nomtechnicien", ""},
                                          {"siloattente", ""}, {"dateheure", ""}});
        line(114, "202612170000", 35, 400);
        KorvaneData::Execute("UPDATE commande SET statutcommande = '3' WHERE idcommande = 114");
        line(115, "202612170000", 36, 1500);
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    void mp(int idproduit, int kg, int idmp = 2) {
        insertRow("commande_mp", {{"idcommandemp", 100 + ++m_mp}, {"idproduit", idproduit}, {"idmp", idmp}, {"pourcentmp", 50},
                                  {"quantitecommandemp", kg}});
    }
    // An order of client 10 (unless it exists) with one line of BLÉ.
    void line(int idcommande, const char* wished, int idproduit, int kg) {
        if (KorvaneData::GetCount("SELECT COUNT(*) FROM commande WHERE idcommande = ?", {idcommande}) == 0)
            insertRow("commande", {{"idcommande", idcommande}, {"idclient", 10}, {"datesouhaitee", wished}, {"commentairecommande", ""}});
        insertRow("commande_produit", {{"idproduit", idproduit}, {"idcommande", idcommande}, {"nomproduit", "P"}, {"quantitecommandee", kg},
                                       {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", ""}, {"iddepot", 11}});
        mp(idproduit, kg);
    }
    void batch(int idfab, int size, int idproduit, int share, int weighed) {
        insertRow("fab", {{"idfab", idfab}, {"nomfab", ""}, {"dateheurefab", "202612150000"}, {"quantitefab", size}, {"quantitedest", size},
                          {"nomtechnicien", ""}, {"siloattente", ""}});
        insertRow("commande_fab", {{"idcommandefab", idfab}, {"idproduit", idproduit}, {"idfab", idfab}, {"quantite", share}});
        insertRow("fab_mp", {{"idfabmp", idfab}, {"idfab", idfab}, {"idmp", 2}, {"nocellule", ""}, {"pourcentmp", 50},
                             {"quantitefabmp", weighed}, {"quantitepesee", weighed}, {"dateheure", ""}, {"nosac", ""}});
    }
    QList<QStringList> rows(qint32 iddepot = 0, QList<qint32> mps = {2}, QDate last = QDate(2026, 12, 20)) {
        ClsKorvanePrint job;
        EXPECT_TRUE(Reports::LayOutConsoMP(job, "A", iddepot, mps, QDate(2026, 12, 14), last));
        m_tables = job.tables();
        return job.tables().value(0).Rows;
    }
    int m_mp = 0;
    QList<PrintTable> m_tables;
    qvtest::ScopedClock clock;
};

// Every kind of demand in its column and day; the margins keep the line on a
// later trip out, and a line in two pre-plannings counts once.
TEST_P(ConsumptionTest, DayRowsAndTotal) {
    const Reports::ConsoLists l = Reports::GatherConso(2, 0, QDate(2026, 12, 14), QDate(2026, 12, 20));
    // Line 32 once per batch, each with its share of the line's weighed total.
    QList<Reports::DayEntry> made = l.made;
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.quantite < b.quantite; });
    EXPECT_EQ(made, QList<Reports::DayEntry>({{"20261219", 32, 650}, {"20261216", 15, 1250}, {"20261219", 32, 2600}}));
    EXPECT_EQ(l.orderedMp, QList<Reports::DayEntry>({{"20261220", 33, 800}}));
    EXPECT_EQ(l.destocked, QList<Reports::DayEntry>({{"20261220", 34, 900}}));
    EXPECT_EQ(rows(), QList<QStringList>({
                          {"mer. 16 déc. 26", kg("1 250"), kg("1 500"), "0", kg("1 500"), kg("2 750")},
                          {"jeu. 17 déc. 26", "0", "0", kg("1 500"), kg("1 500"), kg("1 500")},
                          {"ven. 18 déc. 26", "0", "700", "0", "700", "700"},
                          {"sam. 19 déc. 26", kg("3 250"), "0", "0", "0", kg("3 250")},
                          {"dim. 20 déc. 26", "0\r\n900", "0", "0\r\n800", "800", kg("1 700")},
                          {"TOTAL", kg("5 400"), kg("2 200"), kg("2 300"), kg("4 500"), kg("9 900")},
                      }));
    EXPECT_EQ(m_tables.value(0).Name, "BLÉ");
}

// A depot: the trip's lines of another depot add nothing and stay out of
// the ordered ones. A raw material without demand: the TOTAL row alone.
TEST_P(ConsumptionTest, DepotAndNoDemand) {
    EXPECT_EQ(rows(11).value(0), QStringList({"mer. 16 déc. 26", kg("1 250"), kg("1 000"), "0", kg("1 000"), kg("2 250")}));
    rows(0, {2, 4, 999});
    ASSERT_EQ(m_tables.size(), 2);
    EXPECT_EQ(m_tables[1].Name, "MAÏS");
    EXPECT_EQ(m_tables[1].Rows, QList<QStringList>({{"TOTAL", "0", "0", "0", "0", "0"}}));
}

// Sixty days at most; a last day before the first: the TOTAL row alone. An
// empty selection: a beep and nothing else.
TEST_P(ConsumptionTest, SixtyDaysAndEmptyPeriods) {
    line(116, "202702110000", 37, 222);
    line(117, "202702120000", 38, 111);
    const QList<QStringList> r = rows(0, {2}, QDate(2027, 3, 31));
    EXPECT_EQ(r.value(r.size() - 2).value(0), "jeu. 11 févr. 27");
    // Trip 6 of the 30th now lies in the period.
    EXPECT_EQ(r.last().value(5), kg("10 522"));
    EXPECT_EQ(rows(0, {2}, QDate(2026, 12, 13)), QList<QStringList>({{"TOTAL", "0", "0", "0", "0", "0"}}));

    Reports::ImprimerConsoMP("A", 0, {}, QDate(2026, 12, 14), QDate(2026, 12, 20));
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    Reports::ImprimerConsoMP("A", 0, {2, 3}, QDate(2026, 12, 14), QDate(2026, 12, 20));
    ASSERT_EQ(ui->dialogTitles.size(), 1);
}

// The report's statements do not grow with the trips, pre-plannings and
// order lines it reads: ten more trips and pre-plannings, each with a line
// of BLÉ and MAÏS, cost no statement more; each raw material gets its own.
TEST_P(ConsumptionTest, StatementsDoNotGrowWithTheLines) {
    const auto statements = [this] {
        const qint64 before = KorvaneData::StatementCount;
        rows(0, {2, 4});
        return KorvaneData::StatementCount - before;
    };
    const qint64 few = statements();
    for (int k = 0; k < 10; ++k) {
        line(120 + k, "202612170000", 50 + k, 100);
        mp(50 + k, 50, 4);
        insertRow("planning", {{"idplanning", 20 + k}, {"idcamion", 1}, {"nomchauffeur", "Paul"}, {"dateheureplanning", "202612170600"},
                               {"iddepot", 11}});
        insertRow("commande_planning", {{"idcommandeplanning", 50 + k}, {"idplanning", 20 + k}, {"idproduit", 50 + k}});
        line(140 + k, "202612200000", 70 + k, 10);
        insertRow("preplanning", {{"idpreplanning", 10 + k}, {"nompreplanning", "P"}, {"datepreplanning", "20261219"}, {"iddepot", 11}});
        insertRow("preplanning_produit", {{"idpreplanningproduit", 10 + k}, {"idpreplanning", 10 + k}, {"idproduit", 70 + k}});
    }
    EXPECT_EQ(statements(), few);
    ASSERT_EQ(m_tables.size(), 2);
    EXPECT_EQ(m_tables[0].Rows.value(1), QStringList({"jeu. 17 déc. 26", "0", kg("1 000"), kg("1 500"), kg("2 500"), kg("2 500")}));
    EXPECT_EQ(m_tables[0].Rows.value(3), QStringList({"sam. 19 déc. 26", kg("3 250"), "100", "0", "100", kg("3 350")}));
    EXPECT_EQ(m_tables[1].Name, "MAÏS");
    EXPECT_EQ(m_tables[1].Rows, QList<QStringList>({{"jeu. 17 déc. 26", "0", "500", "0", "500", "500"},
                                                    {"TOTAL", "0", "500", "0", "500", "500"}}));
}

// Whatever the engine's statistics, no plan of the report's statements can
// start from the raw material's or the depot's lines (ten years of them for
// the busiest): those indexes are not even among an engine's choices.
TEST_P(ConsumptionTest, PlansLeaveTheRawMaterialAndDepotIndexesOut) {
    const QString log = KorvaneFunctions::DataPath + KorvaneFunctions::AppExeName + "-sql.log";
    const QString commandLine = std::exchange(KorvaneFunctions::ProcessCommandLine, QStringLiteral("/logsql"));
    rows(11, {2, 4});
    KorvaneFunctions::ProcessCommandLine = commandLine;
    static const QRegularExpression stamp(R"(^\[[^\]]*\] \(\d+\) )");
    QStringList plans;
    for (QString line : QString::fromUtf8(qvtest::TempEnv::readFile(log)).split("\r\n", Qt::SkipEmptyParts)) {
        line.remove(stamp);
        if (!line.startsWith("SELECT") || !(line.contains(" commande_mp cmp ") || line.contains(" fab_mp "))) continue;
        // The traced values (numbers, quoted dates) back in place of the marks.
        QString sql = line;
        if (line.endsWith(']')) {
            const qsizetype open = line.lastIndexOf(" [");
            sql = line.left(open);
            for (const QString& value : line.mid(open + 2).chopped(1).split(", ")) sql.replace(sql.indexOf('?'), 1, value);
        }
        const bool sqlite = kind() == qvtest::DbKind::SQLite;
        QString plan;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq((sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql);
        for (; !rs.Eof(); rs.MoveNext()) {
            // MariaDB reading a whole index that holds every column it needs
            // (a table of three rows) starts from no raw material: its key is not a choice.
            const bool wholeIndex = kind() == qvtest::DbKind::MariaDB && rs.Field("type").toString() == "index";
            for (int i = 0; i < rs.FieldCount(); ++i)
                if (!(wholeIndex && rs.FieldName(i) == "key")) plan += KorvaneData::ValueText(rs.Field(i)) + " ";
        }
        KorvaneData::CloseRs(rs);
        plans << sql + "\n" + plan;
    }
    // Trips, pre-plannings, orders, the batches' weighed raw materials.
    ASSERT_EQ(plans.size(), 4) << qPrintable(plans.join("\n\n"));
    for (const QString& plan : plans)
        for (const char* index : {"ix_commande_mp_idmp", "ix_fab_mp_idmp", "ix_commande_produit_iddepot"})
            EXPECT_FALSE(plan.contains(index)) << index << "\n" << qPrintable(plan);
}

QV_DB_TEST_SUITE(ConsumptionTest);

}  // namespace consumption
