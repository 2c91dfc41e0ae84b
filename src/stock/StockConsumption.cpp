/*
 * Posts the raw material that batches and order lines take from stock as negative operations in
 * the ledger. StocksFabrication reads a batch's lines and hands each to debitBatchLine;
 * StocksProduit posts one order line itself, or calls StocksFabrication for its batches when it
 * has no row in commande_mp_produit. The idstockop column of the source row carries the state
 * between runs and decides between a new operation and a rewrite. StocksChange refreshes the raw
 * material's totals itself, whereas StocksModifierOp does not, so each rewrite is followed by
 * StocksRecalcQuantite.
 */
#include "stock/StockConsumption.h"

#include "stock/StockLedger.h"

#include "data/DateTexts.h"
#include "data/DialectLocks.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"

namespace Stock {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::GetField;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

struct BatchLine {
    qint32 idfabmp = 0;
    qint32 idmp = 0;
    QString nocellule;
    qint32 quantitefabmp = 0;
    QVariant quantitepesee;  // null: not weighed
    // Dates a new operation and, after a new weighing, replaces the date of the existing one.
    QString dateheure;
    QVariant idstockop;      // null: not debited
};

// Locked: another workstation debiting the same batch waits, then sees the links we wrote.
QList<BatchLine> batchLines(qint32 idfab) {
    QList<BatchLine> lines;
    RecordSet rs = OpenReq(QStringLiteral("SELECT idfabmp, idmp, nocellule, quantitefabmp, quantitepesee, dateheure, idstockop "
                                          "FROM fab_mp WHERE idfab = ? ORDER BY idfabmp") +
                               KorvaneData::ForUpdate(),
                           {idfab});
    for (; !rs.Eof(); rs.MoveNext()) {
        BatchLine l;
        l.idfabmp = rs.Field(QStringLiteral("idfabmp")).toInt();
        l.idmp = rs.Field(QStringLiteral("idmp")).toInt();
        l.nocellule = rs.Field(QStringLiteral("nocellule")).toString();
        l.quantitefabmp = rs.Field(QStringLiteral("quantitefabmp")).toInt();
        l.quantitepesee = rs.Field(QStringLiteral("quantitepesee"));
        l.dateheure = rs.Field(QStringLiteral("dateheure")).toString();
        l.idstockop = rs.Field(QStringLiteral("idstockop"));
        lines << l;
    }
    CloseRs(rs);
    return lines;
}

// Must run in the transaction that holds batchLines' lock, because the choice rests on the link
// copied in l. A line with a target of 500 and no weighing books -500; once weighed at 480, the
// next run finds -500 booked and rewrites it to -480.
void debitBatchLine(const BatchLine& l) {
    if (l.idstockop.isNull()) {
        const bool weighed = !l.quantitepesee.isNull();
        // A weighing of zero differs from no weighing: the link 0 marks the line as handled, so
        // later runs skip the booking below.
        if (weighed && KorvaneFunctions::CLng(l.quantitepesee) == 0) {
            Execute(QStringLiteral("UPDATE fab_mp SET idstockop = 0 WHERE idfabmp = ?;"), {l.idfabmp});
            return;
        }
        const qint32 quantite = weighed ? KorvaneFunctions::CLng(l.quantitepesee) : l.quantitefabmp;
        // Receipt 0 with this letter is stored as NULL by StocksChange.
        const qint32 op = StocksChange(l.idmp, l.nocellule, 0, -quantite, QStringLiteral("S"), KorvaneData::StrToDate(l.dateheure));
        // Without this link the next run would debit the line a second time.
        Execute(QStringLiteral("UPDATE fab_mp SET idstockop = ? WHERE idfabmp = ?;"), {op, l.idfabmp});
        return;
    }
    // Already booked from its target and still not weighed: there is nothing to correct.
    if (l.quantitepesee.isNull()) return;
    const qint32 idstockop = KorvaneFunctions::CLng(l.idstockop);
    const qint32 pesee = KorvaneFunctions::CLng(l.quantitepesee);
    // Link 0 reads as booked 0: a line weighed as zero never gets an operation.
    const qint32 booked = ValueWhole(GetField(QStringLiteral("stock_op"), QStringLiteral("quantiteop"), QStringLiteral("idstockop"),
                                                idstockop, 0));
    // Whether the operation is still in its raw material's current series, read under that raw material's lock.
    KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), l.idmp);
    // Operations hold outflows as negatives, hence the comparison with -pesee; an equal quantity
    // needs no rewrite.
    if (booked == 0 || booked == -pesee || !StocksModifiable(idstockop)) return;
    StocksModifierOp(idstockop, -pesee, l.dateheure);
    StocksRecalcQuantite(l.idmp);
}

}  // namespace

QString StocksFabrication(qint32 idfab) {
    return Trap("AppData.StocksFabrication", Propagate, {idfab}, [&] {
        // The lines are read inside the retried block, so a new attempt decides from the links as
        // they then stand.
        return KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            const QList<BatchLine> lines = batchLines(idfab);
            if (lines.isEmpty()) {
                KorvaneFunctions::DoBeep();
                return QString();
            }
            for (const BatchLine& l : lines) debitBatchLine(l);
            t.Commit();
            return QString();
        });
    });
}

void StocksProduit(qint32 idproduit) {
    Trap("AppData.StocksProduit", Propagate, {idproduit}, [&] {
        KorvaneData::Transaction t;
        // The line before its raw material (data/Transaction.h): two
        // workstations posting it read its operation one after the other.
        if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit)) return t.Commit();
        RecordSet rs = OpenReq(QStringLiteral("SELECT idstockop, nocellule, dateheure FROM commande_mp_produit WHERE idproduit = ?;"),
                               {idproduit});
        if (rs.Eof()) {
            CloseRs(rs);
            // DISTINCT because several rows can name the same batch, which needs to be run just
            // once.
            const QVariantList fabs =
                KorvaneData::ListFromReq(QStringLiteral("SELECT DISTINCT idfab FROM commande_fab WHERE idproduit = ?;"), {idproduit});
            for (const QVariant& idfab : fabs)
                if (!idfab.isNull() && !idfab.toString().isEmpty()) StocksFabrication(KorvaneFunctions::CLng(idfab));
            t.Commit();
            return;
        }
        const QVariant idstockop = rs.Field(QStringLiteral("idstockop"));
        const QString nocellule = rs.Field(QStringLiteral("nocellule")).toString();
        const QString dateheure = rs.Field(QStringLiteral("dateheure")).toString();
        CloseRs(rs);
        const qint32 quantite = ValueWhole(GetField(QStringLiteral("commande_produit"), QStringLiteral("quantitepesee"),
                                                      QStringLiteral("idproduit"), idproduit, 0));
        // Unlike a batch line, an order line has no target to fall back on here and gets no link
        // 0: idstockop stays as it is, and a line not yet posted can be posted by a later run.
        if (quantite < 1) return t.Commit();
        const qint32 idmp =
            ValueWhole(GetField(QStringLiteral("commande_mp"), QStringLiteral("idmp"), QStringLiteral("idproduit"), idproduit, 0));
        if (idmp < 1) return t.Commit();
        if (!idstockop.isNull()) {
            const qint32 op = KorvaneFunctions::CLng(idstockop);
            // Still in the current series? Read under the raw material's lock: a balance starts a new one.
            KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp);
            if (!StocksModifiable(op)) return t.Commit();
            // Only the quantity follows: date, cell and raw material stay.
            StocksModifierOp(op, -quantite);
            StocksRecalcQuantite(idmp);
        } else {
            const QDateTime date = dateheure.isEmpty() ? KorvaneFunctions::SysClock().now() : KorvaneData::StrToDate(dateheure);
            const qint32 op = StocksChange(idmp, nocellule, 0, -quantite, QStringLiteral("M"), date);
            // Written in the same transaction as the operation, so that a later run rewrites it
            // instead of posting again.
            Execute(QStringLiteral("UPDATE commande_mp_produit SET idstockop = ? WHERE idproduit = ?;"), {op, idproduit});
        }
        t.Commit();
    });
}

}  // namespace Stock
