#pragma once
// The criteria of the consumption and forecast reports: the raw materials a
// depot holds, the selection text ("12,7,30": idmp values joined by commas in
// list order) and the selections kept in the per-user settings store.
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace Stock {

struct MPDepot {
    qint32 idmp = 0;
    QString nommp;
};

// The shown raw materials the depot holds, by name.
QList<MPDepot> MPDuDepot(qint32 iddepot);

// The ids joined by "," without blanks; the empty text for none.
QString SelectionText(const QList<qint32>& ids);
// The pieces of a selection text; none for the empty text and "NULL".
QStringList SelectionPieces(const QString& selection);
// The whole-number pieces, in order; others are dropped.
QList<qint32> SelectionIds(const QString& selection);

// The selection of the last report request; earlier versions wrote "|"
// between the ids.
QString LastConsoSelection();
void SaveLastConsoSelection(const QString& selection);

// The named selections, (name, selection text), in the store's order.
QList<std::pair<QString, QString>> SavedConsoSelections();
// The name is kept exactly as typed; an existing one is replaced.
void SaveConsoSelection(const QString& name, const QString& selection);
void DeleteConsoSelection(const QString& name);

}  // namespace Stock
