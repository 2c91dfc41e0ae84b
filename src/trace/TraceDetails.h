#pragma once
// The detail sheet of a traced record: labelled lines read afresh from the
// database for a kind and an identifier (GetDetails). Nothing is kept.
#include <QList>
#include <QString>

namespace Trace {

struct DetailLine {
    QString label;
    QString value;
    bool operator==(const DetailLine&) const = default;
};

// At least one line: "Aucun détail disponible" when the record is not found,
// "Type de données non défini" for a kind without a sheet. A value that
// cannot be read (a NULL or non-numeric whole number, an unknown colour)
// fails under "FrmTrace.GetDetails" and is passed up.
QList<DetailLine> GetDetails(const QString& kind, qint32 id);

}  // namespace Trace
