// A site brought up from version 250 (MyISAM tables) by the upgrade: a
// receipt save killed (SIGKILL) at a random point leaves the receipt whole or
// absent: its row, its stock operation and the raw material's totals. The
// saves run in a child process (CrashChild.h): the disabled test below.
#include "CrashChild.h"
#include "DbFixture.h"
#include "LegacySchema.h"
#include "StockWhole.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/Upgrade.h"
#include "data/UpgradeSteps.h"
#include "stock/MPEntree.h"
#include "stock/StockLedger.h"
#include "stock/StockSubsystem.h"

#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include "data/SiteSettings.h"

namespace {

using namespace KorvaneData;

constexpr qint32 IdMP = 1;
constexpr qint32 Depot = 11;

// The child: receipts of raw material 1, one after the other, until killed.
TEST(DISABLED_ReceiptCrashChild, SavesReceiptsUntilKilled) {
    const QString database = qEnvironmentVariable("QV_CRASH_DB");
    ASSERT_FALSE(database.isEmpty());
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    qvtest::FakeShellServices shell;
    qvtest::ScopedService<KorvaneFunctions::ShellServices> shellInstalled{KorvaneFunctions::services::shell, &shell};
    qvtest::UseTestDatabase(qvtest::DbKind::MariaDB, database);
    Connect();
    ASSERT_TRUE(DBConnection().isOpen());
    std::printf("saving\n");
    std::fflush(stdout);
    Stock::EntreeMP e;
    e.iddepot = Depot;
    e.nocellule = QStringLiteral("1");
    e.marchandiseTag = QStringLiteral("0");
    e.dateheure = QDateTime(QDate(2026, 12, 15), QTime(8, 0));
    e.peremption = QDate(2027, 6, 30);
    for (qint32 q = 1; q < 1000000; ++q) {
        e.nolot = QStringLiteral("L%1").arg(q);
        Stock::AjouterEntree(e, IdMP, q, Stock::StocksSerieID(IdMP), {});

    }
}

class UpgradedSiteCrashTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(qvtest::MakeLegacyDatabase());
        ASSERT_EQ(GetCount("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND ENGINE = 'MyISAM' "
                           "AND TABLE_NAME IN ('mp', 'stock_op', 'stock_serie')"),
                  3);
        qvtest::TempEnv::writeFile(env.home() + KorvaneData::upgrade::ScriptFileName, QByteArray());
        UpgradeSchema();
        ASSERT_EQ(GetBaseOption("Version", ""), "290");
        // The older program's cached total is not always its ledger's.
        Stock::StocksRecalcComplet(IdMP);
    }

    // Each receipt made since `after` has its one receipt operation and each
    // such operation its receipt; the raw material's cached totals are those
    // of its ledger.
    void expectWholeReceipts(qint32 after) {
        qvtest::ExpectWholeReceipts(after);
        qvtest::ExpectTotalsOfLedger(IdMP);
    }

    Stock::StockSubsystem stock;
    qvtest::ScopedService<KorvaneData::StockServices> stockInstalled{KorvaneData::services::stock, &stock};
};

TEST_P(UpgradedSiteCrashTest, KilledReceiptSavesAreWholeOrAbsent) {
    const qint32 before = GetCount("SELECT COALESCE(MAX(idstockentree), 0) FROM stock_entree");
    expectWholeReceipts(before);
    QRandomGenerator random(54);
    for (int kill = 0; kill < 25; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        qvtest::CrashChild child("DISABLED_ReceiptCrashChild.*", {{"QV_CRASH_DB", databaseName}});
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForLine("saving", 30000)) << "the child never began saving";
        QThread::usleep(random.bounded(2000, 60000));
        ASSERT_TRUE(child.running()) << "the child stopped before it was killed:\n" << child.output().toStdString();
        child.kill();
        expectWholeReceipts(before);
        if (HasFailure()) break;
    }
    // The kills did cut into saving.
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM stock_entree WHERE idstockentree > ?", {before}), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, UpgradedSiteCrashTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

}  // namespace
