// Reading what an upgrade statement changes, and the shape of the step table.
#include "data/UpgradeChecks.h"
#include "data/UpgradeSteps.h"
#include "base/AppState.h"

#include <gtest/gtest.h>

using KorvaneData::upgrade::Clause;
using KorvaneData::upgrade::ShapeOf;
using KorvaneData::upgrade::StatementShape;

namespace {

// One clause as "kind name[>new]" or "index a,b".
QString describe(const Clause& c) {
    // Each case returns, so the empty string after the switch is reached only by a value outside
    // the listed kinds.
    switch (c.kind) {
    case Clause::AddColumn: return QStringLiteral("add ") + c.column;
    // Both names are shown because a CHANGE can be either kind: `idmp` to `idechangemp` reads
    // "rename idmp>idechangemp", while `nomval` to `nomval` keeps its name and is expected as
    // "retype nomval".
    case Clause::RenameColumn: return QStringLiteral("rename ") + c.column + QLatin1Char('>') + c.newColumn;
    case Clause::RetypeColumn: return QStringLiteral("retype ") + c.column;
    case Clause::DropColumn: return QStringLiteral("drop ") + c.column;
    case Clause::AddIndex: return QStringLiteral("index ") + c.columns.join(QLatin1Char(','));
    // The clause's own text is kept, so a failed comparison shows what was not understood.
    case Clause::Other: return QStringLiteral("other ") + c.text;
    }
    return {};
}

}  // namespace

// Commas inside types and defaults must not split clauses; leading blanks,
// missing semicolons and "ADD COLUMN" are all forms the steps use.
TEST(UpgradeChecks, ReadsTheShapesTheStepsUse) {
    struct Case {
        const char* sql;
        StatementShape::Kind kind;
        const char* table;
        // Written as describe() gives them, in the order of the statement; empty for statements
        // that are not ALTER TABLE.
        QStringList clauses;
    };
    const Case cases[] = {
        {"ALTER TABLE `echange_ps` CHANGE `idmp` `idechangemp` INT( 10 ) UNSIGNED NOT NULL DEFAULT '0', "
         "CHANGE `deductionprix` `deductionpoids` DECIMAL( 5, 2 ) NOT NULL;",
         StatementShape::AlterTable, "echange_ps", {"rename idmp>idechangemp", "rename deductionprix>deductionpoids"}},
        {"ALTER TABLE `mp` ADD `quantitesac` INT UNSIGNED NOT NULL DEFAULT '0' AFTER `sacs`,  ADD `densite` DECIMAL(6,3) NOT NULL DEFAULT 1 AFTER `prixcollecte`;",
         StatementShape::AlterTable, "mp", {"add quantitesac", "add densite"}},
        {"ALTER TABLE `val` CHANGE `nomval` `nomval` VARCHAR(255) NOT NULL DEFAULT '', ADD `enteteval` VARCHAR(255) NOT NULL DEFAULT '';",
         StatementShape::AlterTable, "val", {"retype nomval", "add enteteval"}},
        {"ALTER TABLE `depot` ADD COLUMN `idextdepot` VARCHAR(32) NULL AFTER `modeledepot`;", StatementShape::AlterTable, "depot",
         {"add idextdepot"}},
        {"ALTER TABLE `client` ADD INDEX (`codestatut`, `nomclient`);", StatementShape::AlterTable, "client",
         {"index codestatut,nomclient"}},
        {"ALTER TABLE `stock_serie` DROP `nocellule`, DROP `quantiteserie`, DROP `dateheureserie`;", StatementShape::AlterTable,
         "stock_serie", {"drop nocellule", "drop quantiteserie", "drop dateheureserie"}},
        {"ALTER TABLE `x` ADD `a` CHAR(1) NOT NULL DEFAULT ',', ADD `b` INT;", StatementShape::AlterTable, "x", {"add a", "add b"}},
        {" CREATE TABLE `tolerance` (`idtolerance` INT UNSIGNED AUTO_INCREMENT PRIMARY KEY) ENGINE = MYISAM;",
         StatementShape::CreateTable, "tolerance", {}},
        {"CREATE TABLE `commande_mp_produit` (`idproduit` INT UNSIGNED NOT NULL PRIMARY KEY) ENGINE = MyISAM",
         StatementShape::CreateTable, "commande_mp_produit", {}},
        {"DROP TABLE `stock_lien`;", StatementShape::DropTable, "stock_lien", {}},
        {"UPDATE `mp` SET `quantitesac` = 25 WHERE `sacs` = '1';", StatementShape::Other, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const StatementShape s = ShapeOf(QString::fromUtf8(c.sql));
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.table, QString::fromUtf8(c.table));
        QStringList got;
        for (const Clause& cl : s.clauses) got << describe(cl);
        // Comparing whole lists checks number and order as well as content: splitting at the comma
        // of DECIMAL(6,3) or of DEFAULT ',' would add an entry and fail here.
        EXPECT_EQ(got, c.clauses);
    }
}

// A schema statement the reader does not understand would run unchecked and
// fail on a second run: every one in the table must be understood.
TEST(UpgradeChecks, EverySchemaStatementOfTheStepsIsUnderstood) {
    // Counts the statements really checked, for the lower bound after the loops.
    int statements = 0;
    for (const auto& step : KorvaneData::upgrade::Steps()) {
        for (const auto& action : step.actions) {
            // An action with a move is passed over before its SQL is looked at.
            if (action.move) continue;
            // Trimming comes first: in " CREATE TABLE ..." the section before the first blank
            // would otherwise be empty, and the statement would be skipped instead of checked.
            const QString head = action.sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            // Data statements such as UPDATE are left out, since ShapeOf rightly gives Other for
            // them.
            if (head != QLatin1String("ALTER") && head != QLatin1String("CREATE") && head != QLatin1String("DROP")) continue;
            ++statements;
            SCOPED_TRACE(action.sql.toStdString());
            const StatementShape s = ShapeOf(action.sql);
            EXPECT_NE(s.kind, StatementShape::Other);
            EXPECT_FALSE(s.table.isEmpty());
            // One unknown clause is enough to fail, even when the statement's kind and table were
            // read correctly.
            for (const Clause& c : s.clauses) EXPECT_NE(c.kind, Clause::Other) << c.text.toStdString();
        }
    }
    // Without this bound, an empty step table or a filter that skips everything would pass with
    // nothing checked.
    EXPECT_GT(statements, 100);
}

// 250 to 258, then 260 to 289, each leading to the next, the last to the program's version.
TEST(UpgradeChecks, StepsChainUpToTheProgramVersion) {
    const auto& steps = KorvaneData::upgrade::Steps();
    // Stops the test here, because first() and last() must not be called on an empty list.
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.first().version, 250);
    // Raising ProgramVersion therefore needs a step that leads to the new number.
    EXPECT_EQ(steps.last().next, KorvaneFunctions::ProgramVersion);
    // Compares neighbours only, stopping one short of the end: the step for 258 must name 260 as
    // its next.
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) EXPECT_EQ(steps[i].next, steps[i + 1].version);
    for (const auto& step : steps) {
        // The links alone would not catch this: 258 to 259 to 260 is also an unbroken chain.
        EXPECT_NE(step.version, 259);
        EXPECT_FALSE(step.actions.isEmpty()) << step.version;
    }
}
