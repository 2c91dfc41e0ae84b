// The contract statistics: the months a contract is active in and its share
// of each, the mean price of a month and the message for a price that is no
// number, the deliveries by month, the remaining quantity, and the tables,
// subtotals and total per representative, read back from the PDF.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "data/SqlRunner.h"
#include "reports/ContractStats.h"

namespace contract_stats {

using qvtest::joined;

const QString crlf = "\r\n";

// GAEC du Lac (Commercial 01): contract 41 of VL 18, 15 January to 14 April,
// 3 000 kg at "185 net" (deliveries: 600 kg in February, 50 kg in May and
// 100 kg before the period); 42 of VL 18, January to March, 3 000 kg at
// "190.5" (200 kg delivered in July); 43 of VL Croissance, 1 to 10 March
// (no month); 44 of VL Croissance, February to April, 2 000 kg at "très
// cher". SCEA d'Arvor (Dupont): 45 of VL 18, February to June, 5 000 kg at 200.
class ContractStatsTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
        insertRow("commercial", {{"idcommercial", 2}, {"nomcommercial", "Dupont"}, {"blcommercial", "Standard"}, {"eticommercial", "Standard"}});
        insertRow("client", {{"idclient", 12}, {"noclient", "000012"}, {"nomclient", "SCEA d'Arvor"}, {"codepostal", "29000"},
                             {"commune", "Quimper"}, {"idcommercial", 2}});
        contract(41, 10, 20, "20260115", "20260414", 3000, "185 net", 1000);
        contract(42, 10, 20, "20260101", "20260331", 3000, "190.5", 500);
        contract(43, 10, 21, "20260301", "20260310", 1000, "150", 1000);
        contract(44, 10, 21, "20260201", "20260430", 2000, "très cher", 2000);
        contract(45, 12, 20, "20260201", "20260630", 5000, "200", 100);
        int id = 10;
        for (const auto& [c, kg, when] : std::vector<std::tuple<int, int, const char*>>{
                 {41, 600, "202602101000"}, {41, 100, "202512310000"}, {41, 50, "202605020000"}, {42, 200, "202607010000"}})
            insertRow("contrat_op", {{"idopcontrat", ++id}, {"idcontrat", c}, {"idproduit", 0}, {"quantiteop", kg}, {"dateheureop", when}});
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    void contract(int id, int client, int formula, const char* from, const char* to, int kg, const char* price, int left) {
        insertRow("contrat_client", {{"idcontrat", id}, {"nocontrat", ""}, {"idclient", client}, {"idformule", formula},
                                     {"quantitecontrat", kg}, {"quantiterestante", left}, {"prixcontrat", price}, {"tonnage", 0},
                                     {"datecontrat", ""}, {"datedebut", from}, {"datefin", to}, {"commentairecontrat", ""}});
    }
    static QStringList row(const QString& client, const QString& formula, const QStringList& months, const QString& total) {
        return QStringList{client, formula} + months + QStringList{total};
    }
    int priceMessages() {
        int n = 0;
        for (const auto& box : ui->boxes) {
            EXPECT_EQ(box.text, "Prix invalide : trèscher pour le contrat n°44");
            EXPECT_EQ(box.icon, KorvaneFunctions::MsgIcon::Exclamation);
            ++n;
        }
        return n;
    }
    qvtest::ScopedClock clock;
};

// Per formula, not grouped: one table named after the first representative,
// each month's planned tonnes, mean price and deliveries, the totals and
// what remains; the contract of no month counts nothing; the price that is
// no number warns once per active month and leaves the month without price.
TEST_P(ContractStatsTest, PerFormula) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutStatsContrats(job, {"A", "202601", "202606", true, 1, false, {}}));
    EXPECT_EQ(job.docKey(), "StatsContrats");
    EXPECT_EQ(job.outputFileName(), "statscontrats_2026-12-14_05h12");
    EXPECT_EQ(job.orientation(), 2);
    EXPECT_EQ(priceMessages(), 3);
    ASSERT_EQ(job.tables().size(), 1);
    const PrintTable& t = job.tables()[0];
    EXPECT_EQ(t.Name, "Commercial 01");
    QStringList titles;
    for (const auto& c : t.Columns) titles << c.Title;
    EXPECT_EQ(titles, QStringList({"Client", "Formule", "janv. 2026", "févr. 2026", "mars 2026", "avr. 2026", "mai 2026", "juin 2026",
                                   "Total"}));
    const QString none = crlf + crlf + crlf;
    EXPECT_EQ(t.Rows, QList<QStringList>({
                          row("", "VL 18",
                              {"2 t" + crlf + "187,75 €/t" + crlf + crlf, "3 t" + crlf + "191,83 €/t" + crlf + crlf + "0,6 t",
                               "3 t" + crlf + "191,83 €/t" + crlf + crlf, "2 t" + crlf + "192,5 €/t" + crlf + crlf,
                               "1 t" + crlf + "200 €/t" + crlf + crlf + "0,05 t", "1 t" + crlf + "200 €/t" + crlf + crlf},
                              "12 t" + crlf + crlf + "0,65 t" + crlf + "reste 1,6 t"),
                          row("", "VL Croissance",
                              {none, "0,667 t" + none, "0,667 t" + none, "0,667 t" + none, none, none},
                              "2,001 t" + crlf + crlf + crlf + "reste 2 t"),
                          row("", "Sous-total", {"2 t", "3,7 t", "3,7 t", "2,7 t", "1 t", "1 t"}, ""),
                      }));
}

// Per client and formula, grouped: a page and a table per representative,
// the contract lines under each formula, subtotals, and the total after the
// last one; a single representative names the file and has no total; none: a beep.
TEST_P(ContractStatsTest, PerClientGrouped) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutStatsContrats(job, {"A", "202601", "202606", true, 2, true, {}}));
    EXPECT_EQ(priceMessages(), 3);
    const QList<PrintTable>& tables = job.tables();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].Name, "Commercial 01");
    EXPECT_EQ(tables[1].Name, "Dupont");
    const QString gaec = "GAEC du Lac [000010]" + crlf + "35000 Rennes";
    EXPECT_EQ(tables[0].Rows,
              QList<QStringList>({
                  row(gaec, "VL 18" + crlf + "3t janv. 26 à mars 26 pour 190.5 €/t" + crlf + "3t janv. 26 à avr. 26 pour 185 net €/t",
                      {"2 t" + crlf + crlf, "2 t" + crlf + "0,6 t" + crlf, "2 t" + crlf + crlf, "1 t" + crlf + crlf,
                       crlf + "0,05 t" + crlf, crlf + crlf},
                      "7 t" + crlf + "0,65 t" + crlf + "reste 1,5 t"),
                  row(gaec, "VL Croissance" + crlf + "2t févr. 26 à avr. 26 pour très cher €/t" + crlf + "1t mars 26 à mars 26 pour 150 €/t",
                      {crlf + crlf, "0,667 t" + crlf + crlf, "0,667 t" + crlf + crlf, "0,667 t" + crlf + crlf, crlf + crlf, crlf + crlf},
                      "2,001 t" + crlf + crlf + "reste 2 t"),
                  row("", "Sous-total", {"2 t", "2,7 t", "2,7 t", "1,7 t", "0 t", "0 t"}, ""),
              }));
    EXPECT_EQ(tables[1].Rows.value(1), row("", "Sous-total", {"0 t", "1 t", "1 t", "1 t", "1 t", "1 t"}, ""));
    EXPECT_EQ(tables[1].Rows.value(2), row("", "Total", {"2 t", "3,7 t", "3,7 t", "2,7 t", "1 t", "1 t"}, ""));

    const auto pages = pdfPages(job, "statscontrats");
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].value(0), "Stats de contrats au 14 décembre 2026 - Moulin Testard - Commercial 01 Page 1");
    EXPECT_EQ(pages[0].value(1), "Client Formule janv. 2026 févr. 2026 mars 2026 avr. 2026 mai 2026 juin 2026 Total");
    EXPECT_EQ(pages[1].value(0), "Stats de contrats au 14 décembre 2026 - Moulin Testard - Dupont Page 2");
    // Blanks in the narrow centred cells come out of the PDF as they please.
    EXPECT_TRUE(QString(joined(pages[1])).remove(' ').contains("Total2t3,7t3,7t2,7t1t1t")) << joined(pages[1]).toStdString();

    ClsKorvanePrint one;
    ASSERT_TRUE(Reports::LayOutStatsContrats(one, {"A", "202601", "202606", false, 2, true, {2}}));
    EXPECT_EQ(one.outputFileName(), "statscontrats_Dupont_2026-12-14_05h12");
    EXPECT_EQ(one.tables().value(0).Rows.last().value(1), "Sous-total");
    Reports::ImprimerStatsContrats({"A", "202601", "202606", false, 2, true, {99}});
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

// Statements do not grow with the clients and contracts read: four more
// clients of "Commercial 01", each with a contract delivered twice, cost no
// statement more, per formula or per client, grouped or not.
TEST_P(ContractStatsTest, StatementsDoNotGrowWithTheContracts) {
    const struct {
        int kind;
        bool grouped;
    } cases[] = {{1, false}, {2, true}, {2, false}};
    int next = 0;
    for (const auto& c : cases) {
        const auto statements = [&] {
            ClsKorvanePrint job;
            const qint64 before = KorvaneData::StatementCount;
            EXPECT_TRUE(Reports::LayOutStatsContrats(job, {"A", "202601", "202606", true, c.kind, c.grouped, {}}));
            return KorvaneData::StatementCount - before;
        };
        const qint64 few = statements();
        for (int k = 0; k < 4; ++k, ++next) {
            insertRow("client", {{"idclient", 30 + next}, {"noclient", QString("0000%1").arg(30 + next)}, {"nomclient", "Client"},
                                 {"codepostal", "35000"}, {"commune", "Rennes"}, {"idcommercial", 1}});
            contract(60 + next, 30 + next, 20, "20260201", "20260430", 3000, "200", 1000);
            for (int d = 0; d < 2; ++d)
                insertRow("contrat_op", {{"idopcontrat", 100 + 2 * next + d}, {"idcontrat", 60 + next}, {"idproduit", 0},
                                         {"quantiteop", 100}, {"dateheureop", "202603010000"}});
        }
        EXPECT_EQ(statements(), few) << c.kind << c.grouped;
    }
    ui->boxes.clear();
}

QV_DB_TEST_SUITE(ContractStatsTest);

}  // namespace contract_stats
