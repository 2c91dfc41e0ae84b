/*
 * Reads a batch, a delivery note or a trip by its number, then deletes it under a lock on its row.
 * For a batch or a note, the reading step also stores in `decided` the queries whose answers the
 * user relied on; the deleting step takes that object back. The order is fixed: open a
 * transaction, lock the row, check again, delete, commit. A trip carries no such object, so its
 * two refusal queries are simply run again under the lock.
 */
#include "manufacturing/Deletions.h"

#include "base/Compat.h"
#include "data/DateTexts.h"
#include "manufacturing/BatchDestinations.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QRegularExpression>

namespace Manufacturing {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;

namespace {

// Nn is the minutes, since mm already means the month: 5 March 2024 at 14:07 gives 05/03/2024
// 14:07.
QString displayedDate(const QVariant& v) {
    return KorvaneData::StrToFormat(v, QStringLiteral("dd/mm/yyyy Hh:Nn"));
}

// True when the query returns at least one row, whatever its columns hold. A COUNT(*) query must
// not be passed here: it returns a row even for a count of 0. The SQL needs exactly one
// placeholder, for `key`.
bool exists(const QString& sql, qint32 key) {
    KorvaneData::RecordSet rs = OpenReq(sql, {key});
    const bool trouve = !rs.Eof();
    CloseRs(rs);
    return trouve;
}

}  // namespace

std::optional<qint32> NumeroSaisi(const QString& texte) {
    // Ten digits is the length of the largest 32-bit number, so eleven are refused even with
    // leading zeros. "0" passes and gives 0.
    static const QRegularExpression chiffres(QStringLiteral("^\\s*([0-9]{1,10})\\s*$"));
    const QRegularExpressionMatch m = chiffres.match(texte);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    // Ten digits can still be too large: 2147483647 converts, 2147483648 matches the pattern but
    // leaves `ok` false.
    const qint32 n = m.captured(1).toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// Gives none when the number matches no batch; `decided` is filled only for one that was found.
std::optional<FabTrouvee> LireFabSuppr(qint32 idfab) {
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idfab, nomfab FROM fab WHERE idfab = ?;"), {idfab});
    std::optional<FabTrouvee> f;
    if (!rs.Eof()) f = FabTrouvee{KorvaneFunctions::CLng(rs.Field(QStringLiteral("idfab"))), rs.Field(QStringLiteral("nomfab")).toString(), {}};
    CloseRs(rs);
    if (f) {
        // Each Read pairs a query with the reason shown if its answer differs later. The counts
        // catch a line weighed or taken out of stock: 3 such lines at reading and 4 at deletion is
        // a change.
        f->decided
            .Read(QStringLiteral("SELECT nomfab, quantitefab, quantitedest FROM fab WHERE idfab = ?;"), {idfab},
                  QStringLiteral("Un autre poste vient de modifier cette fabrication"))
            .Read(QStringLiteral("SELECT COUNT(*) FROM fab_mp WHERE idfab = ? AND (quantitepesee IS NOT NULL OR idstockop IS NOT NULL);"),
                  {idfab}, QStringLiteral("Un autre poste vient de peser cette fabrication ou de la sortir du stock"))
            .Read(QStringLiteral("SELECT COUNT(*) FROM pesee_melangeuse WHERE nolot = ?;"), {idfab},
                  QStringLiteral("Le terminal vient d'envoyer des pesées de cette fabrication"));
    }
    return f;
}

void SupprimerFab(qint32 idfab, const KorvaneData::Precondition& decided) {
    KorvaneData::Transaction t;
    // The batch's row first: its weighings and a share being given to a line wait, then find it gone.
    VerrouillerFab(idfab, QStringLiteral("rien n'a été supprimé."));
    // The ending begins with " : " because it completes the reason given to Read.
    decided.Recheck(QStringLiteral(" : elle n'a pas été supprimée."));
    // The batch's own row goes last, so no step leaves child rows naming a batch already deleted.
    // Table names cannot be bound as parameters, hence the concatenation of these constants.
    for (const char* table : {"commande_fab", "fab_formule", "fab_mp", "fab"})
        Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" WHERE idfab = ?;"), {idfab});
    t.Commit();
}

std::optional<BLTrouve> LireBL(qint32 idbl) {
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idbl, idclient, dateheurebl FROM bl WHERE idbl = ?;"), {idbl});
    std::optional<BLTrouve> b;
    // A note without a client gets idclient 0; the null is tested before the conversion.
    if (!rs.Eof())
        b = BLTrouve{KorvaneFunctions::CLng(rs.Field(QStringLiteral("idbl"))), rs.Field(QStringLiteral("idclient")).isNull() ? 0 : KorvaneFunctions::CLng(rs.Field(QStringLiteral("idclient"))),
                     displayedDate(rs.Field(QStringLiteral("dateheurebl"))), {}};
    CloseRs(rs);
    // Trip and invoicing state are watched although BLTrouve does not hold them, so a note
    // invoiced after it was displayed is noticed.
    if (b)
        b->decided.Read(QStringLiteral("SELECT idclient, idplanning, dateheurebl, facture FROM bl WHERE idbl = ?;"), {idbl},
                        QStringLiteral("Un autre poste vient de modifier ce bon de livraison (facturé, renvoyé ou changé)"));
    return b;
}

QString MessageBLSupprime(const QString& suite) {
    return QStringLiteral("Un autre poste vient de supprimer ce bon de livraison : ") + suite;
}

void DeduireBL(qint32 idbl, const KorvaneData::Precondition& decided, const std::function<void()>& envoi) {
    // The whole block is what gets retried, so lock, check and sending go together in each
    // attempt.
    KorvaneData::RetryOnConflict([&](int) {
        // The exports read the note in this snapshot, taken once its row is locked.
        KorvaneData::Transaction t(KorvaneData::Reads::Snapshot);
        if (!KorvaneData::LockRow(QStringLiteral("bl"), QStringLiteral("idbl"), idbl))
            KorvaneData::RefusAutrePoste(MessageBLSupprime(QStringLiteral("rien n'a été envoyé.")));
        decided.Recheck(QStringLiteral(" : rien n'a été envoyé."));
        // Comes before Commit, so the row is still locked while the reversal goes out; an
        // exception thrown here skips the Commit.
        envoi();
        t.Commit();
    });
}

void SupprimerBL(qint32 idbl, const KorvaneData::Precondition& decided) {
    KorvaneData::Transaction t;
    // The note's row first: its invoicing, under way on another workstation, ends before.
    if (!KorvaneData::LockRow(QStringLiteral("bl"), QStringLiteral("idbl"), idbl))
        KorvaneData::RefusAutrePoste(MessageBLSupprime(QStringLiteral("rien n'a été supprimé.")));
    decided.Recheck(QStringLiteral(" : il n'a pas été supprimé."));
    Execute(QStringLiteral("DELETE FROM bl WHERE idbl = ?;"), {idbl});
    t.Commit();
}

// The note is tested first, so a trip with both a note and a load answers BL. Without the trip's
// row locked, the answer can be outdated as soon as it is given.
RefusPlanning RefusSuppressionPlanning(qint32 idplanning) {
    if (exists(QStringLiteral("SELECT idbl FROM bl WHERE idplanning = ?;"), idplanning)) return RefusPlanning::BL;
    if (exists(QStringLiteral("SELECT idplanning FROM commande_planning WHERE idplanning = ?;"), idplanning)) return RefusPlanning::NonVide;
    return RefusPlanning::Aucun;
}

std::optional<PlanningTrouve> LirePlanning(qint32 idplanning) {
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idplanning, nomchauffeur, dateheureplanning FROM planning WHERE idplanning = ?;"), {idplanning});
    std::optional<PlanningTrouve> p;
    if (!rs.Eof())
        p = PlanningTrouve{KorvaneFunctions::CLng(rs.Field(QStringLiteral("idplanning"))), rs.Field(QStringLiteral("nomchauffeur")).toString(),
                           displayedDate(rs.Field(QStringLiteral("dateheureplanning")))};
    CloseRs(rs);
    return p;
}

RefusPlanning SupprimerPlanning(qint32 idplanning) {
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        // The trip's row first: a load or a note being added waits, or is done.
        if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning)) return RefusPlanning::Disparu;
        const RefusPlanning refus = RefusSuppressionPlanning(idplanning);
        // This return and the one for a missing row leave before Commit, with nothing written yet.
        if (refus != RefusPlanning::Aucun) return refus;
        Execute(QStringLiteral("DELETE FROM planning WHERE idplanning = ?;"), {idplanning});
        t.Commit();
        return RefusPlanning::Aucun;
    });
}

// Aucun, which is no refusal, gives an empty text.
QString MessageRefusSuppressionPlanning(RefusPlanning refus) {
    switch (refus) {
    case RefusPlanning::BL:
        return QStringLiteral("Le planning n'a pas été supprimé : un autre poste vient d'y créer un bon de livraison.");
    case RefusPlanning::NonVide:
        return QStringLiteral("Le planning n'a pas été supprimé : un autre poste vient d'y charger un produit.");
    case RefusPlanning::Disparu: return QStringLiteral("Le planning vient d'être supprimé par un autre poste.");
    case RefusPlanning::Aucun: break;
    }
    return QString();
}

}  // namespace Manufacturing
