#include "clients/ClientRecord.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "data/IdList.h"
#include "data/SqlRunner.h"

#include <QSet>

namespace KorvaneAppData {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// The representative's columns come from the join; a client whose
// representative row is missing is not found (the inner join leaves it out).
const QString kSelect = QStringLiteral(
    "SELECT client.*, commercial.nomcommercial, commercial.blcommercial, commercial.eticommercial "
    "FROM client INNER JOIN commercial ON client.idcommercial = commercial.idcommercial ");

InfosClient loadFirst(const QString& where, const QVariant& key) {
    InfosClient rec;
    qv::RecordSet rs = KorvaneData::OpenReq(kSelect + where + QStringLiteral(" ORDER BY client.idclient;"), {key});
    if (!rs.Eof()) rec = RsToClient(rs);
    KorvaneData::CloseRs(rs);
    return rec;
}

}  // namespace

void InitClient(InfosClient& rec) {
    Trap("AppData.InitClient", Propagate, {}, [&] { rec = InfosClient{}; });
}

namespace {

// The client and representative columns of the current row (the invoiced
// client is read apart).
InfosClient clientColumns(const qv::RecordSet& rs) {
    InfosClient rec;
    // Reading the columns steps over what it cannot read, as the record
    // always has: a missing column or an odd value leaves the field empty.
    auto text = [&](const char* name, QString& field) {
        KorvaneFunctions::ResumeNext("AppData.RsToClient", [&] {
            const QString column = QString::fromLatin1(name);
            if (!rs.HasField(column)) return;
            const QVariant v = rs.Field(column);
            if (!v.isNull()) field = v.toString();
        });
    };
    auto number = [&](const char* name, auto& field) {
        KorvaneFunctions::ResumeNext("AppData.RsToClient", [&] {
            const QString column = QString::fromLatin1(name);
            if (!rs.HasField(column)) return;
            const QVariant v = rs.Field(column);
            if (v.isNull()) return;
            if constexpr (sizeof(field) == 2)
                field = Compat::CInt(v);
            else
                field = Compat::CLng(v);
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

// client_fact.idclientfact as the record keeps it.
qint32 invoicedBy(const QVariant& v) { return v.isNull() ? -1 : Compat::CLng(v); }

}  // namespace

InfosClient RsToClient(const qv::RecordSet& rs) {
    return Trap("AppData.RsToClient", Propagate, {}, [&] {
        if (!rs.IsOpen() || rs.Eof()) return InfosClient{};
        InfosClient rec = clientColumns(rs);
        KorvaneFunctions::ResumeNext("AppData.RsToClient", [&] {
            qv::RecordSet fact =
                KorvaneData::OpenReq(QStringLiteral("SELECT idclientfact FROM client_fact WHERE idclient = ?;"), {rec.idclient});
            if (!fact.Eof()) rec.idclientfact = invoicedBy(fact.Field(QStringLiteral("idclientfact")));
            KorvaneData::CloseRs(fact);
        });
        return rec;
    });
}

QHash<qint32, InfosClient> GetInfosIDClients(const QList<qint32>& idclients) {
    return Trap("AppData.GetInfosIDClients", Propagate, {}, [&] {
        QHash<qint32, InfosClient> out;
        if (idclients.isEmpty()) return out;
        const QString in = KorvaneData::IdList(idclients);
        qv::RecordSet rs = KorvaneData::OpenReq(kSelect + QStringLiteral("WHERE client.idclient IN (") + in + QStringLiteral(") ORDER BY client.idclient;"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const InfosClient rec = clientColumns(rs);
            if (!out.contains(rec.idclient)) out.insert(rec.idclient, rec);
        }
        KorvaneData::CloseRs(rs);
        QSet<qint32> invoiced;
        qv::RecordSet fact = KorvaneData::OpenReq(QStringLiteral("SELECT idclient, idclientfact FROM client_fact WHERE idclient IN (") + in +
                                                  QStringLiteral(");"));
        for (; !fact.Eof(); fact.MoveNext()) {
            const qint32 idclient = Compat::CLng(fact.Field(0));
            // The first row of each client, as one client's reading takes it.
            if (invoiced.contains(idclient) || !out.contains(idclient)) continue;
            invoiced.insert(idclient);
            out[idclient].idclientfact = invoicedBy(fact.Field(1));
        }
        KorvaneData::CloseRs(fact);
        return out;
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

QStringList GetClientTels(qint32 idclient) {
    return Trap("AppData.GetClientTels", Propagate, {idclient}, [&] {
        QStringList tels;
        qv::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT numerotel FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"), {idclient});
        for (; !rs.Eof(); rs.MoveNext()) tels << rs.Field(QStringLiteral("numerotel")).toString();
        KorvaneData::CloseRs(rs);
        return tels;
    });
}

QString FormatTel(const QString& number) {
    return Trap("AppData.FormatTel", Propagate, {number}, [&] {
        if (number.size() != 10 || !Compat::IsNumeric(number)) return number;
        QStringList pairs;
        for (int i = 0; i < 10; i += 2) pairs << number.mid(i, 2);
        return pairs.join(QLatin1Char(' '));
    });
}

}  // namespace KorvaneAppData
