/*
 * Works out the daily demand for raw materials from trips, pre-plannings and orders, and prints it
 * as one table per raw material. The gatherer's constructor runs the statements for all the
 * materials together and keeps the results by material and order line; lists() then sorts one
 * material's entries from that memory, without a query. A line counts at its most advanced stage:
 * trips take it out of the pre-plannings and orders, and pre-plannings take it out of the orders.
 * The layout sums the sorted lists day by day.
 */
#include "reports/Consumption.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"
#include "base/Status.h"

#include <QCoreApplication>
#include <limits>

using Manufacturing::FormatQuantite;
using KorvaneData::CloseRs;
using KorvaneData::DateToStr;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {

// Trips and pre-plannings are read this far beyond both ends of the period. An order wished inside
// it but carried by a trip just outside is thus known as planned and not counted as ordered.
// Entries dated in the margins stay in the lists, but the printed days do not reach them.
constexpr int kMarginDays = 14;
// Limits the days walked by the layout, not those gathered: a period of 90 days prints and totals
// its first 60.
constexpr int kMaxDays = 60;
constexpr qint32 kDivisionByZero = 11;

// Identifiers read from the database as numbers, written into an IN list.
QString idList(const QList<qint32>& ids) {
    // An empty list gives an empty text, and some engines refuse "IN ()", so callers have to turn
    // back an empty list first.
    QStringList texts;
    for (qint32 id : ids) texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

// Trips in the margins carry the line: it is planned, never ordered.
QString notOnTrip(const QString& line) {
    // The line argument is a column of the enclosing statement, spliced in as it stands. The text
    // brings two placeholders, to be bound to the start and end of the margins at the place where
    // it is inserted. The x prefixes keep its aliases apart from those outside.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM commande_planning xcpl JOIN planning xp ON xp.idplanning = xcpl.idplanning "
                          "WHERE xcpl.idproduit = ") +
           line + QStringLiteral(" AND xp.dateheureplanning >= ? AND xp.dateheureplanning <= ?)");
}

// Sums with each addition rounded back to whole kilograms, as 32-bit numbers.
qint32 daySum(const QList<DayEntry>& list, const QString& day) {
    // Rounding at each step changes the result: three entries of 0.4 kg give 0, where rounding
    // their sum of 1.2 would give 1. Days are compared as eight-character texts, so both sides
    // must be cut the same way.
    double sum = 0;
    for (const DayEntry& e : list)
        if (e.day == day) sum = KorvaneFunctions::CLng(sum + e.quantite);
    return qint32(sum);
}

// The second quantity goes on a line of its own inside the same cell, and is left out when it is
// zero.
QString withSecond(qint64 first, qint64 second) {
    return FormatQuantite(first) + (second != 0 ? QStringLiteral("\r\n") + FormatQuantite(second) : QString());
}

// The sum is held in 64 bits so that it can pass the 32-bit range and be caught here; the error is
// raised on the first day that takes a total out of range.
void addConsumption(qint64& sum, qint64 q) {
    sum += q;
    if (sum > std::numeric_limits<qint32>::max() || sum < std::numeric_limits<qint32>::min())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
}

}  // namespace

// The order of the statements matters. Trips come first, pre-plannings then record what they hold,
// orders skip what was recorded, and the last three statements read only the lines kept so far.
// With no raw material the maps stay empty, and lists() returns empty lists.
ConsoGatherer::ConsoGatherer(const QList<qint32>& idmps, qint32 iddepot, const QDate& first, const QDate& last) {
    if (idmps.isEmpty()) return;
    const QString mps = idList(idmps);
    // Dates are compared as texts with the hour and minute at the end, so 0000 and 2359 take in
    // both end days whole. A period from 15 to 20 March 2024 is read from 202403010000 to
    // 202404032359.
    const QString from = DateToStr(first.addDays(-kMarginDays).startOfDay(), 8) + QStringLiteral("0000");
    const QString to = DateToStr(last.addDays(kMarginDays).startOfDay(), 8) + QStringLiteral("2359");

    // Every statement starts from the period's trips, pre-plannings or orders
    // and reaches the raw-material lines through their order line. "+ 0"
    // keeps the raw material and the depot out of the index choice on every
    // engine (MariaDB drops a unary "+"): an engine would otherwise start,
    // now and then, from every line of those raw materials or that depot, ten
    // years of them.
    // Trips: each line once per trip that carries it, in the trip's day.
    QString sql = QStringLiteral(
        "SELECT t.idplanning, t.dateheureplanning, cmp.idproduit, cmp.idmp, SUM(cmp.quantitecommandemp) AS somme FROM "
        "(SELECT DISTINCT p.idplanning, p.dateheureplanning, cpl.idproduit FROM planning p "
        "JOIN commande_planning cpl ON cpl.idplanning = p.idplanning ");
    // Values are bound in the order of the question marks: here the depot's stands in the join,
    // ahead of the two dates.
    QVariantList params;
    if (iddepot != 0) {
        sql += QStringLiteral("JOIN commande_produit cp ON cp.idproduit = cpl.idproduit AND cp.iddepot + 0 = ? ");
        params << iddepot;
    }
    params << from << to;
    sql += QStringLiteral("WHERE p.dateheureplanning >= ? AND p.dateheureplanning <= ?) t "
                          "JOIN commande_mp cmp ON cmp.idproduit = t.idproduit ");
    // The DISTINCT above is done before this join, so a line recorded twice on one trip does not
    // double the sum of its raw-material rows.
    KorvaneData::RecordSet trips = OpenReq(sql + QStringLiteral("WHERE cmp.idmp + 0 IN (") + mps +
                                      QStringLiteral(") GROUP BY t.idplanning, t.dateheureplanning, cmp.idproduit, cmp.idmp "
                                                     "ORDER BY t.dateheureplanning, t.idplanning, cmp.idproduit;"),
                                  params);
    // A set, because the same line comes back for several materials or trips and its details need
    // fetching once.
    QSet<qint32> lines;
    for (; !trips.Eof(); trips.MoveNext()) {
        const double somme = KorvaneFunctions::CDbl(trips.Field(QStringLiteral("somme")));
        if (!(somme > 0)) continue;
        const qint32 idproduit = KorvaneFunctions::CLng(trips.Field(QStringLiteral("idproduit")));
        // The first eight characters drop the time, which leaves the day key that daySum compares.
        m_planned[KorvaneFunctions::CLng(trips.Field(QStringLiteral("idmp")))].append(
            {ValueText(trips.Field(QStringLiteral("dateheureplanning"))).left(8), idproduit, somme});
        lines << idproduit;
    }
    CloseRs(trips);

    // Pre-plannings in a set order, so that a line in two of them counts under the first.
    QHash<qint32, QSet<qint32>> prePlanned;
    // The depot is selected here and tested in the loop, unlike in the other two statements,
    // because lines of other depots must also be recorded as pre-planned. The date pair is bound
    // twice: for the pre-planning's own date, then for notOnTrip.
    KorvaneData::RecordSet pre = OpenReq(
        QStringLiteral("SELECT pp.idpreplanning, pp.datepreplanning, cp.idproduit, cp.iddepot, cmp.idmp, "
                       "SUM(cmp.quantitecommandemp) AS somme FROM preplanning pp "
                       "JOIN preplanning_produit ppp ON ppp.idpreplanning = pp.idpreplanning "
                       "LEFT JOIN commande_produit cp ON ppp.idproduit = cp.idproduit "
                       "INNER JOIN commande_mp cmp ON cp.idproduit = cmp.idproduit "
                       "WHERE pp.datepreplanning >= ? AND pp.datepreplanning <= ? AND cmp.idmp + 0 IN (") +
            mps + QStringLiteral(") AND ") + notOnTrip(QStringLiteral("ppp.idproduit")) +
            QStringLiteral(" GROUP BY pp.idpreplanning, pp.datepreplanning, cp.idproduit, cp.iddepot, cmp.idmp "
                           "ORDER BY pp.idpreplanning, cp.idproduit;"),
        {from, to, from, to});
    for (; !pre.Eof(); pre.MoveNext()) {
        const qint32 idmp = KorvaneFunctions::CLng(pre.Field(QStringLiteral("idmp")));
        const qint32 idproduit = KorvaneFunctions::CLng(pre.Field(QStringLiteral("idproduit")));
        // Kept per raw material, since the statement returns one row for each material of a line.
        QSet<qint32>& seen = prePlanned[idmp];
        if (seen.contains(idproduit)) continue;
        // Recorded before the depot and the sum are tested, so the line stays out of the orders
        // even when it adds nothing here.
        seen << idproduit;
        const double somme = KorvaneFunctions::CDbl(pre.Field(QStringLiteral("somme")));
        if ((iddepot == 0 || iddepot == KorvaneData::ValueWhole(pre.Field(QStringLiteral("iddepot")))) && somme > 0) {
            m_planned[idmp].append({ValueText(pre.Field(QStringLiteral("datepreplanning"))).left(8), idproduit, somme});
            lines << idproduit;
        }
    }
    CloseRs(pre);

    // Orders are read for the period without margins, as they count on their wished day; only the
    // search for a trip in notOnTrip uses the margins.
    sql = QStringLiteral("SELECT c.datesouhaitee, cp.idproduit, cmp.idmp, SUM(cmp.quantitecommandemp) AS somme "
                         "FROM commande c NATURAL JOIN commande_produit cp JOIN commande_mp cmp ON cmp.idproduit = cp.idproduit "
                         "WHERE c.datesouhaitee >= ? AND c.datesouhaitee <= ? AND c.statutcommande != '3' AND cmp.idmp + 0 IN (") +
          mps + QLatin1Char(')');
    params = {DateToStr(first.startOfDay(), 8) + QStringLiteral("0000"), DateToStr(last.startOfDay(), 8) + QStringLiteral("2359")};
    if (iddepot != 0) {
        sql += QStringLiteral(" AND cp.iddepot + 0 = ?");
        params << iddepot;
    }
    // The placeholders of notOnTrip come last in the text, after the optional depot, so its dates
    // are added last.
    params << from << to;
    KorvaneData::RecordSet orders = OpenReq(sql + QStringLiteral(" AND ") + notOnTrip(QStringLiteral("cp.idproduit")) +
                                       QStringLiteral(" GROUP BY c.datesouhaitee, cp.idproduit, cmp.idmp "
                                                      "ORDER BY c.datesouhaitee, cp.idproduit;"),
                                   params);
    for (; !orders.Eof(); orders.MoveNext()) {
        const qint32 idmp = KorvaneFunctions::CLng(orders.Field(QStringLiteral("idmp")));
        const qint32 idproduit = KorvaneFunctions::CLng(orders.Field(QStringLiteral("idproduit")));
        const double somme = KorvaneFunctions::CDbl(orders.Field(QStringLiteral("somme")));
        if (prePlanned.value(idmp).contains(idproduit) || !(somme > 0)) continue;
        m_ordered[idmp].append({ValueText(orders.Field(QStringLiteral("datesouhaitee"))).left(8), idproduit, somme});
        lines << idproduit;
    }
    CloseRs(orders);
    // Without lines the IN lists below would be empty, and there is nothing to sort.
    if (lines.isEmpty()) return;

    // What sorts the lines found: their batches, their weighed raw materials, their sale as such.
    const QString inLines = idList(QList<qint32>(lines.begin(), lines.end()));
    // NATURAL joins match on every column name the two tables share, so a column added to one
    // under a name the other has changes the result. The LEFT join keeps an entry whose batch is
    // not found.
    KorvaneData::RecordSet batches = OpenReq(QStringLiteral("SELECT commande_fab.idproduit, commande_fab.quantite, fab.quantitefab "
                                                   "FROM commande_fab NATURAL LEFT JOIN fab WHERE commande_fab.idproduit IN (") +
                                    inLines + QStringLiteral(") ORDER BY commande_fab.idproduit, commande_fab.idcommandefab;"));
    for (; !batches.Eof(); batches.MoveNext())
        m_batches[KorvaneFunctions::CLng(batches.Field(QStringLiteral("idproduit")))].append(
            {batches.Field(QStringLiteral("quantite")), batches.Field(QStringLiteral("quantitefab"))});
    CloseRs(batches);
    // The quantity summed is quantitefabmp; quantitepesee only decides whether a row counts. A
    // line with nothing weighed gets no entry, which lists() reads as 0.
    KorvaneData::RecordSet weighed = OpenReq(
        QStringLiteral("SELECT commande_fab.idproduit, fab_mp.idmp, SUM(fab_mp.quantitefabmp) AS somme FROM commande_fab "
                       "NATURAL JOIN fab_mp WHERE commande_fab.idproduit IN (") +
        inLines + QStringLiteral(") AND fab_mp.idmp + 0 IN (") + mps +
        QStringLiteral(") AND fab_mp.quantitepesee IS NOT NULL GROUP BY commande_fab.idproduit, fab_mp.idmp;"));
    for (; !weighed.Eof(); weighed.MoveNext())
        m_weighed.insert({KorvaneFunctions::CLng(weighed.Field(QStringLiteral("idproduit"))), KorvaneFunctions::CLng(weighed.Field(QStringLiteral("idmp")))},
                         KorvaneFunctions::CDbl(weighed.Field(QStringLiteral("somme"))));
    CloseRs(weighed);
    // This gives three cases: a line absent from the map is not sold as such, false means sold as
    // such without a stock operation, and true means with one.
    KorvaneData::RecordSet sold = OpenReq(QStringLiteral("SELECT idproduit, idstockop FROM commande_mp_produit WHERE idproduit IN (") + inLines +
                                 QStringLiteral(");"));
    for (; !sold.Eof(); sold.MoveNext())
        m_sold.insert(KorvaneFunctions::CLng(sold.Field(QStringLiteral("idproduit"))), !sold.Field(QStringLiteral("idstockop")).isNull());
    CloseRs(sold);
}

// Works on copies, so the gathered data serves any number of calls. An entry with weighed batches
// becomes made; failing that, one sold as such moves to the destocked or as-such list; the rest
// stay planned or ordered.
ConsoLists ConsoGatherer::lists(qint32 idmp) const {
    ConsoLists lists;
    lists.planned = m_planned.value(idmp);
    lists.ordered = m_ordered.value(idmp);
    // Moves the entries of one list to where they belong; those that stay keep their order.
    const auto classify = [&](QList<DayEntry>& list, QList<DayEntry>& asSuch) {
        for (qsizetype i = 0; i < list.size();) {
            // A copy, because the entry is used before and after the list changes. The index moves
            // on only when the entry stays: after a removal the next one has slid into its place.
            const DayEntry e = list[i];
            bool made = false;
            // The line's weighed total, taken once per batch with that batch's share.
            const double w = m_weighed.value({e.idproduit, idmp});
            for (const Batch& b : m_batches.value(e.idproduit)) {
                if (!(w > 0)) continue;
                const KorvaneFunctions::Single part = KorvaneFunctions::CSng(b.quantite);
                const KorvaneFunctions::Single whole = KorvaneFunctions::CSng(b.quantitefab);
                // Reached only when something was weighed for the line, so an empty batch size
                // raises no error for a line not yet weighed.
                if (whole == 0) KorvaneFunctions::Raise(kDivisionByZero, QStringLiteral("Division par zéro"));
                // A batch entry of 500 out of 2000 with 120 kg weighed gives 30 kg. It is dated on
                // the trip's or order's day, not on the day of making.
                lists.made.append({e.day, e.idproduit, double(part / whole) * w});
                made = true;
            }
            if (made) {
                list.removeAt(i);
                continue;
            }
            const auto sold = m_sold.constFind(e.idproduit);
            if (sold == m_sold.cend()) {
                ++i;
                continue;
            }
            (*sold ? lists.destocked : asSuch).append(e);
            list.removeAt(i);
        }
    };
    // Both calls add to the same made and destocked lists; only the as-such list differs.
    classify(lists.ordered, lists.orderedMp);
    classify(lists.planned, lists.plannedMp);
    return lists;
}

// Runs the whole set of statements for a single raw material. For several, build one ConsoGatherer
// and call lists() for each.
ConsoLists GatherConso(qint32 idmp, qint32 iddepot, const QDate& first, const QDate& last) {
    return ConsoGatherer({idmp}, iddepot, first, last).lists(idmp);
}

// The name order becomes the order of the printed tables. A number not found in mp is simply
// missing from the result and gets no table.
QList<QPair<qint32, QString>> RawMaterialsByName(const QList<qint32>& idmps) {
    KorvaneData::RecordSet rs =
        OpenReq(QStringLiteral("SELECT idmp, nommp FROM mp WHERE idmp IN (") + idList(idmps) + QStringLiteral(") ORDER BY nommp;"));
    QList<QPair<qint32, QString>> mps;
    for (; !rs.Eof(); rs.MoveNext())
        mps.append({KorvaneFunctions::CLng(rs.Field(QStringLiteral("idmp"))), ValueText(rs.Field(QStringLiteral("nommp")))});
    CloseRs(rs);
    return mps;
}

bool LayOutConsoMP(ClsKorvanePrint& job, const QString& mode, qint32 iddepot, const QList<qint32>& selection,
                   const QDate& first, const QDate& last) {
    if (selection.isEmpty()) return false;
    Documents::StartDirectList(job, QStringLiteral("ConsoMP"), QStringLiteral("consomp_") + Documents::FileStamp(), mode, 1,
                    QStringLiteral("Consommation de MP du ") + KorvaneFunctions::Format(first, QStringLiteral("dd/mm/yyyy")) +
                        QStringLiteral(" au ") + KorvaneFunctions::Format(last, QStringLiteral("dd/mm/yyyy")));
    const QList<QPair<qint32, QString>> mps = RawMaterialsByName(selection);
    // Taken from the rows found, not from the selection. If none was found, the gatherer stays
    // empty and the loop below, with its division by count, does not run.
    QList<qint32> ids;
    for (const auto& m : mps) ids << m.first;
    // Every raw material's demand in a few statements, then one table each.
    const ConsoGatherer gathered(ids, iddepot, first, last);
    const int count = int(mps.size());
    KorvaneFunctions::Single t = 0;
    for (int n = 0; n < count; ++n) {
        const qint32 idmp = mps[n].first;
        const QString& nommp = mps[n].second;
        // Returning false gives up the whole document, tables already laid out included, since the
        // caller ends the job only on true.
        if (idmp == 0) {
            KorvaneFunctions::MsgBox(QStringLiteral("Matière première inconnue : ") + nommp);
            return false;
        }
        job.AddTable(nommp, 0, t, Documents::GetFont(QStringLiteral("Arial"), 10, false, false, false),
                     Documents::GetFont(QStringLiteral("Arial"), 12, true, false, false), false);
        job.AddCol(nommp, 45, 0, 0, false, false);
        for (const char* title : {"Qté fab.", "Planifiée", "Commandée", "Plan+Comm", "Total"})
            job.AddCol(QString::fromUtf8(title), 30, 8, 1, qstrcmp(title, "Qté fab.") != 0, false);
        job.StartTable();

        const ConsoLists l = gathered.lists(idmp);
        qint64 f = 0, p = 0, o = 0, g = 0;
        QDate d = first;
        for (int days = 0; d <= last && days < kMaxDays; d = d.addDays(1), ++days) {
            const QString s = DateToStr(d.startOfDay(), 8);
            // Held in 64 bits so that the six daily sums can be added without overflow.
            const qint64 pl = daySum(l.planned, s), ol = daySum(l.ordered, s), ma = daySum(l.made, s);
            const qint64 pr = daySum(l.plannedMp, s), orr = daySum(l.orderedMp, s), ds = daySum(l.destocked, s);
            const qint64 tt = pl + ol + ma + pr + orr + ds;
            // Skipped ahead of the totals as well, so the TOTAL row adds up exactly the rows
            // printed.
            if (tt <= 0) continue;
            // Made sits above destocked, and each planned or ordered quantity above its as-such
            // part. With 100 made, 300 planned plus 50 as such, and 200 ordered, Plan+Comm shows
            // 550 and Total 650.
            job.AddRow(Documents::Cells({KorvaneFunctions::Format(d, QStringLiteral("ddd dd mmm yy")), withSecond(ma, ds), withSecond(pl, pr),
                              withSecond(ol, orr), FormatQuantite(pl + pr + ol + orr), FormatQuantite(tt)}),
                       0);
            addConsumption(f, ma + ds);
            addConsumption(p, pl + pr);
            addConsumption(o, ol + orr);
            addConsumption(g, tt);
        }
        // Written even when no day had any demand; it then shows zeros.
        job.AddRow(Documents::Cells({QStringLiteral("TOTAL"), FormatQuantite(f), FormatQuantite(p), FormatQuantite(o), FormatQuantite(p + o),
                          FormatQuantite(g)}),
                   0);
        // The next table starts 5 below the end of this one.
        t = job.EndTable(false) + 5;
        // Counting from n + 1 brings the last table to 100: four materials give 25, 50, 75 and
        // 100.
        double percent = double(n + 1) * 100 / count;
        KorvaneFunctions::StatusProgress(percent);
        // Lets the progress display repaint during a long run. It also delivers user input, so
        // interface code can run between two tables.
        QCoreApplication::processEvents();
    }
    return true;
}

void ImprimerConsoMP(const QString& mode, qint32 iddepot, const QList<qint32>& selection, const QDate& first, const QDate& last) {
    QStringList ids;
    for (qint32 id : selection) ids << QString::number(id);
    // The selection is joined into one text only to be passed to Trap among the call's arguments;
    // the layout receives the list itself.
    Trap("AppPrint.ImprimerConsoMP", Propagate, {mode, iddepot, ids.join(QLatin1Char(',')), first, last}, [&] {
        if (selection.isEmpty()) return KorvaneFunctions::DoBeep();
        ClsKorvanePrint job;
        if (LayOutConsoMP(job, mode, iddepot, selection, first, last)) job.EndPrinting(0, 0);
    });
}

}  // namespace Reports
