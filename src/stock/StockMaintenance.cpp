/*
 * Finds stock operations posted several times and deletes the surplus, and exports current stock
 * to a CSV file. For the clean-up, repeatedOperations collects suspicious groups and duplicates
 * picks which rows of a group can go, asking isReferenced about each candidate. CleanStocks runs
 * that search twice, once to learn which raw materials to lock and again under the locks, and
 * deletes only what the second search found. StocksExcel is independent of this and only reads the
 * database.
 */
#include "stock/StockMaintenance.h"

#include "stock/StockLedger.h"

#include "shell/CommandRegistry.h"

#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringEncoder>

namespace Stock {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneFunctions::CrLf;

// One row of stock_op reduced to its key and a comparison text; two rows count as repeats when
// their cle texts are equal.
struct Operation {
    qint32 idstockop = 0;
    QString cle;  // quantity, date-time, cell and letter
};

// The second table is queried only when the first holds no reference. One row in either is enough
// to protect the operation.
bool isReferenced(qint32 idstockop) {
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_mp_produit WHERE idstockop = ?;"), {idstockop}) > 0 ||
           KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM fab_mp WHERE idstockop = ?;"), {idstockop}) > 0;
}

// The repeated operations of one group that can go: those of its most
// frequent combination (the first met on a tie, the group read in idstockop
// order), except the ones still pointed at, and except the oldest when none is.
QList<qint32> duplicates(const QList<Operation>& groupe) {
    // The hash gives the ids of each combination, while ordre remembers the order in which
    // combinations were met, because QHash iterates in no useful order and the tie rule depends on
    // it.
    QHash<QString, QList<qint32>> combinaisons;
    QStringList ordre;
    for (const Operation& o : groupe) {
        if (!combinaisons.contains(o.cle)) ordre << o.cle;
        combinaisons[o.cle].append(o.idstockop);
    }
    // A later combination replaces the chosen one only when it is strictly larger. With sizes 2, 3
    // and 3 the second is kept.
    QString choisie;
    for (const QString& cle : ordre)
        if (choisie.isNull() || combinaisons[cle].size() > combinaisons[choisie].size()) choisie = cle;
    // For an empty group choisie is still null; the lookup then inserts an empty list and the size
    // test returns nothing.
    const QList<qint32>& ids = combinaisons[choisie];
    if (ids.size() < 2) return {};
    QList<qint32> libres;
    // With ids 4, 7 and 9 and only 7 referenced, 4 and 9 are returned. With none referenced, 4 is
    // taken off the list and 7 and 9 are returned. With all three referenced, nothing is.
    bool gardee = false;
    for (qint32 id : ids) {
        if (isReferenced(id)) gardee = true;
        else libres.append(id);
    }
    if (!gardee && !libres.isEmpty()) libres.removeFirst();
    return libres;
}

}  // namespace

QString StocksExcel() {
    return Trap("AppData.StocksExcel", Propagate, {}, [&] {
        struct MP {
            qint32 idmp;
            QString nommp;
            QVariant idstockserie;
        };
        QList<MP> mps;
        RecordSet rs = OpenReq(QStringLiteral("SELECT idmp, nommp, idstockserie FROM mp WHERE afficher = ? ORDER BY nommp, idmp;"),
                               {QStringLiteral("1")});
        for (; !rs.Eof(); rs.MoveNext())
            mps.append({ValueWhole(rs.Field(QStringLiteral("idmp"))), rs.Field(QStringLiteral("nommp")).toString(),
                        rs.Field(QStringLiteral("idstockserie"))});
        CloseRs(rs);
        // Leaves before the file is opened, so an earlier export stays as it is.
        if (mps.isEmpty()) {
            KorvaneFunctions::DoBeep();
            return QString();
        }
        const QString folder = KorvaneFunctions::DataPath + QStringLiteral("Export/");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("stocks.csv");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, path + QStringLiteral(" : ") + f.errorString());
        QStringEncoder encode("windows-1252");
        // Taken once, so the heading and every quantity refer to the same instant even if the
        // export takes a while.
        const QDateTime now = KorvaneFunctions::SysClock().now();
        f.write(encode(QStringLiteral("Stocks au ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")) + CrLf + CrLf));
        for (const MP& mp : mps) {
            if (mp.idstockserie.isNull()) continue;
            const qint32 serie = ValueWhole(mp.idstockserie);
            for (const QString& cellule : KorvaneData::GetCelluleList(mp.idmp, 0)) {
                // Future operations included: the date shows what is planned.
                const QString derniere = KorvaneData::GetStringValue(
                    QStringLiteral("SELECT MAX(dateheureop) FROM stock_op WHERE idstockserie = ? AND nocellule = ?;"), QString(),
                    {serie, cellule});
                // A cell for which no operation date comes back gets no line.
                if (derniere.isEmpty()) continue;
                // Fields are name, quantity, cell and last date. The quantity is the one at now,
                // while the date may lie later.
                f.write(encode(mp.nommp + QLatin1Char(';') + QString::number(StocksQuantite(mp.idmp, cellule, now)) +
                               QLatin1Char(';') + cellule + QLatin1Char(';') +
                               KorvaneData::StrToFormat(derniere, QStringLiteral("dd/mm/yyyy hh:nn")) + CrLf));
            }
        }
        // Closed, the file is whole: it opens at once.
        f.close();
        KorvaneFunctions::SysShell().open(path);
        return path;
    });
}

namespace {

// The repeated operations to delete, by series (in key order).
QMap<qint32, QList<qint32>> repeatedOperations() {
    // The receipt stays a QVariant so that a null receipt remains distinct from a number.
    struct Group {
        QVariant idstockentree;
        qint32 idstockserie;
    };
    QList<Group> groupes;
    // Groups of one or two operations are not looked at. The groups are read to the end and the
    // record set closed before the query for each group starts.
    RecordSet rs = OpenReq(QStringLiteral("SELECT idstockentree, idstockserie FROM stock_op GROUP BY idstockentree, idstockserie "
                                          "HAVING COUNT(*) > 2 ORDER BY idstockserie, idstockentree;"));
    for (; !rs.Eof(); rs.MoveNext())
        groupes.append({rs.Field(QStringLiteral("idstockentree")), ValueWhole(rs.Field(QStringLiteral("idstockserie")))});
    CloseRs(rs);

    QMap<qint32, QList<qint32>> parSerie;
    for (const Group& g : groupes) {
        // In SQL a comparison with NULL using = matches no row, so a group without receipt needs
        // IS NULL, and then one parameter fewer.
        const bool sansEntree = g.idstockentree.isNull();
        QVariantList params{g.idstockserie};
        if (!sansEntree) params << ValueWhole(g.idstockentree);
        rs = OpenReq(QStringLiteral("SELECT idstockop, quantiteop, dateheureop, nocellule, lettrechangement FROM stock_op "
                                    "WHERE idstockserie = ? AND idstockentree ") +
                         (sansEntree ? QStringLiteral("IS NULL") : QStringLiteral("= ?")) + QStringLiteral(" ORDER BY idstockop;"),
                     params);
        // Tabs keep the parts of the key apart: cell 1 with letter 2A would otherwise read the
        // same as cell 12 with letter A.
        QList<Operation> ops;
        for (; !rs.Eof(); rs.MoveNext())
            ops.append({ValueWhole(rs.Field(QStringLiteral("idstockop"))),
                        QString::number(ValueWhole(rs.Field(QStringLiteral("quantiteop")))) + QLatin1Char('\t') +
                            rs.Field(QStringLiteral("dateheureop")).toString() + QLatin1Char('\t') +
                            rs.Field(QStringLiteral("nocellule")).toString() + QLatin1Char('\t') +
                            rs.Field(QStringLiteral("lettrechangement")).toString()});
        CloseRs(rs);
        // Several receipts of one series add to the same list, so CleanStocks meets each series
        // once.
        if (const QList<qint32> ids = duplicates(ops); !ids.isEmpty()) parSerie[g.idstockserie] << ids;
    }
    return parSerie;
}

}  // namespace

int CleanStocks() {
    return Trap("AppData.CleanStocks", Propagate, {}, [&] {
        // Read first to find the raw materials concerned; read again once they are locked.
        QList<qint32> mps;
        for (qint32 serie : repeatedOperations().keys()) {
            // GetCount serves here to read a single number; 0 is taken as no raw material and
            // skipped.
            const qint32 idmp = KorvaneData::GetCount(QStringLiteral("SELECT idmp FROM stock_serie WHERE idstockserie = ?;"), {serie});
            if (idmp != 0 && !mps.contains(idmp)) mps << idmp;
        }
        if (mps.isEmpty()) return 0;
        // Runs that take their locks in the same ascending order cannot each hold a row the other
        // waits for.
        std::sort(mps.begin(), mps.end());
        return KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The raw materials first, in key order: they stand for their series
            // and ledgers, which others post to meanwhile.
            for (qint32 idmp : mps) (void)KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp);
            // The counter lives inside the retried block, so a new attempt starts again from zero.
            int supprimees = 0;
            const QMap<qint32, QList<qint32>> repetees = repeatedOperations();
            for (auto it = repetees.constBegin(); it != repetees.constEnd(); ++it) {
                const qint32 idmp =
                    KorvaneData::GetCount(QStringLiteral("SELECT idmp FROM stock_serie WHERE idstockserie = ?;"), {it.key()});
                // Found since, on a raw material not locked: left to the next clean-up.
                if (!mps.contains(idmp)) continue;
                for (qint32 id : it.value()) KorvaneData::Execute(QStringLiteral("DELETE FROM stock_op WHERE idstockop = ?;"), {id});
                supprimees += int(it.value().size());
                // Only the current series feeds the cached totals.
                if (StocksSerieID(idmp) == it.key()) StocksRecalcComplet(idmp);
            }
            t.Commit();
            return supprimees;
        });
    });
}

// The commands drop the results: neither the file path nor the number deleted is passed on.
void InstallStockMaintenanceCommands() {
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::StocksExcel, [] { StocksExcel(); });
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::CleanStocks, [] { CleanStocks(); });
}

}  // namespace Stock
