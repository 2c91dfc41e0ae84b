/*
 * Stores and reads back order headers, and gathers what the order window shows of a client. The
 * two writes share one pattern: inside a transaction that is run again on a conflict, the client's
 * row is locked, then the order's when there is one, and only then is the header written. The
 * reads return plain values and lists, already formatted for display where the window shows them
 * as they are. The client sheet is built by a series of separate queries, each filling its own
 * part of one structure, and takes the open contracts from the same function the rest of the
 * program can call.
 */
#include "orders/OrderHeader.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/ManufacturingData.h"

#include <QVariant>

namespace Orders {

using KorvaneData::CloseRs;
using KorvaneData::DateToStr;
using KorvaneData::OpenReq;
using KorvaneData::StrToFormat;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {
using KorvaneFunctions::CrLf;

// Keeps a figure and its "kg" together when an exchange label is wrapped.
const QChar NBSP(0x00A0);

QString orDash(const QString& texte) {
    return texte.isEmpty() ? QStringLiteral("-") : texte;
}

// A missing limit is written as an empty text, which LireCommande turns back into no limit; the
// two must stay in step.
QString limitText(const EnteteCommande& e) {
    return e.datelimite ? DateToStr(*e.datelimite, 12) : QString();
}

QString texte(const KorvaneData::RecordSet& rs, const char* champ) {
    return rs.Field(QString::fromLatin1(champ)).toString();
}

}  // namespace

QString MessageClientDisparu() {
    return QStringLiteral("Ce client vient d'être fusionné avec un autre ou supprimé par un autre poste : la commande n'a pas été "
                          "enregistrée. Veuillez la saisir à nouveau pour le client qui le remplace.");
}

namespace {

// The client's row first: its transfer to another number waits for the
// order, or is done and the order refused.
void lockClient(qint32 idclient) {
    // Has to run inside the caller's transaction, since a row lock lasts only as long as the
    // transaction that took it. A row that cannot be found means the client is gone, and the order
    // is refused with the message above.
    if (!KorvaneData::LockRow(QStringLiteral("client"), QStringLiteral("idclient"), idclient))
        KorvaneData::RefusAutrePoste(MessageClientDisparu());
}

}  // namespace

qint32 InsererCommande(const EnteteCommande& e) {
    return Trap("AppData.InsererCommande", Propagate, {e.idclient}, [&] {
        // Each attempt opens its own transaction and takes the lock again, so nothing from a
        // failed attempt is carried into the next one.
        return KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            lockClient(e.idclient);
            KorvaneData::Execute(QStringLiteral("INSERT INTO commande (idclient, datecommande, datesouhaitee, datelimite, "
                                                "commentairecommande, consignesfab, statutcommande) VALUES (?, ?, ?, ?, ?, ?, '0');"),
                                 {e.idclient, DateToStr(e.datecommande, 12), DateToStr(e.datesouhaitee, 12), limitText(e),
                                  e.commentairecommande, e.consignesfab});
            // Read before the commit, while this insert is still the last one made here; another
            // insert placed in between would give the wrong number.
            const qint32 id = KorvaneData::GetLastInsertID();
            t.Commit();
            return id;
        });
    });
}

void ModifierCommande(const EnteteCommande& e) {
    Trap("AppData.ModifierCommande", Propagate, {e.idcommande, e.idclient}, [&] {
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The client locked is the one the header is about to carry, which may differ from the
            // one stored so far. Client first, then order: two stations saving the same order take
            // the locks in the same sequence and cannot block each other crosswise.
            lockClient(e.idclient);
            if (!KorvaneData::LockRow(QStringLiteral("commande"), QStringLiteral("idcommande"), e.idcommande))
                KorvaneData::RefusAutrePoste(MessageCommandeDisparue());
            // The values are bound by position, so the list below must follow the order of the
            // question marks, with the order number last for the WHERE.
            KorvaneData::Execute(QStringLiteral("UPDATE commande SET idclient = ?, datecommande = ?, datesouhaitee = ?, datelimite = ?, "
                                                "commentairecommande = ?, consignesfab = ? WHERE idcommande = ?;"),
                                 {e.idclient, DateToStr(e.datecommande, 12), DateToStr(e.datesouhaitee, 12), limitText(e),
                                  e.commentairecommande, e.consignesfab, e.idcommande});
            t.Commit();
        });
    });
}

QString MessageCommandeDisparue() {
    return QStringLiteral("Cette commande vient d'être supprimée par un autre poste : la modification n'a pas été enregistrée.");
}

std::optional<CommandeChargee> LireCommande(qint32 idcommande) {
    return Trap("AppData.LireCommande", Propagate, {idcommande}, [&] {
        // The left join keeps an order whose client row no longer exists; an inner join would make
        // such an order look deleted. Its client number then comes out empty.
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT commande.*, client.noclient FROM commande "
                                                  "LEFT JOIN client ON commande.idclient = client.idclient WHERE idcommande = ?;"),
                                   {idcommande});
        // Stays without a value when the query finds no row, which is how the caller learns that
        // the order does not exist.
        std::optional<CommandeChargee> c;
        if (!rs.Eof()) {
            c.emplace();
            EnteteCommande& e = c->entete;
            e.idcommande = rs.Field(QStringLiteral("idcommande")).toInt();
            e.idclient = rs.Field(QStringLiteral("idclient")).toInt();
            e.datecommande = KorvaneData::StrToDate(rs.Field(QStringLiteral("datecommande")));
            e.datesouhaitee = KorvaneData::StrToDate(rs.Field(QStringLiteral("datesouhaitee")));
            const QString l = texte(rs, "datelimite");
            // Only a text that is not empty is converted, so an order without limit keeps
            // datelimite unset instead of holding an invalid date.
            if (!l.isEmpty()) e.datelimite = KorvaneData::StrToDate(l);
            e.commentairecommande = texte(rs, "commentairecommande");
            e.consignesfab = texte(rs, "consignesfab");
            c->noclient = texte(rs, "noclient");
        }
        CloseRs(rs);
        return c;
    });
}

QList<QStringList> ContratsOuverts(qint32 idclient) {
    return Trap("AppData.ContratsOuverts", Propagate, {idclient}, [&] {
        QList<QStringList> contrats;
        // The inner join leaves out a contract whose formula no longer exists. The window reads
        // the six values by position, so they must keep this order.
        KorvaneData::RecordSet ctr = OpenReq(QStringLiteral("SELECT cc.idcontrat, f.nomformule, cc.quantitecontrat, cc.quantiterestante, "
                                                   "cc.datedebut, cc.datefin FROM contrat_client cc INNER JOIN formule f "
                                                   "ON cc.idformule = f.idformule WHERE cc.idclient = ? AND cc.quantiterestante > 0 "
                                                   "ORDER BY cc.idcontrat;"),
                                    {idclient});
        for (; !ctr.Eof(); ctr.MoveNext())
            contrats.append({texte(ctr, "idcontrat"), Manufacturing::FormatFormule(texte(ctr, "nomformule")), texte(ctr, "quantitecontrat"),
                             texte(ctr, "quantiterestante"), StrToFormat(ctr.Field(QStringLiteral("datedebut")), QStringLiteral("dd/mm/yy")),
                             StrToFormat(ctr.Field(QStringLiteral("datefin")), QStringLiteral("dd/mm/yy"))});
        CloseRs(ctr);
        return contrats;
    });
}

FicheClientCommande LireFicheClient(const Clients::InfosClient& client, qint32 idcommande) {
    return Trap("AppData.LireFicheClient", Propagate, {client.idclient, idcommande}, [&] {
        FicheClientCommande f;
        const qint32 id = client.idclient;
        f.infoClient = client.nomclient + CrLf + client.adresse + CrLf + client.codepostal + QLatin1Char(' ') + client.commune + CrLf +
                       QStringLiteral("Commercial : ") + client.nomcommercial;
        f.commentaire = orDash(client.commentaire);
        f.consignesFab = orDash(client.consignesfab);
        f.consignesFact = orDash(client.consignesfact);
        f.consignesLiv = orDash(client.consignesliv);

        // Titles come in the order they were attached to the client, by idclientcdc, not
        // alphabetically.
        const QVariantList cdcs = KorvaneData::ListFromReq(
            QStringLiteral("SELECT cdc.titrecdc FROM client_cdc INNER JOIN cdc ON client_cdc.idcdc = cdc.idcdc "
                           "WHERE client_cdc.idclient = ? ORDER BY client_cdc.idclientcdc;"),
            {id});
        // A list holding one single empty value counts as no cahier des charges, and the line is
        // left out. Two titles A and B add the line "CDC : A / B".
        if (!(cdcs.size() == 1 && cdcs.first().toString().isEmpty())) {
            QStringList titres;
            for (const QVariant& t : cdcs) titres << t.toString();
            f.infoClient += CrLf + QStringLiteral("CDC : ") + titres.join(QStringLiteral(" / "));
        }

        KorvaneData::RecordSet tels =
            OpenReq(QStringLiteral("SELECT numerotel, desctel FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"), {id});
        // This line end and the one before the first number together leave a blank line between
        // the client's details and the phones.
        if (!tels.Eof()) f.infoClient += CrLf;
        for (; !tels.Eof(); tels.MoveNext()) {
            f.infoClient += CrLf + Clients::FormatTel(texte(tels, "numerotel"));
            const QString desc = texte(tels, "desctel");
            if (!desc.isEmpty()) f.infoClient += QStringLiteral(" (") + desc + QLatin1Char(')');
        }
        CloseRs(tels);

        f.nbLignes = KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande INNER JOIN commande_produit "
                                                          "ON commande.idcommande = commande_produit.idcommande WHERE idclient = ?;"),
                                           {id});

        // The newest lines of the client's other orders. A large client has tens of
        // thousands of lines, which the engines joined and sorted whole: the date of
        // its 20th newest order bounds what is read. Orders without lines can leave
        // fewer than 20 lines above the bound; then they are read without it.
        constexpr int HistoryLines = 20;
        // The offset counts from 0, so 19 skips the 19 newest orders and gives the date of the
        // 20th. A client with fewer other orders gets the null default, which means no bound.
        const QString since = KorvaneData::GetStringValue(
            QStringLiteral("SELECT datesouhaitee FROM commande WHERE idclient = ? AND idcommande <> ? "
                           "ORDER BY datesouhaitee DESC LIMIT 1 OFFSET %1;")
                .arg(HistoryLines - 1),
            QString(), {id, idcommande});
        // Can run twice for one sheet, so it empties the list first; otherwise the second reading
        // would repeat the lines of the first. The bound is inclusive, so orders sharing the date
        // of the 20th are read too, and its parameter comes last like its question mark.
        const auto readHistory = [&](bool bounded) {
            f.historique.clear();
            QVariantList params{id, idcommande};
            if (bounded) params << since;
            KorvaneData::RecordSet hist = OpenReq(QStringLiteral("SELECT cp.idproduit, c.datesouhaitee, cp.nomproduit, cp.quantitecommandee, "
                                                        "cp.silolivraison FROM commande_produit cp INNER JOIN commande c "
                                                        "ON cp.idcommande = c.idcommande WHERE c.idclient = ? AND c.idcommande <> ? ") +
                                             (bounded ? QStringLiteral("AND c.datesouhaitee >= ? ") : QString()) +
                                             QStringLiteral("ORDER BY c.datesouhaitee DESC, cp.idproduit DESC LIMIT %1;").arg(HistoryLines),
                                         params);
            for (; !hist.Eof(); hist.MoveNext())
                f.historique.append({texte(hist, "idproduit"), StrToFormat(hist.Field(QStringLiteral("datesouhaitee")), QStringLiteral("dd/mm/yy")),
                                     texte(hist, "nomproduit"), Manufacturing::FormatQuantite(KorvaneFunctions::CLng(hist.Field(QStringLiteral("quantitecommandee")))),
                                     texte(hist, "silolivraison")});
            CloseRs(hist);
        };
        readHistory(!since.isNull());
        // If the 20 newest orders hold one line each except three that are empty, the bounded
        // reading finds 17 lines and the history is read again without the bound. When there was
        // no bound, the first reading was already complete and is not repeated.
        if (!since.isNull() && f.historique.size() < HistoryLines) readHistory(false);

        f.contrats = ContratsOuverts(id);

        QStringList groupes;
        KorvaneData::RecordSet ech = OpenReq(QStringLiteral("SELECT idechange, idmp, quantiteechange, quantiterestante FROM echange_client "
                                                   "WHERE idclient = ? AND quantiterestante > 0 ORDER BY idechange;"),
                                    {id});
        for (; !ech.Eof(); ech.MoveNext()) {
            // The exchange stores a raw material, while the label shows the name of its exchange
            // group: the group number is looked up in echange_compo, 0 when the material is in
            // none.
            const QVariant groupe = KorvaneData::GetField(QStringLiteral("echange_compo"), QStringLiteral("idechangemp"),
                                                          QStringLiteral("idmp"), ech.Field(QStringLiteral("idmp")), 0);
            const QString nom = KorvaneData::GetEchangeMPName(groupe.toInt());
            f.echanges.append({ech.Field(QStringLiteral("idechange")).toInt(),
                               QStringLiteral("Echange ") + nom + QStringLiteral(", reste ") + texte(ech, "quantiterestante") + NBSP +
                                   QStringLiteral("kg sur ") + texte(ech, "quantiteechange") + NBSP + QStringLiteral("kg")});
            // Each name is kept once, but the figure in the label counts exchanges: two of Blé and
            // one of Orge read "Éch. Blé, Orge (3)".
            if (!groupes.contains(nom)) groupes << nom;
        }
        CloseRs(ech);
        f.libelleEchanges = f.echanges.isEmpty() ? QStringLiteral("Échanges (0)")
                                                 : QStringLiteral("Éch. ") + groupes.join(QStringLiteral(", ")) + QStringLiteral(" (") +
                                                       QString::number(f.echanges.size()) + QLatin1Char(')');
        return f;
    });
}

}  // namespace Orders
