#include "data/LockCheck.h"

#include "data/SqlRunner.h"
#include "data/SqlTokens.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "base/ErrorHandler.h"

#include <QHash>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <utility>
#include <algorithm>

namespace KorvaneData::lockcheck {

namespace {

// ---------------------------------------------------------------- what the checker knows

// A value derived from other rows, and the owner whose lock keeps it right.
struct Derived {
    const char* table;
    const char* column;  // nullptr: the whole row
    const char* owner;
    const char* sources;  // the tables it is computed from, space-separated
};
constexpr Derived DerivedValues[] = {
    {"contrat_client", "quantiterestante", "contrat_client", "contrat_op"},
    {"echange_client", "quantiterestante", "echange_client", "echange_op"},
    {"boni_client", "quantiterestante", "boni_client", "boni_op"},
    {"mp", "quantitemp", "mp", "stock_op stock_cumul stock_cumul_cellule"},
    {"stock_depot", "quantitemp", "mp", "stock_op stock_cumul stock_cumul_cellule stock_depot"},
    {"stock_cumul", nullptr, "mp", "stock_op stock_cumul"},
    {"stock_cumul_cellule", nullptr, "mp", "stock_op stock_cumul_cellule"},
    {"commande", "statutcommande", "commande", "commande_produit"},
    // A line's status: the trips that carry it and its client's notes on them.
    {"commande_produit", "statutproduit", "commande_produit", "commande_planning planning bl"},
};

// Findings that are right as they are (HACKING.md says why, in the same words).
struct Exception {
    int rule;
    const char* first;   // rule 1: the later-ranked table taken first; 2, 3, 4: the table written; 5: the table read
    const char* second;  // rule 1: the table taken after it; 2, 3: the column; 4: the first column set; 5: the table written; a prefix (nullptr: any)
    const char* reason;
};
constexpr Exception Exceptions[] = {
    {4, "fab", "conforme",
     "every batch's conformity computed again, one row at a time: a run cut short leaves the batches it did not reach "
     "as they were, and the next run finishes them; one transaction would hold every batch for the whole run"},
    // An invoicing code the export asks for is stored as soon as it is typed (codefacture, codefacturecontrat, ...).
    {4, "formule", "codefacture",
     "a code the user types when asked is stored at once, on its own: a run cut short keeps the codes given; a "
     "transaction would hold the rows while the user types"},
    {4, "mp", "codefacture", "as for formule"},
    {4, "echange_compo", "codearticle", "as for formule"},
    {4, "commande", "statutcommande",
     "every order's status computed again, one order at a time under its own lock (CalcStatutCommandes): a run cut short "
     "leaves the orders it did not reach as they were, and the next run finishes them; one transaction would hold every order"},
    {4, "bl", "facture",
     "the note is marked after each invoicing program's file is written, so that the mark follows the files: no "
     "transaction holds a file"},
    {2, "mp_compo_version", "idcompo",
     "a version is copied from the raw material's lines, under its lock: the components it names are in use by them"},
    {2, "mp_val_version", "idval",
     "a version is copied from the raw material's lines, under its lock: the values it names are in use by them"},
    {2, "mp_compo", "idcompo",
     "a version applied is copied from its lines, under the raw material's lock: the components it names are in use by them"},
    {2, "mp_val", "idval",
     "a version applied is copied from its lines, under the raw material's lock: the values it names are in use by them"},
    {2, "commande_formule", "idformulecompo", "a formula's compositions are never deleted: a line naming one needs no lock"},
    {2, "fab_formule", "idformulecompo", "a formula's compositions are never deleted: a batch naming one needs no lock"},
    {2, "formule_compo", "idformule", "formulas are never deleted, only hidden: a composition naming one needs no lock"},
    {2, "commande_historique", nullptr, "the history tells of orders and lines, and outlives them"},
    {2, "planning_sms", nullptr, "the message log tells of trips and lines, and outlives them"},
    {2, "liste_element", "idliste", "the value lists are the seed's rows and the program never deletes one: an element naming one needs no lock"},
};

bool excepted(int rule, const QString& first, const QString& second) {
    for (const Exception& e : Exceptions)
        if (e.first && e.rule == rule && first == QLatin1String(e.first) && (!e.second || second.startsWith(QLatin1String(e.second))))
            return true;
    return false;
}

struct TableInfo {
    std::optional<int> rank;
    QString key;                      // its first key column
    QHash<QString, QString> guarded;  // column -> parent table
    QList<const Derived*> derived;
    QHash<QString, QString> states;   // state column -> what it gates
};

const QHash<QString, TableInfo>& tables() {
    static const QHash<QString, TableInfo> all = [] {
        QHash<QString, TableInfo> h;
        for (const schema::Table& t : schema::ProjectSchema().tables) {
            TableInfo& info = h[t.name.toLower()];
            info.rank = LockRank(t.name);
            info.key = t.keyColumns().value(0).toLower();
            for (const schema::GuardedReference& g : t.guardedReferences) info.guarded.insert(g.column.toLower(), g.parent.toLower());
            for (const schema::StateColumn& c : t.states) info.states.insert(c.column.toLower(), c.gates);
        }
        for (const Derived& d : DerivedValues) h[QString::fromLatin1(d.table)].derived << &d;
        return h;
    }();
    return all;
}

const TableInfo* info(const QString& table) {
    const auto& all = tables();
    const auto it = all.constFind(table);
    return it == all.constEnd() ? nullptr : &*it;
}

// ---------------------------------------------------------------- statements, cheaply

using sql::Token;
const auto is = sql::Is;

constexpr int NamesNothing = -2;

struct Parsed {
    enum Kind { None, Read, Lock, Insert, Update, Delete } kind = None;
    QString target;        // the table written
    QStringList locked;    // a locking read: its tables
    bool shared = false;   // ... read FOR SHARE (LOCK IN SHARE MODE)
    QSet<QString> read;    // every described table the statement reads
    QStringList columns;   // INSERT: its columns; UPDATE: the columns set
    QList<int> params;     // the parameter each column takes, -1 when not one "?", NamesNothing for a literal 0 or NULL
    QString whereColumn;   // UPDATE, DELETE: the first column of the WHERE clause
    QSet<QString> words;      // every word of the statement ("*" for a whole row)
    QSet<QString> whereWords; // UPDATE: the words of its WHERE clause
};

QString tableName(const Token& t) {
    const QString name = t.text.toString().toLower();
    return info(name) ? name : QString();
}

Parsed parse(const QString& sql) {
    Parsed p;
    const QList<Token> ts = sql::Tokens(sql);
    if (ts.isEmpty() || ts[0].kind != Token::Word) return p;
    // Every table read (FROM and JOIN, subqueries included), the first rows each "?" stands at.
    QList<int> markAt(ts.size(), -1);
    int marks = 0;
    for (qsizetype i = 0; i < ts.size(); ++i) {
        if (ts[i].kind == Token::Mark) markAt[i] = marks++;
        if ((is(ts[i], "from") || is(ts[i], "join")) && i + 1 < ts.size() && ts[i + 1].kind == Token::Word) {
            const QString t = tableName(ts[i + 1]);
            if (!t.isEmpty()) p.read.insert(t);
        }
    }
    bool inWhere = false;
    for (qsizetype i = 0; i < ts.size(); ++i) {
        const Token& t = ts[i];
        if (t.kind == Token::Word) p.words.insert(t.text.toString().toLower());
        // A whole row selected (SELECT *, t.*), not a comment's star.
        else if (t.text == QLatin1String("*") && i > 0 &&
                 (is(ts[i - 1], "select") || is(ts[i - 1], "distinct") || ts[i - 1].kind == Token::Comma ||
                  (ts[i - 1].kind == Token::Word && ts[i - 1].text.isEmpty())))
            p.words.insert(QStringLiteral("*"));
        if (t.depth == 0 && is(t, "where")) inWhere = true;
        else if (inWhere && t.kind == Token::Word) p.whereWords.insert(t.text.toString().toLower());
    }
    const Token& first = ts[0];
    if (is(first, "select") || is(first, "with")) {
        p.kind = Parsed::Read;
        // A locking read locks the tables of its own FROM clause.
        bool locking = false;
        for (qsizetype i = 0; i + 1 < ts.size(); ++i)
            if (ts[i].depth == 0 && ((is(ts[i], "for") && (is(ts[i + 1], "update") || is(ts[i + 1], "share") || is(ts[i + 1], "no") || is(ts[i + 1], "key"))) ||
                                     (is(ts[i], "lock") && is(ts[i + 1], "in"))))
                locking = true;
        if (!locking) return p;
        p.kind = Parsed::Lock;
        for (const Token& t : ts)
            if (t.depth == 0 && is(t, "share")) p.shared = true;
        bool inFrom = false;
        for (qsizetype i = 0; i + 1 < ts.size(); ++i) {
            if (ts[i].depth != 0) continue;
            if (is(ts[i], "from")) inFrom = true;
            if (is(ts[i], "where") || is(ts[i], "group") || is(ts[i], "order") || is(ts[i], "for") || is(ts[i], "limit")) inFrom = false;
            if (inFrom && (is(ts[i], "from") || is(ts[i], "join") || ts[i].kind == Token::Comma) && ts[i + 1].kind == Token::Word) {
                const QString t = tableName(ts[i + 1]);
                if (!t.isEmpty()) p.locked << t;
            }
        }
        return p;
    }
    qsizetype i = 1;
    if (is(first, "insert") || is(first, "replace")) {
        while (i < ts.size() && !is(ts[i], "into")) ++i;
        if (++i >= ts.size()) return p;
        p.kind = Parsed::Insert;
        p.target = ts[i].text.toString().toLower();
        ++i;
        if (i < ts.size() && ts[i].kind == Token::Open) {
            for (++i; i < ts.size() && ts[i].kind != Token::Close; ++i)
                if (ts[i].kind == Token::Word) p.columns << ts[i].text.toString().toLower();
            ++i;
        } else if (const schema::Table* t = schema::ProjectSchema().table(p.target)) {
            for (const schema::Column& c : t->columns) p.columns << c.name.toLower();
        }
        p.params = QList<int>(p.columns.size(), -1);
        // VALUES (?, ?, ...): the parameter of each column of one row. A
        // literal 0 or NULL names no parent; of several rows, only the
        // columns that every row leaves so are known.
        if (i + 1 < ts.size() && is(ts[i], "values") && ts[i + 1].kind == Token::Open) {
            QList<int> nothing(p.columns.size(), 0);  // rows naming no parent, by column
            int rows = 0;
            for (qsizetype k = i + 1; k < ts.size() && ts[k].kind == Token::Open;) {
                const int depth = ts[k].depth + 1;
                int column = 0;
                qsizetype start = k + 1, j = k + 1;
                const auto field = [&] {
                    if (j != start + 1 || column >= p.params.size()) return;
                    if (ts[start].kind == Token::Mark && rows == 0) p.params[column] = markAt[start];
                    else if (ts[start].text == QLatin1String("0") || is(ts[start], "null")) ++nothing[column];
                };
                for (; j < ts.size() && !(ts[j].kind == Token::Close && ts[j].depth == depth - 1); ++j)
                    if (ts[j].kind == Token::Comma && ts[j].depth == depth) {
                        field();
                        ++column;
                        start = j + 1;
                    }
                field();
                ++rows;
                if (j + 2 >= ts.size() || ts[j + 1].kind != Token::Comma) break;
                k = j + 2;
            }
            for (qsizetype c = 0; c < p.params.size(); ++c)
                if (nothing[c] == rows) p.params[c] = NamesNothing;
                else if (rows > 1) p.params[c] = -1;
        }
        return p;
    }
    for (qsizetype j = 0; j + 1 < ts.size(); ++j)
        if (ts[j].depth == 0 && is(ts[j], "where") && ts[j + 1].kind == Token::Word) {
            p.whereColumn = ts[j + 1].text.toString().toLower();
            break;
        }
    if (is(first, "update")) {
        if (ts.size() < 2) return p;
        p.kind = Parsed::Update;
        p.target = ts[1].text.toString().toLower();
        while (i < ts.size() && !(is(ts[i], "set") && ts[i].depth == 0)) ++i;
        // col = expr, ... up to WHERE
        for (++i; i + 1 < ts.size() && !(ts[i].depth == 0 && is(ts[i], "where"));) {
            if (ts[i].kind == Token::Word && ts[i + 1].kind == Token::Equals) {
                p.columns << ts[i].text.toString().toLower();
                const bool single = i + 2 < ts.size() && ts[i + 2].kind == Token::Mark &&
                                    (i + 3 >= ts.size() || ts[i + 3].kind == Token::Comma || is(ts[i + 3], "where"));
                // A literal 0 or NULL names no parent: a link taken off.
                const bool none = i + 2 < ts.size() && (ts[i + 2].text == QLatin1String("0") || is(ts[i + 2], "null")) &&
                                  (i + 3 >= ts.size() || ts[i + 3].kind == Token::Comma || is(ts[i + 3], "where"));
                p.params << (single ? markAt[i + 2] : none ? NamesNothing : -1);
                i += 2;
            }
            // on to the next assignment
            while (i < ts.size() && !(ts[i].depth == 0 && (ts[i].kind == Token::Comma || is(ts[i], "where")))) ++i;
            if (i < ts.size() && ts[i].kind == Token::Comma) ++i;
        }
        return p;
    }
    if (is(first, "delete")) {
        while (i < ts.size() && !is(ts[i], "from")) ++i;
        if (++i >= ts.size()) return p;
        p.kind = Parsed::Delete;
        p.target = ts[i].text.toString().toLower();
    }
    return p;
}

// A reference that names no parent: NULL, 0, an empty text.
bool namesNothing(const QVariant& v) {
    if (v.isNull()) return true;
    if (v.typeId() == QMetaType::QString) return v.toString().trimmed().isEmpty() || v.toString().trimmed() == QLatin1String("0");
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d == 0;
}

// ---------------------------------------------------------------- state

constexpr int KeptStatements = 60;

// A transaction, or the statements of an action outside one.
struct Work {
    int count = 0;
    QStringList statements;  // the last KeptStatements
    int dropped = 0;
    int maxRank = -1;
    QString maxTable;
    QSet<int> ranks;               // taken
    QHash<QString, int> taken;     // table locked or written -> first statement
    QHash<QString, int> firstRead;  // table -> first statement reading it
    QHash<QString, int> lastRead;
    QHash<QString, int> unlocked;  // table read with no lock on its owner, not read again under it -> statement
    QSet<QString> statesRead;      // "table.column": a state read under the row's lock
    int commits = 0;               // of the action: transactions that wrote, and writes outside one
    bool wrote = false;            // the transaction wrote a ranked table, not all of it excepted
    qint64 action = 0;             // the user action it belongs to (KorvaneFunctions::CurrentAction)
    QSet<int> reported;  // rules

    void add(const QString& text) {
        statements << text;
        if (statements.size() > KeptStatements) {
            statements.removeFirst();
            ++dropped;
        }
        ++count;
    }
};

struct Connection {
    bool inTransaction = false;
    Work tx;
    Work action;
    QHash<qint64, int> commits;  // user action -> its commits that wrote (the outermost action's and those inside it)
};

struct Checker {
    Reporter report;
    // Rule 5, and rule 4's count of transactions: left out only with
    // QV_LOCKCHECK=basic, to see what they cost or tell their findings apart.
    bool strict = true;
    QHash<QString, Connection> connections;
    bool paused = false;
    const char* caller = nullptr;
    // The caller says where each piece of work starts (NewAction): outside any
    // trap, what runs until the next one is one action too.
    bool marked = false;
};

Checker& checker() {
    static Checker c;
    return c;
}

// The checkout's folder, from this file's own path.
const QByteArray& root() {
    static const QByteArray r = [] {
        const QByteArray self(__FILE__);
        const qsizetype at = self.lastIndexOf("src/data/LockCheck.cpp");
        return at < 0 ? QByteArray() : self.left(at);
    }();
    return r;
}

bool setupCaller(const char* file) {
    if (!file) return false;
    const QByteArray& r = root();
    if (std::strncmp(file, r.constData(), size_t(r.size())) != 0) return false;
    const char* rest = file + r.size();
    return std::strncmp(rest, "tests/", 6) == 0 || std::strncmp(rest, "bench/", 6) == 0;
}

// Once a rule per transaction (per action): the first break shows the save.
void violation(Work& w, int rule, const QString& what) {
    if (w.reported.contains(rule)) return;
    w.reported.insert(rule);
    Violation v{rule, what, w.statements};
    if (w.dropped) v.statements.prepend(QStringLiteral("(%1 earlier statements)").arg(w.dropped));
    ++Found;
    if (checker().report) checker().report(v);
    else std::fprintf(stderr, "%s", qPrintable(Describe(v)));
}

// A deletion or merge locks its row, then removes or repoints the rows that
// name it by its key, whatever their rank: it learns which they are only
// under its lock.
bool movesUsesOf(const Work& w, const QString& whereColumn) {
    if (whereColumn.isEmpty()) return false;
    const TableInfo* top = info(w.maxTable);
    return top && top->key == whereColumn;
}

void checkOrder(Work& w, const QString& table, const char* how, const QString& whereColumn = QString()) {
    const TableInfo* ti = info(table);
    if (!ti || !ti->rank) return;
    const int rank = *ti->rank;
    // Rows of an owner already held (its children written under it) take no new step in the order.
    if (rank < w.maxRank && !w.ranks.contains(rank) && !movesUsesOf(w, whereColumn) && !excepted(1, w.maxTable, table))
        violation(w, 1,
                  QStringLiteral("rule 1 (lock order): %1 %2 after %3, which comes later in the lock order (%4 after %5)")
                      .arg(table, QLatin1String(how), w.maxTable, LockOwner(table), LockOwner(w.maxTable)));
    w.ranks.insert(rank);
    if (rank > w.maxRank) {
        w.maxRank = rank;
        w.maxTable = table;
    }
}

void take(Work& w, const QString& table, int at) {
    if (!w.taken.contains(table)) w.taken.insert(table, at);
}

void checkReferences(Work& w, const Parsed& p, const TableInfo& ti, const QVariantList& params, bool inTransaction) {
    if (ti.guarded.isEmpty()) return;
    for (qsizetype c = 0; c < p.columns.size(); ++c) {
        const auto g = ti.guarded.constFind(p.columns[c]);
        if (g == ti.guarded.constEnd()) continue;
        const int param = p.params.value(c, -1);
        if (param == NamesNothing) continue;
        if (param >= 0 && param < params.size() && namesNothing(params[param])) continue;
        // A raw material stands for its series, operations and receipts, a trip for its loads: the owner's lock holds them.
        if (inTransaction && (w.taken.contains(*g) || w.taken.contains(LockOwner(*g)))) continue;
        if (excepted(2, p.target, p.columns[c])) continue;
        violation(w, 2,
                  QStringLiteral("rule 2 (references): %1.%2 %3 without its parent %4 locked %5")
                      .arg(p.target, p.columns[c], QLatin1String(p.kind == Parsed::Insert ? "inserted" : "changed"), *g,
                           QLatin1String(inTransaction ? "earlier in the transaction" : "(outside a transaction)")));
    }
}

void checkDerived(Work& w, const Parsed& p, const TableInfo& ti, bool inTransaction) {
    for (const Derived* d : ti.derived) {
        if (d->column && !p.columns.contains(QLatin1String(d->column))) continue;
        const QString owner = QString::fromLatin1(d->owner);
        const QString what = d->column ? p.target + QLatin1Char('.') + QLatin1String(d->column) : p.target;
        if (excepted(3, p.target, d->column ? QString::fromLatin1(d->column) : QString())) continue;
        const int locked = inTransaction ? w.taken.value(owner, -1) : -1;
        if (inTransaction && locked < 0) {
            violation(w, 3,
                      QStringLiteral("rule 3 (derived values): %1 written without its owner %2 locked in the transaction").arg(what, owner));
            continue;
        }
        // What it was computed from, read before the owner was locked and
        // not read again since (the write's own reads are fresh).
        const int at = w.count - 1;
        const int since = inTransaction ? locked : at;
        bool stale = false, fresh = false;
        for (const QString& source : QString::fromLatin1(d->sources).split(QLatin1Char(' '))) {
            if (w.firstRead.value(source, at) < since) stale = true;
            if (w.lastRead.value(source, -1) >= since) fresh = true;
        }
        if (stale && !fresh)
            violation(w, 3, QStringLiteral("rule 3 (derived values): %1 written from %2 read %3")
                                .arg(what, QLatin1String(d->sources),
                                     QLatin1String(inTransaction ? "before its owner was locked, and not read again" : "outside a transaction")));
    }
}

bool counted(const QString& table) { return info(table) && info(table)->rank; }

// One action is one outermost trapping procedure, or one handler
// (base/ErrorHandler.h); a write outside any is counted in the piece of work
// NewAction started, or in none when nobody marks where work starts.
void followAction(Connection& c) {
    if (KorvaneFunctions::TrapDepth > 0 && c.action.action != KorvaneFunctions::CurrentAction) {
        c.action = Work();
        c.action.action = KorvaneFunctions::CurrentAction;
        // A new outermost action: the commits of those before it are done with.
        if (KorvaneFunctions::TrapDepth == 1) c.commits.clear();
    }
}

// A commit of the running action (a transaction that wrote, or a write
// outside one): a second one leaves the action half done when the program
// stops between them.
void countCommit(Connection& c, const QString& what) {
    if (KorvaneFunctions::TrapDepth <= 0) {
        // A procedure called outside any window's handler: what it commits
        // apart is as half done as a handler's.
        if (checker().marked && ++c.commits[0] > 1)
            violation(c.action, 4,
                      QStringLiteral("rule 4 (one commit per action): %1, after another commit of the same piece of work, outside any handler")
                          .arg(what));
        return;
    }
    followAction(c);
    if (++c.commits[KorvaneFunctions::CurrentAction] > 1)
        violation(c.action, 4,
                  QStringLiteral("rule 4 (one commit per action): %1, after another commit of the same action").arg(what));
}

// The tables of an owner (a raw material with its series and operations, a trip with its loads).
bool sameOwner(const QString& a, const QString& b) { return a == b || LockOwner(a) == LockOwner(b); }

// The last rank of the order: the reference rows saves use.
bool referenceRow(const QString& table) {
    static const int last = [] {
        int r = -1;
        for (const TableInfo& t : tables())
            if (t.rank) r = std::max(r, *t.rank);
        return r;
    }();
    const TableInfo* ti = info(table);
    return ti && ti->rank && *ti->rank == last;
}

// What a transaction reads of an owner's rows without that owner locked
// (a plain read, or a locking read's subqueries), unless read again since
// under the lock: what another workstation is changing at the same time.
void noteReads(Work& w, const QSet<QString>& read, const QStringList& locked, int at) {
    for (const QString& t : locked) w.unlocked.remove(t);  // read again, locked
    for (const QString& t : read) {
        if (locked.contains(t)) continue;
        // The owner's own row holds what decides (what an account has left, a
        // trip archived, a note invoiced); its children are held by its lock.
        const TableInfo* ti = info(t);
        if (!ti || !ti->rank || referenceRow(t) || LockOwner(t) != t) continue;
        if (w.taken.contains(t)) w.unlocked.remove(t);  // read again under the lock
        else if (!w.unlocked.contains(t)) w.unlocked.insert(t, at);
    }
}

// The states a read in a transaction sees under their rows' lock (the table
// or its owner locked or written before, or locked by this very read).
void noteStatesRead(Work& w, const Parsed& p) {
    for (const QString& t : p.read) {
        const TableInfo* ti = info(t);
        if (!ti || ti->states.isEmpty()) continue;
        if (!w.taken.contains(t) && !w.taken.contains(LockOwner(t)) && !p.locked.contains(t)) continue;
        for (auto it = ti->states.constBegin(); it != ti->states.constEnd(); ++it)
            if (p.words.contains(it.key()) || p.words.contains(QStringLiteral("*"))) w.statesRead.insert(t + QLatin1Char('.') + it.key());
    }
}

// Rule 6: a state set without looking at the state it replaces.
void checkStates(Work& w, const Parsed& p, const TableInfo& ti) {
    for (const QString& c : p.columns) {
        const auto st = ti.states.constFind(c);
        if (st == ti.states.constEnd()) continue;
        if (w.statesRead.contains(p.target + QLatin1Char('.') + c) || p.whereWords.contains(c) || excepted(6, p.target, c)) continue;
        violation(w, 6,
                  QStringLiteral("rule 6 (no blind write of a state): %1.%2 (%3) set without the row read under its lock first, "
                                 "nor the state it expects named in the UPDATE's WHERE")
                      .arg(p.target, c, *st));
        return;
    }
}

// Rule 5: a write of an owner's rows decided from its rows read without its lock.
void checkDecidingReads(Work& w, const QString& target) {
    if (!checker().strict) return;
    for (auto it = w.unlocked.constBegin(); it != w.unlocked.constEnd(); ++it) {
        if (!sameOwner(it.key(), target) || excepted(5, it.key(), target)) continue;
        violation(w, 5,
                  QStringLiteral("rule 5 (the read that decides): %1 written after %2 was read without its owner %3 locked, "
                                 "and not read again under the lock")
                      .arg(target, it.key(), LockOwner(it.key())));
        return;
    }
}

}  // namespace

bool Excepted(int rule, const QString& first, const QString& second) { return excepted(rule, first, second); }

QString Describe(const Violation& v) {
    QString text = QStringLiteral("Row-lock checker: ") + v.what + QStringLiteral("\nThe statements:\n");
    for (qsizetype i = 0; i < v.statements.size(); ++i) text += QStringLiteral("  %1. %2\n").arg(i + 1).arg(v.statements[i].left(400));
    return text;
}

Reporter Enable(Reporter report) {
    On = true;
    checker().strict = qEnvironmentVariable("QV_LOCKCHECK") != QLatin1String("basic");
    return std::exchange(checker().report, std::move(report));
}

void Disable() {
    On = false;
    checker().report = {};
    Reset();
}

void Reset() {
    checker().connections.clear();
    checker().paused = false;
    checker().marked = false;
}

void NewAction() {
    checker().marked = true;
    for (Connection& c : checker().connections) {
        c.action = Work();
        c.commits.clear();
    }
}

Pause::Pause() : m_was(checker().paused) { checker().paused = true; }
Pause::~Pause() { checker().paused = m_was; }

// The outermost caller counts: GetCount's own OpenReq runs for GetCount's caller.
Caller::Caller(const char* where) : m_was(checker().caller) {
    if (!m_was) checker().caller = where;
}
Caller::~Caller() { checker().caller = m_was; }

void Begin(const QString& connection) {
    Connection& c = checker().connections[connection];
    c.inTransaction = true;
    c.tx = Work();
}

void End(const QString& connection, bool committed) {
    Connection& c = checker().connections[connection];
    const bool wrote = c.tx.wrote;
    c.inTransaction = false;
    c.tx = Work();
    if (checker().strict && committed && wrote && !checker().paused) countCommit(c, QStringLiteral("a transaction committed"));
}

void Statement(const QString& connection, const QString& sql, const QVariantList& params) {
    Checker& k = checker();
    if (k.paused) return;
    Connection& c = k.connections[connection];
    if (setupCaller(k.caller)) {
        c.action = Work();  // a test's own statement: the program's action before it has ended
        c.commits.clear();
        return;
    }
    followAction(c);
    const Parsed p = parse(sql);
    if (p.kind == Parsed::None) return;
    Work& w = c.inTransaction ? c.tx : c.action;
    const QString text = StatementText(sql, params);
    w.add(text);
    if (c.inTransaction) c.action.add(text);
    const int at = w.count - 1;
    for (const QString& t : p.read) {
        if (!w.firstRead.contains(t)) w.firstRead.insert(t, at);
        w.lastRead.insert(t, at);
    }
    if (p.kind == Parsed::Read) {
        if (c.inTransaction) {
            noteReads(w, p.read, {}, at);
            if (checker().strict) noteStatesRead(w, p);
        }
        return;
    }
    if (p.kind == Parsed::Lock) {
        if (c.inTransaction) {
            for (const QString& t : p.locked) {
                // A reference row held shared by a save that uses it takes no step in the order: its
                // deletion, the one exclusive lock on it, takes nothing else, so no cycle can close.
                if (!(p.shared && referenceRow(t))) checkOrder(w, t, "locked");
                take(w, t, at);
            }
            noteReads(w, p.read, p.locked, at);  // its subqueries' tables are read, not locked
            if (checker().strict) noteStatesRead(w, p);
        }
        return;
    }
    const TableInfo* ti = info(p.target);
    if (!ti) return;
    if (c.inTransaction) {
        // A new row is no other workstation's to wait for: an INSERT takes no step in the order.
        if (p.kind != Parsed::Insert) checkOrder(w, p.target, "written", p.whereColumn);
        else if (const TableInfo* t = info(p.target); t && t->rank) w.ranks.insert(*t->rank);  // the new row's owner is ours
        if (counted(p.target)) {
            // A new row is no other workstation's: what an insert rests on is its parent's (rule 2).
            if (p.kind != Parsed::Insert) checkDecidingReads(w, p.target);
            if (!excepted(4, p.target, p.columns.value(0))) w.wrote = true;
        }
        take(w, p.target, at);  // a write holds the rows it writes
    } else if (counted(p.target) && !excepted(4, p.target, p.columns.value(0))) {
        countCommit(c, p.target + QStringLiteral(" written outside a transaction"));
    }
    if (p.kind == Parsed::Update && checker().strict) checkStates(w, p, *ti);
    if (p.kind == Parsed::Insert || p.kind == Parsed::Update) {
        checkReferences(w, p, *ti, params, c.inTransaction);
        checkDerived(w, p, *ti, c.inTransaction);
    } else if (!ti->derived.isEmpty() && !ti->derived.first()->column) {
        checkDerived(w, p, *ti, c.inTransaction);  // a running sum deleted
    }
}

}  // namespace KorvaneData::lockcheck
