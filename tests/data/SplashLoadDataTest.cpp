// The start-up data load on every engine: site-settings rows, the first values
// of the settings store copied from the older ".dat" files, DBVersion and IDCDCSTNO.
#include "DbFixture.h"
#include "FailingStatement.h"
#include "data/AppData.h"
#include "data/Connection.h"
#include "data/DataLayer.h"
#include "data/PasswordSetting.h"
#include "data/SiteSettings.h"
#include "data/SplashLoadData.h"
#include "data/SqlRunner.h"
#include "data/StoredPassword.h"
#include "data/schema/FreshSchema.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "shell/ShellUtils.h"
#include "shell/Startup.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace KorvaneData;
using KorvaneData::SplashLoadData;
using KorvaneFunctions::GetSetting;
using KorvaneFunctions::SettingsStorePath;

namespace {

const QString kUnset = QStringLiteral("<unset>");


class SplashLoadDataTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        KorvaneData::StoredPassword::SetKeyringEnabled(false);
        KorvaneData::DBVersion = 0;
        KorvaneData::IDCDCSTNO = -1;
    }
    void TearDown() override {
        KorvaneData::StoredPassword::SetKeyringEnabled(true);
        KorvaneFunctions::ProcessCommandLine.clear();
        KorvaneFunctions::PendingErrorReport.clear();
        DbTest::TearDown();
    }

    // Every row of parametre as "id|key|label|type|value", in key order.
    QStringList rows(const QString& where = QString()) {
        RecordSet rs = OpenReq(QStringLiteral("SELECT idparam, nomparam, descparam, typeparam, valeurparam FROM parametre ") + where +
                               QStringLiteral(" ORDER BY idparam"));
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList f;
            for (int i = 0; i < 5; ++i) f << rs.Field(i).toString();
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }
    // Only the Version row left, as in a database that never had the rows.
    void keepOnlyVersion() { Execute(QStringLiteral("DELETE FROM parametre WHERE nomparam <> 'Version'")); }
    void addRow(int id, const QString& key, const QString& value = QString()) {
        insertRow("parametre", {{"idparam", id}, {"nomparam", key}, {"descparam", QString()}, {"typeparam", "2"}, {"valeurparam", value}});
    }
    // A settings file in the data folder's Settings/, found before the shipped ones.
    void writeSettingsFile(const QString& name, const QString& text) {
        QStringEncoder enc("windows-1252");
        qvtest::TempEnv::writeFile(env.data() + QStringLiteral("Settings/") + name, enc.encode(text));
    }
    QByteArray store() { return qvtest::TempEnv::readFile(SettingsStorePath()); }
    QString setting(const char* section, const char* key) {
        return GetSetting(QString::fromUtf8(section), QString::fromUtf8(key), kUnset);
    }
    QString sqlLog() { return QString::fromUtf8(qvtest::TempEnv::readFile(env.data() + QStringLiteral("quiverton-sql.log"))); }
    // A site of the layout before ImprimerBLNegoce: rows 22 to 34 under the
    // names that layout gave them, none of the rows added since.
    void makeOlderLayout() {
        keepOnlyVersion();
        for (int id : {22, 23, 24, 26, 27, 28, 31, 32, 33, 34}) addRow(id, QStringLiteral("Ancien%1").arg(id), QStringLiteral("v%1").arg(id));
    }
    // That site once started.
    static QStringList olderLayoutStarted();
    // A start that fails (cut short) leaves its error chain for the report.
    bool startFails() {
        try {
            SplashLoadData();
            return false;
        } catch (const KorvaneFunctions::KvError&) {
            KorvaneFunctions::PendingErrorReport.clear();
            return true;
        }
    }
};

// The rows a database without them receives, with their ids, labels and types.
const QStringList kCreatedRows = {
    QStringLiteral("24|ImprimerBLNegoce|Imprimer BL pour négoce|1|0"),
    QStringLiteral("26|AfficherHorsTolerance|Afficher fab hors tolérance|1|0"),
    QStringLiteral("27|AfficherStocksMP|Afficher les stocks|1|1"),
    QStringLiteral("28|AfficherPrixMP|Calcul des prix|1|0"),
    QStringLiteral("31|WSBaseURL|Adresse des webservices|2|") + DefaultWSBaseURL,
    QStringLiteral("32|EANPrefixe|Préfixe EAN-13|2|"),
    QStringLiteral("33|QuivertonWebBaseURL|Adresse de Quiverton Web|2|"),
    QStringLiteral("91|SMSExpediteur|SMS - Expéditeur|2|"),
    QStringLiteral("92|SMSModele|SMS - Modèle|2|"),
    QStringLiteral("111|ProjectionActive|Projection - Activé|1|0"),
    QStringLiteral("112|ProjectionDossier|Projection - Dossier de partage|2|") + DefaultDossierPartage,
    QStringLiteral("113|ProjectionCodeGenerique|Projection - Code générique|2|"),
    QStringLiteral("114|ProjectionDepotFactures|Projection - Code dépôt facturation|3|0"),
    QStringLiteral("115|ProjectionNumCommande|Projection - Utiliser numéro de commande|1|0"),
    QStringLiteral("121|PyxoldeActive|Pyxolde - Activé|1|0"),
};
const QString kCreatedIds = QStringLiteral("(24, 26, 27, 28, 31, 32, 33, 91, 92, 111, 112, 113, 114, 115, 121)");

// A database that never had the rows gets them all, the same as a fresh
// database is seeded with; a second start changes neither the table nor the store.
TEST_P(SplashLoadDataTest, CreatesTheMissingRowsOnceAndOnlyOnce) {
    const QStringList seeded = rows(QStringLiteral("WHERE idparam IN ") + kCreatedIds);
    keepOnlyVersion();
    SplashLoadData();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1|Version||3|290")} + kCreatedRows);
    EXPECT_EQ(rows(QStringLiteral("WHERE idparam IN ") + kCreatedIds), seeded);
    EXPECT_EQ(KorvaneData::DBVersion, 290);

    const QStringList table = rows();
    const QByteArray settings = store();
    ASSERT_FALSE(settings.isEmpty());
    const qint64 statements = KorvaneData::ExecuteCount;
    SplashLoadData();
    EXPECT_EQ(rows(), table);
    EXPECT_EQ(store(), settings);
    EXPECT_EQ(KorvaneData::ExecuteCount, statements);
}

QStringList SplashLoadDataTest::olderLayoutStarted() {
    QStringList expected = {QStringLiteral("1|Version||3|290"), QStringLiteral("22|Ancien33||2|v33"), QStringLiteral("23|Ancien34||2|v34")};
    for (const QString& r : kCreatedRows)
        if (r.section(QLatin1Char('|'), 0, 0).toInt() < 100) expected << r;
    expected << QStringLiteral("101|Ancien22||2|v22") << QStringLiteral("102|Ancien31||2|v31") << QStringLiteral("103|Ancien24||2|v24")
             << QStringLiteral("104|Ancien32||2|v32") << QStringLiteral("105|Ancien28||2|v28");
    for (const QString& r : kCreatedRows)
        if (r.section(QLatin1Char('|'), 0, 0).toInt() > 100) expected << r;
    return expected;
}

// Rows of a database from before the current layout move to their new ids;
// rows 23, 26 and 27 give way to the new options.
TEST_P(SplashLoadDataTest, RenumbersAnOlderLayout) {
    makeOlderLayout();
    SplashLoadData();
    EXPECT_EQ(rows(), olderLayoutStarted());
}

// A start of an older layout cut before any one of its statements (the
// rows stay as the statements before it left them: on MariaDB also with a
// MyISAM table, which keeps each statement at once) is completed by the next
// start: every row, each once, at its key.
TEST_P(SplashLoadDataTest, StartCutBeforeAnyStatementIsCompletedByTheNext) {
    const bool mariaDb = kind() == qvtest::DbKind::MariaDB;
    for (const bool myIsam : {false, true}) {
        if (myIsam && !mariaDb) continue;
        if (myIsam) Execute(QStringLiteral("ALTER TABLE parametre ENGINE = MyISAM"));
        bool cut = true;
        for (int n = 1; cut && n < 100; ++n) {
            SCOPED_TRACE(std::string(myIsam ? "MyISAM, " : "") + "cut before statement " + std::to_string(n));
            makeOlderLayout();
            {
                qvtest::FailingStatement failing(n);
                cut = startFails();
            }
            EXPECT_FALSE(startFails());
            EXPECT_EQ(rows().join(QLatin1Char('\n')).toStdString(), olderLayoutStarted().join(QLatin1Char('\n')).toStdString());
            if (HasFailure()) return;
        }
        EXPECT_FALSE(cut);
    }
}

// What an earlier version's start did to an older layout, one statement at
// a time: delete row `id` ('d'), move row `id` to `to` ('m'), or add the row
// `id` of kCreatedRows ('a').
struct EarlierStatement {
    char what;
    int id;
    int to;
};
const EarlierStatement kEarlierStart[] = {
    {'d', 23, 0},  {'d', 27, 0},  {'m', 22, 101}, {'m', 31, 102}, {'m', 24, 103}, {'m', 32, 104}, {'m', 28, 105},
    {'m', 33, 22}, {'m', 34, 23}, {'a', 24, 0},   {'a', 91, 0},   {'a', 92, 0},   {'d', 26, 0},   {'a', 26, 0},
    {'a', 27, 0},  {'a', 28, 0},  {'a', 31, 0},   {'a', 111, 0},  {'a', 112, 0},  {'a', 113, 0},  {'a', 114, 0},
    {'a', 32, 0},  {'a', 121, 0}, {'a', 33, 0},   {'a', 115, 0},
};

// A site whose start an earlier version left after any one of its
// statements starts, and ends with every row, each once, at its key.
TEST_P(SplashLoadDataTest, EarlierStartCutShortIsCompleted) {
    for (size_t k = 0; k <= std::size(kEarlierStart); ++k) {
        SCOPED_TRACE("cut after statement " + std::to_string(k));
        makeOlderLayout();
        for (size_t i = 0; i < k; ++i) {
            const EarlierStatement& s = kEarlierStart[i];
            if (s.what == 'd') Execute(QStringLiteral("DELETE FROM parametre WHERE idparam = ?"), {s.id});
            if (s.what == 'm') Execute(QStringLiteral("UPDATE parametre SET idparam = ? WHERE idparam = ?"), {s.to, s.id});
            if (s.what != 'a') continue;
            for (const QString& r : kCreatedRows) {
                const QStringList f = r.split(QLatin1Char('|'));
                if (f[0].toInt() == s.id)
                    insertRow("parametre", {{"idparam", s.id}, {"nomparam", f[1]}, {"descparam", f[2]}, {"typeparam", f[3]}, {"valeurparam", f[4]}});
            }
        }
        EXPECT_FALSE(startFails());
        EXPECT_EQ(rows().join(QLatin1Char('\n')).toStdString(), olderLayoutStarted().join(QLatin1Char('\n')).toStdString());
        if (HasFailure()) return;
    }
}

// With every row there, only the presence tests and the two look-ups reach
// the server: no statement is executed, and the trace holds reads alone.
TEST_P(SplashLoadDataTest, DatabaseWithEveryRowExecutesNothing) {
    KorvaneFunctions::ProcessCommandLine = QStringLiteral("/logsql");
    const QStringList before = rows();
    const qint64 statements = KorvaneData::ExecuteCount;
    SplashLoadData();
    EXPECT_EQ(KorvaneData::ExecuteCount, statements);
    EXPECT_EQ(rows(), before);

    const QStringList lines = sqlLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) EXPECT_TRUE(line.contains(QStringLiteral(") SELECT "))) << line.toStdString();
    EXPECT_TRUE(sqlLog().contains(QStringLiteral("FROM cdc WHERE titrecdc")));
}

// A row is found by its name alone: whatever it holds ("2" included), it is
// not added again. A missing row whose key another row of the site holds is
// left out, with a line in the log, and the start goes on.
TEST_P(SplashLoadDataTest, RowsAreFoundByTheirNames) {
    Execute(QStringLiteral("UPDATE parametre SET valeurparam = '2' WHERE nomparam <> 'Version'"));
    const QStringList before = rows();
    const qint64 statements = KorvaneData::ExecuteCount;
    EXPECT_FALSE(startFails());
    EXPECT_EQ(KorvaneData::ExecuteCount, statements);
    EXPECT_EQ(rows(), before);

    Execute(QStringLiteral("DELETE FROM parametre WHERE nomparam = 'SMSModele'"));
    addRow(92, QStringLiteral("MonOption"), QStringLiteral("x"));
    const QStringList held = rows();
    for (int start = 0; start < 2; ++start) {
        EXPECT_FALSE(startFails());
        EXPECT_EQ(rows(), held);
    }
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    EXPECT_TRUE(log.contains(QStringLiteral("parametre : la ligne « SMSModele » n'est pas ajoutée, son numéro 92 est pris par « MonOption »")))
        << log.toStdString();
}

// While the former option CeresGestionFactures exists, row 27 goes at every
// start, whatever it holds.
TEST_P(SplashLoadDataTest, CeresGestionFacturesDeletesRow27AtEveryStart) {
    addRow(200, QStringLiteral("CeresGestionFactures"), QStringLiteral("1"));
    const QStringList others = rows(QStringLiteral("WHERE idparam <> 27"));
    SplashLoadData();
    EXPECT_EQ(rows(QStringLiteral("WHERE idparam = 27")), QStringList());

    addRow(27, QStringLiteral("Autre"), QStringLiteral("x"));
    const qint64 statements = KorvaneData::ExecuteCount;
    SplashLoadData();
    EXPECT_EQ(rows(QStringLiteral("WHERE idparam = 27")), QStringList());
    EXPECT_EQ(KorvaneData::ExecuteCount, statements + 1);
    EXPECT_EQ(rows(), others);
}

// A workstation that never ran the program, with no korvane.dat anywhere: the
// built-in first values, plug-ins off and postal codes on.
TEST_P(SplashLoadDataTest, WithoutKorvaneDatWritesTheBuiltInValues) {
    SplashLoadData();
    const std::tuple<const char*, const char*, QString> expected[] = {
        {"Main", "AutoPosForm", "1"},          {"Main", "InternetAutoConnect", "1"},  {"Main", "FlashOnError", "1"},
        {"Main", "MultiInstance", "0"},        {"Main", "Wallpaper", ""},             {"Main", "CommentLength", "20000"},
        {"Main", "FormBackColor", "&HE68A10H&"}, {"Plugins", "Disabled", "1"},        {"Database", "LoadPostalCode", "1"},
        {"Database", "DB1/User", ""},          {"Database", "DB1/Pass", ""},          {"Trace", "ApplyLevel", "0"},
        {"Trace", "SelectPeriod", "0"},        {"Trace", "Develop", "1"},             {"Backup", "Database", "0"},
        {"Backup", "DatabasePath", ""},        {"Backup", "Settings", "1"},           {"Backup", "Printer", "1"},
        {"Backup", "Log", "1"},                {"Backup", "FTPServer", KorvaneData::DefaultFTPServer},
        {"Backup", "FTPPort", "21"},           {"Backup", "FTPUser", "hbsukkf-xhc"},  {"Backup", "FTPPass", KorvaneData::DefaultFTPPass},
        {"Backup", "FTPPasv", "1"},            {"Backup", "FTPPath", "/"},
    };
    for (const auto& [section, key, value] : expected) EXPECT_EQ(setting(section, key), value) << section << "/" << key;

    // The built-in FTP password is held only in its scrambled form.
    const QString ftpPass = KorvaneData::DefaultFTPPass;
    ASSERT_EQ(ftpPass.size(), 26);
    EXPECT_TRUE(ftpPass.startsWith(QLatin1String("&H")));
    const QString clear = KorvaneData::PasswordFromSetting(ftpPass);
    EXPECT_EQ(clear.size(), 12);
    EXPECT_FALSE(store().contains(clear.toUtf8()));
    EXPECT_EQ(KorvaneFunctions::HexScramble(clear), ftpPass.mid(2));

    // The shipped printers.dat lists the document kinds without printers:
    // each gets no printer of its own and one copy, and the file is found.
    EXPECT_EQ(setting("Printers", "BonFabrication\\Copies"), "1");
    EXPECT_EQ(setting("Printers", "BonFabrication\\Printer"), "");
    EXPECT_EQ(setting("Printers", "Trace\\Copies"), "1");
    for (const auto& box : ui->boxes) EXPECT_FALSE(box.text.contains(QStringLiteral("printers.dat"))) << box.text.toStdString();
}

// An older korvane.dat is copied once ("True" is no number: the default 0);
// later changes to the older files are ignored.
TEST_P(SplashLoadDataTest, OlderSettingsFilesAreCopiedOnce) {
    const QString scrambled = QStringLiteral("&H") + KorvaneFunctions::HexScramble(QStringLiteral("motdepasse1"));
    writeSettingsFile(QStringLiteral("korvane.dat"), QStringLiteral("[Main]\r\nAutoPosForm=0\r\nInternetAutoConnect=oui\r\n"
                                                                    "FlashOnError=0\r\nMultiInstance=True\r\nWallpaper=Prés.jpg\r\n"
                                                                    "CommentLength=500\r\nFormBackColor=&H00FF00&\r\n"));
    writeSettingsFile(QStringLiteral("plugins.dat"), QStringLiteral("[Plugins]\r\nCount=0\r\nDesactive=0\r\n"));
    writeSettingsFile(QStringLiteral("database.dat"),
                      QStringLiteral("[Databases]\r\nCount=3\r\nDB1=sqlite://a.db\r\n[DB1]\r\nUser=alice\r\nPass=") + scrambled +
                          QStringLiteral("\r\n[DB2]\r\nUser=bob\r\nPass=secret-en-clair\r\n[DB3]\r\nUser=carole\r\n"
                                         "[PostCode]\r\nLoad=0\r\n"));
    writeSettingsFile(QStringLiteral("printers.dat"), QStringLiteral("[Items]\r\nCount=2\r\nItem1=BonFabrication\r\nItem2=Etiquette\r\n"
                                                                     "[BonFabrication]\r\nPrinter=Atelier\r\nCopies=2\r\n"
                                                                     "[Etiquette]\r\nPrinter=Zèbre\r\n"));
    SplashLoadData();
    const std::tuple<const char*, const char*, QString> expected[] = {
        {"Main", "AutoPosForm", "0"},
        {"Main", "InternetAutoConnect", "1"},
        {"Main", "FlashOnError", "0"},
        {"Main", "MultiInstance", "0"},
        {"Main", "Wallpaper", "Prés.jpg"},
        {"Main", "CommentLength", "500"},
        {"Main", "FormBackColor", "&H00FF00&"},
        {"Plugins", "Disabled", "0"},
        {"Database", "LoadPostalCode", "0"},
        {"Database", "DB1/User", "alice"},
        {"Database", "DB1/Pass", "&K:DB1"},
        {"Database", "DB2/User", "bob"},
        {"Database", "DB2/Pass", "&K:DB2"},
        {"Database", "DB3/User", "carole"},
        {"Database", "DB3/Pass", ""},
        {"Printers", "BonFabrication\\Printer", "Atelier"},
        {"Printers", "BonFabrication\\Copies", "2"},
        {"Printers", "Etiquette\\Printer", "Zèbre"},
        {"Printers", "Etiquette\\Copies", "1"},
    };
    for (const auto& [section, key, value] : expected) EXPECT_EQ(setting(section, key), value) << section << "/" << key;

    // Both passwords went to the password store, never to the settings store.
    EXPECT_FALSE(store().contains("secret-en-clair"));
    EXPECT_FALSE(store().contains(scrambled.toUtf8()));
    EXPECT_EQ(KorvaneData::StoredPassword::Read(QStringLiteral("DB2")), QStringLiteral("secret-en-clair"));
    EXPECT_EQ(KorvaneData::StoredPassword::Read(QStringLiteral("DB1")), QStringLiteral("motdepasse1"));
    EXPECT_EQ(KorvaneData::PasswordFromSetting(setting("Database", "DB2/Pass")), QStringLiteral("secret-en-clair"));
    EXPECT_EQ(KorvaneData::PasswordFromSetting(setting("Database", "DB1/Pass")), QStringLiteral("motdepasse1"));

    const QByteArray copied = store();
    writeSettingsFile(QStringLiteral("korvane.dat"), QStringLiteral("[Main]\r\nAutoPosForm=1\r\nWallpaper=autre.jpg\r\n"));
    writeSettingsFile(QStringLiteral("database.dat"),
                      QStringLiteral("[Databases]\r\nCount=1\r\n[DB1]\r\nUser=denis\r\n[PostCode]\r\nLoad=1\r\n"));
    writeSettingsFile(QStringLiteral("printers.dat"), QStringLiteral("[Items]\r\nCount=1\r\nItem1=BonFabrication\r\n"
                                                                     "[BonFabrication]\r\nPrinter=Bureau\r\nCopies=5\r\n"));
    SplashLoadData();
    EXPECT_EQ(store(), copied);
}

// Counts that give nothing to copy leave the group's guard unset, so it is
// tried again at the next start; an unreadable one no longer stops the start.
TEST_P(SplashLoadDataTest, CountsWithNothingToCopy) {
    struct Case {
        const char* name;
        QString printers;   // printers.dat
        QString databases;  // [Databases] of database.dat
        bool logged;        // a line in the log about the count
    };
    const Case cases[] = {
        {"no Count", QStringLiteral("[Items]\r\nItem1=BonFabrication\r\n[BonFabrication]\r\nCopies=2\r\n"), QStringLiteral("Set=1\r\n"), true},
        {"empty Count", QStringLiteral("[Items]\r\nCount=\r\nItem1=BonFabrication\r\n[BonFabrication]\r\nCopies=2\r\n"),
         QStringLiteral("Count=\r\n"), true},
        {"zero", QStringLiteral("[Items]\r\nCount=0\r\nItem1=BonFabrication\r\n"), QStringLiteral("Count=0\r\n"), false},
        {"not a number", QStringLiteral("[Items]\r\nCount=deux\r\nItem1=BonFabrication\r\n"), QStringLiteral("Count=deux\r\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SettingsStorePath());
        QFile::remove(KorvaneFunctions::AppLogPath());
        writeSettingsFile(QStringLiteral("printers.dat"), c.printers);
        writeSettingsFile(QStringLiteral("database.dat"), QStringLiteral("[Databases]\r\n") + c.databases +
                                                              QStringLiteral("[DB1]\r\nUser=alice\r\n"));
        for (int start = 0; start < 2; ++start) {
            KorvaneData::IDCDCSTNO = -1;
            SplashLoadData();
            EXPECT_EQ(setting("Printers", "BonFabrication\\Copies"), kUnset);
            EXPECT_EQ(setting("Database", "DB1/User"), kUnset);
            // The rest of the load still ran.
            EXPECT_EQ(setting("Backup", "Log"), QStringLiteral("1"));
            EXPECT_EQ(KorvaneData::IDCDCSTNO, 0);
        }
        const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
        EXPECT_EQ(log.contains(QStringLiteral("database.dat : nombre d'éléments illisible")), c.logged);
        EXPECT_EQ(log.contains(QStringLiteral("printers.dat : nombre d'éléments illisible")), c.logged && QString(c.name) == "not a number");
    }
    EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.isEmpty());
}

// IDCDCSTNO: the first cdc row titled "STNO", 0 without one.
TEST_P(SplashLoadDataTest, FindsTheCahierDesChargesSTNO) {
    SplashLoadData();
    EXPECT_EQ(KorvaneData::IDCDCSTNO, 0);
    insertRow("cdc", {{"idcdc", 5}, {"titrecdc", "Bio"}});
    insertRow("cdc", {{"idcdc", 9}, {"titrecdc", "STNO"}});
    SplashLoadData();
    EXPECT_EQ(KorvaneData::IDCDCSTNO, 9);
}

// DBVersion is the Version row as read, the program's own without one; a value
// that is no number stops the load under its own name. The data layer's
// services to the shell reach both.
TEST_P(SplashLoadDataTest, ReadsTheSchemaVersion) {
    KorvaneData::DataLayer data;

    ASSERT_TRUE(SetBaseOption(QStringLiteral("Version"), QStringLiteral("285")));
    data.SplashLoadData();
    EXPECT_EQ(data.DBVersion(), 285);

    Execute(QStringLiteral("DELETE FROM parametre WHERE nomparam = 'Version'"));
    data.SplashLoadData();
    EXPECT_EQ(data.DBVersion(), KorvaneFunctions::ProgramVersion);

    addRow(1, QStringLiteral("Version"), QStringLiteral("deux cent"));
    EXPECT_THROW(SplashLoadData(), KorvaneFunctions::KvError);
    EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.contains(QStringLiteral("AppConfig.SplashLoadData")));
}

QV_DB_TEST_SUITE(SplashLoadDataTest);

}  // namespace
