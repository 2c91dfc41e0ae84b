/*
 * Brings a site's tables to the shape the project schema describes, without deleting rows, columns
 * or tables. The live catalogue is read once into a map keyed by lower-case table name; every
 * described table is compared with it to plan changes, and only then are the changes run. Primary
 * keys, counters and length checks follow for each table, then indexes in a last pass, all
 * consulting the same map, which is kept up to date as columns and keys are added. Where rows
 * would break a change, or the engine refuses it, the old form stays and a French line goes to the
 * log and the returned list.
 */
#include "data/SiteSchema.h"

#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/UpgradeStockSums.h"
#include "data/schema/SchemaDef.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <optional>

namespace KorvaneData {

namespace {

using schema::Column;

// One column as the site has it. Columns added during the run get an entry without default or
// collation, which is enough because the steps after the planning read only the name, key and
// counter marks.
struct LiveColumn {
    QString name;
    QString type;  // as the catalogue writes it
    bool nullable = true;
    QVariant defaultValue;
    QString collation;
    bool key = false;  // in the primary key
    bool counted = false;  // numbered by the engine's counter
};

struct LiveTable {
    QList<LiveColumn> columns;
    QList<QStringList> indexes;  // each one's columns in order, lower case
    // A column without an entry reads as 0, which addLengthChecks takes as having no limit.
    QHash<QString, int> lengthChecks;  // column (lower case) -> the longest text its CHECK lets in

    const LiveColumn* column(const QString& name) const {
        for (const LiveColumn& c : columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
        return nullptr;
    }
};

// Catalogue names must pass through here before a lookup in the site map. The described table
// names are looked up as they stand, so the schema has to spell them in lower case.
QString nameOf(const QVariant& v) { return v.toString().toLower(); }

// A CHECK that limits a column's length in characters, in any engine's
// spelling: "CHECK (length(c) <= 30)", "CHECK ((char_length(c) <= 65535))",
// "CHECK (char_length((c)::text) <= 9)".
std::optional<std::pair<QString, int>> lengthCheckOf(const QString& clause) {
    // The pattern is anchored at both ends, so a CHECK that also tests something else is not taken
    // for a length limit. "CHECK (char_length((c)::text) <= 9)" gives the pair ("c", 9): the
    // optional parts absorb the extra parentheses and the cast.
    static const QRegularExpression re(
        QStringLiteral("^CHECK\\s*\\(+\\s*(?:char_length|length)\\s*\\(+\\s*[\"`]?(\\w+)[\"`]?\\s*\\)?(?:\\s*::\\s*text)?\\s*\\)\\s*<=\\s*(\\d+)\\s*\\)+\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(clause.simplified());
    if (!m.hasMatch()) return std::nullopt;
    return std::pair{m.captured(1).toLower(), m.captured(2).toInt()};
}

void readChecks(const Dialect& d, QHash<QString, LiveTable>& site) {
    const QString sql = d.checkCatalogueSql();
    if (sql.isEmpty()) return;
    // Clearing first matters on the second call, after the changes: a limit that a rebuilt table
    // no longer has must not remain in the map. The clearing comes after the test for an engine
    // without such a query, so nothing is lost there.
    for (LiveTable& t : site) t.lengthChecks.clear();
    for (RecordSet rs = OpenReq(sql); !rs.Eof(); rs.MoveNext()) {
        const auto table = site.find(nameOf(rs.Field(0)));
        if (table == site.end()) continue;
        for (const QString& clause : d.checksIn(rs.Field(1).toString()))
            if (const auto check = lengthCheckOf(clause)) table->lengthChecks.insert(check->first, check->second);
    }
}

// Table names in lower case: MariaDB gives them as the tables were created.
QHash<QString, LiveTable> readSite(const Dialect& d) {
    QHash<QString, LiveTable> out;
    for (RecordSet rs = OpenReq(d.columnCatalogueSql()); !rs.Eof(); rs.MoveNext())
        out[nameOf(rs.Field(0))].columns << LiveColumn{rs.Field(1).toString(), rs.Field(2).toString(),
                                                      rs.Field(3).toString() == QLatin1String("YES"), rs.Field(4),
                                                      rs.Field(5).toString(), rs.Field(6).toBool(), rs.Field(7).toBool()};
    QString table, index;
    for (RecordSet rs = OpenReq(d.indexCatalogueSql()); !rs.Eof(); rs.MoveNext()) {
        if (rs.Field(1).isNull()) continue;
        LiveTable& t = out[nameOf(rs.Field(0))];
        // The catalogue gives one row per indexed column, and a new list begins when the table or
        // the index name changes. This needs the rows grouped by table and index, with the columns
        // in index order; interleaved rows would split one index into several lists, and
        // addIndexes would then find it lacking.
        if (nameOf(rs.Field(0)) != table || nameOf(rs.Field(1)) != index || t.indexes.isEmpty()) t.indexes << QStringList();
        table = nameOf(rs.Field(0));
        index = nameOf(rs.Field(1));
        t.indexes.last() << nameOf(rs.Field(2));
    }
    readChecks(d, out);
    return out;
}

// The type as compared: lower case, integer display widths left out.
QString plainType(const QString& type) {
    // "int(11)" and "int" compare equal, so a display width alone does not cause a change at each
    // start. Lengths that do limit the value, as in "varchar(30)" or "decimal(10,3)", are left in
    // and compared.
    static const QRegularExpression width(QStringLiteral("^(tinyint|smallint|int|bigint)\\(\\d+\\)"));
    return type.toLower().simplified().replace(width, QStringLiteral("\\1"));
}

bool isTextType(const QString& type) {
    return type.contains(QLatin1String("char"), Qt::CaseInsensitive) || type.contains(QLatin1String("text"), Qt::CaseInsensitive);
}

// A default as the catalogue writes it ("'N'", "0.000", "'1'::character
// varying", "NULL"), as its value; none for no default.
std::optional<QString> plainDefault(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    // Casts are peeled from the end, one a turn: "'1'::character varying" becomes "'1'", then 1
    // once the quotes go. NULL is tested before the quotes are removed, so the quoted text 'NULL'
    // stays a real default. Two quotes with nothing between give an empty text, which differs from
    // having no default.
    static const QRegularExpression cast(QStringLiteral("^(.*)::[a-z ]+(\\([0-9, ]*\\))?$"));
    QString s = v.toString().trimmed();
    for (QRegularExpressionMatch m = cast.match(s); m.hasMatch(); m = cast.match(s)) s = m.captured(1).trimmed();
    if (s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return std::nullopt;
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\''))) s = s.mid(1, s.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return s;
}

// The default a fresh column ends up with, including the one the description leaves implicit: a
// column that refuses NULL and states no default has "" for text and blobs, "0" for the rest.
// columnChange relies on this both to detect a difference and to decide whether a change is left
// to make.
std::optional<QString> describedDefault(const Column& c) {
    if (c.autoIncrement) return std::nullopt;
    if (c.hasDefault) return c.defaultValue;
    if (c.nullable) return std::nullopt;
    return (c.isText() || c.isBlob()) ? QString() : QStringLiteral("0");
}

// Having no default equals only having no default. Otherwise equal texts or equal numbers match,
// so "0" and "0.000" are the same, while "" and "0" differ because "" is not a number.
bool sameDefault(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b) return !a && !b;
    if (*a == *b) return true;
    bool x = false, y = false;
    const double p = a->toDouble(&x), q = b->toDouble(&y);
    return x && y && p == q;
}

// The values of `columns` (a list of names) that more than one row carries:
// what keeps a key or a unique index from being put back.
qint64 repeatedValues(const QString& table, const QString& columns) {
    // Counts the repeated values, not the rows: five rows with A and two with B give 2. GROUP BY
    // puts NULLs together, so two rows without a value count as one repeat as well.
    return GetTotal(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS n FROM %1 GROUP BY %2 HAVING COUNT(*) > 1) d")
                        .arg(CheckIdentifier(table), columns));
}

// The rows whose value the described type would not hold; -1 when that
// cannot be told (a text column the description makes a number).
qint64 rowsNotFitting(const Dialect& d, const QString& table, const LiveColumn& live, const Column& c) {
    const QString column = CheckIdentifier(c.name);
    const QString from = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(CheckIdentifier(table));
    if (c.isText()) {
        // A maximum of 0 means the described text has no limit in characters, so every row fits.
        // Rows holding NULL are never counted here or below, since a comparison with NULL is not
        // true.
        const int n = c.maxChars();
        return n > 0 ? GetTotal(from + QStringLiteral("%1 > %2").arg(d.textLengthSql(column)).arg(n)) : 0;
    }
    // This comes after the described text case, so a text column that stays text is still
    // measured. The caller takes -1 as a reason to keep the live type, not as a count.
    if (isTextType(live.type) || c.isBlob()) return -1;
    if (c.isInteger()) {
        const qint64 bits = c.type == schema::ColType::TinyInt ? 8 : c.type == schema::ColType::SmallInt ? 16 : c.type == schema::ColType::Int ? 32 : 0;
        if (bits == 0) return 0;
        // For TinyInt, bits is 8 and top is 128, so rows below -128 or above 127 are counted.
        // Integer types outside the three listed have bits at 0 and returned above without a
        // query.
        const qint64 top = qint64(1) << (bits - 1);
        return GetTotal(from + QStringLiteral("%1 < %2 OR %1 > %3").arg(column).arg(-top).arg(top - 1));
    }
    if (c.type == schema::ColType::Decimal) {
        // The limit is 1 followed by as many zeros as there are digits before the decimal point.
        // Length 10 and scale 3 leave 7, so the limit is 10000000 and a value of that size or
        // more, of either sign, does not fit. It is built as text, which avoids passing large
        // limits through a floating number.
        QString limit = QStringLiteral("1") + QString(c.length - c.scale, QLatin1Char('0'));
        return GetTotal(from + QStringLiteral("ABS(%1) >= %2").arg(column, limit));
    }
    return 0;
}

void logLine(const QString& text) { KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, text, true, true); }

// The changes one table needs.
struct TableWork {
    // Points into the project schema's own tables, so the work is valid only as long as that
    // description stays in place.
    const schema::Table* table = nullptr;
    bool create = false;
    QList<std::pair<Column, QString>> columns;  // to add (second unused)
    QList<std::pair<Column, QString>> changes;  // described column as the rows allow, kept type or empty
};

// Holds one run: the site map is read in the constructor, run() goes through the steps in order,
// and the reports gather along the way. It keeps a reference to the dialect, which must outlive
// it.
class Convergence {
public:
    explicit Convergence(const Dialect& d) : m_d(d), m_site(readSite(d)) {}

    QStringList run() {
        // All tables are planned before any is altered, because dropTypeHoldingReferences needs
        // the full list of retyped columns: a reference can join two tables, and changing either
        // end is enough to require its drop.
        QList<TableWork> work;
        QSet<QString> described;
        for (const schema::Table& t : schema::ProjectSchema().tables) {
            described.insert(t.name);
            TableWork w = plan(t);
            if (w.create || !w.columns.isEmpty() || !w.changes.isEmpty()) work << w;
        }
        for (auto it = m_site.cbegin(); it != m_site.cend(); ++it)
            // The upgrade's own mark, and a copy of a table being made again that a crash left.
            if (!described.contains(it.key()) && it.key() != QLatin1String(StockSumsDueTable) && !it.key().startsWith(QLatin1String("kv_rebuild_")))
                report(it.key(), QStringLiteral("Table %1 : propre au site, gardée telle quelle.").arg(it.key()));

        if (!work.isEmpty()) {
            const QString off = m_d.schemaChangeChecksSql(false);
            // The checks are switched off once for the whole batch, before apply opens its
            // transactions, and on again after the last one or on the way out of an exception. An
            // engine that needs no switch gives an empty statement and nothing is sent.
            if (!off.isEmpty()) Execute(off);
            try {
                dropTypeHoldingReferences(work);
                for (const TableWork& w : work) apply(w);
            } catch (...) {
                if (!off.isEmpty()) Execute(m_d.schemaChangeChecksSql(true));
                throw;
            }
            if (!off.isEmpty()) Execute(m_d.schemaChangeChecksSql(true));
            // A table made again keeps the checks its new lines have.
            readChecks(m_d, m_site);
        }
        for (const schema::Table& t : schema::ProjectSchema().tables) {
            // The order counts: addPrimaryKey can bring the counter with the key and marks it in
            // the map, so addCounter then finds nothing to do. A table created in this run is not
            // in the map, and each of these steps returns at once for it; its statements all came
            // from createTable.
            addPrimaryKey(t);
            addCounter(t);
            addLengthChecks(t);
        }
        for (const schema::Table& t : schema::ProjectSchema().tables) addIndexes(t);

        for (const QString& line : m_reports) logLine(line);
        if (!m_tables.isEmpty())
            KorvaneFunctions::StatusText(QStringLiteral("Tables du site différentes d'une base neuve : %1 (détail dans le journal).")
                                             .arg(m_tables.join(QStringLiteral(", "))),
                                         KorvaneFunctions::IconError1, 0);
        return m_reports;
    }

private:
    void report(const QString& table, const QString& line) {
        // Every line is kept, but a table is named once in the status text however many lines it
        // has.
        m_reports << line;
        if (!m_tables.contains(table)) m_tables << table;
    }

    TableWork plan(const schema::Table& t) {
        TableWork w;
        w.table = &t;
        const auto live = m_site.constFind(t.name);
        // A table the site lacks is created whole, so its columns are not compared.
        if (live == m_site.cend()) {
            w.create = true;
            return w;
        }
        for (const LiveColumn& c : live->columns)
            if (!t.column(c.name))
                report(t.name, QStringLiteral("Table %1 : colonne %2 propre au site, gardée telle quelle.").arg(t.name, c.name));
        for (const Column& c : t.columns) {
            const LiveColumn* lc = live->column(c.name);
            if (!lc) {
                w.columns << std::pair{c, QString()};
                continue;
            }
            if (auto change = columnChange(t.name, *lc, c)) w.changes << *change;
        }
        return w;
    }

    // Gives the column to write and the type it keeps, or nothing when no change is needed or the
    // rows prevent the only one. An empty kept type means the described type is applied; otherwise
    // the live type stays while nullability or the default may still change.
    std::optional<std::pair<Column, QString>> columnChange(const QString& table, const LiveColumn& live, const Column& c) {
        const bool typeDiffers = plainType(live.type) != m_d.catalogueType(c);
        const QString collation = m_d.catalogueCollation(c);
        const bool collationDiffers = !collation.isEmpty() && live.collation.compare(collation, Qt::CaseInsensitive) != 0;
        const bool nullDiffers = !c.autoIncrement && live.nullable != c.nullable;
        const bool defaultDiffers = !c.autoIncrement && !sameDefault(plainDefault(live.defaultValue), describedDefault(c));
        if (!typeDiffers && !collationDiffers && !nullDiffers && !defaultDiffers) return std::nullopt;

        Column target = c;
        QString keptType = live.type;
        if (typeDiffers) {
            const qint64 n = rowsNotFitting(m_d, table, live, c);
            if (n == 0)
                keptType.clear();
            else if (n > 0)
                report(table, QStringLiteral("Table %1 : %2 ligne(s) ont dans %3 une valeur que le type %4 ne tient pas ; la colonne "
                                             "garde son type %5 et ces lignes sont gardées.")
                                  .arg(table)
                                  .arg(n)
                                  .arg(c.name, c.typeText(), live.type));
            else
                report(table, QStringLiteral("Table %1 : la colonne %2 (%3) n'est pas changée en %4 ; elle garde son type.")
                                  .arg(table, c.name, live.type, c.typeText()));
        } else if (collationDiffers) {
            // Only the collation differs here, and the column is written again with its described
            // type and collation. When the type differs and has to be kept, the collation is left
            // alone too.
            keptType.clear();
        }
        if (!c.nullable && !c.autoIncrement && live.nullable) {
            if (const qint64 n = GetTotal(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL").arg(table, c.name)); n > 0) {
                report(table, QStringLiteral("Table %1 : %2 ligne(s) sans valeur dans %3 ; la colonne les accepte encore et ces lignes "
                                             "sont gardées.")
                                  .arg(table)
                                  .arg(n)
                                  .arg(c.name));
                // Its default all the same, as a fresh database gives it.
                if (!target.hasDefault) {
                    // The default is written out because describedDefault gives none for a
                    // nullable column that states none. An integer column described as refusing
                    // NULL, with three rows lacking a value, thus becomes nullable with default 0.
                    // At the next start the target equals the live column, so the rows are
                    // reported again but no statement is sent.
                    target.hasDefault = true;
                    target.defaultIsText = c.isText() || c.isBlob();
                    target.defaultValue = target.defaultIsText ? QString() : QStringLiteral("0");
                }
                target.nullable = true;
            }
        }
        // What the rows leave as it is is not changed again at every start.
        const bool nullChanges = !c.autoIncrement && target.nullable != live.nullable;
        const bool defaultChanges = !c.autoIncrement && !sameDefault(plainDefault(live.defaultValue), describedDefault(target));
        // With the type kept and neither nullability nor default to alter, the statement would
        // change nothing, and on some engines it could mean making the table again.
        if (!keptType.isEmpty() && !nullChanges && !defaultChanges) return std::nullopt;
        return std::pair{target, keptType};
    }

    // The references joining a column whose type changes are dropped first;
    // AddSiteConstraints adds them again once both columns have their type.
    void dropTypeHoldingReferences(const QList<TableWork>& work) {
        const QString sql = m_d.typeHoldingReferencesSql();
        if (sql.isEmpty()) return;
        QSet<QString> retyped;
        for (const TableWork& w : work)
            for (const auto& [c, keptType] : w.changes)
                if (keptType.isEmpty()) retyped.insert(w.table->name + QLatin1Char('.') + c.name.toLower());
        if (retyped.isEmpty()) return;
        // The drops are gathered while the catalogue is read and run only after, so the
        // constraints do not change under the query. Fields 0 and 2 are the referring table and
        // column, 3 and 4 the parent's, and 1 the constraint's name.
        QList<std::pair<QString, QString>> drops;
        for (RecordSet rs = OpenReq(sql); !rs.Eof(); rs.MoveNext())
            if (retyped.contains(nameOf(rs.Field(0)) + QLatin1Char('.') + nameOf(rs.Field(2))) ||
                retyped.contains(nameOf(rs.Field(3)) + QLatin1Char('.') + nameOf(rs.Field(4))))
                drops << std::pair{rs.Field(0).toString(), rs.Field(1).toString()};
        for (const auto& [table, name] : drops) Execute(m_d.dropForeignKeySql(table, name));
    }

    // A refused statement is reported for this table and the remaining tables still get their
    // changes. Other exceptions go up to run(), which puts the checks back on.
    void apply(const TableWork& w) {
        const schema::Table& t = *w.table;
        try {
            if (w.create) {
                for (const QString& sql : m_d.createTable(t)) Execute(sql);
                return;
            }
            QString previous;
            // Walking the described order lets each new column be placed after its predecessor.
            // With a, b and c described and only a and c on the site, b is added with a as
            // previous. A predecessor that was missing too has been added by then.
            for (const Column& c : t.columns) {
                for (const auto& add : w.columns)
                    if (add.first.name == c.name) {
                        Execute(m_d.addColumnSql(t.name, c, previous));
                        // The later steps look columns up in the map, so without this entry a key,
                        // check or index on the new column would be skipped until the next start.
                        m_site[t.name].columns << LiveColumn{c.name, m_d.catalogueType(c), c.nullable, {}, {}};
                    }
                previous = c.name;
            }
            if (w.changes.isEmpty()) return;
            QString definition;
            QStringList indexes;
            // Read after the columns were added, so that a table made again from this text
            // includes them.
            ReadTableDefinition(m_d, t.name, definition, indexes);
            Transaction tx;
            for (const QString& sql : m_d.alterColumnsSql(t.name, w.changes, definition, indexes)) Execute(sql);
            tx.Commit();
        } catch (const KorvaneFunctions::KvError& e) {
            report(t.name, QStringLiteral("Table %1 : ses colonnes n'ont pas pu prendre la forme d'une base neuve : %2").arg(t.name, e.description()));
        }
    }

    // The described primary key, on a table that has none; where no two rows
    // share its values and none lacks one. A key of the site's own is kept.
    void addPrimaryKey(const schema::Table& t) {
        const auto live = m_site.constFind(t.name);
        const QStringList described = t.keyColumns();
        if (live == m_site.cend() || described.isEmpty()) return;
        QStringList has;
        for (const LiveColumn& c : live->columns)
            if (c.key) has << c.name.toLower();
        QStringList wanted;
        for (const QString& c : described) {
            // A described key column that the table still lacks, for example because adding it
            // failed, ends the step without a key.
            if (!live->column(c)) return;
            wanted << c.toLower();
        }
        if (!has.isEmpty()) {
            // Both lists are sorted so that the order of the columns within the key does not
            // count: (b, a) is accepted for (a, b).
            std::sort(has.begin(), has.end());
            std::sort(wanted.begin(), wanted.end());
            if (has != wanted)
                report(t.name, QStringLiteral("Table %1 : sa clé primaire (%2) n'est pas celle d'une base neuve (%3) ; elle est gardée.")
                                   .arg(t.name, has.join(QStringLiteral(", ")), described.join(QStringLiteral(", "))));
            return;
        }
        const QString list = described.join(QStringLiteral(", "));
        QStringList missingValue;
        for (const QString& c : described) missingValue << QStringLiteral("%1 IS NULL").arg(CheckIdentifier(c));
        // Repeated values and rows lacking a key value are added together; the sum only has to be
        // 0 to go on, and a row may weigh in both.
        const qint64 shared = repeatedValues(t.name, list) +
                              GetTotal(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                           .arg(CheckIdentifier(t.name), missingValue.join(QStringLiteral(" OR "))));
        if (shared > 0) {
            report(t.name, QStringLiteral("Table %1 : %2 valeur(s) de (%3) se répètent ou manquent ; la clé primaire n'est pas ajoutée "
                                          "et ces lignes sont gardées.")
                               .arg(t.name)
                               .arg(shared)
                               .arg(list));
            return;
        }
        // The table is left without a key as well as without a counter. addCounter then finds no
        // key and returns, so the rows are reported once.
        if (t.autoColumn() && keysTheCounterWouldChange(t)) return;
        try {
            rebuildTable(t.name, [&](const QString& def, const QStringList& idx) { return m_d.addPrimaryKeySql(t, def, idx); });
        } catch (const KorvaneFunctions::KvError& e) {
            report(t.name, QStringLiteral("Table %1 : la clé primaire (%2) n'a pas pu être ajoutée : %3").arg(t.name, list, e.description()));
            return;
        }
        // The key comes with its counter.
        for (LiveColumn& c : m_site[t.name].columns) {
            // Keeps the map in step with the table: without these marks addCounter would make the
            // table again for a counter it already has.
            c.key = described.contains(c.name, Qt::CaseInsensitive);
            c.counted = t.autoColumn() && c.name.compare(t.autoColumn()->name, Qt::CaseInsensitive) == 0;
        }
    }

    // Rows whose key the engine would renumber when the counter is put back:
    // named, and the table left without its counter.
    bool keysTheCounterWouldChange(const schema::Table& t) {
        // The caller must have checked that the table has an auto column, which is dereferenced
        // below. Engines that keep a stored 0 need no count of the rows.
        if (!m_d.counterRenumbersZero()) return false;
        const QString column = t.autoColumn()->name;
        const qint64 n = GetTotal(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 0").arg(CheckIdentifier(t.name), CheckIdentifier(column)));
        if (n == 0) return false;
        report(t.name, QStringLiteral("Table %1 : %2 ligne(s) ont 0 pour clé %3, que son compteur changerait ; la colonne reste sans "
                                      "compteur et ces lignes sont gardées.")
                           .arg(t.name)
                           .arg(n)
                           .arg(column));
        return true;
    }

    // The counter of the described auto column, on a site whose key is that
    // column but counts no more: the next row takes a number past the largest
    // key, as on a fresh database. A key of the site's own is left as addPrimaryKey reports it.
    void addCounter(const schema::Table& t) {
        const Column* a = t.autoColumn();
        const auto live = m_site.constFind(t.name);
        if (!a || live == m_site.cend()) return;
        const LiveColumn* lc = live->column(a->name);
        if (!lc || lc->counted) return;
        QStringList has;
        for (const LiveColumn& c : live->columns)
            if (c.key) has << c.name.toLower();
        // The key must be exactly the auto column. A key of several columns, or none, leaves the
        // table as it is.
        if (has != QStringList{a->name.toLower()}) return;
        if (keysTheCounterWouldChange(t)) return;
        try {
            rebuildTable(t.name, [&](const QString& def, const QStringList& idx) { return m_d.addCounterSql(t, def, idx); });
        } catch (const KorvaneFunctions::KvError& e) {
            report(t.name, QStringLiteral("Table %1 : le compteur de %2 n'a pas pu être remis : %3").arg(t.name, a->name, e.description()));
        }
    }

    // Runs the statements made from the table's live definition (its text
    // and its indexes), in one transaction with the checks of references off.
    void rebuildTable(const QString& table, const std::function<QStringList(const QString&, const QStringList&)>& statements) {
        // The definition is read for each rebuild, since an earlier step of the same run may have
        // changed the table, and statements made from an older text would undo that.
        QString definition;
        QStringList indexes;
        ReadTableDefinition(m_d, table, definition, indexes);
        withChecksOff([&] {
            Transaction tx;
            for (const QString& sql : statements(definition, indexes)) Execute(sql);
            tx.Commit();
        });
    }

    // Runs the changes with the checks of references off (where the engine
    // needs them off to make a table again), on again whatever happens.
    void withChecksOff(const std::function<void()>& change) {
        const QString off = m_d.schemaChangeChecksSql(false);
        if (!off.isEmpty()) Execute(off);
        try {
            // The transaction lives inside change(), so it has ended, committed or not, before the
            // checks are switched on again on either path.
            change();
        } catch (...) {
            if (!off.isEmpty()) Execute(m_d.schemaChangeChecksSql(true));
            throw;
        }
        if (!off.isEmpty()) Execute(m_d.schemaChangeChecksSql(true));
    }

    // The length checks the table's columns lack, where no row is longer.
    void addLengthChecks(const schema::Table& t) {
        const auto live = m_site.constFind(t.name);
        if (live == m_site.cend()) return;
        QList<Column> missing;
        for (const Column& c : t.columns) {
            const int n = m_d.checkedLength(c);
            const LiveColumn* lc = live->column(c.name);
            // A length of 0 means this engine needs no CHECK for the column.
            if (n == 0 || !lc) continue;
            const int has = live->lengthChecks.value(c.name.toLower());
            if (has == n) continue;
            // A limit of the site's own is kept even when it is the narrower one: 20 on the site
            // against 30 described is reported, not replaced.
            if (has != 0) {
                report(t.name, QStringLiteral("Table %1 : la colonne %2 limite ses textes à %3 caractères, une base neuve à %4 ; "
                                              "elle garde sa limite.")
                                   .arg(t.name, c.name)
                                   .arg(has)
                                   .arg(n));
                continue;
            }
            const qint64 longer = GetTotal(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 > %3")
                                               .arg(CheckIdentifier(t.name), m_d.textLengthSql(CheckIdentifier(c.name)))
                                               .arg(n));
            if (longer > 0) {
                report(t.name, QStringLiteral("Table %1 : %2 ligne(s) ont dans %3 un texte de plus de %4 caractères ; la colonne "
                                              "accepte encore les textes plus longs et ces lignes sont gardées.")
                                   .arg(t.name)
                                   .arg(longer)
                                   .arg(c.name)
                                   .arg(n));
                continue;
            }
            // The lacking checks are collected and added in one rebuild, so a large table is made
            // again once and not once a column. In return, a refusal leaves all of them out, and
            // the report names each column.
            missing << c;
        }
        if (missing.isEmpty()) return;
        try {
            rebuildTable(t.name, [&](const QString& def, const QStringList& idx) { return m_d.addLengthChecksSql(t.name, missing, def, idx); });
        } catch (const KorvaneFunctions::KvError& e) {
            QStringList names;
            for (const Column& c : missing) names << c.name;
            report(t.name, QStringLiteral("Table %1 : la limite de longueur de (%2) n'a pas pu être ajoutée : %3")
                               .arg(t.name, names.join(QStringLiteral(", ")), e.description()));
        }
    }

    // The described indexes the table lacks (same columns in the same order,
    // whatever their name), on the columns it has; a unique one only where
    // no two rows share its values.
    void addIndexes(const schema::Table& t) {
        const auto live = m_site.constFind(t.name);
        if (live == m_site.cend() || t.indexes.isEmpty()) return;
        QStringList ddl;
        for (qsizetype i = 0; i < t.indexes.size(); ++i) {
            const schema::Index& ix = t.indexes[i];
            QStringList columns;
            bool there = true;
            for (const QString& c : ix.columns) {
                columns << c.toLower();
                there = there && live->column(c);
            }
            // The whole list must match: an index on (a, b) does not stand for one on (a) or on
            // (b, a). Uniqueness is not compared, so a plain index on the same columns counts as
            // present.
            if (!there || live->indexes.contains(columns)) continue;
            const QString list = ix.columns.join(QStringLiteral(", "));
            if (ix.unique) {
                const qint64 n = repeatedValues(t.name, list);
                if (n > 0) {
                    report(t.name, QStringLiteral("Table %1 : %2 valeur(s) de (%3) se répètent ; l'index unique n'est pas ajouté et ces "
                                                  "lignes sont gardées.")
                                       .arg(t.name)
                                       .arg(n)
                                       .arg(list));
                    continue;
                }
            }
            if (ddl.isEmpty()) ddl = m_d.createTable(t);
            try {
                // createTable must give the table's own statement first, then one for each index
                // in the described order: index 0 is ddl[1]. Changing that order there would
                // create the wrong index here. Each runs on its own, so one refusal does not stop
                // the next.
                Execute(ddl[i + 1]);
            } catch (const KorvaneFunctions::KvError& e) {
                report(t.name, QStringLiteral("Table %1 : l'index (%2) n'a pas pu être ajouté : %3").arg(t.name, list, e.description()));
            }
        }
    }

    const Dialect& m_d;
    QHash<QString, LiveTable> m_site;
    QStringList m_reports;
    QStringList m_tables;
};

}  // namespace

// Leaves both outputs untouched when the engine has no such query. Index texts are appended, so
// the caller passes an empty list; rows tagged "table" give the definition and the others an
// index.
void ReadTableDefinition(const Dialect& d, const QString& table, QString& definition, QStringList& indexes) {
    const SqlStatement def = d.tableDefinitionSql(table);
    if (def.sql.isEmpty()) return;
    for (RecordSet rs = OpenReq(def.sql, def.params); !rs.Eof(); rs.MoveNext()) {
        if (rs.Field(0).toString() == QLatin1String("table"))
            definition = rs.Field(1).toString();
        else
            indexes << rs.Field(1).toString();
    }
}

// Reads the catalogue afresh at each call. The result lists what was left as it was or refused;
// changes that succeeded are not in it, so an empty list does not mean that nothing was altered.
QStringList ConvergeSiteSchema() { return Convergence(CurrentDialect()).run(); }

}  // namespace KorvaneData
