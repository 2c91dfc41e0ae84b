#pragma once
// The list prints of the command words: each builds its title and query
// (values bound) after asking for its criteria, and hands them to the list
// procedure registered for it (CommandRegistry.h). The lists whose criteria
// come from the database are in shelldb/DbCommands.h.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace KorvaneMain {

// " [ dd/mm/yyyy hh:nn ]" of the present time, the end of a list's title.
QString ListTimestamp();

void PrintUnplannedLines(const QString& mode);
void PrintLinesWithoutBL(const QString& mode);
void PrintFormulaList(const QString& mode);
void PrintBonusList(const QString& = {});
void AskPeriodLines(const QString& = {});
void AskPeriodBatches(const QString& = {});
// The order lines of a period, its start and end bound: the statement of AskPeriodLines.
QString PeriodLinesStatement();

// "imprimerstatscommandes <ids> <file>": ids are whole numbers joined by ",".
// Anything else ends the command silently.
void PrintStatsCommandes(const QString& command);
// The identifiers of "12,15,3"; none when a piece is not a whole number.
std::optional<QList<qint32>> ParseIdList(const QString& text);

}  // namespace KorvaneMain
