// The weighing journal: records stored once and in order, then compared lot by
// lot with the batch lines, and the matching lots written into their batches.
#include "ErrorOf.h"
#include "FailingCommit.h"
#include "LedgerBuilder.h"
#include "TerminalFixture.h"
#include "terminal/WeighingJournal.h"
#include "base/ErrorHandler.h"
#include "TempEnv.h"

namespace {

using namespace Terminal;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

const QString ErreurTransfert =
    "Erreur IDe 200 : problème de transfert du journal des pesées, veuillez réessayer l'opération. Si le problème "
    "persiste, contactez le fournisseur du logiciel.";

struct Rec {
    qint32 n;
    qint32 lot;
    qint32 nomp;
    qint32 prevu;
    QString pese = "";
    QString heure = "09:41";
};

// One journal record as the terminal writes it; the weighed quantity is the
// planned one with decimals unless given.
QString record(const Rec& r) {
    const QString pese = r.pese.isEmpty() ? QString::asprintf("%05d.400", r.prevu) : r.pese;
    return QString::asprintf("%06d\t%d\t14/12/2026\t", r.n, 900 + r.lot) + r.heure +
           QString::asprintf("\t%02d\t%02d\t%d\t%05d.000\t", r.lot % 50, r.nomp, r.lot, r.prevu) + pese + "\t0\r\n";
}

QString journal(const QList<Rec>& recs) {
    QString text;
    for (const Rec& r : recs) text += record(r);
    return text;
}

class WeighingJournalTest : public qvtest::TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        if (IsSkipped()) return;
        shellServices.statusText = [this](const QString& text, int icon, int) { statusTexts << QString("%1|%2").arg(icon).arg(text); };
        setOption("NoDernierePesee", "100");
    }
    // A stored record as "intformule|dateheure|noformule|nomp|nolot|quantite|quantitepesee|statut".
    QString stored(qint32 intpesee) {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM pesee_melangeuse WHERE intpesee = ?", {intpesee});
        if (rs.Eof()) return "<none>";
        QStringList out;
        for (const char* f : {"intformule", "dateheure", "noformule", "nomp", "nolot", "quantite", "quantitepesee", "statut"})
            out << rs.Field(f).toString();
        return out.join('|');
    }
    QStringList statuses() {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT intpesee, statut FROM pesee_melangeuse ORDER BY intpesee");
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Field("intpesee").toString() + ":" + rs.Field("statut").toString();
        return out;
    }
    qint32 count() { return GetCount("SELECT COUNT(*) FROM pesee_melangeuse"); }
    QStringList statusTexts;
};

// Records at or below the counter are skipped; the others are stored as read,
// the quantities cut to their whole kilograms, and the counter follows.
TEST_P(WeighingJournalTest, StoresNewRecords) {
    TraitementPesees(journal({{99, 7, 5, 600}, {100, 7, 5, 600}, {101, 7, 5, 600, "01234.9"}, {102, 57, 6, 400, "00398.000", "1405"}}));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(stored(101), "907|202612140941|7|5|7|600|1234|0");
    EXPECT_EQ(stored(102), "957|202612141405|7|6|57|400|398|0");
    EXPECT_EQ(option("NoDernierePesee"), "102");
    EXPECT_TRUE(ui->boxes.isEmpty());
    // The same journal again stores nothing.
    TraitementPesees(journal({{101, 7, 5, 600}, {102, 57, 6, 400}}));
    EXPECT_EQ(count(), 2);
    TraitementPesees("  \r\n");
    EXPECT_EQ(option("NoDernierePesee"), "102");
}

// A record garbled on the line (the wrong number of fields) stops the storing
// with the transfer box; the records before it stay, those after it are not
// looked at.
TEST_P(WeighingJournalTest, GarbledRecordStopsTheStoring) {
    const QString good = record({101, 7, 5, 600});
    const QString after = record({103, 7, 6, 400});
    const QString bad = record({102, 7, 5, 600});
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"9 fields", QString(bad).replace("\t0\r\n", "\r\n")},
        {"11 fields", QString(bad).replace("\t0\r\n", "\t0\t0\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Execute("DELETE FROM pesee_melangeuse");
        setOption("NoDernierePesee", "100");
        ui->boxes.clear();
        TraitementPesees(good + c.text + after);
        EXPECT_EQ(statuses(), QStringList{"101:0"});
        EXPECT_EQ(option("NoDernierePesee"), "101");
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, ErreurTransfert);
        EXPECT_EQ(ui->boxes[0].title, "Erreur");
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    }
}

// A record of ten fields is read whole, each value through its column's
// domain, before any record is stored: one its columns cannot keep refuses
// the journal as an information naming the line, the field and what it
// accepts; nothing is stored and the counter stays. A weight's first five
// characters are its kilograms, whatever follows them.
TEST_P(WeighingJournalTest, AValueItsColumnCannotKeepRefusesTheJournal) {
    const QString good = record({101, 7, 5, 600});
    const QString after = record({103, 7, 6, 400});
    const QString bad = record({102, 7, 5, 600});
    const struct {
        const char* what;
        QString text;
        const char* said;  // after "ligne 2 : "
    } cases[] = {
        {"no such date", QString(bad).replace("14/12/2026", "31/02/2026"),
         "champ « Date (champ 3) », la valeur « 31/02/2026 » est refusée ; il accepte une date jj/mm/aaaa qui existe"},
        {"a year the dates do not hold", QString(bad).replace("14/12/2026", "14/12/1026"), "champ « Date (champ 3) »"},
        {"hour 25", QString(bad).replace("09:41", "25:41"), "champ « Heure (champ 4) », la valeur « 25:41 »"},
        {"letters in a quantity", QString(bad).replace("00600.400", "0a600.400"), "champ « Quantité pesée (champ 9) », la valeur « 0a600 »"},
        {"short quantity", QString(bad).replace("00600.400", "600"),
         "champ « Quantité pesée (champ 9) », la valeur « 600 » est refusée ; il accepte un poids en kg écrit en cinq chiffres au moins"},
        {"signed lot", QString(bad).replace("\t7\t", "\t-7\t"), "champ « N° de lot (champ 7) », la valeur « -7 »"},
        {"empty raw material", QString(bad).replace("\t05\t", "\t\t"), "champ « N° de matière première (champ 6) », la valeur manque"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Execute("DELETE FROM pesee_melangeuse");
        setOption("NoDernierePesee", "100");
        ui->boxes.clear();
        EXPECT_EQ(qvtest::ErrorOf([&] { TraitementPesees(good + c.text + after); }), KorvaneFunctions::Err::RefusalShown);
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(option("NoDernierePesee"), "100");
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.startsWith(QString::fromUtf8("Le fichier « journal des pesées » est refusé, ligne 2 : ") +
                                                 QString::fromUtf8(c.said)))
            << ui->boxes[0].text.toStdString();
    }
    // The first five characters are the kilograms, whatever follows them:
    // decimals after a comma or a point, figures beyond the fifth.
    const struct {
        const char* weighed;
        const char* kept;
    } weights[] = {{"00600,900", "600"}, {"1234567890.400", "12345"}, {"99999", "99999"}};
    for (const auto& w : weights) {
        SCOPED_TRACE(w.weighed);
        Execute("DELETE FROM pesee_melangeuse");
        setOption("NoDernierePesee", "100");
        ui->boxes.clear();
        TraitementPesees(good + QString(bad).replace("00600.400", w.weighed) + after);
        EXPECT_TRUE(ui->boxes.isEmpty());
        EXPECT_EQ(stored(102), QStringLiteral("907|202612140941|7|5|7|600|%1|0").arg(w.kept));
        EXPECT_EQ(option("NoDernierePesee"), "103");
    }
}

// A record whose number is not the terminal's six digits refuses the
// journal as an information naming it, before any record is stored; the
// journal itself never goes into the log, a refusal's or a failure's.
TEST_P(WeighingJournalTest, UnreadableNumberRefusesTheJournal) {
    const QString first = record({101, 7, 5, 600});
    for (const QString& bad : {QString("12a456\tx\r\n"), record({102, 7, 5, 600}).mid(1)}) {
        ui->boxes.clear();
        EXPECT_EQ(qvtest::ErrorOf([&] { TraitementPesees(first + bad); }), KorvaneFunctions::Err::RefusalShown);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.startsWith(QString::fromUtf8(
            "Le fichier « journal des pesées » est refusé, ligne 2 : champ « N° d'enregistrement (champ 1) », la valeur « ")))
            << ui->boxes[0].text.toStdString();
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(option("NoDernierePesee"), "100");
    }
    EXPECT_TRUE(ui->boxes[0].text.contains(QString::fromUtf8("« 00102 » est refusée ; il accepte un nombre de six chiffres")));

    // Unattended: one line in the log, the refusal's; a failure's names the call by the journal's length.
    QString journalText;
    for (int n = 101; n < 400; ++n) journalText += record({n, 7, 5, 600});
    KorvaneFunctions::BatchMode = true;
    EXPECT_EQ(qvtest::ErrorOf([&] { TraitementPesees(journalText + "1234\tx\r\n"); }), KorvaneFunctions::Err::RefusalShown);
    KorvaneData::Execute("DROP TABLE pesee_melangeuse");
    EXPECT_NE(qvtest::ErrorOf([&] { TraitementPesees(journalText); }), 0);
    KorvaneFunctions::BatchMode = false;
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    EXPECT_TRUE(log.contains(QString::fromUtf8("la valeur « 1234 » est refusée"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("FrmVIv200.TraitementPesees(%1)").arg(journalText.size()))) << log.toStdString();
    EXPECT_FALSE(log.contains(record({101, 7, 5, 600}).left(20))) << log.toStdString();
}

// An import that moved the counter back offers stored records again: the stored copy stays.
TEST_P(WeighingJournalTest, StoredDuplicateIsSkipped) {
    TraitementPesees(journal({{101, 7, 5, 600}}));
    Execute("UPDATE pesee_melangeuse SET statut = '2'");
    setOption("NoDernierePesee", "100");
    TraitementPesees(journal({{101, 8, 6, 999}, {102, 7, 6, 400}}));
    EXPECT_EQ(stored(101), "907|202612140941|7|5|7|600|600|2");
    EXPECT_EQ(statuses(), (QStringList{"101:2", "102:0"}));
    EXPECT_EQ(option("NoDernierePesee"), "102");
}

// One lot per outcome: recorded, no batch, a component missing, another raw
// material at the same position, another planned quantity.
TEST_P(WeighingJournalTest, AnalysisGivesEachLotItsStatus) {
    for (qint32 lot : {7, 9, 10, 11, 12}) fab(lot, "Lot");
    const qint32 l1 = line(7, 5, 600);
    const qint32 l2 = line(7, 6, 400);
    line(7, 8, 0);  // a zero line is not weighed
    for (qint32 lot : {9, 10, 11}) {
        line(lot, 5, 600);
        line(lot, 6, 400);
        line(lot, 3, 50);
    }
    line(12, 5, 0);  // only zero lines: no batch line for the terminal
    TraitementPesees(journal({
        {101, 7, 5, 600, "00598.700", "09:41"}, {102, 7, 6, 400, "00401.000", "09:52"},
        {103, 8, 5, 600},
        {104, 9, 5, 600}, {105, 9, 6, 400},
        {106, 10, 5, 600}, {107, 10, 6, 400}, {108, 10, 4, 50},
        {109, 11, 5, 600}, {110, 11, 6, 401}, {111, 11, 3, 50},
        {112, 12, 5, 600},
    }));
    EXPECT_FALSE(AnalysePesees());
    EXPECT_EQ(statuses(), (QStringList{"101:2", "102:2", "103:6", "104:9", "105:9", "106:1", "107:1", "108:7", "109:1",
                                       "110:8", "111:1", "112:6"}));
    EXPECT_EQ(GetCount("SELECT quantitepesee FROM fab_mp WHERE idfabmp = ?", {l1}), 598);
    EXPECT_EQ(GetStringValue("SELECT dateheure FROM fab_mp WHERE idfabmp = ?", "", {l1}), "202612140941");
    EXPECT_EQ(GetStringValue("SELECT typepesee FROM fab_mp WHERE idfabmp = ?", "", {l1}), "2");
    EXPECT_EQ(GetCount("SELECT quantitepesee FROM fab_mp WHERE idfabmp = ?", {l2}), 401);
    EXPECT_EQ(GetStringValue("SELECT dateheurefab FROM fab WHERE idfab = 7", ""), "202612140952");
    EXPECT_NE(GetStringValue("SELECT conforme FROM fab WHERE idfab = 7", ""), "");
    // Nothing is written into a batch whose lot does not match.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_mp WHERE idfab <> 7 AND quantitepesee IS NOT NULL"), 0);
    EXPECT_EQ(GetStringValue("SELECT dateheurefab FROM fab WHERE idfab = 10", ""), "202612140800");
    EXPECT_EQ(statusTexts.last(), "6|6 pesées importées, mais il y a des erreurs");

    // The lot weighed again after it was recorded: the old records count with the new one.
    TraitementPesees(journal({{113, 7, 5, 600}}));
    EXPECT_FALSE(AnalysePesees());
    EXPECT_EQ(statuses().mid(0, 2), (QStringList{"101:9", "102:9"}));
    EXPECT_EQ(statuses().last(), "113:9");
}

// Records of another formula number are left out of the comparison and wait.
TEST_P(WeighingJournalTest, OtherFormulaNumberWaits) {
    fab(57, "Lot");
    line(57, 5, 600);
    TraitementPesees(journal({{101, 57, 5, 600}}) + "000102\t1\t14/12/2026\t10:00\t03\t05\t57\t00600.000\t00600.000\t0\r\n");
    EXPECT_TRUE(AnalysePesees());
    EXPECT_EQ(statuses(), (QStringList{"101:2", "102:0"}));
    EXPECT_EQ(statusTexts.last(), "9|1 pesée importée");
    statusTexts.clear();
    Execute("DELETE FROM pesee_melangeuse WHERE intpesee = 102");
    EXPECT_TRUE(AnalysePesees());
    EXPECT_EQ(statusTexts, QStringList{"9|Aucune pesée importée"});
}

// With AutoStock the recorded batches leave stock at their weighed quantities;
// without a recorded batch nothing is posted.
TEST_P(WeighingJournalTest, AutoStockPostsRecordedBatches) {
    setOption("AutoStock", "1");
    mp(5, "Blé");
    mp(6, "Orge");
    qvtest::LedgerBuilder(5).op({"1", 5000, "E", qvtest::Day(1)});
    qvtest::LedgerBuilder(6).op({"1", 5000, "E", qvtest::Day(1)});
    fab(7, "Lot");
    line(7, 5, 600);
    line(7, 6, 400);
    fab(8, "Lot");
    line(8, 5, 100);

    TraitementPesees(journal({{101, 8, 6, 100}}));
    EXPECT_FALSE(AnalysePesees());
    EXPECT_FALSE(statusTexts.contains("3|Calcul des stocks en cours..."));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op WHERE lettrechangement = 'S'"), 0);

    TraitementPesees(journal({{102, 7, 5, 600, "00598.000"}, {103, 7, 6, 400, "00402.000"}}));
    EXPECT_TRUE(AnalysePesees());
    EXPECT_TRUE(statusTexts.contains("3|Calcul des stocks en cours..."));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op WHERE lettrechangement = 'S'"), 2);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 4402);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 6"), 4598);
}

// A failure right before any commit of the analysis (as a crash there would
// be) leaves each lot recorded with its stock debit, or waiting with neither:
// the next analysis takes a waiting lot again, never a recorded one.
TEST_P(WeighingJournalTest, RecordedLotsAreNeverLeftUndebited) {
    setOption("AutoStock", "1");
    mp(5, "Blé");
    qvtest::LedgerBuilder(5).op({"1", 9000, "E", qvtest::Day(1)});
    fab(7, "Lot");
    line(7, 5, 600);
    fab(8, "Lot");
    line(8, 5, 100);
    TraitementPesees(journal({{101, 7, 5, 600, "00598.000"}, {102, 8, 5, 100, "00101.000"}}));
    const auto expectWhole = [&] {
        // Weighed lines of recorded lots, and their debits.
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_mp WHERE typepesee = '2' AND (idstockop IS NULL OR NOT EXISTS "
                           "(SELECT 1 FROM stock_op o WHERE o.idstockop = fab_mp.idstockop AND o.quantiteop = -fab_mp.quantitepesee))"),
                  0);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_mp WHERE typepesee <> '2' AND idstockop IS NOT NULL"), 0);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op WHERE lettrechangement = 'S'"),
                  GetCount("SELECT COUNT(*) FROM fab_mp WHERE typepesee = '2'"));
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE statut = '2'"),
                  GetCount("SELECT COUNT(*) FROM fab_mp WHERE typepesee = '2'"));
        EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"),
                  9000 + GetCount("SELECT COALESCE(SUM(quantiteop), 0) FROM stock_op WHERE lettrechangement = 'S'"));
    };
    for (int commit = 1; commit <= 4; ++commit) {
        SCOPED_TRACE("failing before commit " + std::to_string(commit));
        try {
            qvtest::FailingCommit fail(commit);
            AnalysePesees();
        } catch (const KorvaneFunctions::KvError&) {
        }
        expectWhole();
        if (HasFailure()) return;
    }
    EXPECT_TRUE(AnalysePesees());
    expectWhole();
    EXPECT_EQ(statuses(), QStringList({"101:2", "102:2"}));
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 9000 - 598 - 101);
}

QV_DB_TEST_SUITE(WeighingJournalTest);

}  // namespace
