// The row-lock checker on deliberately wrong saves, on every engine. The
// saves here stand for the program's own code: they send their statements
// through ExecOn and LockRow, which the checker looks at; what the test runs
// with Execute, OpenReq or GetCount is its own and is not looked at.
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/DialectLocks.h"
#include "data/LockCheck.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "base/ErrorHandler.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace KorvaneData;

namespace {

void programWrites(const QString& sql, const QVariantList& params = {}) { ExecOn(DBConnection(), sql, params); }
void programReads(const QString& sql, const QVariantList& params = {}) { ExecOn(DBConnection(), sql, params); }
qint64 programTotal(const QString& sql, const QVariantList& params) {
    QSqlQuery q = ExecOn(DBConnection(), sql, params);
    return q.next() ? q.value(0).toLongLong() : 0;
}

class LockCheckTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        insertRow("commande_produit", {{"idproduit", 1}, {"idcommande", 1}});
        insertRow("mp", {{"idmp", 2}, {"nommp", "BLE"}});
        insertRow("contrat_client", {{"idcontrat", 1}, {"idclient", 1}, {"quantitecontrat", 10000}, {"quantiterestante", 10000}});
        insertRow("contrat_op", {{"idopcontrat", 1}, {"idcontrat", 1}, {"quantiteop", 4000}});
        // Every rule, the strict ones included.
        mode = qgetenv("QV_LOCKCHECK");
        qputenv("QV_LOCKCHECK", "strict");
        previous = lockcheck::Enable([this](const lockcheck::Violation& v) { found << v; });
    }
    void TearDown() override {
        qputenv("QV_LOCKCHECK", mode);
        if (previous) lockcheck::Enable(previous);
        DbTest::TearDown();
    }

    // The rules broken by save, run in one transaction or not.
    QList<int> rulesBrokenBy(const std::function<void()>& save, bool inTransaction = true) {
        found.clear();
        lockcheck::NewAction();
        // One trapping procedure: one action, as the program's.
        KorvaneFunctions::Trap("LockCheckTest.save", KorvaneFunctions::Propagate, {}, [&] {
            if (inTransaction) {
                Transaction t;
                save();
                t.Commit();
            } else {
                save();
            }
        });
        QList<int> rules;
        for (const lockcheck::Violation& v : found) rules << v.rule;
        return rules;
    }

    QList<lockcheck::Violation> found;
    lockcheck::Reporter previous;
    QByteArray mode;
};

struct Case {
    const char* name;
    bool inTransaction;
    std::function<void()> save;
    QList<int> rules;  // broken; empty for a right save
};

TEST_P(LockCheckTest, FindsEachRuleBrokenAndPassesTheRightSave) {
    const QList<Case> cases = {
        {"lock order kept: line, order, raw material, account", true,
         [] {
             LockRow("commande_produit", "idproduit", 1);
             LockRow("commande", "idcommande", 1);
             programWrites("UPDATE mp SET dlc = '1' WHERE idmp = 2");
             LockRow("contrat_client", "idcontrat", 1);
             programWrites("UPDATE contrat_client SET prixcontrat = '12' WHERE idcontrat = 1");
         },
         {}},
        {"an order locked after its raw material", true,
         [] {
             LockRow("mp", "idmp", 2);
             LockRow("commande", "idcommande", 1);
         },
         {1}},
        {"a line written after an account (FOR UPDATE read)", true,
         [] {
             programReads("SELECT c.idcontrat FROM contrat_client c WHERE c.idcontrat = ?" + ForUpdate() + " ", {1});
             programWrites("UPDATE commande_produit SET quantitepesee = ? WHERE idproduit = ?", {5, 1});
         },
         {1}},
        {"a running sum written before its raw material was locked", true,
         [] {
             programWrites("UPDATE stock_cumul SET nbmaj = nbmaj + 1 WHERE idstockserie = 0");
             LockRow("mp", "idmp", 2);
         },
         {3}},
        {"an account locked, then an order, then a raw material", true,
         [] {
             LockRow("contrat_client", "idcontrat", 1);
             LockRow("commande", "idcommande", 1);
             LockRow("mp", "idmp", 2);
         },
         {1}},
        {"a remaining quantity from operations read before the account was locked", true,
         [] {
             const qint64 used = programTotal("SELECT SUM(quantiteop) FROM contrat_op WHERE idcontrat = ?", {1});
             LockRow("contrat_client", "idcontrat", 1);
             programWrites("UPDATE contrat_client SET quantiterestante = ? WHERE idcontrat = ?", {10000 - used, 1});
         },
         {3}},
        // Seven lines allocated at once each read 10,000 kg left and each drew it.
        {"an allocation that reads what the account has left without its lock", true,
         [] {
             const qint64 left = programTotal("SELECT quantiterestante FROM contrat_client WHERE idcontrat = ?", {1});
             programWrites("UPDATE contrat_op SET quantiteop = ? WHERE idopcontrat = ?", {std::min<qint64>(left, 4000), 1});
             programWrites("UPDATE contrat_client SET quantiterestante = quantitecontrat - "
                           "(SELECT SUM(quantiteop) FROM contrat_op WHERE idcontrat = ?) WHERE idcontrat = ?",
                           {1, 1});
         },
         {5}},
        {"an allocation that reads what the account has left under its lock", true,
         [] {
             const qint64 left = programTotal("SELECT quantiterestante FROM contrat_client WHERE idcontrat = ?" + ForUpdate(), {1});
             programWrites("UPDATE contrat_op SET quantiteop = ? WHERE idopcontrat = ?", {std::min<qint64>(left, 4000), 1});
             programWrites("UPDATE contrat_client SET quantiterestante = quantitecontrat - "
                           "(SELECT SUM(quantiteop) FROM contrat_op WHERE idcontrat = ?) WHERE idcontrat = ?",
                           {1, 1});
         },
         {}},
        // The line's pending operations read with their accounts in one join:
        // the account's overdraft and formula, read there, decide the draw.
        {"an allocation that reads its accounts in a join with their operations, unlocked", true,
         [] {
             programReads("SELECT cc.idcontrat, cc.idformule, co.idopcontrat FROM contrat_client cc INNER JOIN contrat_op co "
                          "ON cc.idcontrat = co.idcontrat WHERE co.idproduit = ? AND co.quantiteop = 0",
                          {1});
             programWrites("DELETE FROM contrat_op WHERE idproduit = ? AND quantiteop = 0", {1});
         },
         {5}},
        {"an allocation that locks the line's accounts before the join", true,
         [] {
             programReads("SELECT idcontrat FROM contrat_client WHERE idcontrat IN "
                          "(SELECT idcontrat FROM contrat_op WHERE idproduit = ? AND quantiteop = 0) ORDER BY idcontrat" + ForUpdate(),
                          {1});
             programReads("SELECT cc.idcontrat, cc.idformule, co.idopcontrat FROM contrat_client cc INNER JOIN contrat_op co "
                          "ON cc.idcontrat = co.idcontrat WHERE co.idproduit = ? AND co.quantiteop = 0",
                          {1});
             programWrites("DELETE FROM contrat_op WHERE idproduit = ? AND quantiteop = 0", {1});
         },
         {}},
        // Two workstations taking a line's loads off two trips each counted the other's load.
        {"a line's status from its trips read before the line was locked", true,
         [] {
             programReads("SELECT MIN(statutplanning) FROM planning WHERE idplanning IN "
                          "(SELECT idplanning FROM commande_planning WHERE idproduit = ?)",
                          {1});
             programWrites("UPDATE commande_produit SET statutproduit = ? WHERE idproduit = ?", {"1", 1});
         },
         {3}},
        {"a line's status from its trips read under the line's lock", true,
         [] {
             LockRow("commande_produit", "idproduit", 1);
             programReads("SELECT MIN(statutplanning) FROM planning WHERE idplanning IN "
                          "(SELECT idplanning FROM commande_planning WHERE idproduit = ?)",
                          {1});
             programWrites("UPDATE commande_produit SET statutproduit = ? WHERE idproduit = ?", {"1", 1});
         },
         {}},
        {"a trip's state read without its lock, then its loads written", true,
         [] {
             programReads("SELECT statutplanning FROM planning WHERE idplanning = ?", {1});
             programWrites("DELETE FROM commande_planning WHERE idplanning = ?", {1});
         },
         {5}},
        {"a trip's state read again once the trip is locked", true,
         [] {
             programReads("SELECT statutplanning FROM planning WHERE idplanning = ?", {1});
             LockRow("planning", "idplanning", 1);
             programReads("SELECT statutplanning FROM planning WHERE idplanning = ?", {1});
             programWrites("DELETE FROM commande_planning WHERE idplanning = ?", {1});
         },
         {}},
        {"a trip read, then another owner written", true,
         [] {
             programReads("SELECT statutplanning FROM planning WHERE idplanning = ?", {1});
             programWrites("UPDATE mp SET dlc = '1' WHERE idmp = 2");
         },
         {}},
        {"one action, two commits: a trip's boxes, then its archiving", false,
         [] {
             for (const char* sql : {"UPDATE planning SET statuttrace = '1' WHERE idplanning = 1",
                                     "UPDATE planning SET statutplanning = '2' WHERE idplanning = 1"}) {
                 Transaction t;
                 LockRow("planning", "idplanning", 1);
                 programReads("SELECT statutplanning, statuttrace FROM planning WHERE idplanning = 1");
                 programWrites(sql);
                 t.Commit();
             }
         },
         {4}},
        // A step declared an action of its own commits apart from what came
        // before it; inside it, two commits are still two.
        {"a commit, then a step of its own that commits once", false,
         [] {
             const auto commit = [](const char* sql) {
                 Transaction t;
                 programWrites(sql);
                 t.Commit();
             };
             commit("UPDATE mp SET dlc = '1' WHERE idmp = 2");
             const KorvaneFunctions::OwnAction step;
             commit("UPDATE mp SET dlc = '0' WHERE idmp = 2");
         },
         {}},
        {"a step of its own that commits twice", false,
         [] {
             const KorvaneFunctions::OwnAction step;
             for (const char* sql : {"UPDATE mp SET dlc = '1' WHERE idmp = 2", "UPDATE mp SET dlc = '0' WHERE idmp = 2"}) {
                 Transaction t;
                 programWrites(sql);
                 t.Commit();
             }
         },
         {4}},
        {"a transaction rolled back, then one committed", false,
         [] {
             {
                 Transaction listing;
                 LockRow("contrat_client", "idcontrat", 1);
                 programWrites("UPDATE contrat_op SET quantiteop = 1 WHERE idopcontrat = 1");
             }
             Transaction t;
             LockRow("contrat_client", "idcontrat", 1);
             programWrites("UPDATE contrat_op SET quantiteop = 2 WHERE idopcontrat = 1");
             t.Commit();
         },
         {}},
        {"a transaction that wrote, then a write outside one", false,
         [] {
             {
                 Transaction t;
                 programWrites("UPDATE mp SET dlc = '1' WHERE idmp = 2");
                 t.Commit();
             }
             programWrites("UPDATE mp SET dlc = '0' WHERE idmp = 2");
         },
         {4}},
        {"a remaining quantity written, its account locked first", true,
         [] {
             LockRow("contrat_client", "idcontrat", 1);
             const qint64 used = programTotal("SELECT SUM(quantiteop) FROM contrat_op WHERE idcontrat = ?", {1});
             programWrites("UPDATE contrat_client SET quantiterestante = ? WHERE idcontrat = ?", {10000 - used, 1});
         },
         {}},
        {"the operations read again once the account is locked", true,
         [] {
             programTotal("SELECT SUM(quantiteop) FROM contrat_op WHERE idcontrat = ?", {1});
             LockRow("contrat_client", "idcontrat", 1);
             const qint64 used = programTotal("SELECT SUM(quantiteop) FROM contrat_op WHERE idcontrat = ?", {1});
             programWrites("UPDATE contrat_client SET quantiterestante = ? WHERE idcontrat = ?", {10000 - used, 1});
         },
         {}},
        {"a new line inserted under its locked order", true,
         [] {
             LockRow("commande", "idcommande", 1);
             programWrites("INSERT INTO commande_produit (idcommande, nomproduit) VALUES (?, ?)", {1, "VL 18"});
         },
         {}},
        {"a remaining quantity written outside a transaction from a read", false,
         [] {
             const qint64 used = programTotal("SELECT SUM(quantiteop) FROM contrat_op WHERE idcontrat = ?", {1});
             programWrites("UPDATE contrat_client SET quantiterestante = ? WHERE idcontrat = ?", {10000 - used, 1});
         },
         {3}},
        {"two writes of one action outside a transaction", false,
         [] {
             programWrites("UPDATE mp SET dlc = '0' WHERE idmp = 2");
             programWrites("UPDATE commande_produit SET quantitepesee = 1 WHERE idproduit = 1");
         },
         {4}},
        {"one write outside a transaction", false, [] { programWrites("UPDATE mp SET dlc = '0' WHERE idmp = 2"); }, {}},
        {"the test's own setup, in any order", true,
         [] {
             Execute("UPDATE mp SET afficher = '1' WHERE idmp = 2");
             Execute("UPDATE commande SET statutcommande = '1' WHERE idcommande = 1");
             Execute("UPDATE client SET nomclient = 'X' WHERE idclient = 1");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rulesBrokenBy(c.save, c.inTransaction), c.rules);
    }
    // Two procedures one after the other are two actions.
    found.clear();
    for (int i = 0; i < 2; ++i)
        KorvaneFunctions::Trap("LockCheckTest.procedure", KorvaneFunctions::Propagate, {},
                               [] { programWrites("UPDATE mp SET dlc = '0' WHERE idmp = 2"); });
    EXPECT_TRUE(found.isEmpty());
}

// A note marked invoiced, or a trip archived, from what a window showed: the
// mark overwrote what another workstation had set meanwhile. A state is set
// once the row was read under its lock, or by an UPDATE whose WHERE names the
// state it expects; not from a plain read before the lock.
// A procedure called outside any handler (the soak calling the program's
// procedures as a window would) is one action from where the soak marks its
// piece of work: a trip archived in two commits is found there too.
TEST_P(LockCheckTest, CommitsOutsideAnyHandlerCountOncePieceOfWorkIsMarked) {
    const auto archive = [](int commits) {
        const QStringList sql{"UPDATE planning SET statuttrace = '1' WHERE idplanning = 1",
                              "UPDATE planning SET statutplanning = '2' WHERE idplanning = 1"};
        for (int i = 0; i < commits; ++i) {
            Transaction t;
            LockRow("planning", "idplanning", 1);
            programReads("SELECT statutplanning, statuttrace FROM planning WHERE idplanning = 1");
            for (int k = i; k < sql.size(); k += commits) programWrites(sql.at(k));
            t.Commit();
        }
    };
    const auto rules = [&](int commits, bool marked) {
        lockcheck::Reset();
        if (marked) lockcheck::NewAction();
        found.clear();
        archive(commits);
        QList<int> out;
        for (const lockcheck::Violation& v : found) out << v.rule;
        return out;
    };
    EXPECT_EQ(rules(2, true), QList<int>{4});
    EXPECT_EQ(rules(1, true), QList<int>{});
    // Nobody marks where work starts: a test's own calls are not one action.
    EXPECT_EQ(rules(2, false), QList<int>{});
    // A piece of work ends where the next starts.
    lockcheck::Reset();
    found.clear();
    lockcheck::NewAction();
    archive(1);
    lockcheck::NewAction();
    archive(1);
    EXPECT_TRUE(found.isEmpty());
}

TEST_P(LockCheckTest, StateIsNeverWrittenBlind) {
    insertRow("planning", {{"idplanning", 1}, {"statutplanning", "0"}});
    insertRow("bl", {{"idbl", 1}, {"idclient", 1}, {"idplanning", 1}, {"facture", "0"}});
    const QList<Case> cases = {
        {"a note marked invoiced, blind", true, [] { programWrites("UPDATE bl SET facture = '1' WHERE idbl = ?", {1}); }, {6}},
        {"outside a transaction too", false, [] { programWrites("UPDATE bl SET facture = '1' WHERE idbl = ?", {1}); }, {6}},
        {"its state read before the lock", true,
         [] {
             programReads("SELECT facture FROM bl WHERE idbl = ?", {1});
             LockRow("bl", "idbl", 1);
             programWrites("UPDATE bl SET facture = '1' WHERE idbl = ?", {1});
         },
         {6}},
        {"the row locked, its state never read", true,
         [] {
             LockRow("planning", "idplanning", 1);
             programWrites("UPDATE planning SET statutplanning = '2' WHERE idplanning = ?", {1});
         },
         {6}},
        {"the state read under the lock", true,
         [] {
             LockRow("planning", "idplanning", 1);
             programReads("SELECT statutplanning FROM planning WHERE idplanning = ?", {1});
             programWrites("UPDATE planning SET statutplanning = '2' WHERE idplanning = ?", {1});
         },
         {}},
        {"the state read in the locking read", true,
         [] {
             programReads("SELECT facture FROM bl WHERE idbl = ?" + ForUpdate(), {1});
             programWrites("UPDATE bl SET facture = '1' WHERE idbl = ?", {1});
         },
         {}},
        {"the state expected named in the WHERE", false,
         [] { programWrites("UPDATE bl SET facture = '1' WHERE idbl = ? AND facture = '0'", {1}); }, {}},
        {"a column that is no state", true, [] { programWrites("UPDATE bl SET sms = '1' WHERE idbl = ?", {1}); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rulesBrokenBy(c.save, c.inTransaction), c.rules);
    }
    // Only declared states count, each with what it gates.
    const schema::Table* bl = schema::ProjectSchema().table("bl");
    ASSERT_TRUE(bl);
    ASSERT_EQ(bl->states.size(), 1);
    EXPECT_EQ(bl->states.first().column, "facture");
}

// Every declared state, written blind, is found; read under its row's lock
// (its owner's for a table that belongs to one: a weighing record under its
// batch), or named in the WHERE, it is not.
TEST_P(LockCheckTest, EveryDeclaredStateIsFoundWrittenBlind) {
    QStringList declared;
    for (const schema::Table& t : schema::ProjectSchema().tables)
        for (const schema::StateColumn& s : t.states) {
            declared << t.name + "." + s.column;
            SCOPED_TRACE((t.name + "." + s.column).toStdString());
            EXPECT_FALSE(s.gates.isEmpty()) << "says nothing of what it gates";
            const QString key = t.keyColumns().value(0);
            const QString blind = QStringLiteral("UPDATE %1 SET %2 = '1' WHERE %3 = 0").arg(t.name, s.column, key);
            EXPECT_EQ(rulesBrokenBy([&] { programWrites(blind); }), QList<int>{6});
            EXPECT_EQ(rulesBrokenBy([&] { programWrites(blind); }, false), QList<int>{6});
            const QString owner = LockOwner(t.name);
            const schema::Table* ownerTable = schema::ProjectSchema().table(owner);
            ASSERT_TRUE(ownerTable);
            EXPECT_EQ(rulesBrokenBy([&] {
                          LockRow(owner, ownerTable->keyColumns().value(0), 0);
                          programReads(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 0").arg(s.column, t.name, key));
                          programWrites(blind);
                      }),
                      QList<int>{});
            EXPECT_EQ(rulesBrokenBy([&] {
                          programWrites(QStringLiteral("UPDATE %1 SET %2 = '1' WHERE %3 = 0 AND %2 = '0'").arg(t.name, s.column, key));
                      }),
                      QList<int>{});
        }
    // The states that gate a later action: an analysed weighing record, a hidden formula or raw material among them.
    for (const char* state : {"bl.facture", "planning.statutplanning", "pesee_melangeuse.statut", "formule.afficher", "mp.afficher"})
        EXPECT_TRUE(declared.contains(QLatin1String(state))) << state;
    // The journal belongs to its batch in the lock order: the batch's lock is the record's.
    EXPECT_EQ(LockOwner("pesee_melangeuse"), "fab");
    EXPECT_EQ(LockRank("pesee_melangeuse"), LockRank("fab"));
}

// A row naming its parent by a kept (guarded) reference: its insertion, or a
// change of the reference, needs the parent locked first; NULL or 0 names none.
TEST_P(LockCheckTest, GuardedReferenceNeedsItsParentLocked) {
    const schema::Table* child = nullptr;
    const schema::GuardedReference* ref = nullptr;
    for (const schema::Table& t : schema::ProjectSchema().tables)
        for (const schema::GuardedReference& g : t.guardedReferences)
            if (!ref && t.foreignKeys.isEmpty() && t.autoColumn() && t.column(g.column)->isInteger() &&
                !KorvaneData::lockcheck::Excepted(2, t.name, g.column) &&
                (g.parentColumn.isEmpty() || g.parentColumn == schema::ProjectSchema().table(g.parent)->keyColumns().value(0))) {
                child = &t;
                ref = &g;
            }
    if (!ref) GTEST_SKIP() << "no kept reference described in schema.def";
    const QString parentKey = schema::ProjectSchema().table(ref->parent)->keyColumns().value(0);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(child->name, ref->column);
    const QString change = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = 0").arg(child->name, ref->column, child->autoColumn()->name);
    // The reference rule only: a parent ranked after its child breaks the order besides.
    const auto refused = [&](const QString& sql, const QVariant& value, bool lock) {
        return rulesBrokenBy([&] {
            if (lock) LockRow(ref->parent, parentKey, 7);
            programWrites(sql, {value});
        }).contains(2);
    };
    SCOPED_TRACE((child->name + "." + ref->column).toStdString());
    EXPECT_TRUE(refused(insert, 7, false));
    EXPECT_TRUE(refused(change, 7, false));
    EXPECT_FALSE(refused(insert, 7, true));
    EXPECT_FALSE(refused(insert, 0, false));
    EXPECT_FALSE(refused(change, QVariant(), false));
    // A link taken off by a literal names none either; a literal key still names one.
    const auto literal = [&](const char* value) {
        return rulesBrokenBy([&] {
            programWrites(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = ?").arg(child->name, ref->column, QLatin1String(value), child->autoColumn()->name),
                          {0});
        }).contains(2);
    };
    EXPECT_FALSE(literal("0"));
    EXPECT_FALSE(literal("NULL"));
    EXPECT_TRUE(literal("7"));
    EXPECT_TRUE(literal("10"));
    // Rows inserted by one statement: a reference bound names its parent in
    // any row; a literal 0 in every row names none.
    const auto rows = [&](const char* first, const char* second, const QVariantList& values) {
        return rulesBrokenBy([&] {
            programWrites(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3), (%4)").arg(child->name, ref->column, QLatin1String(first),
                                                                                       QLatin1String(second)),
                          values);
        }).contains(2);
    };
    EXPECT_FALSE(rows("0", "0", {}));
    EXPECT_TRUE(rows("0", "?", {7}));
    EXPECT_TRUE(rows("?", "0", {7}));
    EXPECT_TRUE(rows("?", "?", {0, 7}));
    EXPECT_TRUE(rows("0", "7", {}));
}

// The failure names the rule and shows the transaction's statements, values bound.
TEST_P(LockCheckTest, TheFailureShowsTheTransaction) {
    rulesBrokenBy([] {
        LockRow("mp", "idmp", 2);
        programWrites("UPDATE commande SET statutcommande = ? WHERE idcommande = ?", {"2", 1});
    });
    ASSERT_EQ(found.size(), 1);
    const QString text = lockcheck::Describe(found[0]);
    EXPECT_TRUE(text.contains("rule 1 (lock order): commande written after mp")) << qPrintable(text);
    EXPECT_TRUE(text.contains("1. SELECT idmp FROM mp WHERE idmp = ?")) << qPrintable(text);
    EXPECT_TRUE(text.contains("2. UPDATE commande SET statutcommande = ? WHERE idcommande = ? ['2', 1]")) << qPrintable(text);
}

QV_DB_TEST_SUITE(LockCheckTest);

}  // namespace
