#include "stock/StockLedger.h"

#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/IdList.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace Stock {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::DateToStr;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetLastInsertID;
using KorvaneData::GetStringValue;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

// A cleaning kind: its operation resets the running stock.
bool isCleaning(const QString& l) {
    return l.size() == 1 && l.at(0) >= QLatin1Char('0') && l.at(0) <= QLatin1Char('9');
}

QString nowText() {
    return DateToStr(KorvaneFunctions::SysClock().now(), 12);
}

struct Op {
    qint32 id = 0;
    qint32 serie = 0;
    QString cell;
    QString lettre;
    qint32 q = 0;
    QString date;
};

Op opOf(const RecordSet& rs) {
    Op op;
    op.id = rs.Field(QStringLiteral("idstockop")).toInt();
    op.cell = rs.Field(QStringLiteral("nocellule")).toString();
    op.lettre = rs.Field(QStringLiteral("lettrechangement")).toString();
    op.q = rs.Field(QStringLiteral("quantiteop")).toInt();
    op.date = rs.Field(QStringLiteral("dateheureop")).toString();
    if (rs.HasField(QStringLiteral("idstockserie"))) op.serie = rs.Field(QStringLiteral("idstockserie")).toInt();
    return op;
}

const QString OpColumns = QStringLiteral("idstockop, idstockserie, nocellule, lettrechangement, quantiteop, dateheureop");

QList<Op> readOps(const QString& sql, const QVariantList& params) {
    QList<Op> ops;
    RecordSet rs = OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext()) ops << opOf(rs);
    CloseRs(rs);
    return ops;
}

// The operations of the series counted at `quand`, in order of creation.
QList<Op> dueOps(qint32 serie, const QString& quand) {
    return readOps(QStringLiteral("SELECT ") + OpColumns +
                       QStringLiteral(" FROM stock_op WHERE idstockserie = ? AND dateheureop <= ? ORDER BY idstockop;"),
                   {serie, quand});
}

// (date, id) of a cell's walk: rows of a cell are taken in date order, then in
// order of creation.
bool laterInCell(const QString& d1, qint32 id1, const QString& d2, qint32 id2) {
    return d1 > d2 || (d1 == d2 && id1 > id2);
}

// --- The walks that define the totals --------------------------------------

// All cells together in order of creation: a cleaning anywhere resets.
qint64 creationWalk(const QList<Op>& ops) {
    qint64 total = 0;
    for (const Op& op : ops) total = isCleaning(op.lettre) ? 0 : total + op.q;
    return total;
}

// One cell in date order: its first row sets the total whatever its letter
// (the empty cell excepted: the walk starts as if on it), later cleanings reset.
qint64 cellWalk(const QString& cell, const QList<Op>& rows) {
    qint64 total = 0;
    bool first = !cell.isEmpty();
    for (const Op& op : rows) {
        if (first)
            total = op.q;
        else
            total = isCleaning(op.lettre) ? 0 : total + op.q;
        first = false;
    }
    return total;
}

// The rows of each cell (cells compared exactly), each list in walking order.
QHash<QString, QList<Op>> byCell(const QList<Op>& ops) {
    QHash<QString, QList<Op>> cells;
    for (const Op& op : ops) cells[op.cell] << op;
    for (QList<Op>& rows : cells)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Op& a, const Op& b) { return laterInCell(b.date, b.id, a.date, a.id); });
    return cells;
}

struct DepotRow {
    qint32 iddepot = 0;
    QString cellules;
    bool held = false;  // the raw material has a stock_depot row there
};

// Every depot, and whether the raw material is stored in it; a NULL list
// reads as empty.
QList<DepotRow> readDepots(qint32 idmp) {
    QList<DepotRow> depots;
    RecordSet rs = OpenReq(QStringLiteral("SELECT d.iddepot, d.cellules, s.idstockdepot FROM depot d "
                                          "LEFT JOIN stock_depot s ON s.iddepot = d.iddepot AND s.idmp = ?;"),
                           {idmp});
    for (; !rs.Eof(); rs.MoveNext())
        depots << DepotRow{rs.Field(QStringLiteral("iddepot")).toInt(), rs.Field(QStringLiteral("cellules")).toString(),
                           !rs.Field(QStringLiteral("idstockdepot")).isNull()};
    CloseRs(rs);
    return depots;
}

// Depot totals from the cell totals: a depot with a list holds its cells; a
// depot without holds every cell that is in no depot's list.
QHash<qint32, qint64> depotTotals(const QList<DepotRow>& depots, const QHash<QString, qint64>& cells) {
    QSet<QString> listed;
    for (const DepotRow& d : depots)
        if (!d.cellules.isEmpty())
            for (const QString& c : d.cellules.split(QLatin1Char(','))) listed.insert(c);
    QHash<qint32, qint64> totals;
    for (const DepotRow& d : depots) {
        if (!d.held) continue;
        const QStringList own = d.cellules.isEmpty() ? QStringList() : d.cellules.split(QLatin1Char(','));
        const QSet<QString> ownSet(own.begin(), own.end());
        qint64 total = 0;
        for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
            if (d.cellules.isEmpty() ? !listed.contains(it.key()) : ownSet.contains(it.key())) total += it.value();
        totals.insert(d.iddepot, total);
    }
    return totals;
}

// --- Running sums -------------------------------------------------------------
//
// Per series (stock_cumul): `horizon`, the moment up to which operations are
// counted (later-dated ones wait, `attente` being no later than the first of
// them); `razId`, the last counted cleaning in order of creation; `quantite`,
// the sum of the counted operations created after it = mp.quantitemp.
// Per cell (stock_cumul_cellule): the last counted cleaning of the cell in
// (date, creation) order and the sum of the counted operations after it.
// A cleaning with a quantity makes the series irregular: its sums are then
// always rebuilt from the whole series.

struct CellRunningTotal {
    qint32 id = 0;  // 0: not stored yet
    QString cell;
    qint64 quantite = 0;
    QString razDate;
    qint32 razId = 0;  // 0: no cleaning
    bool dirty = false;

    bool counts(const Op& op) const { return razId == 0 || laterInCell(op.date, op.id, razDate, razId); }
};

struct RunningTotal {
    qint32 serie = 0;
    bool available = true;  // the tables exist
    bool present = false;   // the series has its row
    bool rebuild = false;   // rebuild once the ledger is written
    qint64 quantite = 0;
    qint32 razId = 0;
    QString horizon;
    QString attente;
    bool irregulier = false;
    QList<CellRunningTotal> cells;

    CellRunningTotal& cell(const QString& name) {
        for (CellRunningTotal& c : cells)
            if (c.cell == name) return c;
        cells.append(CellRunningTotal{0, name, 0, QString(), 0, true});
        return cells.last();
    }
    QHash<QString, qint64> cellTotals() const {
        QHash<QString, qint64> t;
        for (const CellRunningTotal& c : cells) t.insert(c.cell, c.quantite);
        return t;
    }
};

// Databases made before the running sums existed lack their tables until the
// end of the upgrade chain makes them (the stock conversion runs inside the
// chain): the totals are then computed from the whole series every time.
// Only a yes is kept, so the tables are taken up as soon as they exist.
bool cumulAvailable() {
    static QSet<QString> known;
    const QSqlDatabase db = KorvaneData::DBConnection();
    const QString key = KorvaneData::CurrentDialect().name() + QLatin1Char('|') + db.hostName() + QLatin1Char(':') +
                        QString::number(db.port()) + QLatin1Char('/') + db.databaseName();
    if (known.contains(key)) return true;
    QSet<QString> tables;
    for (const QVariant& t : KorvaneData::ListFromReq(KorvaneData::CurrentDialect().tableListSql())) tables.insert(t.toString().toLower());
    const bool present = tables.contains(QStringLiteral("stock_cumul")) && tables.contains(QStringLiteral("stock_cumul_cellule"));
    if (present) known.insert(key);
    return present;
}

// The sum of the counted operations created after a cleaning.
qint64 sumAfter(qint32 serie, qint32 razId, const QString& now) {
    return KorvaneData::GetTotal(QStringLiteral("SELECT SUM(quantiteop) FROM stock_op WHERE idstockserie = ? AND idstockop > ? "
                                                "AND dateheureop <= ?;"),
                                 {serie, razId, now});
}

// The sum of the counted operations of a cell after one of its cleanings.
qint64 sumCellAfter(qint32 serie, const QString& cell, const QString& razDate, qint32 razId, const QString& now) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT nocellule, quantiteop FROM stock_op WHERE idstockserie = ? AND nocellule = ? "
                                          "AND dateheureop <= ? AND (dateheureop > ? OR (dateheureop = ? AND idstockop > ?));"),
                           {serie, cell, now, razDate, razDate, razId});
    qint64 total = 0;
    for (; !rs.Eof(); rs.MoveNext())
        if (rs.Field(QStringLiteral("nocellule")).toString() == cell) total += rs.Field(QStringLiteral("quantiteop")).toInt();
    CloseRs(rs);
    return total;
}

// Counts operations that have become due (in order of creation) into the sums.
void fold(RunningTotal& c, const QList<Op>& ops, const QString& now) {
    if (ops.isEmpty()) return;
    qint32 lastRaz = 0;
    for (const Op& op : ops)
        if (isCleaning(op.lettre) && op.id > c.razId) lastRaz = std::max(lastRaz, op.id);
    if (lastRaz != 0) {
        c.razId = lastRaz;
        c.quantite = sumAfter(c.serie, lastRaz, now);
    } else {
        for (const Op& op : ops)
            if (op.id > c.razId) c.quantite += op.q;
    }
    QHash<QString, QList<Op>> groups;
    for (const Op& op : ops) groups[op.cell] << op;
    for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
        CellRunningTotal& cc = c.cell(g.key());
        const Op* raz = nullptr;
        for (const Op& op : g.value())
            if (isCleaning(op.lettre) && cc.counts(op) && (!raz || laterInCell(op.date, op.id, raz->date, raz->id))) raz = &op;
        if (raz) {
            cc.razDate = raz->date;
            cc.razId = raz->id;
            cc.quantite = sumCellAfter(c.serie, g.key(), raz->date, raz->id, now);
        } else {
            for (const Op& op : g.value())
                if (cc.counts(op)) cc.quantite += op.q;
        }
        cc.dirty = true;
    }
}

// Brings the sums up to now: the operations dated between the horizon and now.
void advance(RunningTotal& c, const QString& now) {
    if (!c.attente.isEmpty() && c.attente <= now) {
        fold(c, readOps(QStringLiteral("SELECT ") + OpColumns +
                            QStringLiteral(" FROM stock_op WHERE idstockserie = ? AND dateheureop > ? AND dateheureop <= ? "
                                           "ORDER BY idstockop;"),
                        {c.serie, c.horizon, now}),
             now);
        c.attente = GetStringValue(QStringLiteral("SELECT MIN(dateheureop) FROM stock_op WHERE idstockserie = ? AND dateheureop > ?;"),
                                   QString(), {c.serie, now});
    }
    c.horizon = now;
}

// Takes the series' sums for this change. The first statement writes the
// series' row, so that a second workstation waits for this change to end.
RunningTotal openCumul(qint32 serie, const QString& now) {
    RunningTotal c;
    c.serie = serie;
    c.available = cumulAvailable();
    if (!c.available) return c;
    c.present = Execute(QStringLiteral("UPDATE stock_cumul SET nbmaj = nbmaj + 1 WHERE idstockserie = ?;"), {serie}) > 0;
    if (!c.present) return c;
    RecordSet rs = OpenReq(QStringLiteral("SELECT quantitecumul, idstockopraz, dateheurecumul, dateheureattente, irregulier "
                                          "FROM stock_cumul WHERE idstockserie = ?;"),
                           {serie});
    c.quantite = rs.Field(QStringLiteral("quantitecumul")).toLongLong();
    c.razId = rs.Field(QStringLiteral("idstockopraz")).toInt();
    c.horizon = rs.Field(QStringLiteral("dateheurecumul")).toString();
    c.attente = rs.Field(QStringLiteral("dateheureattente")).toString();
    c.irregulier = rs.Field(QStringLiteral("irregulier")).toString() == QLatin1String("1");
    CloseRs(rs);
    rs = OpenReq(QStringLiteral("SELECT idstockcumulcellule, nocellule, quantitecumul, dateheureraz, idstockopraz "
                                "FROM stock_cumul_cellule WHERE idstockserie = ?;"),
                 {serie});
    for (; !rs.Eof(); rs.MoveNext())
        c.cells << CellRunningTotal{rs.Field(QStringLiteral("idstockcumulcellule")).toInt(), rs.Field(QStringLiteral("nocellule")).toString(),
                             rs.Field(QStringLiteral("quantitecumul")).toLongLong(), rs.Field(QStringLiteral("dateheureraz")).toString(),
                             rs.Field(QStringLiteral("idstockopraz")).toInt(), false};
    CloseRs(rs);
    // A clock behind the horizon (another workstation's, or set back) would
    // have to take counted operations out again: rebuild instead.
    if (c.irregulier || now < c.horizon)
        c.rebuild = true;
    else
        advance(c, now);
    return c;
}

void noteAdded(RunningTotal& c, const Op& op, const QString& now) {
    if (!c.present || c.rebuild) return;
    if (isCleaning(op.lettre) && op.q != 0) {
        c.irregulier = true;
        c.rebuild = true;
    } else if (op.date <= c.horizon) {
        fold(c, {op}, now);
    } else if (c.attente.isEmpty() || op.date < c.attente) {
        c.attente = op.date;
    }
}

void noteRemoved(RunningTotal& c, const Op& op) {
    if (!c.present || c.rebuild) return;
    if (isCleaning(op.lettre)) {
        c.rebuild = true;
        return;
    }
    if (op.date > c.horizon) return;  // was not counted yet
    if (op.id > c.razId) c.quantite -= op.q;
    CellRunningTotal& cc = c.cell(op.cell);
    if (cc.counts(op)) cc.quantite -= op.q;
    cc.dirty = true;
}

// The sums of the series computed from all its operations.
void computeFromLedger(RunningTotal& c, const QString& now) {
    const QList<Op> ops = dueOps(c.serie, now);
    c.quantite = 0;
    c.razId = 0;
    for (const Op& op : ops) {
        if (isCleaning(op.lettre)) {
            c.razId = op.id;
            c.quantite = 0;
        } else {
            c.quantite += op.q;
        }
    }
    c.cells.clear();
    const QHash<QString, QList<Op>> cells = byCell(ops);
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        CellRunningTotal cc{0, it.key(), cellWalk(it.key(), it.value()), QString(), 0, true};
        for (const Op& op : it.value())
            if (isCleaning(op.lettre)) {
                cc.razDate = op.date;
                cc.razId = op.id;
            }
        c.cells << cc;
    }
    c.horizon = now;
}

void rebuild(RunningTotal& c, const QString& now) {
    computeFromLedger(c, now);
    c.attente = GetStringValue(QStringLiteral("SELECT MIN(dateheureop) FROM stock_op WHERE idstockserie = ? AND dateheureop > ?;"),
                               QString(), {c.serie, now});
    c.irregulier = GetCount(QStringLiteral("SELECT COUNT(*) FROM stock_op WHERE idstockserie = ? AND quantiteop <> 0 "
                                           "AND lettrechangement IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9');"),
                            {c.serie}) > 0;
    Execute(QStringLiteral("DELETE FROM stock_cumul_cellule WHERE idstockserie = ?;"), {c.serie});
    if (!c.present)
        Execute(QStringLiteral("INSERT INTO stock_cumul (idstockserie, nbmaj) VALUES (?, 0);"), {c.serie});
    c.present = true;
    c.rebuild = false;
}

void writeCumul(RunningTotal& c) {
    Execute(QStringLiteral("UPDATE stock_cumul SET quantitecumul = ?, idstockopraz = ?, dateheurecumul = ?, dateheureattente = ?, "
                           "irregulier = ? WHERE idstockserie = ?;"),
            {c.quantite, c.razId, c.horizon, c.attente, c.irregulier ? QStringLiteral("1") : QStringLiteral("0"), c.serie});
    for (CellRunningTotal& cc : c.cells) {
        if (!cc.dirty) continue;
        if (cc.id != 0) {
            Execute(QStringLiteral("UPDATE stock_cumul_cellule SET quantitecumul = ?, dateheureraz = ?, idstockopraz = ? "
                                   "WHERE idstockcumulcellule = ?;"),
                    {cc.quantite, cc.razDate, cc.razId, cc.id});
        } else {
            Execute(QStringLiteral("INSERT INTO stock_cumul_cellule (idstockserie, nocellule, quantitecumul, dateheureraz, idstockopraz) "
                                   "VALUES (?, ?, ?, ?, ?);"),
                    {c.serie, cc.cell, cc.quantite, cc.razDate, cc.razId});
        }
        cc.dirty = false;
    }
}

// Ends the change of the sums: rebuilt when asked or missing, else written.
// Without the tables, the sums are only computed.
void finishCumul(RunningTotal& c, const QString& now) {
    if (!c.available) {
        computeFromLedger(c, now);
        return;
    }
    if (!c.present || c.rebuild) rebuild(c, now);
    writeCumul(c);
}

void writeTotals(qint32 idmp, const RunningTotal& c) {
    Execute(QStringLiteral("UPDATE mp SET quantitemp = ? WHERE idmp = ?;"), {c.quantite, idmp});
    const QHash<qint32, qint64> totals = depotTotals(readDepots(idmp), c.cellTotals());
    for (auto it = totals.constBegin(); it != totals.constEnd(); ++it)
        Execute(QStringLiteral("UPDATE stock_depot SET quantitemp = ? WHERE idmp = ? AND iddepot = ?;"), {it.value(), idmp, it.key()});
}

qint32 insertOp(qint32 serie, const QVariant& entree, qint32 q, const QString& cell, const QString& lettre, const QString& date) {
    Execute(QStringLiteral("INSERT INTO stock_op (idstockserie, idstockentree, quantiteop, nocellule, lettrechangement, dateheureop) "
                           "VALUES (?, ?, ?, ?, ?, ?);"),
            {serie, entree, q, cell, lettre, date});
    return GetLastInsertID();
}

std::optional<Op> readOp(qint32 idstockop) {
    const QList<Op> ops = readOps(QStringLiteral("SELECT ") + OpColumns + QStringLiteral(" FROM stock_op WHERE idstockop = ?;"), {idstockop});
    if (ops.isEmpty()) return std::nullopt;
    return ops.first();
}

// The raw material a series belongs to (0 for a series without one). Read
// before the change's transaction opens: a read inside it would fix what the
// transaction sees (MariaDB) before the lock is taken.
qint32 ownerOfSeries(qint32 serie) {
    return GetCount(QStringLiteral("SELECT idmp FROM stock_serie WHERE idstockserie = ?;"), {serie});
}
qint32 ownerOfOp(qint32 idstockop) {
    return GetCount(QStringLiteral("SELECT s.idmp FROM stock_op o JOIN stock_serie s ON s.idstockserie = o.idstockserie "
                                   "WHERE o.idstockop = ?;"),
                    {idstockop});
}

// The raw material first, as data/Transaction.h orders the locks: it stands
// for its series, its operations and their running sums. A change that takes
// the sums first waits on a workstation that holds the raw material and
// wants the sums: a deadlock.
void lockOwner(qint32 idmp) {
    if (idmp != 0) (void)KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp);
}

// mp.quantitemp and the depot rows of the raw material from its current series.
void recalc(qint32 idmp, bool full) {
    KorvaneData::Transaction t;
    lockOwner(idmp);
    const qint32 serie = StocksSerieID(idmp);
    if (serie == 0) {
        Execute(QStringLiteral("UPDATE mp SET quantitemp = 0 WHERE idmp = ?;"), {idmp});
    } else {
        const QString now = nowText();
        RunningTotal c = openCumul(serie, now);
        if (full) c.rebuild = true;
        finishCumul(c, now);
        writeTotals(idmp, c);
    }
    t.Commit();
}

// The stock at a date from the running sums and the operations between that
// date and their horizon, when no cleaning is met before it: a figure shown
// on a card reads the days it covers, not a series used for years. One
// statement, so that the sums and the operations are of the same moment; no
// figure when the sums cannot give it.
std::optional<qint64> fromRunningSums(qint32 serie, const QString& cell, const QString& quand) {
    const bool allCells = cell.isNull();
    const QString sums = allCells ? QStringLiteral("c.quantitecumul AS q, c.idstockopraz AS raz")
                                  : QStringLiteral("cc.nocellule AS cumulcell, cc.quantitecumul AS q, cc.idstockopraz AS raz");
    const QString cellJoin =
        allCells ? QString() : QStringLiteral(" LEFT JOIN stock_cumul_cellule cc ON cc.idstockserie = c.idstockserie AND cc.nocellule = ?");
    const QVariantList cellParam = allCells ? QVariantList() : QVariantList{cell};
    // The range runs from the date asked to the horizon, whichever comes
    // first; the series is given as a value, so that MariaDB estimates the
    // range in the (series, cell, date) index rather than the cell's average.
    RecordSet rs = OpenReq(
        QStringLiteral("SELECT c.dateheurecumul, c.irregulier, ") + sums +
            QStringLiteral(", o.nocellule, o.quantiteop, o.lettrechangement FROM stock_cumul c") + cellJoin +
            QStringLiteral(" LEFT JOIN stock_op o ON o.idstockserie = ? AND c.irregulier <> '1' AND ") +
            (allCells ? QStringLiteral("c.idstockopraz = 0") : QStringLiteral("cc.idstockopraz = 0 AND o.nocellule = ?")) +
            QStringLiteral(" AND o.dateheureop > (CASE WHEN ? < c.dateheurecumul THEN ? ELSE c.dateheurecumul END)"
                           " AND o.dateheureop <= (CASE WHEN ? < c.dateheurecumul THEN c.dateheurecumul ELSE ? END)"
                           " WHERE c.idstockserie = ?;"),
        cellParam + QVariantList{serie} + cellParam + QVariantList{quand, quand, quand, quand, serie});
    // MariaDB pads spaces even in binary order: a cell's row may come with
    // that of its spelling with trailing spaces, each with the operations.
    bool usable = false, found = false, before = false;
    qint64 total = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        if (!allCells && rs.Field(QStringLiteral("cumulcell")).toString() != cell) continue;
        if (!found) {
            found = true;
            usable = rs.Field(QStringLiteral("irregulier")).toString() != QLatin1String("1") &&
                     (allCells || !rs.Field(QStringLiteral("cumulcell")).isNull()) && rs.Field(QStringLiteral("raz")).toInt() == 0;
            before = quand < rs.Field(QStringLiteral("dateheurecumul")).toString();
            total = rs.Field(QStringLiteral("q")).toLongLong();
        }
        if (!usable) break;
        if (rs.Field(QStringLiteral("nocellule")).isNull()) continue;
        if (!allCells && rs.Field(QStringLiteral("nocellule")).toString() != cell) continue;
        // A cleaning after the horizon ends the sums' use (none is before it:
        // the sums would name it).
        if (isCleaning(rs.Field(QStringLiteral("lettrechangement")).toString())) usable = false;
        const qint64 q = rs.Field(QStringLiteral("quantiteop")).toLongLong();
        total += before ? -q : q;
    }
    CloseRs(rs);
    return usable ? std::optional<qint64>(total) : std::nullopt;
}

}  // namespace

QDateTime NoStockDate() {
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

qint32 StocksSerieID(qint32 idmp) {
    return Trap("AppData.StocksSerieID", Propagate, {idmp}, [&] {
        const QVariant v = KorvaneData::GetField(QStringLiteral("mp"), QStringLiteral("idstockserie"), QStringLiteral("idmp"), idmp,
                                                 QVariant());
        return v.isNull() ? 0 : KorvaneFunctions::CLng(v);
    });
}

qint32 StocksChange(qint32 idmp, const QString& nocellule, qint32 idstockentree, qint32 quantiteop,
                    const QString& lettre, const QDateTime& dateheure) {
    return Trap("AppData.StocksChange", Propagate, {idmp, nocellule, idstockentree, quantiteop, lettre, dateheure}, [&] {
        const QString quand = DateToStr(dateheure, 12);
        const QString lettrechangement = lettre.left(1);
        return KorvaneData::RetryOnConflict([&](int) {
            // The new series, its operation and the cached totals stand or fall together.
            KorvaneData::Transaction t;
            // The raw material's row first: another workstation's change of this
            // stock, or its first series, is then wholly before or after ours.
            if (!KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp))
                KorvaneData::RefusAutrePoste(
                    QStringLiteral("Cette matière première vient d'être supprimée par un autre poste : le mouvement de stock n'a pas été enregistré."));
            qint32 serie = StocksSerieID(idmp);
            if (serie == 0) {
                Execute(QStringLiteral("INSERT INTO stock_serie (idmp, dateheuredebut) VALUES (?, ?);"), {idmp, quand});
                serie = GetLastInsertID();
                Execute(QStringLiteral("UPDATE mp SET idstockserie = ? WHERE idmp = ?;"), {serie, idmp});
            }
            const QString now = nowText();
            RunningTotal c = openCumul(serie, now);
            const bool withEntree =
                lettrechangement == QLatin1String("E") || lettrechangement == QLatin1String("R") || idstockentree != 0;
            const qint32 idstockop = insertOp(serie, withEntree ? QVariant(idstockentree) : QVariant(), quantiteop, nocellule,
                                              lettrechangement, quand);
            noteAdded(c, Op{idstockop, serie, nocellule, lettrechangement, quantiteop, quand}, now);
            finishCumul(c, now);
            writeTotals(idmp, c);
            t.Commit();
            return idstockop;
        });
    });
}

bool StocksModifiable(qint32 idstockop) {
    return Trap("AppData.StocksModifiable", Propagate, {idstockop}, [&] {
        const QVariant v = KorvaneData::GetField(QStringLiteral("stock_op"), QStringLiteral("idstockserie"), QStringLiteral("idstockop"),
                                                 idstockop, 0);
        const qint32 serie = v.isNull() ? 0 : KorvaneFunctions::CLng(v);
        return GetCount(QStringLiteral("SELECT COUNT(*) FROM mp WHERE idstockserie = ?;"), {serie}) > 0;
    });
}

qint64 StocksQuantite(qint32 idmp, const QString& nocellule, const QDateTime& dateheure) {
    return Trap("AppData.StocksQuantite", Propagate, {idmp, nocellule, dateheure}, [&] {
        const QDateTime quand = dateheure == NoStockDate() ? KorvaneFunctions::SysClock().now() : dateheure;
        const qint32 serie = StocksSerieID(idmp);
        if (serie == 0) return qint64(0);
        if (cumulAvailable())
            if (const std::optional<qint64> kept =
                    fromRunningSums(serie, nocellule == QLatin1String("%") ? QString() : nocellule, DateToStr(quand, 12)))
                return *kept;
        // The walk in order of creation ends on what follows its last cleaning:
        // the server finds that cleaning and sums what follows, instead of
        // sending a series used for years, a hundred thousand operations.
        QString where = QStringLiteral(" FROM stock_op WHERE idstockserie = ?");
        QVariantList params{serie};
        const bool allCells = nocellule == QLatin1String("%");
        if (!allCells) {
            where += QStringLiteral(" AND nocellule = ?");
            params << nocellule;
        }
        where += QStringLiteral(" AND dateheureop <= ?");
        params << DateToStr(quand, 12);
        // Cells are compared exactly, whatever the column's collation: each
        // exact spelling is summed apart and the cell's own is taken.
        const QString cellule = allCells ? QStringLiteral("SELECT '' AS cellule, ") : QStringLiteral("SELECT MIN(nocellule) AS cellule, ");
        const QString parCellule =
            allCells ? QString() : QStringLiteral(" GROUP BY ") + KorvaneData::CurrentDialect().exactText(QStringLiteral("nocellule"));
        const auto valeur = [&](const QString& sql, const QVariantList& p) {
            RecordSet rs = OpenReq(sql, p);
            QVariant v;
            for (; !rs.Eof(); rs.MoveNext())
                if (allCells || rs.Field(0).toString() == nocellule) v = rs.Field(1);
            CloseRs(rs);
            return v.isNull() ? qint64(0) : qint64(std::llround(v.toDouble()));
        };
        const qint64 raz = valeur(cellule + QStringLiteral("MAX(idstockop)") + where +
                                      QStringLiteral(" AND lettrechangement IN ('0','1','2','3','4','5','6','7','8','9')") + parCellule,
                                  params);
        return valeur(cellule + QStringLiteral("SUM(quantiteop)") + where + QStringLiteral(" AND idstockop > ?") + parCellule,
                      params + QVariantList{raz});
    });
}

QHash<qint32, QHash<QString, qint64>> StocksQuantiteCellules(const QList<qint32>& idmps) {
    return Trap("AppData.StocksQuantiteCellules", Propagate, {qint32(idmps.size())}, [&] {
        const QString now = nowText();
        QHash<qint32, qint32> mpOf;  // idstockserie -> idmp
        QHash<qint32, QHash<QString, qint64>> cells;  // per series
        QList<qint32> walked;   // series summed from their operations
        QList<qint32> summed;   // series read from their running sums
        QHash<qint32, QString> horizons;  // of the summed series with operations dated since
        const bool available = cumulAvailable();
        for (const QString& slice : KorvaneData::IdSlices(idmps)) {
            RecordSet rs = OpenReq(
                available ? QStringLiteral("SELECT m.idmp, m.idstockserie, c.idstockserie AS present, c.dateheurecumul, c.dateheureattente, "
                                           "c.irregulier, "
                                           "cc.nocellule, cc.quantitecumul FROM mp m "
                                           "LEFT JOIN stock_cumul c ON c.idstockserie = m.idstockserie "
                                           "LEFT JOIN stock_cumul_cellule cc ON cc.idstockserie = m.idstockserie "
                                           "WHERE m.idstockserie IS NOT NULL AND m.idmp IN (") +
                              slice + QStringLiteral(");")
                          : QStringLiteral("SELECT idmp, idstockserie FROM mp WHERE idstockserie IS NOT NULL AND idmp IN (") + slice +
                              QStringLiteral(");"));
            for (; !rs.Eof(); rs.MoveNext()) {
                const qint32 serie = rs.Field(QStringLiteral("idstockserie")).toInt();
                if (serie == 0) continue;
                const bool first = !mpOf.contains(serie);
                mpOf.insert(serie, rs.Field(QStringLiteral("idmp")).toInt());
                // Sums that may not be those of the walk: none kept, a cleaning
                // with a quantity, or a horizon past our clock.
                const bool trusted = available && !rs.Field(QStringLiteral("present")).isNull() &&
                                     rs.Field(QStringLiteral("irregulier")).toString() != QLatin1String("1") &&
                                     rs.Field(QStringLiteral("dateheurecumul")).toString() <= now;
                if (first) (trusted ? summed : walked) << serie;
                if (first && trusted) {
                    const QString attente = rs.Field(QStringLiteral("dateheureattente")).toString();
                    if (!attente.isEmpty() && attente <= now) horizons.insert(serie, rs.Field(QStringLiteral("dateheurecumul")).toString());
                }
                if (trusted && !rs.Field(QStringLiteral("nocellule")).isNull())
                    cells[serie].insert(rs.Field(QStringLiteral("nocellule")).toString(),
                                        rs.Field(QStringLiteral("quantitecumul")).toLongLong());
            }
            CloseRs(rs);
        }
        for (const qint32 serie : walked) {
            cells.remove(serie);
            QHash<QString, QList<Op>> byName;
            for (const Op& op : dueOps(serie, now)) byName[op.cell] << op;
            for (auto it = byName.constBegin(); it != byName.constEnd(); ++it) cells[serie].insert(it.key(), creationWalk(it.value()));
        }
        for (const QString& slice : KorvaneData::IdSlices(horizons.keys())) {
            // Operations dated between each sums' horizon and now; the bounds
            // are constants, so that every engine ranges over the (series, date) index.
            QString from = now;
            for (const QString& h : horizons) from = std::min(from, h);
            RecordSet rs = OpenReq(QStringLiteral("SELECT idstockserie, nocellule, quantiteop, dateheureop FROM stock_op "
                                                  "WHERE idstockserie IN (") +
                                       slice + QStringLiteral(") AND dateheureop > ? AND dateheureop <= ?;"),
                                   {from, now});
            for (; !rs.Eof(); rs.MoveNext()) {
                const qint32 serie = rs.Field(QStringLiteral("idstockserie")).toInt();
                if (rs.Field(QStringLiteral("dateheureop")).toString() > horizons.value(serie))
                    cells[serie][rs.Field(QStringLiteral("nocellule")).toString()] += rs.Field(QStringLiteral("quantiteop")).toInt();
            }
            CloseRs(rs);
        }
        for (const QString& slice : KorvaneData::IdSlices(summed)) {
            // A cleaned cell walked in order of creation (StocksQuantite) may not
            // end as in date order (its running sum): it is its operations since
            // its last cleaning by creation.
            QHash<qint32, QHash<QString, qint32>> lastCleaning;
            // One range per series in the (series, letter) index, whatever the engine's
            // limit on the ranges it estimates one by one.
            RecordSet rs = OpenReq(QStringLiteral("SELECT idstockserie, nocellule, idstockop, lettrechangement FROM stock_op "
                                                  "WHERE idstockserie IN (") +
                                       slice + QStringLiteral(") AND lettrechangement BETWEEN '0' AND '9' AND dateheureop <= ?;"),
                                   {now});
            for (; !rs.Eof(); rs.MoveNext()) {
                if (!isCleaning(rs.Field(QStringLiteral("lettrechangement")).toString())) continue;
                qint32& last = lastCleaning[rs.Field(QStringLiteral("idstockserie")).toInt()][rs.Field(QStringLiteral("nocellule")).toString()];
                last = std::max(last, rs.Field(QStringLiteral("idstockop")).toInt());
            }
            CloseRs(rs);
            for (auto s = lastCleaning.constBegin(); s != lastCleaning.constEnd(); ++s)
                for (auto c = s.value().constBegin(); c != s.value().constEnd(); ++c) {
                    const QList<Op> after = readOps(QStringLiteral("SELECT ") + OpColumns +
                                                        QStringLiteral(" FROM stock_op WHERE idstockserie = ? AND nocellule = ? "
                                                                       "AND idstockop > ? AND dateheureop <= ?;"),
                                                    {s.key(), c.key(), c.value(), now});
                    qint64 total = 0;
                    for (const Op& op : after)
                        if (op.cell == c.key()) total += op.q;
                    cells[s.key()].insert(c.key(), total);
                }
        }
        QHash<qint32, QHash<QString, qint64>> byMp;
        for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) byMp.insert(mpOf.value(it.key()), it.value());
        return byMp;
    });
}

void StocksRecalcQuantite(qint32 idmp) {
    Trap("AppData.StocksRecalcQuantite", Propagate, {idmp}, [&] { recalc(idmp, false); });
}

void StocksRecalcComplet(qint32 idmp) {
    Trap("AppData.StocksRecalcComplet", Propagate, {idmp}, [&] { recalc(idmp, true); });
}

LedgerTotals ComputeLedgerTotals(qint32 idmp) {
    return Trap("AppData.ComputeLedgerTotals", Propagate, {idmp}, [&] {
        LedgerTotals totals;
        const qint32 serie = StocksSerieID(idmp);
        if (serie == 0) return totals;
        const QList<Op> ops = dueOps(serie, nowText());
        totals.total = creationWalk(ops);
        QHash<QString, qint64> cells;
        const QHash<QString, QList<Op>> rows = byCell(ops);
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) cells.insert(it.key(), cellWalk(it.key(), it.value()));
        totals.depots = depotTotals(readDepots(idmp), cells);
        return totals;
    });
}

QString GetCellule(qint32 idmp, qint32 iddepot) {
    return Trap("AppData.GetCellule", Propagate, {idmp, iddepot}, [&] {
        if (iddepot != 0) {
            const QString cellules = KorvaneData::GetField(QStringLiteral("depot"), QStringLiteral("cellules"), QStringLiteral("iddepot"),
                                                           iddepot, QString())
                                         .toString();
            const QString first = cellules.section(QLatin1Char(','), 0, 0);
            if (!first.isEmpty()) return first;
        }
        const qint32 serie = StocksSerieID(idmp);
        for (const char* sign : {"quantiteop > 0", "quantiteop <= 0"}) {
            RecordSet rs = OpenReq(
                QStringLiteral("SELECT nocellule FROM stock_op WHERE idstockserie = ? AND %1 ORDER BY dateheureop, idstockop;")
                    .arg(QLatin1String(sign)),
                {serie});
            const bool found = !rs.Eof();
            const QString cell = found ? rs.Field(QStringLiteral("nocellule")).toString() : QString();
            CloseRs(rs);
            if (found) return cell;
        }
        return QString();
    });
}

qint32 StocksAjouterOp(qint32 idstockserie, const QVariant& idstockentree, qint32 quantiteop, const QString& nocellule,
                       const QString& lettrechangement, const QString& dateheureop) {
    return Trap("AppData.StocksAjouterOp", Propagate,
                {idstockserie, idstockentree, quantiteop, nocellule, lettrechangement, dateheureop}, [&] {
                    const qint32 idmp = ownerOfSeries(idstockserie);
                    KorvaneData::Transaction t;
                    lockOwner(idmp);
                    const QString now = nowText();
                    RunningTotal c = openCumul(idstockserie, now);
                    const QString lettre = lettrechangement.left(1);
                    const qint32 id = insertOp(idstockserie, idstockentree, quantiteop, nocellule, lettre, dateheureop);
                    // A series without sums gets them whole on its next recomputation.
                    if (c.present) {
                        noteAdded(c, Op{id, idstockserie, nocellule, lettre, quantiteop, dateheureop}, now);
                        finishCumul(c, now);
                    }
                    t.Commit();
                    return id;
                });
}

void StocksModifierOp(qint32 idstockop, qint32 quantiteop, const QString& dateheureop) {
    Trap("AppData.StocksModifierOp", Propagate, {idstockop, quantiteop, dateheureop}, [&] {
        const qint32 idmp = ownerOfOp(idstockop);
        KorvaneData::Transaction t;
        lockOwner(idmp);
        const std::optional<Op> old = readOp(idstockop);
        if (!old) return;
        const QString now = nowText();
        RunningTotal c = openCumul(old->serie, now);
        Op neu = *old;
        neu.q = quantiteop;
        if (dateheureop.isNull()) {
            Execute(QStringLiteral("UPDATE stock_op SET quantiteop = ? WHERE idstockop = ?;"), {quantiteop, idstockop});
        } else {
            neu.date = dateheureop;
            Execute(QStringLiteral("UPDATE stock_op SET quantiteop = ?, dateheureop = ? WHERE idstockop = ?;"),
                    {quantiteop, dateheureop, idstockop});
        }
        if (c.present) {
            noteRemoved(c, *old);
            noteAdded(c, neu, now);
            finishCumul(c, now);
        }
        t.Commit();
    });
}

void StocksSupprimerOp(qint32 idstockop) {
    Trap("AppData.StocksSupprimerOp", Propagate, {idstockop}, [&] {
        const qint32 idmp = ownerOfOp(idstockop);
        KorvaneData::Transaction t;
        lockOwner(idmp);
        const std::optional<Op> old = readOp(idstockop);
        if (!old) return;
        const QString now = nowText();
        RunningTotal c = openCumul(old->serie, now);
        Execute(QStringLiteral("DELETE FROM stock_op WHERE idstockop = ?;"), {idstockop});
        if (c.present) {
            noteRemoved(c, *old);
            finishCumul(c, now);
        }
        t.Commit();
    });
}

}  // namespace Stock
