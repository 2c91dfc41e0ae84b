#include "clients/AccountLedger.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "clients/ClientServices.h"
#include "data/DateTexts.h"
#include "data/DialectLocks.h"
#include "data/SqlRunner.h"
#include "base/EntryNumbers.h"
#include "data/Transaction.h"

#include <algorithm>

namespace Clients {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

const QString kContrat = QStringLiteral("contrat");
const QString kEchange = QStringLiteral("echange");
const QString kBoni = QStringLiteral("boni");

// A formula's share of the line counts in whole percent, halves to even.
double share(const QVariant& pourcentformule) {
    return KorvaneFunctions::Round(pourcentformule.toDouble());
}

// Kilograms of a share of the base, halves to even.
qint32 kgOfShare(double percent, double base, double divisor = 1) {
    return KorvaneFunctions::CLng(KorvaneFunctions::Round(percent / 100 * base / divisor));
}

// Draws q from one pending operation of an account: all of q when the account
// holds more (or may be overdrawn), else what it holds. The drawn kilograms.
qint32 allocate(const QString& p, qint32 idop, qint32 idcompte, qint32 q, bool overdraft, const QString& status) {
    // The account as another workstation's allocation left it, and kept so until we commit.
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT quantiterestante FROM %1_client WHERE id%1 = ?").arg(p) + KorvaneData::ForUpdate(),
                               {idcompte});
    const qint64 restante = rs.Eof() ? 0 : rs.Field(QStringLiteral("quantiterestante")).toLongLong();
    CloseRs(rs);
    const qint32 allocation = (overdraft || restante > q) ? q : qint32(restante);
    if (allocation <= 0) return 0;
    Execute(QStringLiteral("UPDATE %1_op SET quantiteop = ? WHERE idop%1 = ?;").arg(p), {allocation, idop});
    RecalcQuantiteRestante(p, idcompte);
    ClientStatus(status, 9);
    return allocation;
}

// The line's operations still to fill (0 kg), read by the line's key with a
// plain read (the line's lock keeps others from adding any), then their
// accounts locked one by one by their key, in key order, before anything is
// read of them: what decides a draw (the account's formula, its overdraft,
// what it has left) is then as other workstations left it. A locking read
// joining the operations would, on InnoDB, lock (and wait for) every account
// and operation it scans, other lines' among them: out of the lock order.
QList<qint32> lockPendingAccounts(const QString& p, qint32 idproduit) {
    QList<qint32> ops;
    QList<qint32> comptes;
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idop%1 AS idop, id%1 AS idcompte FROM %1_op WHERE idproduit = ? AND quantiteop = 0")
                                            .arg(p),
                                        {idproduit});
    for (; !rs.Eof(); rs.MoveNext()) {
        ops << ValueWhole(rs.Field(QStringLiteral("idop")));
        comptes << ValueWhole(rs.Field(QStringLiteral("idcompte")));
    }
    CloseRs(rs);
    LockAccounts(p, comptes);
    return ops;
}

// Those still at 0 kg once drawn, deleted by their keys: a DELETE by the line
// may scan the table and wait for other lines' operations.
void deleteLeftAtZero(const QString& p, const QList<qint32>& ops) {
    for (qint32 idop : ops) Execute(QStringLiteral("DELETE FROM %1_op WHERE idop%1 = ? AND quantiteop = 0;").arg(p), {idop});
}

}  // namespace

QList<qint32> LockAccounts(const QString& prefix, QList<qint32> ids) {
    const QString& p = CheckedOpPrefix(prefix);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QList<qint32> gone;
    for (qint32 id : ids)
        if (!KorvaneData::LockRow(p + QStringLiteral("_client"), QStringLiteral("id") + p, id)) gone << id;
    return gone;
}

namespace {

QString inList(const QList<qint32>& ids) {
    QStringList parts;
    for (qint32 id : ids) parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

void computeContracts(qint32 idproduit, double base) {
    const QList<qint32> pending = lockPendingAccounts(kContrat, idproduit);
    KorvaneData::RecordSet rs = OpenReq(
        QStringLiteral("SELECT cc.idcontrat, cc.idformule, cc.quantiterestante, co.idopcontrat "
                       "FROM contrat_client cc INNER JOIN contrat_op co ON cc.idcontrat = co.idcontrat "
                       "WHERE co.idproduit = ? AND co.quantiteop = 0 ORDER BY cc.idformule, co.idopcontrat;"),
        {idproduit});
    qint32 q = 0;
    qint32 derniere = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idformule = ValueWhole(rs.Field(QStringLiteral("idformule")));
        // Each formula's share is computed afresh: what one formula's contracts
        // cannot cover is not carried over to the next formula.
        if (idformule != derniere) {
            derniere = idformule;
            q = 0;
            KorvaneData::RecordSet parts = OpenReq(
                QStringLiteral("SELECT pourcentformule FROM commande_formule WHERE idproduit = ? AND idformulecompo IN "
                               "(SELECT idformulecompo FROM formule_compo WHERE idformule = ?);"),
                {idproduit, idformule});
            for (; !parts.Eof(); parts.MoveNext()) q += kgOfShare(share(parts.Field(QStringLiteral("pourcentformule"))), base);
            CloseRs(parts);
        }
        q -= allocate(kContrat, ValueWhole(rs.Field(QStringLiteral("idopcontrat"))), ValueWhole(rs.Field(QStringLiteral("idcontrat"))), q,
                      false, QStringLiteral("Stock contrat calculé."));
    }
    CloseRs(rs);
    deleteLeftAtZero(kContrat, pending);
}

void computeExchanges(qint32 idproduit, Clients::OrderLineQuantities& lines) {
    const QList<qint32> pending = lockPendingAccounts(kEchange, idproduit);
    for (const QVariant& cereale : KorvaneData::ListFromReq(QStringLiteral("SELECT idechangemp FROM echange_mp ORDER BY idechangemp;"))) {
        if (cereale.isNull() || cereale.toString().isEmpty()) continue;
        QList<qint32> mps;
        KorvaneData::RecordSet compo =
            OpenReq(QStringLiteral("SELECT idmp FROM echange_compo WHERE idechangemp = ? ORDER BY idechangecompo;"), {cereale});
        for (; !compo.Eof(); compo.MoveNext())
            if (!compo.Field(QStringLiteral("idmp")).isNull()) mps << ValueWhole(compo.Field(QStringLiteral("idmp")));
        CloseRs(compo);
        if (mps.isEmpty()) continue;

        double poids = 0;
        for (const auto& [idmp, kg] : lines.GetQuantitesMPProduit(idproduit, mps)) poids += kg;
        qint32 q = KorvaneFunctions::CLng(poids);
        if (q <= 0) continue;

        KorvaneData::RecordSet rs = OpenReq(
            QStringLiteral("SELECT ec.idechange, ec.decouvert, ec.quantiterestante, eo.idopechange "
                           "FROM echange_client ec INNER JOIN echange_op eo ON ec.idechange = eo.idechange "
                           "WHERE eo.idproduit = ? AND eo.quantiteop = 0 AND ec.idmp IN (") +
                inList(mps) + QStringLiteral(") ORDER BY eo.idopechange;"),
            {idproduit});
        for (; !rs.Eof() && q >= 1; rs.MoveNext())
            q -= allocate(kEchange, ValueWhole(rs.Field(QStringLiteral("idopechange"))), ValueWhole(rs.Field(QStringLiteral("idechange"))), q,
                          rs.Field(QStringLiteral("decouvert")).toString() == QLatin1String("1"),
                          QStringLiteral("Stock échange calculé."));
        CloseRs(rs);
    }
    deleteLeftAtZero(kEchange, pending);
}

void computeBonuses(qint32 idproduit, double base) {
    const QList<qint32> pending = lockPendingAccounts(kBoni, idproduit);
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT bc.idboni, bc.quantiterestante, bo.idopboni "
                                              "FROM boni_client bc INNER JOIN boni_op bo ON bc.idboni = bo.idboni "
                                              "WHERE bo.idproduit = ? AND bo.quantiteop = 0 ORDER BY bo.idopboni;"),
                               {idproduit});
    if (rs.Eof()) {
        CloseRs(rs);
        return;
    }
    // Half the weight of the formulas that earn a bonus.
    qint32 q = 0;
    KorvaneData::RecordSet parts = OpenReq(
        QStringLiteral("SELECT pourcentformule FROM commande_formule WHERE idproduit = ? AND idformulecompo IN "
                       "(SELECT idformulecompo FROM formule_compo WHERE idformule IN "
                       "(SELECT idformule FROM formule WHERE boniformule = '1'));"),
        {idproduit});
    for (; !parts.Eof(); parts.MoveNext()) q += kgOfShare(share(parts.Field(QStringLiteral("pourcentformule"))), base, 2);
    CloseRs(parts);

    for (; !rs.Eof() && q >= 1; rs.MoveNext())
        q -= allocate(kBoni, ValueWhole(rs.Field(QStringLiteral("idopboni"))), ValueWhole(rs.Field(QStringLiteral("idboni"))), q,
                      false, QStringLiteral("Stock boni calculé."));
    CloseRs(rs);
    // Like the contracts and exchanges: a bonus operation left at 0 would
    // otherwise be filled again by a later run without counting what the
    // line's other bonus operations already drew.
    deleteLeftAtZero(kBoni, pending);
}

}  // namespace

const QString& CheckedOpPrefix(const QString& prefix) {
    for (const QString* p : {&kContrat, &kEchange, &kBoni})
        if (prefix == *p) return *p;
    KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Type de compte inconnu : ") + prefix);
}

QList<OpLigne> LireOperations(const QString& prefix, qint32 id) {
    const QString& p = CheckedOpPrefix(prefix);
    QList<OpLigne> lignes;
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT o.idop%1 AS idop, o.idproduit, cp.nomproduit, o.quantiteop, o.dateheureop "
                                              "FROM %1_op o LEFT JOIN commande_produit cp ON o.idproduit = cp.idproduit "
                                              "WHERE o.id%1 = ? ORDER BY o.idop%1 DESC;")
                                   .arg(p),
                               {id});
    for (; !rs.Eof(); rs.MoveNext()) {
        OpLigne l;
        l.idop = ValueWhole(rs.Field(QStringLiteral("idop")));
        const QVariant nom = rs.Field(QStringLiteral("nomproduit"));
        // No such order line: an operation entered by hand.
        l.produit = nom.isNull() ? QStringLiteral("-") : QString::number(ValueWhole(rs.Field(QStringLiteral("idproduit"))));
        l.nomproduit = nom.isNull() ? QStringLiteral("Déduction") : nom.toString();
        l.quantiteop = ValueWhole(rs.Field(QStringLiteral("quantiteop")));
        l.dateheure = KorvaneData::StrToFormat(rs.Field(QStringLiteral("dateheureop")), QStringLiteral("dd/mm/yy Hh:Nn"));
        lignes << l;
    }
    CloseRs(rs);
    return lignes;
}

std::optional<OpStockee> LireOperation(const QString& prefix, qint32 idop) {
    const QString& p = CheckedOpPrefix(prefix);
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT o.idop%1 AS idop, o.id%1 AS idcompte, o.quantiteop, o.dateheureop "
                                              "FROM %1_op o INNER JOIN %1_client c ON o.id%1 = c.id%1 WHERE o.idop%1 = ?;")
                                   .arg(p),
                               {idop});
    std::optional<OpStockee> op;
    if (!rs.Eof()) {
        op = OpStockee{ValueWhole(rs.Field(QStringLiteral("idop"))), ValueWhole(rs.Field(QStringLiteral("idcompte"))),
                       ValueWhole(rs.Field(QStringLiteral("quantiteop"))), KorvaneData::StrToDate(rs.Field(QStringLiteral("dateheureop")))};
    }
    CloseRs(rs);
    return op;
}

std::optional<qint32> QuantiteSaisie(const QString& typed) {
    // Signed: an operation entered by hand may give back.
    return KorvaneFunctions::WholeEntry(typed, KorvaneFunctions::AnySign);
}

bool AjouterOperation(const QString& prefix, qint32 id, const QString& quantite, const QDateTime& dateheure) {
    return Trap("AppData.AjouterOperation", Propagate, {prefix, id, quantite}, [&] {
        const QString& p = CheckedOpPrefix(prefix);
        const std::optional<qint32> kg = QuantiteSaisie(quantite);
        if (!kg) return false;
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The account first: its deletion waits for the operation, or is done and nothing is written.
            if (!KorvaneData::LockRow(p + QStringLiteral("_client"), QStringLiteral("id") + p, id))
                KorvaneData::RefusAutrePoste(
                    QStringLiteral("Ce compte vient d'être supprimé par un autre poste : l'opération n'a pas été enregistrée."));
            Execute(QStringLiteral("INSERT INTO %1_op (id%1, idproduit, quantiteop, dateheureop) VALUES (?, ?, ?, ?);").arg(p),
                    {id, 0, *kg, KorvaneData::DateToStr(dateheure, 12)});
            RecalcQuantiteRestante(p, id);
            t.Commit();
        });
        ClientStatus(QStringLiteral("Opération ajoutée !"), 9);
        return true;
    });
}

bool ModifierOperation(const QString& prefix, qint32 idop, const QString& quantite, const QDateTime& dateheure) {
    return Trap("AppData.ModifierOperation", Propagate, {prefix, idop, quantite}, [&] {
        const QString& p = CheckedOpPrefix(prefix);
        const std::optional<qint32> kg = QuantiteSaisie(quantite);
        if (!kg) return false;
        const bool found = KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The operation names its account; the account's lock, then the
            // operation read again under it: deleted meanwhile (with its line or
            // its account), it is reported gone rather than modified.
            const std::optional<OpStockee> vue = LireOperation(p, idop);
            if (!vue || !KorvaneData::LockRow(p + QStringLiteral("_client"), QStringLiteral("id") + p, vue->idcompte)) return false;
            const std::optional<OpStockee> op = LireOperation(p, idop);
            if (!op) return false;
            Execute(QStringLiteral("UPDATE %1_op SET quantiteop = ?, dateheureop = ? WHERE idop%1 = ?;").arg(p),
                    {*kg, KorvaneData::DateToStr(dateheure, 12), idop});
            RecalcQuantiteRestante(p, op->idcompte);
            t.Commit();
            return true;
        });
        if (!found) return false;
        ClientStatus(QStringLiteral("Opération modifiée !"), 9);
        return true;
    });
}

bool SupprimerOperation(const QString& prefix, qint32 id, qint32 idop) {
    return Trap("AppData.SupprimerOperation", Propagate, {prefix, id, idop}, [&] {
        const QString& p = CheckedOpPrefix(prefix);
        return KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The account's row: the operation is read under it, as its line's deletion left it.
            if (!KorvaneData::LockRow(p + QStringLiteral("_client"), QStringLiteral("id") + p, id)) return false;
            if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM %1_op WHERE idop%1 = ? AND id%1 = ?;").arg(p), {idop, id}) == 0)
                return false;
            Execute(QStringLiteral("DELETE FROM %1_op WHERE idop%1 = ?;").arg(p), {idop});
            RecalcQuantiteRestante(p, id);
            t.Commit();
            return true;
        });
    });
}

qint64 CalcQuantiteRestante(const QString& prefix, qint32 id, qint32 total) {
    return Trap("AppData.CalcQuantiteRestante", Propagate, {prefix, id, total}, [&] {
        const QString& p = CheckedOpPrefix(prefix);
        qint64 reste = total;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT quantiteop FROM %1_op WHERE id%1 = ?;").arg(p), {id});
        for (; !rs.Eof(); rs.MoveNext()) reste -= ValueWhole(rs.Field(QStringLiteral("quantiteop")));
        CloseRs(rs);
        return reste;
    });
}

void RecalcQuantiteRestante(const QString& prefix, qint32 id) {
    Trap("AppData.RecalcQuantiteRestante", Propagate, {prefix, id}, [&] {
        const QString& p = CheckedOpPrefix(prefix);
        KorvaneData::Transaction t;  // the lock lasts until the remaining quantity is written
        // Locked: the sum below then counts every operation committed before ours.
        KorvaneData::RecordSet rs = OpenReq(
            QStringLiteral("SELECT quantite%1 AS total FROM %1_client WHERE id%1 = ?").arg(p) + KorvaneData::ForUpdate(), {id});
        if (rs.Eof()) {
            CloseRs(rs);
            return t.Commit();
        }
        const qint32 total = ValueWhole(rs.Field(QStringLiteral("total")));
        CloseRs(rs);
        const qint64 somme = KorvaneData::GetTotal(QStringLiteral("SELECT SUM(quantiteop) AS somme FROM %1_op WHERE id%1 = ?;").arg(p), {id});
        Execute(QStringLiteral("UPDATE %1_client SET quantiterestante = ? WHERE id%1 = ?;").arg(p), {total - somme, id});
        t.Commit();
    });
}

void CalculerOp(qint32 idproduit, qint32 quantite) {
    Trap("AppData.CalculerOp", Propagate, {idproduit, quantite}, [&] {
        Clients::OrderLineQuantities* lines = Clients::services::orderLineQuantities.get();
        if (!lines || !lines->Available()) return ClientFonctionNonDispo();
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The line before its accounts: its deletion gives their kilograms back
            // once we are done, or is done and nothing is drawn.
            if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit))
                KorvaneData::RefusAutrePoste(KorvaneData::MessageLigneDisparue(QStringLiteral(" : ses comptes n'ont pas été calculés.")));
            // The raw materials added by weight are no part of the formulas' shares.
            const double base = double(quantite) - lines->CalcMinerauxProduit(idproduit);
            computeContracts(idproduit, base);
            computeExchanges(idproduit, *lines);
            computeBonuses(idproduit, base);
            t.Commit();
        });
    });
}

}  // namespace Clients

