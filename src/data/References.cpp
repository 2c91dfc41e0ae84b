/*
 * Turns the foreign keys declared in the project's schema into one list, adds those a site's
 * database lacks, and words an engine's refusal of a write as a French message about what another
 * workstation did. The second half works before the write instead: a save holds the rows its
 * values name under shared locks, and refuses when one is gone. For values used through a list, a
 * deletion calls ReadListOwners, LockListOwners, then CountUsesThroughLists, which checks the list
 * read under lock against the owners locked before. Row locks last until their transaction ends,
 * so holding or locking, checking and writing belong in one transaction.
 */
#include "data/References.h"

#include "data/DialectLocks.h"
#include "data/IdList.h"
#include "data/DialectShared.h"
#include "data/Connection.h"
#include "data/SiteSchema.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <QHash>
#include <QSet>

namespace KorvaneData {

namespace {

// How the messages name a row of a parent table, and what was done to it.
struct ParentWords {
    // Written in lower case: verbAndTable lowers the statement's table name and the comparison
    // with this one is case-sensitive.
    const char* table;
    const char* row;   // "ce planning"
    // Completes "un autre poste vient de ...", so it is an infinitive whose pronoun agrees with
    // `row`.
    const char* done;  // "le supprimer"
};
// A table without a line here still gets a message, through the generic words of parentRow and
// parentDone.
const ParentWords kParents[] = {
    {"planning", "ce planning", "le supprimer"},
    {"client", "ce client", "le transférer sur un autre numéro ou le supprimer"},
    {"commande", "cette commande", "la supprimer"},
    {"commande_produit", "cette ligne de commande", "la supprimer"},
    {"fab", "cette fabrication", "la supprimer"},
};

// How they name the rows that refer to it.
struct ChildWords {
    const char* table;
    // Subject of "désignent encore", hence a plural with its article.
    const char* rows;  // "des chargements"
};
const ChildWords kChildren[] = {
    {"commande_planning", "des chargements"},
    {"bl", "des bons de livraison"},
    {"commande", "des commandes"},
    {"commande_produit", "des lignes de commande"},
    {"commande_fab", "des parts de fabrication"},
};

QString parentRow(const QString& table) {
    for (const ParentWords& w : kParents)
        if (table == QLatin1String(w.table)) return QString::fromUtf8(w.row);
    return QStringLiteral("cette ligne de %1").arg(table);
}

// The fallback is feminine to agree with "cette ligne de ...", the fallback of parentRow; the two
// have to be changed together.
QString parentDone(const QString& table) {
    for (const ParentWords& w : kParents)
        if (table == QLatin1String(w.table)) return QString::fromUtf8(w.done);
    return QStringLiteral("la supprimer");
}

QString childRows(const QString& table) {
    for (const ChildWords& w : kChildren)
        if (table == QLatin1String(w.table)) return QString::fromUtf8(w.rows);
    return QStringLiteral("des lignes de %1").arg(table);
}

// The statement's verb and table: ("delete", "planning"), ("insert", "bl") ...
std::pair<QString, QString> verbAndTable(const QString& sql) {
    // Anchored at the start, with one optional backtick before the name. A statement that opens
    // otherwise, such as a SELECT or a WITH, gives two empty strings, which ReferenceRefusalText
    // tests through the verb.
    static const QRegularExpression re(QStringLiteral("^\\s*(DELETE\\s+FROM|INSERT\\s+INTO|UPDATE)\\s+`?(\\w+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch()) return {};
    // Six letters are enough for the three verbs: "DELETE FROM" gives "delete", "INSERT INTO"
    // gives "insert", and "UPDATE" is six letters long already.
    return {m.captured(1).left(6).toLower(), m.captured(2).toLower()};
}

// The references the driver's text names (one), else all that fit: SQLite
// names none.
QList<const SiteReference*> pick(const QString& driverText, const std::function<bool(const SiteReference&)>& fits) {
    // The pointers lead into the static list of SiteReferences(), so they stay valid after the
    // return.
    QList<const SiteReference*> out;
    for (const SiteReference& r : SiteReferences()) {
        if (!fits(r)) continue;
        // A constraint named by the driver settles the question, so the candidates gathered so far
        // are dropped for that one. Callers rely on this: a list of one is used without querying
        // the database.
        if (driverText.contains(r.name, Qt::CaseInsensitive)) return {&r};
        out << &r;
    }
    return out;
}

// Whether rows of r.table name a row the statement "DELETE FROM parent
// WHERE ..." would have deleted; true when that cannot be told.
bool refersToDeleted(const SiteReference& r, const QString& sql, const QVariantList& params) {
    // Captures the condition without its final semicolon, over several lines if need be. A DELETE
    // without WHERE does not match and counts as "cannot be told".
    static const QRegularExpression re(QStringLiteral("^\\s*DELETE\\s+FROM\\s+`?\\w+`?\\s+WHERE\\s+(.*?);?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch()) return true;
    try {
        // The refused rows are still in the table, so the DELETE's own condition finds them again.
        // It is put in unchanged and holds the statement's placeholders, which is why `params` can
        // be bound as they are, in the same order.
        QSqlQuery q = ExecOn(DBConnection(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE %5) LIMIT 1")
                                                 .arg(r.table, r.column, r.parentColumn, r.parent, m.captured(1)),
                             params);
        return q.next();
    } catch (const KorvaneFunctions::KvError&) {
        // A failed probe must not replace the refusal being explained, so the reference simply
        // stays among the candidates. This can happen on PostgreSQL, where a failed statement
        // makes later ones fail until the transaction is rolled back.
        return true;
    }
}

// Whether the row "INSERT INTO table (columns) VALUES (...)" would have
// written names no row of r.parent; true when that cannot be told.
bool insertNamesMissing(const SiteReference& r, const QString& sql, const QVariantList& params) {
    // The values may hold neither parentheses nor quotes, so that splitting at the commas below is
    // exact. A function call, a quoted text or a second row of values makes the match fail, and
    // the answer is then true.
    static const QRegularExpression re(QStringLiteral("^\\s*INSERT\\s+INTO\\s+`?\\w+`?\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\(([^()']*)\\)\\s*;?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch()) return true;
    const QStringList columns = m.captured(1).split(QLatin1Char(','));
    const QStringList values = m.captured(2).split(QLatin1Char(','));
    if (columns.size() != values.size()) return true;
    QVariant value = 0;  // a column left out takes its default, 0
    // Index in `params` of the next placeholder; literals do not advance it. With columns (a, b,
    // c), values (?, 5, ?) and c as the reference, it is 1 when c is reached, so the value is
    // params[1].
    qsizetype bound = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString v = values[i].trimmed();
        const bool placeholder = v == QLatin1String("?");
        if (columns[i].trimmed().compare(r.column, Qt::CaseInsensitive) == 0) {
            if (placeholder && bound >= params.size()) return true;
            value = placeholder ? params[bound] : QVariant(v);
        }
        if (placeholder) ++bound;
    }
    // A null refers to no row, and a foreign key accepts it, so this reference cannot be the one
    // refused.
    if (value.isNull()) return false;
    try {
        QSqlQuery q = ExecOn(DBConnection(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(r.parent, r.parentColumn), {value});
        return !q.next();
    } catch (const KorvaneFunctions::KvError&) {
        return true;
    }
}

// Counts the child rows whose value matches no parent row. Nulls are left out, as a foreign key
// accepts them, but a 0 counts as an orphan unless the parent has a row 0.
QString orphanSql(const SiteReference& r) {
    return QStringLiteral("SELECT COUNT(*) FROM %1 c WHERE c.%2 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %3 p WHERE p.%4 = c.%2)")
        .arg(r.table, r.column, r.parent, r.parentColumn);
}

QString lower(const QVariant& v) { return v.toString().toLower(); }

void log(const QString& text) { KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, text, true, true); }

// The constraint added to the table as the database has it.
void addConstraint(const Dialect& d, const SiteReference& ref) {
    // `ref` has to come from SiteReferences(), which is built from this same schema: the table and
    // the foreign key are then found, and both are dereferenced without a test.
    const schema::Table* t = schema::ProjectSchema().table(ref.table);
    const schema::ForeignKey* fk = nullptr;
    for (const schema::ForeignKey& f : t->foreignKeys)
        if (f.column == ref.column) fk = &f;
    const QString clause = dialects::foreignKeyClause(*t, *fk);
    QString definition;
    QStringList indexes;
    // Fills `definition` and `indexes` from the live table for addForeignKeySql. SQLite has no
    // ALTER TABLE that adds a foreign key to an existing table, so there the present definition is
    // needed to rebuild it.
    ReadTableDefinition(d, ref.table, definition, indexes);
    // The column takes its parent's type first where the engine wants one type
    // for both (every value names a parent row: the count found no other).
    if (const SqlStatement types = d.referenceColumnTypesSql(ref.table, ref.column, ref.parent, ref.parentColumn); !types.sql.isEmpty()) {
        // Read by position: fields 0 and 1 are the two types compared, and the column is given the
        // second when they differ by more than case. Fields 2 and 3 pass on to changeColumnTypeSql
        // what else the column has to keep.
        RecordSet rs = OpenReq(types.sql, types.params);
        if (!rs.Eof() && rs.Field(0).toString().compare(rs.Field(1).toString(), Qt::CaseInsensitive) != 0)
            Execute(d.changeColumnTypeSql(ref.table, ref.column, rs.Field(1).toString(), rs.Field(2).toString() == QLatin1String("YES"),
                                          rs.Field(3)));
    }
    // Has to come before the transaction opens: SQLite ignores a change of its foreign key setting
    // inside one. An empty text means the dialect has nothing to switch.
    const QString off = d.foreignKeyChecksSql(false);
    if (!off.isEmpty()) Execute(off);
    try {
        Transaction t;
        // The count is repeated after the statements because the checks may be off while they run,
        // so the engine itself may not report an orphan. A count above zero raises before Commit
        // is reached.
        for (const QString& sql : d.addForeignKeySql(ref.table, clause, definition, indexes)) Execute(sql);
        // Rows written by another workstation since the count.
        if (const qint64 n = GetTotal(orphanSql(ref)); n > 0)
            KorvaneFunctions::Raise(GenericDbError, QStringLiteral("%1 ligne(s) écrite(s) entre-temps sans référence").arg(n));
        t.Commit();
    } catch (...) {
        // The setting belongs to the connection and would stay off for later saves, so it is
        // restored on failure as well as on success. In both cases `t` has already been destroyed,
        // so this runs outside its transaction.
        if (!off.isEmpty()) Execute(d.foreignKeyChecksSql(true));
        throw;
    }
    if (!off.isEmpty()) Execute(d.foreignKeyChecksSql(true));
}

}  // namespace

const QList<SiteReference>& SiteReferences() {
    // Built on the first call and kept for the life of the program, which lets other functions
    // hold pointers to its elements. Its order is that of the schema's tables, then of their
    // foreign keys.
    static const QList<SiteReference> list = [] {
        QList<SiteReference> out;
        for (const schema::Table& t : schema::ProjectSchema().tables)
            for (const schema::ForeignKey& fk : t.foreignKeys) out << SiteReference{t.name, fk.column, fk.parent, fk.parentColumn, fk.name(t.name)};
        return out;
    }();
    return list;
}

// Codes are compared as text. An unlisted code gives false, as does a dialect kind the switch does
// not name.
bool IsReferenceRefusal(const Dialect& dialect, const QSqlError& error) {
    const QString code = dialects::nativeCode(error);
    switch (dialect.kind()) {
    case DbKind::MySQL:
        // Row still referred to, reference to no row (and their older numbers).
        return code == QLatin1String("1451") || code == QLatin1String("1452") || code == QLatin1String("1216") ||
               code == QLatin1String("1217");
    case DbKind::PostgreSQL: return code == QLatin1String("23503");
    case DbKind::SQLite: return code == QLatin1String("787");
    }
    return false;
}

// Chooses the candidate references by the statement's verb, narrows them by querying the database
// when the driver names none, and builds the sentence. Meant for a statement the engine has just
// refused; nothing here checks that it was.
std::optional<QString> ReferenceRefusalText(const QString& sql, const QVariantList& params, const QString& driverText) {
    // Named, not a structured binding: clang 14 refuses a lambda that captures one.
    const std::pair<QString, QString> statement = verbAndTable(sql);
    const QString& verb = statement.first;
    const QString& table = statement.second;
    // No text for a statement that is not a DELETE, INSERT or UPDATE in the form verbAndTable
    // reads.
    if (verb.isEmpty()) return std::nullopt;
    if (verb == QLatin1String("delete")) {
        // For a DELETE the statement's table is the parent, so the candidates are the references
        // that point to it.
        if (const QList<const SiteReference*> refs = pick(driverText, [&](const SiteReference& r) { return r.parent == table; });
            !refs.isEmpty()) {
            QStringList children;
            for (const SiteReference* r : refs)
                if (refs.size() == 1 || refersToDeleted(*r, sql, params)) children << childRows(r->table);
            // The rows in the way may have gone since the refusal. Naming the whole set of
            // candidates then keeps the sentence from losing its subject.
            if (children.isEmpty())
                for (const SiteReference* r : refs) children << childRows(r->table);
            // With planning as the table and commande_planning as the child, this reads
            // "Suppression refusée : des chargements désignent encore ce planning ; ...".
            return QStringLiteral("Suppression refusée : %1 désignent encore %2 ; un autre poste vient de les enregistrer.")
                .arg(children.join(QStringLiteral(" ou ")), parentRow(table));
        }
    } else {
        // For an INSERT or UPDATE the statement's table is the child. An UPDATE does not match the
        // pattern of insertNamesMissing, which then answers true, so several candidates are kept
        // together.
        if (const QList<const SiteReference*> refs = pick(driverText, [&](const SiteReference& r) { return r.table == table; });
            !refs.isEmpty()) {
            QList<const SiteReference*> broken;
            for (const SiteReference* r : refs)
                if (refs.size() == 1 || insertNamesMissing(*r, sql, params)) broken << r;
            if (broken.isEmpty()) broken = refs;
            QStringList parents;
            for (const SiteReference* r : broken) parents << parentRow(r->parent);
            // Several parents are joined with "ou", but the closing verb comes from the first
            // alone. For a missing planning it reads "ce planning n'existe plus ; un autre poste
            // vient de le supprimer."
            return QStringLiteral("Enregistrement refusé : %1 n'existe plus ; un autre poste vient de %2.")
                .arg(parents.join(QStringLiteral(" ou ")), parentDone(broken.first()->parent));
        }
    }
    // Reached when the schema lists no reference that fits the table, so neither side can be
    // named.
    return QStringLiteral("Opération refusée : elle aurait laissé des données désigner une ligne qui n'existe plus "
                          "(un autre poste vient sans doute de la modifier).");
}

qint64 CountOrphans(const SiteReference& ref) { return GetTotal(orphanSql(ref)); }

// Can be run again: it compares the schema with the catalogue and works on what is missing. The
// lines returned are those written to the log, and one constraint that cannot be added does not
// stop the others.
QStringList AddSiteConstraints() {
    const Dialect& d = CurrentDialect();
    // The constraints the database reports now, as "table.column>parent" in lower case. It is
    // called before the additions and again after them, so it has to query afresh.
    const auto kept = [&d] {
        QSet<QString> present;
        for (RecordSet rs = OpenReq(d.foreignKeyCatalogueSql()); !rs.Eof(); rs.MoveNext())
            present.insert(lower(rs.Field(0)) + QLatin1Char('.') + lower(rs.Field(1)) + QLatin1Char('>') + lower(rs.Field(2)));
        return present;
    };
    // Same form as the entries of `kept`, but without lowering: the schema's names have to be in
    // lower case to be found there.
    const auto key = [](const SiteReference& r) { return r.table + QLatin1Char('.') + r.column + QLatin1Char('>') + r.parent; };
    const QSet<QString> present = kept();
    QList<const SiteReference*> missing;
    for (const SiteReference& r : SiteReferences())
        if (!present.contains(key(r))) missing << &r;
    if (missing.isEmpty()) return {};

    // The tables and columns the site has (an older site may lack some).
    QSet<QString> columns;
    // Rows whose field 1 is null describe a column, with the table in field 0 and the column in
    // field 2; the others are passed over.
    for (RecordSet rs = OpenReq(d.indexCatalogueSql()); !rs.Eof(); rs.MoveNext())
        if (rs.Field(1).isNull()) columns.insert(lower(rs.Field(0)) + QLatin1Char('.') + lower(rs.Field(2)));

    QStringList reports;
    QStringList status;
    QList<const SiteReference*> added;
    for (const SiteReference* r : missing) {
        // Both ends have to exist. A site that lacks one is passed over without a report, since
        // there is nothing to constrain.
        if (!columns.contains(r->table + QLatin1Char('.') + r->column) || !columns.contains(r->parent + QLatin1Char('.') + r->parentColumn))
            continue;
        // Counted first so that existing orphans give a report with their number instead of an
        // engine error, and the table is left untouched.
        const qint64 orphans = CountOrphans(*r);
        if (orphans > 0) {
            reports << QStringLiteral("Table %1 : %2 ligne(s) désignent par %3 une ligne de %4 qui n'existe pas ; la contrainte %5 "
                                      "n'est pas ajoutée et ces lignes sont gardées.")
                           .arg(r->table)
                           .arg(orphans)
                           .arg(r->column, r->parent, r->name);
            status << QStringLiteral("%1 (%2)").arg(r->table).arg(orphans);
            continue;
        }
        // A failure becomes a report and the loop goes on to the next reference. `added` therefore
        // holds those whose statements went through, which the second look at the catalogue still
        // has to confirm.
        try {
            addConstraint(d, *r);
            added << r;
        } catch (const KorvaneFunctions::KvError& e) {
            reports << QStringLiteral("Table %1 : la contrainte %2 n'a pas pu être ajoutée : %3").arg(r->table, r->name, e.description());
            status << r->table;
        }
    }
    // An engine without constraints (a MyISAM table left as it was) takes
    // the statement and keeps nothing.
    if (!added.isEmpty()) {
        const QSet<QString> now = kept();
        for (const SiteReference* r : added)
            if (!now.contains(key(*r))) {
                reports << QStringLiteral("Table %1 : la contrainte %2 n'a pas été gardée par la base (table sans contraintes).")
                               .arg(r->table, r->name);
                status << r->table;
            }
    }
    for (const QString& line : reports) log(line);
    // The status bar gets the short form, for example "bl (3)" for three orphans, while the full
    // sentences are in the log.
    if (!status.isEmpty())
        KorvaneFunctions::StatusText(QStringLiteral("Références non garanties par la base : %1 (détail dans le journal).")
                                         .arg(status.join(QStringLiteral(", "))),
                                     KorvaneFunctions::IconError1, 0);
    return reports;
}

namespace {

// The values that mean "nothing chosen": null, blank text and zero. The test goes through text, so
// the number 0, "0" and " 0 " are treated alike.
bool namesNone(const QVariant& value) {
    return value.isNull() || value.toString().trimmed().isEmpty() || value.toString().trimmed() == QLatin1String("0");
}

// The list rows a deletion of `table`'s row `key` takes values out of, for
// each `through` line that protects it: the condition on the list.
struct ListCut {
    // Points into the schema returned by ProjectSchema(); not owned here.
    const schema::ListReference* line;
    // The table whose column holds the value taken from the list.
    QString usingTable;
    QString where;  // on the list, one bound value: the key
};

// A deletion can empty a list in two ways. If `table` is the list's parent, its list rows are
// found by the parent column; if it is the list itself, the single row is found by the list's own
// key. Either way the condition has one placeholder, for the deleted row's key.
QList<ListCut> listCuts(const QString& table) {
    QList<ListCut> cuts;
    for (const schema::Table& u : schema::ProjectSchema().tables)
        for (const schema::ListReference& l : u.listReferences) {
            if (table.compare(l.parent, Qt::CaseInsensitive) == 0)
                cuts.append({&l, u.name, l.listParentColumn + QStringLiteral(" = ?")});
            else if (table.compare(l.list, Qt::CaseInsensitive) == 0)
                cuts.append({&l, u.name, schema::ProjectSchema().table(l.list)->keyColumns().first() + QStringLiteral(" = ?")});
        }
    return cuts;
}

// `lock` is a clause added to the end of the SELECT: empty for a plain read, ForUpdate() to hold
// the list rows. Values that name nothing are left out, and duplicates are kept.
QList<qint64> listValues(const ListCut& c, const QVariant& key, const QString& lock) {
    QList<qint64> values;
    RecordSet rs = OpenReq(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(c.line->listColumn, c.line->list, c.where) + lock, {key});
    for (; !rs.Eof(); rs.MoveNext())
        if (!namesNone(rs.Field(0))) values << rs.Field(0).toLongLong();
    CloseRs(rs);
    return values;
}

}  // namespace

// Returns what could not be held: "table.column" when the row named is gone, "table.column>list"
// when the value is no longer in its list. An empty result means nothing was found missing, which
// is also the answer for a table the schema does not know.
QStringList HoldReferences(const QString& table, const QList<std::pair<QString, QVariant>>& values) {
    QStringList gone;
    const schema::Table* t = schema::ProjectSchema().table(table);
    if (!t) return gone;
    for (const schema::GuardedReference& g : t->guardedReferences)
        for (const auto& [column, value] : values) {
            if (column.compare(g.column, Qt::CaseInsensitive) != 0) continue;
            // Nothing chosen means no parent row to lock, and must not be reported as gone.
            if (namesNone(value)) continue;
            if (!LockShared(g.parent, g.parentColumn, value)) gone << table + QLatin1Char('.') + g.column;
        }
    // Its owner held, a value used through a list is read in it under lock:
    // a deletion that took it out is committed, or waits for this save.
    for (const schema::ListReference& l : t->listReferences)
        for (const auto& [column, value] : values) {
            if (column.compare(l.column, Qt::CaseInsensitive) != 0 || namesNone(value)) continue;
            // The row itself is already reported gone; a second entry for its list would add
            // nothing.
            if (gone.contains(table + QLatin1Char('.') + l.column)) continue;
            RecordSet rs = OpenReq(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(l.listColumn, l.list) + ForShare(), {value});
            if (rs.Eof()) gone << table + QLatin1Char('.') + l.column + QLatin1Char('>') + l.list;
            CloseRs(rs);
        }
    return gone;
}

// A plain read, without locks, made to learn which owners to lock. The lists can change before
// that is done, which is why CountUsesThroughLists reads them again.
ListOwners ReadListOwners(const QString& table, const QVariant& key) {
    ListOwners owners;
    for (const ListCut& c : listCuts(table)) {
        QList<qint64> ids = listValues(c, key, QString());
        // Several list references can share an owner table; their values are merged under one
        // entry so that they are sorted together.
        auto it = std::find_if(owners.begin(), owners.end(), [&](const auto& o) { return o.first == c.line->owner; });
        if (it == owners.end()) owners.append({c.line->owner, ids});
        else it->second += ids;
    }
    for (auto& [owner, ids] : owners) {
        // std::unique removes adjacent duplicates, hence the sort. It also makes LockListOwners
        // take an owner's rows in ascending order, so two deletions that share some of them do not
        // wait for each other crosswise.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    return owners;
}

// Waits for saves that hold these owners through HoldReferences. Call it after ReadListOwners and
// before CountUsesThroughLists, so that the uses those saves commit can be counted.
void LockListOwners(const ListOwners& owners) {
    const schema::Schema& s = schema::ProjectSchema();
    for (const auto& [owner, ids] : owners) {
        const schema::Table* t = s.table(owner);
        // A value whose owner is gone has no use to wait for.
        for (qint64 id : ids) LockRow(owner, t->keyColumns().first(), id);
    }
}

// `locked` is the result of ReadListOwners, already passed to LockListOwners. The sum runs over
// the list references, so a row reached through two of them counts twice: read it as zero or not
// zero.
qint64 CountUsesThroughLists(const QString& table, const QVariant& key, const ListOwners& locked) {
    qint64 uses = 0;
    for (const ListCut& c : listCuts(table)) {
        const auto it = std::find_if(locked.begin(), locked.end(), [&](const auto& o) { return o.first == c.line->owner; });
        // The list rows are now held. If owners 3 and 7 were locked and the list now gives 3, 7
        // and 9, the 9 raises the conflict; a value that has left the list since does no harm.
        for (qint64 v : listValues(c, key, ForUpdate()))
            if (it == locked.end() || !it->second.contains(v))
                // Put in the list since it was read: its users were not waited for.
                throw KorvaneFunctions::Conflict(KorvaneFunctions::Conflict::Kind::Lock, ErrAutrePoste, MessageVerrou);
        uses += GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE %5)")
                             .arg(c.usingTable, c.line->column, c.line->listColumn, c.line->list, c.where),
                         {key});
    }
    return uses;
}

void HoldReferencesOrRefuse(const QString& table, const QList<std::pair<QString, QVariant>>& values) {
    // What the user chose in a list, by the list's table.
    static const QHash<QString, QString> names{
        {"depot", QStringLiteral("Le dépôt choisi vient d'être supprimé")},
        {"compo", QStringLiteral("Le composant choisi vient d'être supprimé")},
        {"camion", QStringLiteral("Le camion choisi vient d'être supprimé")},
        {"complement", QStringLiteral("Le texte choisi vient d'être supprimé")},
        {"modeemploi", QStringLiteral("Le mode d'emploi choisi vient d'être supprimé")},
        {"fabricant", QStringLiteral("Le fabricant choisi vient d'être supprimé")},
        {"fab_famille", QStringLiteral("La famille choisie vient d'être supprimée")},
        {"marchandise", QStringLiteral("La marchandise choisie vient d'être supprimée")},
        {"cdc", QStringLiteral("Le cahier des charges choisi vient d'être supprimé")},
        {"val", QStringLiteral("La valeur choisie vient d'être supprimée")},
        {"liste", QStringLiteral("La liste choisie vient d'être supprimée")},
        {"commercial", QStringLiteral("Le commercial choisi vient d'être supprimé")},
        {"client", QStringLiteral("Le client choisi vient d'être supprimé ou fusionné")},
        {"mp", QStringLiteral("La matière première choisie vient d'être supprimée")},
    };
    // A value taken out of its list, by the list's table.
    static const QHash<QString, QString> lists{
        {"echange_compo", QStringLiteral("La matière première choisie vient d'être retirée de sa céréale")},
    };
    const QStringList gone = HoldReferences(table, values);
    if (gone.isEmpty()) return;
    // The ">" tells a value removed from its list from a row that was deleted; what follows it is
    // the list's table, the key in `lists`. The message speaks of the first entry even when
    // several are gone.
    if (const qsizetype cut = gone.first().indexOf(QLatin1Char('>')); cut >= 0)
        RefusAutrePoste(lists.value(gone.first().mid(cut + 1), QStringLiteral("Une des données choisies vient d'être retirée de sa liste")) +
                        QStringLiteral(" par un autre poste : rien n'a été enregistré."));
    // Not null here: HoldReferences returns an empty list for an unknown table, and that case has
    // already returned.
    const schema::Table* t = schema::ProjectSchema().table(table);
    QString parent;
    for (const schema::GuardedReference& g : t->guardedReferences)
        if (table + QLatin1Char('.') + g.column == gone.first()) parent = g.parent;
    RefusAutrePoste(names.value(parent, QStringLiteral("Une des données choisies vient d'être supprimée")) +
                    QStringLiteral(" par un autre poste : rien n'a été enregistré."));
}

// The form for many values of one column: it locks them by slices and goes back to the form above
// to find and word what is missing.
void HoldReferencesOrRefuse(const QString& table, const QString& column, QList<qint32> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Zero names no row, so leaving it in would make the count of rows found fall short.
    ids.removeAll(0);
    const schema::Table* t = schema::ProjectSchema().table(table);
    if (!t || ids.isEmpty()) return;
    for (const schema::GuardedReference& g : t->guardedReferences) {
        if (column.compare(g.column, Qt::CaseInsensitive) != 0) continue;
        // Held a slice at a time, in key order: as many rows as keys, or one is gone.
        for (const QString& slice : IdSlices(ids)) {
            RecordSet rs = OpenReq(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3) ORDER BY %1").arg(g.parentColumn, g.parent, slice) + ForShare());
            qsizetype found = 0;
            for (; !rs.Eof(); rs.MoveNext()) ++found;
            CloseRs(rs);
            // A slice has one key more than it has commas: "4,9,12" has two commas, so three rows
            // are expected and two mean that one is gone. This needs the duplicates removed above,
            // as IN returns a row once however often its key is listed.
            if (found < slice.count(QLatin1Char(',')) + 1) {
                // The one gone, named as the row by row hold names it.
                for (const qint32 id : ids) HoldReferencesOrRefuse(table, {{column, id}});
            }
        }
    }
    // A value used through a list is read in it row by row (none for the accounts).
    for (const schema::ListReference& l : t->listReferences)
        if (column.compare(l.column, Qt::CaseInsensitive) == 0)
            for (const qint32 id : ids) HoldReferencesOrRefuse(table, {{column, id}});
}

// With `forStock` the mp rows are locked by LockRow and `table` is not used; otherwise they are
// held as references of `table`. The ids are sorted so that concurrent saves take the rows in the
// same order. A non-empty `refusal` replaces the whole default sentence.
void HoldRawMaterialsOrRefuse(const QString& table, QList<qint32> ids, bool forStock, const QString& refusal) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const qint32 idmp : ids) {
        // Needed for the LockRow branch, which would look for a row 0; HoldReferences passes over
        // zero by itself.
        if (idmp == 0) continue;
        const bool there = forStock ? LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp)
                                    : HoldReferences(table, {{QStringLiteral("idmp"), idmp}}).isEmpty();
        if (!there)
            RefusAutrePoste(refusal.isEmpty() ? QStringLiteral("Une des matières premières choisies vient d'être supprimée par un autre poste : "
                                                               "rien n'a été enregistré.")
                                              : refusal);
    }
}

}  // namespace KorvaneData
