// Postal-code look-up against a small SQLite postal-code database.
#include "DbFixture.h"
#include "FakeUi.h"
#include "TempEnv.h"
#include "data/PostCode.h"
#include "data/SqlRunner.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

// Builds the fixture database from its SQL into the folder given.
void buildFixture(const QString& file) {
    // The path is built from a compile-time source folder, so the test does not depend on the
    // working directory.
    const QString sql = QString::fromUtf8(qvtest::TempEnv::readFile(QStringLiteral(QV_SOURCE_DIR "/tests/data/fixtures/postcodes.sql")));
    {
        // The inner block ends the life of db and q before removeDatabase, which Qt requires: a
        // connection must not be removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cp_fixture"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& line : sql.split(QLatin1Char('\n'))) {
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("--"))) continue;
            // Lines are executed one by one, so a statement in the fixture file has to fit on a
            // single line.
            ASSERT_TRUE(q.exec(line)) << line.toStdString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cp_fixture"));
}

// The PostCode settings as Connect holds them.
void SetPostCodeSettings(const QString& dsn, const QString& country) {
    // "%1\cp.db" becomes CommonPath followed by "cp.db". The backslash goes with the marker, so
    // CommonPath must already end with a separator.
    CPConnectionString = QString(dsn).replace(QStringLiteral("%1\\"), KorvaneFunctions::CommonPath);
    CPTable = country;
}

class PostCodeTest : public qvtest::TempEnvTest {
protected:
    void SetUp() override {
        // SQLite creates a missing file but not a missing folder, so the folder has to come first.
        QDir().mkpath(KorvaneFunctions::CommonPath);
        buildFixture(KorvaneFunctions::CommonPath + QStringLiteral("cp.db"));
        SetPostCodeSettings(QStringLiteral("%1\\cp.db"), QStringLiteral("FR"));
        // GetCP itself can clear this global, so it is set before and after each test.
        LoadPostalCode = true;
    }
    void TearDown() override {
        SetPostCodeSettings(QString(), QString());
        LoadPostalCode = true;
    }
    qvtest::ScopedFakeUi ui;
};

}  // namespace

// The cases fix the order of the steps. Outer blanks go but inner double ones stay; digits are
// removed after trimming, so "Château-Thierry 02" keeps a blank at its end. "Saintes" is left
// whole because no blank follows "Saint".
TEST(PostCodeTown, Normalisation) {
    const struct {
        const char* town;
        const char* normalised;
    } cases[] = {
        {"Saint Malo", "ST MALO"},
        {"Saint-Malo", "SAINT MALO"},  // the hyphen becomes a blank only after "saint" was replaced
        {"L'Hôpital", "L'HOPITAL"},
        {"  saint  étienne ", "ST  ETIENNE"},
        {"SAINT ÉTIENNE", "ST ETIENNE"},
        {"Saintes", "SAINTES"},
        {"Château-Thierry 02", "CHATEAU THIERRY "},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormaliseTown(QString::fromUtf8(c.town)), QString::fromUtf8(c.normalised)) << c.town;
}

TEST_F(PostCodeTest, CodesOfATownInAscendingOrder) {
    QString town = QStringLiteral("Toulouse");
    const QVariant r = GetCP(town);
    // GetCP writes the normalised name back into its argument, which is why town is assigned again
    // before the next look-up.
    EXPECT_EQ(town, QStringLiteral("TOULOUSE"));
    EXPECT_EQ(r.toStringList(), (QStringList{"31000", "31200", "31500"}));

    town = QStringLiteral("Saint Malo");
    EXPECT_EQ(GetCP(town).toStringList(), QStringList{"35400"});
    EXPECT_EQ(town, QStringLiteral("ST MALO"));

    // The apostrophe reaches the query as data.
    town = QStringLiteral("l'hôpital");
    EXPECT_EQ(GetCP(town).toStringList(), QStringList{"57490"});
}

TEST_F(PostCodeTest, UnknownTownGivesNull) {
    QString town = QStringLiteral("Saint-Malo");
    const QVariant r = GetCP(town);
    // The hyphenated spelling normalises to SAINT MALO, while the table knows ST MALO. No match
    // gives a null variant, yet the argument is still rewritten.
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(town, QStringLiteral("SAINT MALO"));
    town = QStringLiteral("x' OR '1'='1");
    EXPECT_TRUE(GetCP(town).isNull());
}

TEST_F(PostCodeTest, SwitchedOffLeavesTheTownAlone) {
    LoadPostalCode = false;
    QString town = QStringLiteral("Saint Malo");
    const QVariant r = GetCP(town);
    EXPECT_EQ(r.typeId(), QMetaType::QString);
    EXPECT_EQ(r.toString(), QString());
    // In Qt 6 a variant holding an empty string is not null, so callers can tell a look-up that is
    // off from a town that was not found.
    EXPECT_FALSE(r.isNull());
    EXPECT_EQ(town, QStringLiteral("Saint Malo"));
}

// Missing settings switch the look-up off until the program ends, even once
// the settings come back.
TEST_F(PostCodeTest, MissingSettingsTurnTheLookupOff) {
    SetPostCodeSettings(QStringLiteral("%1\\cp.db"), QString());
    QString town = QStringLiteral("Brest");
    EXPECT_EQ(GetCP(town).toString(), QString());
    EXPECT_FALSE(LoadPostalCode);
    SetPostCodeSettings(QStringLiteral("%1\\cp.db"), QStringLiteral("FR"));
    // The settings are complete again, but the cleared flag is what counts: the result is empty
    // and the town is not even normalised.
    EXPECT_EQ(GetCP(town).toString(), QString());
    EXPECT_EQ(town, QStringLiteral("Brest"));
}

// An unreachable database: the look-up fails (reported under its own name)
// and no empty file is left behind in its place.
TEST_F(PostCodeTest, UnreachableDatabaseFails) {
    SetPostCodeSettings(QStringLiteral("%1\\absent.db"), QStringLiteral("FR"));
    QString town = QStringLiteral("Brest");
    EXPECT_THROW(GetCP(town), KorvaneFunctions::KvError);
    // The report names the town as typed, "Brest", not in its normalised form.
    EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.contains(QStringLiteral("KorvaneData.GetCP(Brest)")));
    // The pending report is global and would otherwise carry over into later tests.
    KorvaneFunctions::PendingErrorReport.clear();
    // By default SQLite creates a missing file when it opens one, so the absence of the file has
    // to be checked.
    EXPECT_FALSE(QFile::exists(KorvaneFunctions::CommonPath + QStringLiteral("absent.db")));
    ASSERT_EQ(ui->boxes.size(), 1);
}

// A table name that is not a plain name never reaches the SQL text.
TEST_F(PostCodeTest, TableNameMustBePlain) {
    SetPostCodeSettings(QStringLiteral("%1\\cp.db"), QStringLiteral("FR; DROP TABLE FR"));
    QString town = QStringLiteral("Brest");
    EXPECT_THROW(GetCP(town), KorvaneFunctions::KvError);
    KorvaneFunctions::PendingErrorReport.clear();
    SetPostCodeSettings(QStringLiteral("sqlite://") + KorvaneFunctions::CommonPath + QStringLiteral("cp.db"), QStringLiteral("FR"));
    EXPECT_EQ(GetCP(town).toStringList(), QStringList{"29200"});
}

namespace {

// The postal-code table on a database server, reached by its own address.
class PostCodeServerTest : public qvtest::DbTest {
protected:
    void TearDown() override {
        CPConnectionString.clear();
        CPTable.clear();
        LoadPostalCode = true;
        qvtest::DbTest::TearDown();
    }
};

TEST_P(PostCodeServerTest, ServerAddressForms) {
    KorvaneData::Execute(QStringLiteral("CREATE TABLE FR (Ville VARCHAR(64) NOT NULL, CodePostal VARCHAR(10) NOT NULL)"));
    // Inserted in descending order, so the ascending result below comes from the look-up and not
    // from the order of the rows.
    for (const char* code : {"31500", "31000"})
        KorvaneData::Execute(QStringLiteral("INSERT INTO FR VALUES (?, ?)"), {QStringLiteral("TOULOUSE"), QString::fromLatin1(code)});
    const qvtest::ServerAddress srv = *qvtest::TestServer(kind());
    CPConnectionString = QStringLiteral("%1://%2:%3@%4:%5/%6")
                             .arg(kind() == qvtest::DbKind::MariaDB ? QStringLiteral("mysql") : QStringLiteral("psql"), srv.user,
                                  srv.password, srv.host)
                             .arg(srv.port)
                             .arg(databaseName);
    CPTable = QStringLiteral("FR");
    LoadPostalCode = true;
    QString town = QStringLiteral("toulouse");
    EXPECT_EQ(GetCP(town).toStringList(), (QStringList{"31000", "31500"}));
    town = QStringLiteral("Brest");
    EXPECT_TRUE(GetCP(town).isNull());
}

QV_SERVER_TEST_SUITE(PostCodeServerTest);

}  // namespace
