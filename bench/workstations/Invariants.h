#pragma once
// What must hold between the shared database's rows after any mix of the
// mill's work on several workstations: each rule named by what it guards,
// with the query of the rows that break it. The soak checks the whole
// catalogue during and after its run, the race tests after each test.
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace qvws {

struct Invariant {
    QString name;  // what it guards; rules of one meaning over several tables share it
    QString sql;   // the rows that break it
};

const QList<Invariant>& Catalogue();

// Name -> rows breaking it (0 for a rule kept). A query that cannot run
// counts as one broken row and is told to `failed` with the engine's text.
QMap<QString, int> CheckCatalogue(const std::function<void(const QString& name, const QString& error)>& failed = {});

}  // namespace qvws
