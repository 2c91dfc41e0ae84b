#pragma once
// Stock ledgers for tests and benchmarks, written as a table of operations:
//
//   qvtest::LedgerBuilder mais(5);
//   mais.ops({{"3", 1000, "E", qvtest::Day(1)}, {"3", -900, "S", qvtest::Day(2)}, {"3", 500, "E", qvtest::Day(3), 12}});
//   qint32 serie = mais.serie();
//   EXPECT_EQ(qvtest::LedgerBuilder::Rows(serie), (QStringList{"E 1000 3 202612010800 0", ...}));
//
// Operations go through StocksChange, as the program books them; Serie()
// writes a series row directly, for the states that only a cell balance or
// the conversion reach (a closed series, a series opened at a date).
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/Identifiers.h"
#include "stock/StockLedger.h"

#include <QDateTime>
#include <QStringList>

namespace qvtest {

// Day n of December 2026 at the hour (a past moment for StockDbTest's clock).
inline QDateTime Day(int n, int hour = 8, int minute = 0) {
    return QDateTime(QDate(2026, 12, 1).addDays(n - 1), QTime(hour, minute));
}

struct LedgerOp {
    QString cell;
    qint32 kg = 0;
    QString lettre;
    QDateTime when;
    qint32 entree = 0;  // idstockentree handed to StocksChange
};

class LedgerBuilder {
public:
    explicit LedgerBuilder(qint32 idmp) : m_idmp(idmp) {}

    LedgerBuilder& op(const LedgerOp& o) {
        ids << Stock::StocksChange(m_idmp, o.cell, o.entree, o.kg, o.lettre, o.when);
        return *this;
    }
    LedgerBuilder& ops(std::initializer_list<LedgerOp> list) {
        for (const LedgerOp& o : list) op(o);
        return *this;
    }
    qint32 serie() const { return Stock::StocksSerieID(m_idmp); }

    // A series row of the raw material; current makes it mp.idstockserie.
    static qint32 Serie(qint32 idmp, const QString& debut, const QString& fin, bool current) {
        KorvaneData::Execute("INSERT INTO stock_serie (idmp, dateheuredebut, dateheurefin) VALUES (?, ?, ?)", {idmp, debut, fin});
        const qint32 serie = KorvaneData::GetLastInsertID();
        if (current) KorvaneData::Execute("UPDATE mp SET idstockserie = ? WHERE idmp = ?", {serie, idmp});
        return serie;
    }

    // The operations of a series as "letter kg cell date receipt" (receipt
    // "NULL" when none), in (date, creation) order.
    static QStringList Rows(qint32 serie) {
        QStringList rows;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            "SELECT lettrechangement, quantiteop, nocellule, dateheureop, idstockentree FROM stock_op WHERE idstockserie = ? "
            "ORDER BY dateheureop, idstockop",
            {serie});
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant entree = rs.Field("idstockentree");
            rows << QStringList{rs.Field("lettrechangement").toString(), rs.Field("quantiteop").toString(),
                                rs.Field("nocellule").toString(), rs.Field("dateheureop").toString(),
                                entree.isNull() ? QString("NULL") : entree.toString()}
                        .join(' ');
        }
        KorvaneData::CloseRs(rs);
        return rows;
    }

    QList<qint32> ids;  // the operations booked, in order

private:
    qint32 m_idmp;
};

// Date-time text of Day().
inline QString DayText(int n, int hour = 8, int minute = 0) {
    return KorvaneData::DateToStr(Day(n, hour, minute), 12);
}

}  // namespace qvtest
