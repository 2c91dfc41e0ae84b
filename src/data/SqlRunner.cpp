#include "data/SqlRunner.h"

#include "data/References.h"
#include "data/Domains.h"

#include "data/IdList.h"
#include "base/Status.h"

#include "data/Connection.h"
#include "data/DialectLocks.h"
#include "data/DialectShared.h"
#include "data/LockCheck.h"
#include "data/RecordSetData.h"
#include "data/SqlTokens.h"
#include "data/Transaction.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Secrets.h"
#include "base/TempFiles.h"
#include "base/UiServices.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cmath>
#include <utility>


namespace KorvaneData {

double RawRow::number(int column) const { return KorvaneFunctions::DoubleOf(value(column)); }

namespace {

// A failed statement with the driver's own error (the runner needs its code).
struct QueryFailure {
    QSqlError error;
};

// A QString always binds as text (Qt would bind a null QString as NULL);
// only QVariant() or a NULL read from a field binds NULL.
QVariant bindable(const QVariant& v) {
    if (v.isNull()) return v;
    if (v.typeId() == QMetaType::QString && v.toString().isNull()) return QVariant(QString(QLatin1String("")));
    if (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull()) return QVariant(QByteArray(""));
    return v;
}

// The MariaDB tables hold Windows-1252 text (latin1): the server refuses to
// store a character beyond it, or even to compare a column with one. A
// statement with such a text is refused here, before any engine sees it, so
// that the same text gives the same result on every engine, with one message
// of ours.
void checkStorable(const QVariantList& params) {
    for (const QVariant& p : params) {
        if (p.typeId() != QMetaType::QString) continue;
        const QString text = p.toString();
        if (const std::optional<QString> c = KorvaneFunctions::Codec::FirstOutsideAnsi(text)) {
            const QString shown = text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
            // The user's typing, not a fault: an information, as a value out of its domain.
            throw ValueRefused(QStringLiteral("Texte"), QStringLiteral("les caractères de l'alphabet latin"), text,
                               QStringLiteral("Le texte « %1 » contient le caractère « %2 », que la base de données ne peut pas "
                                              "contenir. Seuls les caractères de l'alphabet latin sont acceptés.")
                                   .arg(shown, *c));
        }
    }
}

QString sqlLiteral(const QVariant& v);

bool isWholeType(int type) {
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

bool isWhole(const QVariant& v) { return !v.isNull() && isWholeType(v.typeId()); }

// The statement with its values written in when they are all whole numbers,
// for a server: one round trip, where the drivers' prepared statement takes
// three (prepare, execute, release) and a window's first opening runs each
// statement once. A number's decimal text cannot change what the statement
// does. Empty, the values left to the driver to bind, when one is of
// another kind (a text, a date, a real, NULL), on SQLite (no round trip, and
// its statement cache), or when the statement holds what its marks could
// hide in (a comment, a backslash, PostgreSQL's dollar quotes).
QString withWholeNumbers(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    const bool postgres = db.driverName() == QLatin1String("QPSQL");
    if (!postgres && db.driverName() != QLatin1String("QMYSQL")) return QString();
    for (const QVariant& p : params)
        if (!isWhole(p)) return QString();
    for (const char* hiding : {"\\", "--", "/*", "#", "$"})
        if (sql.contains(QLatin1String(hiding))) return QString();
    QList<qsizetype> marks;
    bool columns = false;  // between a SELECT and its FROM
    for (const sql::Token& t : sql::Tokens(sql)) {
        if (sql::Is(t, "SELECT")) columns = true;
        else if (sql::Is(t, "FROM")) columns = false;
        // MariaDB types a value's column from the bound value's type (an
        // integer plus a bound one reads as a real): such a statement stays bound.
        else if (t.kind == sql::Token::Mark && columns && !postgres) return QString();
        if (t.kind == sql::Token::Mark) marks << t.text.data() - sql.constData();
    }
    if (marks.size() != params.size()) return QString();
    // A number joined to a word or a minus could read as another token
    // ("--1" a comment, E'1' an escaped text): such a statement stays bound.
    const auto joins = [&](qsizetype at, bool before) {
        if (at < 0 || at >= sql.size()) return false;
        const QChar c = sql.at(at);
        return c.isLetterOrNumber() || c == QLatin1Char('_') || (before && c == QLatin1Char('-'));
    };
    for (const qsizetype at : std::as_const(marks))
        if (joins(at - 1, true) || joins(at + 1, false)) return QString();
    QString text;
    text.reserve(sql.size() + 12 * params.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        text += QStringView(sql).mid(from, marks.at(i) - from);
        // PostgreSQL: a quoted number takes the type the statement gives its
        // place, as a bound value does (a text column compared with it, a
        // value read back as the driver reads a bound one).
        const QString number = sqlLiteral(params.at(i));
        text += postgres ? QLatin1Char('\'') + number + QLatin1Char('\'') : number;
        from = marks.at(i) + 1;
    }
    text += QStringView(sql).mid(from);
    return text;
}

// `held`: PostgreSQL's driver receives the whole result at once, not row by
// row; its row-by-row mode copies each row into a result of its own, most of
// what a row cost. Other engines' drivers are left forward only.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& params, bool held = false) {
    ++StatementCount;
    QSqlQuery q(db);
    q.setForwardOnly(!held || db.driverName() != QLatin1String("QPSQL"));
    // A connection closed by a failed reconnection: the same failure as the
    // driver's, without its console warning.
    if (!db.isOpen() || db.isOpenError()) throw QueryFailure{q.lastError()};
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else if (const QString text = withWholeNumbers(db, sql, params); !text.isEmpty()) {
        ok = q.exec(text);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& p : params) q.addBindValue(bindable(p));
            ok = q.exec();
        }
    }
    if (!ok) throw QueryFailure{q.lastError()};
    // What the engine did, not what it refused.
    if (lockcheck::On) lockcheck::Statement(db.connectionName(), sql, params);
    return q;
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return isWholeType(v.typeId());
    }
}

// A value as SQL text: NULL, a number with ".", or a quoted text.
QString sqlLiteral(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::Float) return QString::number(v.toFloat(), 'g', 7);
    if (isNumber(v)) return v.toString();
    return CurrentDialect().quoteText(v.toString());
}

// The one table a row of this SELECT can be saved to, else empty.
QString singleTable(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*SELECT\\s+.+?\\s+FROM\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*"
                       "(?:(?:WHERE|ORDER\\s+BY|LIMIT)\\b.*)?;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression grouped(QStringLiteral("\\b(GROUP\\s+BY|DISTINCT|UNION|JOIN)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch() || grouped.match(sql).hasMatch()) return QString();
    return m.captured(1);
}

// A row of the driver's query, its values read once.
class QueryRow final : public RawRow {
public:
    explicit QueryRow(int columns) : m_values(columns), m_texts(columns), m_read(columns) {}
    void read(const QSqlQuery& q) {
        for (qsizetype i = 0; i < m_values.size(); ++i) {
            m_values[i] = q.value(int(i));
            m_read[i] = false;
        }
    }
    Kind kind(int i) const override {
        const QVariant& v = m_values.at(i);
        if (v.isNull()) return Null;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long: return Whole;
        case QMetaType::Double:
        case QMetaType::Float: return Real;
        // MariaDB gives a binary column's text (the date texts) as its bytes.
        case QMetaType::QString:
        case QMetaType::QByteArray: return Text;
        default: return Other;
        }
    }
    qint64 whole(int i) const override {
        // The drivers' usual types read in place, not through QVariant's conversions.
        const QVariant& v = m_values.at(i);
        switch (v.typeId()) {
        case QMetaType::Int: return *static_cast<const int*>(v.constData());
        case QMetaType::LongLong: return *static_cast<const qlonglong*>(v.constData());
        default: return v.toLongLong();
        }
    }
    QByteArrayView utf8(int i) const override {
        const QVariant& v = m_values.at(i);
        QByteArray& text = m_texts[i];
        if (!m_read.at(i)) {
            m_read[i] = true;
            if (v.typeId() == QMetaType::QByteArray) {
                text = v.toByteArray();
            } else if (v.typeId() == QMetaType::QString) {
                // ASCII (dates, letters, most cells) copied into the column's
                // own buffer, kept from row to row.
                const QString& s = *static_cast<const QString*>(v.constData());
                text.resize(s.size());
                char* to = text.data();
                qsizetype at = 0;
                for (const QChar c : s) {
                    if (c.unicode() >= 0x80) break;
                    to[at++] = char(c.unicode());
                }
                if (at != s.size()) text = s.toUtf8();
            } else {
                text = v.toString().toUtf8();
            }
        }
        return text;
    }
    QVariant value(int i) const override { return m_values.at(i); }

private:
    QVariantList m_values;
    mutable QList<QByteArray> m_texts;
    mutable QList<bool> m_read;  // m_texts[i] holds this row's value
};

// A row of PostgreSQL's driver read from libpq's result: each value's text
// as the server sent it, no QVariant made of it. Values of other types, and
// value(), through the driver.
class PgRow final : public RawRow {
public:
    PgRow(const QSqlQuery& q, int columns) : m_q(q), m_columns(columns) {}
    // False when the driver holds no libpq result for the row.
    bool read() {
        ++m_serial;
        // A held result (more than a row) stays the query's to its end.
        if (m_res && m_rows > 1) {
            m_row = m_q.at();
            return m_row >= 0 && m_row < m_rows;
        }
        const QVariant h = m_q.result()->handle();
        m_res = nullptr;
        for (const char* name : {"PGresult*", "pg_result*"})
            if (qstrcmp(h.typeName(), name) == 0) m_res = *static_cast<PGresult* const*>(h.constData());
        if (!m_res) return false;
        // Forward only, the driver holds the current row alone.
        const int n = PQntuples(m_res);
        m_rows = n;
        m_row = n == 1 ? 0 : m_q.at();
        if (m_row < 0 || m_row >= n) return false;
        if (m_types.isEmpty())
            for (int i = 0; i < m_columns; ++i) m_types << PQftype(m_res, i);
        return true;
    }
    Kind kind(int i) const override {
        if (PQgetisnull(m_res, m_row, i)) return Null;
        switch (m_types.at(i)) {
        case 21:  // int2
        case 23:  // int4
        case 20:  // int8
            if (!parsed(i, &m_whole)) return Other;
            m_wholeSerial = m_serial;
            m_wholeColumn = i;
            return Whole;
        case 25:    // text
        case 1042:  // bpchar
        case 1043:  // varchar
            return Text;
        default: return Other;
        }
    }
    qint64 whole(int i) const override {
        // kind() has just read it, as a caller asks.
        if (m_wholeSerial == m_serial && m_wholeColumn == i) return m_whole;
        qint64 v = 0;
        return parsed(i, &v) ? v : m_q.value(i).toLongLong();
    }
    QByteArrayView utf8(int i) const override { return QByteArrayView(PQgetvalue(m_res, m_row, i), PQgetlength(m_res, m_row, i)); }
    QVariant value(int i) const override { return m_q.value(i); }
    // A numeric's text read as the driver's value is (DoubleOf), in place.
    double number(int i) const override {
        if (m_types.at(i) == 1700 && !PQgetisnull(m_res, m_row, i))
            if (const std::optional<double> d = KorvaneFunctions::PlainDecimal(utf8(i), false)) return *d;
        return RawRow::number(i);
    }

private:
    // A whole number's text: an optional minus, 1 to 18 figures.
    bool parsed(int i, qint64* out = nullptr) const {
        const QByteArrayView t = utf8(i);
        qsizetype at = !t.isEmpty() && t[0] == '-' ? 1 : 0;
        if (t.size() == at || t.size() - at > 18) return false;
        qint64 v = 0;
        for (; at < t.size(); ++at) {
            if (t[at] < '0' || t[at] > '9') return false;
            v = v * 10 + (t[at] - '0');
        }
        if (out) *out = t[0] == '-' ? -v : v;
        return true;
    }
    const QSqlQuery& m_q;
    int m_columns;
    QList<Oid> m_types;
    PGresult* m_res = nullptr;
    int m_rows = 0;
    int m_row = 0;
    qint64 m_serial = 0;  // rows read
    // The whole number kind() read last: its row and column.
    mutable qint64 m_whole = 0;
    mutable qint64 m_wholeSerial = -1;
    mutable int m_wholeColumn = -1;
};

// Each row of the query's result, as a RawRow: PostgreSQL's from libpq's
// result, other engines' through the driver; until `row` answers false.
void eachRawRowWhile(QSqlQuery& q, const std::function<bool(const RawRow&)>& row) {
    const int columns = q.record().count();
    QueryRow r(columns);
    PgRow pg(q, columns);
    const bool postgres = q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    while (q.next()) {
        ++RowsRead;
        if (postgres && pg.read()) {
            if (!row(pg)) return;
            continue;
        }
        r.read(q);
        if (!row(r)) return;
    }
}

void eachRawRow(QSqlQuery& q, const std::function<void(const RawRow&)>& row) {
    eachRawRowWhile(q, [&row](const RawRow& r) {
        row(r);
        return true;
    });
}

RecordSet readAll(QSqlQuery& q, const QString& sql, const QStringList* only = nullptr) {
    auto d = std::make_shared<RecordSet::Data>();
    const QSqlRecord rec = q.record();
    QList<int> kept;  // the query's columns the set holds
    for (int i = 0; i < rec.count(); ++i)
        if (!only || only->contains(rec.fieldName(i), Qt::CaseInsensitive)) {
            d->names << rec.fieldName(i);
            kept << i;
        }
    const int n = int(d->names.size());
    // The engines that send the whole result first know its size.
    if (q.size() > 0) d->rows.reserve(q.size());
    while (q.next()) {
        ++RowsRead;
        RecordSet::Data::Row row;
        row.values.reserve(n);
        for (int i : std::as_const(kept)) row.values << q.value(i);
        row.original = row.values;
        d->rows.append(std::move(row));
    }
    d->table = singleTable(sql);
    return RecordSet(d);
}

bool traceOn() {
    return KorvaneFunctions::ProcessCommandLine.contains(QLatin1String("/logsql"), Qt::CaseInsensitive);
}

void trace(const QString& statement, qint64 elapsed) {
    using namespace KorvaneFunctions;
    const QString line = QStringLiteral("[%1] (%2) %3\r\n")
                             .arg(KorvaneFunctions::SysClock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                             .arg(elapsed)
                             .arg(statement);
    QFile f(DataPath + AppExeName + QStringLiteral("-sql.log"));
    if (!KorvaneFunctions::OpenPrivateAppend(f))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Impossible d'écrire dans le fichier %1 : %2").arg(f.fileName(), f.errorString()));
    f.write(KorvaneFunctions::MaskSecrets(line).toUtf8());
}

void logLines(const QString& statement, const DbFailure& f) {
    using namespace KorvaneFunctions;
    LogFile(AppExeName, QStringLiteral("\r\n[SQL] ") + statement, true, true);
    LogFile(AppExeName, QStringLiteral("%1 : %2").arg(f.number).arg(f.description), true, false);
}

// Any failure but a lost connection: box, report, log, pass-up marker.
[[noreturn]] void sqlFailure(const QString& statement, const DbFailure& f) {
    using namespace KorvaneFunctions;
    LastErrorNumber = 5001;
    if (!BatchMode)
        KorvaneFunctions::MsgBox(KorvaneFunctions::MaskSecrets(QStringLiteral("Une erreur s'est produite lors de la requête suivante :\n\n") + statement +
                           QStringLiteral("\n\nDescription de l'erreur : \n\n") + f.description +
                           QStringLiteral("\n\nVeuillez signaler ce problème au plus vite au support technique \n"
                                          "du logiciel en précisant dans quelle contexte il s'est produit.")),
               KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Erreur d'exécution SQL"));
    SendErrorReport(QStringLiteral("[SQL] ") + f.description + QStringLiteral("\r\n") + statement + QStringLiteral("\r\n"));
    logLines(statement, f);
    // Without trapping (/debug) the driver's error itself goes up, for the debugger.
    if (TrapErrors) throw KorvaneFunctions::KvError(KorvaneFunctions::Err::PassUpMarker, QString());
    throw KorvaneFunctions::KvError(f.number, f.description);
}

// Inside a save that handles them, another workstation's lock or key goes up
// as a Conflict, with no box: the save retries, or says what happened.
// Elsewhere a lock still held by another workstation after the wait is told
// as such (nothing was written), never in the engine's words.
void raiseConflict(const QSqlError& error) {
    const std::optional<KorvaneFunctions::Conflict::Kind> kind = ConflictOf(CurrentDialect(), error);
    if (!kind) return;
    const DbFailure d = DbFailureOf(error);
    if (KorvaneFunctions::ConflictScopes > 0) throw KorvaneFunctions::Conflict(*kind, d.number, d.description);
    if (*kind == KorvaneFunctions::Conflict::Kind::Lock) throw KorvaneFunctions::Refusal(d.number, MessageVerrou);
}

// The other date of each row the UPDATE changes, read on its connection
// before it. In a transaction the rows are locked as the UPDATE would lock
// them, so that no workstation moves that date between the read and the
// write; the checker sees the UPDATE alone, as the program wrote it.
void checkStoredPair(const QSqlDatabase& db, const StoredPairCheck& pair) {
    const lockcheck::Pause unseen;
    QSqlQuery q = run(db, pair.select + (InTransaction() ? ForUpdate() : QString()), pair.params);
    while (q.next()) pair.Check(q.value(0));
}

void reconnect(bool pause) {
    KorvaneData::DBConnection().close();
    if (pause) KorvaneFunctions::SysClock().sleep(500, true);
    KorvaneFunctions::StatusText(ReconnectText, 3, 5000);
    KorvaneData::Connect();
}

}  // namespace

std::optional<DbFailure> ReconnectIfLost() {
    // Inside a transaction the work done so far would be lost silently.
    if (InTransaction()) return std::nullopt;
    std::optional<DbFailure> lost;
    for (int reconnects = 0; reconnects < MaxReconnects; ++reconnects) {
        const std::optional<DbFailure> gone = CurrentDialect().lostConnection(KorvaneData::DBConnection());
        if (!gone) break;
        lost = gone;
        reconnect(false);
        // Connect has told why it could not (or ended the program): nothing more to try.
        if (!KorvaneData::DBConnection().isOpen()) break;
    }
    return lost;
}

void LogReconnection(const QString& statement, const DbFailure& lost) { logLines(statement, lost); }

namespace {
QSqlQuery execOn(const QSqlDatabase& db, const QString& sql, const QVariantList& given, bool held) {
    checkStorable(given);
    const QVariantList params = CheckWrite(sql, given);
    try {
        if (const std::optional<StoredPairCheck> pair = StoredPairOf(sql, params)) checkStoredPair(db, *pair);
        const qint64 start = KorvaneFunctions::SysClock().ticks();
        QSqlQuery q = run(db, sql, params, held);
        // The trace shows everything sent, not only what the runner reads.
        if (traceOn()) trace(KorvaneData::StatementText(sql, params), KorvaneFunctions::SysClock().ticks() - start);
        return q;
    } catch (const QueryFailure& f) {
        raiseConflict(f.error);
        const DbFailure d = DbFailureOf(f.error);
        if (IsReferenceRefusal(CurrentDialect(), f.error))
            if (const std::optional<QString> text = ReferenceRefusalText(sql, params, d.description)) throw ReferenceRefused(d.number, *text);
        throw KorvaneFunctions::KvError(d.number, d.description);
    }
}
}  // namespace

QSqlQuery ExecOn(const QSqlDatabase& db, const QString& sql, const QVariantList& given) { return execOn(db, sql, given, false); }

}  // namespace KorvaneData

namespace KorvaneData {

using namespace KorvaneFunctions;
using KorvaneData::DbFailure;

QString StatementText(const QString& sql, const QVariantList& params) {
    if (params.isEmpty()) return sql;
    QStringList values;
    for (const QVariant& p : params) values << KorvaneData::sqlLiteral(p);
    return sql + QStringLiteral(" [") + values.join(QStringLiteral(", ")) + QLatin1Char(']');
}

namespace {
// A statement whose rows are all read by `read`, re-run after a lost
// connection, its failure told as every record set's. `held`: PostgreSQL's
// result comes whole.
void readReq(const QString& sql, const QVariantList& params, bool held, const std::function<void(QSqlQuery&)>& read) {
    KorvaneData::checkStorable(params);
    const QString statement = StatementText(sql, params);
    std::optional<DbFailure> lost;  // the lost connection the statement was re-run after
    for (int reconnects = 0;; ++reconnects) {
        const qint64 start = KorvaneFunctions::SysClock().ticks();
        QSqlDatabase db = DBConnection();
        DbFailure failure{0, QString()};
        try {
            QSqlQuery q = KorvaneData::run(db, sql, params, held);
            read(q);
            if (KorvaneData::traceOn()) KorvaneData::trace(statement, KorvaneFunctions::SysClock().ticks() - start);
            if (lost) KorvaneData::logLines(statement, *lost);
            return;
        } catch (const KorvaneData::QueryFailure& f) {
            if (reconnects < KorvaneData::MaxReconnects && !KorvaneData::InTransaction() && KorvaneData::CurrentDialect().isConnectionLost(f.error, db)) {
                lost = KorvaneData::DbFailureOf(f.error);
                db = QSqlDatabase();  // the connection is replaced: hold no copy of it
                KorvaneData::reconnect(KorvaneData::CurrentDialect().pauseBeforeReconnect(f.error));
                continue;
            }
            KorvaneData::raiseConflict(f.error);
            failure = KorvaneData::DbFailureOf(f.error);
        } catch (const KorvaneFunctions::KvError& e) {
            failure = {e.number(), e.description()};
        }
        KorvaneData::sqlFailure(statement, failure);
    }
}

RecordSet openReq(const QString& sql, const QVariantList& params, const QStringList* only) {
    RecordSet rs;
    // PostgreSQL's rows come one by one: a set of a long list, held whole
    // beside the set, would raise the list's memory at its peak.
    readReq(sql, params, false, [&](QSqlQuery& q) { rs = KorvaneData::readAll(q, sql, only); });
    return rs;
}
}  // namespace

RecordSet OpenReq(const QString& sql, const QVariantList& params, const char* where) {
    const lockcheck::Caller caller(where);
    return openReq(sql, params, nullptr);
}

RecordSet OpenReqColumns(const QString& sql, const QVariantList& params, const QStringList& columns, const char* where) {
    const lockcheck::Caller caller(where);
    return openReq(sql, params, &columns);
}

RecordSet InsertReq(const QString& table) {
    return Trap("KorvaneData.InsertReq", Propagate, {table}, [&] {
        RecordSet rs = [&] {
            // Read for its columns only: no value of that row decides what is written.
            const lockcheck::Pause shape;
            return OpenReq(QStringLiteral("SELECT * FROM %1 LIMIT 1;").arg(KorvaneData::CheckIdentifier(table)));
        }();
        rs.AddNew();
        return rs;
    });
}

void CloseRs(RecordSet& rs) {
    Trap("KorvaneData.CloseRs", Propagate, {}, [&] {
        if (!rs.IsOpen()) KorvaneFunctions::Raise(KorvaneData::DbErr::Closed, QStringLiteral("Opération non autorisée si l'objet est fermé."));
        rs.Close();
        rs = RecordSet();
    });
}

namespace {
std::function<void()>& beforeExecute() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void BeforeNextExecute(std::function<void()> hook) { beforeExecute() = std::move(hook); }

int Execute(const QString& sql, const QVariantList& params, const char* where) {
    if (std::function<void()> hook = std::exchange(beforeExecute(), {})) hook();
    const lockcheck::Caller caller(where);
    ++KorvaneData::ExecuteCount;
    const std::optional<DbFailure> lost = KorvaneData::ReconnectIfLost();
    QSqlQuery q = KorvaneData::ExecOn(DBConnection(), sql, params);
    if (lost) KorvaneData::LogReconnection(StatementText(sql, params), *lost);
    return q.numRowsAffected();
}

QVariant GetField(const QString& table, const QString& field, const QString& keyField, const QVariant& keyValue,
                  const QVariant& def, const char* where) {
    const lockcheck::Caller caller(where);
    return Trap("KorvaneData.GetField", Propagate, {table, field, keyField, keyValue, def}, [&] {
        if (keyValue.isNull()) KorvaneFunctions::Raise(94, QStringLiteral("Utilisation incorrecte de Null"));
        RecordSet rs = OpenReq(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?;")
                                   .arg(KorvaneData::CheckIdentifier(field), KorvaneData::CheckIdentifier(table), KorvaneData::CheckIdentifier(keyField)),
                               {keyValue});
        const QVariant v = rs.Eof() ? def : rs.Field(field);
        CloseRs(rs);
        return v;
    });
}

qint32 GetCount(const QString& sql, const QVariantList& params, const char* where) {
    const lockcheck::Caller caller(where);
    return Trap("KorvaneData.GetCount", Propagate, {sql}, [&] {
        RecordSet rs = OpenReq(sql, params);
        qint32 n = 0;
        if (!rs.Eof() && !rs.Field(0).isNull()) {
            // Engines give numbers, or texts written with "." whatever the workstation uses.
            bool ok = false;
            const double d = rs.Field(0).toDouble(&ok);
            if (!ok) KorvaneFunctions::RaiseTypeMismatch();
            n = KorvaneFunctions::CLng(d);
        }
        CloseRs(rs);
        return n;
    });
}

double GetSum(const QString& sql, const QVariantList& params, const char* where) {
    const lockcheck::Caller caller(where);
    return Trap("KorvaneData.GetSum", Propagate, {sql}, [&] {
        RecordSet rs = OpenReq(sql, params);
        double sum = 0;
        if (!rs.Eof() && !rs.Field(0).isNull()) {
            bool ok = false;
            sum = rs.Field(0).toDouble(&ok);
            if (!ok) KorvaneFunctions::RaiseTypeMismatch();
        }
        CloseRs(rs);
        return sum;
    });
}

qint64 GetTotal(const QString& sql, const QVariantList& params, const char* where) {
    // Exact: a double holds every whole number up to 2^53, far past any sum of kilograms.
    return std::llround(GetSum(sql, params, where));
}

QString GetStringValue(const QString& sql, const QString& def, const QVariantList& params, const char* where) {
    const lockcheck::Caller caller(where);
    return Trap("KorvaneData.GetStringValue", Propagate, {sql, def}, [&] {
        RecordSet rs = OpenReq(sql, params);
        const QString v = (rs.Eof() || rs.Field(0).isNull()) ? def : KorvaneFunctions::CStr(rs.Field(0));
        CloseRs(rs);
        return v;
    });
}

QVariantList ListFromReq(const QString& sql, const QVariantList& params, const char* where) {
    const lockcheck::Caller caller(where);
    return Trap("KorvaneData.ListFromReq", Propagate, {sql}, [&] {
        RecordSet rs = OpenReq(sql, params);
        QVariantList list;
        for (; !rs.Eof(); rs.MoveNext()) list << rs.Field(0);
        if (list.isEmpty()) list << QVariant(QString(QLatin1String("")));
        rs.Close();
        return list;
    });
}

QString GetInList(const QString& sql, const QVariantList& params, const char* where) {
    const lockcheck::Caller caller(where);
    return Trap("KorvaneData.GetInList", Propagate, {sql}, [&] {
        // Tens of thousands of identifiers: each written from the row as
        // read, no record set made of them.
        QString values;
        readReq(sql, params, true, [&](QSqlQuery& q) {
            eachRawRow(q, [&](const RawRow& r) {
                const RawRow::Kind k = r.kind(0);
                if (k == RawRow::Null) return;
                if (!values.isEmpty()) values += QLatin1Char(',');
                values += k == RawRow::Whole ? QString::number(r.whole(0)) : KorvaneData::sqlLiteral(r.value(0));
            });
        });
        return values.isEmpty() ? QStringLiteral("NULL") : values;
    });
}

void ForEachRow(const QString& sql, const QVariantList& params, const std::function<void(const QSqlQuery&)>& row) {
    ForEachRowWhile(sql, params, [&row](const QSqlQuery& q) {
        row(q);
        return true;
    });
}

void ForEachRowWhile(const QString& sql, const QVariantList& params, const std::function<bool(const QSqlQuery&)>& row) {
    QSqlQuery q = ExecOn(DBConnection(), sql, params);
    while (q.next()) {
        ++RowsRead;
        if (!row(q)) return;
    }
}

namespace {


// A row of SQLite's own statement.
class SqliteRow final : public RawRow {
public:
    explicit SqliteRow(sqlite3_stmt* s) : m_s(s) {}
    Kind kind(int i) const override {
        switch (sqlite3_column_type(m_s, i)) {
        case SQLITE_NULL: return Null;
        case SQLITE_INTEGER: return Whole;
        case SQLITE_FLOAT: return Real;
        case SQLITE_TEXT: return Text;
        default: return Other;
        }
    }
    qint64 whole(int i) const override { return sqlite3_column_int64(m_s, i); }
    QByteArrayView utf8(int i) const override {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(m_s, i));
        return QByteArrayView(t, t ? sqlite3_column_bytes(m_s, i) : 0);
    }
    // A number as QVariant::toDouble makes it of value()'s.
    double number(int i) const override {
        switch (sqlite3_column_type(m_s, i)) {
        case SQLITE_INTEGER: return double(sqlite3_column_int64(m_s, i));
        case SQLITE_FLOAT: return sqlite3_column_double(m_s, i);
        default: return RawRow::number(i);
        }
    }
    // As Qt's SQLite driver makes it.
    QVariant value(int i) const override {
        switch (sqlite3_column_type(m_s, i)) {
        case SQLITE_NULL: return QVariant();
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(m_s, i)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_s, i));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_s, i)), sqlite3_column_bytes(m_s, i)));
        default: {
            const QByteArrayView t = utf8(i);
            return QVariant(QString::fromUtf8(t));
        }
        }
    }

private:
    sqlite3_stmt* m_s;
};

// The parameters bound to SQLite's statement; false when one is of a type
// left to Qt's driver (a date, ...).
bool bindSqlite(sqlite3_stmt* s, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) {
        const QVariant p = bindable(params.at(i));
        int rc = SQLITE_OK;
        if (p.isNull()) {
            rc = sqlite3_bind_null(s, i + 1);
        } else {
            switch (p.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long: rc = sqlite3_bind_int64(s, i + 1, p.toLongLong()); break;
            case QMetaType::QString: {
                const QByteArray text = p.toString().toUtf8();
                rc = sqlite3_bind_text(s, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            default: return false;
            }
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

struct StatementFinalizer {
    sqlite3_stmt* s;
    ~StatementFinalizer() { sqlite3_finalize(s); }
};

// The rows through SQLite's own statement; false, nothing run, when the
// statement is left to the driver.
bool forEachSqliteRow(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                      const std::function<bool(const RawRow&)>& row) {
    sqlite3* h = dialects::driverHandle<sqlite3*>(db, {"sqlite3*"});
    if (!h || !db.isOpen()) return false;
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    // A statement SQLite refuses is run by the driver, which reports it as every statement's failure.
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK || !s) {
        sqlite3_finalize(s);
        return false;
    }
    StatementFinalizer done{s};
    if (!sqlite3_stmt_readonly(s) || !bindSqlite(s, params)) return false;
    const qint64 start = KorvaneFunctions::SysClock().ticks();
    ++StatementCount;
    if (lockcheck::On) lockcheck::Statement(db.connectionName(), sql, params);
    const SqliteRow r(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++RowsRead;
        if (!row(r)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    if (rc != SQLITE_DONE) {
        const QSqlError error(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError,
                              QString::number(rc));
        raiseConflict(error);
        const DbFailure d = DbFailureOf(error);
        throw KorvaneFunctions::KvError(d.number, d.description);
    }
    if (traceOn()) trace(StatementText(sql, params), KorvaneFunctions::SysClock().ticks() - start);
    return true;
}

}  // namespace

void ForEachRawRow(const QString& sql, const QVariantList& given, const std::function<void(const RawRow&)>& row, RawRows rows) {
    ForEachRawRowWhile(
        sql, given,
        [&row](const RawRow& r) {
            row(r);
            return true;
        },
        rows);
}

void ForEachRawRowWhile(const QString& sql, const QVariantList& given, const std::function<bool(const RawRow&)>& row,
                        RawRows rows) {
    checkStorable(given);
    const QVariantList params = CheckWrite(sql, given);
    const QSqlDatabase db = DBConnection();
    if (forEachSqliteRow(db, sql, params, row)) return;
    QSqlQuery q = execOn(db, sql, params, rows == RawRows::Held);
    eachRawRowWhile(q, row);
}

namespace {
// The statement of each slice of the distinct identifiers, in their order.
QStringList sliceStatements(const QList<qint32>& ids, const QString& sql) {
    QList<qint32> distinct;
    distinct.reserve(ids.size());
    QSet<qint32> seen;
    for (qint32 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct << id;
        }
    QStringList out;
    for (const QString& slice : IdSlices(distinct, IdSliceSize)) {
        QString text = sql;
        text.replace(QStringLiteral("%IDS%"), slice);
        out << text;
    }
    return out;
}
}  // namespace

void ForEachIdSlice(const QList<qint32>& ids, const QString& sql, const QVariantList& params,
                    const std::function<void(const RecordSet&)>& row) {
    for (const QString& text : sliceStatements(ids, sql)) {
        RecordSet rs = OpenReq(text, params);
        for (; !rs.Eof(); rs.MoveNext()) row(rs);
        CloseRs(rs);
    }
}

void ForEachIdSliceRow(const QList<qint32>& ids, const QString& sql, const QVariantList& params,
                       const std::function<void(const QSqlQuery&)>& row) {
    for (const QString& text : sliceStatements(ids, sql)) ForEachRow(text, params, row);
}

void ForEachIdSliceRawRow(const QList<qint32>& ids, const QString& sql, const QVariantList& params,
                          const std::function<void(const RawRow&)>& row) {
    for (const QString& text : sliceStatements(ids, sql)) ForEachRawRow(text, params, row, RawRows::Held);
}

}  // namespace KorvaneData
