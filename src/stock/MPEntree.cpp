/*
 * Checks, writes and reads back raw-material receipts in stock_entree, together with the stock
 * operation and the dated compositions or values that go with them. VerifierEntree gives the idmp
 * and quantity that the saving functions take, and DemanderVersions must be called before them,
 * because it questions the user while they only apply the answers. Each save opens its transaction
 * inside RetryOnConflict and locks the mp row before reading what it depends on. Both ways of
 * adding a receipt end in ecrireEntree; ModifierEntree updates the existing row and its operations
 * instead.
 */
#include "stock/MPEntree.h"

#include "data/Domains.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/TextUtils.h"
#include "data/References.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "stock/StockLedger.h"

namespace Stock {

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetField;
using KorvaneData::OpenReq;

namespace {

// Longest cell number VerifierEntree lets through, counted in characters as typed: 20 pass, 21 are
// refused.
constexpr int LongueurCellule = 20;

// A null or blank value gives the empty text, which QuestionMarchandise takes as "no level".
QString firstLetter(const QVariant& v) { return v.toString().trimmed().left(1); }

// The previous load: the goods chosen from the list, or the typed text.
QVariant goodsId(const EntreeMP& e) { return e.marchandiseTag == "0" ? QVariant() : QVariant(e.marchandiseTag.toInt()); }
// The counterpart of goodsId: a receipt carries its previous load either as a goods id or as typed
// text, so the text is stored only for the tag "0". For a listed goods the name is left out here
// and LireEntree fetches it from its table.
QString previousRawMaterial(const EntreeMP& e) { return e.marchandiseTag == "0" ? e.marchandise : QString(""); }

// The index decides, not the name: -1 and 0 both give "N", and the name is looked up from index 1
// on.
QString cleaningLetter(const EntreeMP& e) {
    return e.nettoyageIndex <= 0 ? QStringLiteral("N") : KorvaneData::GetChangementLetter(e.nettoyage);
}

// Dates are "yyyymmdd" texts, so comparing and sorting them as text follows the calendar
// ("20240131" comes before "20240201"). DISTINCT is needed because a version has one row per
// component or value, all with the same date. The table name goes into the SQL text, where a bound
// value cannot stand for it, so it must be a constant of the code.
QStringList versionDates(const char* table, qint32 idmp, const QString& jour) {
    QStringList dates;
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT dateapplication FROM %1 WHERE idmp = ? AND dateapplication <= ? "
                                              "ORDER BY dateapplication")
                                   .arg(QLatin1String(table)),
                               {idmp, jour});
    for (; !rs.Eof(); rs.MoveNext()) dates << rs.Field("dateapplication").toString();
    KorvaneData::CloseRs(rs);
    return dates;
}

// Gives an unbroken run from the oldest date. With versions of January, February and March, Yes
// then No keeps January alone and March is not asked about, so a later list is never applied over
// one the user declined.
QStringList acceptDates(const QStringList& dates, const QString& titre, const QString& debut, const QString& fin) {
    QStringList acceptees;
    for (const QString& d : dates) {
        // "20240315" is shown as "15/03/2024", while the list keeps the stored form that
        // AppliquerVersions matches on.
        const QString jour = d.mid(6, 2) + "/" + d.mid(4, 2) + "/" + d.left(4);
        if (KorvaneFunctions::MsgBox(debut + jour + fin, KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::YesNo, titre) != KorvaneFunctions::MsgAnswer::Yes) break;
        acceptees << d;
    }
    return acceptees;
}

}  // namespace

// Also reads the cell's stock in ecrireEntree, where a refused text counts as 0 instead of
// stopping the save.
std::optional<qint32> QuantiteEntree(const QString& texte) {
    return KorvaneFunctions::WholeEntry(texte);
}

// Stops at the first failure. idmp and quantite are filled along the way, so after a refusal they
// may already have changed and must not be used; only a result whose champ is Aucun makes both
// valid.
RefusEntree VerifierEntree(const EntreeMP& e, qint32& idmp, qint32& quantite) {
    const QString label = QStringLiteral("Nom de la matière première");
    if (e.nommp.trimmed().isEmpty()) return {RefusEntree::NomMP, label};
    idmp = KorvaneData::GetMPID(e.nommp);
    if (idmp == 0) return {RefusEntree::NomMP, label};
    if (e.quantite.trimmed().isEmpty()) return {RefusEntree::Quantite, QStringLiteral("Quantité")};
    // Filled but refused: the field says what it takes.
    if (const std::optional<QString> why = KorvaneData::TypedRefusal(QStringLiteral("stock_entree"), QStringLiteral("quantitemp"), e.quantite))
        return {RefusEntree::Quantite, *why, RefusEntree::Perso};
    // A delivery weighs something, and no more than the ledger's column holds.
    const std::optional<qint32> q = QuantiteEntree(e.quantite);
    if (!q) return {RefusEntree::Quantite, QStringLiteral("La quantité"), RefusEntree::Invalide};
    quantite = *q;
    // Index 0, "[aucun]", is a real choice and passes. Without this check a missing choice would
    // be stored as "N" too, since cleaningLetter does not tell them apart.
    if (e.nettoyageIndex < 0) return {RefusEntree::Nettoyage, QStringLiteral("Nettoyage")};
    if (e.nocellule.size() > LongueurCellule) return {RefusEntree::Cellule, QStringLiteral("Numéro de cellule")};
    if (const std::optional<QString> why = KorvaneData::TypedRefusal(QStringLiteral("stock_entree"), QStringLiteral("nocellule"), e.nocellule))
        return {RefusEntree::Cellule, *why, RefusEntree::Perso};
    // An empty tag must stop here: goodsId turns only "0" into null, and would read the empty text
    // as goods id 0.
    if (e.marchandiseTag.isEmpty()) return {RefusEntree::Marchandise, QStringLiteral("Marchandise transportée avant")};
    if (GetCount("SELECT COUNT(*) FROM stock_depot WHERE idmp = ? AND iddepot = ?", {idmp, e.iddepot}) == 0)
        return {RefusEntree::Depot, QStringLiteral("Cette MP n'existe pas dans ce dépôt"), RefusEntree::Perso};
    // The default result, with champ at Aucun, means accepted.
    return {};
}

// Compares the level the goods require (g) with that of the chosen cleaning (c) as letters, a
// later letter being a stronger cleaning. Goods "C" with cleaning "B" raise the question, since
// "B" < "C"; with "C" or "D" nothing is asked. Goods typed freely have no level, so they raise the
// milder question whatever the cleaning.
std::optional<KorvaneFunctions::MsgBoxRequest> QuestionMarchandise(const EntreeMP& e) {
    QString g, c;
    if (!e.marchandiseTag.isEmpty() && e.marchandiseTag != "0")
        g = firstLetter(GetField("marchandise", "niveaumarchandise", "idmarchandise", e.marchandiseTag.toInt(), ""));
    // Without a cleaning c stays empty, so goods of the lowest level still raise the question.
    if (e.nettoyageIndex > 0) c = firstLetter(GetField("changement", "niveauchangement", "nomchangement", e.nettoyage, ""));

    KorvaneFunctions::MsgBoxRequest r;
    r.buttons = KorvaneFunctions::MsgButtons::YesNo;
    r.title = QStringLiteral("Marchandise transportée avant");
    r.icon = KorvaneFunctions::MsgIcon::Critical;
    // The second button, No, is the default, so that a hasty Enter does not accept the load. Only
    // the case without a known level goes back to Yes.
    r.defaultButton = 2;
    const QString niveau = QStringLiteral("Attention ! La marchandise transportée avant nécessite un nettoyage du camion de niveau ");
    if (g.isEmpty()) {
        r.icon = KorvaneFunctions::MsgIcon::Exclamation;
        r.defaultButton = 1;
        r.text = QStringLiteral("Attention ! La marchandise transportée avant n'a pas de niveau de sécurité associé. Assurez-vous ") +
                 (e.nettoyageIndex <= 0 ? QStringLiteral("qu'aucun nettoyage n'est requis.")
                                        : QStringLiteral("que '") + e.nettoyage + QStringLiteral("' est suffisant."));
    } else if (g == "I") {
        // Tested before the cleaning is looked at: no cleaning makes such goods acceptable.
        r.text = QStringLiteral("Attention ! La marchandise transportée avant n'est pas conforme. Vous ne devriez pas accepter "
                                "cette livraison de matière première.");
    } else if (c.isEmpty()) {
        r.text = niveau + g + ".";
    } else if (c < g) {
        r.text = niveau + g + ". " + QStringLiteral("Or, vous avez sélectionné un nettoyage de niveau ") + c +
                 QStringLiteral(", qui n'est pas suffisant.");
    } else {
        return std::nullopt;
    }
    r.text += QStringLiteral("\n\nContinuer ?");
    return r;
}

// Dates must come in ascending order, as acceptDates gives them. With "20240101" and "20240201"
// accepted, each list is copied in turn and February's remains; the reverse order would leave the
// older one current. With nothing accepted it returns without taking the lock.
void AppliquerVersions(qint32 idmp, const VersionsAcceptees& v) {
    if (v.compo.isEmpty() && v.val.isEmpty()) return;
    // The raw material held (its caller's lock, taken again when it has none).
    (void)KorvaneData::LockRow("mp", "idmp", idmp);
    // A composition and a value list are applied alike: only the tables differ.
    struct Sorte {
        // Refers to the caller's list without copying it, which holds because a Sorte lives only
        // during the loop below.
        const QStringList& dates;
        const char* courante;
        const char* version;
        // Serves as both the INSERT and the SELECT list, so the current table and its version
        // table must share these column names. dateapplication is left out, as current rows carry
        // no date.
        const char* colonnes;
    };
    for (const Sorte& s : {Sorte{v.compo, "mp_compo", "mp_compo_version", "idmp, idcompo, pourcentcompo, afficherpourcent"},
                           Sorte{v.val, "mp_val", "mp_val_version", "idmp, idval, quantiteval"}}) {
        const QString courante = QString::fromLatin1(s.courante), version = QString::fromLatin1(s.version),
                      colonnes = QString::fromLatin1(s.colonnes);
        for (const QString& d : s.dates) {
            // The old rows go first; otherwise components dropped by the new version would stay
            // beside the new ones.
            Execute(QStringLiteral("DELETE FROM %1 WHERE idmp = ?").arg(courante), {idmp});
            Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE idmp = ? AND dateapplication = ?")
                        .arg(courante, colonnes, version),
                    {idmp, d});
            // Once copied, the version is removed so that versionDates does not offer it again at
            // the next receipt.
            Execute(QStringLiteral("DELETE FROM %1 WHERE idmp = ? AND dateapplication = ?").arg(version), {idmp, d});
        }
    }
}

// The two lists are asked about separately: a No to a composition does not prevent the questions
// on nutritional values. Versions dated after the arrival day are not offered and stay pending.
VersionsAcceptees DemanderVersions(qint32 idmp, const QDate& arrivee) {
    const QString jour = arrivee.toString(QStringLiteral("yyyyMMdd"));
    VersionsAcceptees v;
    v.compo = acceptDates(versionDates("mp_compo_version", idmp, jour), QStringLiteral("Nouvelle composition"),
                       QStringLiteral("Il existe une composition de MP applicable à compter du "),
                       QStringLiteral(". Souhaitez-vous l'appliquer ?"));
    v.val = acceptDates(versionDates("mp_val_version", idmp, jour), QStringLiteral("Nouvelles valeurs nutritionnelles"),
                     QStringLiteral("Il existe des valeurs nutritionnelles de MP applicables à compter du "),
                     QStringLiteral(". Souhaitez-vous les appliquer ?"));
    return v;
}

namespace {

// The receipt's row, its "E" operation and the accepted versions, inside the
// caller's transaction, the raw material's row locked.
qint32 ecrireEntree(const EntreeMP& e, qint32 idmp, qint32 quantite, qint32 idstockserie, const VersionsAcceptees& versions) {
    const std::optional<qint32> fin = QuantiteEntree(e.finCellule);
    KorvaneData::HoldReferencesOrRefuse("stock_entree", {{"iddepot", e.iddepot}, {"idmarchandise", goodsId(e)}});
    // Values are bound by position: the nineteen columns and the nineteen values below must keep
    // the same order, and a new column needs its place in both.
    Execute("INSERT INTO stock_entree (idmp, conditionnement, quantitemp, iddepot, nocellule, idstockserie, bilanfincellule, "
            "nolot, origine, fournisseur, transporteur, provenance, immatriculation, idmarchandise, mpavant, lettrechangement, "
            "controles, dateheureentree, dateperemption) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {idmp, e.sacs ? QStringLiteral("S") : QStringLiteral("V"), quantite, e.iddepot, e.nocellule, idstockserie, fin.value_or(0), e.nolot, e.origine,
             e.fournisseur, e.transporteur, e.provenance, e.immatriculation, goodsId(e), previousRawMaterial(e), cleaningLetter(e),
             e.controles, KorvaneData::DateToStr(e.dateheure, 12), KorvaneData::DateToStr(QDateTime(e.peremption, QTime()), 8)});
    // Read straight after the INSERT, since a later insert could change the last id. The operation
    // and the caller both need the receipt's number.
    const qint32 id = KorvaneData::GetLastInsertID();
    StocksChange(idmp, e.nocellule, id, quantite, QStringLiteral("E"), e.dateheure);
    AppliquerVersions(idmp, versions);
    return id;
}

}  // namespace

// idstockserie was obtained before this transaction, hence the comparison under the lock. The
// early return comes before any write and without Commit.
qint32 AjouterEntree(const EntreeMP& e, qint32 idmp, qint32 quantite, qint32 idstockserie, const VersionsAcceptees& versions) {
    return KorvaneData::RetryOnConflict([&](int) -> qint32 {
        KorvaneData::Transaction t;
        // The raw material's row first: the series the balance gave must still be
        // the current one, or the receipt's row would name a closed series.
        (void)KorvaneData::LockRow("mp", "idmp", idmp);
        if (StocksSerieID(idmp) != idstockserie) return 0;
        const qint32 id = ecrireEntree(e, idmp, quantite, idstockserie, versions);
        t.Commit();
        return id;
    });
}

// No series needs comparing here, unlike in AjouterEntree: EcrireBilan gives the series itself,
// under the same lock that the receipt is then written in.
std::optional<qint32> AjouterEntreeBilan(const EntreeMP& e, qint32 idmp, qint32 quantite, const BilanCompte& bilan,
                                         const VersionsAcceptees& versions) {
    return KorvaneData::RetryOnConflict([&](int) -> std::optional<qint32> {
        KorvaneData::Transaction t;
        // The raw material's row first (it stands for its series and cells): a
        // balance committed apart from its receipt would stand alone after a
        // crash or a conflict on the receipt.
        (void)KorvaneData::LockRow("mp", "idmp", idmp);
        const std::optional<qint32> serie = EcrireBilan(bilan, idmp);
        if (!serie) return std::nullopt;
        // Works on a copy, so that a new attempt starts again from the window's own fields.
        EntreeMP lue = e;
        // Must follow EcrireBilan, because the balance can change the cell's stock. It goes back
        // to text since ecrireEntree reads finCellule as if typed.
        lue.finCellule = QString::number(StocksQuantite(idmp, e.nocellule, e.dateheure));
        const qint32 id = ecrireEntree(lue, idmp, quantite, *serie, versions);
        t.Commit();
        return id;
    });
}

QString MessageSerieChangee() {
    return QStringLiteral("Un autre poste vient de faire un bilan de cette matière première : l'entrée n'a pas été enregistrée. "
                          "Veuillez recommencer.");
}

// ModifierEntree asks this again under its lock, because an answer given when the window loaded
// may no longer hold.
bool QuantiteModifiable(qint32 idstockentree) {
    const QVariant serie = GetField("stock_entree", "idstockserie", "idstockentree", idstockentree, QVariant());
    if (serie.isNull()) return true;
    // "+ 0" keeps the engines off the series' index (the busiest series holds
    // a hundred thousand operations): the receipt has one or two.
    const qint32 op = GetCount("SELECT idstockop FROM stock_op WHERE idstockentree = ? AND idstockserie + 0 = ?",
                               {idstockentree, serie.toInt()});
    // GetCount brings back an operation's id here, not a count. 0 means the receipt has no
    // operation in its series, and then its quantity is not modifiable.
    return op != 0 && StocksModifiable(op);
}

QString MessageEntreeBilan() {
    return QStringLiteral("Un autre poste vient de faire un bilan de cette matière première : la quantité de cette entrée ne "
                          "peut plus être modifiée. Rien n'a été enregistré.");
}

// The raw material, depot, cell, series and stock before the receipt are not among the updated
// columns, so changes to those fields in e are not saved.
void ModifierEntree(const EntreeMP& e, qint32 idmp, qint32 quantite, const VersionsAcceptees& versions) {
    const qint32 id = e.idstockentree;
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // The raw material's row first (it stands for its series and ledger),
        // then what the window read, read again: a balance made since moves
        // the receipt's operation out of the current series, and the ledger
        // there is settled.
        (void)KorvaneData::LockRow("mp", "idmp", idmp);
        const qint32 ancienne = KorvaneFunctions::CLng(GetField("stock_entree", "quantitemp", "idstockentree", id, 0));
        // From 5000 to 5200 the receipt and its operation are both corrected. From 5000 to 0, or
        // from 0 to 5000, the stored quantity stays as it was while the other columns are still
        // saved.
        const bool corrigee = ancienne != quantite && ancienne > 0 && quantite > 0;
        // Asked before the first UPDATE, and only when the quantity changes, so the descriptive
        // columns of a receipt in a closed series can still be corrected.
        if (corrigee && !QuantiteModifiable(id)) KorvaneData::RefusAutrePoste(MessageEntreeBilan());
        KorvaneData::HoldReferencesOrRefuse("stock_entree", {{"idmarchandise", goodsId(e)}});
        Execute("UPDATE stock_entree SET nolot = ?, conditionnement = ?, origine = ?, fournisseur = ?, transporteur = ?, "
                "provenance = ?, immatriculation = ?, idmarchandise = ?, mpavant = ?, lettrechangement = ?, controles = ?, "
                "dateheureentree = ?, dateperemption = ? WHERE idstockentree = ?",
                {e.nolot, e.sacs ? QStringLiteral("S") : QStringLiteral("V"), e.origine, e.fournisseur, e.transporteur, e.provenance,
                 e.immatriculation, goodsId(e), previousRawMaterial(e), cleaningLetter(e), e.controles,
                 KorvaneData::DateToStr(e.dateheure, 12), KorvaneData::DateToStr(QDateTime(e.peremption, QTime()), 8), id});
        if (corrigee) {
            Execute("UPDATE stock_entree SET quantitemp = ? WHERE idstockentree = ?", {quantite, id});
            KorvaneData::RecordSet rs = OpenReq("SELECT idstockop FROM stock_op WHERE idstockentree = ? AND lettrechangement = 'E'", {id});
            // The ids are gathered and the record set closed before StocksModifierOp runs, so that
            // no reading of stock_op is open while operations are modified.
            QList<qint32> ops;
            for (; !rs.Eof(); rs.MoveNext()) ops << KorvaneFunctions::CLng(rs.Field("idstockop"));
            KorvaneData::CloseRs(rs);
            for (qint32 op : ops) StocksModifierOp(op, quantite);
            // Called once, after the loop, when the operations all have their new quantity.
            StocksRecalcQuantite(idmp);
        }
        // Outside the quantity test: accepted versions apply even if only descriptive columns
        // changed.
        AppliquerVersions(idmp, versions);
        t.Commit();
    });
}

// The pattern is used as given, with no wildcard added, so a plain name matches only itself.
// Sorting by idmp makes the result stable when several names match: the lowest id wins. Only a dlc
// of "0" sets sansDlc.
std::optional<MPTrouvee> ChercherMP(const QString& motif) {
    KorvaneData::RecordSet rs = OpenReq("SELECT idmp, nommp, dlc FROM mp WHERE " + KorvaneData::CurrentDialect().likeCi("nommp", "?") +
                                   " ORDER BY idmp",
                               {motif});
    std::optional<MPTrouvee> mp;
    if (!rs.Eof())
        mp = MPTrouvee{KorvaneFunctions::CLng(rs.Field("idmp")), rs.Field("nommp").toString(), rs.Field("dlc").toString() == "0"};
    KorvaneData::CloseRs(rs);
    return mp;
}

// Turns the stored codes back into what the window shows. nettoyageIndex is not filled and stays
// 0: the caller must set it from the cleaning's name before saving again, or cleaningLetter would
// write "N".
std::optional<EntreeLue> LireEntree(qint32 idstockentree) {
    KorvaneData::RecordSet rs = OpenReq("SELECT * FROM stock_entree WHERE idstockentree = ?", {idstockentree});
    std::optional<EntreeLue> lue;
    if (!rs.Eof()) {
        EntreeLue l;
        EntreeMP& e = l.champs;
        l.idmp = KorvaneFunctions::CLng(rs.Field("idmp"));
        e.idstockentree = idstockentree;
        e.nolot = rs.Field("nolot").toString();
        e.sacs = rs.Field("conditionnement").toString() == "S";
        e.iddepot = rs.Field("iddepot").toInt();
        e.nommp = KorvaneData::GetMPName(l.idmp);
        e.nocellule = rs.Field("nocellule").toString();
        e.quantite = rs.Field("quantitemp").toString();
        e.origine = rs.Field("origine").toString();
        e.fournisseur = rs.Field("fournisseur").toString();
        e.transporteur = rs.Field("transporteur").toString();
        e.provenance = rs.Field("provenance").toString();
        e.immatriculation = rs.Field("immatriculation").toString();
        const QVariant idm = rs.Field("idmarchandise");
        // The reverse of goodsId and previousRawMaterial: a null id means the load was typed, so
        // the tag becomes "0" and the text comes from mpavant.
        if (idm.isNull()) {
            e.marchandiseTag = "0";
            e.marchandise = rs.Field("mpavant").toString();
        } else {
            e.marchandiseTag = idm.toString();
            e.marchandise = GetField("marchandise", "nommarchandise", "idmarchandise", idm.toInt(), "").toString();
        }
        e.nettoyage = KorvaneData::GetChangementName(rs.Field("lettrechangement").toString());
        e.dateheure = KorvaneData::StrToDate(rs.Field("dateheureentree"));
        const QVariant peremption = rs.Field("dateperemption");
        // Tested first, so that a receipt without a usable date keeps a null peremption.
        if (KorvaneData::IsStrDate(peremption)) e.peremption = KorvaneData::StrToDate(peremption).date();
        e.controles = rs.Field("controles").toString();
        e.finCellule = rs.Field("bilanfincellule").toString();
        lue = l;
    }
    KorvaneData::CloseRs(rs);
    return lue;
}

}  // namespace Stock
