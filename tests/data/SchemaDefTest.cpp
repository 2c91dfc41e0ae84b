// The schema description: what the reader accepts and refuses, and what the
// generated DDL gives on each engine.
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/schema/SchemaDef.h"

#include <gtest/gtest.h>

using namespace KorvaneData;
using KorvaneData::schema::ColType;

namespace {

TEST(SchemaDefTest, ReadsTablesColumnsAndIndexes) {
    // The text mixes the forms the reader must tell apart: a # starts a comment except between
    // quotes, a doubled quote stands for one, and the space in decimal(10, 2) is allowed. Table
    // link refers both to a table above it and to one below it.
    const KorvaneData::schema::Schema s = KorvaneData::schema::Parse(R"(
# comment line
table t_one   # trailing comment
  id      int key auto
  name    varchar(50) ci      # a name
  code    char(12) bin default 'l''a#b'
  price   decimal(10, 2) default -1.5
  note    mediumtext null
  blobby  longblob null
  index (name)
  unique (code, price)
end

table link
  a int key
  b smallint key
  c int
  d varchar(50)
  foreign (c) t_one
  guarded (a) later 'a 0 stands for none'
  guarded (d) t_one.name 'named, not numbered'
end

table later
  id int key
end
)");
    ASSERT_EQ(s.tables.size(), 3);
    const KorvaneData::schema::Table& t = s.tables[0];
    EXPECT_EQ(t.name, "t_one");
    ASSERT_EQ(t.columns.size(), 6);
    EXPECT_TRUE(t.columns[0].autoIncrement);
    EXPECT_EQ(t.columns[1].type, ColType::VarChar);
    EXPECT_EQ(t.columns[1].length, 50);
    EXPECT_TRUE(t.columns[1].caseInsensitive);
    EXPECT_FALSE(t.columns[2].caseInsensitive);
    // 'l''a#b' loses its outer quotes, its doubled quote becomes one, and the # inside stays part
    // of the value.
    EXPECT_EQ(t.columns[2].defaultValue, "l'a#b");
    EXPECT_TRUE(t.columns[2].defaultIsText);
    // typeText() writes the type again from what was read, so the space after the comma is gone.
    EXPECT_EQ(t.columns[3].typeText(), "decimal(10,2)");
    // A numeric default is held as text too; defaultIsText is what tells a quoted default from a
    // bare number.
    EXPECT_EQ(t.columns[3].defaultValue, "-1.5");
    EXPECT_TRUE(t.columns[4].nullable);
    ASSERT_EQ(t.indexes.size(), 2);
    EXPECT_EQ(t.indexes[1].columns, QStringList({"code", "price"}));
    EXPECT_TRUE(t.indexes[1].unique);
    // Two columns marked key make one composite key, in the order they are declared.
    EXPECT_EQ(s.tables[1].keyColumns(), QStringList({"a", "b"}));
    ASSERT_EQ(s.tables[1].foreignKeys.size(), 1);
    EXPECT_EQ(s.tables[1].foreignKeys[0].column, "c");
    EXPECT_EQ(s.tables[1].foreignKeys[0].parent, "t_one");
    // "foreign (c) t_one" names only the table: the column comes from the parent's key, which is
    // why a parent with a key of several columns is refused in RefusesFaults.
    EXPECT_EQ(s.tables[1].foreignKeys[0].parentColumn, "id");
    // The constraint name is built from the child table, passed in, and the column: fk_ + link + _
    // + c. ReferencesTest expects names of this shape in its reports.
    EXPECT_EQ(s.tables[1].foreignKeys[0].name("link"), "fk_link_c");
    EXPECT_TRUE(t.foreignKeys.isEmpty());
    const auto& guarded = s.tables[1].guardedReferences;
    ASSERT_EQ(guarded.size(), 2);
    EXPECT_EQ(guarded[0].column, "a");
    // A guarded reference may name a table described further down, as later is here; a foreign one
    // may not, since its parent must already be described.
    EXPECT_EQ(guarded[0].parent, "later");
    EXPECT_EQ(guarded[0].parentColumn, "id");
    EXPECT_EQ(guarded[0].reason, "a 0 stands for none");
    // Writing t_one.name overrides the parent's key. The column need not be a whole number: d is a
    // varchar that matches a name.
    EXPECT_EQ(guarded[1].parentColumn, "name");
    EXPECT_EQ(t.autoColumn()->name, "id");
}

// A use through a list: an account names a raw material, which a cereal's
// list holds; the list's own reference gives the column naming the cereal,
// the account's guarded reference the owner its saves hold.
TEST(SchemaDefTest, ReadsAUseThroughAList) {
    // compte stands before cereale and liste, so its through line can be resolved only once the
    // whole text is read. Following it: compte.idmp is matched with liste.idmp, and the row of
    // liste found there leads to a cereale by idc.
    const KorvaneData::schema::Schema s = KorvaneData::schema::Parse(R"(
table mp
  idmp int key
end
table compte
  id int key auto
  idmp int
  guarded (idmp) mp 'kept'
  through (idmp) liste.idmp cereale 'not while an account names it'
end
table cereale
  idc int key
end
table liste
  idl int key auto
  idc int
  idmp int
  guarded (idc) cereale 'kept'
  guarded (idmp) mp 'kept'
end
)");
    const auto& through = s.table("compte")->listReferences;
    ASSERT_EQ(through.size(), 1);
    EXPECT_EQ(through[0].column, "idmp");
    EXPECT_EQ(through[0].list, "liste");
    EXPECT_EQ(through[0].listColumn, "idmp");
    EXPECT_EQ(through[0].parent, "cereale");
    EXPECT_EQ(through[0].listParentColumn, "idc");
    // The owner comes from compte's "guarded (idmp) mp" on the same column, so a through line
    // needs that guarded line beside it; the last case of RefusesFaults leaves it out.
    EXPECT_EQ(through[0].owner, "mp");
    EXPECT_EQ(through[0].ownerColumn, "idmp");
    EXPECT_EQ(through[0].reason, "not while an account names it");

    // In the program's own description: exchanges through the cereals' lists.
    const auto& echanges = KorvaneData::schema::ProjectSchema().table("echange_client")->listReferences;
    ASSERT_EQ(echanges.size(), 1);
    EXPECT_EQ(echanges[0].parent, "echange_mp");
    EXPECT_EQ(echanges[0].listParentColumn, "idechangemp");
}

// Each fault names its line.
TEST(SchemaDefTest, RefusesFaults) {
    // Each text is paired with a piece of the French message that shows which rule refused it. A
    // table that refers to itself gets the same "décrire avant" as one described later, because it
    // is not yet described when its foreign line is read.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"table t\n  a int\n", "end"},
        {"  a int\n", "hors d'une table"},
        {"table t\n  a integer\nend\n", "type inconnu"},
        {"table t\n  a varchar\nend\n", "arguments"},
        {"table t\n  a int auto\nend\n", "clé entière"},
        {"table t\n  a varchar(5) key auto\nend\n", "clé entière"},
        {"table t\n  a int key auto\n  b int key\nend\n", "une seule colonne"},
        {"table t\n  a int ci\nend\n", "texte"},
        {"table t\n  a int\n  a int\nend\n", "deux fois"},
        {"table t\n  a int\n  index (b)\nend\n", "colonne inconnue"},
        {"table t\n  a int default 'x'\nend\n", "numérique"},
        {"table t\n  a int key null\nend\n", "clé"},
        {"table t\n  a int shiny\nend\n", "option inconnue"},
        {"table t-1\n  a int\nend\n", "nom de table"},
        {"table t\n  a varchar(5) default 'open\nend\n", "non terminé"},
        {"table t\nend\n", "sans colonne"},
        {"table t\n  long text\nend\n", "mot réservé"},
        {"table order\n  a int\nend\n", "mot réservé"},
        // A reference: to a table described above, with a one-column key, between whole numbers.
        {"table t\n  a int\n  foreign (a) p\nend\ntable p\n  id int key\nend\n", "décrire avant"},
        {"table t\n  a int key\n  foreign (a) t\nend\n", "décrire avant"},
        {"table p\n  x int key\n  y int key\nend\ntable t\n  a int\n  foreign (a) p\nend\n", "une seule colonne"},
        {"table p\n  id int key\nend\ntable t\n  a varchar(5)\n  foreign (a) p\nend\n", "entières"},
        {"table p\n  id int key\nend\ntable t\n  a int\n  foreign (b) p\nend\n", "colonne inconnue"},
        {"table p\n  id int key\nend\ntable t\n  a int\n  foreign (a)\nend\n", "foreign (colonne) table"},
        {"table t\n  a int\n  guarded (a) p\nend\n", "raison"},
        {"table t\n  a int\n  guarded (a) p 'why'\nend\n", "inconnue"},
        {"table t\n  a int\n  guarded (a) t.b 'why'\nend\n", "colonne inconnue"},
        {"table t\n  a int\n  b int\n  guarded (b) p 'why'\nend\ntable p\n  x int key\n  y int key\nend\n", "nommer la colonne"},
        // A use through a list: a list that names the parent, on a guarded column.
        {"table t\n  a int\n  through (a) l.a p\nend\n", "through (colonne)"},
        {"table t\n  a int\n  through (a) l p 'why'\nend\n", "through (colonne)"},
        {"table t\n  a int\n  through (a) l.a p 'why'\nend\n", "inconnue"},
        {"table p\n  id int key\nend\ntable l\n  a int\nend\ntable t\n  a int\n  through (a) l.a p 'why'\nend\n", "ne désigne pas"},
        {"table p\n  id int key\nend\ntable l\n  a int\n  b int\n  guarded (b) p 'k'\nend\ntable t\n  a int\n  through (a) l.a p 'why'\nend\n",
         "guarded"},
    };
    for (const auto& c : cases) {
        try {
            KorvaneData::schema::Parse(QString::fromUtf8(c.text));
            // Reached only when Parse threw nothing. It records the failure without leaving the
            // loop, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const KorvaneFunctions::KvError& e) {
            // Both sides go through fromUtf8 because the expected pieces carry accents.
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.says))) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("ligne")) << e.description().toStdString();
        }
    }
}

// The description compiled into the program reads, and holds what fresh databases need.
TEST(SchemaDefTest, ProjectSchemaReads) {
    const KorvaneData::schema::Schema& s = KorvaneData::schema::ProjectSchema();
    const KorvaneData::schema::Table* p = s.table("parametre");
    // table() gives a pointer, null for an unknown name, so the test stops here rather than read
    // through it.
    ASSERT_NE(p, nullptr);
    QStringList cols;
    for (const auto& c : p->columns) cols << c.name;
    // The lists are compared in order, so moving a column of parametre in the description fails
    // here as much as renaming one.
    EXPECT_EQ(cols, QStringList({"idparam", "nomparam", "descparam", "typeparam", "valeurparam"}));
    ASSERT_NE(s.table("mp"), nullptr);
    EXPECT_TRUE(s.table("mp")->column("nommp")->caseInsensitive);
}

// The engine's DDL shapes that matter.
TEST(SchemaDefTest, GeneratedDdlPerEngine) {
    const KorvaneData::schema::Table& mp = *KorvaneData::schema::ProjectSchema().table("mp");
    // DialectFor needs only the kind, so the DDL of all three engines is checked without a
    // database. createTable returns a list of statements, the indexes apart from the table, hence
    // the join.
    const QString my = KorvaneData::DialectFor(KorvaneData::DbKind::MySQL).createTable(mp).join("\n");
    EXPECT_TRUE(my.contains("idmp INT NOT NULL AUTO_INCREMENT")) << my.toStdString();
    // The engine is named because foreign keys need it: a MyISAM table accepts the clause and
    // keeps no constraint.
    EXPECT_TRUE(my.contains("ENGINE=InnoDB DEFAULT CHARSET=latin1"));
    EXPECT_TRUE(my.contains("idstockserie INT NULL"));
    EXPECT_TRUE(my.contains("CREATE INDEX ix_mp_nommp ON mp (nommp)"));
    const QString lite = KorvaneData::DialectFor(KorvaneData::DbKind::SQLite).createTable(mp).join("\n");
    // SQLite accepts AUTOINCREMENT only on a column declared INTEGER PRIMARY KEY, so the key is
    // written on the column itself and int becomes INTEGER.
    EXPECT_TRUE(lite.contains("idmp INTEGER PRIMARY KEY AUTOINCREMENT")) << lite.toStdString();
    // The ci option becomes a named collation on SQLite and PostgreSQL, so a database must have
    // that collation before the table is made.
    EXPECT_TRUE(lite.contains("nommp VARCHAR(100) COLLATE KVCI NOT NULL DEFAULT ''"));
    const QString pg = KorvaneData::DialectFor(KorvaneData::DbKind::PostgreSQL).createTable(mp).join("\n");
    // BY DEFAULT lets an insert give its own idmp; ALWAYS would refuse a plain insert that copies
    // rows with their numbers.
    EXPECT_TRUE(pg.contains("idmp integer GENERATED BY DEFAULT AS IDENTITY")) << pg.toStdString();
    EXPECT_TRUE(pg.contains("nommp varchar(100) COLLATE kvci NOT NULL DEFAULT ''"));
    EXPECT_TRUE(pg.contains("dlc varchar(1) COLLATE kvci NOT NULL DEFAULT '1'"));
    // A reference is written the same way on the three engines, in the table.
    const KorvaneData::schema::Table& loads = *KorvaneData::schema::ProjectSchema().table("commande_planning");
    // first() is the CREATE TABLE statement. The constraint has to be in it because SQLite cannot
    // add a foreign key to an existing table.
    for (KorvaneData::DbKind k : {KorvaneData::DbKind::MySQL, KorvaneData::DbKind::SQLite, KorvaneData::DbKind::PostgreSQL})
        EXPECT_TRUE(KorvaneData::DialectFor(k).createTable(loads).first().contains(
            "CONSTRAINT fk_commande_planning_idplanning FOREIGN KEY (idplanning) REFERENCES planning (idplanning)"));
}

// Every type and option of the format makes a working table on each engine:
// defaults, NULLs, ci and bin comparison, indexes.
class SchemaDdlTest : public qvtest::DbTest {};

TEST_P(SchemaDdlTest, EveryTypeWorks) {
    // An index on a text column is included because MySQL takes one only with a prefix length,
    // which the generated DDL has to supply.
    const KorvaneData::schema::Schema s = KorvaneData::schema::Parse(R"(
table essai
  ide     int key auto
  petit   smallint
  mini    tinyint default 3
  grand   bigint null
  code    char(8) bin
  nom     varchar(40)
  texte   text null
  moyen   mediumtext null
  complet longtext null
  prix    decimal(10,2) default 1.25
  taux    double
  poids   float null
  image   blob null
  fichier longblob null
  etat    char(1) default 'N'
  index (nom)
  index (texte)
  unique (code)
end
)");
    for (const QString& sql : dialect().createTable(s.tables[0])) Execute(sql);
    // Only code and nom are given, so every other column shows what the DDL puts there by itself.
    Execute("INSERT INTO essai (code, nom) VALUES (?, ?)", {"AB", "Éleveur"});
    RecordSet rs = OpenReq("SELECT * FROM essai");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Field("ide").toInt(), 1);
    // petit declares neither a default nor null, yet the insert passes and gives 0: a number
    // without a default gets zero, as taux does below. Columns marked null stay NULL instead.
    EXPECT_EQ(rs.Field("petit").toInt(), 0);
    EXPECT_EQ(rs.Field("mini").toInt(), 3);
    EXPECT_TRUE(rs.Field("grand").isNull());
    // The column is char(8), but the value must come back as two characters, without the blanks
    // PostgreSQL pads it with.
    EXPECT_EQ(rs.Field("code").toString(), "AB");
    EXPECT_TRUE(rs.Field("texte").isNull());
    EXPECT_DOUBLE_EQ(rs.Field("prix").toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(rs.Field("taux").toDouble(), 0.0);
    EXPECT_EQ(rs.Field("etat").toString(), "N");
    CloseRs(rs);

    // bin compares exactly, ci ignores case and accents.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM essai WHERE code = ?", {"ab"}), 0);
    // nom carries neither ci nor bin, so ignoring case and accents is what a text column does
    // unless bin is written: "eleveur" finds "Éleveur".
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM essai WHERE nom = ?", {"eleveur"}), 1);
    // unique (code)
    EXPECT_THROW(Execute("INSERT INTO essai (code) VALUES ('AB')"), KorvaneFunctions::KvError);
    // Blobs keep every byte.
    const QByteArray bytes("\x00\x01\xFF'\\\"", 6);
    // The six bytes hold a NUL, a byte that is not valid UTF-8, both quotes and a backslash. They
    // are bound as a parameter, so none of them is read as SQL; the length is given to QByteArray
    // because the leading NUL would otherwise end the text at once.
    Execute("UPDATE essai SET image = ? WHERE ide = 1", {bytes});
    EXPECT_EQ(GetField("essai", "image", "ide", 1, QVariant()).toByteArray(), bytes);
}

QV_DB_TEST_SUITE(SchemaDdlTest);

}  // namespace
