/*
 * Stores and reloads the contracts, bonuses and grain exchanges of a client, and works out the net
 * weight of an exchange from the deduction grids. A save resolves the typed client, raw material
 * or formula to ids, reads the numbers through their column's domain, then hands an
 * insert-or-update callback to saveAccount, which supplies the remaining quantity under the row's
 * lock. Failed checks come back as an ErreurChamp for the window, while refusals by the data layer
 * leave through the error trap. The loads join the names back in and return an empty optional when
 * no row matches. The net weight calculation writes nothing: the exchange save stores the quantity
 * it is given.
 */
#include "clients/ClientAccounts.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "clients/AccountLedger.h"
#include "data/AppData.h"
#include "data/References.h"
#include "data/DateTexts.h"
#include "data/Domains.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <functional>

namespace Clients {

using KorvaneData::CloseRs;
using KorvaneData::DateToStr;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneData::StrToDate;
using KorvaneData::ValueText;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// The label is the subject of "… est invalide.", so it carries its article: "Le prix", "La
// quantité".
ErreurChamp invalidField(const char* champ, const QString& label) {
    return {ErreurChamp::Invalide, QString::fromLatin1(champ), label};
}
// Here the label is quoted inside "Le champ '…' n'est pas renseigné.", hence the bare "Quantité"
// with no article.
ErreurChamp emptyField(const char* champ, const QString& label) { return {ErreurChamp::Vide, QString::fromLatin1(champ), label}; }
// The text is shown as it stands, so callers pass a whole sentence.
ErreurChamp customError(const char* champ, const QString& text) { return {ErreurChamp::Perso, QString::fromLatin1(champ), text}; }

// The client of a number of the site's length; 0 when there is none.
qint32 enteredClient(const QString& noclient) {
    // A number of another length is turned away before any lookup. Callers treat 0 as an invalid
    // client, whether the length is wrong or the number unknown.
    if (noclient.size() != KorvaneData::LongueurNoClient) return 0;
    return KorvaneData::GetClientID(noclient);
}

// An account saved by its window, as one transaction. Its client (and the
// formula or raw material it names) held first, as the lock order has it:
// a merge or deletion of the client waits for the save, or is done and the
// save refused. An account saved again is locked next: its remaining
// quantity is then computed from its operations as other workstations'
// draws left them, not from what was read before they committed. A new
// account's remaining quantity is its total.
void saveAccount(const QString& prefix, qint32 id, qint32 total, const QList<std::pair<QString, QVariant>>& names,
                 const std::function<void(qint64 restante)>& write) {
    // The body can run again after a conflict, so each attempt opens its own transaction and write
    // must be repeatable: it may use values prepared beforehand but must not change them.
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // Table and key both derive from the prefix: "boni" gives boni_client and idboni. A new
        // kind of account must follow the same naming.
        KorvaneData::HoldReferencesOrRefuse(prefix + QStringLiteral("_client"), names);
        if (id == 0) {
            // No operation can have drawn on an account that does not exist yet: a new bonus of
            // 500 starts with 500 remaining.
            write(total);
        } else {
            // A row that cannot be locked was deleted since the window loaded it. Refusing here
            // keeps the UPDATE from matching no row and passing for a successful save.
            if (!KorvaneData::LockRow(prefix + QStringLiteral("_client"), QStringLiteral("id") + prefix, id))
                KorvaneData::RefusAutrePoste(MessageCompteSupprime());
            // Must stay after the lock: computed earlier, the result could miss a draw committed
            // in between, and the UPDATE would then overwrite it. The total passed is the newly
            // typed one, not the stored one.
            write(CalcQuantiteRestante(prefix, id, total));
        }
        // Reached once the write has succeeded; a refusal or error thrown above leaves the
        // transaction uncommitted.
        t.Commit();
    });
}

// A net weight is grain brought in: never below zero as typed. The column is
// signed for the balances import, which writes an overdrawn balance as the
// exchange's quantity; such an exchange saved again as it was loaded (its
// price or date changed) keeps it. Read under the exchange's lock.
void refuseNegativeNetWeight(qint32 idechange, qint32 net, const QString& typed) {
    // Zero is accepted; the checks below concern negative weights alone.
    if (net >= 0) return;
    // With -250 stored, -250 typed again passes, while -300 goes on to the refusal. A new exchange
    // has no stored balance to keep, and the default of 0 for a value not found can never equal a
    // negative net.
    if (idechange != 0 &&
        KorvaneFunctions::CLng(KorvaneData::GetField(QStringLiteral("echange_client"), QStringLiteral("quantiteechange"),
                                                     QStringLiteral("idechange"), idechange, 0)) == net)
        return;
    // Works on a copy of the column, so the minimum of 0 applies to this check and the shared
    // schema stays signed for the import.
    KorvaneData::schema::Column c = *KorvaneData::schema::ProjectSchema().table(QStringLiteral("echange_client"))->column(QStringLiteral("quantiteechange"));
    c.domain.hasMin = true;
    c.domain.min = 0;
    // Checked from the typed text, so the refusal goes through the same domain check and label as
    // the column's other errors.
    KorvaneData::CheckValue(c, typed);
}

const QString kNoClient = QStringLiteral("Le numéro de client");
const QString kNomMP = QStringLiteral("Le nom de la matière première");

}  // namespace

// Given by saveAccount when the row to update can no longer be locked; the wording suits the three
// kinds of account.
QString MessageCompteSupprime() {
    return QStringLiteral("Ce compte vient d'être supprimé par un autre poste : il n'a pas été enregistré.");
}

QString TexteNombre(const QVariant& value) {
    if (value.isNull()) return QString();
    return KorvaneFunctions::CStr(value.toDouble());
}

// ---- Contracts -------------------------------------------------------------------

std::optional<ErreurChamp> EnregistrerContrat(const SaisieContrat& s) {
    // Checks run in a fixed order and the first failure is returned, before any transaction is
    // opened. The lookups treat an id of 0 as "not found".
    return Trap("FrmContrat.Enreg", Propagate, {s.idcontrat, s.noclient}, [&]() -> std::optional<ErreurChamp> {
        const qint32 idclient = enteredClient(s.noclient);
        if (idclient == 0) return invalidField("TxtNoClient", kNoClient);
        const qint32 idformule = KorvaneData::GetFormuleID(s.formule);
        if (idformule == 0) return invalidField("CmbFormule", QStringLiteral("Le nom de la formule"));
        // Tests merely that the text is a number, to give the window a field error. Whether it is
        // whole and fits the column is settled by TypedWhole below: "2,5" passes here and is
        // refused there.
        if (!KorvaneFunctions::ReadNumber(s.quantite)) return invalidField("TxtQuantite", QStringLiteral("La quantité"));
        // Kept as text in one form (the data layer's); refused with its label when it is no price.
        const QString prix = s.prix;
        if (prix.trimmed().isEmpty()) return invalidField("TxtPrix", QStringLiteral("Le prix"));
        // Beyond what the columns hold, a fraction or no number at all: refused with the field's label.
        const qint32 quantite = qint32(KorvaneData::TypedWhole(QStringLiteral("contrat_client"), QStringLiteral("quantitecontrat"), s.quantite));
        // The tonnage is optional, unlike the quantity and the price: blank is stored as 0.
        const qint32 tonnage =
            s.tonnage.trimmed().isEmpty()
                ? 0
                : qint32(KorvaneData::TypedWhole(QStringLiteral("contrat_client"), QStringLiteral("tonnage"), s.tonnage));
        // The values are split in two because the remaining quantity, known only under the lock,
        // goes between them. The order must match the columns of both statements: 4 + 1 + 6 = 11
        // values for the INSERT, and the id as a twelfth for the UPDATE.
        const QVariantList champs{s.nocontrat, idclient, idformule, quantite};
        const QVariantList suite{prix, tonnage, DateToStr(s.date, 8), DateToStr(s.debut, 8), DateToStr(s.fin, 8), s.commentaire};
        // Client and formula are passed by id column so that both are held until the commit and
        // cannot be deleted under the contract being written.
        saveAccount(QStringLiteral("contrat"), s.idcontrat, quantite,
                    {{QStringLiteral("idclient"), idclient}, {QStringLiteral("idformule"), idformule}}, [&](qint64 restante) {
                        if (s.idcontrat == 0)
                            Execute(QStringLiteral("INSERT INTO contrat_client (nocontrat, idclient, idformule, quantitecontrat, "
                                                   "quantiterestante, prixcontrat, tonnage, datecontrat, datedebut, datefin, "
                                                   "commentairecontrat) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"),
                                    champs + QVariantList{restante} + suite);
                        else
                            Execute(QStringLiteral("UPDATE contrat_client SET nocontrat = ?, idclient = ?, idformule = ?, "
                                                   "quantitecontrat = ?, quantiterestante = ?, prixcontrat = ?, tonnage = ?, "
                                                   "datecontrat = ?, datedebut = ?, datefin = ?, commentairecontrat = ? "
                                                   "WHERE idcontrat = ?;"),
                                    champs + QVariantList{restante} + suite + QVariantList{s.idcontrat});
                    });
        return std::nullopt;
    });
}

// The formula is joined with LEFT JOIN, so a contract whose formula is gone still loads, without a
// formula name. The client is an inner join: without it there is no row, hence no result.
std::optional<ContratStocke> LireContrat(qint32 idcontrat) {
    return Trap("FrmContrat.Modif", Propagate, {idcontrat}, [&]() -> std::optional<ContratStocke> {
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT c.*, cl.noclient, f.nomformule FROM contrat_client c "
                                                  "INNER JOIN client cl ON cl.idclient = c.idclient "
                                                  "LEFT JOIN formule f ON f.idformule = c.idformule WHERE c.idcontrat = ?;"),
                                   {idcontrat});
        // Stays empty unless a row is found, which is how the caller tells a missing contract from
        // one with blank fields.
        std::optional<ContratStocke> out;
        if (!rs.Eof()) {
            ContratStocke c;
            c.idcontrat = idcontrat;
            c.noclient = ValueText(rs.Field(QStringLiteral("noclient")));
            c.nocontrat = ValueText(rs.Field(QStringLiteral("nocontrat")));
            c.nomformule = ValueText(rs.Field(QStringLiteral("nomformule")));
            c.prixcontrat = ValueText(rs.Field(QStringLiteral("prixcontrat")));
            c.commentaire = ValueText(rs.Field(QStringLiteral("commentairecontrat")));
            c.quantitecontrat = ValueWhole(rs.Field(QStringLiteral("quantitecontrat")));
            c.tonnage = ValueWhole(rs.Field(QStringLiteral("tonnage")));
            c.date = StrToDate(rs.Field(QStringLiteral("datecontrat")));
            c.debut = StrToDate(rs.Field(QStringLiteral("datedebut")));
            c.fin = StrToDate(rs.Field(QStringLiteral("datefin")));
            out = c;
        }
        // Closed on both paths, row or no row, before returning.
        CloseRs(rs);
        return out;
    });
}

// ---- Bonuses ----------------------------------------------------------------------

std::optional<ErreurChamp> EnregistrerBoni(const SaisieBoni& s) {
    // Follows the contract save, with a raw material in place of the formula. The remaining
    // quantity is not typed: it comes from saveAccount.
    return Trap("FrmBoni.Enreg", Propagate, {s.idboni, s.noclient}, [&]() -> std::optional<ErreurChamp> {
        const qint32 idclient = enteredClient(s.noclient);
        if (idclient == 0) return invalidField("TxtNoClient", kNoClient);
        const qint32 idmp = KorvaneData::GetMPID(s.mp);
        if (idmp == 0) return invalidField("CmbMP", kNomMP);
        // Blank text is caught first to be reported as a missing field; anything else that is no
        // whole number is left to TypedWhole.
        if (s.quantite.trimmed().isEmpty()) return emptyField("TxtQuantite", QStringLiteral("Quantité"));
        // Read against its domain: a fraction, a text or an overflow is refused with the field's label.
        const qint32 quantite = qint32(KorvaneData::TypedWhole(QStringLiteral("boni_client"), QStringLiteral("quantiteboni"), s.quantite));
        saveAccount(QStringLiteral("boni"), s.idboni, quantite, {{QStringLiteral("idclient"), idclient}, {QStringLiteral("idmp"), idmp}},
                    [&](qint64 restante) {
                        if (s.idboni == 0)
                            Execute(QStringLiteral("INSERT INTO boni_client (idclient, idmp, quantiteboni, quantiterestante, dateboni) "
                                                   "VALUES (?, ?, ?, ?, ?);"),
                                    {idclient, idmp, quantite, restante, DateToStr(s.date, 8)});
                        else
                            Execute(QStringLiteral("UPDATE boni_client SET idclient = ?, idmp = ?, quantiteboni = ?, "
                                                   "quantiterestante = ?, dateboni = ? WHERE idboni = ?;"),
                                    {idclient, idmp, quantite, restante, DateToStr(s.date, 12), s.idboni});
                    });
        return std::nullopt;
    });
}

// Both joins are inner, unlike the formula of a contract: a bonus cannot be loaded without its raw
// material, which its save requires as well.
std::optional<BoniStocke> LireBoni(qint32 idboni) {
    return Trap("FrmBoni.Modif", Propagate, {idboni}, [&]() -> std::optional<BoniStocke> {
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT b.*, cl.noclient, m.nommp FROM boni_client b "
                                                  "INNER JOIN mp m ON m.idmp = b.idmp "
                                                  "INNER JOIN client cl ON cl.idclient = b.idclient WHERE b.idboni = ?;"),
                                   {idboni});
        std::optional<BoniStocke> out;
        if (!rs.Eof()) {
            BoniStocke b;
            b.idboni = idboni;
            b.noclient = ValueText(rs.Field(QStringLiteral("noclient")));
            b.nommp = ValueText(rs.Field(QStringLiteral("nommp")));
            b.quantiteboni = ValueWhole(rs.Field(QStringLiteral("quantiteboni")));
            b.date = StrToDate(rs.Field(QStringLiteral("dateboni")));
            out = b;
        }
        CloseRs(rs);
        return out;
    });
}

// ---- Grain exchanges ----------------------------------------------------------------

QStringList MPEchangeables() {
    // DISTINCT because a raw material attached to several cereals has a row for each, yet must be
    // offered once.
    return Trap("FrmEchange.Form_Load", Propagate, {}, [&] {
        QStringList out;
        // NULL and empty names are dropped so that the window does not offer a blank choice.
        for (const QVariant& v : KorvaneData::ListFromReq(
                 QStringLiteral("SELECT DISTINCT mp.nommp FROM echange_compo INNER JOIN mp ON mp.idmp = echange_compo.idmp "
                                "ORDER BY mp.nommp;")))
            if (!v.isNull() && !v.toString().isEmpty()) out << v.toString();
        return out;
    });
}

// Deductions are all taken on the gross weight, not on what the previous step left. For 10000
// gross, an impurity of 2 % leaves 9800, a humidity deduction of 15 per thousand takes 150 (9650),
// and a PS deduction of 5 per thousand takes 50: net 9600.
PoidsNet CalculerPoidsNet(const QString& poidsBrut, const QString& mp, bool mpDansListe, const QString& humidite,
                          const QString& ps) {
    return Trap("FrmEchange.BtnCalcPoidsNet_Click", Propagate, {poidsBrut, mp, humidite, ps}, [&] {
        PoidsNet r;
        // The comma form sets the error, then returns r with net still 0; callers must look at
        // erreur before using net.
        if (!KorvaneFunctions::ReadNumber(poidsBrut)) return r.erreur = invalidField("TxtPoidsBrut", QStringLiteral("Le poids brut")), r;
        // Beyond what the column holds, or below zero: refused with the field's label.
        const qint32 g = qint32(KorvaneData::TypedWhole(QStringLiteral("echange_client"), QStringLiteral("poidsbrut"), poidsBrut));
        // A name the window does not offer is not looked up and ends in the same error as an
        // unknown one.
        const qint32 idmp = mpDansListe ? KorvaneData::GetMPID(mp) : 0;
        if (idmp == 0) return r.erreur = invalidField("CmbMP", kNomMP), r;
        // The cereal of the raw material's first attachment.
        const QVariant cereale = KorvaneData::GetField(QStringLiteral("echange_compo"), QStringLiteral("idechangemp"),
                                                       QStringLiteral("idmp"), idmp, QVariant());
        // The null default given to GetField is what shows that no attachment was found.
        if (cereale.isNull() || ValueText(cereale).isEmpty())
            return r.erreur = customError("CmbMP", QStringLiteral("Cette matière première n'appartient à aucune céréale.")), r;
        const qint32 c = ValueWhole(cereale);
        // Single precision between steps, as the net weight always was.
        KorvaneFunctions::Single n = static_cast<KorvaneFunctions::Single>(g);
        // An empty humidity skips both the impurity and the humidity grids: no deduction for
        // either, and impurete stays unset. With the PS empty too, the net is the gross weight.
        if (!humidite.isEmpty()) {
            const std::optional<double> typed = KorvaneFunctions::ReadNumber(humidite);
            // 0 and 100 are both accepted.
            if (!typed || *typed < 0 || *typed > 100) return r.erreur = invalidField("TxtHumidite", QStringLiteral("Le taux d'humidité")), r;
            const double h = *typed;
            // Overlapping intervals: the row entered first wins.
            KorvaneData::RecordSet imp = OpenReq(QStringLiteral("SELECT deductionpourcent FROM echange_impurete WHERE idechangemp = ? "
                                                       "AND pourcentinf <= ? AND pourcentsup >= ? ORDER BY idechangeimpurete;"),
                                        {c, h, h});
            // A humidity outside the grid's intervals is an error, not a deduction of 0, so a gap
            // in the grid cannot pass unnoticed. Both bounds are inclusive: 14 matches 12–14 as
            // well as 14–16.
            if (imp.Eof()) {
                CloseRs(imp);
                return r.erreur = customError("TxtHumidite", QStringLiteral("Impossible de trouver le taux d'impureté pour cette MP/humidité")), r;
            }
            const double i = imp.Field(0).toDouble();
            CloseRs(imp);
            // Set before the humidity grid is read, so a result can carry both a rate and an
            // error.
            r.impurete = i;
            // The impurity grid holds a percentage, hence the division by 100; the two other grids
            // hold a weight per thousand of gross.
            n = static_cast<KorvaneFunctions::Single>((1 - i / 100) * g);
            // The same typed humidity is looked up again, this time for its own deduction.
            KorvaneData::RecordSet hum = OpenReq(QStringLiteral("SELECT deductionpoids FROM echange_humidite WHERE idechangemp = ? "
                                                       "AND pourcentinf <= ? AND pourcentsup >= ? ORDER BY idechangehumidite;"),
                                        {c, h, h});
            if (hum.Eof()) {
                CloseRs(hum);
                return r.erreur = customError("TxtHumidite", QStringLiteral("Impossible de trouver la déduction pour ce taux d'humidité")), r;
            }
            const double d = hum.Field(0).toDouble();
            CloseRs(hum);
            // Taken from n, which already bears the impurity, but sized on g: 15 on a gross of
            // 10000 is 150 whatever the impurity was.
            n = static_cast<KorvaneFunctions::Single>(n - d * g / 1000);
        }
        // Independent of the humidity: a PS typed alone is still deducted.
        if (!ps.isEmpty()) {
            const std::optional<double> p = KorvaneFunctions::ReadNumber(ps);
            if (!p || *p <= 0) return r.erreur = invalidField("TxtPS", QStringLiteral("Le PS")), r;
            // The grid holds thresholds, not intervals: the highest PS not above the typed one
            // applies. With rows at 70, 72 and 75, a typed 73,5 takes the row at 72, and 69 finds
            // none. For the same PS twice, the lowest id wins.
            KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT ps, deductionpoids FROM echange_ps WHERE idechangemp = ? AND ps <= ? "
                                                      "ORDER BY ps DESC, idechangeps;"),
                                       {c, *p});
            if (rs.Eof()) {
                CloseRs(rs);
                return r.erreur = customError("TxtPS", QStringLiteral("Impossible de trouver la déduction pour ce PS")), r;
            }
            const double d = rs.Field(QStringLiteral("deductionpoids")).toDouble();
            CloseRs(rs);
            n = static_cast<KorvaneFunctions::Single>(n - d * g / 1000);
        }
        // Made whole once, at the end. Large deductions can bring it below zero, which the save of
        // a new exchange refuses.
        r.net = KorvaneFunctions::CLng(static_cast<double>(n));
        return r;
    });
}

// s is changed in place: the measures are rewritten in their stored form, and remain so even if a
// later step refuses the save.
std::optional<ErreurChamp> EnregistrerEchange(SaisieEchange& s) {
    return Trap("FrmEchange.Enreg", Propagate, {s.idechange, s.noclient}, [&]() -> std::optional<ErreurChamp> {
        const qint32 idclient = enteredClient(s.noclient);
        if (idclient == 0) return invalidField("TxtNoClient", kNoClient);
        const qint32 idmp = s.mpDansListe ? KorvaneData::GetMPID(s.mp) : 0;
        if (idmp == 0) return invalidField("CmbMP", kNomMP);
        // The net weight is taken as typed; it is not recomputed or compared with the result of
        // CalculerPoidsNet.
        if (s.quantite.trimmed().isEmpty()) return emptyField("TxtQuantite", QStringLiteral("Quantité"));
        // An empty measure is 0; anything else typed is read through its
        // column's domain: a text that is no number, or one the column cannot
        // hold, is refused with the field's label rather than stored as 0.
        const QString table = QStringLiteral("echange_client");
        // Written back into s, so the window shows the 0 that is stored.
        if (s.poidsbrut.trimmed().isEmpty()) s.poidsbrut = QStringLiteral("0");
        const qint32 brut = qint32(KorvaneData::TypedWhole(table, QStringLiteral("poidsbrut"), s.poidsbrut));
        // Each text of s is paired with its column name, which selects the domain it is read
        // through; the pointers let the loop rewrite s itself.
        const std::pair<QString*, const char*> measures[] = {{&s.ps, "ps"}, {&s.humidite, "humidite"}, {&s.impurete, "impurete"}};
        for (const auto& [t, column] : measures) {
            // Brought to single precision before being put back as text, so that the window shows
            // the value that is stored.
            const double x = t->trimmed().isEmpty() ? 0.0 : KorvaneData::TypedNumber(table, QString::fromLatin1(column), *t);
            *t = KorvaneFunctions::CStr(KorvaneFunctions::CSng(x));
        }
        // The column is signed, so a negative weight gets through here; refuseNegativeNetWeight
        // decides later, under the lock.
        const qint32 net = qint32(KorvaneData::TypedWhole(table, QStringLiteral("quantiteechange"), s.quantite));
        // Read back from the rewritten texts, not from what was typed. The order ps, humidite,
        // impurete must match the column lists below.
        const QVariantList mesures{KorvaneFunctions::CDbl(s.ps), KorvaneFunctions::CDbl(s.humidite), KorvaneFunctions::CDbl(s.impurete)};
        // Flags are stored as "1" or "0"; LireEchange compares with "1".
        const QString virtuel = s.virtuel ? QStringLiteral("1") : QStringLiteral("0");
        const QString decouvert = s.decouvert ? QStringLiteral("1") : QStringLiteral("0");
        saveAccount(QStringLiteral("echange"), s.idechange, net, {{QStringLiteral("idclient"), idclient}, {QStringLiteral("idmp"), idmp}},
                    [&](qint64 restante) {
                        // Called inside the write callback, after the row is locked, so the stored
                        // balance it compares with cannot change before the UPDATE. A refusal here
                        // abandons the transaction.
                        refuseNegativeNetWeight(s.idechange, net, s.quantite);
                        if (s.idechange == 0)
                            Execute(QStringLiteral("INSERT INTO echange_client (idclient, idmp, prixechange, poidsbrut, ps, humidite, "
                                                   "impurete, stockvirtuel, decouvert, quantiteechange, quantiterestante, dateechange) "
                                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"),
                                    QVariantList{idclient, idmp, s.prix, brut} + mesures +
                                        QVariantList{virtuel, decouvert, net, restante, DateToStr(s.date, 8)});
                        else
                            Execute(QStringLiteral("UPDATE echange_client SET idclient = ?, idmp = ?, prixechange = ?, poidsbrut = ?, "
                                                   "ps = ?, humidite = ?, impurete = ?, stockvirtuel = ?, decouvert = ?, "
                                                   "quantiteechange = ?, quantiterestante = ?, dateechange = ? WHERE idechange = ?;"),
                                    QVariantList{idclient, idmp, s.prix, brut} + mesures +
                                        QVariantList{virtuel, decouvert, net, restante, DateToStr(s.date, 12), s.idechange});
                    });
        return std::nullopt;
    });
}

// The texts come back in the form the save accepts, so a loaded exchange can be saved again
// unchanged.
std::optional<EchangeStocke> LireEchange(qint32 idechange) {
    return Trap("FrmEchange.Modif", Propagate, {idechange}, [&]() -> std::optional<EchangeStocke> {
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT e.*, cl.noclient, m.nommp FROM echange_client e "
                                                  "INNER JOIN mp m ON m.idmp = e.idmp "
                                                  "INNER JOIN client cl ON cl.idclient = e.idclient WHERE e.idechange = ?;"),
                                   {idechange});
        std::optional<EchangeStocke> out;
        if (!rs.Eof()) {
            EchangeStocke e;
            const auto texte = [&](const char* c) { return ValueText(rs.Field(QString::fromLatin1(c))); };
            e.idechange = idechange;
            e.noclient = texte("noclient");
            e.nommp = texte("nommp");
            e.prixechange = texte("prixechange");
            e.poidsbrut = texte("poidsbrut");
            // Decimal measures go through TexteNombre to get the workstation's decimal sign, and
            // to leave a NULL empty rather than 0.
            e.ps = TexteNombre(rs.Field(QStringLiteral("ps")));
            e.humidite = TexteNombre(rs.Field(QStringLiteral("humidite")));
            e.impurete = TexteNombre(rs.Field(QStringLiteral("impurete")));
            // Any value other than "1", NULL included, reads as false.
            e.virtuel = texte("stockvirtuel") == QLatin1String("1");
            e.decouvert = texte("decouvert") == QLatin1String("1");
            // Can be negative for an imported overdrawn balance; it must be passed on unaltered,
            // since the save accepts a negative weight only when it equals the stored one.
            e.quantiteechange = ValueWhole(rs.Field(QStringLiteral("quantiteechange")));
            e.date = StrToDate(rs.Field(QStringLiteral("dateechange")));
            out = e;
        }
        CloseRs(rs);
        return out;
    });
}

}  // namespace Clients
