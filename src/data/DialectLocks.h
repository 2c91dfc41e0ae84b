#pragma once
// What differs between the engines when several workstations write at once.
#include "data/Dialect.h"
#include "base/Conflict.h"

#include <QSqlError>
#include <QString>

#include <optional>

namespace KorvaneData {

// Appended to a SELECT so that the rows it reads stay locked until the
// transaction ends, read as last committed. Empty on SQLite, whose one writer
// already keeps the others out.
QString ForUpdate(const Dialect& dialect = CurrentDialect());
// The same, shared: other readers that share it go on, a writer or a
// ForUpdate waits until the transaction ends.
QString ForShare(const Dialect& dialect = CurrentDialect());

// The failure is another connection's doing (a lock waited for too long, a
// deadlock, a key it took first): its kind, else nullopt.
std::optional<KorvaneFunctions::Conflict::Kind> ConflictOf(const Dialect& dialect, const QSqlError& error);

}  // namespace KorvaneData
