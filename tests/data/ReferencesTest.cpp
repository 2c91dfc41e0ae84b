// The references the database keeps, on every engine: what the fresh schema
// refuses (with the message the user reads), and how a site made without them
// gets them at start-up: rows that would break one reported and kept, the
// constraint added at the first start that finds none.
#include "DbFixture.h"
#include "RowsOf.h"
#include "TempEnv.h"
#include "data/References.h"
#include "data/SqlRunner.h"
#include "data/schema/SchemaDef.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"

#include <functional>

namespace {

using namespace KorvaneData;

class ReferencesTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        shellServices.statusText = [this](const QString& text, int, int) { statuses << text; };
    }

    // The references the database holds, as "table.column>parent", sorted.
    QStringList kept() const {
        QStringList out;
        for (RecordSet rs = OpenReq(dialect().foreignKeyCatalogueSql()); !rs.Eof(); rs.MoveNext())
            out << rs.Field(0).toString().toLower() + "." + rs.Field(1).toString().toLower() + ">" + rs.Field(2).toString().toLower();
        out.sort();
        return out;
    }
    static QStringList declared() {
        QStringList out;
        for (const SiteReference& r : SiteReferences()) out << r.table + "." + r.column + ">" + r.parent;
        out.sort();
        return out;
    }

    // The table as a site made before the references has it: the same
    // columns, indexes and rows, no constraint.
    void withoutReferences(const QString& table) {
        KorvaneData::schema::Table t = *KorvaneData::schema::ProjectSchema().table(table);
        t.foreignKeys.clear();
        const QString checksOff = kind() == qvtest::DbKind::MariaDB ? "SET foreign_key_checks = 0"
                                  : kind() == qvtest::DbKind::SQLite ? "PRAGMA foreign_keys = OFF"
                                                                      : QString();
        if (!checksOff.isEmpty()) Execute(checksOff);
        Execute("CREATE TABLE kv_keep AS SELECT * FROM " + table);
        Execute("DROP TABLE " + table);
        for (const QString& sql : dialect().createTable(t)) Execute(sql);
        Execute("INSERT INTO " + table + " SELECT * FROM kv_keep");
        Execute("DROP TABLE kv_keep");
        if (kind() == qvtest::DbKind::MariaDB) Execute("SET foreign_key_checks = 1");
        if (kind() == qvtest::DbKind::SQLite) Execute("PRAGMA foreign_keys = ON");
    }

    // The failure of a statement, or "" when it passed.
    static QString refusal(const QString& sql) {
        try {
            Execute(sql);
        } catch (const ReferenceRefused& e) {
            return e.description();
        } catch (const KorvaneFunctions::KvError& e) {
            return "(not translated) " + e.description();
        }
        return QString();
    }

    // The indexes of a table as "name:column", one entry a column.
    QStringList indexes(const QString& table) const {
        QStringList out;
        for (RecordSet rs = OpenReq(dialect().indexCatalogueSql()); !rs.Eof(); rs.MoveNext())
            if (rs.Field(0).toString().toLower() == table && !rs.Field(1).isNull())
                out << rs.Field(1).toString().toLower() + ":" + rs.Field(2).toString().toLower();
        return out;
    }

    QString log() const { return QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::DataPath + "quiverton.log")); }

    // A client with one order and its line, a batch with a share of that
    // line, a trip with a load of it, another with a delivery note.
    void parents() {
        insertRow("client", {{"idclient", 2}, {"noclient", "C2"}});
        insertRow("commande", {{"idcommande", 10}, {"idclient", 2}});
        insertRow("commande_produit", {{"idproduit", 20}, {"idcommande", 10}});
        insertRow("fab", {{"idfab", 30}});
        insertRow("commande_fab", {{"idproduit", 20}, {"idfab", 30}, {"quantite", 1000}});
        insertRow("planning", {{"idplanning", 40}});
        insertRow("commande_planning", {{"idplanning", 40}, {"idproduit", 20}, {"nocase", 1}});
        insertRow("planning", {{"idplanning", 42}});
        insertRow("bl", {{"idbl", 50}, {"idclient", 2}, {"idplanning", 42}});
    }

    QStringList statuses;
};

TEST_P(ReferencesTest, FreshSchemaKeepsEveryDeclaredReference) {
    EXPECT_EQ(kept(), declared());
    EXPECT_EQ(declared(), QStringList({"bl.idplanning>planning", "commande.idclient>client", "commande_fab.idfab>fab",
                                       "commande_fab.idproduit>commande_produit", "commande_planning.idplanning>planning",
                                       "commande_produit.idcommande>commande"}));
    // Nothing to add: one read of the catalogue, nothing said.
    const qint64 before = StatementCount;
    EXPECT_TRUE(AddSiteConstraints().isEmpty());
    EXPECT_EQ(StatementCount - before, 1);
    EXPECT_TRUE(statuses.isEmpty());
}

// A row naming one that is not there, or the deletion of one still named, is
// refused with the words the user reads; the rows stay as they were.
TEST_P(ReferencesTest, EngineRefusesWhatWouldLeaveAReferenceDangling) {
    parents();
    const QString trip = "Enregistrement refusé : ce planning n'existe plus ; un autre poste vient de le supprimer.";
    const QString client = "Enregistrement refusé : ce client n'existe plus ; un autre poste vient de le transférer sur un autre "
                           "numéro ou le supprimer.";
    const QString line = "Enregistrement refusé : cette ligne de commande n'existe plus ; un autre poste vient de la supprimer.";
    const QString batch = "Enregistrement refusé : cette fabrication n'existe plus ; un autre poste vient de la supprimer.";
    struct Case {
        const char* sql;
        QString refused;
    };
    const Case cases[] = {
        {"INSERT INTO commande_planning (idplanning, idproduit, nocase) VALUES (41, 20, 2)", trip},
        {"INSERT INTO bl (idclient, idplanning) VALUES (2, 41)", trip},
        {"UPDATE commande_planning SET idplanning = 41 WHERE idplanning = 40", trip},
        {"INSERT INTO commande (idclient) VALUES (3)", client},
        {"INSERT INTO commande (idclient) VALUES (0)", client},
        {"UPDATE commande SET idclient = 3 WHERE idcommande = 10", client},
        {"INSERT INTO commande_produit (idcommande) VALUES (11)",
         "Enregistrement refusé : cette commande n'existe plus ; un autre poste vient de la supprimer."},
        {"DELETE FROM commande WHERE idcommande = 10",
         "Suppression refusée : des lignes de commande désignent encore cette commande ; un autre poste vient de les enregistrer."},
        {"INSERT INTO commande_fab (idproduit, idfab, quantite) VALUES (21, 30, 5)", line},
        {"INSERT INTO commande_fab (idproduit, idfab, quantite) VALUES (20, 31, 5)", batch},
        {"INSERT INTO commande_fab (idproduit, quantite) VALUES (20, 5)", batch},
        {"DELETE FROM planning WHERE idplanning = 40",
         "Suppression refusée : des chargements désignent encore ce planning ; un autre poste vient de les enregistrer."},
        {"DELETE FROM planning WHERE idplanning = 42",
         "Suppression refusée : des bons de livraison désignent encore ce planning ; un autre poste vient de les enregistrer."},
        {"DELETE FROM client WHERE idclient = 2",
         "Suppression refusée : des commandes désignent encore ce client ; un autre poste vient de les enregistrer."},
        {"DELETE FROM commande_produit WHERE idproduit = 20",
         "Suppression refusée : des parts de fabrication désignent encore cette ligne de commande ; un autre poste vient de les "
         "enregistrer."},
        {"DELETE FROM fab WHERE idfab = 30",
         "Suppression refusée : des parts de fabrication désignent encore cette fabrication ; un autre poste vient de les enregistrer."},
        // Unrelated rows are no business of the references.
        {"INSERT INTO commande (idclient) VALUES (1)", QString()},
        {"DELETE FROM planning WHERE idplanning = 999", QString()},
    };
    const QStringList before = qvtest::RowsOf("SELECT idcommandeplanning, idplanning, idproduit FROM commande_planning");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(refusal(c.sql).toStdString(), c.refused.toStdString());
    }
    EXPECT_EQ(qvtest::RowsOf("SELECT idcommandeplanning, idplanning, idproduit FROM commande_planning"), before);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM bl"), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_fab"), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande WHERE idclient = 2"), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit"), 1);
    // The children first, then the parent: the deletions the program makes pass.
    for (const char* sql : {"DELETE FROM commande_planning", "DELETE FROM bl", "DELETE FROM planning",
                            "DELETE FROM commande_fab", "DELETE FROM fab", "DELETE FROM commande_produit", "DELETE FROM commande",
                            "DELETE FROM client WHERE idclient = 2"})
        EXPECT_EQ(refusal(sql).toStdString(), "") << sql;
}

// The refusal reaches the user as the program's own window would show it:
// the same French sentence on every engine (not the driver's number), in an
// information box; it is not written to the log as an error.
TEST_P(ReferencesTest, RefusalShowsAsTheSameInformationOnEveryEngine) {
    parents();
    KorvaneFunctions::Trap("FrmPlanning.BtnSupprimer_Click", KorvaneFunctions::Report, {},
                           [] { Execute("DELETE FROM planning WHERE idplanning = 40"); });
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text.toStdString(),
              "Suppression refusée : des chargements désignent encore ce planning ; un autre poste vient de les enregistrer.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_FALSE(log().contains("planning")) << log().toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM planning WHERE idplanning = 40"), 1);
}

// A site made without the references (an earlier program, another engine's
// copy): each one it can take is added at start-up; one whose rows would
// break it is reported by table and count, its rows kept, and added at the
// first start after they are gone.
TEST_P(ReferencesTest, SiteGetsReferencesOnceNoRowBreaksThem) {
    parents();
    // Children first: PostgreSQL drops no table still referred to.
    for (const char* table : {"commande_fab", "commande_planning", "bl", "commande_produit", "commande"}) withoutReferences(table);
    EXPECT_TRUE(kept().isEmpty()) << kept().join(' ').toStdString();
    // Left by the site: two loads on a trip that is gone, one on a trip that is there.
    Execute("INSERT INTO commande_planning (idplanning, idproduit, nocase) VALUES (41, 20, 4), (0, 20, 5)");
    const QStringList loads = qvtest::RowsOf("SELECT * FROM commande_planning ORDER BY idcommandeplanning");

    const QStringList reports = AddSiteConstraints();
    ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
    EXPECT_EQ(reports[0], "Table commande_planning : 2 ligne(s) désignent par idplanning une ligne de planning qui n'existe pas ; "
                          "la contrainte fk_commande_planning_idplanning n'est pas ajoutée et ces lignes sont gardées.");
    EXPECT_TRUE(log().contains(reports[0])) << log().toStdString();
    EXPECT_EQ(statuses, QStringList({"Références non garanties par la base : commande_planning (2) (détail dans le journal)."}));
    QStringList others = declared();
    others.removeAll("commande_planning.idplanning>planning");
    EXPECT_EQ(kept(), others);
    // Nothing deleted, the site works on: a load is still written and removed.
    EXPECT_EQ(qvtest::RowsOf("SELECT * FROM commande_planning ORDER BY idcommandeplanning"), loads);
    insertRow("commande_planning", {{"idplanning", 40}, {"idproduit", 20}, {"nocase", 6}});
    Execute("DELETE FROM commande_planning WHERE nocase = 6");
    // The tables made again keep their rows, indexes and key counter.
    EXPECT_EQ(qvtest::RowsOf("SELECT idbl, idclient, idplanning FROM bl"), QStringList({"50|2|42"}));
    EXPECT_EQ(qvtest::RowsOf("SELECT idproduit, idfab, quantite FROM commande_fab"), QStringList({"20|30|1000"}));
    EXPECT_TRUE(indexes("commande_fab").contains("ix_commande_fab_idproduit:idproduit")) << indexes("commande_fab").join(' ').toStdString();
    EXPECT_TRUE(indexes("commande").contains("ix_commande_idclient_datesouhaitee:idclient")) << indexes("commande").join(' ').toStdString();
    insertRow("commande_fab", {{"idproduit", 20}, {"idfab", 30}, {"quantite", 1}});
    EXPECT_EQ(GetCount("SELECT MAX(idcommandefab) FROM commande_fab"), 2);

    // The next start, with the site's rows still there: reported again.
    statuses.clear();
    EXPECT_EQ(AddSiteConstraints(), reports);
    // Once they are gone, the next start adds the reference, which holds.
    Execute("DELETE FROM commande_planning WHERE idplanning <> 40");
    statuses.clear();
    EXPECT_TRUE(AddSiteConstraints().isEmpty());
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(kept(), declared());
    // Loads 2 to 4 were written and deleted: the key counter is kept.
    insertRow("commande_planning", {{"idplanning", 40}, {"idproduit", 20}, {"nocase", 9}});
    EXPECT_EQ(GetCount("SELECT MAX(idcommandeplanning) FROM commande_planning"), 5);
    EXPECT_EQ(refusal("INSERT INTO commande_planning (idplanning, idproduit, nocase) VALUES (41, 20, 2)").toStdString(),
              "Enregistrement refusé : ce planning n'existe plus ; un autre poste vient de le supprimer.");
}

// MariaDB takes a reference on a MyISAM table and keeps nothing: said, not
// counted as added.
TEST_P(ReferencesTest, ReferenceTheEngineDropsIsReported) {
    if (kind() != qvtest::DbKind::MariaDB) GTEST_SKIP() << "MariaDB's table engines only";
    withoutReferences("bl");
    Execute("ALTER TABLE bl ENGINE = MyISAM");
    EXPECT_EQ(AddSiteConstraints(),
              QStringList({"Table bl : la contrainte fk_bl_idplanning n'a pas été gardée par la base (table sans contraintes)."}));
    EXPECT_EQ(statuses, QStringList({"Références non garanties par la base : bl (détail dans le journal)."}));
}

QV_DB_TEST_SUITE(ReferencesTest);

}  // namespace
