// An existing site's schema after the start-up upgrade, compared with a fresh
// database of the same engine through the engine's own catalogue: every
// column (type, nullability, default), index and reference alike. On MariaDB
// the site is one of version 250 brought up by the chain, in the server's
// strict mode and without it; elsewhere a database made by an earlier version
// of this program (a table without its defaults, a column, an index).
#include "DbFixture.h"
#include "LegacySchema.h"
#include "RowsOf.h"
#include "SchemaPicture.h"
#include "data/Dialect.h"
#include "data/References.h"
#include "data/SqlRunner.h"
#include "data/SiteSchema.h"
#include "data/Upgrade.h"
#include "data/UpgradeSteps.h"
#include "data/SiteSettings.h"
#include "data/schema/SchemaDef.h"
#include "stock/StockSubsystem.h"

#include <QRegularExpression>

namespace {

using namespace KorvaneData;

std::string lines(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }

class SiteSchemaTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        shellServices.statusText = [this](const QString& text, int, int) { statuses << text; };
        fresh = qvtest::PictureOfSchema(kind());
        ASSERT_FALSE(fresh.isEmpty());
    }

    // A site of version 250, brought up to date at a start.
    void upgradeLegacySite(const QString& sqlMode) {
        Execute(QStringLiteral("SET SESSION sql_mode = ?"), {sqlMode});
        ASSERT_TRUE(qvtest::MakeLegacyDatabase());
        qvtest::TempEnv::writeFile(env.home() + KorvaneData::upgrade::ScriptFileName, QByteArray());
        UpgradeSchema();
        ASSERT_EQ(GetBaseOption("Version", ""), "290");
    }

    QStringList differences() { return qvtest::SchemaDifferences(fresh, qvtest::PictureOfSchema(kind())); }

    qvtest::SchemaPicture fresh;
    QStringList statuses;
    Stock::StockSubsystem stock;
    qvtest::ScopedService<KorvaneData::StockServices> stockInstalled{KorvaneData::services::stock, &stock};
};

class UpgradedSiteSchemaTest : public SiteSchemaTest {
protected:
    // The site of version 250 as the upgrade leaves it: the fresh schema
    // but for the two columns whose rows cannot take it (shelf lives of 180
    // days where a fresh site keeps a one-letter flag, and prices never
    // given), named in the status bar; once those rows are mended, the next
    // start gives the fresh schema whole.
    void expectFreshSchema(const QString& sqlMode) {
        upgradeLegacySite(sqlMode);
        const QStringList diff = differences();
        ASSERT_EQ(diff.size(), 2) << lines(diff);
        EXPECT_TRUE(diff[0].startsWith("column mp.dlc: int unsigned | NO | 1 |")) << lines(diff);
        EXPECT_TRUE(diff[1].startsWith("column mp.prixcollecte: varchar(10) | YES | '' |")) << lines(diff);
        EXPECT_TRUE(statuses.contains("Tables du site différentes d'une base neuve : mp (détail dans le journal).")) << lines(statuses);
        // The rows are kept as they were.
        EXPECT_EQ(qvtest::RowsOf("SELECT idmp, dlc, prixcollecte FROM mp ORDER BY idmp"),
                  QStringList({"1|180|NULL", "2|180|NULL", "3|90|8.00"}));
        // The next start counts those rows again and changes nothing: the
        // catalogue's two reads and the two counts.
        const qint64 before = KorvaneData::StatementCount;
        EXPECT_EQ(ConvergeSiteSchema().size(), 2);
        EXPECT_EQ(KorvaneData::StatementCount - before, 4);

        Execute("UPDATE mp SET dlc = 1");
        Execute("UPDATE mp SET prixcollecte = '' WHERE prixcollecte IS NULL");
        UpgradeSchema();
        const QStringList mended = differences();
        EXPECT_EQ(mended.size(), 0) << lines(mended);
    }
};

TEST_P(UpgradedSiteSchemaTest, StrictServerGivesTheFreshSchema) {
    expectFreshSchema(QStringLiteral("STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION"));
}

TEST_P(UpgradedSiteSchemaTest, LenientServerGivesTheFreshSchema) { expectFreshSchema(QString()); }

// A site an earlier version of this program brought up keeps the former
// program's unsigned keys, with references between them that the server
// will not retype, and a table without its defaults: the next start drops
// the reference, retypes both columns and adds the reference again.
TEST_P(UpgradedSiteSchemaTest, SiteBroughtUpByAnEarlierVersionGivesTheFreshSchema) {
    ASSERT_TRUE(qvtest::MakeLegacyDatabase());
    Execute("UPDATE mp SET dlc = 1, prixcollecte = COALESCE(prixcollecte, 0)");
    qvtest::TempEnv::writeFile(env.home() + KorvaneData::upgrade::ScriptFileName, QByteArray());
    UpgradeSchema();
    ASSERT_EQ(differences(), QStringList());

    Execute("ALTER TABLE commande_fab DROP FOREIGN KEY fk_commande_fab_idfab");
    Execute("ALTER TABLE fab MODIFY idfab INT UNSIGNED NOT NULL AUTO_INCREMENT, ALTER conforme DROP DEFAULT");
    Execute("ALTER TABLE commande_fab MODIFY idfab INT UNSIGNED NOT NULL DEFAULT 0");
    Execute("ALTER TABLE commande_fab ADD CONSTRAINT fk_commande_fab_idfab FOREIGN KEY (idfab) REFERENCES fab (idfab)");
    ASSERT_EQ(differences().size(), 3) << lines(differences());

    statuses.clear();
    UpgradeSchema();
    const QStringList after = differences();
    EXPECT_EQ(after.size(), 0) << lines(after);
    EXPECT_TRUE(statuses.isEmpty()) << lines(statuses);
    Execute("INSERT INTO fab (nomfab) VALUES ('F1')");
    EXPECT_EQ(GetStringValue("SELECT conforme FROM fab WHERE nomfab = 'F1'", "(null)"), "");
}

INSTANTIATE_TEST_SUITE_P(Db, UpgradedSiteSchemaTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

// A database made by an earlier version of this program, on every engine.
class EarlierSiteSchemaTest : public SiteSchemaTest {
protected:
    // `table` made again as an earlier version made it: `change` applied to
    // its description, and no default in its definition.
    void remake(const QString& table, const std::function<void(schema::Table&)>& change) {
        schema::Table older = *schema::ProjectSchema().table(table);
        change(older);
        QStringList ddl = dialect().createTable(older);
        static const QRegularExpression defaults(QStringLiteral(" DEFAULT ('[^']*'|[-0-9.]+)"));
        ddl[0].replace(defaults, QString());
        const QString off = kind() == qvtest::DbKind::MariaDB ? QStringLiteral("SET foreign_key_checks = 0")
                            : kind() == qvtest::DbKind::SQLite ? QStringLiteral("PRAGMA foreign_keys = OFF")
                                                               : QString();
        if (!off.isEmpty()) Execute(off);
        Execute(QStringLiteral("DROP TABLE %1%2").arg(table, kind() == qvtest::DbKind::PostgreSQL ? QStringLiteral(" CASCADE") : QString()));
        for (const QString& sql : ddl) Execute(sql);
        if (!off.isEmpty()) Execute(QString(off).replace(QLatin1Char('0'), QLatin1Char('1')).replace(QLatin1String("OFF"), QLatin1String("ON")));
    }

    // The batches' table of an earlier version: no defaults, `conforme`
    // taking NULL, `numlot` narrower, without `statutfab` nor the index on `numof`.
    void remakeOlderBatches() {
        remake(QStringLiteral("fab"), [](schema::Table& t) {
            for (schema::Column& c : t.columns) {
                if (c.name == QLatin1String("conforme")) c.nullable = true;
                if (c.name == QLatin1String("numlot")) c.length = 10;
            }
            t.columns.removeIf([](const schema::Column& c) { return c.name == QLatin1String("statutfab"); });
            t.indexes.removeIf([](const schema::Index& ix) { return ix.columns == QStringList{QStringLiteral("numof")}; });
        });
    }
};

// A fresh database is the description: the start reads the catalogue
// (columns, then indexes, then checks where the engine has them) and changes nothing.
TEST_P(EarlierSiteSchemaTest, FreshDatabaseIsOnlyRead) {
    const qint64 before = KorvaneData::StatementCount;
    EXPECT_EQ(ConvergeSiteSchema(), QStringList());
    EXPECT_EQ(KorvaneData::StatementCount - before, kind() == qvtest::DbKind::MariaDB ? 2 : 3);
    EXPECT_TRUE(statuses.isEmpty());
}

// What the earlier database lacks is added and what it has otherwise
// changed; a batch then takes its table's defaults, as on a fresh database.
TEST_P(EarlierSiteSchemaTest, StartGivesTheFreshSchema) {
    remakeOlderBatches();
    const QStringList before = differences();
    EXPECT_GE(before.size(), 10) << lines(before);
    UpgradeSchema();
    const QStringList after = differences();
    EXPECT_EQ(after.size(), 0) << lines(after);
    Execute("INSERT INTO fab (nomfab) VALUES ('F1')");
    EXPECT_EQ(qvtest::RowsOf("SELECT conforme, nettmelangeuse, statutfab, quantitefab FROM fab"), QStringList{"|N|0|0"});
}

// Rows that cannot take what a fresh database requires (NULLs where it has
// none, two depots of one name under its unique index) are named and kept;
// the rest of the table is brought up all the same, and mended rows take it
// at the next start.
TEST_P(EarlierSiteSchemaTest, RowsThatCannotTakeTheSchemaAreReportedAndKept) {
    remakeOlderBatches();
    remake(QStringLiteral("depot"), [](schema::Table& t) { t.indexes.clear(); });
    Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab, quantitedest, nomtechnicien, nettmelangeuse, siloattente, "
            "conforme, numof, numlot) VALUES (1, 'F1', '202612150800', 1000, 0, '', 'N', '', NULL, '', '')");
    Execute("INSERT INTO depot (iddepot, nomdepot, couleurdepot, modeledepot, prefixedepot, cellules, typefab) VALUES "
            "(21, 'Nord', 0, '', '', '', ''), (22, 'NORD', 0, '', '', '', '')");
    const QStringList reports = ConvergeSiteSchema();
    AddSiteConstraints();  // the reference PostgreSQL dropped with the table
    EXPECT_TRUE(reports.contains("Table fab : 1 ligne(s) sans valeur dans conforme ; la colonne les accepte encore et ces lignes sont gardées."))
        << lines(reports);
    EXPECT_TRUE(reports.contains("Table depot : 1 valeur(s) de (nomdepot) se répètent ; l'index unique n'est pas ajouté et ces lignes "
                                 "sont gardées."))
        << lines(reports);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), "Tables du site différentes d'une base neuve : fab, depot (détail dans le journal).");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab WHERE conforme IS NULL"), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM depot WHERE iddepot IN (21, 22)"), 2);
    // Only those two differ from a fresh database; a new batch takes its defaults.
    const QStringList left = differences();
    EXPECT_EQ(left.size(), 2) << lines(left);
    Execute("INSERT INTO fab (nomfab) VALUES ('F2')");
    EXPECT_EQ(GetStringValue("SELECT conforme FROM fab WHERE nomfab = 'F2'", "(null)"), "");

    Execute("UPDATE fab SET conforme = '' WHERE conforme IS NULL");
    Execute("UPDATE depot SET nomdepot = 'Nord 2' WHERE iddepot = 22");
    EXPECT_EQ(ConvergeSiteSchema(), QStringList());
    AddSiteConstraints();
    const QStringList mended = differences();
    EXPECT_EQ(mended.size(), 0) << lines(mended);
}

QV_DB_TEST_SUITE(EarlierSiteSchemaTest);

// A fresh site stripped of one kind of rule at a time, on every engine: the
// comparison sees it gone, and the next start puts it back.
class StrippedSiteSchemaTest : public EarlierSiteSchemaTest {
protected:
    struct Strip {
        const char* what;
        const char* table;
        std::function<void(schema::Table&)> change;  // the description the table is made again from; none: dropped
        bool dropChecks = false;                      // its CHECKs left out
        QList<qvtest::DbKind> engines = {};           // where a fresh table has that rule; empty: every engine
    };

    // `table` made again from its description as `change` leaves it, with
    // its rows' defaults; without its CHECKs where asked.
    void remakeStripped(const Strip& strip) {
        const QString table = QString::fromLatin1(strip.table);
        const QString off = kind() == qvtest::DbKind::MariaDB ? QStringLiteral("SET foreign_key_checks = 0")
                            : kind() == qvtest::DbKind::SQLite ? QStringLiteral("PRAGMA foreign_keys = OFF")
                                                               : QString();
        if (!off.isEmpty()) Execute(off);
        Execute(QStringLiteral("DROP TABLE %1%2").arg(table, kind() == qvtest::DbKind::PostgreSQL ? QStringLiteral(" CASCADE") : QString()));
        if (strip.change) {
            schema::Table older = *schema::ProjectSchema().table(table);
            strip.change(older);
            QStringList ddl = dialect().createTable(older);
            static const QRegularExpression checks(QStringLiteral(" CHECK \\((?:[^()]|\\([^()]*\\))*\\)"));
            if (strip.dropChecks) ddl[0].replace(checks, QString());
            for (const QString& sql : ddl) Execute(sql);
        }
        if (!off.isEmpty()) Execute(QString(off).replace(QLatin1Char('0'), QLatin1Char('1')).replace(QLatin1String("OFF"), QLatin1String("ON")));
    }
};

TEST_P(StrippedSiteSchemaTest, StartPutsBackEachKindOfRule) {
    using qvtest::DbKind;
    const auto column = [](schema::Table& t, const char* name) -> schema::Column& {
        for (schema::Column& c : t.columns)
            if (c.name == QLatin1String(name)) return c;
        ADD_FAILURE() << "no column " << name;
        return t.columns.first();
    };
    const QList<Strip> strips = {
        // SQLite checks every text's length, PostgreSQL a text column's; MariaDB refuses on its own.
        {"length checks", "commande", [](schema::Table&) {}, true, {DbKind::SQLite, DbKind::PostgreSQL}},
        {"a unique index", "depot", [](schema::Table& t) { t.indexes.clear(); }},
        {"an index", "commande", [](schema::Table& t) { t.indexes.removeIf([](const schema::Index& ix) { return ix.columns == QStringList{"datesouhaitee", "idclient"}; }); }},
        {"a default", "commande", [&](schema::Table& t) { column(t, "statutcommande").hasDefault = false; }},
        {"a column refusing NULL", "depot", [&](schema::Table& t) { column(t, "typefab").nullable = true; }},
        {"a column taking NULL", "depot", [&](schema::Table& t) { column(t, "idextdepot").nullable = false; }},
        {"a primary key", "client_fact", [&](schema::Table& t) { column(t, "idclient").key = false; }},
        {"the counting key", "depot", [&](schema::Table& t) {
             schema::Column& c = column(t, "iddepot");
             c.key = false;
             c.autoIncrement = false;
         }},
        {"the key's counter", "depot", [&](schema::Table& t) { column(t, "iddepot").autoIncrement = false; }},
        {"a reference", "commande_fab", [](schema::Table& t) { t.foreignKeys.removeIf([](const schema::ForeignKey& fk) { return fk.column == "idfab"; }); }},
        {"a column's width", "depot", [&](schema::Table& t) { column(t, "modeledepot").length = 10; }},
        {"a column", "depot", [](schema::Table& t) { t.columns.removeIf([](const schema::Column& c) { return c.name == "idextdepot"; }); }},
        {"a table", "client_fact", nullptr},
    };
    for (const Strip& strip : strips) {
        if (!strip.engines.isEmpty() && !strip.engines.contains(kind())) continue;
        SCOPED_TRACE(strip.what);
        remakeStripped(strip);
        const QStringList before = differences();
        EXPECT_FALSE(before.isEmpty());
        statuses.clear();
        UpgradeSchema();
        const QStringList after = differences();
        EXPECT_EQ(after.size(), 0) << lines(after) << "\nbefore:\n" << lines(before);
        EXPECT_TRUE(statuses.isEmpty()) << lines(statuses);
        if (!after.isEmpty()) {
            // The next kind starts from a fresh table.
            remakeStripped({strip.what, strip.table, [](schema::Table&) {}});
            AddSiteConstraints();
        }
    }
}

// A key that counts no more, on a table with rows: the start gives it its
// counter again, past the largest key, and a number once given is not given
// again; NULL for the key takes the next number as on a fresh database.
TEST_P(StrippedSiteSchemaTest, CounterComesBackPastTheLargestKey) {
    remakeStripped({"the key's counter", "depot", [](schema::Table& t) { t.columns[0].autoIncrement = false; }});
    ASSERT_EQ(schema::ProjectSchema().table("depot")->columns[0].name, "iddepot");
    Execute("INSERT INTO depot (iddepot, nomdepot) VALUES (5, 'Cinq'), (9, 'Neuf')");
    ASSERT_FALSE(differences().isEmpty());
    UpgradeSchema();
    const QStringList after = differences();
    EXPECT_EQ(after.size(), 0) << lines(after);
    EXPECT_TRUE(statuses.isEmpty()) << lines(statuses);
    Execute("INSERT INTO depot (nomdepot) VALUES ('Dix')");
    Execute("DELETE FROM depot WHERE nomdepot = 'Dix'");
    Execute("INSERT INTO depot (iddepot, nomdepot) VALUES (NULL, 'Onze')");
    EXPECT_EQ(qvtest::RowsOf("SELECT iddepot, nomdepot FROM depot ORDER BY iddepot"), QStringList({"5|Cinq", "9|Neuf", "11|Onze"}));
    EXPECT_EQ(ConvergeSiteSchema(), QStringList());
}

// MariaDB would give a row keyed 0 another key when its counter comes back:
// the row is named and kept, the table left without its counter.
TEST_P(StrippedSiteSchemaTest, CounterIsNotPutBackOverAKeyOfZero) {
    remakeStripped({"the key's counter", "depot", [](schema::Table& t) { t.columns[0].autoIncrement = false; }});
    Execute("INSERT INTO depot (iddepot, nomdepot) VALUES (0, 'Zero'), (4, 'Quatre')");
    const QStringList reports = ConvergeSiteSchema();
    if (kind() == qvtest::DbKind::MariaDB) {
        EXPECT_EQ(reports, QStringList{"Table depot : 1 ligne(s) ont 0 pour clé iddepot, que son compteur changerait ; la colonne "
                                       "reste sans compteur et ces lignes sont gardées."});
    } else {
        EXPECT_EQ(reports, QStringList());
        EXPECT_EQ(differences(), QStringList());
    }
    EXPECT_EQ(qvtest::RowsOf("SELECT iddepot, nomdepot FROM depot ORDER BY iddepot"), QStringList({"0|Zero", "4|Quatre"}));
}

// A site made by an earlier version of this program (no defaults in any
// table) is made again table by table at the start: every length check comes
// back with it, and a depot name longer than its column is refused as on a
// fresh site.
TEST_P(StrippedSiteSchemaTest, EarlierSiteKeepsItsLengthChecks) {
    for (const schema::Table& t : schema::ProjectSchema().tables) remake(t.name, [](schema::Table&) {});
    UpgradeSchema();
    const QStringList after = differences();
    EXPECT_EQ(after.size(), 0) << lines(after);
    const QString name(31, QLatin1Char('N'));
    EXPECT_THROW(Execute("INSERT INTO depot (nomdepot) VALUES (?)", {name}), KorvaneFunctions::KvError);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM depot WHERE nomdepot = ?", {name}), 0);
    Execute("INSERT INTO depot (nomdepot) VALUES (?)", {name.left(30)});
}

// The comparison reads each engine's own CHECK constraints: one the site
// added is a difference, and the start keeps it as the site's own.
TEST_P(StrippedSiteSchemaTest, SiteCheckIsSeenAndKept) {
    const QString own = QStringLiteral("CONSTRAINT depot_own_check CHECK (couleurdepot >= 0)");
    if (kind() == qvtest::DbKind::SQLite) {
        // SQLite adds no constraint to a table: made again with it.
        Execute("PRAGMA foreign_keys = OFF");
        Execute("DROP TABLE depot");
        QStringList ddl = dialect().createTable(*schema::ProjectSchema().table("depot"));
        ddl[0].insert(ddl[0].lastIndexOf(QLatin1Char(')')), QStringLiteral(",\n  ") + own + QLatin1Char('\n'));
        for (const QString& sql : ddl) Execute(sql);
        Execute("PRAGMA foreign_keys = ON");
    } else {
        Execute(QStringLiteral("ALTER TABLE depot ADD ") + own);
    }
    const QStringList before = differences();
    ASSERT_EQ(before.size(), 1) << lines(before);
    EXPECT_TRUE(before[0].startsWith("check depot CHECK (")) << lines(before);
    UpgradeSchema();
    EXPECT_EQ(differences(), before);
}

QV_DB_TEST_SUITE(StrippedSiteSchemaTest);

}  // namespace
