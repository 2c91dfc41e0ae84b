/*
 * Checks the counted cells, decides whether they call for a new stock series, and writes the
 * result. EnregistrerBilan supplies the transaction and the lock, then leaves the writing to
 * EcrireBilan, which a caller with its own transaction can use directly. EcrireBilan first
 * compares a fresh LireStock with the one taken when the dialog opened, and gives up before its
 * first write if they differ.
 */
#include "stock/MPBilan.h"

#include "base/Compat.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "stock/StockBalance.h"
#include "stock/StockLedger.h"

#include <cmath>

namespace Stock {

namespace {

// Uses the same Decimales conversion as EcrireBilan, so the text checked is the text written. Zero
// is accepted, and the numeric test guards CDbl.
bool validQuantity(const QString& text) {
    const QString t = KorvaneFunctions::Decimales(text);
    return KorvaneFunctions::IsNumeric(t) && KorvaneFunctions::CDbl(t) >= 0;
}

}  // namespace

// Two passes, so a bad quantity in any ticked slot is reported before a duplicate cell: with "A1"
// in slots 0 and 2 and "abc" as the quantity of slot 5, the answer is slot 5.
BilanRefus VerifierBilan(const QList<BilanSlot>& cases) {
    for (int i = 0; i < cases.size(); ++i) {
        if (cases[i].coche && !validQuantity(cases[i].avant)) return {BilanRefus::QuantiteInvalide, i};
    }
    for (int i = 0; i < cases.size(); ++i) {
        if (!cases[i].coche) continue;
        // Looks only at earlier slots, so the later of two equal cells is reported. Spaces at the
        // ends and case do not count: "b2 " in slot 3 clashes with "B2" in slot 1.
        for (int j = 0; j < i; ++j) {
            if (cases[j].coche &&
                cases[j].cellule.trimmed().compare(cases[i].cellule.trimmed(), Qt::CaseInsensitive) == 0)
                return {BilanRefus::CelluleDouble, i};
        }
    }
    return {};
}

// Compares the texts exactly, so "100" retyped as "100.0" is a change. A slot whose nettoyage was
// left empty instead of "[aucun]" counts as cleaned.
bool BilanModifie(const QList<BilanSlot>& cases, qint32 quantiteEntree) {
    if (quantiteEntree >= 1) return true;
    for (const BilanSlot& s : cases) {
        if (!s.coche) continue;  // a slot the user unticked is no change by itself
        if (!s.cocheInitial || s.cellule != s.celluleInitiale || s.avant != s.avantInitial || s.nettoyage != Aucun)
            return true;
    }
    return false;
}

QStringList CellulesSerie(qint32 idstockserie) {
    QStringList cells;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT DISTINCT nocellule FROM stock_op WHERE idstockserie = ?", {idstockserie});
    for (; !rs.Eof(); rs.MoveNext()) cells << rs.Field("nocellule").toString();
    KorvaneData::CloseRs(rs);
    return cells;
}

// A series without operations gives three zeros, not nulls. Count, last id and sum are compared
// together, so an added, removed or altered operation shows in at least one of them unless the
// changes cancel out.
StockLu LireStock(qint32 serie) {
    StockLu lu;
    lu.serie = serie;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        "SELECT COUNT(*), COALESCE(MAX(idstockop), 0), COALESCE(SUM(quantiteop), 0) FROM stock_op WHERE idstockserie = ?", {serie});
    if (!rs.Eof()) {
        lu.nombre = rs.Field(0).toLongLong();
        lu.derniere = rs.Field(1).toInt();
        // Rounded to a whole number so that equality does not hang on floating-point residue:
        // 1249.9999 becomes 1250.
        lu.somme = qint64(std::llround(rs.Field(2).toDouble()));
    }
    KorvaneData::CloseRs(rs);
    return lu;
}

QString MessageStockChange() {
    return QStringLiteral("Un autre poste vient de modifier le stock de cette matière première (bilan, entrée ou ajustement) : "
                          "rien n'a été enregistré. Veuillez recommencer.");
}

std::optional<qint32> EcrireBilan(const BilanCompte& b, qint32 idmp) {
    const QString dateText = KorvaneData::DateToStr(b.date, 12);
    const qint32 serie = b.lu.serie;
    // What the dialog read, read again under the raw material's lock.
    if (StocksSerieID(idmp) != serie || LireStock(serie) != b.lu) return std::nullopt;
    bool nouvelle = BilanModifie(b.cases, b.quantiteEntree);
    if (!nouvelle) {
        // Consumptions, adjustments or cleanings in the series: a fresh series
        // starts from the counted cells.
        nouvelle = KorvaneData::GetCount(
                       "SELECT COUNT(*) FROM stock_op WHERE idstockserie = ? AND lettrechangement <> 'R' AND "
                       "lettrechangement <> 'E'",
                       {serie}) > 0;
    }
    qint32 resultat = serie;
    if (nouvelle) {
        // The old series ends at the very text with which the new one begins.
        KorvaneData::Execute("UPDATE stock_serie SET dateheurefin = ? WHERE idstockserie = ?", {dateText, serie});
        KorvaneData::Execute("INSERT INTO stock_serie (idmp, dateheuredebut, dateheurefin) VALUES (?, ?, ?)",
                             {idmp, dateText, QString("")});
        // Must be read before StocksBilanCellule runs, as a later insert could change the last id.
        resultat = KorvaneData::GetLastInsertID();
        qint64 total = 0;
        for (const BilanSlot& s : b.cases) {
            if (!s.coche) continue;
            const qint32 quantite = KorvaneFunctions::CLng(KorvaneFunctions::Decimales(s.avant));
            // Adds what StocksBilanCellule returns, which need not be the typed quantity.
            total += StocksBilanCellule(serie, resultat, idmp, s.cellule.trimmed(), quantite,
                                        KorvaneData::GetChangementLetter(s.nettoyage), b.date);
        }
        KorvaneData::Execute("UPDATE mp SET quantitemp = ?, idstockserie = ? WHERE idmp = ?", {total, resultat, idmp});
    }
    // These two steps run for a kept series as well as for a new one, after mp points to the right
    // series.
    StocksBilan(resultat, idmp, b.date);
    StocksRecalcQuantite(idmp);
    return resultat;
}

std::optional<qint32> EnregistrerBilan(const StockLu& lu, qint32 idmp, const QDateTime& date, const QList<BilanSlot>& cases,
                                       qint32 quantiteEntree) {
    const BilanCompte b{lu, date, cases, quantiteEntree};
    // The lambda may run more than once, so each attempt opens its own transaction and repeats the
    // stock check on the same unchanged input.
    return KorvaneData::RetryOnConflict([&](int) -> std::optional<qint32> {
        KorvaneData::Transaction t;
        // The raw material's row first: it stands for its series and cells.
        (void)KorvaneData::LockRow("mp", "idmp", idmp);
        const std::optional<qint32> resultat = EcrireBilan(b, idmp);
        if (resultat) t.Commit();
        return resultat;
    });
}

}  // namespace Stock
