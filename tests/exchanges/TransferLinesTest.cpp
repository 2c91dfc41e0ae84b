// The fixed-width lines of the transfer file, their log copies, and the one
// append per delivery note: the layouts are read by the accounting programs
// byte for byte.
#include "DbFixture.h"
#include "ErrorOf.h"
#include "FixedClock.h"
#include "exchanges/TransferLines.h"

#include <QDir>
#include <QFile>

namespace {

using namespace Exchanges;

class TransferLinesTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        insertRow("client", {{"idclient", 42}, {"noclient", "42"}, {"nomclient", "GAEC du Lac"}, {"itineraire", ""}, {"commentaire", ""}});
        insertRow("client", {{"idclient", 43}, {"noclient", "123456789"}, {"nomclient", "Long"}, {"itineraire", ""}, {"commentaire", ""}});
    }
    // The last line of a log without its date prefix "[ dd/mm/yyyy hh:mm:ss ] ".
    QString lastLog(const QString& name) {
        const QString text = QString::fromUtf8(qvtest::TempEnv::readFile(env.data() + name + ".log"));
        const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
        const QString last = lines.isEmpty() ? QString() : lines.last();
        EXPECT_TRUE(last.startsWith("[ 03/10/2019 12:30:00 ] ")) << last.toStdString();
        return last.mid(24);
    }
    qvtest::ScopedClock clock{std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2019, 10, 3), QTime(12, 30)))};
};

TEST_P(TransferLinesTest, CeresStandardLineAndLog) {
    const QString line = CeresExportBLLigne(false, "1", 1234, 77, "201910031015", 42, "07", "F", "ALIM VL", 12500,
                                            185 * PrixUnite, false);
    EXPECT_EQ(line, "01" "0001234" "20191003" "0000042" "ALIM VL        " "0018500" "0" "000012500" "T " + QString(80, ' ') + "\r\n");
    EXPECT_EQ(line.size(), 138 + 2);
    // No order line, kind, sales rep or filler in the standard log.
    EXPECT_EQ(lastLog("Ceres"), "01 0001234 20191003 0000042 ALIM VL         0018500 0000012500T ");
}

TEST_P(TransferLinesTest, CeresDeductionLineAndLog) {
    const QString line = CeresExportBLLigne(true, "01", 1234, 77, "201910031015", 42, "7", "C", "MAIS", 5021, 0, true);
    EXPECT_EQ(line, "01" "0001234" "0000077" "20191003" "0000042" "C" "MAIS           " "0000000" "-" "000005021" "T " "07" "\r\n");
    EXPECT_EQ(line.size(), 68 + 2);
    EXPECT_EQ(lastLog("Ceres"), "01 0001234 0000077 20191003 0000042 C MAIS            0000000 -000005021T 07");
}

TEST_P(TransferLinesTest, ProjectionLinesWithAndWithoutOrderNumber) {
    const QString with = ProjectionExportBLLigne(5, 1234, 301, 77, "20191003", 42, "12", "F", "VL 18", 9500,
                                                 PrixTonne(2.5 * PrixUnite), "P", 30, false);
    EXPECT_EQ(with, "05" "0001234" "0000301" "0000077" "20191003" "0000042" "F" "VL 18          " "0000250" "0" "000009500"
                    "T " "12" "P" "30" "\r\n");
    EXPECT_EQ(with.size(), 78 + 2);
    EXPECT_EQ(lastLog("Projection"), "05 0001234 0000301 0000077 20191003 0000042 F VL 18           0000250 0000009500T 12");

    // Without the order number the field goes, it is not blank-filled; the log still shows it as zeros.
    const QString without = ProjectionExportBLLigne(123, 1234, 0, 77, "20191003", 999, "12", "I", "BLE", 300, 0, " ", 120, true);
    EXPECT_EQ(without, "23" "0001234" "0000077" "20191003" "0000000" "I" "BLE            " "0000000" "-" "000000300" "T " "12"
                       " " "20" "\r\n");
    EXPECT_EQ(without.size(), 71 + 2);
    EXPECT_EQ(lastLog("Projection"), "23 0001234 0000000 0000077 20191003 0000000 I BLE             0000000 -000000300T 12");
}

// Each field's cut and fill, as the accounting program counts positions.
TEST_P(TransferLinesTest, FieldRules) {
    struct Case {
        PrixTonne prix;
        const char* field;
    } prices[] = {
        {PrixTonne(12.5 * PrixUnite), "0001250"}, {0, "0000000"},      {100000 * PrixUnite, "0000000"},
        {123456 * PrixUnite + 7800, "2345678"},   {1250, "0000012"},   {1350, "0000014"},  // half to even
        {1251, "0000013"},
    };
    for (const Case& c : prices) EXPECT_EQ(PrixField(c.prix), c.field) << c.prix;

    EXPECT_EQ(BlankFill("ALIMENT VL 18 PLUS", 15), "ALIMENT VL 18 P");
    EXPECT_EQ(BlankFill("", 15), QString(15, ' '));
    EXPECT_EQ(ZeroFill("123", 7), "0000123");
    EXPECT_EQ(ZeroFill("123456789", 7), "3456789");

    // Client numbers: three digits, nine characters, no client row.
    auto client = [](qint32 id) { return CeresExportBLLigne(false, "", 1, 0, "20200101", id, "", "F", "X", 1, 0, false).mid(17, 7); };
    EXPECT_EQ(client(42), "0000042");
    EXPECT_EQ(client(43), "3456789");
    EXPECT_EQ(client(999), "0000000");

    EXPECT_EQ(PrixFromValue(QVariant()), 0);
    EXPECT_EQ(PrixFromValue("185,50"), 1855000);
    EXPECT_EQ(PrixFromValue(QVariant(12.5)), 125000);
    EXPECT_EQ(qvtest::ErrorOf([] { PrixFromValue("0-5"); }), KorvaneFunctions::Err::TypeMismatch);
}

TEST_P(TransferLinesTest, AppendOnlyWhatWasBuiltInWindows1252) {
    const QString path = env.root() + "partage/RUDUSINE.TXT";
    QDir().mkpath(env.root() + "partage");
    AppendTransferText(path, QString());
    EXPECT_FALSE(QFile::exists(path)) << "an export without lines creates no file";

    AppendTransferText(path, "01BLÉ\r\n");
    AppendTransferText(path, "02ORGE\r\n");
    EXPECT_EQ(qvtest::TempEnv::readFile(path), QByteArray("01BL\xC9\r\n02ORGE\r\n"));

    EXPECT_EQ(qvtest::ErrorOf([&] { AppendTransferText(env.root() + "absent/RUDUSINE.TXT", "x\r\n"); }), KorvaneFunctions::Err::PathNotFound);

    // A file written with another case by the accounting program's side is the one appended to.
    QDir().mkpath(env.root() + "partage/IA");
    qvtest::TempEnv::writeFile(env.root() + "partage/IA/rudusine.txt", "A\r\n");
    EXPECT_EQ(ExchangePath(env.root() + "partage", "ia/RUDUSINE.TXT"), env.root() + "partage/IA/rudusine.txt");
}

// A character the code page cannot hold is one "?" in the file: every record
// keeps its width in bytes, and the fields after it stay in place.
TEST_P(TransferLinesTest, CharactersOutsideTheCodePageKeepTheWidths) {
    const QString path = env.root() + "RUDUSINE.TXT";
    // Emoji, CJK, the euro sign; 15 UTF-16 units end inside the last emoji.
    const QString code = QString::fromUtf8("🐄VL飼料 € 18 🌾🌾");
    const QByteArray field = QByteArray("?VL?? \x80 18 ??  ");
    const struct {
        const char* name;
        QString line;
        int width;
        int at;  // where the article code starts
    } cases[] = {
        {"standard", CeresExportBLLigne(false, "1", 1234, 77, "20191003", 42, "07", "F", code, 12500, 185 * PrixUnite, false), 140, 24},
        {"deduction", CeresExportBLLigne(true, "1", 1234, 77, "20191003", 42, "07", "F", code, 12500, 185 * PrixUnite, false), 70, 32},
        {"projection", ProjectionExportBLLigne(5, 1234, 301, 77, "20191003", 42, "12", "F", code, 9500, 0, "P", 30, false), 80, 39},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        AppendTransferText(path, c.line);
        const QByteArray bytes = qvtest::TempEnv::readFile(path);
        EXPECT_EQ(bytes.size(), c.width) << c.name;
        EXPECT_EQ(bytes.mid(c.at, 15), field) << c.name;
        EXPECT_TRUE(bytes.endsWith("\r\n")) << c.name;
        EXPECT_FALSE(bytes.contains('\x1A')) << c.name;
    }
    // The line itself, before the file: the price follows the article code at its place.
    EXPECT_EQ(cases[0].line.mid(39, 7), "0018500");
}

QV_DB_TEST_SUITE(TransferLinesTest);

}  // namespace
