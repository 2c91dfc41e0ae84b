/*
 * Checks the values bound to INSERT, REPLACE and UPDATE statements against the domains declared
 * for their columns, and throws ValueRefused with a French message when one does not fit.
 * CheckWrite parses the statement into a cached Shape that ties lone "?" marks to columns, runs
 * CheckValue on each and returns the parameters to bind. When an UPDATE writes one date of an
 * ordered pair, StoredPairOf builds the SELECT that fetches the other, and StoredPairCheck::Check
 * compares the two. The Typed functions apply the same kind of tests to text before any statement
 * exists. A per-thread counter held by StoredAsFound suspends the statement checks.
 */
#include "data/Domains.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/KvError.h"
#include "data/SqlTokens.h"

#include <QDate>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace KorvaneData {

using schema::Column;
using schema::Domain;

// The base class is initialised first, so RefusalText reads the three strings before the members
// move them away.
ValueRefused::ValueRefused(QString field, QString accepts, QString value)
    : Refusal(KorvaneFunctions::Err::InvalidCall, RefusalText(field, accepts, value)),
      m_field(std::move(field)), m_accepts(std::move(accepts)), m_value(std::move(value)) {}

ValueRefused::ValueRefused(QString field, QString accepts, QString value, QString description)
    : Refusal(KorvaneFunctions::Err::InvalidCall, std::move(description)),
      m_field(std::move(field)), m_accepts(std::move(accepts)), m_value(std::move(value)) {}

QString RefusalText(const QString& field, const QString& accepts, const QString& value) {
    const QString sentence = QStringLiteral("« %1 » accepte %2.").arg(field, accepts);
    if (value.isEmpty()) return QStringLiteral("Valeur manquante : ") + sentence;
    // A shortened value is 37 characters plus three dots, so 40 at most.
    const QString shown = value.size() > 40 ? value.left(37) + QStringLiteral("...") : value;
    return QStringLiteral("La valeur « %1 » est refusée : ").arg(shown) + sentence;
}

namespace {

// A bound as the French clerk reads it: "99 999,99", "-250", "100".
QString frenchNumber(double x) {
    // Six decimals are written, so a point is present and stripping zeros stops there: 100 gives
    // "100.000000", then "100.", then "100", keeping its own zeros.
    QString s = QString::number(std::fabs(x), 'f', 6);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? s : s.left(dot);
    const QString decimals = dot < 0 ? QString() : s.mid(dot + 1);
    // Goes from right to left, so an inserted separator does not shift the positions still to
    // come: 2147483647 is cut at 7, 4 and 1, giving 2 147 483 647.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QChar(KorvaneFunctions::ThousandsSeparator));
    return (x < 0 ? QStringLiteral("-") : QString()) + whole + (decimals.isEmpty() ? QString() : QLatin1Char(',') + decimals);
}

bool numeric(const Domain& d) { return d.kind == Domain::Kind::Whole || d.kind == Domain::Kind::Number; }
bool textual(const Domain& d) { return d.kind == Domain::Kind::Line || d.kind == Domain::Kind::Name || d.kind == Domain::Kind::Cell; }

// What the column holds on every engine (MariaDB's strict limits, and a
// double's exact whole numbers for bigint).
double columnLimit(const Column& c, bool upper) {
    switch (c.type) {
    case schema::ColType::Int: return upper ? 2147483647.0 : -2147483648.0;
    case schema::ColType::SmallInt: return upper ? 32767.0 : -32768.0;
    case schema::ColType::TinyInt: return upper ? 127.0 : -128.0;
    case schema::ColType::BigInt: return upper ? 9007199254740991.0 : -9007199254740991.0;
    case schema::ColType::Decimal: {
        // The largest value the digits can write: length 7 and scale 2 give 100000 - 0.01 =
        // 99999.99.
        const double top = std::pow(10.0, c.length - c.scale) - std::pow(10.0, -c.scale);
        return upper ? top : -top;
    }
    case schema::ColType::Float: return upper ? 1e7 : -1e7;
    default: return upper ? 1e15 : -1e15;
    }
}

// The number a value stands for: numbers as they are, texts read with a
// decimal comma or point; nullopt for what is no finite number.
std::optional<double> numberOf(const QVariant& v) {
    // Text goes through ReadNumber rather than QVariant's own conversion, which does not know the
    // decimal comma.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) return KorvaneFunctions::ReadNumber(v.toString());
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// The number as the engine would store it in a decimal column: rounded to its scale.
double stored(const Column& c, double x) {
    // With scale 2, 12.346 becomes 1234.6, rounds to 1235 and is kept as 12.35. Other column types
    // pass through unchanged.
    if (c.type == schema::ColType::Decimal) {
        const double f = std::pow(10.0, c.scale);
        return std::round(x * f) / f;
    }
    return x;
}

// Whether a number has no fraction; a double's last bit of noise from a
// computation is none.
bool whole(double x) { return std::fabs(x - std::round(x)) <= 1e-9 * std::max(1.0, std::fabs(x)); }

// Takes digits only: yyyyMMdd, and with withTime also yyyyMMddHH or yyyyMMddHHmm. QDate refuses
// days the calendar lacks, such as 20230229. An empty text fails on its length.
bool dateExists(const QString& t, bool withTime) {
    for (const QChar ch : t)
        if (!ch.isDigit()) return false;
    if (withTime ? (t.size() != 8 && t.size() != 10 && t.size() != 12) : t.size() != 8) return false;
    const int y = t.left(4).toInt();
    if (y < FirstStoredYear || y > LastStoredYear) return false;
    if (!QDate(y, t.mid(4, 2).toInt(), t.mid(6, 2).toInt()).isValid()) return false;
    if (t.size() >= 10 && t.mid(8, 2).toInt() > 23) return false;
    if (t.size() == 12 && t.mid(10, 2).toInt() > 59) return false;
    return true;
}

// Brings dates and texts to the digit form that dateExists reads and that the pair checks compare.
// A QDate gives eight digits even when withTime is set, which dateExists accepts as a date without
// a time.
QString dateText(const QVariant& v, bool withTime) {
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyyMMdd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(withTime ? QStringLiteral("yyyyMMddHHmm") : QStringLiteral("yyyyMMdd"));
    return v.toString().trimmed();
}

// A date is shown as the clerk typed it, not in its stored form.
QString shownDate(const QString& t) {
    for (const QChar ch : t)
        if (!ch.isDigit()) return t;
    // Digits of a length that is no date form are returned untouched, so the refusal shows what
    // was entered; 202403151430 becomes 15/03/2024 14:30.
    if (t.size() < 8) return t;
    QString shown = QStringLiteral("%1/%2/%3").arg(t.mid(6, 2), t.mid(4, 2), t.left(4));
    if (t.size() == 10) shown += QStringLiteral(" %1:00").arg(t.mid(8, 2));
    else if (t.size() == 12) shown += QStringLiteral(" %1:%2").arg(t.mid(8, 2), t.mid(10, 2));
    else if (t.size() != 8) return t;
    return shown;
}

QString shownValue(const Column& c, const QVariant& v) {
    if (v.typeId() == QMetaType::Double) return frenchNumber(v.toDouble());
    if (c.domain.kind == Domain::Kind::Date || c.domain.kind == Domain::Kind::DateTime)
        return shownDate(dateText(v, c.domain.kind == Domain::Kind::DateTime));
    QString t = v.toString();
    // A control character is shown by what it stands for, not as itself.
    t.replace(QLatin1Char('\n'), QStringLiteral("↵")).replace(QLatin1Char('\r'), QStringLiteral("↵")).replace(QLatin1Char('\t'), QStringLiteral("⇥"));
    return t;
}

// Being noreturn matters to the callers: they go on to dereference an optional or a pointer right
// after the test that leads here. A column without a label is named by its column name.
[[noreturn]] void refuse(const Column& c, const QVariant& v) {
    throw ValueRefused(c.domain.label.isEmpty() ? c.name : c.domain.label, Accepts(c), shownValue(c, v));
}

bool control(QChar ch) { return ch.unicode() < 0x20 || (ch.unicode() >= 0x7F && ch.unicode() < 0xA0) || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator; }

bool oneLine(const QString& t) {
    for (const QChar ch : t)
        if (control(ch)) return false;
    return true;
}

// True for an empty text as well, so callers that treat empty differently must test for it first,
// as CheckValue does.
bool blanksOnly(const QString& t) {
    for (const QChar ch : t)
        if (!ch.isSpace()) return false;
    return true;
}

// ---------------------------------------------------------------- statements

using sql::Token;

// Which bound value goes to which column of which table.
struct Shape {
    // Stays null when the statement is neither an insert nor an update, or its table is not in the
    // schema; callers then check nothing.
    const schema::Table* table = nullptr;
    // These pointers lead into the project schema and are kept in a static cache, so the schema's
    // tables and columns must neither move nor be freed while the cache is in use.
    QList<QPair<const Column*, int>> values;  // column, parameter
    // An UPDATE's table as it names it (with its alias), and what follows
    // its WHERE (the rows it changes) with the first parameter there.
    QString updated, where;
    int whereParam = 0;
};

bool isWord(const Token& t, const char* w) { return sql::Is(t, w); }

Shape shapeOf(const QString& sql) {
    Shape s;
    const QList<Token> ts = sql::Tokens(sql);
    if (ts.isEmpty()) return s;
    // Marks are numbered in text order over the whole statement, including those inside
    // expressions or the WHERE, so that a number here is also the index in the bound parameter
    // list.
    QList<int> markAt(ts.size(), -1);
    int marks = 0;
    for (qsizetype i = 0; i < ts.size(); ++i)
        if (ts[i].kind == Token::Mark) markAt[i] = marks++;
    const bool insert = isWord(ts[0], "insert") || isWord(ts[0], "replace");
    const bool update = isWord(ts[0], "update");
    if (!insert && !update) return s;
    qsizetype i = 1;
    if (insert) {
        while (i < ts.size() && !isWord(ts[i], "into")) ++i;
        ++i;
    }
    if (i >= ts.size() || ts[i].kind != Token::Word) return s;
    s.table = schema::ProjectSchema().table(ts[i].text.toString());
    if (!s.table) return s;
    ++i;
    if (insert) {
        QList<const Column*> cols;
        if (i < ts.size() && ts[i].kind == Token::Open) {
            // A name the table does not have still adds a null entry. Dropping it would shift the
            // columns after it against their values.
            for (++i; i < ts.size() && ts[i].kind != Token::Close; ++i)
                if (ts[i].kind == Token::Word) cols << s.table->column(ts[i].text.toString());
            ++i;
        } else {
            for (const Column& c : s.table->columns) cols << &c;
        }
        // An INSERT fed by something other than VALUES keeps its table but has no values to check.
        if (i >= ts.size() || !isWord(ts[i], "values")) return s;
        // Each row's values: an element that is one "?" goes to its column.
        for (++i; i < ts.size() && ts[i].kind == Token::Open;) {
            int depth = 0, column = 0;
            // start is the first token of the current element. The row's own parenthesis brings
            // depth to 1, so a comma inside a function call, at depth 2, does not end an element.
            qsizetype start = i + 1;
            for (; i < ts.size(); ++i) {
                if (ts[i].kind == Token::Open) ++depth;
                if (ts[i].kind == Token::Close) --depth;
                const bool endOfElement = (ts[i].kind == Token::Comma && depth == 1) || (ts[i].kind == Token::Close && depth == 0);
                if (endOfElement) {
                    // Only an element of exactly one token that is a mark counts. In "(?,
                    // COALESCE(?, 1))" the first mark goes to column 0; the second is part of a
                    // longer element and is left unchecked, because the bound value is not what
                    // gets stored.
                    if (i == start + 1 && ts[start].kind == Token::Mark && column < cols.size() && cols[column])
                        s.values.append({cols[column], markAt[start]});
                    ++column;
                    start = i + 1;
                }
                if (ts[i].kind == Token::Close && depth == 0) break;
            }
            ++i;
            if (i < ts.size() && ts[i].kind == Token::Comma) ++i;
            else break;
        }
        return s;
    }
    const qsizetype tableAt = i - 1;
    while (i < ts.size() && !isWord(ts[i], "set")) ++i;
    if (i >= ts.size()) return s;
    // Works by pointer difference, so the token texts must be views into this very sql buffer;
    // tokens taken from a copy would give meaningless offsets.
    const auto offset = [&](qsizetype at) { return ts[at].text.data() - sql.data(); };
    // Runs from the table name up to SET, so an alias comes along: "UPDATE silo s SET" gives "silo
    // s". StoredPairOf needs it because the WHERE may use the alias.
    s.updated = sql.mid(offset(tableAt), offset(i) - offset(tableAt)).trimmed();
    // col = ?, ... up to WHERE: the assignments of one bound value.
    int depth = 0;
    for (++i; i < ts.size(); ++i) {
        if (ts[i].kind == Token::Open) ++depth;
        if (ts[i].kind == Token::Close) --depth;
        // Anything within parentheses is passed over, so a WHERE or a comma in a subquery is not
        // taken for the statement's own.
        if (depth != 0) continue;
        if (isWord(ts[i], "where")) {
            s.where = sql.mid(offset(i)).trimmed();
            while (s.where.endsWith(QLatin1Char(';'))) s.where.chop(1);
            s.whereParam = 0;
            // In "SET a = ?, b = ? WHERE id = ?" two marks come before the WHERE, so its
            // parameters start at index 2.
            for (qsizetype j = 0; j < i; ++j)
                if (ts[j].kind == Token::Mark) ++s.whereParam;
            break;
        }
        const bool startOfAssignment = ts[i].kind == Token::Word && i + 2 < ts.size() && ts[i + 1].kind == Token::Equals &&
                                       (ts[i - 1].kind == Token::Comma || isWord(ts[i - 1], "set"));
        if (!startOfAssignment || ts[i + 2].kind != Token::Mark) continue;
        // The mark must be the whole right-hand side: "a = ? + 1" stores a computed value, so
        // testing the bound one would say nothing about it.
        const bool alone = i + 3 >= ts.size() || ts[i + 3].kind == Token::Comma || isWord(ts[i + 3], "where");
        if (const Column* c = s.table->column(ts[i].text.toString()); c && alone) s.values.append({c, markAt[i + 2]});
    }
    return s;
}

// The shape depends on the statement text alone, so parameter values play no part in the key. It
// is returned by value because another thread may clear the hash once the lock is released.
Shape cachedShape(const QString& sql) {
    static QMutex mutex;
    static QHash<QString, Shape> shapes;
    QMutexLocker lock(&mutex);
    auto it = shapes.constFind(sql);
    if (it == shapes.constEnd()) {
        // Statements whose text carries a list of keys are many: the shapes are kept within bounds.
        if (shapes.size() >= 4096) shapes.clear();
        it = shapes.insert(sql, shapeOf(sql));
    }
    return *it;
}

// A count rather than a flag, so nested StoredAsFound objects work: checks resume when the
// outermost one is gone. Other threads keep checking meanwhile.
thread_local int storedAsFound = 0;

// A cheap look at the first word, seven characters being enough for "replace", which spares reads
// the cache lock and the parsing.
bool writes(const QString& sql) {
    qsizetype i = 0;
    while (i < sql.size() && sql[i].isSpace()) ++i;
    const QStringView head = QStringView(sql).mid(i, 7);
    return head.startsWith(QLatin1String("insert"), Qt::CaseInsensitive) ||
           head.startsWith(QLatin1String("update"), Qt::CaseInsensitive) ||
           head.startsWith(QLatin1String("replace"), Qt::CaseInsensitive);
}

}  // namespace

double DomainMin(const Column& c) {
    const double limit = columnLimit(c, false);
    if (!c.domain.hasMin) return limit;
    // On a text column the declared bound stands alone, since a numeric storage limit does not
    // apply there. On the others the narrower of the two wins.
    return c.isText() ? c.domain.min : std::max(c.domain.min, limit);
}

double DomainMax(const Column& c) {
    const double limit = columnLimit(c, true);
    if (!c.domain.hasMax) return limit;
    return c.isText() ? c.domain.max : std::min(c.domain.max, limit);
}

// Uses the same DomainMin and DomainMax as CheckValue, so the range in the message is the one
// enforced. Kinds without a rule give an empty text.
QString Accepts(const Column& c) {
    const Domain& d = c.domain;
    QString what;
    switch (d.kind) {
    case Domain::Kind::Whole:
        what = QStringLiteral("un nombre entier de %1 à %2").arg(frenchNumber(DomainMin(c)), frenchNumber(DomainMax(c)));
        break;
    case Domain::Kind::Number:
        what = QStringLiteral("un nombre de %1 à %2").arg(frenchNumber(DomainMin(c)), frenchNumber(DomainMax(c)));
        break;
    case Domain::Kind::Date:
        what = QStringLiteral("une date qui existe, du 01/01/%1 au 31/12/%2").arg(FirstStoredYear).arg(LastStoredYear);
        break;
    case Domain::Kind::DateTime:
        what = QStringLiteral("une date et une heure qui existent, du 01/01/%1 au 31/12/%2").arg(FirstStoredYear).arg(LastStoredYear);
        break;
    case Domain::Kind::Line: what = QStringLiteral("un texte d'une seule ligne, sans tabulation"); break;
    case Domain::Kind::Name: what = QStringLiteral("un nom d'une seule ligne, sans tabulation, qui ne soit pas fait que d'espaces"); break;
    case Domain::Kind::Cell:
        what = QStringLiteral("un nom de cellule d'une seule ligne, ou un numéro de cellule entier à partir de 1");
        break;
    default: return QString();
    }
    if (d.allowEmpty) what += QStringLiteral(", ou rien");
    return what;
}

void CheckValue(const Column& c, const QVariant& v) {
    const Domain& d = c.domain;
    // Null passes whatever the domain; whether a column may be null is not decided here.
    if (v.isNull() || d.kind == Domain::Kind::Undeclared || d.kind == Domain::Kind::None) return;
    // For numbers and dates a text of blanks counts as nothing, but for textual kinds only a truly
    // empty one does, so blanks still reach the tests below.
    if (d.allowEmpty && v.typeId() == QMetaType::QString && (textual(d) ? v.toString().isEmpty() : v.toString().trimmed().isEmpty()))
        return;
    if (numeric(d)) {
        const std::optional<double> x = numberOf(v);
        if (!x) refuse(c, v);
        // A fraction given as text was typed: refused, never rounded to another number. One the
        // program computed is rounded as the engines store it.
        const bool wholeKept = d.kind == Domain::Kind::Whole || c.isInteger();
        const bool typed = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
        if (wholeKept && typed && !whole(*x)) refuse(c, v);
        const double kept = wholeKept ? std::round(*x) : stored(c, *x);
        // The range is tested on the rounded value: a computed 32767.4 for a SmallInt becomes
        // 32767 and passes, while 32767.6 becomes 32768 and is refused.
        if (kept < DomainMin(c) || kept > DomainMax(c)) refuse(c, v);
        return;
    }
    if (textual(d)) {
        const QString t = v.toString();
        if (!oneLine(t)) refuse(c, v);
        if (d.kind == Domain::Kind::Name && !t.isEmpty() && blanksOnly(t)) refuse(c, v);
        if (d.kind == Domain::Kind::Cell) {
            if (t.isEmpty()) return;
            if (blanksOnly(t) || t != t.trimmed()) refuse(c, v);
            // A cell written as a number is one of the silo's cells: 1 and up.
            if (const std::optional<double> x = numberOf(v); x && (!whole(*x) || *x < 1)) refuse(c, v);
            // Catches names with a leading minus that do not read as numbers; negative numbers
            // already failed the test above.
            if (t.startsWith(QLatin1Char('-'))) refuse(c, v);
        }
        return;
    }
    // A Date column accepts eight digits only, though a QDateTime value passes because dateText
    // drops its time.
    if (!dateExists(dateText(v, d.kind == Domain::Kind::DateTime), d.kind == Domain::Kind::DateTime)) refuse(c, v);
}

StoredAsFound::StoredAsFound() { ++storedAsFound; }
// The counter is per thread, so the object must be destroyed on the thread that created it.
StoredAsFound::~StoredAsFound() { --storedAsFound; }

// Gives the one spelling used for numbers in text columns: "1 234,567" becomes "1234,57" and
// "5,00" becomes "5". Text that is no number comes back as it was, and blanks become empty.
QString StoredNumberText(const Column& c, const QVariant& v) {
    if (v.isNull() || !numeric(c.domain) || !c.isText()) return v.toString();
    if (v.toString().trimmed().isEmpty()) return QString();
    const std::optional<double> x = numberOf(v);
    if (!x) return v.toString();
    // A price has cents: what is beyond them is not kept.
    const double kept = std::round(stored(c, *x) * 100) / 100;
    if (whole(kept)) return QString::number(qint64(std::round(kept)));  // "-0" is 0 again
    QString t = QString::number(kept, 'f', 2);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

// The caller must bind the returned list, not the one it passed in, since numbers kept in text
// columns may have been rewritten. It throws at the first value refused.
QVariantList CheckWrite(const QString& sql, const QVariantList& params) {
    if (params.isEmpty() || storedAsFound > 0 || !writes(sql)) return params;
    const Shape s = cachedShape(sql);
    if (!s.table) return params;
    QVariantList written = params;
    for (const auto& [column, param] : s.values) {
        if (param < 0 || param >= params.size()) continue;
        CheckValue(*column, params[param]);
        // A number kept as text is kept in one form, whatever was typed ("+5", "1 000", "1e3").
        if (column->isText() && numeric(column->domain) && !params[param].isNull()) {
            const QString canonical = StoredNumberText(*column, params[param]);
            if (canonical != params[param].toString()) written[param] = canonical;
        }
    }
    // A declared pair written by the same statement (its one row).
    for (const schema::OrderedPair& pair : s.table->ordered) {
        QString first, second;
        const Column* secondColumn = nullptr;
        for (const auto& [column, param] : s.values) {
            if (param < 0 || param >= params.size() || params[param].isNull()) continue;
            // Eight digits in yyyyMMdd order compare as text just as the dates do; cutting there
            // ignores the time of day.
            if (column->name == pair.first) first = dateText(params[param], false).left(8);
            if (column->name == pair.second) {
                second = dateText(params[param], false).left(8);
                secondColumn = column;
            }
        }
        // Equal days are accepted, and a pair with a null or empty side is not compared.
        if (first.isEmpty() || second.isEmpty() || second >= first) continue;
        const Column* firstColumn = s.table->column(pair.first);
        throw ValueRefused(secondColumn->domain.label,
                           QStringLiteral("une date qui n'est pas avant « %1 »").arg(firstColumn->domain.label),
                           QStringLiteral("%1/%2/%3").arg(second.mid(6, 2), second.mid(4, 2), second.left(4)));
    }
    return written;
}

std::optional<StoredPairCheck> StoredPairOf(const QString& sql, const QVariantList& params) {
    if (params.isEmpty() || storedAsFound > 0 || !writes(sql)) return std::nullopt;
    const Shape s = cachedShape(sql);
    // An INSERT leaves updated empty: it has no stored row to compare with.
    if (!s.table || s.updated.isEmpty()) return std::nullopt;
    for (const schema::OrderedPair& pair : s.table->ordered) {
        const Column* written = nullptr;
        QString value;
        int both = 0;
        for (const auto& [column, param] : s.values) {
            if (column->name != pair.first && column->name != pair.second) continue;
            // Counted before the null test, so a statement that sets both columns, one of them to
            // null, gives 2 and asks for no stored value.
            ++both;
            if (param < 0 || param >= params.size() || params[param].isNull()) continue;
            written = column;
            value = dateText(params[param], false).left(8);
        }
        // Both written: CheckWrite compares them. None, or an empty date: nothing to compare.
        if (both != 1 || !written || value.isEmpty()) continue;
        StoredPairCheck check;
        check.writesEnd = written->name == pair.second;
        check.value = value;
        check.written = written;
        check.other = s.table->column(check.writesEnd ? pair.first : pair.second);
        // "UPDATE silo s SET fin = ? WHERE id = ?" with the pair debut, fin gives "SELECT debut
        // FROM silo s WHERE id = ?", bound to the parameters from index 1 on. It reads the very
        // rows the UPDATE would change.
        check.select = QStringLiteral("SELECT %1 FROM %2 %3").arg(check.other->name, s.updated, s.where).trimmed();
        check.params = s.where.isEmpty() ? QVariantList() : params.mid(s.whereParam);
        // The first pair with exactly one usable date is returned; later pairs of the table are
        // not looked at.
        return check;
    }
    return std::nullopt;
}

// Takes one value found by the SELECT and puts it on the side the statement does not write. A null
// or empty stored date leaves the pair open and passes.
void StoredPairCheck::Check(const QVariant& stored) const {
    const QString o = dateText(stored, false).left(8);
    if (stored.isNull() || o.isEmpty()) return;
    const QString start = writesEnd ? o : value, end = writesEnd ? value : o;
    if (end >= start) return;
    // The written date is shown, whichever end it is, because the stored one is not what the
    // statement brings.
    const QString shown = QStringLiteral("%1/%2/%3").arg(value.mid(6, 2), value.mid(4, 2), value.left(4));
    throw ValueRefused(written->domain.label,
                       (writesEnd ? QStringLiteral("une date qui n'est pas avant « %1 »") : QStringLiteral("une date qui n'est pas après « %1 »"))
                           .arg(other->domain.label),
                       shown);
}

std::optional<double> NumberText(const QString& text) {
    // The typed number's grammar, but for an exponent: a file writes its figures out.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return std::nullopt;
    return KorvaneFunctions::ReadNumber(text);
}

QString FrenchNumber(double x) { return frenchNumber(x); }

double TypedNumber(const QString& table, const QString& column, const QString& text) {
    const schema::Table* t = schema::ProjectSchema().table(table);
    const Column* c = t ? t->column(column) : nullptr;
    // What follows dereferences c, so it relies on Raise not returning.
    if (!c || !numeric(c->domain))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("%1.%2 : pas de domaine numérique").arg(table, column));
    const std::optional<double> x = NumberText(text);
    if (!x) refuse(*c, text);
    // The text as typed: a fraction where a whole number is kept is refused, shown as typed.
    CheckValue(*c, text.trimmed());
    // The number is returned as read, not rounded to the column's scale: "12,346" for a scale of 2
    // is checked as 12.35 but returned as 12.346.
    return *x;
}

qint64 TypedWhole(const QString& table, const QString& column, const QString& text) {
    // Read as the text it is: a fraction was refused.
    return qint64(std::round(TypedNumber(table, column, text)));
}

// Returns the refusal's message instead of throwing it, and nullopt when the text is accepted.
// Only ValueRefused is caught, so the error for an unknown column still reaches the caller.
std::optional<QString> TypedRefusal(const QString& table, const QString& column, const QString& text) {
    const schema::Table* t = schema::ProjectSchema().table(table);
    const Column* c = t ? t->column(column) : nullptr;
    if (!c) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("%1.%2 : pas de colonne").arg(table, column));
    try {
        if (numeric(c->domain) && !numberOf(text)) refuse(*c, text);
        // Numbers are checked without surrounding blanks, but other texts go in untouched, since
        // blanks matter to names and cells.
        CheckValue(*c, numeric(c->domain) ? text.trimmed() : text);
        // What the statement would refuse as it is sent: too long for the column, a character the site cannot store.
        const QString label = c->domain.label.isEmpty() ? c->name : c->domain.label;
        if (c->isText() && c->maxChars() > 0 && text.size() > c->maxChars())
            throw ValueRefused(label, QStringLiteral("un texte d'au plus %1 caractères").arg(c->maxChars()), text);
        if (c->isText() && KorvaneFunctions::Codec::FirstOutsideAnsi(text))
            throw ValueRefused(label, QStringLiteral("les caractères de l'alphabet latin"), text);
    } catch (const ValueRefused& r) {
        return r.description();
    }
    return std::nullopt;
}

qint32 TypedRecordNumber(const QString& label, const QString& text) {
    const QString accepts = QStringLiteral("un numéro entier de 1 à %1").arg(frenchNumber(2147483647.0));
    const std::optional<double> x = numberOf(text);
    // No column is consulted here, so the range is that of the returned type; testing it first
    // keeps the cast to qint32 from overflowing.
    if (!x || !whole(*x) || *x < 1 || *x > 2147483647.0) throw ValueRefused(label, accepts, text.trimmed());
    return qint32(std::round(*x));
}

}  // namespace KorvaneData
