/*
 * Loads a client card from the client, client_cdc, client_tel and client_fact tables, and saves it
 * back to them in one transaction. Stored payment, term and status values are turned into choice
 * entries on reading and back into stored values on saving. LireFiche fills the card and
 * DecisionFiche describes the rows it rests on; EnregistrerFiche locks the rows involved, checks
 * those again, then writes. The remaining functions check the fields, order postal codes, list
 * frequent invoicing clients and pick phone icons.
 */
#include "clients/ClientFile.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/References.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <algorithm>

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Clients {

namespace {

// Term in days of each entry, shifted by one: entry 1 is at index 0. EntreeEcheance and
// ValeurEcheance both have the bound 3 written in, so a new term means changing them as well.
const int Echeances[] = {7, 30, 45};

QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Brings the client's client_fact row to the chosen mode, reading it first so that a statement
// runs only when something differs. The table encodes the mode: no row is ACeClient, a row holding
// NULL is NePasFacturer, a row holding an identifier is AutreClient. LireCompteFact decodes the
// same way, so the two must change together.
void writeBillingAccount(qint32 idclient, const CompteFact& fact) {
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idclientfact FROM client_fact WHERE idclient = ?;"), {idclient});
    const bool ligne = !rs.Eof();
    const QVariant actuel = ligne ? rs.Field(0) : QVariant();
    CloseRs(rs);
    switch (fact.mode) {
    case CompteFact::ACeClient:
        if (ligne) Execute(QStringLiteral("DELETE FROM client_fact WHERE idclient = ?;"), {idclient});
        break;
    case CompteFact::NePasFacturer:
        if (!ligne) Execute(QStringLiteral("INSERT INTO client_fact (idclient, idclientfact) VALUES (?, NULL);"), {idclient});
        else if (!actuel.isNull()) Execute(QStringLiteral("UPDATE client_fact SET idclientfact = NULL WHERE idclient = ?;"), {idclient});
        break;
    // Selection has no stored form, so whatever row the client has stays as it is.
    case CompteFact::Selection:
        break;
    case CompteFact::AutreClient:
        if (!ligne)
            Execute(QStringLiteral("INSERT INTO client_fact (idclient, idclientfact) VALUES (?, ?);"), {idclient, fact.idclientfact});
        else if (actuel.isNull() || actuel.toInt() != fact.idclientfact)
            Execute(QStringLiteral("UPDATE client_fact SET idclientfact = ? WHERE idclient = ?;"), {fact.idclientfact, idclient});
        break;
    }
}

}  // namespace

// Compared without trimming or folding case, so "c" or " C" reads as entry 0, as NULL does.
int EntreeModePaiement(const QVariant& stored) {
    const QString s = texte(stored);
    return s == QLatin1String("C") ? 1 : s == QLatin1String("P") ? 2 : 0;
}

// Inverse of EntreeModePaiement. An entry other than 1 or 2 gives "0", not NULL, and "0" reads
// back as entry 0.
QString CodeModePaiement(int entree) {
    return entree == 1 ? QStringLiteral("C") : entree == 2 ? QStringLiteral("P") : QStringLiteral("0");
}

// Blanks around the number are ignored: " 30 " gives entry 2. A text that is not a number, or a
// term outside the table such as 60, gives 0.
int EntreeEcheance(const QVariant& stored) {
    if (stored.isNull()) return 0;
    bool ok = false;
    const int jours = stored.toString().trimmed().toInt(&ok);
    for (int i = 0; ok && i < 3; ++i)
        if (Echeances[i] == jours) return i + 1;
    return 0;
}

// Entry 2 gives Echeances[1], which is 30. An entry outside 1 to 3 gives an invalid QVariant,
// stored as NULL, and so never indexes past the table.
QVariant ValeurEcheance(int entree) { return entree >= 1 && entree <= 3 ? QVariant(Echeances[entree - 1]) : QVariant(); }

// NULL becomes an empty text, which fails to parse and gives 1; a stored 5 gives 1 as well.
qint32 StatutLu(const QVariant& stored) {
    bool ok = false;
    const int n = texte(stored).trimmed().toInt(&ok);
    return ok && n == 8 ? 8 : 1;
}

// The number is tested first, so a card with both fields wrong reports NumeroInvalide. The name is
// not trimmed: one made of blanks passes.
RefusFiche ValiderFiche(const QString& noclient, const QString& nomclient) {
    // Only the length: a number of letters, or one another client has, passes.
    if (noclient.size() != KorvaneData::LongueurNoClient) return RefusFiche::NumeroInvalide;
    if (nomclient.isEmpty()) return RefusFiche::NomVide;
    return RefusFiche::Aucun;
}

// Without a row the default CompteFact stands, which is ACeClient. Selection is never returned.
CompteFact LireCompteFact(qint32 idclient) {
    return Trap("AppData.LireCompteFact", Propagate, {idclient}, [&] {
        CompteFact fact;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idclientfact FROM client_fact WHERE idclient = ?;"), {idclient});
        if (!rs.Eof()) {
            const QVariant v = rs.Field(0);
            fact = v.isNull() ? CompteFact{CompteFact::NePasFacturer, 0} : CompteFact{CompteFact::AutreClient, v.toInt()};
        }
        CloseRs(rs);
        return fact;
    });
}

std::optional<FicheClient> LireFiche(qint32 idclient) {
    return Trap("AppData.LireFiche", Propagate, {idclient}, [&]() -> std::optional<FicheClient> {
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM client WHERE idclient = ?;"), {idclient});
        if (rs.Eof()) {
            CloseRs(rs);
            return std::nullopt;
        }
        FicheClient f;
        // Captures rs by reference, so it reads whatever rs holds at the time of the call. Use it
        // only before rs is reassigned to the next query below.
        auto champ = [&](const char* nom) { return rs.Field(QString::fromLatin1(nom)); };
        f.idclient = champ("idclient").toInt();
        f.noclient = texte(champ("noclient"));
        f.nomclient = texte(champ("nomclient"));
        f.adresse = texte(champ("adresse"));
        f.commune = texte(champ("commune"));
        f.codepostal = texte(champ("codepostal"));
        f.idcommercial = champ("idcommercial").toInt();
        f.idcommercial2 = champ("idcommercial2").toInt();
        f.itineraire = texte(champ("itineraire"));
        f.commentaire = texte(champ("commentaire"));
        f.consignesfab = texte(champ("consignesfab"));
        f.consignesfact = texte(champ("consignesfact"));
        f.consignesliv = texte(champ("consignesliv"));
        f.modePaiement = EntreeModePaiement(champ("modepaiement"));
        f.echeance = EntreeEcheance(champ("echeancepaiement"));
        f.codestatut = StatutLu(champ("codestatut"));
        CloseRs(rs);
        f.fact = LireCompteFact(idclient);
        // The key order is the order of insertion, which EnregistrerFiche makes the order of the
        // list. Only titles are kept on the card, so the save has to look their identifiers up
        // again.
        rs = OpenReq(QStringLiteral("SELECT cdc.titrecdc FROM cdc JOIN client_cdc ON client_cdc.idcdc = cdc.idcdc "
                                    "WHERE client_cdc.idclient = ? ORDER BY client_cdc.idclientcdc;"),
                     {idclient});
        for (; !rs.Eof(); rs.MoveNext()) f.cdc << texte(rs.Field(0));
        CloseRs(rs);
        rs = OpenReq(QStringLiteral("SELECT numerotel, desctel FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"), {idclient});
        for (; !rs.Eof(); rs.MoveNext()) f.tels.append({texte(rs.Field(0)), texte(rs.Field(1))});
        CloseRs(rs);
        return f;
    });
}

QString MessageFicheDisparue() {
    return QStringLiteral("Ce client vient d'être fusionné avec un autre ou supprimé par un autre poste : sa fiche n'a pas été enregistrée.");
}

QString MessageClientFactDisparu() {
    return QStringLiteral("Le client à facturer vient d'être fusionné avec un autre ou supprimé par un autre poste : "
                          "la fiche n'a pas été enregistrée.");
}

// Covers the four tables a save overwrites; a column added to the save belongs here too. Row keys
// are left out of the selected columns, since each save deletes and reinserts phones and cahiers
// des charges under new keys. Phones are read in key order, so a reordering shows as a change,
// while the cahiers des charges are read by idcdc, so their order in the list does not count.
KorvaneData::Precondition DecisionFiche(qint32 idclient) {
    KorvaneData::Precondition p;
    p.Read(QStringLiteral("SELECT noclient, nomclient, adresse, codepostal, commune, idcommercial, idcommercial2, itineraire, "
                          "commentaire, consignesfab, consignesfact, consignesliv, modepaiement, echeancepaiement, codestatut "
                          "FROM client WHERE idclient = ?"),
           {idclient}, MessageFicheChangee())
        .Read(QStringLiteral("SELECT idcdc FROM client_cdc WHERE idclient = ? ORDER BY idcdc"), {idclient}, MessageFicheChangee())
        .Read(QStringLiteral("SELECT numerotel, desctel FROM client_tel WHERE idclient = ? ORDER BY idclienttel"), {idclient},
              MessageFicheChangee())
        .Read(QStringLiteral("SELECT idclientfact FROM client_fact WHERE idclient = ?"), {idclient}, MessageFicheChangee());
    return p;
}

QString MessageFicheChangee() {
    return QStringLiteral("Un autre poste vient de modifier la fiche de ce client : elle n'a pas été enregistrée.");
}

// The order matters: lock the clients, recheck the card, lock the representatives, write the
// client row, then the rows that need its identifier, and commit last. The code goes straight on
// after each RefusAutrePoste, so it counts on that call not returning.
qint32 EnregistrerFiche(const FicheClient& f, bool nouveau, const KorvaneData::Precondition& decided) {
    return Trap("AppData.EnregistrerFiche", Propagate, {f.idclient, f.noclient, nouveau}, [&] {
        KorvaneData::Transaction t;
        // The client and the one invoiced in its place (in key order), then its
        // representatives: a merge or deletion of any of them waits for the
        // save, or is done and the save refused instead of writing under nothing.
        QList<qint32> clients;
        // A new client has no row yet, so there is nothing of its own to lock or recheck.
        if (!nouveau) clients << f.idclient;
        // The contains test keeps a client invoiced to itself from being locked twice.
        if (f.fact.mode == CompteFact::AutreClient && f.fact.idclientfact != 0 && !clients.contains(f.fact.idclientfact))
            clients << f.fact.idclientfact;
        // One common order keeps two saves from each waiting for the other's lock. If client 12 is
        // invoiced to 7 while 7 is invoiced to 12, both saves start by locking 7.
        std::sort(clients.begin(), clients.end());
        // The message depends on which row is gone: the edited client itself or the one invoiced
        // in its place. With nouveau, the only identifier in the list is the invoiced client's,
        // hence the extra test.
        for (qint32 id : clients)
            if (!KorvaneData::LockRow(QStringLiteral("client"), QStringLiteral("idclient"), id))
                KorvaneData::RefusAutrePoste(id == f.idclient && !nouveau ? MessageFicheDisparue() : MessageClientFactDisparu());
        // The card as the window showed it: another workstation's change is not overwritten unseen.
        if (!nouveau) decided.Recheck();
        // Same precautions as for the clients: no duplicate, ascending order. Identifiers of 0 or
        // less are skipped in the loop, so a card without a representative is not refused.
        QList<qint32> commerciaux{f.idcommercial};
        if (f.idcommercial2 != 0 && f.idcommercial2 != f.idcommercial) commerciaux << f.idcommercial2;
        std::sort(commerciaux.begin(), commerciaux.end());
        for (qint32 id : commerciaux)
            if (id > 0 && !KorvaneData::LockRow(QStringLiteral("commercial"), QStringLiteral("idcommercial"), id))
                KorvaneData::RefusAutrePoste(QStringLiteral("Le commercial n° %1 vient d'être supprimé par un autre poste : "
                                                            "la fiche n'a pas été enregistrée.")
                                                 .arg(id));
        // Cut to their columns, on insert and on update alike.
        const QVariantList valeurs{f.noclient,
                                   f.nomclient,
                                   f.adresse,
                                   f.codepostal.left(10),
                                   f.commune.left(50),
                                   f.idcommercial,
                                   f.idcommercial2,
                                   f.itineraire,
                                   f.commentaire,
                                   f.consignesfab,
                                   f.consignesfact,
                                   f.consignesliv,
                                   CodeModePaiement(f.modePaiement),
                                   ValeurEcheance(f.echeance),
                                   QString::number(f.codestatut)};
        // Matched to valeurs by position, in the insert loop as in the UPDATE. A column added,
        // removed or moved in one list must be changed at the same place in the other.
        static const char* const colonnes[] = {"noclient",     "nomclient",     "adresse",       "codepostal",   "commune",
                                               "idcommercial", "idcommercial2", "itineraire",    "commentaire",  "consignesfab",
                                               "consignesfact", "consignesliv", "modepaiement", "echeancepaiement", "codestatut"};
        qint32 idclient = f.idclient;
        if (nouveau) {
            KorvaneData::RecordSet rs = KorvaneData::InsertReq(QStringLiteral("client"));
            for (int i = 0; i < valeurs.size(); ++i) rs.SetField(QString::fromLatin1(colonnes[i]), valeurs[i]);
            rs.Update();
            CloseRs(rs);
            // Asked for right after the client's insert and before the inserts below, which need
            // this identifier.
            idclient = KorvaneData::GetLastInsertID();
        } else {
            QStringList sets;
            for (const char* c : colonnes) sets << QStringLiteral("%1 = ?").arg(QLatin1String(c));
            QVariantList params = valeurs;
            // The identifier goes last because the WHERE placeholder follows those of the SET
            // list.
            params << idclient;
            Execute(QStringLiteral("UPDATE client SET %1 WHERE idclient = ?;").arg(sets.join(QStringLiteral(", "))), params);
        }
        // The list is replaced as a whole rather than compared, which also gives the new rows keys
        // in list order. For a new client the DELETE finds nothing.
        Execute(QStringLiteral("DELETE FROM client_cdc WHERE idclient = ?;"), {idclient});
        for (const QString& titre : f.cdc) {
            // Two cahiers des charges of one title: the first one, for each entry.
            const qint32 idcdc = KorvaneData::GetCount(QStringLiteral("SELECT idcdc FROM cdc WHERE titrecdc = ? ORDER BY idcdc;"), {titre});
            // A title that no longer exists is dropped and the rest of the card is still saved.
            // GetCount serves here to fetch the identifier, not to count rows.
            if (idcdc <= 0) continue;
            KorvaneData::HoldReferencesOrRefuse(QStringLiteral("client_cdc"), {{QStringLiteral("idcdc"), idcdc}});
            Execute(QStringLiteral("INSERT INTO client_cdc (idclient, idcdc) VALUES (?, ?);"), {idclient, idcdc});
        }
        Execute(QStringLiteral("DELETE FROM client_tel WHERE idclient = ?;"), {idclient});
        // Inserted in list order: the keys keep the order the user gave.
        for (const TelClient& tel : f.tels)
            Execute(QStringLiteral("INSERT INTO client_tel (idclient, numerotel, desctel) VALUES (?, ?, ?);"), {idclient, tel.numero, tel.desc});
        writeBillingAccount(idclient, f.fact);
        // Nothing above is final before this point, so the card's row and its three dependent
        // tables change together.
        t.Commit();
        return idclient;
    });
}

QList<qint32> ClientsFacturants() {
    return Trap("AppData.ClientsFacturants", Propagate, {}, [&] {
        QList<qint32> ids;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral(
            "SELECT idclientfact FROM client_fact GROUP BY idclientfact HAVING COUNT(*) >= 3 ORDER BY idclientfact;"));
        // Clients that are not to be invoiced all share the NULL group, which can also reach three
        // rows; it names no client, so it is skipped.
        for (; !rs.Eof(); rs.MoveNext())
            if (!rs.Field(0).isNull()) ids << rs.Field(0).toInt();
        CloseRs(rs);
        return ids;
    });
}

// Two passes: the codes of each listed department, then whatever is left. With codes 44000, 22100,
// 35000, 35200 and the order "35,22", the result is 35000, 35200, 22100, 44000. The contains tests
// keep the second pass from repeating the first, and also drop duplicates in the input.
QStringList OrdonnerCodesPostaux(const QStringList& codes, const QString& ordre) {
    QStringList out;
    // The pieces as they stand: " 22" matches nothing.
    for (const QString& piece : ordre.split(QLatin1Char(','))) {
        // Splitting an empty order, or one like "35,,22", yields an empty piece, which would match
        // an empty code and move it forward.
        if (piece.isEmpty()) continue;
        for (const QString& code : codes)
            if (code.left(2) == piece && !out.contains(code)) out << code;
    }
    for (const QString& code : codes)
        if (!out.contains(code)) out << code;
    return out;
}

// The number is tested before the description, so an "06" number described as "Fax" still gets 12.
// The description is compared in lower case.
int IconeTel(const QString& numeroAffiche, const QString& desc) {
    if (numeroAffiche.startsWith(QLatin1String("06")) || numeroAffiche.startsWith(QLatin1String("07"))) return 12;
    if (desc.toLower().contains(QLatin1String("fax"))) return 13;
    return 11;
}

}  // namespace Clients
