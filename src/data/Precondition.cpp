/*
 * Remembers the rows a decision rested on and tells whether they still read the same. Read and
 * Value store a query with its expected rows as text; Changed runs the queries again in the order
 * they were added and stops at the first difference, which Recheck turns into a refusal. Rows are
 * compared as whole lists, so a row added, removed or moved counts as a change.
 */
#include "data/Precondition.h"

#include "data/RecordSet.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

namespace KorvaneData {

namespace {
// Engines give one number as int, qlonglong or text: compared as text.
QString asText(const QVariant& v) {
    // Keeps a NULL apart from an empty text, which would otherwise compare equal.
    if (v.isNull()) return QStringLiteral("<null>");
    return v.toString().trimmed();
}
}  // namespace

QList<QStringList> Precondition::readRows(const QString& sql, const QVariantList& params) {
    QList<QStringList> rows;
    RecordSet rs = OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList row;
        for (int i = 0; i < rs.FieldCount(); ++i) row << asText(rs.Field(i));
        rows << row;
    }
    CloseRs(rs);
    return rows;
}

Precondition& Precondition::Read(const QString& sql, const QVariantList& params, const QString& changed) {
    m_reads.append({sql, params, readRows(sql, params), changed});
    return *this;
}

Precondition& Precondition::Value(const QString& sql, const QVariantList& params, const QVariant& value, const QString& changed) {
    m_reads.append({sql, params, {QStringList{asText(value)}}, changed});
    // Stored as one row of one column, so a query that later gives no row, or two, differs as
    // well.
    return *this;
}

QString Precondition::Changed() const {
    for (const Item& r : m_reads)
        if (readRows(r.sql, r.params) != r.rows) return r.changed;
    return QString();
}

void Precondition::Recheck(const QString& suite) const {
    if (const QString changed = Changed(); !changed.isEmpty()) RefusAutrePoste(changed + suite);
}

QStringList Precondition::Describe() const {
    QStringList out;
    for (const Item& r : m_reads) out << r.sql;
    return out;
}

}  // namespace KorvaneData
