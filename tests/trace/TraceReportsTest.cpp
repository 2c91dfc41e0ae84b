// The two raw-material trace reports: the stock series of a month with the
// running "Reste" across series, and entreemp.csv against a golden file; the
// two windows offscreen for their checks, their messages and the file opened.
#include "DbFixture.h"
#include "FakeShell.h"
#include "FixedClock.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "data/SqlRunner.h"
#include "shell/StatusBar.h"
#include "trace/FrmTraceMP.h"
#include "trace/FrmTraceStocks.h"
#include "base/Status.h"
#include "trace/TraceReports.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <tuple>

namespace {

using Trace::StockLotLine;

const QString Nbsp = QString(QChar(0x00A0));

class TraceReportsTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        insertRow("commercial", {{"idcommercial", 801}, {"nomcommercial", "Durand"}});
        insertRow("mp", {{"idmp", 101}, {"nommp", "Maïs"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 102}, {"nommp", "Orge"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 103}, {"nommp", "Avoine cachée"}, {"afficher", "0"}});
    }
    void ledger() {
        const auto serie = [&](int id, const char* debut, const char* fin) {
            insertRow("stock_serie", {{"idstockserie", id}, {"idmp", 101}, {"dateheuredebut", debut}, {"dateheurefin", fin}});
        };
        serie(200, "202402010800", "202402281200");  // ended before March
        serie(201, "202402200800", "202403031700");
        serie(202, "202403031700", "202403201200");
        serie(203, "202403201200", "202403250000");  // no operation
        serie(204, "202404010000", "202404020000");  // after March
        const auto op = [&](int id, int serie, const QVariant& entree, int q, const char* letter, const char* at) {
            insertRow("stock_op", {{"idstockop", id}, {"idstockserie", serie}, {"idstockentree", entree}, {"quantiteop", q},
                                   {"nocellule", "C1"}, {"lettrechangement", letter}, {"dateheureop", at}});
        };
        op(900, 200, 299, 800, "E", "202402010800");
        op(902, 201, QVariant(), -4000, "S", "202403011000");
        op(901, 201, 301, 10000, "E", "202402200800");
        op(903, 202, 301, 6000, "R", "202403031700");
        op(904, 202, QVariant(), -1500, "S", "202403101000");
        op(905, 204, 301, 4500, "R", "202404010000");
    }
    void downstream() {
        const auto client = [&](int id, const char* nom, const char* adresse, const char* cp, const char* commune) {
            insertRow("client", {{"idclient", id}, {"noclient", QString::number(id)}, {"nomclient", nom}, {"adresse", adresse},
                                 {"codepostal", cp}, {"commune", commune}, {"idcommercial", 801}});
        };
        client(601, "GAEC DU PRÉ", "La Lande\r\nRoute de Brest", "22600", "Loudéac");
        client(602, "EARL Le Clos", "Bourg", "29000", "Quimper");
        insertRow("client_tel", {{"idclienttel", 1}, {"idclient", 601}, {"numerotel", "0296000001"}});
        insertRow("client_tel", {{"idclienttel", 2}, {"idclient", 601}, {"numerotel", "0600000002"}});
        const auto entree = [&](int id, const char* at, const char* cell, const QVariant& lot, const char* fournisseur,
                                const char* provenance, int q) {
            insertRow("stock_entree", {{"idstockentree", id}, {"idmp", 101}, {"dateheureentree", at}, {"nocellule", cell},
                                       {"nolot", lot}, {"origine", "France"}, {"fournisseur", fournisseur}, {"transporteur", "TR"},
                                       {"provenance", provenance}, {"quantitemp", q}});
        };
        entree(300, "202402150800", "C1", "L0", "Coop Nord", "Bretagne", 7000);  // February
        entree(302, "202403150900", "C2", "", "Coop Nord", "Normandie", 5000);
        entree(301, "202403020800", "C1", "L1", "Coop; Ouest", "Bretagne", 10000);
        const auto fab = [&](int id, const char* at, int q, const char* nom) {
            insertRow("fab", {{"idfab", id}, {"nomfab", nom}, {"dateheurefab", at}, {"quantitefab", q}});
        };
        const auto line = [&](int id, int idfab, int idmp, double pct, int planned, const QVariant& weighed) {
            insertRow("fab_mp", {{"idfabmp", id}, {"idfab", idfab}, {"idmp", idmp}, {"pourcentmp", pct},
                                 {"quantitefabmp", planned}, {"quantitepesee", weighed}});
        };
        fab(400, "202403010900", 3000, "Avant");  // before the first receipt
        line(1, 400, 101, 50, 1500, 1500);
        fab(401, "202403031000", 4000, "Porc croissance");
        line(2, 401, 101, 50, 2000, 2010);
        line(3, 401, 102, 50, 2000, 1990);
        fab(402, "202403041000", 2000, "Pesé à zéro");
        line(4, 402, 101, 20, 400, 0);
        fab(403, "202403051000", 0, "Aliment \"sans poids\"; 0 kg");
        line(5, 403, 101, 10, 500, QVariant());
        fab(404, "202403061000", 20000, "En stock");  // crosses the 15 000 kg received
        line(6, 404, 101, 65, 13000, 13000);
        fab(405, "202403071000", 2000, "Après");
        line(7, 405, 101, 50, 1000, 1000);
        const auto commande = [&](int id, int idclient, const char* at) {
            insertRow("commande", {{"idcommande", id}, {"idclient", idclient}, {"datecommande", at}});
        };
        commande(701, 601, "202403010800");
        commande(702, 602, "202403100900");
        commande(703, 601, "202403200800");
        commande(704, 602, "202402010800");
        const auto produit = [&](int id, int cmd, const char* nom, int q, const QVariant& pese) {
            insertRow("commande_produit", {{"idproduit", id}, {"idcommande", cmd}, {"nomproduit", nom}, {"quantitecommandee", q},
                                           {"quantitepesee", pese}});
        };
        produit(501, 701, "Porc croissance", 3000, 3000);
        produit(502, 702, "Porc croissance", 1000, 1000);
        produit(503, 702, "Truie", 800, 800);
        produit(504, 702, "Maïs", 3000, 2980);
        produit(505, 703, "Maïs", 1000, 0);  // never weighed
        produit(506, 704, "Maïs", 500, 500);
        int n = 0;
        for (const auto& [idproduit, idfab, q] : QList<std::tuple<int, int, int>>{{501, 401, 3000}, {502, 401, 1000}, {503, 403, 800}})
            insertRow("commande_fab", {{"idcommandefab", ++n}, {"idproduit", idproduit}, {"idfab", idfab}, {"quantite", q}});
        for (int p : {504, 505, 506}) {
            insertRow("commande_mp", {{"idcommandemp", p}, {"idproduit", p}, {"idmp", 101}});
            insertRow("commande_mp_produit", {{"idproduit", p}});
        }
    }
    static std::string readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(missing)");
    }
};

// Two series and a third without operations: each "Reste" sums every
// operation listed so far; the empty series repeats the remainder and the
// date; an operation without receipt shows " "; no trailing separator; the
// series that ended before the month or began after it are left out.
TEST_P(TraceReportsTest, StockLotsKeepARunningRemainder) {
    ledger();
    const QList<StockLotLine> got = Trace::TraceStocks(101, QDate(2024, 3, 1), QDate(2024, 3, 31));
    const auto op = [](const char* name, QString q, const char* entree, const char* at, int id) {
        return StockLotLine{StockLotLine::Operation, name, q.replace(' ', Nbsp), "C1", entree, at, id};
    };
    const auto reste = [](QString q, const char* at) {
        return StockLotLine{StockLotLine::Reste, "Reste", q.replace(' ', Nbsp), {}, {}, at, 0};
    };
    const StockLotLine sep{StockLotLine::Separator, " ", " ", {}, {}, {}, 0};
    const QList<StockLotLine> want = {
        op("Entrée", "10 000", "301", "20/02/24 08:00", 901), op("Sortie fab", "-4 000", " ", "01/03/24 10:00", 902),
        reste("6 000", "01/03/24 10:00"), sep,
        op("Bilan", "6 000", "301", "03/03/24 17:00", 903), op("Sortie fab", "-1 500", " ", "10/03/24 10:00", 904),
        reste("10 500", "10/03/24 10:00"), sep,
        reste("10 500", "10/03/24 10:00")};
    EXPECT_EQ(got, want);
    // One month holding only the series that began in it; none in January.
    EXPECT_EQ(Trace::TraceStocks(101, QDate(2024, 4, 1), QDate(2024, 4, 30)).size(), 2);
    EXPECT_TRUE(Trace::TraceStocks(101, QDate(2024, 1, 1), QDate(2024, 1, 31)).isEmpty());
}

// The file as a golden one built from the rules: receipts of March only; the
// batches from the first receipt on, the one weighed at 0 kg left out, a batch
// split between two lines in proportion (2010 ÷ 4000 × 3000 computed in that
// order is just under 1507.5, so 1507), a batch of 0 kg writing 0 rather
// than dividing, the batch that crosses the received total listed last; a
// supplier and a batch holding ";" quoted (the batch's quotes doubled), an
// empty lot, the address on one line; the order lines from the first receipt
// on, one never weighed.
TEST_P(TraceReportsTest, EntreeMPMatchesTheGoldenFile) {
    downstream();
    ASSERT_TRUE(Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 3, 1), QDate(2024, 3, 31)));
    EXPECT_EQ(readFile(Trace::EntreeMPFile()), readFile(QStringLiteral(QV_SOURCE_DIR "/tests/trace/golden/entreemp.csv")));
    // No receipt in the period: nothing written.
    QFile::remove(Trace::EntreeMPFile());
    EXPECT_FALSE(Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 1, 1), QDate(2024, 1, 31)));
    EXPECT_FALSE(QFile::exists(Trace::EntreeMPFile()));
}

// No order line holds the raw material: section 3 still has its title, its
// header and a total of 0.
TEST_P(TraceReportsTest, EntreeMPWithoutOrderLines) {
    downstream();
    KorvaneData::Execute("DELETE FROM commande_mp");
    ASSERT_TRUE(Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 3, 1), QDate(2024, 3, 31)));
    const QStringList lines = KorvaneFunctions::Codec::FromAnsi(QByteArray::fromStdString(readFile(Trace::EntreeMPFile()))).split("\r\n");
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(lines.size() - 5), QStringList({"Commandes de Maïs en l'état", "",
                                                        "Date commande;N° produit;Nom client;Adresse;CP;Ville;Tél;Produit livré;"
                                                        "Quantité commandée;Quantité livrée",
                                                        ";;;;;;;;0", ""}));
}

// The file's statements do not grow with the batches and clients: ten more
// batches of March using 10 kg each, each delivered to a client of its own
// with a phone, and ten batches without the raw material, cost no statement
// more, and the ten are written.
TEST_P(TraceReportsTest, EntreeMPStatementsDoNotGrowWithTheBatches) {
    downstream();
    const auto statements = [] {
        const qint64 before = KorvaneData::StatementCount;
        EXPECT_TRUE(Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 3, 1), QDate(2024, 3, 31)));
        return KorvaneData::StatementCount - before;
    };
    const qint64 few = statements();
    const qsizetype lines = QString::fromStdString(readFile(Trace::EntreeMPFile())).count("\r\n");
    for (int k = 0; k < 10; ++k) {
        insertRow("client", {{"idclient", 610 + k}, {"noclient", QString::number(610 + k)}, {"nomclient", "Client"}, {"adresse", ""},
                             {"codepostal", "35000"}, {"commune", "Rennes"}, {"idcommercial", 801}});
        insertRow("client_tel", {{"idclienttel", 10 + k}, {"idclient", 610 + k}, {"numerotel", "0600000000"}});
        insertRow("commande", {{"idcommande", 710 + k}, {"idclient", 610 + k}, {"datecommande", "202402010800"}});
        insertRow("commande_produit", {{"idproduit", 510 + k}, {"idcommande", 710 + k}, {"nomproduit", "Porc"}, {"quantitecommandee", 100},
                                       {"quantitepesee", 100}});
        for (const int idmp : {101, 102}) {
            const int idfab = 420 + 2 * k + (idmp == 102);
            insertRow("fab", {{"idfab", idfab}, {"nomfab", "Lot"}, {"dateheurefab", "202403041100"}, {"quantitefab", 100}});
            insertRow("fab_mp", {{"idfabmp", 20 + idfab}, {"idfab", idfab}, {"idmp", idmp}, {"pourcentmp", 10}, {"quantitefabmp", 10},
                                 {"quantitepesee", 10}});
            insertRow("commande_fab", {{"idcommandefab", 10 + idfab}, {"idproduit", 510 + k}, {"idfab", idfab}, {"quantite", 100}});
        }
    }
    EXPECT_EQ(statements(), few);
    EXPECT_EQ(QString::fromStdString(readFile(Trace::EntreeMPFile())).count("\r\n"), lines + 10);
}

// Batches are read a page at a time: of 4,400 batches using 1 kg each, with
// 4,100 kg received, the first 4,101 are written, each once and in date order.
TEST_P(TraceReportsTest, EntreeMPBatchesAcrossPages) {
    insertRow("client", {{"idclient", 601}, {"noclient", "601"}, {"nomclient", "GAEC"}, {"idcommercial", 801}});
    insertRow("commande", {{"idcommande", 701}, {"idclient", 601}, {"datecommande", "202402010800"}});
    insertRow("commande_produit", {{"idproduit", 501}, {"idcommande", 701}, {"nomproduit", "Porc"}, {"quantitecommandee", 1}});
    insertRow("stock_entree", {{"idstockentree", 300}, {"idmp", 101}, {"dateheureentree", "202403010000"}, {"quantitemp", 4100}});
    for (int from = 0; from < 4400; from += 200) {
        QStringList fab, fabmp, parts;
        for (int i = from; i < from + 200; ++i) {
            // Two batches a minute, in reverse order of number.
            const QString at = QDateTime(QDate(2024, 3, 2), QTime(0, 0)).addSecs(60 * (i / 2)).toString("yyyyMMddhhmm");
            const int idfab = 10000 + 2 * (i / 2) + (i % 2 ? 0 : 1);
            fab << QString("(%1, 'L%2', '%3', 1)").arg(idfab).arg(i).arg(at);
            fabmp << QString("(%1, %1, 101, 1, 1)").arg(idfab);
            parts << QString("(%1, 501, %1, 1)").arg(idfab);
        }
        KorvaneData::Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab) VALUES " + fab.join(", "));
        KorvaneData::Execute("INSERT INTO fab_mp (idfabmp, idfab, idmp, quantitefabmp, quantitepesee) VALUES " + fabmp.join(", "));
        KorvaneData::Execute("INSERT INTO commande_fab (idcommandefab, idproduit, idfab, quantite) VALUES " + parts.join(", "));
    }
    ASSERT_TRUE(Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 3, 1), QDate(2024, 3, 31)));
    QStringList names;
    for (const QString& line : KorvaneFunctions::Codec::FromAnsi(QByteArray::fromStdString(readFile(Trace::EntreeMPFile()))).split("\r\n"))
        if (line.count(';') == 10 && line.section(';', 7, 7).startsWith('L')) names << line.section(';', 7, 7);
    ASSERT_EQ(names.size(), 4101);
    for (int i = 0; i < names.size(); ++i) {
        // Within a minute, the lower batch number first.
        const int want = i % 2 ? i - 1 : i + 1;
        ASSERT_EQ(names[i], QString("L%1").arg(want)) << i;
    }

    // Escape pressed: it stops after its first page of batches and leaves no file.
    const qint64 whole = [] {
        const qint64 before = KorvaneData::StatementCount;
        Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 3, 1), QDate(2024, 3, 31));
        return KorvaneData::StatementCount - before;
    }();
    KorvaneFunctions::LongWork work;
    QCoreApplication::postEvent(QCoreApplication::instance(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    const qint64 before = KorvaneData::StatementCount;
    EXPECT_FALSE(Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 3, 1), QDate(2024, 3, 31), &work));
    EXPECT_TRUE(work.Stopped());
    EXPECT_LT(KorvaneData::StatementCount - before, whole);
    EXPECT_FALSE(QFile::exists(Trace::EntreeMPFile()));
}

// More batches in one minute than a page held: every one is written (the
// pages stopped at the first page of one minute).
TEST_P(TraceReportsTest, EntreeMPBatchesOfOneMinute) {
    insertRow("client", {{"idclient", 601}, {"noclient", "601"}, {"nomclient", "GAEC"}, {"idcommercial", 801}});
    insertRow("commande", {{"idcommande", 701}, {"idclient", 601}, {"datecommande", "202402010800"}});
    insertRow("commande_produit", {{"idproduit", 501}, {"idcommande", 701}, {"nomproduit", "Porc"}, {"quantitecommandee", 1}});
    insertRow("stock_entree", {{"idstockentree", 300}, {"idmp", 101}, {"dateheureentree", "202403010000"}, {"quantitemp", 10000}});
    constexpr int batches = 2100;
    for (int from = 0; from < batches; from += 300) {
        QStringList fab, fabmp, parts;
        for (int i = from; i < std::min(from + 300, batches); ++i) {
            fab << QString("(%1, 'L', '202403020800', 1)").arg(10000 + i);
            fabmp << QString("(%1, %1, 101, 1, 1)").arg(10000 + i);
            parts << QString("(%1, 501, %1, 1)").arg(10000 + i);
        }
        KorvaneData::Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab) VALUES " + fab.join(", "));
        KorvaneData::Execute("INSERT INTO fab_mp (idfabmp, idfab, idmp, quantitefabmp, quantitepesee) VALUES " + fabmp.join(", "));
        KorvaneData::Execute("INSERT INTO commande_fab (idcommandefab, idproduit, idfab, quantite) VALUES " + parts.join(", "));
    }
    ASSERT_TRUE(Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 3, 1), QDate(2024, 3, 31)));
    int written = 0;
    for (const QString& line : KorvaneFunctions::Codec::FromAnsi(QByteArray::fromStdString(readFile(Trace::EntreeMPFile()))).split("\r\n"))
        if (line.count(';') == 10 && line.section(';', 7, 7) == QLatin1String("L")) ++written;
    EXPECT_EQ(written, batches);
}

// What the batches section writes, case by case: a batch's lines of the raw
// material summed (two lines, one planned only), the lines of another raw
// material left out, a batch of another raw material only never written even
// with a delivery, batches of one minute in number order, batches numbered
// out of their dates' order each written with its deliveries, the batch that
// reaches the received total exactly followed by the next, the one that crosses
// it written last and nothing after it, batches before the first receipt left
// out. Each row: batch, "% inclu" and "kg inclu".
TEST_P(TraceReportsTest, EntreeMPBatchesCaseByCase) {
    struct Line {
        int idmp;
        double pct;
        int planned;
        QVariant weighed;
    };
    struct Batch {
        int idfab;
        const char* at;
        int made;
        QList<Line> lines;
    };
    struct Case {
        const char* what;
        int received;
        QList<Batch> batches;
        QStringList rows;  // idfab;pct;kg of each delivery written, in order
    };
    const QList<Case> cases = {
        {"two lines of the raw material, one planned only", 5000,
         {{410, "202403051000", 1000, {{101, 10, 100, 100}, {101, 5, 50, QVariant()}, {102, 85, 850, 850}}}},
         {"410;15;150"}},
        {"another raw material only, delivered", 5000,
         {{410, "202403051000", 1000, {{102, 100, 1000, 1000}}}, {411, "202403051100", 1000, {{101, 20, 200, 200}}}},
         {"411;20;200"}},
        {"one minute, numbers in order", 5000,
         {{412, "202403051000", 1000, {{101, 10, 100, 100}}}, {411, "202403051000", 1000, {{101, 20, 200, 200}}}},
         {"411;20;200", "412;10;100"}},
        {"numbers out of date order, a batch of another raw material among them", 5000,
         {{420, "202403051000", 1000, {{101, 10, 100, 100}}},
          {405, "202403051100", 1000, {{101, 20, 200, 200}}},
          {410, "202403051130", 1000, {{102, 100, 1000, 1000}}},
          {430, "202403051200", 1000, {{101, 10, 100, 100}}}},
         {"420;10;100", "405;20;200", "430;10;100"}},
        {"the total reached exactly, then crossed", 300,
         {{410, "202403051000", 1000, {{101, 10, 100, 100}}},
          {411, "202403051100", 1000, {{101, 20, 200, 200}}},
          {412, "202403051200", 1000, {{101, 10, 100, 100}}},
          {413, "202403051300", 1000, {{101, 10, 100, 100}}}},
         {"410;10;100", "411;20;200", "412;10;100"}},
        {"percentages of six decimals, summed", 5000,
         {{440, "202403051000", 1000, {{101, 12.344999, 123, 123}, {101, 0.000002, 1, 1}, {101, 33.333333, 333, 333}}}},
         {"440;45,68;457"}},
        {"before the first receipt", 5000,
         {{410, "202403010700", 1000, {{101, 10, 100, 100}}}, {411, "202403051100", 1000, {{101, 20, 200, 200}}}},
         {"411;20;200"}},
    };
    insertRow("client", {{"idclient", 601}, {"noclient", "601"}, {"nomclient", "GAEC"}, {"idcommercial", 801}});
    insertRow("commande", {{"idcommande", 701}, {"idclient", 601}, {"datecommande", "202402010800"}});
    insertRow("commande_produit", {{"idproduit", 501}, {"idcommande", 701}, {"nomproduit", "Porc"}, {"quantitecommandee", 1000}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : {"commande_fab", "fab_mp", "fab", "stock_entree"}) KorvaneData::Execute(QStringLiteral("DELETE FROM ") + table);
        insertRow("stock_entree", {{"idstockentree", 300}, {"idmp", 101}, {"dateheureentree", "202403010800"}, {"quantitemp", c.received}});
        int n = 0;
        for (const Batch& b : c.batches) {
            insertRow("fab", {{"idfab", b.idfab}, {"nomfab", "Lot"}, {"dateheurefab", b.at}, {"quantitefab", b.made}});
            for (const Line& l : b.lines)
                insertRow("fab_mp", {{"idfabmp", ++n}, {"idfab", b.idfab}, {"idmp", l.idmp}, {"pourcentmp", l.pct}, {"quantitefabmp", l.planned},
                                     {"quantitepesee", l.weighed}});
            insertRow("commande_fab", {{"idcommandefab", b.idfab}, {"idproduit", 501}, {"idfab", b.idfab}, {"quantite", b.made}});
        }
        ASSERT_TRUE(Trace::ExportEntreeMP(101, "Maïs", QDate(2024, 3, 1), QDate(2024, 3, 31)));
        QStringList rows;
        for (const QString& line : KorvaneFunctions::Codec::FromAnsi(QByteArray::fromStdString(readFile(Trace::EntreeMPFile()))).split("\r\n"))
            if (line.count(';') == 10 && line.section(';', 7, 7) == QLatin1String("Lot"))
                rows << line.section(';', 1, 1) + ';' + line.section(';', 9, 10);
        EXPECT_EQ(rows, c.rows);
    }
}

QV_DB_TEST_SUITE(TraceReportsTest);

// The windows offscreen, on March 2024.
class TraceReportWindowsTest : public TraceReportsTest {
protected:
    void SetUp() override {
        TraceReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN", "PGB"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        auto recorded = std::make_unique<qvtest::WaitsRecorded>(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
        waits = recorded.get();
        clock.set(std::move(recorded));
    }
    void TearDown() override {
        KorvaneMain::MainStatusBar() = savedBar;
        TraceReportsTest::TearDown();
    }
    void shot(QWidget* w, const char* name) {
        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
            EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png")));
        }
    }
    qvtest::ScopedClock clock;
    const qvtest::WaitsRecorded* waits = nullptr;
    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
};

// The month proposed, the displayed raw materials only, the checks in order
// (period, then the name), then the list with its bold "Reste" rows.
TEST_P(TraceReportWindowsTest, StocksWindow) {
    ledger();
    FrmTraceStocks w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Traçabilité des opérations de stocks");
    EXPECT_EQ(w.DtpDebut->date(), QDate(2024, 3, 1));
    EXPECT_EQ(w.DtpFin->date(), QDate(2024, 3, 31));
    QStringList names;
    for (int i = 0; i < w.CmbMP->count(); ++i) names << w.CmbMP->itemText(i);
    EXPECT_EQ(names.indexOf("Avoine cachée"), -1);
    EXPECT_EQ(w.CmbMP->currentIndex(), 0);

    w.DtpDebut->setDate(QDate(2024, 4, 1));
    w.CmbMP->setCurrentText("Inconnue");
    w.BtnOK->click();
    EXPECT_EQ(bar->panelText("MAIN"), "La date de fin est invalide.");
    w.DtpDebut->setDate(QDate(2024, 3, 1));
    w.BtnOK->click();
    EXPECT_EQ(bar->panelText("MAIN"), "Le champ 'Matière première' n'est pas renseigné.");
    EXPECT_EQ(w.LstStocks->topLevelItemCount(), 0);
    w.CmbMP->setCurrentText("Orge");
    w.BtnOK->click();
    EXPECT_EQ(bar->panelText("MAIN"), Trace::NoReceiptText);

    w.CmbMP->setCurrentText("maïs");
    w.BtnOK->click();
    ASSERT_EQ(w.LstStocks->topLevelItemCount(), 9);
    const QTreeWidgetItem* first = w.LstStocks->topLevelItem(0);
    EXPECT_EQ(first->text(0), "Entrée");
    EXPECT_EQ(first->data(0, Qt::UserRole).toString(), "Op901");
    const QTreeWidgetItem* reste = w.LstStocks->topLevelItem(6);
    EXPECT_EQ(reste->text(0), "Reste");
    EXPECT_EQ(reste->text(1), "10" + Nbsp + "500");
    EXPECT_TRUE(reste->font(1).bold());
    EXPECT_FALSE(first->font(1).bold());
    shot(&w, "FrmTraceStocks");

    // The window opened in February (its end on 29/02) and the end stepped
    // to March, which the picker holds as 29/03: still the whole of March, a
    // series begun on its last day included.
    insertRow("stock_serie", {{"idstockserie", 205}, {"idmp", 101}, {"dateheuredebut", "202403311000"}, {"dateheurefin", "202404021000"}});
    w.DtpFin->setDate(QDate(2024, 2, 29));
    w.DtpFin->setFocus();
    w.DtpFin->setCurrentSection(QDateTimeEdit::MonthSection);
    w.DtpFin->stepBy(1);
    EXPECT_EQ(w.DtpFin->text(), "mars 2024");
    w.BtnOK->click();
    EXPECT_EQ(w.LstStocks->topLevelItemCount(), 11);
}

// OK writes the file (its progress in the gauge), closes the window, says so
// and opens the file through the shell at once; a month without receipt says
// so and keeps the window open.
TEST_P(TraceReportWindowsTest, EntreeMPWindow) {
    downstream();
    qvtest::ScopedFakeShell shell;
    QPointer<FrmTraceMP> w = new FrmTraceMP;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    EXPECT_EQ(w->windowTitle(), "Traçabilité des entrées de MP");
    shot(w, "FrmTraceMP");
    w->CmbMP->setCurrentText("Maïs");
    w->DtpDebut->setDate(QDate(2024, 1, 1));
    w->DtpFin->setDate(QDate(2024, 1, 31));
    w->BtnOK->click();
    EXPECT_EQ(bar->panelText("MAIN"), Trace::NoReceiptText);
    EXPECT_TRUE(shell->opened.isEmpty());
    ASSERT_TRUE(w);
    w->DtpDebut->setDate(QDate(2024, 3, 1));
    w->DtpFin->setDate(QDate(2024, 3, 31));
    w->BtnOK->click();
    EXPECT_EQ(shell->opened, QStringList({Trace::EntreeMPFile()}));
    EXPECT_EQ(waits->waited, 0);
    EXPECT_EQ(bar->panelText("MAIN"), "Exportation terminée !");
    // The batches read showed their progress in the gauge.
    EXPECT_FALSE(bar->panelText("PGB").isEmpty());
    EXPECT_TRUE(QFile::exists(Trace::EntreeMPFile()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

QV_DB_TEST_SUITE(TraceReportWindowsTest);

}  // namespace
