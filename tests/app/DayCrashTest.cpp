// A day's work at the mill killed (SIGKILL) at random points: receipts, the
// weighing journal stored and analysed, loads, delivery notes and the trips'
// archiving, run by a child process (CrashChild.h) until it is killed. After
// each kill every save is whole or absent, or left in a state the next run
// completes; checked as SQL on the database the child left. On a fresh
// MariaDB site and on a site brought up from version 250; that site is also
// brought up by the program itself, started as a scheduled job, then worked on.
#include "CrashChild.h"
#include "DbFixture.h"
#include "LegacySchema.h"
#include "ProgramRun.h"
#include "RowsOf.h"
#include "StockWhole.h"
#include "app/Wiring.h"
#include "base/ErrorHandler.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/SplashLoadData.h"
#include "data/Upgrade.h"
#include "data/UpgradeSteps.h"
#include "exchanges/InvoicingExports.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchRecord.h"
#include "planning/TripActions.h"
#include "stock/MPEntree.h"
#include "stock/StockLedger.h"
#include "terminal/WeighingJournal.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

constexpr qint32 IdMP = 1;
// A raw material with no stock series yet: its first operation makes one.
constexpr qint32 IdMPSansSerie = 7;
constexpr qint32 Depot = 11;
constexpr qint32 IdClient = 2;
constexpr qint32 IdCommercial = 1;
constexpr qint32 IdCamion = 1;

// A terminal journal record, as the weighing terminal writes it.
QString journalRecord(qint32 n, qint32 lot, qint32 idmp, qint32 prevu, qint32 pese) {
    return QString::asprintf("%06d\t%d\t16/12/2026\t09:41\t%02d\t%02d\t%d\t%05d.000\t%05d.000\t0\r\n", n, 900 + lot, lot % 50, idmp, lot,
                             prevu, pese);
}

qint32 insert(const QString& sql, const QVariantList& params) {
    Execute(sql, params);
    return KorvaneData::GetLastInsertID();
}

// The terminal's journal transferred: a record per batch line made since
// firstFab (numbered by the line), from the first one not stored yet; a kill
// while storing leaves the rest to the next transfer.
void transferJournal(qint32 firstFab) {
    QString journal;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        "SELECT idfabmp, idfab, idmp, quantitefabmp FROM fab_mp WHERE idfab > ? AND idfabmp > ? ORDER BY idfabmp",
        {firstFab, KorvaneData::GetBaseOption("NoDernierePesee", "0").toInt()});
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idfabmp = rs.Field("idfabmp").toInt(), prevu = rs.Field("quantitefabmp").toInt();
        journal += journalRecord(idfabmp, rs.Field("idfab").toInt(), rs.Field("idmp").toInt(), prevu,
                                 idfabmp % 2 ? prevu + 3 : prevu - 2);
    }
    KorvaneData::CloseRs(rs);
    Terminal::TraitementPesees(journal);
}

// One turn of the day: an order line of two raw materials is taken (the
// set-up of the turn, in one transaction, weighed at its loading), then its batch is made, the raw
// material received, the batch's weighings come from the terminal and are
// analysed, the batch is confirmed "OK + stock", the line is loaded on a
// trip, its client's delivery note is made and the trip archived. Each step
// after the set-up is the program's own save. Gives the note.
qint32 dayTurn(qint32 turn, qint32 firstFab) {
    const QDateTime now(QDate(2026, 12, 16), QTime(9, 41));
    qint32 idproduit = 0, idplanning = 0;
    {
        KorvaneData::Transaction t;
        const qint32 idcommande = insert("INSERT INTO commande (idclient, datecommande, datesouhaitee, datelimite, commentairecommande, "
                                         "statutcommande) VALUES (?, '202612160800', '202612170000', '', '', '0')",
                                         {IdClient});
        idproduit = insert("INSERT INTO commande_produit (idcommande, nomproduit, quantitecommandee, quantitesac, quantitepesee, "
                           "silolivraison, statutproduit, statutenvoi, iddepot, prixproduit) VALUES (?, 'VL 18', 1000, 0, 1000, '', '0', '', ?, 185)",
                           {idcommande, Depot});
        for (const auto& [idmp, q] : {std::pair{IdMP, 600}, std::pair{IdMPSansSerie, 400}})
            Execute("INSERT INTO commande_mp (idproduit, idmp, pourcentmp, quantitecommandemp) VALUES (?, ?, ?, ?)",
                    {idproduit, idmp, q / 10, q});
        idplanning = insert("INSERT INTO planning (idcamion, iddepot, nomchauffeur, dateheureplanning, statutplanning, statuttrace, "
                            "statutfact, statutvidange, statutenvoiplanning) VALUES (?, ?, 'Marc', '202612161400', '0', '0', '0', '0', '0')",
                            {IdCamion, Depot});
        t.Commit();
    }
    const qint32 idfab = Manufacturing::EnregistrerFabrication(*Manufacturing::LireLigneReference(idproduit), {idproduit},
                                                              Manufacturing::QuantiteProposee({idproduit}), 1000, 0, now);

    Stock::EntreeMP e;
    e.iddepot = Depot;
    e.nocellule = QStringLiteral("1");
    e.marchandiseTag = QStringLiteral("0");
    e.dateheure = now;
    e.peremption = QDate(2027, 6, 30);
    e.nolot = QStringLiteral("J%1").arg(turn);
    Stock::AjouterEntree(e, IdMP, 1000, Stock::StocksSerieID(IdMP), {});

    transferJournal(firstFab);
    Terminal::AnalysePesees();
    std::optional<Manufacturing::FabChargee> fab = Manufacturing::ChargerFab(idfab);
    if (fab) Manufacturing::EnregistrerFab(fab->fab, false, fab->verrouillee, false, true);

    Planning::AjouterCharge(idplanning, idproduit, 1, Planning::DecisionCharge(idplanning, idproduit));
    Planning::CreerBL(IdClient, idplanning, now, Planning::LireLignesClient(IdClient, idplanning).decided);
    Planning::ConfirmerTraceFact(idplanning);
    Planning::Archiver(idplanning, false, Planning::DecisionFinalisation(idplanning));
    return GetCount("SELECT COALESCE(MAX(idbl), 0) FROM bl WHERE idplanning = ?", {idplanning});
}

// The child: turns of the day, one after the other, until killed.
TEST(DISABLED_DayCrashChild, WorksUntilKilled) {
    const QString database = qEnvironmentVariable("QV_CRASH_DB");
    ASSERT_FALSE(database.isEmpty());
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    App::app::Wire();
    qvtest::UseTestDatabase(qvtest::DbKind::MariaDB, database);
    KorvaneData::Connect();
    ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
    std::printf("working\n");
    std::fflush(stdout);
    const qint32 firstFab = qEnvironmentVariableIntValue("QV_CRASH_FAB");
    for (qint32 turn = 1; turn < 1000000; ++turn) dayTurn(turn, firstFab);
}

class DayCrashTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        App::app::Wire();
    }

    // The test's database made a site at version 250, then brought up to
    // this program's version (the site's script empty).
    void upgradeFrom250() {
        ASSERT_TRUE(qvtest::MakeLegacyDatabase());
        qvtest::TempEnv::writeFile(env.home() + KorvaneData::upgrade::ScriptFileName, QByteArray());
        KorvaneData::UpgradeSchema();
        ASSERT_EQ(KorvaneData::GetBaseOption("Version", ""), "290");
    }

    // The references of the day's work, and where the day starts.
    void prepareDay() {
        if (GetCount("SELECT COUNT(*) FROM mp WHERE idmp = ?", {IdMP}) == 0) insertRow("mp", {{"idmp", IdMP}, {"nommp", "BLÉ"}});
        if (GetCount("SELECT COUNT(*) FROM mp WHERE idmp = ?", {IdMPSansSerie}) == 0)
            insertRow("mp", {{"idmp", IdMPSansSerie}, {"nommp", "ORGE"}});
        ASSERT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie WHERE idmp = ?", {IdMPSansSerie}), 0);
        for (const qint32 idmp : {IdMP, IdMPSansSerie})
            if (GetCount("SELECT COUNT(*) FROM stock_depot WHERE idmp = ? AND iddepot = ?", {idmp, Depot}) == 0)
                insertRow("stock_depot", {{"idmp", idmp}, {"iddepot", Depot}});
        if (GetCount("SELECT COUNT(*) FROM commercial WHERE idcommercial = ?", {IdCommercial}) == 0)
            insertRow("commercial", {{"idcommercial", IdCommercial}, {"nomcommercial", "Paul"}});
        Execute("UPDATE commercial SET blcommercial = 'BL Paul', eticommercial = 'ETI Paul' WHERE idcommercial = ?", {IdCommercial});
        if (GetCount("SELECT COUNT(*) FROM client WHERE idclient = ?", {IdClient}) == 0)
            insertRow("client", {{"idclient", IdClient}, {"noclient", "C2"}, {"nomclient", "DUPONT"}});
        Execute("UPDATE client SET idcommercial = ? WHERE idclient = ?", {IdCommercial, IdClient});
        if (GetCount("SELECT COUNT(*) FROM camion WHERE idcamion = ?", {IdCamion}) == 0)
            insertRow("camion", {{"idcamion", IdCamion}, {"nomcamion", "Renault"}});
        Execute("UPDATE camion SET nbcases = 2, capacites = '12000,12000' WHERE idcamion = ?", {IdCamion});
        // An older program's cached total is not always its ledger's.
        Stock::StocksRecalcComplet(IdMP);
        before = {GetCount("SELECT COALESCE(MAX(idstockentree), 0) FROM stock_entree"), GetCount("SELECT COALESCE(MAX(idfab), 0) FROM fab"),
                  GetCount("SELECT COALESCE(MAX(idproduit), 0) FROM commande_produit"),
                  GetCount("SELECT COALESCE(MAX(idplanning), 0) FROM planning"), GetCount("SELECT COALESCE(MAX(idstockop), 0) FROM stock_op")};
        // The terminal's records are numbered by batch line.
        counterBefore = GetCount("SELECT COALESCE(MAX(idfabmp), 0) FROM fab_mp");
        ASSERT_TRUE(KorvaneData::SetBaseOption("NoDernierePesee", QString::number(counterBefore)));
        ASSERT_TRUE(KorvaneData::SetBaseOption("AutoStock", "1"));
    }

    // What the day left, checked save by save.
    void expectWhole() {
        qvtest::ExpectWholeReceipts(before.entree);
        // The journal: the counter follows the stored records.
        EXPECT_EQ(GetCount("SELECT COALESCE(MAX(intpesee), ?) FROM pesee_melangeuse", {counterBefore}),
                  KorvaneData::GetBaseOption("NoDernierePesee", "0").toInt());
        // Recorded lots: each weighed line debited at its weighed quantity, no
        // other line debited, as many recorded records as weighed lines.
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_mp f WHERE f.idfab > ? AND f.typepesee = '2' AND NOT EXISTS "
                           "(SELECT 1 FROM stock_op o WHERE o.idstockop = f.idstockop AND o.quantiteop = -f.quantitepesee "
                           "AND o.lettrechangement = 'S')",
                           {before.fab}),
                  0)
            << "weighed batch lines not taken out of stock";
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_mp WHERE idfab > ? AND typepesee <> '2' AND idstockop IS NOT NULL", {before.fab}), 0)
            << "batch lines taken out of stock before their weighing";
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE nolot > ? AND statut = '2'", {before.fab}),
                  GetCount("SELECT COUNT(*) FROM fab_mp WHERE idfab > ? AND typepesee = '2'", {before.fab}))
            << "recorded weighings and weighed lines differ";
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op o WHERE o.idstockop > ? AND o.lettrechangement = 'S' "
                           "AND NOT EXISTS (SELECT 1 FROM fab_mp f WHERE f.idstockop = o.idstockop)",
                           {before.op}),
                  0)
            << "stock taken out for no batch line";
        qvtest::ExpectTotalsOfLedger(IdMP);
        qvtest::ExpectTotalsOfLedger(IdMPSansSerie);
        // One note per client and trip; each line's status what its loads, its
        // trip and its client's note make it.
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM (SELECT idclient, idplanning FROM bl WHERE idplanning > ? GROUP BY idclient, idplanning "
                           "HAVING COUNT(*) > 1) d",
                           {before.planning}),
                  0)
            << "two notes for one client on one trip";
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit cp JOIN commande c ON c.idcommande = cp.idcommande WHERE cp.idproduit > ? "
                           "AND cp.statutproduit <> CASE "
                           "WHEN NOT EXISTS (SELECT 1 FROM commande_planning x WHERE x.idproduit = cp.idproduit) THEN '0' "
                           "WHEN EXISTS (SELECT 1 FROM commande_planning x JOIN planning p ON p.idplanning = x.idplanning "
                           "WHERE x.idproduit = cp.idproduit AND p.statutplanning = '2') THEN '3' "
                           "WHEN EXISTS (SELECT 1 FROM commande_planning x JOIN bl b ON b.idplanning = x.idplanning "
                           "AND b.idclient = c.idclient WHERE x.idproduit = cp.idproduit) THEN '2' ELSE '1' END",
                           {before.produit}),
                  0)
            << "order lines whose status is not that of their loads, notes and trips";
    }

    // Kills the child `kills` times (QV_CRASH_KILLS when set) at random
    // points of its work, checking what each kill left.
    void killAtRandom() {
        const int kills = qEnvironmentVariableIsSet("QV_CRASH_KILLS") ? qEnvironmentVariableIntValue("QV_CRASH_KILLS") : 30;
        QRandomGenerator random(68);
        expectWhole();
        for (int kill = 0; kill < kills && !HasFailure(); ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill + 1));
            qvtest::CrashChild child("DISABLED_DayCrashChild.*", {{"QV_CRASH_DB", databaseName}, {"QV_CRASH_FAB", QString::number(before.fab)}});
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(child.waitForLine("working", 30000)) << "the child never began\n" << child.output().toStdString();
            QThread::usleep(random.bounded(5000, 700000));
            ASSERT_TRUE(child.running()) << "the child stopped before it was killed:\n" << child.output().toStdString();
            child.kill();
            expectWhole();
        }
        // The kills cut into every kind of save.
        EXPECT_GT(GetCount("SELECT COUNT(*) FROM stock_entree WHERE idstockentree > ?", {before.entree}), 0);
        EXPECT_GT(GetCount("SELECT COUNT(*) FROM fab_mp WHERE idfab > ? AND typepesee = '2'", {before.fab}), 0);
        EXPECT_GT(GetCount("SELECT COUNT(*) FROM bl WHERE idplanning > ?", {before.planning}), 0);
        EXPECT_GT(GetCount("SELECT COUNT(*) FROM planning WHERE idplanning > ? AND statutplanning = '2'", {before.planning}), 0);
        // The next transfer and analysis take what a kill left: every lot
        // whose weighings were stored is recorded and taken out of stock.
        transferJournal(before.fab);
        Terminal::AnalysePesees();
        expectWhole();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE nolot > ? AND statut <> '2'", {before.fab}), 0);
    }

    struct Before {
        qint32 entree = 0, fab = 0, produit = 0, planning = 0, op = 0;
    } before;
    qint32 counterBefore = 0;
};

class DayCrashFreshSiteTest : public DayCrashTest {};
class DayCrashUpgradedSiteTest : public DayCrashTest {};

TEST_P(DayCrashFreshSiteTest, KilledDayLeavesEverySaveWhole) {
    prepareDay();
    ASSERT_FALSE(HasFatalFailure());
    killAtRandom();
}

TEST_P(DayCrashUpgradedSiteTest, KilledDayLeavesEverySaveWhole) {
    upgradeFrom250();
    ASSERT_FALSE(HasFatalFailure());
    prepareDay();
    ASSERT_FALSE(HasFatalFailure());
    killAtRandom();
}

// A site at version 250 brought up by the program itself, started as a
// scheduled job: without the site's script the upgrade stops at the stock
// step and the run ends with a failure; with it the next start finishes.
// Then the day's work on it: a receipt, a batch and its weighing, a load, its
// delivery note and the trip archived.
TEST_P(DayCrashUpgradedSiteTest, UpgradedByTheProgramThenWorkedOn) {
    ASSERT_TRUE(qvtest::MakeLegacyDatabase());
    // Error reports go to a closed loopback port.
    KorvaneData::SetBaseOption("WSBaseURL", "http://127.0.0.1:9/");
    const qvtest::ServerAddress server = *qvtest::TestServer(kind());
    qvtest::TempEnv::writeFile(env.data() + "Settings/database.dat",
                               QStringLiteral("[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=mysql://%1:%2/%3\r\n"
                                              "[DB1]\r\nUser=%4\r\nPass=\r\nOption=\r\nName=Usine\r\n")
                                   .arg(server.host)
                                   .arg(server.port)
                                   .arg(databaseName, server.user)
                                   .toUtf8());
    const QStringList args{"/pass", server.password, "/executebatch", "execsqlcmd DELETE FROM tolerance"};
    qvtest::ProgramOutcome r = qvtest::RunProgram(args);
    ASSERT_TRUE(r.ended) << "the program did not end\n" << r.output.toStdString();
    EXPECT_EQ(r.code, 1) << r.output.toStdString();
    EXPECT_TRUE(r.log.contains("Fichier introuvable : polvandre.sql")) << r.log.toStdString();
    KorvaneData::Connect();
    EXPECT_EQ(KorvaneData::GetBaseOption("Version", ""), "258");

    qvtest::TempEnv::writeFile(env.home() + KorvaneData::upgrade::ScriptFileName,
                               "INSERT INTO marchandise (nommarchandise, niveaumarchandise) VALUES ('Bl\xe9', 'A');\r\n");
    QFile::remove(KorvaneFunctions::AppLogPath());
    r = qvtest::RunProgram(args);
    ASSERT_TRUE(r.ended) << "the program did not end\n" << r.output.toStdString();
    EXPECT_EQ(r.code, 0) << r.output.toStdString() << r.log.toStdString();
    // Only what the site's raw materials keep otherwise than a fresh site (SiteSchemaTest).
    for (const QString& line : r.log.split('\n', Qt::SkipEmptyParts)) EXPECT_TRUE(line.contains("Table mp : ")) << line.toStdString();
    KorvaneData::Connect();
    EXPECT_EQ(KorvaneData::GetBaseOption("Version", ""), "290");
    EXPECT_EQ(qvtest::RowsOf("SELECT nommarchandise, niveaumarchandise FROM marchandise"), QStringList{"Blé|A"});

    // This workstation starts on it too: the start-up data load, then the day.
    KorvaneData::SplashLoadData();
    prepareDay();
    ASSERT_FALSE(HasFatalFailure());
    const qint32 idbl = dayTurn(1, before.fab);
    expectWhole();
    const qint32 idfab = GetCount("SELECT MAX(idfab) FROM fab");
    // The batch as the program makes it, judged at its weighing (off by a few kilograms).
    EXPECT_EQ(qvtest::RowsOf("SELECT quantitefab, conforme FROM fab WHERE idfab = ?", {idfab}), QStringList{"1000|2"});
    // The raw material without a series got one at its first operation.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie WHERE idmp = ?", {IdMPSansSerie}), 1);
    // The journal's weighings, off by a few kilograms, are the batch's and left stock.
    EXPECT_EQ(qvtest::RowsOf("SELECT quantitefabmp, ABS(quantitepesee - quantitefabmp) BETWEEN 2 AND 3, typepesee FROM fab_mp "
                             "WHERE idfab = ? ORDER BY idfabmp",
                             {idfab}),
              QStringList({"600|1|2", "400|1|2"}));
    EXPECT_EQ(GetCount("SELECT SUM(o.quantiteop) FROM stock_op o JOIN fab_mp f ON f.idstockop = o.idstockop WHERE f.idfab = ?", {idfab}),
              -GetCount("SELECT SUM(quantitepesee) FROM fab_mp WHERE idfab = ?", {idfab}));
    EXPECT_EQ(GetCount("SELECT SUM(quantitemp) FROM stock_entree WHERE nolot = 'J1'"), 1000);
    const qint32 idplanning = GetCount("SELECT MAX(idplanning) FROM planning");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM bl WHERE idclient = ? AND idplanning = ?", {IdClient, idplanning}), 1);
    EXPECT_EQ(qvtest::RowsOf("SELECT statutplanning FROM planning WHERE idplanning = ?", {idplanning}), QStringList{"2"});
    EXPECT_EQ(qvtest::RowsOf("SELECT statutproduit FROM commande_produit WHERE idproduit = (SELECT MAX(idproduit) FROM commande_produit)"),
              QStringList{"3"});

    // The note sent for invoicing through the program's export: a line
    // without a formula has no priced share to write, and the note is marked sent.
    const QString partage = env.root() + "partage/";
    QDir().mkpath(partage);
    ASSERT_TRUE(KorvaneData::SetBaseOption("CeresDossier", partage));
    ASSERT_TRUE(KorvaneData::SetBaseOption("CeresCodeGenerique", "GEN"));
    EXPECT_TRUE(Exchanges::CeresExportBL(idbl, false));
    EXPECT_EQ(qvtest::RowsOf("SELECT facture FROM bl WHERE idbl = ?", {idbl}), QStringList{"1"});
}

INSTANTIATE_TEST_SUITE_P(Db, DayCrashFreshSiteTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());
INSTANTIATE_TEST_SUITE_P(Db, DayCrashUpgradedSiteTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

}  // namespace
