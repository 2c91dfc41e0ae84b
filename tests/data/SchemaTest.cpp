// The fresh database at schema 290 on every engine: the tables and columns
// the procedures use, the columns natural joins share, the rows a new site
// starts with, and the statements that insert without a column list.
#include "DbFixture.h"
#include "data/schema/SchemaDef.h"
#include "ErrorOf.h"
#include "data/Connection.h"
#include "data/Identifiers.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/schema/FreshSchema.h"
#include "base/AppState.h"
#include "base/KvError.h"
#include "shell/Startup.h"

#include <QFile>
#include <QSet>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace KorvaneData;
using namespace KorvaneFunctions;

namespace {

struct Join {
    QStringList left;  // tables whose columns are taken together
    QString right;
    QSet<QString> shared;
    int line = 0;
};

struct Catalogue {
    QMap<QString, QStringList> tables;  // table -> columns
    QList<Join> joins;
};

Catalogue ReadCatalogue() {
    QFile f(QStringLiteral(QV_SOURCE_DIR "/src/data/schema/catalogue.txt"));
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "catalogue.txt not found";
    Catalogue c;
    int n = 0;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
        ++n;
        const QString line = raw.section('#', 0, 0).trimmed();
        if (line.isEmpty()) continue;
        const QString head = line.section(':', 0, 0).trimmed();
        const QStringList cols = line.section(':', 1).split(' ', Qt::SkipEmptyParts);
        if (head.startsWith("join ")) {
            const QStringList sides = head.mid(5).split(' ', Qt::SkipEmptyParts);
            if (sides.size() != 2) ADD_FAILURE() << "catalogue line " << n;
            c.joins << Join{sides.value(0).split('+'), sides.value(1), QSet<QString>(cols.begin(), cols.end()), n};
        } else {
            c.tables.insert(head, cols);
        }
    }
    return c;
}

QSet<QString> LiveColumns(const QSqlDatabase& db, const QString& table) {
    const QSqlRecord rec = db.record(table);
    QSet<QString> out;
    for (int i = 0; i < rec.count(); ++i) out << rec.fieldName(i).toLower();
    return out;
}

QSet<QString> LiveTables(const QSqlDatabase& db) {
    QSet<QString> out;
    for (const QString& t : db.tables()) out << t.toLower();
    out.remove("sqlite_sequence");
    return out;
}

QString Joined(QSet<QString> s) {
    QStringList l(s.begin(), s.end());
    l.sort();
    return l.join(' ');
}

// The reads the settings and look-up procedures make, on the shared connection.
QString Option(const QString& key, const QString& def = "absent") {
    return GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = ?", def, {key});
}
QString ChangementLetter(const QString& name) {
    return GetField("changement", "lettrechangement", "nomchangement", name, "N").toString();
}
QString ChangementName(const QString& letter) {
    return GetField("changement", "nomchangement", "lettrechangement", letter, "").toString();
}
QStringList Texts(const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    for (const QVariant& v : ListFromReq(sql, params)) out << v.toString();
    return out;
}

class SchemaTest : public qvtest::DbTest {};

// Every table and column the procedures use exists; no table is left over;
// the tables the program lists at start-up are all there.
TEST_P(SchemaTest, CatalogueMatchesTheLiveDatabase) {
    const Catalogue cat = ReadCatalogue();
    const QSqlDatabase db = DBConnection();
    const QSet<QString> live = LiveTables(db);
    ASSERT_GE(cat.tables.size(), 72);
    for (auto it = cat.tables.begin(); it != cat.tables.end(); ++it) {
        ASSERT_TRUE(live.contains(it.key())) << "missing table " << it.key().toStdString();
        const QSet<QString> cols = LiveColumns(db, it.key());
        for (const QString& c : it.value())
            EXPECT_TRUE(cols.contains(c)) << it.key().toStdString() << "." << c.toStdString();
    }
    for (const QString& t : live)
        EXPECT_TRUE(cat.tables.contains(t)) << "table not in the catalogue: " << t.toStdString();

    KorvaneMain::AppInit();
    ASSERT_EQ(KorvaneFunctions::AppTables.size(), 52);
    for (const QString& t : KorvaneFunctions::AppTables) EXPECT_TRUE(live.contains(t)) << t.toStdString();
}

// NATURAL JOIN joins on every shared name: each pair shares exactly its link columns.
TEST_P(SchemaTest, NaturalJoinsShareOnlyTheirKeys) {
    const Catalogue cat = ReadCatalogue();
    const QSqlDatabase db = DBConnection();
    ASSERT_GE(cat.joins.size(), 50);
    for (const Join& j : cat.joins) {
        QSet<QString> left;
        for (const QString& t : j.left) left |= LiveColumns(db, t);
        const QSet<QString> shared = left & LiveColumns(db, j.right);
        EXPECT_EQ(Joined(shared), Joined(j.shared))
            << j.left.join('+').toStdString() << " with " << j.right.toStdString() << " (catalogue line " << j.line
            << ")";
    }
    // And the joins run as the procedures write them.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client NATURAL JOIN commercial WHERE idclient = 1"), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_planning NATURAL LEFT JOIN commande_produit "
                       "NATURAL LEFT JOIN commande"),
              0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client NATURAL JOIN contrat_client NATURAL LEFT JOIN formule"), 0);
}

// The settings rows: the schema version, every key the program reads, the
// start-up data load's own layout, and none of the traps.
TEST_P(SchemaTest, SeedSettings) {
    EXPECT_EQ(Option("Version"), QString::number(KorvaneFunctions::ProgramVersion));
    EXPECT_EQ(Option("Version"), "290");

    const QStringList keys = {
        "Version", "WSBaseURL", "QuivertonWebBaseURL", "PyxoldeActive", "LongueurNoClient", "OrdonnerListe",
        "LimiteSacBig", "AlimentLiquide", "EANPrefixe", "InfosImpressions", "BonFabricationAvecCumul",
        "BonLivraisonLigne", "TexteFinBL", "ImprimerBLNegoce", "PourcentageEtiquette", "TexteFinEtiSac",
        "TexteFinEtiVrac", "AfficherStocksMP", "AfficherPrixMP", "AfficherHorsTolerance", "EditionManuellePesees",
        "AutoStock", "FacturationLigne", "DateFichierMP", "NoDerniereFormule", "NoDernierePesee", "DateDernierePesee",
        "GMapsDepart", "CeresActive", "CeresDossier", "CeresCodeGenerique", "CeresDepotFactures", "CeresDeductionsMP",
        "ProjectionActive", "ProjectionDossier", "ProjectionCodeGenerique", "ProjectionDepotFactures",
        "ProjectionNumCommande", "SMSExpediteur", "SMSModele"};
    for (const QString& k : keys) {
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM parametre WHERE nomparam = ?", {k}), 1) << k.toStdString();
        EXPECT_NE(Option(k), "absent") << k.toStdString();
    }
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM parametre"), keys.size());
    // Its presence would delete row 27 at every start.
    EXPECT_EQ(Option("CeresGestionFactures"), "absent");

    // Ids 22-34 and 101-105 hold exactly the start-up data load's rows, so it renumbers nothing.
    const struct {
        int id;
        const char* key;
        const char* type;
        const char* value;
    } layout[] = {{24, "ImprimerBLNegoce", "1", "0"},      {26, "AfficherHorsTolerance", "1", "0"},
                  {27, "AfficherStocksMP", "1", "1"},      {28, "AfficherPrixMP", "1", "0"},
                  {32, "EANPrefixe", "2", ""},             {33, "QuivertonWebBaseURL", "2", ""},
                  {91, "SMSExpediteur", "2", ""},          {92, "SMSModele", "2", ""},
                  {111, "ProjectionActive", "1", "0"},     {113, "ProjectionCodeGenerique", "2", ""},
                  {114, "ProjectionDepotFactures", "3", "0"}, {115, "ProjectionNumCommande", "1", "0"},
                  {121, "PyxoldeActive", "1", "0"}};
    for (const auto& r : layout) {
        RecordSet rs = OpenReq("SELECT nomparam, typeparam, valeurparam, descparam FROM parametre WHERE idparam = ?", {r.id});
        ASSERT_FALSE(rs.Eof()) << r.id;
        EXPECT_EQ(rs.Field("nomparam").toString(), r.key);
        EXPECT_EQ(rs.Field("typeparam").toString(), r.type) << r.key;
        EXPECT_EQ(rs.Field("valeurparam").toString(), r.value) << r.key;
        EXPECT_FALSE(rs.Field("descparam").toString().isEmpty()) << r.key;
        CloseRs(rs);
    }
    EXPECT_EQ(GetStringValue("SELECT nomparam FROM parametre WHERE idparam = 31", ""), "WSBaseURL");
    EXPECT_EQ(GetStringValue("SELECT nomparam FROM parametre WHERE idparam = 112", ""), "ProjectionDossier");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM parametre WHERE (idparam BETWEEN 22 AND 34 OR idparam BETWEEN 101 AND 105) "
                       "AND idparam NOT IN (24, 26, 27, 28, 31, 32, 33)"),
              0);

    // Built-in values come from the program's own constants.
    EXPECT_EQ(Option("WSBaseURL"), DefaultWSBaseURL);
    EXPECT_EQ(Option("ProjectionDossier"), DefaultDossierPartage);
    EXPECT_EQ(Option("CeresDossier"), DefaultDossierPartage);

    // The weighing terminal's counters are updated, never inserted: they exist with their first values.
    EXPECT_EQ(Option("DateFichierMP"), "010105");
    for (const char* key : {"DateFichierMP", "NoDerniereFormule", "NoDernierePesee", "DateDernierePesee"})
        EXPECT_EQ(Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?", {"41", QString(key)}), 1) << key;
    EXPECT_EQ(Option("NoDernierePesee"), "41");
    // A bagged line needs a number here.
    bool ok = false;
    EXPECT_GT(Option("LimiteSacBig").toInt(&ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Option("LongueurNoClient"), "6");
    EXPECT_EQ(Option("InfosImpressions"), "Standard");
}

// Value lists, kinds of stock operation and the fixed rows the procedures fall back on.
TEST_P(SchemaTest, SeedRowsTheProceduresRelyOn) {
    for (const char* name : {"Chauffeurs", "Techniciens", "Silos attente", "Origine MP", "Fournisseurs",
                             "Transporteurs", "Provenance", "Communes"})
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM liste WHERE nomliste = ?", {QString(name)}), 1) << name;

    EXPECT_EQ(GetField("mp", "nommp", "idmp", 1, "").toString(), "[autre]");
    EXPECT_EQ(GetField("mp", "idmp", "nommp", "[AUTRE]", 0).toInt(), 1);
    EXPECT_EQ(GetField("fabricant", "idfabricant", "idfabricant", 1, 0).toInt(), 1);
    EXPECT_EQ(GetField("complement", "idcomplement", "idcomplement", 1, 0).toInt(), 1);
    EXPECT_EQ(GetField("modeemploi", "idmodeemploi", "idmodeemploi", 1, 0).toInt(), 1);
    EXPECT_FALSE(GetField("depot", "nomdepot", "iddepot", 11, "").toString().isEmpty());
    EXPECT_EQ(GetField("commercial", "nomcommercial", "idcommercial", 1, "").toString().right(2), "01");
    // Client 1 is reserved, and found through its representative.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client NATURAL JOIN commercial WHERE idclient = 1"), 1);

    // The default print model can print delivery notes and labels.
    EXPECT_EQ(Texts("SELECT nommodele FROM modele_eti WHERE fichierbl <> '';"), QStringList{"Standard"});
    EXPECT_EQ(Texts("SELECT nommodele FROM modele_eti WHERE fichieretivrac <> '' AND fichieretibig <> '' "
                    "AND fichieretisac <> '';"),
              QStringList{"Standard"});
    EXPECT_EQ(GetField("commercial", "blcommercial", "idcommercial", 1, "").toString(), "Standard");
    EXPECT_EQ(GetField("depot", "modeledepot", "iddepot", 11, "").toString(), "Standard");

    // Stock letters have names; the cleanings are the digits, with distinct names, in id order.
    for (const char* letter : {"E", "S", "R", "M", "A", "0"})
        EXPECT_FALSE(ChangementName(letter).isEmpty()) << letter;
    EXPECT_EQ(ChangementLetter("Détergent"), "4");
    EXPECT_EQ(GetStringValue("SELECT niveauchangement FROM changement WHERE idchangement = 14", ""), "C");
    EXPECT_EQ(ChangementLetter("[aucun]"), "N");
    const QStringList cleanings = Texts("SELECT nomchangement FROM changement WHERE lettrechangement >= '0' "
                                       "AND lettrechangement <= '9' ORDER BY idchangement;");
    EXPECT_EQ(cleanings.size(), 7);
    EXPECT_EQ(QSet<QString>(cleanings.begin(), cleanings.end()).size(), cleanings.size());
    for (const QString& name : cleanings) EXPECT_EQ(ChangementLetter(name).size(), 1) << name.toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM changement WHERE lettrechangement = 'N'"), 0);
}

// New rows take keys past the seeded ones on every engine.
TEST_P(SchemaTest, KeysContinueAfterTheSeedRows) {
    Execute("INSERT INTO liste (nomliste) VALUES ('Essai')");
    EXPECT_EQ(GetLastInsertID(), 9);
    Execute("INSERT INTO changement (lettrechangement, nomchangement, niveauchangement) VALUES ('7', 'Essai', 'A')");
    EXPECT_EQ(GetLastInsertID(), 17);
    Execute("INSERT INTO commercial (nomcommercial) VALUES ('Commercial 02')");
    EXPECT_EQ(GetLastInsertID(), 2);
    Execute("INSERT INTO modele_eti (idmodeleeti, nommodele) VALUES (NULL, 'Autre')");
    EXPECT_EQ(GetLastInsertID(), 2);
}

// The statements that insert without a column list, as the program writes them.
TEST_P(SchemaTest, PositionalInsertsFitTheColumns) {
    const QSqlDatabase db = DBConnection();
    EXPECT_EQ(db.record("parametre").count(), 5);
    EXPECT_EQ(db.record("liste_element").count(), 4);
    EXPECT_EQ(db.record("changement").count(), 4);
    EXPECT_EQ(db.record("commande_mp_produit").count(), 6);

    Execute("INSERT INTO parametre VALUES (200, 'EssaiOption', 'Option d''essai', '2', 'valeur');");
    EXPECT_EQ(Option("EssaiOption"), "valeur");

    const qint32 chauffeurs = GetField("liste", "idliste", "nomliste", "Chauffeurs", 0).toInt();
    Execute(QString("INSERT INTO liste_element VALUES (NULL, %1, 'Martin', '1');").arg(chauffeurs));
    Execute(QString("INSERT INTO liste_element VALUES (NULL, %1, 'André', '1');").arg(chauffeurs));
    EXPECT_EQ(Texts("SELECT liste_element.texteelement FROM liste NATURAL JOIN liste_element WHERE liste.nomliste = ? "
                    "AND afficherelement = '1' ORDER BY liste_element.texteelement;",
                    {"Chauffeurs"})
                  .join('|'),
              "André|Martin");
    EXPECT_EQ(GetCount("SELECT COUNT(DISTINCT idlisteelement) FROM liste_element"), 2);

    Execute("INSERT INTO changement VALUES (17, '7', 'Nettoyage essai', 'B');");
    EXPECT_EQ(ChangementLetter("Nettoyage essai"), "7");

    Execute("INSERT INTO commande_mp_produit VALUES (5, NULL, 'C1', '', '', '');");
    EXPECT_EQ(GetStringValue("SELECT nocellule FROM commande_mp_produit WHERE idproduit = 5 AND idstockop IS NULL", ""),
              "C1");
    EXPECT_EQ(GetStringValue("SELECT dateheure FROM commande_mp_produit WHERE idproduit = 5", "?"), "");
}

// Every engine refuses a text longer than its column, as MariaDB does (SQLite
// kept a 10,000-character name whole): a text saved on one reads the same on
// another. What fits is kept exactly, the non-Latin letter counted as one.
TEST_P(SchemaTest, TextsLongerThanTheirColumnsAreRefused) {
    const struct {
        const char* table;
        const char* column;
        int length;
        const char* parent = "";  // the row's reference to a parent row that exists (client 1)
    } cases[] = {{"depot", "nomdepot", 30}, {"stock_entree", "immatriculation", 20}, {"mp", "dlc", 1},
                 {"commande", "commentairecommande", 65535, "idclient"}};
    for (const auto& c : cases) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        EXPECT_EQ(KorvaneData::schema::ColumnLength(table, column), c.length) << c.column;
        const QString fits = QString(c.length - 1, QLatin1Char('a')) + QStringLiteral("é");
        Execute(QStringLiteral("DELETE FROM %1").arg(table));
        if (*c.parent)
            Execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (1, ?)").arg(table, QString::fromLatin1(c.parent), column), {fits});
        else
            Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column), {fits});
        EXPECT_EQ(GetStringValue(QStringLiteral("SELECT %1 FROM %2").arg(column, table), ""), fits) << c.column;
        const qint32 error = qvtest::ErrorOf([&] {
            Execute(QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, column), {fits + QLatin1Char('b')});
        });
        EXPECT_NE(error, 0) << c.column;
        EXPECT_EQ(GetStringValue(QStringLiteral("SELECT %1 FROM %2").arg(column, table), ""), fits) << c.column;
    }
    EXPECT_EQ(KorvaneData::schema::ColumnLength("mp", "quantitemp"), 0);
    EXPECT_EQ(KorvaneData::schema::ColumnLength("mp", "nocolumn"), 0);
}

QV_DB_TEST_SUITE(SchemaTest);

// The seed text: markers become bound values, outside quoted literals only.
TEST(SeedStatementsTest, MarkersAreBound) {
    const QList<KorvaneData::SqlStatement> st = KorvaneData::SeedStatements(
        "-- comment\n"
        "INSERT INTO t (a, b) VALUES (@One@, 'x@One@y');\n"
        "\n"
        "INSERT INTO t (a)\n  VALUES (@Two@);\n",
        {{"One", "1"}, {"Two", "deux"}});
    ASSERT_EQ(st.size(), 2);
    EXPECT_EQ(st[0].sql, "INSERT INTO t (a, b) VALUES (?, 'x@One@y');");
    EXPECT_EQ(st[0].params, QVariantList{"1"});
    EXPECT_EQ(st[1].sql, "INSERT INTO t (a) VALUES (?);");
    EXPECT_EQ(st[1].params, QVariantList{"deux"});
    EXPECT_THROW(KorvaneData::SeedStatements("INSERT INTO t VALUES (@Nope@);", {}), KorvaneFunctions::KvError);
}

}  // namespace
