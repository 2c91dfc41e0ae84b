#pragma once
// Statement shapes of the set-based data moves (the schema upgrade's), per
// engine. Kept apart from Dialect.h, which nearly every file includes.
#include "data/Dialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace KorvaneData {

// UPDATE of table, as "t", from the rows of the SELECT source, as "s", that
// meet on (a condition on t and s); each pair sets a column of t to an
// expression of s and t. One statement where a loop would send one UPDATE
// per row of source.
QString UpdateFromSql(const Dialect& dialect, const QString& table, const QString& source, const QString& on,
                      const QList<std::pair<QString, QString>>& assignments);

// Text expressions joined end to end.
QString ConcatSql(const Dialect& dialect, const QStringList& parts);

}  // namespace KorvaneData
