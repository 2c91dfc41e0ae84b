// The schema upgrade chain on MariaDB, from a database at version 250 with the
// older stock model, and what it leaves alone elsewhere.
#include "DbFixture.h"
#include "FixedClock.h"
#include "LegacySchema.h"
#include "data/DataHooks.h"
#include "data/References.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Upgrade.h"
#include "data/schema/SchemaDef.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "shell/Plugins.h"
#include "stock/ConvertStocks.h"
#include "stock/StockLedger.h"
#include "stock/StockSubsystem.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QWidget>
#include <functional>
#include <optional>

namespace {

using namespace KorvaneData;

struct Shown {
    QString text;
    int icon;
    int durationMs;
};

QString cellText(const QVariant& v) {
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

// Every row of the query, its fields joined by "|".
QStringList rows(const QString& sql, const QVariantList& params = {}) {
    RecordSet rs = OpenReq(sql, params);
    QStringList out;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.FieldCount(); ++i) fields << cellText(rs.Field(i));
        out << fields.join(QLatin1Char('|'));
    }
    CloseRs(rs);
    return out;
}

QStringList tables() {
    return rows(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME"));
}

// Columns as "name type nullable", integer display widths left out.
QStringList columnsOf(const QString& table) {
    static const QRegularExpression width(QStringLiteral("^(tinyint|smallint|int|bigint)\\(\\d+\\)"));
    QStringList out;
    for (const QString& row : rows(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE FROM information_schema.COLUMNS "
                                                  "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                                   {table})) {
        QStringList f = row.split(QLatin1Char('|'));
        f[1].replace(width, QStringLiteral("\\1"));
        out << f.join(QLatin1Char(' '));
    }
    return out;
}

// Keys as "P:cols" (primary), "U:cols" (unique) and "I:cols" (other indexes), sorted.
QStringList keysOf(const QString& table) {
    QStringList out;
    for (const QString& row : rows(QStringLiteral("SELECT INDEX_NAME, NON_UNIQUE, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) "
                                                  "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                                                  "GROUP BY INDEX_NAME, NON_UNIQUE"),
                                   {table})) {
        const QStringList f = row.split(QLatin1Char('|'));
        const QString kind = f[0] == QLatin1String("PRIMARY") ? QStringLiteral("P") : f[1] == QLatin1String("0") ? QStringLiteral("U") : QStringLiteral("I");
        out << kind + QLatin1Char(':') + f[2];
    }
    out.sort();
    return out;
}

// The whole database as text: every table's columns (with defaults), indexes
// (with names) and rows.
QStringList dump() {
    QStringList out;
    for (const QString& table : tables()) {
        out << QStringLiteral("table ") + table;
        out << rows(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT FROM information_schema.COLUMNS "
                                   "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                    {table});
        out << rows(QStringLiteral("SELECT INDEX_NAME, NON_UNIQUE, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) "
                                   "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                                   "GROUP BY INDEX_NAME, NON_UNIQUE ORDER BY INDEX_NAME"),
                    {table});
        QStringList data = rows(QStringLiteral("SELECT * FROM `%1`").arg(table));
        data.sort();
        out << data;
    }
    return out;
}

// The first place where two dumps differ, for a readable failure.
std::string firstDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QStringLiteral("(end)");
        const QString y = i < b.size() ? b[i] : QStringLiteral("(end)");
        if (x != y) return QStringLiteral("line %1: \"%2\" instead of \"%3\"").arg(i).arg(x, y).toStdString();
    }
    return "none";
}

QByteArray ansi(const QString& text) {
    QStringEncoder encode("windows-1252");
    return encode(text);
}

// The goods list the stock step runs: Windows-1252, CR LF, blank lines.
const QString GoodsScript = QStringLiteral(
    "INSERT INTO marchandise (nommarchandise, niveaumarchandise) VALUES ('Blé', 'A');\r\n"
    "\r\n"
    "INSERT INTO marchandise (nommarchandise, niveaumarchandise) VALUES ('Engrais', 'C');\r\n"
    "INSERT INTO marchandise (nommarchandise, niveaumarchandise) VALUES ('Déchets', 'I');\r\n"
    "   \r\n");

// Watches the actions of the steps for its scope.
class ActionWatch final : public KorvaneData::upgrade::ActionProbe {
public:
    explicit ActionWatch(std::function<void(int version, int action)> ran)
        : m_ran(std::move(ran)), m_previous(KorvaneData::upgrade::SetActionProbe(this)) {}
    ~ActionWatch() override { KorvaneData::upgrade::SetActionProbe(m_previous); }
    ActionWatch(const ActionWatch&) = delete;
    ActionWatch& operator=(const ActionWatch&) = delete;
    void ActionRan(int version, int action) override { m_ran(version, action); }

private:
    std::function<void(int, int)> m_ran;
    KorvaneData::upgrade::ActionProbe* m_previous;
};

struct BrokenStep : KorvaneFunctions::KvError {
    BrokenStep() : KorvaneFunctions::KvError(KorvaneFunctions::Err::Internal, QStringLiteral("panne simulée")) {}
};

class UpgradeTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // What the site's tables keep otherwise than a fresh database's is
        // told apart from the chain's and the conversion's messages.
        shellServices.statusText = [this](const QString& text, int icon, int ms) {
            if (text.startsWith(QStringLiteral("Tables du site différentes d'une base neuve")))
                siteStatuses << text;
            else
                statuses.append({text, icon, ms});
        };
        watch.emplace([this](int version, int action) {
            ++actionsRun;
            if (version == breakAt.first && action == breakAt.second) throw BrokenStep();
        });
        makeLegacyDatabase();
        writeScript(ansi(GoodsScript));
    }

    void TearDown() override {
        watch.reset();
        DbTest::TearDown();
    }

    // Replaces the fresh schema by the tables of a database at version 250.
    void makeLegacyDatabase() { ASSERT_TRUE(qvtest::MakeLegacyDatabase()); }

    static void writeFile(const QString& path, const QByteArray& bytes) { qvtest::TempEnv::writeFile(path, bytes); }
    void writeScript(const QByteArray& bytes) { writeFile(env.home() + QStringLiteral("polvandre.sql"), bytes); }

    QString version() { return GetBaseOption(QStringLiteral("Version"), QStringLiteral("(none)")); }

    // Runs the chain once; false when it stopped on a failure.
    bool upgrade() {
        try {
            UpgradeSchema();
            return true;
        } catch (const KorvaneFunctions::KvError& e) {
            failure = QStringLiteral("[%1] %2").arg(e.number()).arg(e.description());
            for (const auto& box : ui->boxes) failure += QStringLiteral(" / box: ") + box.text;
            return false;
        }
    }

    void expectSameDatabaseAfterBreaks(const QList<std::pair<int, int>>& breaks);

    QString failure;  // what stopped the last upgrade()

    QList<Shown> statuses;
    QStringList siteStatuses;
    int actionsRun = 0;
    std::pair<int, int> breakAt{0, 0};
    // The stock conversion is the stock subsystem's own.
    Stock::StockSubsystem stock;
    qvtest::ScopedService<KorvaneData::StockServices> stockInstalled{KorvaneData::services::stock, &stock};
    std::optional<ActionWatch> watch;
};

INSTANTIATE_TEST_SUITE_P(Db, UpgradeTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

// From 250 to 290 in one start, with the data moves of the stock, date,
// client and depot steps.
TEST_P(UpgradeTest, UpgradesFrom250To290) {
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(version(), "290");
    EXPECT_TRUE(ui->boxes.isEmpty());
    // Shelf lives in days and prices never given stay as they are (SiteSchemaTest).
    EXPECT_EQ(siteStatuses, QStringList{"Tables du site différentes d'une base neuve : mp (détail dans le journal)."});

    // Cleaning kinds renumbered, the new kind 14 added, levels given.
    EXPECT_EQ(rows("SELECT idchangement, lettrechangement, nomchangement, niveauchangement FROM changement ORDER BY idchangement"),
              QStringList({"5|S|Sortie fab|", "6|M|Sortie MP|", "11|1|Balayage|A", "12|2|Aspiration|B", "13|3|Lavage|B",
                           "14|4|Détergent|C", "15|5|Désinfection|D", "16|6|Vide sanitaire|D"}));
    // Stock operations: letters moved up once, cells from their series, dates repaired.
    EXPECT_EQ(rows("SELECT idstockop, idstockserie, idstockentree, nocellule, quantiteop, dateheureop, lettrechangement "
                   "FROM stock_op ORDER BY idstockop"),
              QStringList({"1|1|1|1|1000|200811010800|E", "2|1|NULL|1|-200|200811050900|S", "3|2|0|2|-300|200903150000|R",
                           "4|2|2|2|300|200812010800|E", "5|2|NULL|2|0|200812020800|5", "6|2|NULL|2|0|200812030800|6",
                           "7|3|NULL|$|-50|200901101000|S", "8|3|NULL|$|-20|200901150800|S"}));
    // Receipts copied from the older table, bags where there was no cell,
    // linked to their series (not the one whose operation is missing), depot 11.
    EXPECT_EQ(rows("SELECT idstockentree, idmp, quantitemp, iddepot, nocellule, conditionnement, idstockserie, bilanfincellule, "
                   "mpavant, lettrechangement, dateperemption FROM stock_entree ORDER BY idstockentree"),
              QStringList({"1|1|1000|11|1|V|1|0||N|20090501", "2|1|300|11|2|V|2|120|Orge|5|20090601",
                           "3|3|40|11||S|NULL|0||6|20090901"}));
    // Series dates from their operations (the one still dated "dd/mm/yyyy" left out).
    EXPECT_EQ(rows("SELECT idstockserie, idmp, dateheuredebut, dateheurefin FROM stock_serie ORDER BY idstockserie"),
              QStringList({"1|1|200811010800|200811050900", "2|1|200812010800|200812030800",
                           "3|2|190001010000|200901150800", "4|3||"}));
    // Current series and stock; prices as texts; stock by depot from them.
    EXPECT_EQ(rows("SELECT idmp, idstockserie, quantitemp, prix, prixcollecte, sacs, afficher, quantitesac FROM mp ORDER BY idmp"),
              QStringList({"1|2|300|12.50|NULL|0|1|0", "2|3|100||NULL|0|1|0", "3|4|40||8.00|0|1|0"}));
    EXPECT_EQ(rows("SELECT idmp, iddepot, idstockserie, quantitemp FROM stock_depot ORDER BY idmp"),
              QStringList({"1|11|NULL|300", "2|11|NULL|100", "3|11|NULL|40"}));
    EXPECT_EQ(rows("SELECT idformule, iddepot FROM formule_depot ORDER BY idformule"), QStringList({"1|11", "2|11"}));
    // Order lines delivered from stock ("$" is the bagged stock: no cell);
    // links without an order line are left out.
    EXPECT_EQ(rows("SELECT * FROM commande_mp_produit ORDER BY idproduit"), QStringList({"1|8||||", "2|7|3|||"}));
    EXPECT_EQ(rows("SELECT idproduit, iddepot, statutenvoi FROM commande_produit ORDER BY idproduit"),
              QStringList({"1|11|", "2|11|"}));
    // Clients that never ordered get status 8, except client 1.
    EXPECT_EQ(rows("SELECT idclient, codestatut FROM client ORDER BY idclient"), QStringList({"1|1", "2|1", "3|8"}));
    // The goods list from the script, blank lines left out.
    EXPECT_EQ(rows("SELECT * FROM marchandise ORDER BY idmarchandise"),
              QStringList({"1|NULL|Blé|A", "2|NULL|Engrais|C", "3|NULL|Déchets|I"}));
    EXPECT_EQ(rows("SELECT idval, catval FROM val ORDER BY idval"), QStringList({"1|7", "2|2"}));
    EXPECT_EQ(rows("SELECT idplanning, statuttrace, statutfact FROM planning ORDER BY idplanning"), QStringList({"1|1|1", "2|0|0"}));
    EXPECT_EQ(rows("SELECT idfabmp, nocellule, typepesee FROM fab_mp ORDER BY idfabmp"), QStringList({"1||1", "2|1|0"}));

    // The older stock tables and the transient ones are gone.
    const QStringList left = tables();
    for (const char* gone : {"mp_stock", "stock_cellule", "stock_fab", "stock_mp_lien", "commande_mp_stock", "stock_lien",
                             "formule_melange", "upgrade_258_letters"})
        EXPECT_FALSE(left.contains(QString::fromUtf8(gone))) << gone;

    // Every table InnoDB: the older ones converted, the new ones made so.
    EXPECT_EQ(rows("SELECT TABLE_NAME, ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                   "AND ENGINE <> 'InnoDB'"),
              QStringList());

    // Every reference kept, though the older keys are INT UNSIGNED and the
    // columns naming them INT.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = DATABASE() "
                   "AND REFERENCED_TABLE_NAME IS NOT NULL"),
              QStringList({QString::number(KorvaneData::SiteReferences().size())}));

    // The stock and date steps speak in the status bar, then the conversion
    // names each table it converts, then the stock sums are built.
    ASSERT_GT(statuses.size(), 11);
    EXPECT_EQ(statuses.last().text, "Calcul des cumuls de stock terminé.");
    statuses.resize(statuses.size() - 5);
    EXPECT_EQ(statuses[0].text, "Mise à jour majeure en cours, merci de patienter...");
    EXPECT_EQ(statuses[0].icon, 3);
    EXPECT_EQ(statuses[0].durationMs, 0);
    EXPECT_TRUE(QRegularExpression("^Mise à jour terminée en \\d+ secondes\\.$").match(statuses[1].text).hasMatch())
        << statuses[1].text.toStdString();
    EXPECT_EQ(statuses[1].icon, 9);
    EXPECT_EQ(statuses[1].durationMs, 5000);
    EXPECT_EQ(statuses[2].text, "Mise à jour en cours, merci de patienter...");
    EXPECT_EQ(statuses[3].text, "Mise à jour terminée.");
    EXPECT_EQ(statuses[3].icon, 9);
    const qsizetype converted = statuses.size() - 5;
    EXPECT_TRUE(statuses[4].text.startsWith(QStringLiteral("Conversion des tables en InnoDB (1/%1) : ").arg(converted)))
        << statuses[4].text.toStdString();
    EXPECT_TRUE(statuses[4].text.endsWith(", merci de patienter...")) << statuses[4].text.toStdString();
    EXPECT_EQ(statuses[4].icon, 3);
    EXPECT_EQ(statuses[4].durationMs, 0);
    EXPECT_TRUE(statuses[4 + converted - 1].text.startsWith(QStringLiteral("Conversion des tables en InnoDB (%1/%1) : ").arg(converted)));
    EXPECT_EQ(statuses.last().text, "Conversion des tables en InnoDB terminée.");
    EXPECT_EQ(statuses.last().icon, 9);
}

// A site whose orders name clients that are gone: the upgrade says so (status
// bar and log, table and count) and keeps the rows; the site works on without
// the reference. Once the rows are mended, the next start adds it, and it holds.
TEST_P(UpgradeTest, OrdersOfMissingClientsKeepTheSiteWorkingUntilMended) {
    Execute("INSERT INTO `commande` (`idcommande`, `idclient`, `commentairecommande`) VALUES (2, 99, 'Client disparu'), (3, 98, '')");
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(version(), "290");
    EXPECT_TRUE(ui->boxes.isEmpty());
    const QString report = "Table commande : 2 ligne(s) désignent par idclient une ligne de client qui n'existe pas ; "
                           "la contrainte fk_commande_idclient n'est pas ajoutée et ces lignes sont gardées.";
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::DataPath + "quiverton.log"));
    EXPECT_TRUE(log.contains(report)) << log.toStdString();
    bool told = false;
    for (const Shown& s : statuses)
        told = told || s.text == "Références non garanties par la base : commande (2) (détail dans le journal).";
    EXPECT_TRUE(told);
    const QString keys = "SELECT COLUMN_NAME, REFERENCED_TABLE_NAME FROM information_schema.KEY_COLUMN_USAGE "
                         "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'commande' AND REFERENCED_TABLE_NAME IS NOT NULL";
    EXPECT_EQ(rows(keys), QStringList());
    // Nothing deleted; the rows are read, written and deleted as before.
    EXPECT_EQ(rows("SELECT idcommande, idclient FROM commande ORDER BY idcommande"), QStringList({"1|2", "2|99", "3|98"}));
    Execute("UPDATE commande SET commentairecommande = 'Vu' WHERE idclient = 99");
    Execute("INSERT INTO commande (idcommande, idclient) VALUES (4, 97)");
    Execute("DELETE FROM commande WHERE idcommande = 4");

    // The next start with the rows still there: reported again, nothing added.
    statuses.clear();
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(rows(keys), QStringList());
    EXPECT_FALSE(statuses.isEmpty());

    // Mended: the next start adds the reference, which then refuses an order of no client.
    Execute("UPDATE commande SET idclient = 3 WHERE idclient IN (98, 99)");
    statuses.clear();
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(rows(keys), QStringList({"idclient|client"}));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_THROW(Execute("INSERT INTO commande (idcommande, idclient) VALUES (5, 97)"), KorvaneData::ReferenceRefused);
    EXPECT_EQ(rows("SELECT idcommande, idclient FROM commande ORDER BY idcommande"), QStringList({"1|2", "2|3", "3|3"}));
}

// A table the server will not convert stops the conversion on it, named in
// the message; it stays usable as it is, the version stays, and the next
// start converts what is left, leaving alone the tables already converted.
TEST_P(UpgradeTest, ConversionToInnoDBStopsOnARefusedTableAndResumes) {
    // MyISAM numbers a key's second column per value of the first; InnoDB
    // cannot. Large enough to come after the older tables.
    Execute("CREATE TABLE `zz_lots` (`serie` INT NOT NULL, `rang` INT NOT NULL AUTO_INCREMENT, PRIMARY KEY (`serie`, `rang`)) "
            "ENGINE = MyISAM");
    Execute("INSERT INTO `zz_lots` (`serie`) SELECT seq % 3 FROM seq_1_to_3000");
    // A larger one, left for the next start.
    Execute("CREATE TABLE `zz_journal` (`ligne` VARCHAR(40) NOT NULL) ENGINE = MyISAM");
    Execute("INSERT INTO `zz_journal` SELECT CONCAT('ligne ', seq) FROM seq_1_to_20000");
    EXPECT_FALSE(upgrade());
    EXPECT_TRUE(failure.contains("La table « zz_lots » n'a pas pu être convertie en InnoDB : ")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("La conversion reprendra au prochain démarrage.")) << failure.toStdString();
    EXPECT_EQ(version(), "290");
    EXPECT_EQ(statuses.last().text, "La conversion des tables en InnoDB a échoué.");
    EXPECT_EQ(statuses.last().icon, 7);
    // The smaller tables are converted; the refused one keeps its engine and
    // its rows, and takes more as before.
    auto engineOf = [](const char* table) {
        return rows("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?",
                    {QString::fromUtf8(table)});
    };
    EXPECT_EQ(engineOf("fabricant"), QStringList({"InnoDB"}));
    EXPECT_EQ(engineOf("zz_lots"), QStringList({"MyISAM"}));
    EXPECT_EQ(engineOf("zz_journal"), QStringList({"MyISAM"}));
    Execute("INSERT INTO `zz_lots` (`serie`) VALUES (7), (7)");
    EXPECT_EQ(rows("SELECT rang FROM zz_lots WHERE serie = 7 ORDER BY rang"), QStringList({"1", "2"}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM zz_lots"), 3002);
    const int left = GetCount("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND ENGINE = 'MyISAM'");

    Execute("DROP TABLE `zz_lots`");
    statuses.clear();
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND ENGINE <> 'InnoDB'"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM zz_journal"), 20000);
    // One per table left, then the end; then the stock sums, which the
    // broken start did not reach.
    ASSERT_EQ(statuses.size(), left + 5);
    EXPECT_EQ(statuses.last().text, "Calcul des cumuls de stock terminé.");
    EXPECT_TRUE(statuses[0].text.startsWith(QStringLiteral("Conversion des tables en InnoDB (1/%1) : ").arg(left - 1)))
        << statuses[0].text.toStdString();

    // Nothing left to convert: nothing said.
    statuses.clear();
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_TRUE(statuses.isEmpty());
}

// The upgrade itself builds the stock running sums from the ledger, after
// the last step and the conversion, as the stock itself builds them: the
// first operation after it does not rebuild a series from its whole ledger.
// A later start builds them when they are still due (a build or a conversion
// cut short); sums in place, or left to the stock to fill on first use (tables
// made again by a start that ran no step), are left alone.
TEST_P(UpgradeTest, StockRunningSumsFollowTheChain) {
    // Series 2 has two cleanings and one operation still to come (15/03/2009);
    // the series of raw material 3 has no operation.
    qvtest::ScopedClock clock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2009, 1, 20), QTime(12, 0))));
    Execute("INSERT INTO `stock_op` VALUES (9, 2, 0, 1, -40, '200812040800', 'S')");
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(keysOf("stock_cumul"), QStringList({"P:idstockserie"}));
    EXPECT_EQ(keysOf("stock_cumul_cellule"), QStringList({"I:idstockserie", "P:idstockcumulcellule"}));
    const QString series = "SELECT idstockserie, quantitecumul, idstockopraz, dateheurecumul, dateheureattente, irregulier "
                           "FROM stock_cumul ORDER BY idstockserie";
    const QString cells = "SELECT idstockserie, nocellule, quantitecumul, dateheureraz, idstockopraz FROM stock_cumul_cellule "
                          "ORDER BY idstockserie, CAST(nocellule AS BINARY)";
    auto sameAsTheStock = [&] {
        const QStringList built = rows(series), builtCells = rows(cells);
        for (int idmp : {1, 2, 3}) Stock::StocksRecalcComplet(idmp);
        EXPECT_EQ(built, rows(series));
        EXPECT_EQ(builtCells, rows(cells));
        return built;
    };
    EXPECT_EQ(sameAsTheStock(),
              QStringList({"2|-40|6|200901201200|200903150000|0", "3|-70|0|200901201200||0", "4|0|0|200901201200||0"}));
    // No work table left behind, nor the mark.
    for (const QString& t : tables()) EXPECT_FALSE(t.startsWith("upgrade_cumul")) << t.toStdString();

    // Tables made again by a start that ran no step are left empty.
    Execute("DROP TABLE `stock_cumul`;");
    Execute("DROP TABLE `stock_cumul_cellule`;");
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_TRUE(rows("SELECT * FROM stock_cumul").isEmpty());
    EXPECT_TRUE(rows("SELECT * FROM stock_cumul_cellule").isEmpty());

    // A conversion cut short leaves the sums due (marked) for the next start,
    // which builds them; cells that differ only by case are two cells.
    Execute("CREATE TABLE `upgrade_cumul_a_faire` (due INT NOT NULL) ENGINE = InnoDB");
    Execute("UPDATE stock_op SET nocellule = 'a' WHERE idstockop IN (4, 9)");
    Execute("UPDATE stock_op SET nocellule = 'A' WHERE idstockop IN (5, 7)");
    statuses.clear();
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM stock_cumul_cellule WHERE idstockserie = 2"), QStringList({"3"}));
    sameAsTheStock();
    // The build speaks in the status bar, stage by stage.
    QStringList said;
    for (const Shown& s : statuses) said << QStringLiteral("%1|%2|%3").arg(s.text).arg(s.icon).arg(s.durationMs);
    EXPECT_EQ(said, QStringList({"Calcul des cumuls de stock (1/4), merci de patienter...|3|0",
                                 "Calcul des cumuls de stock (2/4), merci de patienter...|3|0",
                                 "Calcul des cumuls de stock (3/4), merci de patienter...|3|0",
                                 "Calcul des cumuls de stock (4/4), merci de patienter...|3|0",
                                 "Calcul des cumuls de stock terminé.|9|5000"}));

    // Sums in place, or left to the stock: the next start leaves them as they are.
    Execute("UPDATE stock_cumul SET nbmaj = 7");
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(rows("SELECT DISTINCT nbmaj FROM stock_cumul"), QStringList({"7"}));
    Execute("DELETE FROM stock_cumul");
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_TRUE(rows("SELECT * FROM stock_cumul").isEmpty());

    // A build cut short (its series rows not written, its work tables and
    // its mark left): built again from the start. A cleaning with a quantity
    // marks its series (the stock rebuilds it at each use).
    Execute("CREATE TABLE `upgrade_cumul_serie` (idstockserie INT PRIMARY KEY) ENGINE = InnoDB");
    Execute("CREATE TABLE `upgrade_cumul_a_faire` (due INT NOT NULL) ENGINE = InnoDB");
    Execute("UPDATE stock_op SET quantiteop = 15 WHERE idstockop = 6");
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(rows(series), QStringList({"2|-40|6|200901201200|200903150000|1", "3|-70|0|200901201200||0", "4|0|0|200901201200||0"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM stock_cumul_cellule WHERE idstockserie = 2"), QStringList({"3"}));
    for (const QString& t : tables()) EXPECT_FALSE(t.startsWith("upgrade_cumul")) << t.toStdString();
}

// The stock step rewrites the ledger and the batch lines with whole-table
// statements, a row per system call on MyISAM: both are InnoDB from its
// first action on, with the same result.
TEST_P(UpgradeTest, LedgerConvertedBeforeTheStockStepRewritesIt) {
    QStringList engines;
    ActionWatch early([&](int version, int action) {
        if (version == 258 && action == 1)
            engines = rows("SELECT TABLE_NAME, ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                           "AND TABLE_NAME IN ('fab_mp', 'stock_op', 'mp') ORDER BY TABLE_NAME");
    });
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(engines, QStringList({"fab_mp|InnoDB", "mp|MyISAM", "stock_op|InnoDB"}));
    EXPECT_EQ(version(), "290");
}

// Stock and account remaining quantities are sums past 32 bits: their int
// columns are widened after the chain, and a widened one is left alone.
TEST_P(UpgradeTest, SumColumnsWidenedAfterTheChain) {
    // The older tables keep a contract's remaining quantity in an int.
    Execute("UPDATE `contrat_client` SET `quantiterestante` = -2147483648;");
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    const QString sql = "SELECT CONCAT(TABLE_NAME, '.', COLUMN_NAME, ' ', DATA_TYPE) FROM information_schema.COLUMNS "
                        "WHERE TABLE_SCHEMA = DATABASE() AND COLUMN_NAME IN ('quantitemp', 'quantitecumul', 'quantiterestante') "
                        "ORDER BY 1";
    const QStringList widened{"boni_client.quantiterestante bigint", "contrat_client.quantiterestante bigint",
                              "echange_client.quantiterestante bigint", "mp.quantitemp bigint", "stock_cumul.quantitecumul bigint", "stock_cumul_cellule.quantitecumul bigint",
                              "stock_depot.quantitemp bigint", "stock_entree.quantitemp int"};
    EXPECT_EQ(rows(sql), widened);
    EXPECT_EQ(rows("SELECT idmp, quantitemp FROM mp ORDER BY idmp"), QStringList({"1|300", "2|100", "3|40"}));
    EXPECT_EQ(rows("SELECT quantiterestante FROM contrat_client"), QStringList({"-2147483648"}));
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(rows(sql), widened);
}

// A site brought up from version 250 has every table and every column of a
// fresh database: what the program reads is there, whether the site had it
// before 250 or the chain added it.
TEST_P(UpgradeTest, UpgradedSiteHasEveryTableAndColumnOfAFreshOne) {
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    QStringList missing;
    const QStringList present = rows("SELECT CONCAT(TABLE_NAME, '.', COLUMN_NAME) FROM information_schema.COLUMNS "
                                     "WHERE TABLE_SCHEMA = DATABASE()");
    for (const KorvaneData::schema::Table& table : KorvaneData::schema::ProjectSchema().tables)
        for (const KorvaneData::schema::Column& column : table.columns)
            if (!present.contains(table.name + "." + column.name)) missing << table.name + "." + column.name;
    EXPECT_EQ(missing, QStringList());
}

// A step broken after one of its actions (the action's effect in, the version
// not yet moved) runs again from its first action at the next start. Each
// start below breaks once, at the next point of the list (so a step broken
// several times re-runs its finished actions each time); a last start runs to
// the end. The database must then be the one an unbroken upgrade gives: no
// second column, index or row, no letter moved twice.
void UpgradeTest::expectSameDatabaseAfterBreaks(const QList<std::pair<int, int>>& breaks) {
    // The stock sums carry the time they were built at.
    qvtest::ScopedClock clock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2009, 1, 20), QTime(12, 0))));
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    const QStringList reference = dump();
    makeLegacyDatabase();
    for (const auto& point : breaks) {
        SCOPED_TRACE(QStringLiteral("break after %1.%2").arg(point.first).arg(point.second).toStdString());
        breakAt = point;
        ASSERT_FALSE(upgrade());
        ASSERT_EQ(version(), QString::number(point.first)) << failure.toStdString();
    }
    breakAt = {0, 0};
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    const QStringList after = dump();
    EXPECT_EQ(after, reference) << firstDifference(after, reference);
}

TEST_P(UpgradeTest, BrokenEarlyStepsRunAgainToTheSameDatabase) {
    expectSameDatabaseAfterBreaks({{250, 1}, {251, 1}, {251, 2}, {253, 1}, {253, 3}, {254, 2}, {257, 2}});
}

// The stock step: copied receipts, renumbered kinds, letters (broken inside
// the shift, and after it), the conversion, dropped tables and the script.
TEST_P(UpgradeTest, BrokenStockStepRunsAgainToTheSameDatabase) {
    expectSameDatabaseAfterBreaks({{258, 3}, {258, 5}, {258, 10}, {258, 17}, {258, 18}, {258, 19}, {258, 20}, {258, 23},
                                   {258, 24}, {258, 19}, {258, 27}, {258, 31}, {258, 37}, {258, 38}, {258, 5}, {258, 39}});
}

TEST_P(UpgradeTest, BrokenLaterStepsRunAgainToTheSameDatabase) {
    expectSameDatabaseAfterBreaks({{260, 3}, {260, 4}, {264, 2}, {265, 1}, {272, 5}, {277, 2}, {277, 4}, {281, 1}, {282, 9},
                                   {283, 2}, {287, 5}, {287, 7}, {287, 12}, {287, 6}, {289, 4}});
}

// Objects made by hand before the upgrade are taken as they are: the rest of
// a statement still runs, nothing is made twice.
TEST_P(UpgradeTest, ObjectsAlreadyThereAreNotMadeAgain) {
    Execute("ALTER TABLE `formule` ADD `codefacturesac` VARCHAR(20) NOT NULL;");
    Execute("ALTER TABLE `fab_mp` ADD INDEX (`idstockop`);");
    Execute("CREATE TABLE `sms` (`idsms` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, `dest` VARCHAR(20) NOT NULL) ENGINE = MyISAM;");
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(version(), "290");
    const QStringList formule = columnsOf("formule");
    EXPECT_TRUE(formule.contains("codefacturebig varchar(20) NO"));
    EXPECT_TRUE(formule.contains("codefacturesac varchar(20) NO"));
    // The chain's index on idstockop made once, then replaced by (idstockop, idfab) with the link indexes on
    // (idfab, idmp), the raw material's lines whole, (pourcentmp, idfab) and the date after it.
    EXPECT_EQ(keysOf("fab_mp"),
              QStringList({"I:dateheure", "I:idfab,idmp", "I:idmp,idfab,idfabmp,pourcentmp,quantitepesee,quantitefabmp",
                           "I:idstockop,idfab", "I:pourcentmp,idfab", "P:idfabmp"}));
    // The table made by hand is kept, then given what a fresh one has.
    EXPECT_EQ(columnsOf("sms"), QStringList({"idsms int NO", "dest varchar(20) NO", "msg varchar(1024) NO", "dateenvoi varchar(14) NO",
                                             "serial bigint NO", "suivi char(1) NO"}));
}

// Without the script the stock step stops the chain there, reported once
// under the upgrade's name; with the file back, the next start finishes.
TEST_P(UpgradeTest, MissingScriptStopsTheChainAtTheStockStep) {
    QFile::remove(env.home() + "polvandre.sql");
    EXPECT_THROW(KorvaneData::SplashLoadInterf(), KorvaneFunctions::KvError);
    EXPECT_EQ(version(), "258");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("Fichier introuvable : polvandre.sql")) << ui->boxes[0].text.toStdString();
    // What the file is and the folder it goes in.
    EXPECT_TRUE(ui->boxes[0].text.contains("liste des marchandises")) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(ui->boxes[0].text.contains("dossier du programme (" + QDir::toNativeSeparators(KorvaneFunctions::AppPath) + ")"))
        << ui->boxes[0].text.toStdString();
    EXPECT_EQ(KorvaneFunctions::AppPath, env.home());
    EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.contains("AppConfig.SplashLoadInterf"));

    writeScript(QByteArray());  // an empty script runs nothing
    KorvaneFunctions::PendingErrorReport.clear();
    ASSERT_TRUE(upgrade()) << failure.toStdString();
    EXPECT_EQ(version(), "290");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM marchandise"), QStringList({"0"}));
}

// A statement the server refuses stops the chain on its step; the row Version
// holds the last step completed and nothing after it runs.
TEST_P(UpgradeTest, RefusedStatementStopsTheChain) {
    Execute("DROP TABLE `cdc`;");  // step 264 adds a column to it
    EXPECT_FALSE(upgrade());
    EXPECT_EQ(version(), "264");
    EXPECT_FALSE(tables().contains("bl_sms"));  // made by step 266
}

// A plug-in that counts its loads and sees the version it was loaded at.
class ProbePlugin : public QWidget {
    Q_OBJECT
public:
    static inline int inits = 0;
    static inline QString versionAtInit;
    Q_INVOKABLE QString Init() {
        ++inits;
        versionAtInit = GetBaseOption(QStringLiteral("Version"), QString());
        return {};
    }
};

// Safe mode: neither plug-ins nor upgrade. Otherwise the plug-ins load first.
TEST_P(UpgradeTest, SafeModeSkipsPluginsAndUpgrade) {
    KorvaneMain::RegisterPlugin("UpgradeProbe", [] { return new ProbePlugin; });
    writeFile(env.home() + "plugins.dat", ansi("[Plugins]\r\nCount=1\r\nPlugin1=UpgradeProbe\r\n"));
    ProbePlugin::inits = 0;

    KorvaneFunctions::CmdParams.set("safemode", "1");
    KorvaneData::SplashLoadInterf();
    EXPECT_EQ(ProbePlugin::inits, 0);
    EXPECT_EQ(actionsRun, 0);
    EXPECT_EQ(version(), "250");

    KorvaneFunctions::CmdParams.set("safemode", "0");
    breakAt = {250, 1};
    EXPECT_THROW(KorvaneData::SplashLoadInterf(), KorvaneFunctions::KvError);
    EXPECT_EQ(ProbePlugin::inits, 1);
    EXPECT_EQ(ProbePlugin::versionAtInit, "250");
    EXPECT_EQ(actionsRun, 1);

    KorvaneMain::UnloadPlugin("UpgradeProbe");
    KorvaneMain::UnregisterPlugin("UpgradeProbe");
}

// Versions no step starts from, and a version that is no number.
TEST_P(UpgradeTest, VersionsWithoutAStepRunNothing) {
    struct Case {
        const char* stored;  // nullptr: no row Version
        bool fails;
    };
    const Case cases[] = {{"290", false}, {"300", false}, {"259", false}, {"249", false}, {nullptr, false}, {"deux", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no row)");
        Execute("DELETE FROM parametre WHERE nomparam = 'Version'");
        if (c.stored) Execute("INSERT INTO parametre (nomparam, valeurparam) VALUES ('Version', ?)", {QString::fromUtf8(c.stored)});
        actionsRun = 0;
        EXPECT_EQ(upgrade(), !c.fails);
        EXPECT_EQ(actionsRun, 0);
        EXPECT_EQ(version(), c.stored ? QString::fromUtf8(c.stored) : QStringLiteral("(none)"));
    }
    // No step ran: the older stock tables they drop are still there (the
    // tables the site lacks are made as a fresh database has them).
    EXPECT_TRUE(tables().contains("mp_stock"));
}

// Fresh databases are made at the program's version on every engine; an older
// version row on SQLite or PostgreSQL can only be a mistake: nothing runs.
class UpgradeOtherEnginesTest : public qvtest::DbTest {};

TEST_P(UpgradeOtherEnginesTest, NothingRunsOutsideMariaDB) {
    int actions = 0;
    {
        ActionWatch watch([&](int, int) { ++actions; });
        Execute("UPDATE parametre SET valeurparam = '250' WHERE nomparam = 'Version'");
        KorvaneData::SplashLoadInterf();
    }
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(GetBaseOption("Version", ""), "250");
}

INSTANTIATE_TEST_SUITE_P(Db, UpgradeOtherEnginesTest, ::testing::Values(qvtest::DbKind::SQLite, qvtest::DbKind::PostgreSQL),
                         qvtest::DbKindParamName());

// A fresh MariaDB database, at the program's version: nothing runs.
class UpgradeFreshTest : public qvtest::DbTest {};

TEST_P(UpgradeFreshTest, FreshDatabaseRunsNothing) {
    int actions = 0;
    {
        ActionWatch watch([&](int, int) { ++actions; });
        KorvaneData::SplashLoadInterf();
    }
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, UpgradeFreshTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

}  // namespace

#include "UpgradeTest.moc"
