// Whole connections of the weighing terminal over a real serial line (a pty
// pair), against the terminal simulator: what the terminal receives byte for
// byte, and what the connection leaves in the database and the day log.
#include "LedgerBuilder.h"
#include "TerminalFixture.h"
#include "TerminalSimulator.h"
#include "base/AppState.h"
#include "base/TextUtils.h"
#include "terminal/TerminalConnection.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace Terminal;
using KorvaneData::Execute;
using KorvaneData::GetCount;

// A position without a batch line.
const QByteArray GroupeVide = "\t00\t00000.000\t0000.000\t000.000\t00.0\t000\t1";

QByteArray journalRecord(int n, int lot, int nomp, int prevu, int pese) {
    return QString::asprintf("%06d\t1\t14/12/2026\t09:%02d\t%02d\t%02d\t%d\t%05d.000\t%05d.000\t0\r\n", n, n % 40, lot % 50, nomp,
                             lot, prevu, pese)
        .toLatin1();
}

class TerminalConnectionTest : public qvtest::TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        if (IsSkipped()) return;
        sim = std::make_unique<qvtest::TerminalSimulator>();
        plugins("Device=" + sim->device().toLocal8Bit() + "\r\nSleepTime=30\r\nSleepTime2=30\r\nBufferSize=64\r\n");
        Execute("DELETE FROM mp");
        mp(5, "Blé");
        mp(6, "Orge");
        setOption("NoDernierePesee", "100");
    }
    // Calls, then polls as the timer does until the connection has run.
    bool connection(TerminalConnection& c) {
        sim->call();
        for (int i = 0; i < 100; ++i) {
            if (c.Poll()) return true;
            KorvaneFunctions::Pause(20, false);
        }
        return false;
    }
    QString dayLog() {
        QFile f(KorvaneFunctions::AppPath + "Logs/VIv200_20261214.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    std::unique_ptr<qvtest::TerminalSimulator> sim;
};

// First connection of the day: list, formulas in one transfer (stalled by
// XOFF on the way), journal stored, analysed and posted to stock. Second one:
// no list, formulas one batch per transfer, the last retrieval's date sent.
TEST_P(TerminalConnectionTest, FirstAndSecondConnectionOfTheDay) {
    setOption("AutoStock", "1");
    qvtest::LedgerBuilder(5).op({"1", 5000, "E", qvtest::Day(1)});
    qvtest::LedgerBuilder(6).op({"1", 5000, "E", qvtest::Day(1)});
    fab(7, "Vache");
    line(7, 5, 600);
    line(7, 6, 400);
    sim->setStall(200);
    sim->setJournal(journalRecord(101, 7, 5, 600, 598) + journalRecord(102, 7, 6, 400, 401));

    TerminalSettings settings = ReadTerminalSettings();
    SerialTerminalLine serial(TerminalDevice(settings.commPort, settings.device), settings.settings);
    TerminalConnection first(serial, settings);
    EXPECT_FALSE(first.Poll());  // nobody called
    ASSERT_TRUE(connection(first));

    auto got = sim->received();
    EXPECT_EQ(got.mpList, "05\tBle            \t00\t000.000\t+\t000000.000\r\n"
                          "06\tOrge           \t00\t000.000\t+\t000000.000\r\n");
    ASSERT_EQ(got.formulaTransfers.size(), 1);
    EXPECT_EQ(got.formulaTransfers[0], "07\tVache          \t05\t00600.000\t0000.000\t000.000\t00.0\t000\t1"
                                       "\t06\t00400.000\t0000.000\t000.000\t00.0\t000\t1" +
                                           GroupeVide.repeated(13) + "\r\n");
    EXPECT_EQ(got.lastDate, "");
    EXPECT_EQ(got.today, "141226");
    EXPECT_EQ(got.disconnects, 1);
    EXPECT_EQ(got.unexpected, "");

    EXPECT_EQ(option("DateFichierMP"), "141226");
    EXPECT_EQ(option("NoDerniereFormule"), "7");
    EXPECT_EQ(option("NoDernierePesee"), "102");
    EXPECT_EQ(option("DateDernierePesee"), "20261214");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE statut = '2'"), 2);
    EXPECT_EQ(GetCount("SELECT SUM(quantitepesee) FROM fab_mp WHERE idfab = 7"), 999);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 4402);
    const QString log = dayLog();
    EXPECT_TRUE(log.startsWith("\r\nFichier journal actualisé le 14/12/2026 à 09:41:27\r\n\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromLatin1(journalRecord(101, 7, 5, 600, 598) + journalRecord(102, 7, 6, 400, 401)) + "\r\n"));
    // The exchanges are the user's alone.
    EXPECT_EQ(QFileInfo(KorvaneFunctions::AppPath + "Logs/VIv200_20261214.log").permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);

    sim->clear();
    sim->setStall(0);
    sim->setJournal("");
    fab(8, "Porc");
    line(8, 6, 300);
    fab(9, "Volaille");
    settings.nbFabEnvoi = 1;
    TerminalConnection second(serial, settings);
    ASSERT_TRUE(connection(second));
    got = sim->received();
    EXPECT_EQ(got.mpList, "");
    ASSERT_EQ(got.formulaTransfers.size(), 2);
    EXPECT_TRUE(got.formulaTransfers[0].startsWith("08\tPorc           \t06\t00300.000\t"));
    EXPECT_EQ(got.formulaTransfers[1], "09\tVolaille       " + GroupeVide.repeated(15) + "\r\n");
    EXPECT_EQ(got.lastDate, "141226");
    EXPECT_EQ(got.disconnects, 1);
    EXPECT_EQ(got.unexpected, "");
    EXPECT_EQ(option("NoDerniereFormule"), "9");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 2);
    EXPECT_TRUE(second.listening());
}

// A silent terminal gives an empty journal: nothing stored, the retrieval
// date kept. A record of 9 fields: the transfer box, the record not stored,
// the link still listening.
TEST_P(TerminalConnectionTest, SilentTerminalAndShortRecord) {
    TerminalSettings settings = ReadTerminalSettings();
    SerialTerminalLine serial(TerminalDevice(settings.commPort, settings.device), settings.settings);
    TerminalConnection c(serial, settings);
    ASSERT_TRUE(connection(c));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 0);
    EXPECT_EQ(option("DateDernierePesee"), "");

    QByteArray shortRecord = journalRecord(101, 7, 5, 600, 598);
    shortRecord.replace("\t0\r\n", "\r\n");
    sim->setJournal(shortRecord);
    ASSERT_TRUE(connection(c));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 0);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Erreur IDe 200 : problème de transfert du journal des pesées"));
    EXPECT_EQ(option("DateDernierePesee"), "20261214");
    EXPECT_TRUE(c.listening());
}

// A connection that fails (blocks of 0 characters cannot be cut) is reported
// and ends there; the link listens again and the next call is served.
TEST_P(TerminalConnectionTest, FailedConnectionListensAgain) {
    TerminalSettings settings = ReadTerminalSettings();
    SerialTerminalLine serial(TerminalDevice(settings.commPort, settings.device), settings.settings);
    settings.bufferSize = 0;
    TerminalConnection broken(serial, settings);
    sim->call();
    bool served = false;
    for (int i = 0; i < 50 && !served; ++i) {
        KorvaneFunctions::Pause(20, false);
        served = broken.Poll();
        if (!ui->boxes.isEmpty()) break;
    }
    EXPECT_FALSE(served);
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(broken.listening());
    EXPECT_EQ(sim->received().disconnects, 0);

    settings.bufferSize = 64;
    setOption("DateFichierMP", "010105");
    TerminalConnection fixed(serial, settings);
    ASSERT_TRUE(connection(fixed));
    EXPECT_EQ(sim->received().disconnects, 1);
}

TEST(TerminalDevices, PortNumberOrDevice) {
    EXPECT_EQ(TerminalDevice(1, ""), "/dev/ttyS0");
    EXPECT_EQ(TerminalDevice(4, ""), "/dev/ttyS3");
    EXPECT_EQ(TerminalDevice(9, "/dev/pts/7"), "/dev/pts/7");
}

QV_DB_TEST_SUITE(TerminalConnectionTest);

}  // namespace
