// The catalogue of what must hold between stored rows, run on every engine:
// the rows the soak and the race tests start from keep every rule, and each
// rule finds the fault it names when a row of the fixture is made to break it.
#include "DbFixture.h"
#include "Invariants.h"
#include "WorkstationWork.h"

#include "data/LockCheck.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QTemporaryDir>

namespace {

using KorvaneData::Execute;

// Runs the whole rule catalogue against a prepared set of rows, first untouched and then with one
// change at a time. The fixture prepares the rows before each test, and broken() reduces the
// catalogue's result to the rules with offending rows. Both tests compare those names, joined into
// one string, with the exact names they expect. A change therefore has to trip its own rules and
// leave the others quiet.
class InvariantCatalogueTest : public qvtest::DbTest {
protected:
    // A skip raised in the base SetUp only returns from that function, so it is tested again here
    // before any row is written.
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        qvws::Prepare(2, exports.path());
    }

    // The rules with rows breaking them; a rule whose query does not run fails the test.
    static QMap<QString, int> broken() {
        QMap<QString, int> out;
        const QMap<QString, int> all = qvws::CheckCatalogue([](const QString& rule, const QString& error) {
            // ADD_FAILURE is not fatal: the check carries on with the other rules, and the test
            // still fails even if the names compared afterwards match.
            ADD_FAILURE() << "\"" << rule.toStdString() << "\" does not run: " << error.toStdString();
        });
        // Rules with a count of zero are dropped, so an empty map means nothing is broken: counts
        // of 0 for one rule and 2 for another leave only the second.
        for (auto it = all.constBegin(); it != all.constEnd(); ++it)
            if (it.value() > 0) out.insert(it.key(), it.value());
        return out;
    }

    // A member rather than a local of SetUp: the directory is deleted with its QTemporaryDir
    // object, and the path handed to Prepare has to last through the test body.
    QTemporaryDir exports;
};

TEST_P(InvariantCatalogueTest, TheSharedRowsKeepEveryRule) {
    // Guards the next check, which an empty or truncated catalogue would also pass. At least 141
    // rules are needed.
    EXPECT_GT(qvws::Catalogue().size(), 140);
    // Comparing names instead of a count makes a failure print which rules broke.
    EXPECT_EQ(broken().keys().join(" | ").toStdString(), "");
}

// Two cases expect no rule at all and mark the limits of what is allowed: a batch whose given
// quantity equals its full quantity, and a composition with raw material 3 on two lines, where
// 33.33 + 33.33 + 33.34 makes 100.
TEST_P(InvariantCatalogueTest, EachFaultBreaksItsRule) {
    const qint32 note = qvws::NoteLine(0);
    // Statements run in the order listed, and rules must name everything the change breaks, side
    // effects included: the shortened composition line breaks two rules. List the rules in
    // ascending order, because they are compared with the sorted keys of a QMap.
    const struct {
        const char* fault;
        QStringList statements;
        QStringList rules;
    } cases[] = {
        {"a note on a trip where its client has no load",
         {QStringLiteral("INSERT INTO bl (idbl, idclient, idplanning, dateheurebl, facture) VALUES (900, %1, %2, '202612150800', '0')")
              .arg(qvws::NoteClient)
              .arg(qvws::VidTrip(0))},
         {"a delivery note has loads of its client on its trip"}},
        {"the note's load taken off its trip",
         {QStringLiteral("INSERT INTO bl (idbl, idclient, idplanning, dateheurebl, facture) VALUES (900, %1, %2, '202612150800', '0')")
              .arg(qvws::NoteClient)
              .arg(qvws::NoteTrip(0)),
          QStringLiteral("DELETE FROM commande_planning WHERE idproduit = %1").arg(note),
          QStringLiteral("UPDATE commande_produit SET statutproduit = '0' WHERE idproduit = %1").arg(note),
          QStringLiteral("UPDATE commande SET statutcommande = '0' WHERE idcommande = %1").arg(qvws::NoteOrder(0))},
         {"a delivery note has loads of its client on its trip"}},
        {"a line loaded on a second trip",
         {QStringLiteral("INSERT INTO commande_planning (idplanning, idproduit, nocase, nettcase, ordrechargement, ordrelivraison) "
                         "VALUES (%1, %2, 2, 'N', 0, 0)")
              .arg(qvws::NoteTrip(1))
              .arg(note)},
         {"an order line loaded once over all trips"}},
        {"a load in a compartment the truck does not have",
         {QStringLiteral("UPDATE commande_planning SET nocase = 5 WHERE idproduit = %1").arg(note)},
         {"a load in one of its truck's compartments"}},
        {"a load cleaned with a kind that does not exist", {QStringLiteral("UPDATE commande_planning SET nettcase = 'X' WHERE idproduit = %1").arg(note)},
         {"a load's cleaning none or one of the cleaning kinds"}},
        {"every representative deleted", {QStringLiteral("UPDATE client SET idcommercial = 0, idcommercial2 = 0"), QStringLiteral("DELETE FROM commercial")},
         {"a representative left"}},
        {"a batch counted as given to lines it has no share for", {QStringLiteral("UPDATE fab SET quantitedest = 100 WHERE idfab = %1").arg(qvws::ModFab(0))},
         {"batch's given kilograms = its shares, or the whole batch out of stock"}},
        {"a batch taken out of stock", {QStringLiteral("UPDATE fab SET quantitedest = quantitefab WHERE idfab = %1").arg(qvws::ModFab(0))}, {}},
        {"a formula stored without its composition",
         {QStringLiteral("INSERT INTO formule (idformule, nomformule, idcomplement, idmodeemploi) VALUES (900, 'Sans composition', 0, 0)")},
         {"a formula has its first composition"}},
        {"a composition's line written short",
         {QStringLiteral("UPDATE formule_mp SET pourcentmp = 40 WHERE idformulecompo = 2 AND idmp = 3")},
         {"a composition of formula 2 is one save's, whole", "a formula's composition totals 100 %"}},
        {"a composition of 33.33, 33.33 and 33.34 %",
         {QStringLiteral("INSERT INTO formule_compo (idformulecompo, idformule, dateheureformule) VALUES (900, %1, '202612150800')").arg(qvws::SoakFormule),
          QStringLiteral("INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (900, 3, 33.33)"),
          QStringLiteral("INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (900, 4, 33.33)"),
          QStringLiteral("INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (900, 3, 33.34)")},
         {}},
        {"a trip in a state no window writes", {QStringLiteral("UPDATE planning SET statutplanning = '1' WHERE idplanning = %1").arg(qvws::VidTrip(0))},
         {"a trip open or finalised"}},
        {"a note in an invoicing state of no meaning", {QStringLiteral("UPDATE bl SET facture = '3' WHERE idbl = %1").arg(qvws::FirstExportBl)},
         {"a note to invoice, invoiced or not to invoice"}},
        {"a line drawing on another client's contract",
         {QStringLiteral("INSERT INTO contrat_op (idcontrat, idproduit, quantiteop, dateheureop) VALUES (1, %1, 0, '202612150800')")
              .arg(qvws::VidLine(0, 1))},
         {"an order line draws on its own client's accounts"}},
        {"a line drawing twice on one exchange",
         {QStringLiteral("INSERT INTO echange_op (idechange, idproduit, quantiteop, dateheureop) VALUES (1, %1, 0, '202612150800')")
              .arg(qvws::AllocLine(0, 0)),
          QStringLiteral("INSERT INTO echange_op (idechange, idproduit, quantiteop, dateheureop) VALUES (1, %1, 0, '202612150800')")
              .arg(qvws::AllocLine(0, 0))},
         {"an order line draws once on an account"}},
        {"a receipt booked twice",
         {QStringLiteral("INSERT INTO stock_op (idstockserie, idstockentree, quantiteop, nocellule, lettrechangement, dateheureop) "
                         "SELECT idstockserie, idstockentree, 0, nocellule, 'E', dateheureop FROM stock_op "
                         "WHERE lettrechangement = 'E' AND idstockentree = (SELECT MIN(idstockentree) FROM stock_entree)")},
         {"a receipt has one receipt operation", "each receipt's quantity = its operation's"}},
        {"a receipt naming both its goods and a previous load",
         {QStringLiteral("INSERT INTO marchandise (idmarchandise, nommarchandise, niveaumarchandise) VALUES (4, 'Blé', 'A')"),
          QStringLiteral("UPDATE stock_entree SET idmarchandise = 4, mpavant = 'Blé' WHERE idstockentree = (SELECT MIN(idstockentree) FROM "
                         "stock_entree)")},
         {"a receipt names its goods or its previous load, not both"}},
    };
    // Declared outside the loop so that it covers every case and outlives each case's transaction.
    const KorvaneData::lockcheck::Pause fixture;  // the test's own rows, broken on purpose
    for (const auto& c : cases) {
        // Adds the case's label to any failure below, including a rule reported from inside
        // broken().
        SCOPED_TRACE(c.fault);
        // Its scope is one pass of the loop, so the check must come before the closing brace,
        // while the changed rows are still there. Undoing them also lets several cases insert the
        // same key, 900.
        KorvaneData::Transaction undone;  // never committed: each case starts from the shared rows
        // Order matters within a case: clients let go of their representatives before those are
        // deleted, and a composition is inserted before its lines.
        for (const QString& sql : c.statements) Execute(sql);
        // An exact match: a missing rule and an unexpected extra one both fail. With no rules
        // listed, the expected string is empty.
        EXPECT_EQ(broken().keys().join(" | ").toStdString(), c.rules.join(" | ").toStdString());
    }
}

// TEST_P only defines a test pattern; without an instantiation for this class neither test would
// run.
QV_DB_TEST_SUITE(InvariantCatalogueTest);

}  // namespace
