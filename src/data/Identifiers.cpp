/*
 * Works out whole-number keys in two ways: by running statements the current dialect supplies,
 * which report or set the engine's own counter, and by reading the key column itself. Values read
 * as keys pass through keyValue, which holds them to 32 bits. The two ways meet in
 * GetAutoIncrement, which can fall back on the column's maximum, and in CorrectAutoIncrement,
 * which writes that maximum plus one back to the counter.
 */
#include "data/Identifiers.h"

#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"

namespace KorvaneData {

using namespace KorvaneFunctions;

namespace {

// A key read from a record set; NULL gives `nullValue`.
qint32 keyValue(const QVariant& v, qint32 nullValue) {
    if (v.isNull()) return nullValue;
    bool ok = false;
    // Read as 64 bits first, so that 2147483648 raises the overflow below instead of wrapping to a
    // negative key.
    const qint64 n = v.toLongLong(&ok);
    if (!ok) KorvaneFunctions::RaiseTypeMismatch();
    if (n < INT32_MIN || n > INT32_MAX) KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
    return qint32(n);
}

}  // namespace

qint32 GetLastInsertID() {
    return Trap("KorvaneData.GetLastInsertID", Propagate, {}, [&] {
        RecordSet rs = OpenReq(KorvaneData::CurrentDialect().lastInsertIdSql());
        const qint32 id = rs.Eof() ? 0 : keyValue(rs.Field(QStringLiteral("lastid")), 0);
        CloseRs(rs);
        return id;
    });
}

qint32 GetAutoIncrement(const QString& table, const QString& field) {
    return Trap("KorvaneData.GetAutoIncrement", Propagate, {table, field, DBType}, [&] {
        const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
        const KorvaneData::SqlStatement st = d.nextAutoIncrementSql(KorvaneData::CheckIdentifier(table), KorvaneData::CheckIdentifier(field));
        RecordSet rs = OpenReq(st.sql, st.params);
        // No row and a NULL both leave v null, which selects the fallback below.
        const QVariant v = rs.Eof() ? QVariant() : rs.Field(QStringLiteral("nextid"));
        CloseRs(rs);
        if (!v.isNull()) return keyValue(v, 1);
        // MySQL gives no counter for a table without auto-increment; the others
        // have no counter at all on such a table.
        return d.unknownNextKeyIsOne() ? 1 : GetNextID(table, field);
    });
}

qint32 GetNextID(const QString& table, const QString& field) {
    return Trap("KorvaneData.GetNextID", Propagate, {table, field}, [&] {
        RecordSet rs = OpenReq(QStringLiteral("SELECT MAX(%1) AS nextid FROM %2;")
                                   .arg(KorvaneData::CheckIdentifier(field), KorvaneData::CheckIdentifier(table)));
        // MAX over an empty table still gives one row, holding NULL: it counts as 0, so the first
        // key is 1.
        const qint32 top = rs.Eof() ? 0 : keyValue(rs.Field(QStringLiteral("nextid")), 0);
        CloseRs(rs);
        // Tested before the addition, since INT32_MAX + 1 overflows a signed integer.
        if (top == INT32_MAX) KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
        return top + 1;
    });
}

qint32 GetFirstFreeID(const QString& table, const QString& field) {
    return Trap("KorvaneData.GetFirstFreeID", Propagate, {table, field}, [&] {
        RecordSet rs = OpenReq(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1;")
                                   .arg(KorvaneData::CheckIdentifier(field), KorvaneData::CheckIdentifier(table)));
        // With keys 1, 2, 2, 4 the candidate moves to 2, then 3; the second 2 leaves it there, and
        // 4 ends the walk with 3 as the answer. Keys below 1 are passed over.
        qint32 candidate = 1;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant v = rs.Field(0);
            if (v.isNull()) KorvaneFunctions::Raise(94, QStringLiteral("Utilisation incorrecte de Null"));
            if (keyValue(v, 0) > candidate) break;
            // Equal keys (a column that is not unique) do not move the candidate twice.
            if (keyValue(v, 0) == candidate) ++candidate;
        }
        CloseRs(rs);
        return candidate;
    });
}

void ReOrderTable(const QString& table, const QString& field) {
    Trap("KorvaneData.ReOrderTable", Propagate, {table, field}, [&] {
        const QString sql = KorvaneData::CurrentDialect().reorderTableSql(KorvaneData::CheckIdentifier(table), KorvaneData::CheckIdentifier(field));
        if (!sql.isEmpty()) Execute(sql);
    });
}

void CorrectAutoIncrement(const QString& table, const QString& field) {
    Trap("KorvaneData.CorrectAutoIncrement", Propagate, {table, field}, [&] {
        // GetNextID goes first: it passes both names through CheckIdentifier before
        // setAutoIncrementSql gets them.
        const qint32 next = GetNextID(table, field);
        for (const KorvaneData::SqlStatement& st : KorvaneData::CurrentDialect().setAutoIncrementSql(table, field, next))
            Execute(st.sql, st.params);
    });
}

}  // namespace KorvaneData
