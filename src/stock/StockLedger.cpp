#include "stock/StockLedger.h"

#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"

namespace KorvaneAppData {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::DateToStr;
using KorvaneData::Execute;
using KorvaneData::GetLastInsertID;
using KorvaneData::InsertReq;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

// A cleaning kind: its operation resets the running stock.
bool isCleaning(const QVariant& lettre) {
    const QString l = lettre.toString();
    return l.size() == 1 && l.at(0) >= QLatin1Char('0') && l.at(0) <= QLatin1Char('9');
}

QString nowText() {
    return DateToStr(qv::SysClock().now(), 12);
}

// "?, ?, ?" for an IN list of n bound values.
QString placeholders(qsizetype n) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// The cells of every depot that has a list; a NULL list reads as empty.
QStringList listedCells() {
    QStringList cells;
    RecordSet rs = OpenReq(QStringLiteral("SELECT cellules FROM depot WHERE cellules <> '';"));
    for (; !rs.Eof(); rs.MoveNext()) cells << rs.Field(QStringLiteral("cellules")).toString().split(QLatin1Char(','));
    CloseRs(rs);
    return cells;
}

// Per-cell walk in (cell, date) order, as the depot totals are kept.
qint32 depotTotal(qint32 serie, const QString& cellules, const QStringList& allListed, const QString& now) {
    QString sql = QStringLiteral("SELECT lettrechangement, nocellule, quantiteop FROM stock_op WHERE idstockserie = ?");
    QVariantList params{serie};
    QStringList filter;
    if (!cellules.isEmpty()) {
        filter = cellules.split(QLatin1Char(','));
        sql += QStringLiteral(" AND nocellule IN (") + placeholders(filter.size()) + QLatin1Char(')');
    } else if (!allListed.isEmpty()) {
        filter = allListed;
        sql += QStringLiteral(" AND nocellule NOT IN (") + placeholders(filter.size()) + QLatin1Char(')');
    }
    for (const QString& c : filter) params << c;
    sql += QStringLiteral(" AND dateheureop <= ? ORDER BY nocellule, dateheureop, idstockop;");
    params << now;

    qint32 total = 0, cellTotal = 0;
    QString previous;
    RecordSet rs = OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString cell = rs.Field(QStringLiteral("nocellule")).toString();
        const qint32 q = rs.Field(QStringLiteral("quantiteop")).toInt();
        if (cell != previous) {
            total += cellTotal;
            cellTotal = q;
            previous = cell;
        } else if (isCleaning(rs.Field(QStringLiteral("lettrechangement")))) {
            cellTotal = 0;
        } else {
            cellTotal += q;
        }
    }
    CloseRs(rs);
    return total + cellTotal;
}

// Stock of one cell, or of all with "%", of the series up to the stored
// date-time text `quand`, walked in order of creation.
qint32 serieTotal(qint32 serie, const QString& nocellule, const QString& quand) {
    QString sql = QStringLiteral("SELECT lettrechangement, quantiteop FROM stock_op WHERE idstockserie = ?");
    QVariantList params{serie};
    if (nocellule != QLatin1String("%")) {
        sql += QStringLiteral(" AND nocellule = ?");
        params << nocellule;
    }
    sql += QStringLiteral(" AND dateheureop <= ? ORDER BY idstockop;");
    params << quand;
    qint32 total = 0;
    RecordSet rs = OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (isCleaning(rs.Field(QStringLiteral("lettrechangement"))))
            total = 0;
        else
            total += rs.Field(QStringLiteral("quantiteop")).toInt();
    }
    CloseRs(rs);
    return total;
}

}  // namespace

QDateTime NoStockDate() {
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

qint32 StocksSerieID(qint32 idmp) {
    return Trap("AppData.StocksSerieID", Propagate, {idmp}, [&] {
        const QVariant v = KorvaneData::GetField(QStringLiteral("mp"), QStringLiteral("idstockserie"), QStringLiteral("idmp"), idmp,
                                                 QVariant());
        return v.isNull() ? 0 : Compat::CLng(v);
    });
}

qint32 StocksChange(qint32 idmp, const QString& nocellule, qint32 idstockentree, qint32 quantiteop,
                    const QString& lettre, const QDateTime& dateheure) {
    return Trap("AppData.StocksChange", Propagate, {idmp, nocellule, idstockentree, quantiteop, lettre, dateheure}, [&] {
        const QString quand = DateToStr(dateheure, 12);
        const QString lettrechangement = lettre.left(1);
        // The new series, its operation and the cached totals stand or fall together.
        qv::Transaction t;
        qint32 serie = StocksSerieID(idmp);
        if (serie == 0) {
            RecordSet rs = InsertReq(QStringLiteral("stock_serie"));
            rs.SetField(QStringLiteral("idmp"), idmp);
            rs.SetField(QStringLiteral("dateheuredebut"), quand);
            rs.Update();
            CloseRs(rs);
            serie = GetLastInsertID();
            Execute(QStringLiteral("UPDATE mp SET idstockserie = ? WHERE idmp = ?;"), {serie, idmp});
        }
        RecordSet rs = InsertReq(QStringLiteral("stock_op"));
        rs.SetField(QStringLiteral("idstockserie"), serie);
        if (lettrechangement == QLatin1String("E") || lettrechangement == QLatin1String("R") || idstockentree != 0)
            rs.SetField(QStringLiteral("idstockentree"), idstockentree);
        rs.SetField(QStringLiteral("quantiteop"), quantiteop);
        rs.SetField(QStringLiteral("nocellule"), nocellule);
        rs.SetField(QStringLiteral("lettrechangement"), lettrechangement);
        rs.SetField(QStringLiteral("dateheureop"), quand);
        rs.Update();
        CloseRs(rs);
        const qint32 idstockop = GetLastInsertID();
        StocksRecalcQuantite(idmp);
        t.Commit();
        return idstockop;
    });
}

qint32 StocksQuantite(qint32 idmp, const QString& nocellule, const QDateTime& dateheure) {
    return Trap("AppData.StocksQuantite", Propagate, {idmp, nocellule, dateheure}, [&] {
        const QDateTime quand = dateheure == NoStockDate() ? qv::SysClock().now() : dateheure;
        const qint32 serie = StocksSerieID(idmp);
        return serie == 0 ? 0 : serieTotal(serie, nocellule, DateToStr(quand, 12));
    });
}

void StocksRecalcQuantite(qint32 idmp) {
    Trap("AppData.StocksRecalcQuantite", Propagate, {idmp}, [&] {
        const qint32 serie = StocksSerieID(idmp);
        const QString now = nowText();
        const qint32 total = serie == 0 ? 0 : serieTotal(serie, QStringLiteral("%"), now);
        Execute(QStringLiteral("UPDATE mp SET quantitemp = ? WHERE idmp = ?;"), {total, idmp});
        if (serie == 0) return;
        const QStringList allListed = listedCells();
        QList<std::pair<QVariant, QString>> depots;
        RecordSet rs = OpenReq(QStringLiteral("SELECT iddepot, cellules FROM depot WHERE iddepot IN "
                                              "(SELECT iddepot FROM stock_depot WHERE idmp = ?);"),
                               {idmp});
        for (; !rs.Eof(); rs.MoveNext())
            depots.append({rs.Field(QStringLiteral("iddepot")), rs.Field(QStringLiteral("cellules")).toString()});
        CloseRs(rs);
        for (const auto& [iddepot, cellules] : depots)
            Execute(QStringLiteral("UPDATE stock_depot SET quantitemp = ? WHERE idmp = ? AND iddepot = ?;"),
                    {depotTotal(serie, cellules, allListed, now), idmp, iddepot});
    });
}

}  // namespace KorvaneAppData
