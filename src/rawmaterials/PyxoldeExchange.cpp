/*
 * Exchanges raw material data with the site's web service and turns the silo readings it returns
 * into stock movements. The fetch hands back the reply as text; the caller parses it, finds each
 * entry's raw material with IdMPEntree and passes its readings to PyxoldeStocksMP. That call
 * compares them with the ledger in one transaction, which is run again on a conflict. The web
 * address comes from a site option, and without it no request is sent.
 */
#include "rawmaterials/PyxoldeExchange.h"

#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "stock/StockLedger.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/HttpGet.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "shell/ShellUtils.h"

#include <QRegularExpression>

#include <cstdlib>

namespace RawMaterials {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneFunctions::JsonValue;

namespace {

const QString kUserAgent = QStringLiteral("Korvane");

// Accepts the number either as a JSON number or as text; text is trimmed and its decimal mark
// normalised before the conversion.
qint32 jsonWholeNumber(const JsonValue& v) {
    if (v.isNumber()) return KorvaneFunctions::CLng(v.number().value);
    return KorvaneFunctions::CLng(KorvaneFunctions::Decimales(v.toText().trimmed()));
}

}  // namespace

QString AdresseWeb(const QString& path) {
    const QString base = KorvaneData::GetBaseOption(QStringLiteral("QuivertonWebBaseURL"), QString()).trimmed();
    if (base.isEmpty()) return QString();
    const bool scheme = base.contains(QStringLiteral("://"));
    return (scheme ? base : QStringLiteral("https://") + base) + path;
}

// No value means success; otherwise the result is the message to show.
std::optional<QString> EnvoiMPPyxolde() {
    const QString address = AdresseWeb(QStringLiteral("/mp/pyxoldeenvoitout"));
    const QString reply = address.isEmpty() ? QString() : KorvaneFunctions::HTTPGet(address, kUserAgent, false);
    if (KorvaneMain::WSReplyOK(reply)) return std::nullopt;
    return KorvaneMain::WSReplyMessage(reply);
}

QString RecupStocksPyxolde() {
    const QString address = AdresseWeb(QStringLiteral("/mp/pyxolderecupstocks"));
    const QString reply = address.isEmpty() ? QString() : KorvaneFunctions::HTTPGet(address, kUserAgent, false);
    // Only the first character is looked at: a reply that does not open like a JSON list or
    // object, such as an error page, becomes an empty text.
    return reply.startsWith(QLatin1Char('[')) || reply.startsWith(QLatin1Char('{')) ? reply : QString();
}

qint32 IdMPEntree(const JsonValue& entry) { return jsonWholeNumber(entry.member(QStringLiteral("idmp"))); }

QDateTime DateLecture(const QString& text) {
    // This pattern is not anchored at the end, so fractions of a second or a zone suffix are
    // accepted and ignored: the time is kept as written, without conversion. In both patterns the
    // seconds are optional and count as 0 when absent.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2}))?"));
    static const QRegularExpression fr(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4}) (\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QString t = text.trimmed();
    QDateTime d;
    if (const auto m = iso.match(t); m.hasMatch())
        d = QDateTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                      QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()));
    else if (const auto f = fr.match(t); f.hasMatch())
        d = QDateTime(QDate(f.captured(3).toInt(), f.captured(2).toInt(), f.captured(1).toInt()),
                      QTime(f.captured(4).toInt(), f.captured(5).toInt(), f.captured(6).toInt()));
    // Reached by a text in neither format and also by one that fits but names no real day, such as
    // 31/02.
    if (!d.isValid()) KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Date de lecture invalide : ") + text);
    return d;
}

namespace {

// Every adjustment of the reply and the totals in one transaction under the
// raw material's lock: a reading refused halfway leaves the ledger as it was,
// and the balances compared are those no other workstation is changing.
void adjustStocks(qint32 idmp, const JsonValue& stocks, const QDateTime& now) {
    KorvaneData::Transaction t;
    if (!KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp))
        KorvaneData::RefusAutrePoste(
            QStringLiteral("Cette matière première vient d'être supprimée par un autre poste : ses stocks n'ont pas été ajustés."));
    // The depots' cells are compared here rather than written into the statement.
    QStringList depotCells;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT cellules FROM depot WHERE cellules <> '';"));
    for (; !rs.Eof(); rs.MoveNext()) depotCells << rs.Field("cellules").toString().split(QLatin1Char(','));
    KorvaneData::CloseRs(rs);
    // The cells where the ledger has operations for this raw material, except those of a depot.
    // Whatever is left here after the readings is brought to zero.
    QStringList candidates;
    rs = KorvaneData::OpenReq(QStringLiteral("SELECT DISTINCT nocellule FROM stock_op WHERE idstockserie = ?;"),
                              {Stock::StocksSerieID(idmp)});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString cell = rs.Field("nocellule").toString();
        if (!depotCells.contains(cell)) candidates << cell;
    }
    KorvaneData::CloseRs(rs);

    const KorvaneFunctions::JsonList& list = stocks.list();
    // The items of a JsonList are numbered from 1, hence the inclusive bound.
    for (qint32 i = 1; i <= list.count(); ++i) {
        const JsonValue& cell = list.item(i);
        const QString silo = cell.member(QStringLiteral("silo")).toText().trimmed();
        const qint32 quantite = jsonWholeNumber(cell.member(QStringLiteral("quantite")));
        const QDateTime date = DateLecture(cell.member(QStringLiteral("date")).toText());
        // Beyond a whole number either way, the reading is refused as an overflow.
        const qint32 difference =
            KorvaneFunctions::CLng(double(quantite) - double(Stock::StocksQuantite(idmp, silo, Stock::NoStockDate())));
        // Small gaps are left alone: a reading of 1000 against a balance of 990 differs by 10 and
        // writes nothing, against 989 it writes 11. The widening to 64 bits matters because the
        // lowest 32-bit value has no positive counterpart.
        if (std::abs(qint64(difference)) > 10)
            Stock::StocksChange(idmp, silo, 0, difference, QStringLiteral("A"), date);
        // Done even when the gap was too small to record; otherwise a silo that was read would be
        // set to zero below.
        for (qsizetype c = 0; c < candidates.size(); ++c)
            if (candidates[c].toLower() == silo.toLower()) {
                candidates.removeAt(c);
                break;
            }
    }
    // Cells the reply did not mention have no reading date, so they take `now`. An empty list of
    // readings therefore zeroes every candidate.
    for (const QString& cell : std::as_const(candidates))
        Stock::StocksChange(idmp, cell, 0, 0, QStringLiteral("0"), now);
    // Comes after the last movement and before the commit, so the totals are saved together with
    // the movements they sum up.
    Stock::StocksRecalcQuantite(idmp);
    t.Commit();
}

}  // namespace

void PyxoldeStocksMP(qint32 idmp, const JsonValue& stocks, const QDateTime& now) {
    // Each attempt reads the balances again under a new lock, so the differences are worked out
    // afresh; `now` stays the same throughout.
    Trap("FrmMP.PyxoldeStocksMP", Propagate, {idmp}, [&] { KorvaneData::RetryOnConflict([&](int) { adjustStocks(idmp, stocks, now); }); });
}

}  // namespace RawMaterials
