/*
 * Reads, adds, changes and deletes the rows of the commercial table. Adding is a single INSERT,
 * while changing and deleting first lock the row in a transaction and decide from what they read
 * under that lock. Refusals come back as a return value when the input or the state forbids the
 * action, and through RefusAutrePoste when another workstation got there first.
 */
#include "clients/Commercials.h"

#include "base/Compat.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

namespace Clients {

using KorvaneData::Execute;

QList<CommercialLigne> ListeCommerciaux() {
    QList<CommercialLigne> lignes;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral(
        "SELECT idcommercial, nomcommercial, blcommercial, eticommercial, telcommercial FROM commercial ORDER BY idcommercial;"));
    for (; !rs.Eof(); rs.MoveNext())
        lignes << CommercialLigne{KorvaneFunctions::CLng(rs.Field(QStringLiteral("idcommercial"))),
                                  rs.Field(QStringLiteral("nomcommercial")).toString(),
                                  rs.Field(QStringLiteral("blcommercial")).toString(),
                                  rs.Field(QStringLiteral("eticommercial")).toString(),
                                  rs.Field(QStringLiteral("telcommercial")).toString()};
    KorvaneData::CloseRs(rs);
    return lignes;
}

qint32 ProchainIDCommercial() {
    return KorvaneData::GetAutoIncrement(QStringLiteral("commercial"), QStringLiteral("idcommercial"));
}

bool AjouterCommercial(const QString& nom, const QString& bl, const QString& eti, const QString& tel) {
    // The telephone may stay empty; the other three are required, as in ModifierCommercial.
    if (nom.isEmpty() || bl.isEmpty() || eti.isEmpty()) return false;
    Execute(QStringLiteral("INSERT INTO commercial (nomcommercial, blcommercial, eticommercial, telcommercial) VALUES (?, ?, ?, ?);"),
            {nom, bl, eti, tel});
    return true;
}

bool ModifierCommercial(qint32 idcommercial, const QString& nom, const QString& bl, const QString& eti, const QString& tel,
                        const std::optional<QStringList>& shown) {
    if (nom.isEmpty() || bl.isEmpty() || eti.isEmpty()) return false;
    KorvaneData::Transaction t;
    // The lock comes before the comparison below, so the row cannot change between that check and
    // the UPDATE.
    if (!KorvaneData::LockRow(QStringLiteral("commercial"), QStringLiteral("idcommercial"), idcommercial))
        KorvaneData::RefusAutrePoste(QStringLiteral("Ce commercial vient d'être supprimé par un autre poste."));
    if (shown) {
        QStringList now;
        // The order of these four texts must match that of `shown`, since the lists are compared
        // position by position. If no row had the identifier, now would stay empty and differ from
        // a full row.
        for (const CommercialLigne& c : ListeCommerciaux())
            if (c.idcommercial == idcommercial) now = {c.nomcommercial, c.blcommercial, c.eticommercial, c.telcommercial};
        // Any difference refuses the change, even in a field the user did not touch, because the
        // UPDATE writes all four columns and would undo the other edit.
        if (now != *shown)
            KorvaneData::RefusAutrePoste(
                QStringLiteral("Un autre poste vient de modifier ce commercial : vos modifications n'ont pas été enregistrées."));
    }
    Execute(QStringLiteral("UPDATE commercial SET nomcommercial = ?, blcommercial = ?, eticommercial = ?, telcommercial = ? "
                           "WHERE idcommercial = ?;"),
            {nom, bl, eti, tel, idcommercial});
    t.Commit();
    return true;
}

SuppressionCommercial SupprimerCommercial(qint32 idcommercial) {
    KorvaneData::Transaction t;
    // Its row first: a client being saved with it is done and counted below, or waits and finds it gone.
    if (!KorvaneData::LockRow(QStringLiteral("commercial"), QStringLiteral("idcommercial"), idcommercial)) return SuppressionCommercial::Disparu;
    // The count includes the row to be deleted, so 1 means that it is the only one left. This and
    // the other early returns leave before anything is written.
    if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commercial;")) <= 1) return SuppressionCommercial::Dernier;
    // Clients are not moved to another representative here: a single one that still names this row
    // is enough to keep it.
    if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM client WHERE idcommercial = ?;"), {idcommercial}) > 0)
        return SuppressionCommercial::Affecte;
    Execute(QStringLiteral("DELETE FROM commercial WHERE idcommercial = ?;"), {idcommercial});
    t.Commit();
    return SuppressionCommercial::Supprime;
}

}  // namespace Clients
