/*
 * Answers the application's common questions to the database: ids from names, names from ids, pick
 * lists, stock cells and the supplement texts added to line and batch names. Most functions wrap a
 * small helper in Trap; the helpers build the SQL, bind the values and close the record set before
 * returning. An absent row and a stored NULL are kept apart: the first gives 0, an empty text or a
 * default, the second fails in the conversion. The depot colours are the one result cached here,
 * until ClearDepotColors is called.
 */
#include "data/AppData.h"

#include "data/DataHooks.h"
#include "data/Dialect.h"
#include "data/IdList.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace KorvaneData {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;

namespace {

// A stored value as a 32-bit whole number (half to even); NULL is a failure.
qint32 toLong(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return KorvaneFunctions::CLng(v);
    // Numbers, and decimals that a driver hands over as text with a point.
    bool ok = false;
    // Going through double lets "12.0" read as 12; 2.5 gives 2 and 3.5 gives 4. What does not read
    // as a number goes to CLng as it is.
    const double d = v.toDouble(&ok);
    return ok ? KorvaneFunctions::CLng(d) : KorvaneFunctions::CLng(v);
}

// A stored value as text; NULL is a failure.
QString toText(const QVariant& v) { return KorvaneFunctions::CStr(v); }

// The first value of the first row; nothing when there is no row.
std::optional<QVariant> firstValue(const QString& sql, const QVariantList& params = {}) {
    // Tells two cases apart that callers treat differently: no row gives an empty optional, a row
    // holding NULL gives an optional with a null value in it. Only the first row is read, so with
    // several rows the ORDER BY of the statement decides.
    RecordSet rs = OpenReq(sql, params);
    std::optional<QVariant> v;
    if (!rs.Eof()) v = rs.Field(0);
    CloseRs(rs);
    return v;
}

// One row's column looked up by key: SELECT column FROM table WHERE key = ?.
std::optional<QVariant> lookup(const char* table, const char* keyColumn, const char* column, const QVariant& key) {
    // Table and column names cannot be bound, so they are pasted in; callers pass literals from
    // this file. The key, which may come from user input, is bound.
    return firstValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?;")
                          .arg(QLatin1String(column), QLatin1String(table), QLatin1String(keyColumn)),
                      {key});
}

// 0 stands for "no such row", while a NULL in the column fails in toLong. The query has no ORDER
// BY: if two rows share a key, the engine chooses which one is read.
qint32 idLookup(const char* table, const char* keyColumn, const char* column, const QVariant& key) {
    const auto v = lookup(table, keyColumn, column, key);
    return v ? toLong(*v) : 0;
}

// Like idLookup for texts: none is returned for an absent row only, and a NULL column fails in
// toText.
QString textLookup(const char* table, const char* keyColumn, const char* column, const QVariant& key,
                   const QString& none = QString()) {
    const auto v = lookup(table, keyColumn, column, key);
    return v ? toText(*v) : none;
}

// A pick list: the first column of every row, one empty element when none.
// The distinct cells of one series (`serie`) or of every raw material's
// current one, sorted, without reading every operation of years-long series:
// MariaDB skips through the index on (idstockserie, nocellule) for a GROUP BY
// on it with the series given as constants; the others look up the next cell
// of each series in that index, one probe per cell. SQLite gives the CTE's
// column no collation of its own: the cells' is named.
QString distinctCellsSql(bool oneSeries) {
    // The caller must bind one value, the series, when oneSeries is true and none otherwise,
    // whichever engine is in use.
    if (KorvaneData::CurrentDialect().kind() == KorvaneData::DbKind::MySQL) {
        QString series = QStringLiteral("= ?");
        if (!oneSeries) {
            QStringList ids;
            // MariaDB gets the ids as constants in the text, so they are read first by a query of
            // their own; toLongLong keeps anything but a number out of it.
            for (const QVariant& id : KorvaneData::ListFromReq(QStringLiteral("SELECT idstockserie FROM mp WHERE idstockserie IS NOT NULL;")))
                ids << QString::number(id.toLongLong());
            // IN () is not valid SQL; IN (NULL) is, and matches no row.
            series = QStringLiteral("IN (") + (ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QLatin1Char(','))) + QLatin1Char(')');
        }
        return QStringLiteral("SELECT DISTINCT nocellule FROM (SELECT idstockserie, nocellule FROM stock_op WHERE idstockserie ") + series +
               QStringLiteral(" GROUP BY idstockserie, nocellule) t ORDER BY nocellule;");
    }
    const QString cell = KorvaneData::CurrentDialect().kind() == KorvaneData::DbKind::SQLite ? QStringLiteral("nocellule COLLATE KVCI")
                                                                            : QStringLiteral("nocellule");
    // The recursion starts at the lowest cell of a series and asks for the next higher one each
    // time. For rows A, A, A, B, C it yields A, B, C, then NULL: four probes however many rows A
    // has. The NULL stops the recursion, and the outer WHERE drops it.
    return QStringLiteral("WITH RECURSIVE cells (idstockserie, nocellule) AS (SELECT s.idstockserie, "
                          "(SELECT o.nocellule FROM stock_op o WHERE o.idstockserie = s.idstockserie ORDER BY o.nocellule LIMIT 1) FROM ") +
           (oneSeries ? QStringLiteral("(SELECT CAST(? AS INTEGER) AS idstockserie) s")
                      : QStringLiteral("mp s WHERE s.idstockserie IS NOT NULL")) +
           QStringLiteral(" UNION ALL SELECT c.idstockserie, (SELECT o.nocellule FROM stock_op o WHERE o.idstockserie = c.idstockserie "
                          "AND o.nocellule > c.nocellule ORDER BY o.nocellule LIMIT 1) FROM cells c WHERE c.nocellule IS NOT NULL) "
                          "SELECT DISTINCT ") +
           cell + QStringLiteral(" AS nocellule FROM cells WHERE nocellule IS NOT NULL ORDER BY 1;");
}

// The distinct cells of the series listed (whole numbers, comma-separated),
// as distinctCellsSql lists one series' cells, each with the date-time of its
// latest operation, in the same index without reading the series' rows.
QString cellsWithLatestSql(const QString& series) {
    // The series text is pasted into the statement, so it must be whole numbers and commas, as
    // IdSlices supplies them. Both forms return idstockserie, nocellule and derniere, the names
    // GetCellulesDernieresOps reads, sorted by series and cell.
    if (KorvaneData::CurrentDialect().kind() == KorvaneData::DbKind::MySQL)
        return QStringLiteral("SELECT idstockserie, nocellule, MAX(dateheureop) AS derniere FROM stock_op WHERE idstockserie IN (") +
               series + QStringLiteral(") GROUP BY idstockserie, nocellule ORDER BY idstockserie, nocellule;");
    const QString cell = KorvaneData::CurrentDialect().kind() == KorvaneData::DbKind::SQLite ? QStringLiteral("c.nocellule COLLATE KVCI")
                                                                            : QStringLiteral("c.nocellule");
    // Walks the cells as distinctCellsSql does, then makes one more probe per cell for its newest
    // dateheureop.
    return QStringLiteral("WITH RECURSIVE cells (idstockserie, nocellule) AS (SELECT s.idstockserie, "
                          "(SELECT o.nocellule FROM stock_op o WHERE o.idstockserie = s.idstockserie ORDER BY o.nocellule LIMIT 1) "
                          "FROM (SELECT DISTINCT idstockserie FROM mp WHERE idstockserie IN (") +
           series +
           QStringLiteral(")) s UNION ALL SELECT c.idstockserie, (SELECT o.nocellule FROM stock_op o WHERE o.idstockserie = c.idstockserie "
                          "AND o.nocellule > c.nocellule ORDER BY o.nocellule LIMIT 1) FROM cells c WHERE c.nocellule IS NOT NULL) "
                          "SELECT c.idstockserie, c.nocellule, (SELECT o.dateheureop FROM stock_op o WHERE o.idstockserie = c.idstockserie "
                          "AND o.nocellule = c.nocellule ORDER BY o.dateheureop DESC LIMIT 1) AS derniere "
                          "FROM cells c WHERE c.nocellule IS NOT NULL ORDER BY c.idstockserie, ") +
           cell + QLatin1Char(';');
}

// The source of the pick lists below: the first column as text, in the order of the statement.
QStringList pickList(const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    for (const QVariant& v : KorvaneData::ListFromReq(sql, params)) out << KorvaneData::ValueText(v);
    return out;
}

// Gives no text at all without conditions, so callers can paste it in either way. The final blank
// is needed because ORDER BY follows directly: two conditions give "WHERE afficher = '1' AND
// fabricable = '1' ".
QString whereClause(const QStringList& conditions) {
    return conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + QLatin1Char(' ');
}

// One map for the whole process, created at first use. Held in a function so that GetDepotColor
// and ClearDepotColors share it. It takes no lock.
QHash<qint32, qint32>& depotColours() {
    static QHash<qint32, qint32> cache;
    return cache;
}

// The series a raw material currently uses. In the direct read, 0 covers both an unknown raw
// material and one without a series.
qint32 stockSeries(qint32 idmp) {
    // The stock subsystem's own look-up; a test without it reads the column.
    if (KorvaneData::StockServices* stock = KorvaneData::services::stock.get()) return stock->StocksSerieID(idmp);
    const auto v = firstValue(QStringLiteral("SELECT idstockserie FROM mp WHERE idmp = ?;"), {idmp});
    return v && !v->isNull() ? toLong(*v) : 0;
}

// The supplements of an order line or batch (the rows of rs) appended to its base name.
// The raw materials added by weight to order lines or batches: id, quantity,
// the row's idmp and the raw material's (NULL when it is gone), its name.
const QString kLineSupplements = QStringLiteral(
    "SELECT cm.idproduit, cm.quantitecommandemp, cm.idmp, mp.idmp AS idmpfound, mp.nommp FROM commande_mp cm "
    "LEFT JOIN mp ON cm.idmp = mp.idmp WHERE cm.idproduit IN (%IDS%) AND cm.pourcentmp = 0 AND cm.quantitecommandemp > 0 "
    "ORDER BY cm.idproduit, cm.idcommandemp;");
// supplementsOf reads the columns by position, so their order must match kLineSupplements. The
// "alias.column IN (%IDS%) AND " part must keep that exact shape too, with the AND after it: it is
// cut out by pattern when the whole table is read.
const QString kBatchSupplements = QStringLiteral(
    "SELECT fm.idfab, fm.quantitefabmp, fm.idmp, mp.idmp AS idmpfound, mp.nommp FROM fab_mp fm "
    "LEFT JOIN mp ON fm.idmp = mp.idmp WHERE fm.idfab IN (%IDS%) AND fm.pourcentmp = 0 AND fm.quantitefabmp > 0 "
    "ORDER BY fm.idfab, fm.idfabmp;");

// Names beyond which the supplements are read for the whole table: a list of
// years of lines or batches (the slices would read twenty times more rows).
constexpr qsizetype kWholeTableAbove = 20 * KorvaneData::IdSliceSize;

// What the supplements add to each name: " + name [q kg]" each in entry order,
// or " + supplémentation" once when not detailed; an id that adds nothing is
// not there. A line's raw material that is gone reads as "" (GetMPName); a
// batch's is a failure, as is a NULL name or identifier: such an id is left
// out of the texts and put in `failed`.
Supplements supplementsOf(const QString& sql, bool goneReadsEmpty, const QList<qint32>& ids, bool detailed, bool withQuantities) {
    // Handles one row. Rows 12, 5, Sel and 12, 2, Soja give id 12 the text " + Sel [5 kg] + Soja
    // [2 kg]". The first access to texts[id] already creates an empty entry, which is why failed
    // ids are removed at the end.
    const auto add = [&](Supplements& into, const RecordSet& rs) {
        const qint32 id = toLong(rs.Field(0));
        QString& text = into.texts[id];
        if (!detailed) {
            // Assigned, not appended, so several rows still give the words once. It returns before
            // the NULL checks: without details no id fails.
            text = QStringLiteral(" + supplémentation");
            return;
        }
        // The LEFT JOIN keeps a row whose raw material no longer exists, with NULL in the raw
        // material's own idmp.
        const bool gone = rs.Field(3).isNull();
        // Three failures: the row names no raw material, the one named is gone and the caller does
        // not accept that, or it exists without a name.
        if (rs.Field(2).isNull() || (gone && !goneReadsEmpty) || (!gone && rs.Field(4).isNull())) {
            into.failed.insert(id);
            return;
        }
        text += QStringLiteral(" + ") + (gone ? QString() : toText(rs.Field(4)));
        if (withQuantities) text += QStringLiteral(" [") + toText(rs.Field(1)) + QStringLiteral(" kg]");
    };
    Supplements out;
    // Strictly above the limit: a list of exactly 20 slices is still read slice by slice.
    if (ids.size() > kWholeTableAbove) {
        // Every supplement of the table, the few there are, in one statement:
        // a slice reads every raw-material line of its ids to find them. Then
        // only the ids given keep theirs, looked up among those few.
        static const QRegularExpression key(QStringLiteral("\\w+\\.\\w+ IN \\(%IDS%\\) AND "));
        // Collected apart from out, as it covers ids nobody asked for. The loop below copies only
        // those given, and an id given twice does no harm.
        Supplements all;
        RecordSet rs = OpenReq(QString(sql).remove(key));
        for (; !rs.Eof(); rs.MoveNext()) add(all, rs);
        CloseRs(rs);
        for (qint32 id : ids) {
            if (all.failed.contains(id)) out.failed.insert(id);
            else if (const auto t = all.texts.constFind(id); t != all.texts.cend()) out.texts.insert(id, *t);
        }
    } else {
        KorvaneData::ForEachIdSlice(ids, sql, {}, [&](const RecordSet& rs) { add(out, rs); });
    }
    // An id may have gained text from a good row before a later one failed. Removing it keeps
    // texts and failed disjoint, so no partial name is shown. as_const spares the loop a detach of
    // the set.
    for (qint32 id : std::as_const(out.failed)) out.texts.remove(id);
    return out;
}

// One name's supplements; a failure raises as reading the NULL would.
QString oneSupplement(const QString& sql, bool goneReadsEmpty, qint32 id, bool detailed, bool withQuantities) {
    // The list form records a failure and goes on with the other ids; with a single id there is
    // nothing to go on with, so it raises. An id without supplements gives an empty text, which
    // leaves the name unchanged.
    const Supplements s = supplementsOf(sql, goneReadsEmpty, {id}, detailed, withQuantities);
    if (!s.failed.isEmpty()) KorvaneFunctions::Raise(KorvaneFunctions::ErrInvalidUseOfNull, QStringLiteral("Utilisation incorrecte de Null"));
    return s.texts.value(id);
}

}  // namespace

// ---- Look-ups by name -------------------------------------------------------

qint32 GetClientID(const QString& noclient) {
    return Trap("AppData.GetClientID", Propagate, {noclient}, [&] { return idLookup("client", "noclient", "idclient", noclient); });
}
// Numbers that match no client are missing from the result, not mapped to 0 as GetClientID does.
// The keys are the numbers as the caller wrote them, not as stored.
QHash<QString, qint32> GetClientIDs(const QStringList& numbers) {
    return Trap("AppData.GetClientIDs", Propagate, {numbers.size()}, [&] {
        QStringList wanted = numbers;
        wanted.removeDuplicates();
        QHash<QString, qint32> out;
        constexpr qsizetype slice = 400;  // bound values a statement, within every engine's limit
        // 950 distinct numbers make three statements, of 400, 400 and 150 values.
        for (qsizetype i = 0; i < wanted.size(); i += slice) {
            const QStringList part = wanted.mid(i, slice);
            QVariantList params;
            for (const QString& n : part) params << n;
            QStringList marks(part.size(), QStringLiteral("?"));
            // What the engine matched is told back to the numbers asked: by
            // the stored text, else (a collation blind to case and trailing
            // blanks) by a row no number asked names as it is stored.
            const auto loose = [](QString t) {
                while (t.endsWith(QLatin1Char(' '))) t.chop(1);
                return t.toUpper();
            };
            QHash<QString, qint32> stored;
            RecordSet rs = OpenReq(QStringLiteral("SELECT idclient, noclient FROM client WHERE noclient IN (%1) ORDER BY idclient")
                                       .arg(marks.join(QLatin1Char(','))),
                                   params);
            for (; !rs.Eof(); rs.MoveNext()) {
                const QString no = toText(rs.Field(1));
                // Rows come in order of idclient, and the first one seen for a number is kept: of
                // two clients with the same number the lower id wins.
                if (!stored.contains(no)) stored.insert(no, toLong(rs.Field(0)));
            }
            CloseRs(rs);
            QHash<QString, qint32> unclaimed;
            // Stored numbers that nobody asked for literally. Asked "ab1" with "AB1 " stored, the
            // exact test fails, both fold to "AB1", and "ab1" gets the id. Asked "ab1" and "AB1"
            // with only "AB1" stored, that row belongs to "AB1" and "ab1" stays without an id.
            for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
                if (!part.contains(it.key())) unclaimed.insert(loose(it.key()), it.value());
            for (const QString& n : part) {
                if (const auto it = stored.constFind(n); it != stored.constEnd()) out.insert(n, *it);
                else if (const auto l = unclaimed.constFind(loose(n)); l != unclaimed.constEnd()) out.insert(n, *l);
            }
        }
        return out;
    });
}
qint32 GetCommercialID(const QString& nomcommercial) {
    return Trap("AppData.GetCommercialID", Propagate, {nomcommercial},
                [&] { return idLookup("commercial", "nomcommercial", "idcommercial", nomcommercial); });
}
qint32 GetFormuleID(const QString& nomformule) {
    return Trap("AppData.GetFormuleID", Propagate, {nomformule},
                [&] { return idLookup("formule", "nomformule", "idformule", nomformule); });
}
qint32 GetFabricantID(const QString& nomfabricant) {
    return Trap("AppData.GetFabricantID", Propagate, {nomfabricant},
                [&] { return idLookup("fabricant", "nomfabricant", "idfabricant", nomfabricant); });
}
qint32 GetMPID(const QString& nommp) {
    return Trap("AppData.GetMPID", Propagate, {nommp}, [&] { return idLookup("mp", "nommp", "idmp", nommp); });
}
qint32 GetEchangeMPID(const QString& nomechangemp) {
    return Trap("AppData.GetEchangeMPID", Propagate, {nomechangemp},
                [&] { return idLookup("echange_mp", "nomechangemp", "idechangemp", nomechangemp); });
}
qint32 GetCDCID(const QString& titrecdc) {
    return Trap("AppData.GetCDCID", Propagate, {titrecdc}, [&] { return idLookup("cdc", "titrecdc", "idcdc", titrecdc); });
}
qint32 GetDepotID(const QString& nomdepot) {
    return Trap("AppData.GetDepotID", Propagate, {nomdepot}, [&] { return idLookup("depot", "nomdepot", "iddepot", nomdepot); });
}
// The order that a line belongs to, 0 when the line does not exist.
qint32 GetCommandeID(qint32 idproduit) {
    return Trap("AppData.GetCommandeID", Propagate, {idproduit},
                [&] { return idLookup("commande_produit", "idproduit", "idcommande", idproduit); });
}

// ---- Look-ups by identifier ---------------------------------------------------

QString GetCommercialName(qint32 idcommercial) {
    return Trap("AppData.GetCommercialName", Propagate, {idcommercial},
                [&] { return textLookup("commercial", "idcommercial", "nomcommercial", idcommercial); });
}
QString GetCamionName(qint32 idcamion) {
    return Trap("AppData.GetCamionName", Propagate, {idcamion}, [&] { return textLookup("camion", "idcamion", "nomcamion", idcamion); });
}
QString GetFormuleName(qint32 idformule) {
    return Trap("AppData.GetFormuleName", Propagate, {idformule},
                [&] { return textLookup("formule", "idformule", "nomformule", idformule); });
}
QString GetMPName(qint32 idmp) {
    return Trap("AppData.GetMPName", Propagate, {idmp}, [&] { return textLookup("mp", "idmp", "nommp", idmp); });
}
QString GetEchangeMPName(qint32 idechangemp) {
    return Trap("AppData.GetEchangeMPName", Propagate, {idechangemp},
                [&] { return textLookup("echange_mp", "idechangemp", "nomechangemp", idechangemp); });
}
QString GetClientNo(qint32 idclient) {
    return Trap("AppData.GetClientNo", Propagate, {idclient}, [&] { return textLookup("client", "idclient", "noclient", idclient); });
}
QString GetChangementName(const QString& lettrechangement) {
    return Trap("AppData.GetChangementName", Propagate, {lettrechangement},
                [&] { return textLookup("changement", "lettrechangement", "nomchangement", lettrechangement); });
}
// The reverse of GetChangementName, but an unknown name gives the letter "N" instead of an empty
// text.
QString GetChangementLetter(const QString& nomchangement) {
    return Trap("AppData.GetChangementLetter", Propagate, {nomchangement}, [&] {
        return textLookup("changement", "nomchangement", "lettrechangement", nomchangement, QStringLiteral("N"));
    });
}

// ---- Other look-ups -----------------------------------------------------------

qint32 GetBLID(qint32 idclient, qint32 idplanning) {
    // If a client has several rows for one planning, the lowest idbl is returned.
    return Trap("AppData.GetBLID", Propagate, {idclient, idplanning}, [&] {
        const auto v = firstValue(QStringLiteral("SELECT idbl FROM bl WHERE idclient = ? AND idplanning = ? ORDER BY idbl;"),
                                       {idclient, idplanning});
        return v ? toLong(*v) : 0;
    });
}

// The highest idformulecompo counts as the current composition. The order is what selects it, as
// only the first row is read; 0 means the formula has none.
qint32 GetFormuleCompoID(qint32 idformule) {
    return Trap("AppData.GetFormuleCompoID", Propagate, {idformule}, [&] {
        const auto v = firstValue(
            QStringLiteral("SELECT idformulecompo FROM formule_compo WHERE idformule = ? ORDER BY idformulecompo DESC;"), {idformule});
        return v ? toLong(*v) : 0;
    });
}

// Same filter and order as GetFormuleCompoID, so the date belongs to the composition whose id that
// function returns. Change both together.
QString GetFormuleCompoDate(qint32 idformule) {
    return Trap("AppData.GetFormuleCompoDate", Propagate, {idformule}, [&] {
        const auto v = firstValue(
            QStringLiteral("SELECT dateheureformule FROM formule_compo WHERE idformule = ? ORDER BY idformulecompo DESC;"), {idformule});
        return v ? toText(*v) : QString();
    });
}

// The current composition of each formula, chosen by the highest id as in GetFormuleCompoID, as
// one list text for an IN clause. A formula without a composition passes a NULL to GetInList.
QString GetFormuleCompoActuelleIDs() {
    return Trap("AppData.GetFormuleCompoActuelleIDs", Propagate, {}, [&] {
        return KorvaneData::GetInList(QStringLiteral(
            "SELECT (SELECT fc.idformulecompo FROM formule_compo fc WHERE fc.idformule = f.idformule "
            "ORDER BY fc.idformulecompo DESC LIMIT 1) FROM formule f;"));
    });
}

QString GetFormuleCodeFact(qint32 idformule, qint32 bagSize) {
    return Trap("AppData.GetFormuleCodeFact", Propagate, {idformule, bagSize}, [&] {
        const char* column = "codefacture";
        // Size 0 or less takes the general code and does not read the limit. Otherwise the limit
        // itself counts as big: with 500, a size of 25 takes codefacturesac and 500 takes
        // codefacturebig.
        if (bagSize > 0) {
            const qint32 limit = KorvaneFunctions::CLng(KorvaneData::GetBaseOption(QStringLiteral("LimiteSacBig"), QString()));
            column = bagSize < limit ? "codefacturesac" : "codefacturebig";
        }
        return textLookup("formule", "idformule", column, idformule);
    });
}

// The configured id is returned without checking that the depot exists. Without a number of at
// least 1 the user is told at each call, and the depot with the lowest id stands in, so do not
// call this in a loop or where no message box may appear.
qint32 GetDepotDefaultID() {
    return Trap("AppData.GetDepotDefaultID", Propagate, {}, [&] {
        const QString setting = KorvaneFunctions::GetSetting(QStringLiteral("Depot"), QStringLiteral("DefaultID"), QString());
        const QString number = KorvaneFunctions::Decimales(setting);
        if (KorvaneFunctions::IsNumeric(number)) {
            const qint32 id = KorvaneFunctions::CLng(number);
            if (id >= 1) return id;
        }
        KorvaneFunctions::MsgBox(QStringLiteral("Vous devez paramétrer l'identifiant du dépôt par défaut dans Références > Dépôts."),
                   KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Dépôt par défaut"));
        return toLong(KorvaneData::GetSum(QStringLiteral("SELECT iddepot FROM depot ORDER BY iddepot LIMIT 1;")));
    });
}

qint32 PaletteColor(qint32 number) {
    // The classic sixteen-colour palette, as red, green, blue.
    static const quint8 palette[16][3] = {{0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                          {128, 0, 0},   {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                          {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
                                          {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    // The table has 16 rows and is indexed directly, so the range is checked first.
    if (number < 0 || number > 15) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Appel de procédure ou argument incorrect"));
    const quint8* c = palette[number];
    // Red goes in the lowest byte, as in a Windows COLORREF, not as in a QRgb. Number 12 (255, 0,
    // 0) gives 255, number 9 (0, 0, 255) gives 16711680, and number 6 (128, 128, 0) gives 128 +
    // 32768 = 32896.
    return qint32(c[0]) + qint32(c[1]) * 256 + qint32(c[2]) * 65536;
}

qint32 GetDepotColor(qint32 iddepot) {
    return Trap("AppData.GetDepotColor", Propagate, {iddepot}, [&] {
        // Asked once a row by the lists: the lookup, not a key text, is the cost.
        auto& cache = depotColours();
        if (const auto it = cache.constFind(iddepot); it != cache.constEnd()) return *it;
        const auto v = lookup("depot", "iddepot", "couleurdepot", iddepot);
        // An unknown depot takes colour 0, black, and that answer is cached too. A NULL or
        // out-of-range number raises before the insert, so failures are not cached and the next
        // call reads the table again.
        return *cache.insert(iddepot, PaletteColor(v ? KorvaneFunctions::CInt(QVariant(toLong(*v))) : 0));
    });
}

// To be called after a change to couleurdepot or to the depots; until then GetDepotColor goes on
// returning the colours it has read.
void ClearDepotColors() { depotColours().clear(); }

// For lists: one call serves many lines, and the caller appends the text to each name itself. Ids
// that could not be read are in failed and raise nothing, unlike in GetProduitName.
Supplements GetProduitSupplements(const QList<qint32>& idproduits, bool detailed, bool withQuantities) {
    return Trap("AppData.GetProduitSupplements", Propagate, {idproduits.size(), detailed, withQuantities}, [&] {
        return supplementsOf(kLineSupplements, true, idproduits, detailed, withQuantities);
    });
}

QString GetProduitName(const QString& name, qint32 idproduit, bool detailed, bool withQuantities) {
    return Trap("AppData.GetProduitName", Report, {name, idproduit, detailed, withQuantities}, [&] {
        return name + oneSupplement(kLineSupplements, true, idproduit, detailed, withQuantities);
    });
}

// The one place that writes a batch number as text: 123 becomes "F123".
QString TexteLotFabrication(qint32 idfab) { return QStringLiteral("F") + QString::number(idfab); }

// A line made in batches 41 and 57 reads "F41/F57". A line without a batch shows its own id
// without the F, so the two kinds of number stay distinct.
QString TexteLotProduit(qint32 idproduit) {
    return Trap("AppData.TexteLotProduit", Propagate, {idproduit}, [&] {
        QStringList lots;
        RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT idfab FROM commande_fab WHERE idproduit = ? ORDER BY idfab"), {idproduit});
        for (; !rs.Eof(); rs.MoveNext()) lots << TexteLotFabrication(toLong(rs.Field(0)));
        CloseRs(rs);
        return lots.isEmpty() ? QString::number(idproduit) : lots.join(QLatin1Char('/'));
    });
}

// Passes false where the order lines pass true: a batch whose raw material is gone lands in failed
// instead of showing an empty name.
Supplements GetFabricationSupplements(const QList<qint32>& idfabs, bool detailed, bool withQuantities) {
    return Trap("AppData.GetFabricationSupplements", Propagate, {idfabs.size(), detailed, withQuantities}, [&] {
        return supplementsOf(kBatchSupplements, false, idfabs, detailed, withQuantities);
    });
}

QString GetFabricationName(const QString& name, qint32 idfab, bool detailed, bool withQuantities) {
    return Trap("AppData.GetFabricationName", Report, {name, idfab, detailed, withQuantities}, [&] {
        return name + oneSupplement(kBatchSupplements, false, idfab, detailed, withQuantities);
    });
}

// ---- Pick lists -----------------------------------------------------------------

QStringList GetList(const QString& nomliste) {
    return Trap("AppData.GetList", Propagate, {nomliste}, [&] {
        // Unsorted lists keep the order in which their entries were added.
        return pickList(QStringLiteral("SELECT liste_element.texteelement FROM liste NATURAL JOIN liste_element "
                                       "WHERE liste.nomliste = ? AND afficherelement = '1' ORDER BY ") +
                            (OrdonnerListe ? QStringLiteral("liste_element.texteelement;") : QStringLiteral("liste_element.idlisteelement;")),
                        {nomliste});
    });
}

QStringList GetMPList(bool all, qint32 iddepot) {
    return Trap("AppData.GetMPList", Propagate, {all, iddepot}, [&] {
        // Conditions and values grow side by side, so each ? must be added together with its value
        // and in the same order. Depot 0 means no depot filter.
        QStringList where;
        QVariantList params;
        if (!all) where << QStringLiteral("afficher = '1'");
        if (iddepot != 0) {
            where << QStringLiteral("idmp IN (SELECT DISTINCT sd.idmp FROM stock_depot sd WHERE sd.iddepot = ?)");
            params << iddepot;
        }
        return pickList(QStringLiteral("SELECT nommp FROM mp ") + whereClause(where) + QStringLiteral("ORDER BY nommp;"), params);
    });
}

QStringList GetEchangeMPList() {
    return Trap("AppData.GetEchangeMPList", Propagate, {},
                [&] { return pickList(QStringLiteral("SELECT nomechangemp FROM echange_mp ORDER BY nomechangemp;")); });
}

// Keeps the entries of changement whose code sorts between '0' and '9' as text, so letters such as
// "N", the default of GetChangementLetter, are left out.
QStringList GetNettoyageList() {
    return Trap("AppData.GetNettoyageList", Propagate, {}, [&] {
        return pickList(QStringLiteral("SELECT nomchangement FROM changement WHERE lettrechangement >= '0' "
                                       "AND lettrechangement <= '9' ORDER BY idchangement;"));
    });
}

QStringList GetCDCList(bool byTitle) {
    return Trap("AppData.GetCDCList", Propagate, {byTitle}, [&] {
        // Leaves out the rows marked as default, and also those where defautcdc is NULL, as the
        // comparison is then not true.
        return pickList(QStringLiteral("SELECT titrecdc FROM cdc WHERE defautcdc <> '1' ORDER BY ") +
                        (byTitle ? QStringLiteral("titrecdc;") : QStringLiteral("idcdc;")));
    });
}

// The two filters are independent: all lifts only the afficher condition, and fabricableOnly still
// applies to hidden formulas.
QStringList GetFormuleList(bool all, bool fabricableOnly) {
    return Trap("AppData.GetFormuleList", Propagate, {all, fabricableOnly}, [&] {
        QStringList where;
        if (!all) where << QStringLiteral("afficher = '1'");
        if (fabricableOnly) where << QStringLiteral("fabricable = '1'");
        return pickList(QStringLiteral("SELECT nomformule FROM formule ") + whereClause(where) + QStringLiteral("ORDER BY nomformule;"));
    });
}

// The same filters as GetFormuleList, longest names first and at most limit of them. The length
// function differs by engine, so the dialect supplies it; limit is an int and goes into the text
// as digits.
QStringList GetFormuleLongestNames(bool all, bool fabricableOnly, int limit) {
    return Trap("AppData.GetFormuleLongestNames", Propagate, {all, fabricableOnly, limit}, [&] {
        QStringList where;
        if (!all) where << QStringLiteral("afficher = '1'");
        if (fabricableOnly) where << QStringLiteral("fabricable = '1'");
        return pickList(QStringLiteral("SELECT nomformule FROM formule ") + whereClause(where) + QStringLiteral("ORDER BY ") +
                        CurrentDialect().textLengthSql(QStringLiteral("nomformule")) + QStringLiteral(" DESC LIMIT ") + QString::number(limit) +
                        QLatin1Char(';'));
    });
}

QStringList GetFabricantList() {
    return Trap("AppData.GetFabricantList", Propagate, {},
                [&] { return pickList(QStringLiteral("SELECT nomfabricant FROM fabricant ORDER BY nomfabricant;")); });
}

// Sorted by id, not by name, so the first entry is the depot that GetDepotDefaultID falls back on.
QStringList GetDepotList() {
    return Trap("AppData.GetDepotList", Propagate, {},
                [&] { return pickList(QStringLiteral("SELECT nomdepot FROM depot ORDER BY iddepot;")); });
}

QStringList GetCommercialList() {
    return Trap("AppData.GetCommercialList", Propagate, {},
                [&] { return pickList(QStringLiteral("SELECT nomcommercial FROM commercial ORDER BY nomcommercial;")); });
}

QStringList GetCamionList(bool all) {
    return Trap("AppData.GetCamionList", Propagate, {all}, [&] {
        return pickList(QStringLiteral("SELECT nomcamion FROM camion ") +
                        (all ? QString() : QStringLiteral("WHERE affichercamion = '1' ")) + QStringLiteral("ORDER BY nomcamion;"));
    });
}

// Only models with a delivery note file. No order is asked for, so the engine decides it.
QStringList GetBLList() {
    return Trap("AppData.GetBLList", Propagate, {},
                [&] { return pickList(QStringLiteral("SELECT nommodele FROM modele_eti WHERE fichierbl <> '';")); });
}

// A model counts only if all three label files are filled in; one that lacks any of them is not
// listed.
QStringList GetEtiList() {
    return Trap("AppData.GetEtiList", Propagate, {}, [&] {
        return pickList(QStringLiteral("SELECT nommodele FROM modele_eti WHERE fichieretivrac <> '' "
                                       "AND fichieretibig <> '' AND fichieretisac <> '';"));
    });
}

// Three sources, the first that applies wins: the depot's own list, then the cells used by the raw
// material's current series, then those of every current series. A depot that is unknown or has an
// empty list falls through to the next, while a NULL list fails in toText.
QStringList GetCelluleList(qint32 idmp, qint32 iddepot) {
    return Trap("AppData.GetCelluleList", Propagate, {idmp, iddepot}, [&] {
        if (iddepot != 0) {
            const auto v = lookup("depot", "iddepot", "cellules", iddepot);
            const QString cells = v ? toText(*v) : QString();
            // The pieces are not trimmed: "A,B" gives "A" and "B", but "A, B" gives "A" and " B".
            if (!cells.isEmpty()) return cells.split(QLatin1Char(','));
        }
        if (idmp != 0)
            return pickList(distinctCellsSql(true), {stockSeries(idmp)});
        return pickList(distinctCellsSql(false));
    });
}

// Reads the series slice by slice. The rows come sorted by cell, so each list is in cell order. A
// series without cells has no key in the result, so look it up with value() or contains().
QHash<qint32, QList<CelluleDerniereOp>> GetCellulesDernieresOps(const QList<qint32>& series) {
    return Trap("AppData.GetCellulesDernieresOps", Propagate, {qint32(series.size())}, [&] {
        QHash<qint32, QList<CelluleDerniereOp>> cells;
        for (const QString& slice : KorvaneData::IdSlices(series)) {
            RecordSet rs = OpenReq(cellsWithLatestSql(slice));
            for (; !rs.Eof(); rs.MoveNext())
                cells[toLong(rs.Field(QStringLiteral("idstockserie")))]
                    << CelluleDerniereOp{toText(rs.Field(QStringLiteral("nocellule"))), toText(rs.Field(QStringLiteral("derniere")))};
            CloseRs(rs);
        }
        return cells;
    });
}

// Options are lines of key=value separated by CR LF. The key must match exactly, case included,
// and the first match wins. "A=1" gives "1", and "A=" gives an empty text, not def. A line with a
// second = splits in three and is passed over.
QString OptionModeleValue(const QVariant& options, const QString& key, const QString& def) {
    if (!options.isValid() || options.isNull()) return def;
    const QString text = KorvaneData::ValueText(options);
    if (text.isEmpty()) return def;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        const QStringList pieces = line.split(QLatin1Char('='));
        if (pieces.size() == 2 && pieces[0] == key) return pieces[1];
    }
    return def;
}

QString GetOptionModele(const KorvaneData::RecordSet& model, const QString& key, const QString& def) {
    return Trap("AppData.GetOptionModele", Propagate, {key, def},
                [&] { return OptionModeleValue(model.Field(QStringLiteral("optionsmodele")), key, def); });
}

std::optional<qint32> CapaciteKg(const QString& entree) {
    // At most nine digits, so the largest value, 999999999, fits in 32 bits and toInt cannot
    // overflow. " 12000 " is accepted thanks to the trim; "12 000", "-5", "12.5" and an empty text
    // give nullopt, which is distinct from a valid 0.
    static const QRegularExpression entier(QStringLiteral("^[0-9]{1,9}$"));
    const QString t = entree.trimmed();
    if (!entier.match(t).hasMatch()) return std::nullopt;
    return t.toInt();
}

QString ExempleCapacites(qint32 nbcases) {
    // The truck's own number of entries while it stays short.
    const qint32 n = nbcases >= 1 && nbcases <= 4 ? nbcases : 2;
    return QStringList(n, QStringLiteral("12000")).join(QLatin1Char(','));
}

// The wording of the expected format; with 2 compartments it ends in "(ex. 12000,12000)". The
// entries of the example are ones that CapaciteKg accepts.
QString FormeCapacites(qint32 nbcases) {
    return QStringLiteral("une quantité en kg entiers par case, séparées par des virgules (ex. %1)").arg(ExempleCapacites(nbcases));
}

}  // namespace KorvaneData
