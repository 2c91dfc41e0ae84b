// What a refill of the board costs, in statements, on a small mill of every
// engine: each list sends the same few statements for two orders as for ten
// (none per order, line, trip, note or batch), each tab at most ten; and the
// orders to plan read their open lines and then those lines' orders, each on
// its own: a subquery of one in the other made the server guess how many
// lines are open, and a guess of one against thousands made nested loops of
// tens of seconds on PostgreSQL.
#include "BoardFixture.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "planning/BoardLists.h"

#include <QRegularExpression>

#include <functional>

namespace {

class BoardCostTest : public qvtest::BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        camion(1, "Renault", 4, "");
        insertRow("mp", {{"idmp", 5}, {"nommp", "Lysine"}});
        stno(11);
    }
    void TearDown() override {
        KorvaneFunctions::ProcessCommandLine.clear();
        BoardTest::TearDown();
    }
    // Orders from `from` on, each with a line to make (depot 1), a transfer
    // line to depot 2 with its batch and a supplement, a line loaded on the
    // order's trip with its note to invoice, and a pre-planned line.
    void fill(int from, int to) {
        for (int k = from; k < to; ++k) {
            const int idclient = k % 2 ? 10 : 11;
            commande(100 + k, idclient, QString("2026121%1").arg(k % 10) + "0000");
            ligne(1000 + 10 * k, 100 + k, 1000 + k);
            ligne(1001 + 10 * k, 100 + k, 2000, QVariant(), "0", {{"quantitesac", 25}, {"iddepot", 2}});
            KorvaneData::Execute("UPDATE commande_produit SET iddepotdest = 2 WHERE idproduit = ?", {1001 + 10 * k});
            insertRow("commande_mp", {{"idcommandemp", 1000 + k}, {"idproduit", 1001 + 10 * k}, {"idmp", 5}, {"pourcentmp", 0},
                                      {"quantitecommandemp", 12}});
            fab(200 + k, 4000, 1000, 1, QString("2026121%1").arg(k % 10) + "0800", k % 3 ? "1" : "2");
            alloue(200 + k, 1001 + 10 * k, 2000);
            ligne(1002 + 10 * k, 100 + k, 3000, QVariant(), "1");
            planning(300 + k, 1, "Marc", "0", QString("2026121%1").arg(k % 10) + "0700");
            charge(300 + k, 300 + k, 1002 + 10 * k, 1);
            bl(400 + k, idclient, 300 + k);
            ligne(1003 + 10 * k, 100 + k, 500);
            preplanning(500 + k, QString("Tournée %1").arg(k), 1, QString("2026121%1").arg(k % 10) + "0000");
            preplanifie(500 + k, 500 + k, 1003 + 10 * k);
        }
    }
    // The statements a call sends, as the SQL trace shows them.
    static QStringList sentBy(const std::function<void()>& call) {
        KorvaneFunctions::ProcessCommandLine = QStringLiteral("/logsql");
        const QString log = KorvaneFunctions::DataPath + KorvaneFunctions::AppExeName + "-sql.log";
        const qsizetype start = qvtest::TempEnv::readFile(log).size();
        call();
        KorvaneFunctions::ProcessCommandLine.clear();
        static const QRegularExpression stamp(R"(^\[[^\]]*\] \(\d+\) )");
        QStringList sent;
        for (QString line : QString::fromUtf8(qvtest::TempEnv::readFile(log)).mid(start).split("\r\n", Qt::SkipEmptyParts))
            sent << line.remove(stamp);
        return sent;
    }
    static qint64 cost(const std::function<void()>& list) {
        const qint64 before = KorvaneData::StatementCount;
        list();
        return KorvaneData::StatementCount - before;
    }
    struct Costs {
        QList<qint64> lists;
        QList<int> rows;
    };
    static Costs costs(qint32 depot) {
        Costs c;
        const auto add = [&](const QList<Planning::BoardRow>& rows, qint64 n) {
            c.lists << n;
            c.rows << int(rows.size());
        };
        QList<Planning::BoardRow> r;
        add(r, cost([&] { r = Planning::ListerPlannings(depot); }));
        add(r, cost([&] { r = Planning::ListerFab(depot); }));
        add(r, cost([&] { r = Planning::ListerProduitFabStock(depot, 500); }));
        add(r, cost([&] { r = Planning::ListerFabStock(depot); }));
        add(r, cost([&] { r = Planning::ListerTolerance(); }));
        add(r, cost([&] { r = Planning::ListerFactures(depot); }));
        add(r, cost([&] { r = Planning::ListerProduits(depot, 500); }));
        Planning::PrePlanningsLus p;
        const qint64 panneaux = cost([&] { p = Planning::ListerPrePlannings(depot); });
        c.lists << panneaux;
        c.rows << int(p.panneaux.size());
        return c;
    }
};

TEST_P(BoardCostTest, EachListCostsTheSameForTwoOrdersAsForTen) {
    for (qint32 depot : {0, 1, 2}) {
        SCOPED_TRACE(depot);
        fill(0, 2);
        costs(depot);  // the depots' colours, read once and kept
        const Costs small = costs(depot);
        fill(2, 10);
        const Costs large = costs(depot);
        KorvaneData::Execute("DELETE FROM preplanning_produit");
        KorvaneData::Execute("DELETE FROM preplanning");
        // Children before their parents.
        for (const char* table : {"commande_planning", "bl", "planning", "commande_fab", "fab", "commande_mp", "commande_produit", "commande"})
            KorvaneData::Execute(QString("DELETE FROM ") + table);
        EXPECT_EQ(small.lists, large.lists);
        if (depot != 2) {
            EXPECT_GT(large.rows.value(0), small.rows.value(0));  // trips
        }
        EXPECT_GT(large.rows.value(6), small.rows.value(6));                   // orders to plan
        // The tabs: trips, lines to make, transfers with batches in stock,
        // tolerance, notes to invoice, orders to plan with their panels.
        EXPECT_LE(large.lists[0], 10);
        EXPECT_LE(large.lists[1], 10);
        EXPECT_LE(large.lists[2] + large.lists[3], 10);
        EXPECT_LE(large.lists[4], 10);
        EXPECT_LE(large.lists[5], 10);
        EXPECT_LE(large.lists[6] + large.lists[7], 10);
    }
}

// The orders to plan send their statements as the SQL trace shows them: the
// open lines read alone, then their orders by number; no statement reaches
// one table through a subquery on the other.
TEST_P(BoardCostTest, OrdersToPlanReadLinesThenTheirOrders) {
    fill(0, 4);
    QList<Planning::BoardRow> rows;
    const QStringList sent = sentBy([&] { rows = Planning::ListerProduits(0, 500); });
    ASSERT_EQ(sent.size(), 4) << qPrintable(sent.join('\n'));
    EXPECT_TRUE(sent[0].startsWith("SELECT cp.idcommande, cp.idproduit")) << qPrintable(sent[0]);
    EXPECT_FALSE(sent[0].contains("commande c")) << qPrintable(sent[0]);
    EXPECT_TRUE(sent[1].contains("c.idcommande IN (100,101,102,103)")) << qPrintable(sent[1]);
    for (const QString& s : sent) EXPECT_FALSE(s.contains("IN (SELECT")) << qPrintable(s);
    // Four orders, each with its two lines on no trip and in no pre-planning.
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[0].tag, "100");
    EXPECT_EQ(rows[1].text, "1000");
    EXPECT_EQ(rows[2].text, "1001");
    EXPECT_EQ(rows[2].cells[0].text, "VL 18 + Lysine [12 kg]");
    EXPECT_EQ(rows[0].cells[0].text, "[STNO] EARL des Prés");
    EXPECT_EQ(rows[3].cells[0].text, "GAEC du Lac");
}

// The lines to make in the same way: the open lines alone, then their orders
// and what the list shows of them by number. Joined to the order and
// allocation histories, PostgreSQL read both whole (hash joins) on a
// ten-year mill. The rows still come by the order's wished date, then by
// number.
TEST_P(BoardCostTest, LinesToMakeReadLinesThenTheirOrders) {
    fill(0, 4);
    KorvaneData::Execute("UPDATE commande SET datesouhaitee = '202612190000' WHERE idcommande = 100");
    QList<Planning::BoardRow> rows;
    const QStringList sent = sentBy([&] { rows = Planning::ListerFab(0); });
    ASSERT_EQ(sent.size(), 5) << qPrintable(sent.join('\n'));
    EXPECT_TRUE(sent[0].startsWith("SELECT cp.idproduit")) << qPrintable(sent[0]);
    EXPECT_FALSE(sent[0].contains("JOIN")) << qPrintable(sent[0]);
    EXPECT_TRUE(sent[1].contains("c.idcommande IN (100,101,102,103)")) << qPrintable(sent[1]);
    for (const QString& s : sent) EXPECT_FALSE(s.contains("IN (SELECT")) << qPrintable(s);
    QStringList order;
    for (const Planning::BoardRow& r : rows) order << r.text;
    EXPECT_EQ(order.join(' '), "1010 1011 1012 1013 1020 1021 1022 1023 1030 1031 1032 1033 1000 1001 1002 1003");
    ASSERT_EQ(rows.size(), 16);
    EXPECT_EQ(rows[0].cells[0].text, "GAEC du Lac, Rennes [000010]");
    EXPECT_EQ(rows[1].cells[1].text, "VL 18 + Lysine [12 kg]");
    EXPECT_EQ(rows[1].cells[3].text, "");  // its batch covers it
    EXPECT_EQ(rows[1].cells[3].icon, Planning::BoardIcon::Done);

    // A line whose order is gone (a site made before orders were kept) stops the list on its order.
    withoutKeptReferences();
    KorvaneData::Execute("DELETE FROM commande WHERE idcommande = 102");
    try {
        Planning::ListerFab(0);
        FAIL() << "no failure";
    } catch (const Planning::CommandeSupprimee& e) {
        EXPECT_EQ(e.idcommande(), 102);
    }
}

// The notes to invoice read their lines once, of every depot, and what the
// lines show by their numbers: through a subquery on the notes' lines, or
// starting from a depot's lines, MariaDB read the whole history (0.8 s on the
// board bench).
TEST_P(BoardCostTest, NotesToInvoiceReadTheirLinesThenByNumber) {
    fill(0, 3);
    for (const auto& [depot, expected] : {std::pair{0, 3}, std::pair{1, 3}, std::pair{2, 0}}) {
        SCOPED_TRACE(depot);
        QList<Planning::BoardRow> rows;
        const QStringList sent = sentBy([&] { rows = Planning::ListerFactures(depot); });
        ASSERT_EQ(sent.size(), expected ? 4 : 2) << qPrintable(sent.join('\n'));  // nothing asked of no line
        for (const QString& s : sent) {
            EXPECT_FALSE(s.contains("IN (SELECT")) << qPrintable(s);
            EXPECT_FALSE(s.contains("iddepot =")) << qPrintable(s);
        }
        if (expected) {
            EXPECT_TRUE(sent[2].contains("idproduit IN (1002,1012,1022)")) << qPrintable(sent[2]);
        }
        ASSERT_EQ(rows.size(), expected);
        for (const Planning::BoardRow& r : rows) EXPECT_EQ(r.iddepot, 1);
    }
}

// A refresh of any tab only reads: it neither writes nor locks a row, which
// would hold it up behind another workstation's save (and hold that save up).
TEST_P(BoardCostTest, RefreshOnlyReads) {
    fill(0, 3);
    const QStringList sent = sentBy([] { costs(0); });
    ASSERT_FALSE(sent.isEmpty());
    for (const QString& s : sent) {
        EXPECT_TRUE(s.startsWith("SELECT ")) << qPrintable(s);
        EXPECT_FALSE(s.contains("FOR UPDATE", Qt::CaseInsensitive) || s.contains("FOR SHARE", Qt::CaseInsensitive) ||
                     s.contains("LOCK IN SHARE", Qt::CaseInsensitive))
            << qPrintable(s);
    }
}

QV_DB_TEST_SUITE(BoardCostTest);

}  // namespace
