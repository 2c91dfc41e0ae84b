// The order statistics: the six month columns, the summary rows and total,
// the detail pages per representative with their cells, subtotals and total,
// and the batch command that prints the detail to a file.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "data/SqlRunner.h"
#include "print/Printers.h"
#include "reports/OrderStats.h"
#include "reports/Reports.h"
#include "shell/CommandRegistry.h"
#include "shell/ListPrintCommands.h"

namespace order_stats {

using qvtest::joined;

const QString crlf = "\r\n";

// "Commercial 01" has GAEC du Lac (December: line 12, 12 500 kg with a raw
// material by weight; lines 15 and 21 of VL Croissance, 3 000 and 2 000 kg;
// April 2027: 7 000 kg) and EARL Voisine (December: 500 kg); "Dupont" has
// SCEA d'Arvor (November: 12 345 kg); "Martin" has nobody.
class OrderStatsTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
        insertRow("commercial", {{"idcommercial", 2}, {"nomcommercial", "Dupont"}, {"blcommercial", "Standard"}, {"eticommercial", "Standard"}});
        insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Martin"}, {"blcommercial", "Standard"}, {"eticommercial", "Standard"}});
        insertRow("client", {{"idclient", 12}, {"noclient", "000012"}, {"nomclient", "SCEA d'Arvor"}, {"codepostal", "29000"},
                             {"commune", "Quimper"}, {"idcommercial", 2}});
        KorvaneData::Execute("UPDATE client SET codepostal = '35700', commune = 'Bréal' WHERE idclient = 11");
        insertRow("client_tel", {{"idclienttel", 1}, {"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", "portable"}});
        insertRow("client_tel", {{"idclienttel", 2}, {"idclient", 10}, {"numerotel", "0299000000"}, {"desctel", ""}});
        KorvaneData::Execute("UPDATE commande SET datesouhaitee = '202612150000' WHERE idcommande = 100");
        KorvaneData::Execute("UPDATE commande SET datesouhaitee = '202612151430' WHERE idcommande = 101");
        KorvaneData::Execute("UPDATE commande_produit SET quantitecommandee = 12500 WHERE idproduit = 12");
        order(102, 12, "202611030800", 20, "Complément", 12345);
        order(103, 10, "202612200000", 21, "VL Croissance", 2000);
        order(104, 10, "202704010000", 22, "VL Croissance", 7000);
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    void order(int id, int client, const char* wished, int line, const char* product, int kg) {
        insertRow("commande", {{"idcommande", id}, {"idclient", client}, {"datesouhaitee", wished}, {"commentairecommande", ""}});
        insertRow("commande_produit", {{"idproduit", line}, {"idcommande", id}, {"nomproduit", product}, {"quantitecommandee", kg},
                                       {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", ""}, {"iddepot", 11}});
    }
    static KorvaneMain::OrderStatsJob stats(bool detailed, QList<qint32> ids = {}, const char* last = "202704") {
        return {"A", "202610", last, ids.isEmpty(), detailed, ids, {}};
    }
    static QStringList row(const QString& a, const QString& b, const QStringList& months) { return QStringList{a, b} + months; }
    qvtest::ScopedClock clock;
};

TEST(OrderStatsTonnes, OneDecimalWithoutTrailingZeros) {
    const struct {
        qint64 kg;
        const char* text;
    } cases[] = {{12345, "12,3 t"}, {12000, "12 t"}, {12350, "12,4 t"}, {12450, "12,4 t"}, {0, "0 t"}, {-1500, "-1,5 t"}};
    for (const auto& c : cases) EXPECT_EQ(Reports::TonnesStats(c.kg), c.text) << c.kg;
}

// One row per representative who ordered, with its count of order lines and
// its tonnes by month (empty months empty); April 2027 lies past the sixth
// column and counts nowhere; the total comes last.
TEST_P(OrderStatsTest, Summary) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutStatsCommandes(job, stats(false)));
    EXPECT_EQ(job.docKey(), "StatsCommandes");
    EXPECT_EQ(job.templatePath(), "Printer\\statscommandes.dat");
    EXPECT_EQ(job.outputFileName(), "statscommandes_2026-12-14_05h12");
    QStringList columns;
    for (int k = 1; k <= 6; ++k) columns << job.GetVariable(QString("COL%1").arg(k));
    EXPECT_EQ(columns, QStringList({"oct. 2026", "nov. 2026", "déc. 2026", "janv. 2027", "févr. 2027", "mars 2027"}));
    EXPECT_EQ(job.GetVariable("COLCLIENT"), "Commercial");
    EXPECT_EQ(job.GetVariable("COLPRODUIT"), "Nb commandes");
    EXPECT_EQ(job.tables().value(0).Rows,
              QList<QStringList>({row("Commercial 01", "4", {"", "", "18 t", "", "", ""}),
                                  row("Dupont", "1", {"", "12,3 t", "", "", "", ""}),
                                  row("Total", "5", {"", "12,3 t", "18 t", "", "", ""})}));

    const auto pages = pdfPages(job, "statscommandes");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].value(0), "Stats de commandes au 14 décembre 2026 - Moulin Testard Page 1");
    EXPECT_EQ(pages[0].value(1), "Commercial Nb commandes oct. 2026 nov. 2026 déc. 2026 janv. 2027 févr. 2027 mars 2027");

    // A start after the end selects nothing: the total alone. Nobody: a beep.
    ClsKorvanePrint none;
    ASSERT_TRUE(Reports::LayOutStatsCommandes(none, stats(false, {}, "202609")));
    EXPECT_EQ(none.tables().value(0).Rows, QList<QStringList>({row("Total", "0", QStringList(6))}));
    Reports::ImprimerStatsCommandes(stats(false, {99}));
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

// Over a period of years, the summary still counts the six months alone: a
// line at the very end of the sixth month (or with a day past the month's
// last) in it, one at the first minute after it or before the first nowhere.
TEST_P(OrderStatsTest, SummaryOfAWidePeriodCountsTheSixMonthsAlone) {
    const struct {
        const char* wished;
        int kg;
    } lines[] = {{"202609302359", 100},  {"202610010000", 1000}, {"202703312359", 2000},
                 {"202703990000", 4000}, {"202704010000", 8000}, {"203512010000", 16000}};
    int id = 200;
    for (const auto& l : lines) {
        order(id, 12, l.wished, id, "Complément", l.kg);
        ++id;
    }
    // Ending with the sixth month, its dates past "31" are past the period.
    const struct {
        const char* last;
        const char* count;
        const char* total;
        const char* march;
    } periods[] = {{"202703", "3", "7", "2 t"}, {"202704", "4", "8", "6 t"}, {"203612", "4", "8", "6 t"}};
    for (const auto& p : periods) {
        ClsKorvanePrint job;
        ASSERT_TRUE(Reports::LayOutStatsCommandes(job, stats(false, {}, p.last)));
        EXPECT_EQ(job.tables().value(0).Rows,
                  QList<QStringList>({row("Commercial 01", "4", {"", "", "18 t", "", "", ""}),
                                      row("Dupont", p.count, {"1 t", "12,3 t", "", "", "", p.march}),
                                      row("Total", p.total, {"1 t", "12,3 t", "18 t", "", "", p.march})}))
            << p.last;
    }
    // A start month that is no date counts from January 2000, its lines only.
    order(id, 12, "200006150000", id, "Complément", 3000);
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutStatsCommandes(job, {"A", "2000", "203612", true, false, {}, {}}));
    EXPECT_EQ(job.tables().value(0).Rows.value(0), row("Dupont", "1", {"", "", "", "", "", "3 t"}));
}

// A page per representative who ordered, one row per client and product with
// each order's tonnes in its month ("*" for a line with a raw material by
// weight, orders of one month side by side), its subtotal at zero tonnes
// too, and the total only when the last representative has a page.
TEST_P(OrderStatsTest, Detail) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutStatsCommandes(job, stats(true, {1, 2})));
    EXPECT_EQ(job.GetVariable("COLCLIENT"), "Client");
    EXPECT_EQ(job.GetVariable("COLPRODUIT"), "Produit");
    const QString gaec = "GAEC du Lac [000010]" + crlf + "35000 Rennes" + crlf + "0612345678 0299000000";
    const QString earl = "EARL Voisine [000011]" + crlf + "35700 Bréal";
    const QList<PrintTable>& tables = job.tables();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].Rows,
              QList<QStringList>({row(earl, "Voisin", {"", "", "[0,5t]", "", "", ""}),
                                  row(gaec, "VL 18 mélange + MINÉRAL [25 kg]", {"", "", "[12,5t]*", "", "", ""}),
                                  row(gaec, "VL Croissance", {"", "", "[3t] [2t]", "", "", ""}),
                                  row("", "Sous-total", {"0 t", "0 t", "18 t", "0 t", "0 t", "0 t"})}));
    EXPECT_EQ(tables[1].Rows, QList<QStringList>({row("SCEA d'Arvor [000012]" + crlf + "29000 Quimper", "Complément",
                                                      {"", "[12,345t]", "", "", "", ""}),
                                                  row("", "Sous-total", {"0 t", "12,3 t", "0 t", "0 t", "0 t", "0 t"}),
                                                  row("", "Total", {"0 t", "12,3 t", "18 t", "0 t", "0 t", "0 t"})}));
    const auto pages = pdfPages(job, "detail");
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].value(0), "Stats de commandes au 14 décembre 2026 - Moulin Testard - Commercial 01 Page 1");
    EXPECT_EQ(pages[1].value(0), "Stats de commandes au 14 décembre 2026 - Moulin Testard - Dupont Page 2");
    EXPECT_EQ(pages[1].value(1), "Client Produit oct. 2026 nov. 2026 déc. 2026 janv. 2027 févr. 2027 mars 2027");

    // Martin, last by name, has no page: no total.
    ClsKorvanePrint all;
    ASSERT_TRUE(Reports::LayOutStatsCommandes(all, stats(true)));
    ASSERT_EQ(all.tables().size(), 2);
    EXPECT_EQ(all.tables()[1].Rows.last().value(1), "Sous-total");
    // One representative: its name in the file, a subtotal and no total.
    ClsKorvanePrint one;
    ASSERT_TRUE(Reports::LayOutStatsCommandes(one, stats(true, {2})));
    EXPECT_EQ(one.outputFileName(), "statscommandes_Dupont_2026-12-14_05h12");
    EXPECT_EQ(one.tables().value(0).Rows.last().value(1), "Sous-total");
    // Nobody ordered: no page, so nothing to show.
    ClsKorvanePrint empty;
    ASSERT_TRUE(Reports::LayOutStatsCommandes(empty, stats(true, {3})));
    EXPECT_EQ(empty.sheetCount(), 0);
}

// Statements do not grow with the clients read: five more clients of
// "Commercial 01", with phones, orders outside the period and lines in it,
// cost no statement more in either layout.
TEST_P(OrderStatsTest, StatementsDoNotGrowWithTheClients) {
    const struct {
        bool detailed;
        bool linesInPeriod;
    } cases[] = {{false, true}, {true, true}};
    int next = 0;
    for (const auto& c : cases) {
        const auto statements = [&] {
            ClsKorvanePrint job;
            const qint64 before = KorvaneData::StatementCount;
            EXPECT_TRUE(Reports::LayOutStatsCommandes(job, stats(c.detailed)));
            return KorvaneData::StatementCount - before;
        };
        const qint64 few = statements();
        for (int k = 0; k < 5; ++k, ++next) {
            insertRow("client", {{"idclient", 30 + next}, {"noclient", QString("0000%1").arg(30 + next)}, {"nomclient", "Client"},
                                 {"codepostal", "35000"}, {"commune", "Rennes"}, {"idcommercial", 1}});
            insertRow("client_tel", {{"idclienttel", 30 + next}, {"idclient", 30 + next}, {"numerotel", "0600000000"}, {"desctel", ""}});
            order(130 + next, 30 + next, "202201010000", 130 + next, "VL Croissance", 1000);
            if (c.linesInPeriod) order(160 + next, 30 + next, "202612010000", 160 + next, "VL Croissance", 1000);
        }
        EXPECT_EQ(statements(), few) << (c.detailed ? "detail" : "summary");
    }
}

// "imprimerstatscommandes 1,2 file": the detail of the six months ending now,
// printed; on the PDF printer it lands in the file named.
TEST_P(OrderStatsTest, BatchCommandPrintsToTheFile) {
    printers->names << Print::PdfPrinterName;
    printers->currentName = Print::PdfPrinterName;
    Reports::InstallReports();
    const QString file = env.root() + "stats.pdf";
    KorvaneMain::PrintStatsCommandes("imprimerstatscommandes 1,2 " + file);
    for (const char* name : {"ImprimerListeClients", "ImprimerListeContrats", "ImprimerListeFabrications", "ImprimerListeProduits",
                             "ImprimerListeFormules", "ImprimerStatsCommandes", "ImprimerStocks"})
        KorvaneMain::CommandRegistry::remove(name);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    const QString text = qvtest::runPoppler("pdftotext", {"-layout", file, "-"});
    for (const char* expected : {"juil. 2026", "déc. 2026", "[12,5t]*", "[3t] [2t]", "[12,345t]", "Total"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("janv. 2027")) << text.toStdString();
}

QV_DB_TEST_SUITE(OrderStatsTest);

}  // namespace order_stats
