// The raw-material forecast report: which demand lands in which day column
// for periods of 1, 4 and 7 days, what is already weighed or destocked, the
// stock by cell per depot, and the document read back from its PDF.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "data/SqlRunner.h"
#include "reports/Forecast.h"
#include "stock/StockLedger.h"

#include <algorithm>

namespace forecast {

QString kg(const char* grouped) { return QString::fromUtf8(grouped).replace(' ', QChar(0x00A0)); }
const QString crlf = "\r\n";

// BLÉ (raw material 2) from Monday 14 December 2026. Trip 5 (the 16th) carries
// lines 12 (1 000 kg), 13 (500 kg) and 15 (3 000 kg, made in batch 40). Line
// 36 is ordered the 14th (1 500 kg), 37 the 15th (200 kg), 38 the 20th (300
// kg). Line 30, wished the 17th, is on trip 6 of the 30th. Line 33 (800 kg,
// the 17th) sells BLÉ as such not yet destocked, line 34 (900 kg, the 17th)
// already destocked.
class ForecastTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE planning SET dateheureplanning = '202612160800' WHERE idplanning = 5");
        mp(12, 1000);
        mp(13, 500);
        mp(15, 3000);
        insertRow("fab", {{"idfab", 40}, {"nomfab", ""}, {"dateheurefab", "202612150000"}, {"quantitefab", 3000}, {"quantitedest", 3000},
                          {"nomtechnicien", ""}, {"siloattente", ""}});
        insertRow("commande_fab", {{"idcommandefab", 40}, {"idproduit", 15}, {"idfab", 40}, {"quantite", 3000}});
        insertRow("fab_mp", {{"idfabmp", 40}, {"idfab", 40}, {"idmp", 2}, {"nocellule", ""}, {"pourcentmp", 50}, {"quantitefabmp", 2900},
                             {"quantitepesee", 2900}, {"dateheure", ""}, {"nosac", ""}});
        line(110, "202612170000", 30, 400);
        insertRow("planning", {{"idplanning", 6}, {"idcamion", 1}, {"nomchauffeur", "Paul"}, {"dateheureplanning", "202612300800"},
                               {"iddepot", 11}});
        insertRow("commande_planning", {{"idcommandeplanning", 30}, {"idplanning", 6}, {"idproduit", 30}});
        line(111, "202612140000", 36, 1500);
        line(112, "202612150000", 37, 200);
        line(113, "202612200000", 38, 300);
        line(114, "202612170000", 33, 800);
        line(114, "", 34, 900);
        insertRow("commande_mp_produit", {{"idproduit", 33}, {"nocellule", ""}, {"nomtechnicien", ""}, {"siloattente", ""}, {"dateheure", ""}});
        insertRow("commande_mp_produit", {{"idproduit", 34}, {"idstockop", 5}, {"nocellule", ""}, {"nomtechnicien", ""},
                                          {"siloattente", ""}, {"dateheure", ""}});
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    void mp(int idproduit, int kg) {
        insertRow("commande_mp", {{"idcommandemp", 100 + ++m_mp}, {"idproduit", idproduit}, {"idmp", 2}, {"pourcentmp", 50},
                                  {"quantitecommandemp", kg}});
    }
    void line(int idcommande, const char* wished, int idproduit, int kg) {
        if (KorvaneData::GetCount("SELECT COUNT(*) FROM commande WHERE idcommande = ?", {idcommande}) == 0)
            insertRow("commande", {{"idcommande", idcommande}, {"idclient", 10}, {"datesouhaitee", wished}, {"commentairecommande", ""}});
        insertRow("commande_produit", {{"idproduit", idproduit}, {"idcommande", idcommande}, {"nomproduit", "P"}, {"quantitecommandee", kg},
                                       {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", ""}, {"iddepot", 11}});
        mp(idproduit, kg);
    }
    // Cells C1 (5 000), C2 (-300), C3 (emptied) and the unnamed cell (1 200);
    // depot 11 declares C1 and C2, depot 12 nothing.
    void stock() {
        const QDateTime at(QDate(2026, 12, 1), QTime(8, 0));
        Stock::StocksChange(2, "C1", 0, 5000, "E", at);
        Stock::StocksChange(2, "C2", 0, -300, "S", at);
        Stock::StocksChange(2, "C3", 0, 100, "E", at);
        Stock::StocksChange(2, "C3", 0, -100, "S", at);
        Stock::StocksChange(2, "", 0, 1200, "E", at);
        KorvaneData::Execute("UPDATE depot SET cellules = 'C1,C2' WHERE iddepot = 11");
        insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Silo Nord"}, {"couleurdepot", 0}, {"modeledepot", ""}, {"prefixedepot", "S"},
                            {"cellules", ""}, {"idfabricant", 1}, {"typefab", ""}});
    }
    QList<QStringList> rows(QDate last, QList<qint32> mps = {2}, qint32 iddepot = 0) {
        job = std::make_unique<ClsKorvanePrint>();
        EXPECT_TRUE(Reports::LayOutPrevisionsMP(*job, "A", iddepot, mps, QDate(2026, 12, 14), last));
        m_titles.clear();
        for (const auto& c : job->tables().value(0).Columns) m_titles << c.Title;
        return job->tables().value(0).Rows;
    }
    int m_mp = 0;
    QStringList m_titles;
    std::unique_ptr<ClsKorvanePrint> job;
    qvtest::ScopedClock clock;
};

// The day columns for periods of 1, 4 and 7 days: titles, what each counts
// (the fourth: its day alone, or up to the last day), the second line of
// what is sold as such, and the total. Weighed, destocked and outside-period
// demand counts nowhere; the line on the later trip is not counted as ordered.
TEST_P(ForecastTest, DayColumnsByPeriodLength) {
    struct Case {
        QDate last;
        QStringList titles;
        QStringList row;
    };
    const QList<Case> cases{
        {QDate(2026, 12, 14), {"MP", "lun. 14/12", "", "", "", "Total", "Stocks"}, {"BLÉ", kg("1 500"), "", "", "", kg("1 500"), ""}},
        {QDate(2026, 12, 17),
         {"MP", "lun. 14/12", "mar. 15/12", "mer. 16/12", "jeu. 17/12", "Total", "Stocks"},
         {"BLÉ", kg("1 500"), "200", kg("1 500"), "0" + crlf + "800", kg("4 000"), ""}},
        {QDate(2026, 12, 20),
         {"MP", "lun. 14/12", "mar. 15/12", "mer. 16/12", "jusq. dim. 20/12", "Total", "Stocks"},
         {"BLÉ", kg("1 500"), "200", kg("1 500"), "300" + crlf + "800", kg("4 300"), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(rows(c.last), QList<QStringList>({c.row}));
        EXPECT_EQ(m_titles, c.titles);
    }
    EXPECT_EQ(job->GetVariable("TITRE"), "Prévisions conso de MP du 14/12/2026 au 20/12/2026");
    EXPECT_EQ(job->outputFileName(), "previsionsmp_2026-12-14_05h12");
}

// Stock by cell: every non-zero cell for all depots (a negative one too), the
// declared cells of a depot, and for a depot declaring none the cells no
// depot declares. A raw material without series or demand: zeros and no stock.
TEST_P(ForecastTest, StockByCellAndEmptyRows) {
    stock();
    QStringList all = Reports::StockParCellule(2, 0).split(crlf);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, QStringList({"(sans nom) : " + kg("1 200"), "C1 : " + kg("5 000"), "C2 : -300"}));
    EXPECT_EQ(Reports::StockParCellule(2, 11), "C1 : " + kg("5 000") + crlf + "C2 : -300");
    EXPECT_EQ(Reports::StockParCellule(2, 12), "(sans nom) : " + kg("1 200"));

    const QList<QStringList> r = rows(QDate(2026, 12, 17), {2, 4, 999}, 12);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].value(6), "(sans nom) : " + kg("1 200"));
    EXPECT_EQ(r[1], QStringList({"MAÏS", "0", "0", "0", "0", "0", ""}));
}

// The report's statements do not grow with the raw materials and cells:
// four more raw materials, each with demand and three cells of stock, cost no
// statement more, for all depots and for a depot declaring none.
TEST_P(ForecastTest, StatementsDoNotGrowWithTheCells) {
    stock();
    for (const qint32 depot : {0, 12}) {
        SCOPED_TRACE(depot);
        QList<qint32> mps{2};
        const auto statements = [&] {
            const qint64 before = KorvaneData::StatementCount;
            rows(QDate(2026, 12, 20), mps, depot);
            return KorvaneData::StatementCount - before;
        };
        const qint64 few = statements();
        for (int k = 0; k < 4; ++k) {
            const int idmp = 30 + k + (depot == 0 ? 0 : 10);
            insertRow("mp", {{"idmp", idmp}, {"nommp", QString("SEL %1").arg(idmp)}, {"afficher", "1"}});
            insertRow("commande_mp", {{"idcommandemp", 200 + idmp}, {"idproduit", 36}, {"idmp", idmp}, {"pourcentmp", 10},
                                      {"quantitecommandemp", 100}});
            for (const char* cell : {"C1", "D1", "D2"})
                Stock::StocksChange(idmp, cell, 0, 250, "E", QDateTime(QDate(2026, 12, 2), QTime(8, 0)));
            mps << idmp;
        }
        EXPECT_EQ(statements(), few);
        ASSERT_EQ(job->tables().value(0).Rows.size(), 5);
        EXPECT_EQ(job->tables()[0].Rows.last().value(6), depot == 0 ? "C1 : 250" + crlf + "D1 : 250" + crlf + "D2 : 250"
                                                                    : "D1 : 250" + crlf + "D2 : 250");
    }
}

// The document as shown: header, column titles and the two-line cells; an
// empty selection or a 0-day period beeps and shows nothing; an unknown raw
// material stops the report after its box.
TEST_P(ForecastTest, PdfAndRefusals) {
    stock();
    rows(QDate(2026, 12, 20), {2, 4}, 11);
    const auto pages = pdfPages(*job, "previsions");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].value(0), "- Prévisions conso de MP du 14/12/2026 au 20/12/2026 Page 1") << qvtest::joined(pages[0]).toStdString();
    const QString text = qvtest::joined(pages[0]);
    for (const char* expected : {"lun. 14/12", "jusq. dim. 20/12", "Stocks", "C1 : 5 000", "C2 : -300", "MAÏS", "4 300"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    Reports::ImprimerPrevisionsMP("A", 0, {}, QDate(2026, 12, 14), QDate(2026, 12, 20));
    Reports::ImprimerPrevisionsMP("A", 0, {2}, QDate(2026, 12, 14), QDate(2026, 12, 13));
    EXPECT_EQ(ui->beeps, 2);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    KorvaneData::Execute("UPDATE mp SET idmp = 0 WHERE idmp = 3");
    Reports::ImprimerPrevisionsMP("A", 0, {0, 2}, QDate(2026, 12, 14), QDate(2026, 12, 20));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Matière première inconnue : MINÉRAL");
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    Reports::ImprimerPrevisionsMP("A", 0, {2}, QDate(2026, 12, 14), QDate(2026, 12, 20));
    EXPECT_EQ(ui->dialogTitles.size(), 1);
}

QV_DB_TEST_SUITE(ForecastTest);

}  // namespace forecast
