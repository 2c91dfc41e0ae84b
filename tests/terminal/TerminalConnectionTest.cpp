// Whole connections of the weighing terminal over a real serial line (a pty
// pair), against the terminal simulator: what the terminal receives byte for
// byte, and what the connection leaves in the database and the day log.
#include "FailingCommit.h"
#include "LedgerBuilder.h"
#include "TerminalFixture.h"
#include "TerminalSimulator.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "terminal/TerminalConnection.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

using namespace Terminal;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

// A position without a batch line.
const QByteArray GroupeVide = "\t00\t00000.000\t0000.000\t000.000\t00.0\t000\t1";

QByteArray journalRecord(int n, int lot, int nomp, int prevu, int pese, int day = 14) {
    return QString::asprintf("%06d\t1\t%02d/12/2026\t09:%02d\t%02d\t%02d\t%d\t%05d.000\t%05d.000\t0\r\n", n, day, n % 40, lot % 50,
                             nomp, lot, prevu, pese)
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
    // Calls, then polls as the timer does until the connection has run; no
    // when it fails (its report shown). The limit is only against a hang: a
    // loaded machine may take seconds over the pty.
    bool connection(TerminalConnection& c) {
        const qsizetype boxes = ui->boxes.size();
        sim->call();
        for (int i = 0; i < 1500; ++i) {
            if (c.Poll()) return true;
            if (ui->boxes.size() > boxes) return false;
            KorvaneFunctions::Pause(20, false);
        }
        return false;
    }
    // The terminal on a line again (a new pty), as after it was cut.
    std::unique_ptr<SerialTerminalLine> reconnect(TerminalSettings& settings) {
        sim = std::make_unique<qvtest::TerminalSimulator>();
        settings.device = sim->device();
        return std::make_unique<SerialTerminalLine>(settings.device, settings.settings);
    }
    // The journal as no weighing was taken yet after record 100 of the 13th.
    void journalFromThe13th() {
        Execute("DELETE FROM pesee_melangeuse");
        setOption("NoDernierePesee", "100");
        setOption("DateDernierePesee", "20261213");
        ui->boxes.clear();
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
// the retrieval date kept, the link still listening.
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
    EXPECT_EQ(option("DateDernierePesee"), "");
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
    TerminalConnection fixed(serial, settings);
    ASSERT_TRUE(connection(fixed));
    EXPECT_EQ(sim->received().disconnects, 1);
}

// A terminal that fails in the middle of a list (the line closed, or XOFF
// held for good): the connection fails, the list's marker stays where the
// terminal last took a whole list, and the next call, with the terminal on a
// line again, sends what it did not take.
TEST_P(TerminalConnectionTest, ListCutOffIsSentAgain) {
    using Failure = qvtest::TerminalSimulator::Failure;
    const QByteArray mpList = "05\tBle            \t00\t000.000\t+\t000000.000\r\n"
                              "06\tOrge           \t00\t000.000\t+\t000000.000\r\n";
    const QByteArray vache = "07\tVache          \t05\t00600.000\t0000.000\t000.000\t00.0\t000\t1" + GroupeVide.repeated(14) + "\r\n";
    const QByteArray porc = "08\tPorc           \t06\t00300.000\t0000.000\t000.000\t00.0\t000\t1" + GroupeVide.repeated(14) + "\r\n";
    const struct {
        const char* name;
        qint32 nbFabEnvoi;
        int list, bytes;  // where the terminal fails: list 0 is the raw-material list
        Failure how;
        const char* dateFichierMP;
        const char* noDerniereFormule;
        QByteArray mpListAgain;
        QList<QByteArray> formulasAgain;
    } cases[] = {
        {"raw-material list, line closed", 0, 0, 10, Failure::HangUp, "010105", "0", mpList, {vache + porc}},
        {"raw-material list, XOFF held", 0, 0, 10, Failure::HoldXoff, "010105", "0", mpList, {vache + porc}},
        {"formulas in one transfer, line closed", 0, 1, 200, Failure::HangUp, "141226", "0", "", {vache + porc}},
        {"formulas one per transfer, the second cut", 1, 2, 200, Failure::HangUp, "141226", "7", "", {porc}},
    };
    fab(7, "Vache");
    line(7, 5, 600);
    fab(8, "Porc");
    line(8, 6, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setOption("DateFichierMP", "010105");
        setOption("NoDerniereFormule", "0");
        ui->boxes.clear();
        TerminalSettings settings = ReadTerminalSettings();
        settings.nbFabEnvoi = c.nbFabEnvoi;
        std::unique_ptr<SerialTerminalLine> serial = reconnect(settings);
        sim->failInList(c.list, c.bytes, c.how);
        TerminalConnection cut(*serial, settings);
        EXPECT_FALSE(connection(cut));
        EXPECT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(sim->received().disconnects, 0);
        EXPECT_EQ(option("DateFichierMP"), c.dateFichierMP);
        EXPECT_EQ(option("NoDerniereFormule"), c.noDerniereFormule);

        serial = reconnect(settings);
        TerminalConnection again(*serial, settings);
        ASSERT_TRUE(connection(again));
        const auto got = sim->received();
        EXPECT_EQ(got.mpList, c.mpListAgain);
        EXPECT_EQ(got.formulaTransfers, c.formulasAgain);
        EXPECT_EQ(got.disconnects, 1);
        EXPECT_EQ(got.unexpected, "");
        EXPECT_EQ(option("DateFichierMP"), "141226");
        EXPECT_EQ(option("NoDerniereFormule"), "8");
    }
}

// A journal whose storing stops part-way, on a record the line garbled or on
// a cut commit: the retrieval date stays, the next request asks from the same
// day, and the records of that day left over are stored, each once.
TEST_P(TerminalConnectionTest, JournalCutOffIsAskedAgainFromTheSameDay) {
    const QByteArray r101 = journalRecord(101, 7, 5, 600, 598, 13);
    const QByteArray r102 = journalRecord(102, 7, 6, 400, 401, 13);
    const QByteArray r103 = journalRecord(103, 8, 6, 300, 300, 14);
    QByteArray garbled = r102;
    garbled.replace("\t0\r\n", "\r\n");
    const struct {
        const char* name;
        QByteArray journal;  // what the line gives the first time
        int failingCommit;   // 0: none
        const char* box;
    } cases[] = {
        {"a record garbled on the line", r101 + garbled + r103, 0, "Erreur IDe 200 : problème de transfert du journal des pesées"},
        // The formula list is read in a transaction of its own first: the storing's second commit is the third.
        {"the storing cut before its second commit", r101 + r102 + r103, 3, "Coupure avant validation"},
    };
    fab(7, "Vache");
    line(7, 5, 600);
    line(7, 6, 400);
    fab(8, "Porc");
    line(8, 6, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journalFromThe13th();
        TerminalSettings settings = ReadTerminalSettings();
        std::unique_ptr<SerialTerminalLine> serial = reconnect(settings);
        sim->setJournal(c.journal);
        TerminalConnection first(*serial, settings);
        {
            std::optional<qvtest::FailingCommit> fail;
            if (c.failingCommit) fail.emplace(c.failingCommit);
            connection(first);
        }
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.contains(c.box)) << ui->boxes[0].text.toStdString();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 1);
        EXPECT_EQ(option("DateDernierePesee"), "20261213");

        sim->clear();
        sim->setJournal(r101 + r102 + r103);
        ASSERT_TRUE(connection(first));
        EXPECT_EQ(sim->received().lastDate, "131226");
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 3);
        EXPECT_EQ(GetCount("SELECT COUNT(DISTINCT intpesee) FROM pesee_melangeuse"), 3);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE statut = '2'"), 3);
        EXPECT_EQ(option("NoDernierePesee"), "103");
        EXPECT_EQ(option("DateDernierePesee"), "20261214");
    }
}

// What the terminal sends back over the line that the journal's format does
// not take: told as information (the record refused, or the transfer to be
// made again), never as a program fault, nothing stored from the bad record
// on, the next request starting from the same day; the link listens again.
// A value its column cannot keep refuses the whole journal: nothing of it
// stored, the terminal's panel saying so. The terminal sends the records dated from the last request's day
// on, so an impossible date comes over the line only when it sorts after it.
TEST_P(TerminalConnectionTest, ABadJournalOnTheLineIsToldNotAFault) {
    const QByteArray good = journalRecord(101, 7, 5, 600, 598, 13);
    const QByteArray r102 = journalRecord(102, 7, 6, 400, 401, 13);
    QByteArray noEnd = r102;
    noEnd.chop(2);
    const struct {
        const char* name;
        QByteArray journal;
        bool told = true;  // false: a record without its line end is no record yet, asked again next time
        const char* said = nullptr;  // the refusal, after "ligne 2 : "
    } cases[] = {
        {"a weight that is no number", QByteArray(r102).replace("00401.000", "004O1.000"), true,
         "champ « Quantité pesée (champ 9) », la valeur « 004O1 » est refusée"},
        {"an impossible date", QByteArray(r102).replace("13/12/2026", "29/02/2027"), true,
         "champ « Date (champ 3) », la valeur « 29/02/2027 » est refusée ; il accepte une date jj/mm/aaaa qui existe"},
        {"a record with no line end", noEnd, false},
        {"a line of 200 KB", QByteArray(r102).replace("\r\n", QByteArray(200 * 1024, 'x') + "\r\n")},
        {"LF line ends", QByteArray(r102).replace("\r\n", "\n"), false},
    };
    fab(7, "Vache");
    line(7, 5, 600);
    line(7, 6, 400);
    QString panel;  // the terminal window's panel, as last set
    shellServices.statusPlugin = [&](const QString& text) { panel = text; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journalFromThe13th();
        QFile errors(KorvaneFunctions::AppLogPath());
        const qint64 logged = errors.exists() ? errors.size() : 0;
        TerminalSettings settings = ReadTerminalSettings();
        std::unique_ptr<SerialTerminalLine> serial = reconnect(settings);
        sim->setJournal(good + c.journal);
        TerminalConnection link(*serial, settings);
        connection(link);
        if (!c.told) {
            EXPECT_TRUE(ui->boxes.isEmpty());
            EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE intpesee = 102"), 0);
            EXPECT_EQ(option("DateDernierePesee"), "20261213") << "the record cut short would never be asked again";
            continue;
        }
        ASSERT_EQ(ui->boxes.size(), 1);
        const qvtest::ShownBox& box = ui->boxes[0];
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("Le fichier « ")) || box.text.startsWith("Erreur IDe 200 : ")) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains("Erreur n°")) << box.text.toStdString();
        if (!box.text.startsWith("Erreur IDe 200 : ")) {
            EXPECT_EQ(box.icon, KorvaneFunctions::MsgIcon::Information);
        }
        EXPECT_EQ(QFileInfo(KorvaneFunctions::AppLogPath()).exists() ? QFileInfo(KorvaneFunctions::AppLogPath()).size() : 0, logged)
            << "logged as a program fault";
        EXPECT_LE(GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE intpesee = 102"), 0);
        EXPECT_EQ(option("DateDernierePesee"), "20261213");
        EXPECT_TRUE(link.listening());
        if (c.said) {
            EXPECT_EQ(box.icon, KorvaneFunctions::MsgIcon::Information);
            EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("Le fichier « journal des pesées » est refusé, ligne 2 : ") + QString::fromUtf8(c.said)))
                << box.text.toStdString();
            EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 0) << "nothing of the journal stored";
            EXPECT_EQ(option("NoDernierePesee"), "100");
            EXPECT_EQ(panel, QString::fromUtf8("Journal des pesées refusé : redemandé à la prochaine connexion"));
        }
    }
    // A weight's first five characters are its kilograms, whatever follows them.
    journalFromThe13th();
    TerminalSettings settings = ReadTerminalSettings();
    std::unique_ptr<SerialTerminalLine> serial = reconnect(settings);
    sim->setJournal(good + QByteArray(r102).replace("00401.000", "1234567890.000"));
    TerminalConnection link(*serial, settings);
    // A journal the line brought only in part on a loaded machine is asked again from the same day.
    for (int call = 0; call < 3 && option("DateDernierePesee") == "20261213"; ++call) ASSERT_TRUE(connection(link));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(GetStringValue("SELECT quantitepesee FROM pesee_melangeuse WHERE intpesee = 102", "?"), "12345");
    EXPECT_EQ(option("DateDernierePesee"), "20261214");
}

TEST(TerminalDevices, PortNumberOrDevice) {
    EXPECT_EQ(TerminalDevice(1, ""), "/dev/ttyS0");
    EXPECT_EQ(TerminalDevice(4, ""), "/dev/ttyS3");
    EXPECT_EQ(TerminalDevice(9, "/dev/pts/7"), "/dev/pts/7");
}

QV_DB_TEST_SUITE(TerminalConnectionTest);

}  // namespace
