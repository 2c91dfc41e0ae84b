/*
 * Rewrites stock operations at a balance date through the ledger's add, modify and delete calls,
 * which keep a series' running sums in step when it has them. StocksBilanCellule splits one cell's
 * history at the date: cellOps reads each half, fit brings the earlier entries to the estimated
 * quantity, and the result goes into the new series ahead of the later rows. StocksBilan stays
 * inside one series and nets two date-ordered lists. Neither writes mp.quantitemp or the depot
 * totals, which stay as they were until the ledger recomputes them.
 */
#include "stock/StockBalance.h"

#include "stock/StockLedger.h"

#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/ErrorHandler.h"

namespace Stock {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::DateToStr;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

// The same test as the ledger's isCleaning; an empty letter gives false before at(0) is reached.
bool isDigit(const QString& lettre) {
    return lettre.size() == 1 && lettre.at(0) >= QLatin1Char('0') && lettre.at(0) <= QLatin1Char('9');
}

// An entry carried into the new series.
struct Intake {
    // 0 when the old row had no receipt or fit made the entry; it is then written as 0, not as
    // NULL.
    qint32 idstockentree = 0;
    qint32 quantite = 0;
    QString dateheure;
};

struct CellOp {
    QVariant idstockentree;
    qint32 quantite = 0;
    QString lettre;
    QString dateheure;
};

// The operations of the cell in the series, before/at or after the date, in
// (date, creation) order; the cell compared exactly.
QList<CellOp> cellOps(qint32 serie, const QString& cell, const QString& quand, bool after) {
    QList<CellOp> ops;
    // The two bounds meet without gap or overlap: an operation dated exactly at the date is
    // carried by the first read and not copied by the second.
    RecordSet rs = OpenReq(QStringLiteral("SELECT idstockentree, quantiteop, lettrechangement, dateheureop, nocellule FROM stock_op "
                                          "WHERE idstockserie = ? AND dateheureop %1 ? AND nocellule = ? "
                                          "ORDER BY dateheureop, idstockop;")
                               .arg(after ? QStringLiteral(">") : QStringLiteral("<=")),
                           {serie, quand, cell});
    for (; !rs.Eof(); rs.MoveNext()) {
        // SQL may also match another spelling, such as the name with trailing spaces; those rows
        // are another cell's.
        if (rs.Field(QStringLiteral("nocellule")).toString() != cell) continue;
        ops << CellOp{rs.Field(QStringLiteral("idstockentree")), rs.Field(QStringLiteral("quantiteop")).toInt(),
                      rs.Field(QStringLiteral("lettrechangement")).toString(), rs.Field(QStringLiteral("dateheureop")).toString()};
    }
    CloseRs(rs);
    return ops;
}

// Fits the entries to the estimated quantity: the oldest are used up first,
// a surplus goes to the newest, a negative estimate replaces them all.
void fit(QList<Intake>& entrees, qint64 total, qint32 estime, const QString& quand) {
    // Expects total to be the sum of the entries, oldest first. Entries of 30, 50 and 40 (total
    // 120) with an estimate of 60 leave a deficit of 60: the first drops to 0, the second to 20
    // and the third keeps 40. An estimate equal to the total changes nothing.
    if (estime < 0) {
        entrees = {Intake{0, estime, quand}};
    } else if (estime > total) {
        // Without any entry the surplus has no date of its own: the balance's.
        if (entrees.isEmpty())
            entrees << Intake{0, estime, quand};
        else
            entrees.last().quantite = qint32(entrees.last().quantite + (estime - total));
    } else if (estime < total) {
        qint64 deficit = total - estime;
        for (Intake& e : entrees) {
            if (deficit == 0) break;
            if (e.quantite < deficit) {
                deficit -= e.quantite;
                e.quantite = 0;
            } else {
                e.quantite = qint32(e.quantite - deficit);
                deficit = 0;
            }
        }
    }
}

}  // namespace

qint32 StocksBilanCellule(qint32 ancienneSerie, qint32 nouvelleSerie, qint32 idmp, const QString& nocellule, qint32 quantite,
                          const QString& lettre, const QDateTime& date) {
    return Trap("AppData.StocksBilanCellule", Propagate, {ancienneSerie, nouvelleSerie, idmp, nocellule, quantite, lettre, date}, [&] {
        const QString quand = DateToStr(date, 12);
        const QString letter = lettre.left(1);
        const bool nettoyage = isDigit(letter);
        KorvaneData::Transaction t;
        // The raw material first: the cell's operations are then read as other workstations left them.
        (void)KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp);
        const QList<CellOp> avant = cellOps(ancienneSerie, nocellule, quand, false);
        if (avant.isEmpty()) {
            // A cleaning is written with quantity 0: with any other, the ledger marks the series
            // irregular and rebuilds its sums from all its rows.
            if (nettoyage) StocksAjouterOp(nouvelleSerie, QVariant(), 0, nocellule, letter, quand);
            if (quantite != 0) StocksAjouterOp(nouvelleSerie, QVariant(), quantite, nocellule, QStringLiteral("R"), quand);
        } else {
            QList<Intake> entrees;
            qint64 total = 0;
            for (const CellOp& op : avant) {
                // Outflows are left out because the estimate already stands for what remains:
                // receipts of 100 and 50 with 30 consumed and an estimate of 110 give a total of
                // 150, and fit takes the 40 from the first, leaving 60 and 50.
                if ((op.lettre == QLatin1String("E") || op.lettre == QLatin1String("R")) && op.quantite > 0) {
                    entrees << Intake{op.idstockentree.isNull() ? 0 : op.idstockentree.toInt(), op.quantite, op.dateheure};
                    total += op.quantite;
                }
            }
            fit(entrees, total, quantite, quand);
            if (nettoyage) {
                // Created before the carried rows, since the ledger's total in order of creation
                // restarts at each cleaning and would otherwise drop them.
                StocksAjouterOp(nouvelleSerie, QVariant(), 0, nocellule, letter, quand);
                // The carried entries follow the cleaning.
                for (Intake& e : entrees) e.dateheure = quand;
            }
            if (quantite != 0)
                for (const Intake& e : entrees)
                    if (e.quantite != 0)
                        StocksAjouterOp(nouvelleSerie, e.idstockentree, e.quantite, nocellule, QStringLiteral("R"), e.dateheure);
        }
        // The later history is copied; the old rows stay where the batch and
        // order lines' links point.
        for (const CellOp& op : cellOps(ancienneSerie, nocellule, quand, true))
            StocksAjouterOp(nouvelleSerie, op.idstockentree, op.quantite, nocellule, op.lettre, op.dateheure);
        t.Commit();
        return quantite;
    });
}

void StocksBilan(qint32 idstockserie, qint32 idmp, const QDateTime& date) {
    Trap("AppData.StocksBilan", Propagate, {idstockserie, idmp, date}, [&] {
        const QString quand = DateToStr(date, 12);
        struct Row {
            qint32 id;
            qint32 quantite;
        };
        auto read = [&](const QString& condition) {
            QList<Row> rows;
            RecordSet rs = OpenReq(QStringLiteral("SELECT idstockop, quantiteop FROM stock_op WHERE idstockserie = ? "
                                                  "AND dateheureop <= ? AND ") +
                                       condition + QStringLiteral(" ORDER BY dateheureop, idstockop;"),
                                   {idstockserie, quand});
            for (; !rs.Eof(); rs.MoveNext())
                rows << Row{rs.Field(QStringLiteral("idstockop")).toInt(), rs.Field(QStringLiteral("quantiteop")).toInt()};
            CloseRs(rs);
            return rows;
        };
        KorvaneData::Transaction t;
        (void)KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp);  // before its operations are read
        // Consumption such as "S" or "M" is in neither list and stays untouched.
        QList<Row> negatifs = read(QStringLiteral("lettrechangement = 'R' AND quantiteop < 0"));
        QList<Row> positifs = read(QStringLiteral("lettrechangement IN ('R', 'E') AND quantiteop > 0"));
        QList<qint32> supprimes;
        qsizetype n = 0, p = 0;
        // Each step uses up at least one row, and the loop stops when either list ends.
        // Corrections of -30 and -50 against entries of 40 and 20: the first entry falls to 10,
        // the second correction to -40, then to -20, which remains as the only row.
        while (n < negatifs.size() && p < positifs.size()) {
            Row& neg = negatifs[n];
            Row& pos = positifs[p];
            // The signs are opposite, so the sum stays within 32 bits.
            const qint32 somme = neg.quantite + pos.quantite;
            if (somme < 0) {
                neg.quantite = somme;
                StocksModifierOp(neg.id, somme);
                supprimes << pos.id;
                ++p;
            } else if (somme == 0) {
                supprimes << neg.id << pos.id;
                ++n;
                ++p;
            } else {
                pos.quantite = somme;
                StocksModifierOp(pos.id, somme);
                supprimes << neg.id;
                ++n;
            }
        }
        // The deletions come last, in the order they were marked.
        for (qint32 id : supprimes) StocksSupprimerOp(id);
        t.Commit();
    });
}

}  // namespace Stock
