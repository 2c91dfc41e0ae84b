/*
 * Turns the text of the schema description into tables, columns and references, and stops at the
 * first broken rule with the number of its line. Each line is cut into words, the first word picks
 * the kind of entry, and the open table receives it until "end". Guarded and list references may
 * point to tables further down, so they are queued and resolved after the last line. Lookups by
 * name ignore case and return pointers into the lists they search, or null. The project's own
 * description is parsed on first use and that one copy is handed out from then on.
 */
#include "data/schema/SchemaDef.h"

#include "data/Dialect.h"
#include "base/KvError.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace KorvaneData::schema {

namespace {

// One row per type, read both ways: parseType goes from name to type and typeText from type to
// name, so what typeText writes is a spelling parseType accepts.
struct TypeName {
    const char* name;
    ColType type;
    int arguments;  // 0, 1 (n) or 2 (p,s)
};

// A ColType without a row here could not be described, and typeText would return an empty string
// for it. Names must be in lower case, since parseType lowers the word before comparing.
const TypeName kTypes[] = {
    {"int", ColType::Int, 0},          {"smallint", ColType::SmallInt, 0}, {"tinyint", ColType::TinyInt, 0},
    {"bigint", ColType::BigInt, 0},    {"char", ColType::Char, 1},         {"varchar", ColType::VarChar, 1},
    {"text", ColType::Text, 0},        {"mediumtext", ColType::MediumText, 0}, {"longtext", ColType::LongText, 0},
    {"decimal", ColType::Decimal, 2},  {"double", ColType::Double, 0},     {"float", ColType::Float, 0},
    {"blob", ColType::Blob, 0},        {"longblob", ColType::LongBlob, 0},
};

// Words reserved by MariaDB/MySQL or PostgreSQL (SQLite accepts what these
// accept): a table or column so named would need quoting in every statement.
bool isReserved(const QString& name) {
    // The set is built on the first call and kept. Its entries must be in lower case, because the
    // name is lowered before the lookup: an entry with a capital would never match.
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "accessible", "add", "all", "alter", "analyse", "analyze", "and", "any", "array", "as", "asc",
            "asensitive", "asymmetric", "authorization", "before", "between", "bigint", "binary", "blob", "both", "by",
            "call", "cascade", "case", "cast", "change", "char", "character", "check", "collate", "collation", "column",
            "concurrently", "condition", "constraint", "continue", "convert", "create", "cross", "cube",
            "current_catalog", "current_date", "current_role", "current_schema", "current_time", "current_timestamp",
            "current_user", "cursor", "database", "databases", "day_hour", "day_microsecond", "day_minute",
            "day_second", "dec", "decimal", "declare", "default", "deferrable", "delayed", "delete", "desc", "describe",
            "deterministic", "distinct", "distinctrow", "div", "do", "double", "drop", "dual", "each", "else",
            "elseif", "empty", "enclosed", "end", "escaped", "except", "exists", "exit", "explain", "false", "fetch",
            "float", "for", "force", "foreign", "freeze", "from", "full", "fulltext", "function", "generated", "grant",
            "group", "groups", "having", "high_priority", "hour_microsecond", "hour_minute", "hour_second", "if",
            "ignore", "ilike", "in", "index", "infile", "initially", "inner", "inout", "insensitive", "insert", "int",
            "integer", "intersect", "interval", "into", "is", "isnull", "iterate", "join", "key", "keys", "kill",
            "lateral", "leading", "leave", "left", "like", "limit", "linear", "lines", "load", "localtime",
            "localtimestamp", "lock", "long", "longblob", "longtext", "loop", "low_priority", "match", "maxvalue",
            "mediumblob", "mediumint", "mediumtext", "mod", "modifies", "natural", "not", "notnull", "null", "numeric",
            "of", "offset", "on", "only", "optimize", "option", "optionally", "or", "order", "out", "outer", "outfile",
            "over", "overlaps", "partition", "placing", "precision", "primary", "procedure", "purge", "range", "rank",
            "read", "reads", "real", "recursive", "references", "regexp", "release", "rename", "repeat", "replace",
            "require", "restrict", "return", "returning", "revoke", "right", "rlike", "row", "rows", "schema",
            "schemas", "select", "sensitive", "separator", "session_user", "set", "show", "signal", "similar",
            "smallint", "some", "spatial", "specific", "sql", "sqlexception", "sqlstate", "sqlwarning", "ssl",
            "starting", "stored", "straight_join", "symmetric", "system", "table", "tablesample", "terminated", "then",
            "tinyblob", "tinyint", "tinytext", "to", "trailing", "trigger", "true", "undo", "union", "unique",
            "unlock", "unsigned", "update", "usage", "use", "user", "using", "utc_date", "utc_time", "utc_timestamp",
            "values", "varbinary", "varchar", "varcharacter", "variadic", "varying", "verbose", "virtual", "when",
            "where", "while", "window", "with", "write", "xor", "year_month", "zerofill"};
        QSet<QString> set;
        for (const char* w : list) set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words.contains(name.toLower());
}

// Callers go straight on to use what they have just checked, a looked-up pointer for instance,
// with no else branch, so this must never return.
[[noreturn]] void fail(int line, const QString& what) {
    KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Description du schéma, ligne %1 : %2").arg(line).arg(what));
}

// Splits a line into words, keeping quoted literals and parenthesised lists
// ("decimal(10, 2)", "(a, b)") whole and dropping a "#" comment.
QStringList words(const QString& text, int line) {
    QStringList out;
    QString cur;
    bool quoted = false;
    int depth = 0;
    // Empty words are dropped, so several spaces in a row, or a blank line, add nothing to the
    // list.
    auto flush = [&] {
        if (!cur.isEmpty()) out << cur;
        cur.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            cur += c;
            if (c == QLatin1Char('\'')) {
                // Both quotes of a doubled pair are kept here, so that 'l''an' stays one word with
                // its outer quotes; whoever reads the literal later strips them and halves the
                // pair.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\''))
                    cur += text[++i];
                else
                    quoted = false;
            }
        } else if (c == QLatin1Char('#')) {
            // A "#" inside a literal does not get here, since the quoted branch takes it first;
            // inside an open parenthesis it still starts a comment, and the line then fails as
            // unclosed.
            break;
        } else if (c.isSpace()) {
            // A space inside parentheses is dropped without ending the word: "decimal(10, 2)"
            // comes out as "decimal(10,2)", the only form parseType's pattern accepts.
            if (depth == 0) flush();
        } else {
            if (c == QLatin1Char('\'')) quoted = true;
            // A "(" right after a letter stays in the same word, as in "varchar(40)" or
            // "index(a)", which is why the keyword branches of Parse accept both the joined and
            // the spaced form.
            if (c == QLatin1Char('(')) {
                // "index (a)": the list is a word of its own.
                if (depth == 0 && !cur.isEmpty() && !cur.back().isLetter()) flush();
                ++depth;
            }
            // The depth is tested at each ")" and not only at the end of the line, so ")(" is
            // refused although its counts balance.
            if (c == QLatin1Char(')') && --depth < 0) fail(line, QStringLiteral("parenthèse fermante en trop"));
            cur += c;
        }
    }
    // No state passes from one line to the next, so a literal or a list must be closed on the line
    // where it begins.
    if (quoted) fail(line, QStringLiteral("littéral non terminé"));
    if (depth != 0) fail(line, QStringLiteral("parenthèse non fermée"));
    flush();
    return out;
}

// The number of arguments must be the one the type table gives, so "int(11)" and a bare "varchar"
// are both refused. "decimal(10,2)" sets length 10 and scale 2; a type without arguments leaves
// both at 0.
void parseType(const QString& text, Column& col, int line) {
    static const QRegularExpression re(QStringLiteral("^([a-z]+)(?:\\((\\d+)(?:,(\\d+))?\\))?$"));
    const auto m = re.match(text.toLower());
    if (!m.hasMatch()) fail(line, QStringLiteral("type illisible « %1 »").arg(text));
    for (const TypeName& t : kTypes) {
        if (m.captured(1) != QLatin1String(t.name)) continue;
        // A group that took no part in the match reads as empty, so the count is worked out from
        // the last group back: "decimal(10,2)" gives 2, "varchar(40)" gives 1 and "int" gives 0.
        const int given = m.captured(3).isEmpty() ? (m.captured(2).isEmpty() ? 0 : 1) : 2;
        if (given != t.arguments) fail(line, QStringLiteral("type « %1 » : arguments attendus %2").arg(text).arg(t.arguments));
        col.type = t.type;
        col.length = m.captured(2).toInt();
        col.scale = m.captured(3).toInt();
        // This also stops a length too large for an int, since toInt returns 0 when the conversion
        // fails.
        if (t.arguments == 1 && col.length <= 0) fail(line, QStringLiteral("longueur nulle"));
        return;
    }
    fail(line, QStringLiteral("type inconnu « %1 »").arg(text));
}

// The word must still have both outer quotes, as the first and last characters are cut off unseen.
// 'l''an' becomes l'an.
QString unquoted(const QString& word) {
    return word.mid(1, word.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Three characters at least, so the empty literal '' does not count: a label or a reason has to
// say something.
bool isQuoted(const QString& word) {
    return word.size() >= 3 && word.startsWith(QLatin1Char('\'')) && word.endsWith(QLatin1Char('\''));
}

// "domain <kind> [min..max] [empty] '<label>'" or "nodomain '<reason>'", the
// last words of a column's line.
void parseDomain(const QStringList& w, Column& col, int line) {
    // The checks at the end of this function read the column's type, so parseType must have filled
    // the column before.
    Domain& d = col.domain;
    if (w[0].toLower() == QLatin1String("nodomain")) {
        if (w.size() != 2 || !isQuoted(w[1])) fail(line, QStringLiteral("« nodomain 'raison' » attendu"));
        d.kind = Domain::Kind::None;
        d.reason = unquoted(w[1]);
        return;
    }
    if (w.size() < 3 || !isQuoted(w.last())) fail(line, QStringLiteral("« domain <sorte> ... 'libellé' » attendu"));
    d.label = unquoted(w.last());
    const QString kind = w[1].toLower();
    if (kind == QLatin1String("whole")) d.kind = Domain::Kind::Whole;
    else if (kind == QLatin1String("number")) d.kind = Domain::Kind::Number;
    else if (kind == QLatin1String("percent")) {
        // A percentage is stored as a number with the fixed bounds 0 and 100. A range of its own
        // is refused below, so those bounds cannot be overwritten.
        d.kind = Domain::Kind::Number;
        d.hasMin = d.hasMax = true;
        d.min = 0;
        d.max = 100;
    } else if (kind == QLatin1String("date")) d.kind = Domain::Kind::Date;
    else if (kind == QLatin1String("datetime")) d.kind = Domain::Kind::DateTime;
    else if (kind == QLatin1String("line")) d.kind = Domain::Kind::Line;
    else if (kind == QLatin1String("name")) d.kind = Domain::Kind::Name;
    else if (kind == QLatin1String("cell")) d.kind = Domain::Kind::Cell;
    else fail(line, QStringLiteral("sorte de domaine inconnue « %1 »").arg(w[1]));
    // Either bound may be left out: "0.." sets only a minimum, "..5" only a maximum, and "-1.5..3"
    // sets both.
    static const QRegularExpression range(QStringLiteral("^(-?\\d+(?:\\.\\d+)?)?\\.\\.(-?\\d+(?:\\.\\d+)?)?$"));
    for (int k = 2; k < w.size() - 1; ++k) {
        const QString opt = w[k].toLower();
        if (opt == QLatin1String("empty")) {
            d.allowEmpty = true;
        } else if (const auto m = range.match(opt); m.hasMatch() && kind != QLatin1String("percent") &&
                                                     (d.kind == Domain::Kind::Whole || d.kind == Domain::Kind::Number)) {
            d.hasMin = !m.captured(1).isEmpty();
            d.hasMax = !m.captured(2).isEmpty();
            d.min = m.captured(1).toDouble();
            d.max = m.captured(2).toDouble();
            if (d.hasMin && d.hasMax && d.min > d.max) fail(line, QStringLiteral("bornes inversées « %1 »").arg(w[k]));
        } else {
            fail(line, QStringLiteral("option de domaine inconnue « %1 »").arg(w[k]));
        }
    }
    // The kind must fit the storage: dates, lines, names and cells need a text column, "whole" an
    // integer or text one, and "empty" a text one, since a numeric column cannot hold an empty
    // string.
    const bool numeric = d.kind == Domain::Kind::Whole || d.kind == Domain::Kind::Number;
    if (col.isBlob()) fail(line, QStringLiteral("pas de domaine sur une colonne binaire"));
    if (!numeric && !col.isText()) fail(line, QStringLiteral("une date ou un texte se garde dans une colonne de texte"));
    // A text column sets no numeric limit of its own, so the description has to give both;
    // "percent" already brings them.
    if (numeric && col.isText() && !(d.hasMin && d.hasMax))
        fail(line, QStringLiteral("un nombre gardé en texte demande ses deux bornes"));
    if (d.kind == Domain::Kind::Whole && !col.isInteger() && !col.isText())
        fail(line, QStringLiteral("« whole » sur une colonne entière ou de texte"));
    if (d.allowEmpty && !col.isText()) fail(line, QStringLiteral("« empty » ne va que sur un texte"));
}

// Returns the names as the list spells them, not as the table describes them; callers that need
// the described spelling take it from the column itself. The result is never empty, since "()"
// yields one empty name, which is refused as unknown. The columns must be described above the line
// that lists them.
QStringList columnList(const QString& joined, const Table& table, int line) {
    if (!joined.startsWith(QLatin1Char('(')) || !joined.endsWith(QLatin1Char(')')))
        fail(line, QStringLiteral("liste de colonnes attendue entre parenthèses"));
    QStringList cols = joined.mid(1, joined.size() - 2).split(QLatin1Char(','));
    for (QString& c : cols) {
        c = c.trimmed();
        if (!table.column(c)) fail(line, QStringLiteral("colonne inconnue « %1 »").arg(c));
    }
    return cols;
}

}  // namespace

// 0 stands for a type with no length in characters, such as a number, a date-free blob or a float,
// and not for a column that accepts nothing. LongText gets 2147483647, the largest value an int
// holds.
int Column::maxChars() const {
    switch (type) {
    case ColType::Char:
    case ColType::VarChar: return length;
    case ColType::Text: return 65535;
    case ColType::MediumText: return 16777215;
    case ColType::LongText: return 2147483647;
    default: return 0;
    }
}

// Blobs are left out on purpose of the callers here: "ci" and "bin" are refused on them because
// this returns false.
bool Column::isText() const {
    switch (type) {
    case ColType::Char:
    case ColType::VarChar:
    case ColType::Text:
    case ColType::MediumText:
    case ColType::LongText: return true;
    default: return false;
    }
}

bool Column::isInteger() const {
    return type == ColType::Int || type == ColType::SmallInt || type == ColType::TinyInt || type == ColType::BigInt;
}

bool Column::isBlob() const { return type == ColType::Blob || type == ColType::LongBlob; }

// The reverse of parseType: a Decimal of length 10 and scale 2 gives "decimal(10,2)", with no
// space after the comma.
QString Column::typeText() const {
    for (const TypeName& t : kTypes) {
        if (t.type != type) continue;
        QString s = QString::fromLatin1(t.name);
        if (t.arguments == 1) s += QStringLiteral("(%1)").arg(length);
        if (t.arguments == 2) s += QStringLiteral("(%1,%2)").arg(length).arg(scale);
        return s;
    }
    return QString();
}

// Cut to 60 characters to stay under the identifier limits of MySQL (64) and PostgreSQL (63).
// Column "client" of table "commande" gives "fk_commande_client".
QString ForeignKey::name(const QString& table) const {
    return QStringLiteral("fk_%1_%2").arg(table, column).left(60);
}

// The pointer leads into the table's own list, so it must not be kept across an append to that
// list. Null means no such column, and Parse relies on that to find duplicates and unknown names.
const Column* Table::column(const QString& name) const {
    for (const Column& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// The names come in the order of description; the list is empty for a table without a key, so
// callers test its size before taking the first.
QStringList Table::keyColumns() const {
    QStringList keys;
    for (const Column& c : columns)
        if (c.key) keys << c.name;
    return keys;
}

// Parse refuses a second "auto" column, so the first one found is the only one in a parsed table.
const Column* Table::autoColumn() const {
    for (const Column& c : columns)
        if (c.autoIncrement) return &c;
    return nullptr;
}

// A key column counts as a reference too, as do foreign and guarded columns. List references need
// no loop of their own, because Parse accepts one only on a column that is also guarded. An
// unknown name gives false.
bool Table::isReference(const QString& column) const {
    if (const Column* c = this->column(column); c && c->key) return true;
    for (const ForeignKey& f : foreignKeys)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0) return true;
    for (const GuardedReference& g : guardedReferences)
        if (g.column.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// During Parse this sees only the tables read so far, the open one included. The pointer must not
// be kept across the append of another table.
const Table* Schema::table(const QString& name) const {
    for (const Table& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

Schema Parse(const QString& text) {
    Schema schema;
    // Points into schema.tables, whose growth may move its elements. It stays valid because a new
    // "table" line is refused while it is set, and "end" clears it before the next append.
    Table* current = nullptr;
    // Guarded parents may be described further down: checked at the end.
    struct PendingGuard {
        QString table;
        int index;
        int line;
    };
    // The queues hold a table name and a position rather than pointers, since later appends may
    // move the tables. The line number is kept so that a failure found at the end still names the
    // line at fault.
    QList<PendingGuard> guards;
    QList<PendingGuard> throughs;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int line = i + 1;
        const QStringList w = words(lines[i], line);
        if (w.isEmpty()) continue;
        const QString head = w[0].toLower();

        if (head == QLatin1String("table")) {
            if (current) fail(line, QStringLiteral("« end » manquant avant cette table"));
            if (w.size() != 2 || !IsIdentifier(w[1])) fail(line, QStringLiteral("nom de table attendu"));
            if (isReserved(w[1])) fail(line, QStringLiteral("« %1 » est un mot réservé du SQL").arg(w[1]));
            if (schema.table(w[1])) fail(line, QStringLiteral("table « %1 » décrite deux fois").arg(w[1]));
            schema.tables.append(Table{w[1], {}, {}, {}, {}, {}, {}, {}});
            current = &schema.tables.last();
            continue;
        }
        if (!current) fail(line, QStringLiteral("ligne hors d'une table"));

        if (head == QLatin1String("end")) {
            if (w.size() != 1) fail(line, QStringLiteral("« end » seul attendu"));
            if (current->columns.isEmpty()) fail(line, QStringLiteral("table sans colonne"));
            // Tested at "end" because further key columns may follow the "auto" one. That column
            // is itself a key, so any count other than 1 means a composite key.
            if (const Column* a = current->autoColumn(); a && current->keyColumns().size() != 1)
                fail(line, QStringLiteral("« auto » demande une clé d'une seule colonne (%1)").arg(a->name));
            current = nullptr;
            continue;
        }
        if (head == QLatin1String("index") || head.startsWith(QLatin1String("index(")) ||
            head == QLatin1String("unique") || head.startsWith(QLatin1String("unique("))) {
            const bool unique = head.startsWith(QLatin1String("unique"));
            // 6 and 5 are the lengths of "unique" and "index". "unique(a, b)" leaves "(a,b)" from
            // the first word; "unique (a, b)" leaves nothing there and takes the same list from
            // the second. The list is read from w[0], not from the lowered head, so its spelling
            // is kept.
            const QString list = (QStringList(w[0].mid(unique ? 6 : 5)) + w.mid(1)).join(QString());
            current->indexes.append(Index{columnList(list, *current, line), unique});
            continue;
        }

        if (head == QLatin1String("order") || head.startsWith(QLatin1String("order("))) {
            // "order (start, end)": two dated columns described above.
            const QString list = (QStringList(w[0].mid(5)) + w.mid(1)).join(QString());
            const QStringList cols = columnList(list, *current, line);
            if (cols.size() != 2) fail(line, QStringLiteral("« order (début, fin) » attendu"));
            // The domains are read at once, so both columns must already have theirs. A date may
            // be paired with a datetime, but a "nodomain" column is refused.
            for (const QString& c : cols) {
                const Domain::Kind k = current->column(c)->domain.kind;
                if (k != Domain::Kind::Date && k != Domain::Kind::DateTime)
                    fail(line, QStringLiteral("« order » entre deux colonnes de domaine date (%1)").arg(c));
            }
            current->ordered.append(OrderedPair{current->column(cols[0])->name, current->column(cols[1])->name});
            continue;
        }

        if (head == QLatin1String("foreign") || head.startsWith(QLatin1String("foreign("))) {
            // "foreign (column) parent": the parent is described above, with a key of one column.
            QStringList rest = w.mid(1);
            // 7 is the length of "foreign". With "foreign(a) client" the list is already here and
            // rest holds the parent; with "foreign (a) client" it is empty and is taken from rest.
            // The guarded, state and through branches below work the same way.
            QString list = w[0].mid(7);
            if (list.isEmpty() && !rest.isEmpty()) list = rest.takeFirst();
            const QStringList cols = columnList(list, *current, line);
            if (cols.size() != 1 || rest.size() != 1) fail(line, QStringLiteral("« foreign (colonne) table » attendu"));
            const Table* parent = schema.table(rest[0]);
            // CreateFreshSchema makes tables in this order and drops them in reverse, so a parent
            // has to come first. A table that refers to itself is refused too.
            if (!parent || parent == current) fail(line, QStringLiteral("table « %1 » à décrire avant celle qui la désigne").arg(rest[0]));
            if (parent->keyColumns().size() != 1) fail(line, QStringLiteral("« %1 » n'a pas de clé d'une seule colonne").arg(parent->name));
            const Column* col = current->column(cols[0]);
            const Column* key = parent->column(parent->keyColumns().first());
            if (!col->isInteger() || !key->isInteger()) fail(line, QStringLiteral("référence entre colonnes entières seulement"));
            current->foreignKeys.append(ForeignKey{col->name, parent->name, key->name});
            continue;
        }

        if (head == QLatin1String("guarded") || head.startsWith(QLatin1String("guarded("))) {
            // "guarded (column) parent[.column] 'why no foreign key'"
            QStringList rest = w.mid(1);
            QString list = w[0].mid(7);
            if (list.isEmpty() && !rest.isEmpty()) list = rest.takeFirst();
            const QStringList cols = columnList(list, *current, line);
            if (cols.size() != 1 || rest.size() != 2 || !rest[1].startsWith(QLatin1Char('\'')) || rest[1].size() < 3)
                fail(line, QStringLiteral("« guarded (colonne) table[.colonne] 'raison' » attendu"));
            const int dot = rest[0].indexOf(QLatin1Char('.'));
            // "client" gives the parent alone and leaves parentColumn empty, to be filled with the
            // parent's key after the last line; "client.code" gives both. Neither name is checked
            // yet, as the parent may be described further down.
            GuardedReference g{current->column(cols[0])->name, dot < 0 ? rest[0] : rest[0].left(dot),
                               dot < 0 ? QString() : rest[0].mid(dot + 1),
                               rest[1].mid(1, rest[1].size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"))};
            current->guardedReferences.append(g);
            guards.append({current->name, int(current->guardedReferences.size()) - 1, line});
            continue;
        }

        if (head == QLatin1String("state") || head.startsWith(QLatin1String("state("))) {
            // "state (column) 'what it gates'"
            QStringList rest = w.mid(1);
            QString list = w[0].mid(5);
            if (list.isEmpty() && !rest.isEmpty()) list = rest.takeFirst();
            const QStringList cols = columnList(list, *current, line);
            if (cols.size() != 1 || rest.size() != 1 || !rest[0].startsWith(QLatin1Char('\'')) || rest[0].size() < 3)
                fail(line, QStringLiteral("« state (colonne) 'ce qu'il commande' » attendu"));
            current->states.append(StateColumn{current->column(cols[0])->name,
                                               rest[0].mid(1, rest[0].size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"))});
            continue;
        }

        if (head == QLatin1String("through") || head.startsWith(QLatin1String("through("))) {
            // "through (column) list.column parent 'what it forbids'"
            QStringList rest = w.mid(1);
            QString list = w[0].mid(7);
            if (list.isEmpty() && !rest.isEmpty()) list = rest.takeFirst();
            const QStringList cols = columnList(list, *current, line);
            const int dot = rest.isEmpty() ? -1 : rest[0].indexOf(QLatin1Char('.'));
            // dot <= 0 refuses a word with no dot or with nothing before it. An empty name after
            // the dot passes here and fails when the column is looked up at the end.
            if (cols.size() != 1 || rest.size() != 3 || dot <= 0 || !rest[2].startsWith(QLatin1Char('\'')) || rest[2].size() < 3)
                fail(line, QStringLiteral("« through (colonne) liste.colonne table 'raison' » attendu"));
            // listParentColumn, owner and ownerColumn are not set here: they depend on the list
            // table and on resolved guards, so the last loop fills them.
            ListReference l;
            l.column = current->column(cols[0])->name;
            l.list = rest[0].left(dot);
            l.listColumn = rest[0].mid(dot + 1);
            l.parent = rest[1];
            l.reason = rest[2].mid(1, rest[2].size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            current->listReferences.append(l);
            throughs.append({current->name, int(current->listReferences.size()) - 1, line});
            continue;
        }

        // A column.
        if (w.size() < 2) fail(line, QStringLiteral("type de colonne manquant"));
        // Only a line whose first word is no keyword gets here. So "guarded", "state" and
        // "through" cannot name a column, although isReserved does not list them.
        Column col;
        col.name = w[0];
        if (!IsIdentifier(col.name)) fail(line, QStringLiteral("nom de colonne invalide « %1 »").arg(col.name));
        if (isReserved(col.name)) fail(line, QStringLiteral("« %1 » est un mot réservé du SQL").arg(col.name));
        if (current->column(col.name)) fail(line, QStringLiteral("colonne « %1 » décrite deux fois").arg(col.name));
        parseType(w[1], col, line);
        bool ciGiven = false;
        for (int k = 2; k < w.size(); ++k) {
            const QString opt = w[k].toLower();
            if (opt == QLatin1String("key")) {
                col.key = true;
            } else if (opt == QLatin1String("auto")) {
                col.autoIncrement = true;
            } else if (opt == QLatin1String("null")) {
                col.nullable = true;
            } else if (opt == QLatin1String("ci") || opt == QLatin1String("bin")) {
                // One flag serves both words, so "ci ci" is refused as well as "ci bin".
                if (ciGiven) fail(line, QStringLiteral("« ci » et « bin » s'excluent"));
                ciGiven = true;
                col.caseInsensitive = opt == QLatin1String("ci");
            } else if (opt == QLatin1String("default")) {
                // The value is the next word, so k moves past it; otherwise the loop would read
                // the value as an option.
                if (++k >= w.size()) fail(line, QStringLiteral("valeur par défaut manquante"));
                const QString lit = w[k];
                static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
                // Two characters are enough here, unlike for a label: '' is a valid default, and
                // hasDefault tells it from having none.
                if (lit.size() >= 2 && lit.startsWith(QLatin1Char('\'')) && lit.endsWith(QLatin1Char('\''))) {
                    col.defaultValue = lit.mid(1, lit.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
                    col.defaultIsText = true;
                } else if (number.match(lit).hasMatch()) {
                    // Kept as the text written, not converted, so 0.10 does not lose its last
                    // zero.
                    col.defaultValue = lit;
                } else {
                    fail(line, QStringLiteral("valeur par défaut illisible « %1 »").arg(lit));
                }
                col.hasDefault = true;
            } else if (opt == QLatin1String("domain") || opt == QLatin1String("nodomain")) {
                // The domain takes the rest of the line up to its quoted label, hence the break:
                // "key", "null" or "default" must come before it.
                parseDomain(w.mid(k), col, line);
                break;
            } else {
                fail(line, QStringLiteral("option inconnue « %1 »").arg(w[k]));
            }
        }
        // These checks wait until all options are read, because their order is free: "key auto"
        // and "auto key" are the same.
        if (col.autoIncrement && (!col.key || !col.isInteger()))
            fail(line, QStringLiteral("« auto » ne va que sur une clé entière"));
        if (col.autoIncrement && current->autoColumn()) fail(line, QStringLiteral("deux colonnes « auto »"));
        if (ciGiven && !col.isText()) fail(line, QStringLiteral("« ci »/« bin » ne vont que sur un texte"));
        if (col.key && col.nullable) fail(line, QStringLiteral("une clé ne peut pas être « null »"));
        if (col.hasDefault && col.defaultIsText && !col.isText() && !col.isBlob())
            fail(line, QStringLiteral("valeur par défaut texte sur une colonne numérique"));
        current->columns.append(col);
    }
    if (current) fail(lines.size(), QStringLiteral("« end » manquant à la fin de la table %1").arg(current->name));
    for (const PendingGuard& pg : guards) {
        // The cast is allowed because schema is a local, non-const object and only the lookup
        // returns const. No table is appended any more, so the references taken in these loops
        // stay valid.
        Table& t = *const_cast<Table*>(schema.table(pg.table));
        GuardedReference& g = t.guardedReferences[pg.index];
        const Table* parent = schema.table(g.parent);
        if (!parent) fail(pg.line, QStringLiteral("table « %1 » inconnue").arg(g.parent));
        // The name takes the spelling of the description: a guard written "Client" for table
        // "client" now holds "client".
        g.parent = parent->name;
        if (g.parentColumn.isEmpty()) {
            if (parent->keyColumns().size() != 1)
                fail(pg.line, QStringLiteral("« %1 » n'a pas de clé d'une seule colonne : nommer la colonne").arg(parent->name));
            // A guard without a column stands for the parent's key, which is clear only when that
            // key has one column.
            g.parentColumn = parent->keyColumns().first();
        } else {
            const Column* c = parent->column(g.parentColumn);
            if (!c) fail(pg.line, QStringLiteral("colonne inconnue « %1.%2 »").arg(parent->name, g.parentColumn));
            g.parentColumn = c->name;
        }
    }
    // A use through a list: the list names its parent by a reference of its
    // own, and the using column is guarded (its owner is what the saves hold).
    for (const PendingGuard& pt : throughs) {
        // For "through (choix) liste.code client '...'" in a table whose choix is guarded by
        // fiche, list is liste, listColumn is code, listParentColumn is the column of liste that
        // refers to client, and owner is fiche.
        Table& t = *const_cast<Table*>(schema.table(pt.table));
        ListReference& l = t.listReferences[pt.index];
        const Table* list = schema.table(l.list);
        if (!list) fail(pt.line, QStringLiteral("table « %1 » inconnue").arg(l.list));
        const Column* c = list->column(l.listColumn);
        if (!c) fail(pt.line, QStringLiteral("colonne inconnue « %1.%2 »").arg(list->name, l.listColumn));
        l.list = list->name;
        l.listColumn = c->name;
        // The loops do not stop at a match: if the list refers to the parent several times the
        // last one stands, and a foreign key takes the place of a guarded reference.
        for (const GuardedReference& g : list->guardedReferences)
            if (g.parent.compare(l.parent, Qt::CaseInsensitive) == 0) l.listParentColumn = g.column;
        for (const ForeignKey& f : list->foreignKeys)
            if (f.parent.compare(l.parent, Qt::CaseInsensitive) == 0) l.listParentColumn = f.column;
        const Table* parent = schema.table(l.parent);
        if (!parent || l.listParentColumn.isEmpty())
            fail(pt.line, QStringLiteral("« %1 » ne désigne pas « %2 »").arg(list->name, l.parent));
        l.parent = parent->name;
        for (const GuardedReference& g : t.guardedReferences)
            if (g.column == l.column) {
                // parentColumn may have been empty until the loop over guards filled it, so that
                // loop must run before this one.
                l.owner = g.parent;
                l.ownerColumn = g.parentColumn;
            }
        if (l.owner.isEmpty())
            fail(pt.line, QStringLiteral("« %1.%2 » doit être une référence « guarded » : ses utilisateurs la tiennent").arg(t.name, l.column));
    }
    return schema;
}

const Schema& ProjectSchema() {
    // Parsed once, on the first call. If reading or parsing raises, the static stays uninitialised
    // and the next call tries again. Once built, the schema does not change, so pointers to its
    // tables and columns can be kept.
    static const Schema schema = [] {
        QFile f(QStringLiteral(":/data/schema.def"));
        if (!f.open(QIODevice::ReadOnly))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, QStringLiteral("Description du schéma introuvable dans le programme"));
        return Parse(QString::fromUtf8(f.readAll()));
    }();
    return schema;
}

// An unknown table, an unknown column and a type without a length in characters all give 0, so a 0
// does not prove that the column exists.
int ColumnLength(const QString& table, const QString& column) {
    const Table* t = ProjectSchema().table(table);
    const Column* c = t ? t->column(column) : nullptr;
    return c ? c->maxChars() : 0;
}

}  // namespace KorvaneData::schema
