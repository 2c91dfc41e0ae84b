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

using KorvaneAppData::FormatQuantite;
using KorvaneData::CloseRs;
using KorvaneData::DateToStr;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace KorvaneAppPrint {

namespace {

constexpr int kMarginDays = 14;
constexpr int kMaxDays = 60;
constexpr qint32 kDivisionByZero = 11;

// Identifiers read from the database as numbers, written into an IN list.
QString idList(const QList<qint32>& ids) {
    QStringList texts;
    for (qint32 id : ids) texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

QList<qint32> idsOf(const QString& sql, const QVariantList& params) {
    QList<qint32> ids;
    qv::RecordSet rs = OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext())
        if (!rs.Field(0).isNull()) ids << Compat::CLng(rs.Field(0));
    CloseRs(rs);
    return ids;
}

void appendSums(QList<DayEntry>& list, const QString& day, qv::RecordSet rs) {
    for (; !rs.Eof(); rs.MoveNext()) {
        const double somme = Compat::CDbl(rs.Field(QStringLiteral("somme")));
        if (somme > 0) list.append({day, Compat::CLng(rs.Field(QStringLiteral("idproduit"))), somme});
    }
    CloseRs(rs);
}

// Moves the entries of one list to where they belong; those that stay keep their order.
void classify(QList<DayEntry>& list, QList<DayEntry>& asSuch, ConsoLists& lists, qint32 idmp) {
    for (qsizetype i = 0; i < list.size();) {
        const DayEntry e = list[i];
        bool made = false;
        qv::RecordSet batches = OpenReq(
            QStringLiteral("SELECT commande_fab.quantite, fab.quantitefab FROM commande_fab NATURAL LEFT JOIN fab WHERE idproduit = ?;"),
            {e.idproduit});
        if (!batches.Eof()) {
            // The line's weighed total, taken once per batch with that batch's share.
            const double w = KorvaneData::GetSum(QStringLiteral("SELECT SUM(quantitefabmp) FROM commande_fab NATURAL JOIN fab_mp "
                                                                "WHERE idproduit = ? AND idmp = ? AND quantitepesee IS NOT NULL;"),
                                                 {e.idproduit, idmp});
            for (; !batches.Eof(); batches.MoveNext()) {
                if (!(w > 0)) continue;
                const Compat::Single part = Compat::CSng(batches.Field(QStringLiteral("quantite")));
                const Compat::Single whole = Compat::CSng(batches.Field(QStringLiteral("quantitefab")));
                if (whole == 0) qv::Raise(kDivisionByZero, QStringLiteral("Division par zéro"));
                lists.made.append({e.day, e.idproduit, double(part / whole) * w});
                made = true;
            }
        }
        CloseRs(batches);
        if (made) {
            list.removeAt(i);
            continue;
        }
        qv::RecordSet sold = OpenReq(QStringLiteral("SELECT * FROM commande_mp_produit WHERE idproduit = ?;"), {e.idproduit});
        const bool asMp = !sold.Eof();
        const bool destocked = asMp && !sold.Field(QStringLiteral("idstockop")).isNull();
        CloseRs(sold);
        if (!asMp) {
            ++i;
            continue;
        }
        (destocked ? lists.destocked : asSuch).append(e);
        list.removeAt(i);
    }
}

// Sums with each addition rounded back to whole kilograms, as 32-bit numbers.
qint32 daySum(const QList<DayEntry>& list, const QString& day) {
    double sum = 0;
    for (const DayEntry& e : list)
        if (e.day == day) sum = Compat::CLng(sum + e.quantite);
    return qint32(sum);
}

QString withSecond(qint64 first, qint64 second) {
    return FormatQuantite(first) + (second != 0 ? QStringLiteral("\r\n") + FormatQuantite(second) : QString());
}

void addChecked(qint64& sum, qint64 q) {
    sum += q;
    if (sum > std::numeric_limits<qint32>::max() || sum < std::numeric_limits<qint32>::min())
        qv::Raise(qv::Err::Overflow, QStringLiteral("Dépassement de capacité"));
}

}  // namespace

ConsoLists GatherConso(qint32 idmp, qint32 iddepot, const QDate& first, const QDate& last) {
    ConsoLists lists;
    QList<qint32> exclusion;
    const QString from = DateToStr(first.addDays(-kMarginDays).startOfDay(), 8) + QStringLiteral("0000");
    const QString to = DateToStr(last.addDays(kMarginDays).startOfDay(), 8) + QStringLiteral("2359");

    qv::RecordSet trips =
        OpenReq(QStringLiteral("SELECT * FROM planning WHERE dateheureplanning >= ? AND dateheureplanning <= ?;"), {from, to});
    for (; !trips.Eof(); trips.MoveNext()) {
        const QString day = ValueText(trips.Field(QStringLiteral("dateheureplanning"))).left(8);
        const qint32 idplanning = Compat::CLng(trips.Field(QStringLiteral("idplanning")));
        const QList<qint32> all =
            idsOf(QStringLiteral("SELECT DISTINCT cpl.idproduit FROM commande_planning cpl WHERE cpl.idplanning = ?;"), {idplanning});
        const QList<qint32> depotLines =
            iddepot == 0 ? all
                         : idsOf(QStringLiteral("SELECT DISTINCT cpl.idproduit FROM commande_planning cpl LEFT JOIN commande_produit cp "
                                                "ON cpl.idproduit = cp.idproduit WHERE cpl.idplanning = ? AND cp.iddepot = ?;"),
                                 {idplanning, iddepot});
        // Every line of the trip stays out of the ordered ones, whatever its depot.
        exclusion << all;
        if (!depotLines.isEmpty())
            appendSums(lists.planned, day,
                       OpenReq(QStringLiteral("SELECT idproduit, SUM(quantitecommandemp) AS somme FROM commande_mp WHERE idproduit IN (") +
                                   idList(depotLines) + QStringLiteral(") AND commande_mp.idmp = ? GROUP BY idproduit;"),
                               {idmp}));
    }
    CloseRs(trips);

    // In a set order, so that a line in two pre-plannings counts under the first.
    qv::RecordSet pre = OpenReq(QStringLiteral("SELECT * FROM preplanning WHERE datepreplanning >= ? AND datepreplanning <= ? "
                                               "ORDER BY idpreplanning;"),
                                {from, to});
    for (; !pre.Eof(); pre.MoveNext()) {
        const QString day = ValueText(pre.Field(QStringLiteral("datepreplanning"))).left(8);
        QString sql = QStringLiteral(
            "SELECT cp.idproduit, cp.iddepot, SUM(cmp.quantitecommandemp) AS somme FROM preplanning_produit ppp "
            "LEFT JOIN commande_produit cp ON ppp.idproduit = cp.idproduit "
            "INNER JOIN commande_mp cmp ON cp.idproduit = cmp.idproduit WHERE ppp.idpreplanning = ? AND cmp.idmp = ?");
        if (!exclusion.isEmpty()) sql += QStringLiteral(" AND NOT ppp.idproduit IN (") + idList(exclusion) + QLatin1Char(')');
        qv::RecordSet rows = OpenReq(sql + QStringLiteral(" GROUP BY cp.idproduit, cp.iddepot;"),
                                     {Compat::CLng(pre.Field(QStringLiteral("idpreplanning"))), idmp});
        for (; !rows.Eof(); rows.MoveNext()) {
            const qint32 idproduit = Compat::CLng(rows.Field(QStringLiteral("idproduit")));
            exclusion << idproduit;
            const double somme = Compat::CDbl(rows.Field(QStringLiteral("somme")));
            if ((iddepot == 0 || iddepot == KorvaneData::ValueWhole(rows.Field(QStringLiteral("iddepot")))) && somme > 0)
                lists.planned.append({day, idproduit, somme});
        }
        CloseRs(rows);
    }
    CloseRs(pre);

    QString sql = QStringLiteral("SELECT c.datesouhaitee, cp.idproduit FROM commande c NATURAL JOIN commande_produit cp "
                                 "WHERE c.datesouhaitee >= ? AND c.datesouhaitee <= ? AND c.statutcommande != '3'");
    QVariantList params{DateToStr(first.startOfDay(), 8) + QStringLiteral("0000"), DateToStr(last.startOfDay(), 8) + QStringLiteral("2359")};
    if (iddepot != 0) {
        sql += QStringLiteral(" AND cp.iddepot = ?");
        params << iddepot;
    }
    if (!exclusion.isEmpty()) sql += QStringLiteral(" AND NOT cp.idproduit IN (") + idList(exclusion) + QLatin1Char(')');
    qv::RecordSet orders = OpenReq(sql + QLatin1Char(';'), params);
    for (; !orders.Eof(); orders.MoveNext())
        appendSums(lists.ordered, ValueText(orders.Field(QStringLiteral("datesouhaitee"))).left(8),
                   OpenReq(QStringLiteral("SELECT idproduit, SUM(quantitecommandemp) AS somme FROM commande_mp "
                                          "WHERE idproduit = ? AND idmp = ? GROUP BY idproduit;"),
                           {Compat::CLng(orders.Field(QStringLiteral("idproduit"))), idmp}));
    CloseRs(orders);

    classify(lists.ordered, lists.orderedMp, lists, idmp);
    classify(lists.planned, lists.plannedMp, lists, idmp);
    return lists;
}

bool LayOutConsoMP(ClsKorvanePrint& job, const QString& mode, qint32 iddepot, const QList<qint32>& selection,
                   const QDate& first, const QDate& last) {
    if (selection.isEmpty()) return false;
    StartDirectList(job, QStringLiteral("ConsoMP"), QStringLiteral("consomp_") + FileStamp(), mode, 1,
                    QStringLiteral("Consommation de MP du ") + Compat::Format(first, QStringLiteral("dd/mm/yyyy")) +
                        QStringLiteral(" au ") + Compat::Format(last, QStringLiteral("dd/mm/yyyy")));
    qv::RecordSet mps =
        OpenReq(QStringLiteral("SELECT idmp, nommp FROM mp WHERE idmp IN (") + idList(selection) + QStringLiteral(") ORDER BY nommp;"));
    const int count = mps.RecordCount();
    Compat::Single t = 0;
    for (int n = 0; !mps.Eof(); mps.MoveNext(), ++n) {
        const qint32 idmp = Compat::CLng(mps.Field(QStringLiteral("idmp")));
        const QString nommp = ValueText(mps.Field(QStringLiteral("nommp")));
        if (idmp == 0) {
            qv::MsgBox(QStringLiteral("Matière première inconnue : ") + nommp);
            CloseRs(mps);
            return false;
        }
        job.AddTable(nommp, 0, t, GetFont(QStringLiteral("Arial"), 10, false, false, false),
                     GetFont(QStringLiteral("Arial"), 12, true, false, false), false);
        job.AddCol(nommp, 45, 0, 0, false, false);
        for (const char* title : {"Qté fab.", "Planifiée", "Commandée", "Plan+Comm", "Total"})
            job.AddCol(QString::fromUtf8(title), 30, 8, 1, qstrcmp(title, "Qté fab.") != 0, false);
        job.StartTable();

        const ConsoLists l = GatherConso(idmp, iddepot, first, last);
        qint64 f = 0, p = 0, o = 0, g = 0;
        QDate d = first;
        for (int days = 0; d <= last && days < kMaxDays; d = d.addDays(1), ++days) {
            const QString s = DateToStr(d.startOfDay(), 8);
            const qint64 pl = daySum(l.planned, s), ol = daySum(l.ordered, s), ma = daySum(l.made, s);
            const qint64 pr = daySum(l.plannedMp, s), orr = daySum(l.orderedMp, s), ds = daySum(l.destocked, s);
            const qint64 tt = pl + ol + ma + pr + orr + ds;
            if (tt <= 0) continue;
            job.AddRow(Cells({Compat::Format(d, QStringLiteral("ddd dd mmm yy")), withSecond(ma, ds), withSecond(pl, pr),
                              withSecond(ol, orr), FormatQuantite(pl + pr + ol + orr), FormatQuantite(tt)}),
                       0);
            addChecked(f, ma + ds);
            addChecked(p, pl + pr);
            addChecked(o, ol + orr);
            addChecked(g, tt);
        }
        job.AddRow(Cells({QStringLiteral("TOTAL"), FormatQuantite(f), FormatQuantite(p), FormatQuantite(o), FormatQuantite(p + o),
                          FormatQuantite(g)}),
                   0);
        t = job.EndTable(false) + 5;
        double percent = double(n + 1) * 100 / count;
        qv::StatusProgress(percent);
        QCoreApplication::processEvents();
    }
    CloseRs(mps);
    return true;
}

void ImprimerConsoMP(const QString& mode, qint32 iddepot, const QList<qint32>& selection, const QDate& first, const QDate& last) {
    QStringList ids;
    for (qint32 id : selection) ids << QString::number(id);
    Trap("AppPrint.ImprimerConsoMP", Propagate, {mode, iddepot, ids.join(QLatin1Char(',')), first, last}, [&] {
        if (selection.isEmpty()) return KorvaneFunctions::DoBeep();
        ClsKorvanePrint job;
        if (LayOutConsoMP(job, mode, iddepot, selection, first, last)) job.EndPrinting(0, 0);
    });
}

}  // namespace KorvaneAppPrint
