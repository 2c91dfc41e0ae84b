// Every column that names another table's row is either a key the database
// keeps or a reference the program guards, with its reason: a new link column
// declared in neither fails here.
#include "data/schema/SchemaDef.h"

#include <gtest/gtest.h>

namespace {

TEST(ReferenceCatalogueTest, EveryLinkColumnIsAForeignKeyOrGuarded) {
    // Link columns whose names do not start with "id" (none yet: the weighing
    // terminal's journal keeps its raw-material and lot numbers as the terminal
    // sends them, pesee_melangeuse.nomp and .nolot, which name rows of ours only
    // when the terminal's tables match the mill's).
    static const QStringList otherLinks{};
    // Columns named "id..." that name no row of ours.
    static const QStringList notReferences{
        "depot.idextdepot",            // the depot's number in an outside program
        "cdc.idextcdc",                // a cahier des charges' number in an outside program
        "commercial.idextcommercial",  // the representative's number in the accounting program
    };
    for (const KorvaneData::schema::Table& t : KorvaneData::schema::ProjectSchema().tables) {
        QStringList refs;
        for (const auto& fk : t.foreignKeys) refs << fk.column;
        for (const auto& g : t.guardedReferences) {
            EXPECT_FALSE(refs.contains(g.column)) << t.name.toStdString() << "." << g.column.toStdString() << " declared twice";
            refs << g.column;
        }
        for (const KorvaneData::schema::Column& c : t.columns) {
            const QString name = t.name + QLatin1Char('.') + c.name;
            // A table's own automatic key names its own row.
            const bool link = (c.name.startsWith(QLatin1String("id")) && !c.autoIncrement && !notReferences.contains(name)) ||
                              otherLinks.contains(name);
            if (link) {
                EXPECT_TRUE(refs.contains(c.name)) << name.toStdString() << " names a row but is neither foreign nor guarded";
            }
        }
    }
}

}  // namespace
