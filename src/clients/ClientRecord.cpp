/*
 * Loads client rows, joined with their representative, into InfosClient records, and reads and
 * formats clients' phone numbers. A single client goes through loadFirst and RsToClient, which
 * then asks client_fact who is invoiced. Many clients go through GetInfosIDClients, which reads
 * the same columns slice by slice and fills in the invoicing in a second pass over those found.
 * Both routes share columnsOf and setInvoiced, so a column added there reaches both. An absent
 * client is not an error: the single route gives a record with idclient 0, the bulk route gives no
 * entry.
 */
#include "clients/ClientRecord.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"

namespace Clients {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// The representative's columns come from the join; a client whose
// representative row is missing is not found (the inner join leaves it out).
const QString kSelect = QStringLiteral(
    "SELECT client.*, commercial.nomcommercial, commercial.blcommercial, commercial.eticommercial "
    "FROM client INNER JOIN commercial ON client.idcommercial = commercial.idcommercial ");

// Joins `where` into the statement as text, so it must be a fixed fragment holding exactly one
// "?", to which `key` is bound. The sort makes the lowest identifier win when several rows match.
InfosClient loadFirst(const QString& where, const QVariant& key) {
    InfosClient rec;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(kSelect + where + QStringLiteral(" ORDER BY client.idclient;"), {key});
    // With no row, rec keeps its defaults, and idclient 0 tells the caller that nothing was found.
    if (!rs.Eof()) rec = RsToClient(rs);
    KorvaneData::CloseRs(rs);
    return rec;
}

// The client and representative columns of the current row.
InfosClient columnsOf(const KorvaneData::RecordSet& rs) {
    InfosClient rec;
    // Reading the columns steps over what it cannot read, as the record
    // always has: a missing column or an odd value leaves the field empty.
    auto text = [&](const char* name, QString& field) {
        // Each column has its own ResumeNext, so one that fails does not stop those after it from
        // being read.
        KorvaneFunctions::ResumeNext("AppData.RsToClient", [&] {
            const QString column = QString::fromLatin1(name);
            if (!rs.HasField(column)) return;
            const QVariant v = rs.Field(column);
            if (!v.isNull()) field = v.toString();
        });
    };
    // The size of the field picks the conversion: the two-byte echeancepaiement goes through CInt,
    // the qint32 identifiers through CLng. A NULL returns before the assignment, so the field
    // keeps its default 0.
    auto number = [&](const char* name, auto& field) {
        KorvaneFunctions::ResumeNext("AppData.RsToClient", [&] {
            const QString column = QString::fromLatin1(name);
            if (!rs.HasField(column)) return;
            const QVariant v = rs.Field(column);
            if (v.isNull()) return;
            if constexpr (sizeof(field) == 2)
                field = KorvaneFunctions::CInt(v);
            else
                field = KorvaneFunctions::CLng(v);
        });
    };
    number("idclient", rec.idclient);
    text("noclient", rec.noclient);
    text("nomclient", rec.nomclient);
    text("adresse", rec.adresse);
    text("codepostal", rec.codepostal);
    text("commune", rec.commune);
    number("idcommercial", rec.idcommercial);
    text("nomcommercial", rec.nomcommercial);
    text("blcommercial", rec.blcommercial);
    text("eticommercial", rec.eticommercial);
    text("itineraire", rec.itineraire);
    text("commentaire", rec.commentaire);
    text("consignesfab", rec.consignesfab);
    text("consignesfact", rec.consignesfact);
    text("consignesliv", rec.consignesliv);
    text("modepaiement", rec.modepaiement);
    number("echeancepaiement", rec.echeancepaiement);
    text("codestatut", rec.codestatut);
    return rec;
}

// The invoicing row's value: NULL is "not invoiced".
void setInvoiced(InfosClient& rec, const QVariant& v) {
    // If the conversion fails, the assignment does not take place and idclientfact keeps the value
    // it had.
    KorvaneFunctions::ResumeNext("AppData.RsToClient", [&] { rec.idclientfact = v.isNull() ? -1 : KorvaneFunctions::CLng(v); });
}

}  // namespace

void InitClient(InfosClient& rec) {
    Trap("AppData.InitClient", Propagate, {}, [&] { rec = InfosClient{}; });
}

// Sends a query of its own to client_fact at each call, so a loop over many rows costs one more
// statement per row; GetInfosIDClients avoids that.
InfosClient RsToClient(const KorvaneData::RecordSet& rs) {
    return Trap("AppData.RsToClient", Propagate, {}, [&] {
        InfosClient rec;
        // IsOpen is tested first, so that Eof is not asked of a closed set.
        if (!rs.IsOpen() || rs.Eof()) return rec;
        rec = columnsOf(rs);
        // The invoicing look-up is guarded apart from the rest: if it fails, the client already
        // read is still returned, with idclientfact at 0.
        KorvaneFunctions::ResumeNext("AppData.RsToClient", [&] {
            KorvaneData::RecordSet fact =
                KorvaneData::OpenReq(QStringLiteral("SELECT idclientfact FROM client_fact WHERE idclient = ?;"), {rec.idclient});
            // No row leaves 0, a row holding NULL gives -1, and a row holding 12 gives 12.
            if (!fact.Eof()) setInvoiced(rec, fact.Field(QStringLiteral("idclientfact")));
            KorvaneData::CloseRs(fact);
        });
        return rec;
    });
}

InfosClient GetInfosClient(const QString& noclient) {
    return Trap("AppData.GetInfosClient", Propagate, {noclient},
                [&] { return loadFirst(QStringLiteral("WHERE client.noclient = ?"), noclient); });
}

InfosClient GetInfosIDClient(qint32 idclient) {
    return Trap("AppData.GetInfosIDClient", Propagate, {idclient},
                [&] { return loadFirst(QStringLiteral("WHERE client.idclient = ?"), idclient); });
}

// The result is keyed by identifier and has no entry for a client that was not found, so callers
// must test for the key rather than expect one record per identifier asked.
QHash<qint32, InfosClient> GetInfosIDClients(const QList<qint32>& idclients) {
    return Trap("AppData.GetInfosIDClients", Propagate, {idclients.size()}, [&] {
        QHash<qint32, InfosClient> found;
        KorvaneData::ForEachIdSlice(idclients, kSelect + QStringLiteral("WHERE client.idclient IN (%IDS%) ORDER BY client.idclient;"), {},
                                    [&](const KorvaneData::RecordSet& rs) {
                                        const qint32 id = KorvaneFunctions::CLng(rs.Field(QStringLiteral("idclient")));
                                        // The first row read for an identifier wins, as in
                                        // loadFirst, should the join give a client more than once.
                                        if (!found.contains(id)) found.insert(id, columnsOf(rs));
                                    });
        // Must follow the first pass: it asks only for the identifiers found there. The callback
        // reads by position, so idclient and idclientfact must stay in this order in the select
        // list.
        KorvaneData::ForEachIdSlice(found.keys(), QStringLiteral("SELECT idclient, idclientfact FROM client_fact WHERE idclient IN (%IDS%);"),
                                    {}, [&](const KorvaneData::RecordSet& rs) {
                                        const auto it = found.find(KorvaneFunctions::CLng(rs.Field(0)));
                                        // Clients without a client_fact row are not visited here
                                        // and keep the default 0, "invoiced itself".
                                        if (it != found.end()) setInvoiced(*it, rs.Field(1));
                                    });
        return found;
    });
}

QStringList GetClientTels(qint32 idclient) {
    return Trap("AppData.GetClientTels", Propagate, {idclient}, [&] {
        QStringList tels;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT numerotel FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"), {idclient});
        // A NULL number still adds an empty text, so the list has one entry per row.
        for (; !rs.Eof(); rs.MoveNext()) tels << rs.Field(QStringLiteral("numerotel")).toString();
        KorvaneData::CloseRs(rs);
        return tels;
    });
}

QHash<qint32, QStringList> GetClientTelLines(const QList<qint32>& idclients) {
    return Trap("AppData.GetClientTelLines", Propagate, {idclients.size()}, [&] {
        QHash<qint32, QStringList> lines;
        KorvaneData::ForEachIdSlice(
            idclients,
            QStringLiteral("SELECT idclient, numerotel, desctel FROM client_tel WHERE idclient IN (%IDS%) ORDER BY idclient, idclienttel;"), {},
            [&](const KorvaneData::RecordSet& rs) {
                // A number stored as "0612345678" with the description "bureau" gives "06 12 34 56
                // 78 (bureau)".
                QString line = FormatTel(KorvaneData::ValueText(rs.Field(1)));
                if (const QString desc = KorvaneData::ValueText(rs.Field(2)); !desc.isEmpty())
                    line += QStringLiteral(" (") + desc + QLatin1Char(')');
                // The first phone of a client creates its list; a client without phones has no key
                // at all.
                lines[KorvaneFunctions::CLng(rs.Field(0))] << line;
            });
        return lines;
    });
}

QString FormatTel(const QString& number) {
    return Trap("AppData.FormatTel", Propagate, {number}, [&] {
        // The length is tested first, and the loop below relies on it: it cuts pairs at 0, 2, 4, 6
        // and 8 with no further check. A nine-digit number is returned as it came.
        if (number.size() != 10 || !KorvaneFunctions::IsNumeric(number)) return number;
        QStringList pairs;
        for (int i = 0; i < 10; i += 2) pairs << number.mid(i, 2);
        return pairs.join(QLatin1Char(' '));
    });
}

}  // namespace Clients
