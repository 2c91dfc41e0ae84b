#include "reports/ClientSheet.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"

using Manufacturing::FormatQuantite;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::StrToFormat;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {

const QString kTemplate = QStringLiteral("Printer\\ficheclient.dat");
const QString kDay = QStringLiteral("dd/mm/yyyy");

// One kind of account: its table, key, operation table and key.
struct Kind {
    QString name, table, key, opTable, opKey;
};
const Kind kKinds[] = {
    {QStringLiteral("contrat"), QStringLiteral("contrat_client"), QStringLiteral("idcontrat"), QStringLiteral("contrat_op"),
     QStringLiteral("idopcontrat")},
    {QStringLiteral("echange"), QStringLiteral("echange_client"), QStringLiteral("idechange"), QStringLiteral("echange_op"),
     QStringLiteral("idopechange")},
    {QStringLiteral("boni"), QStringLiteral("boni_client"), QStringLiteral("idboni"), QStringLiteral("boni_op"),
     QStringLiteral("idopboni")},
};

QString text(const KorvaneData::RecordSet& rs, const QString& field) { return ValueText(rs.Field(field)); }
qint32 whole(const KorvaneData::RecordSet& rs, const QString& field) { return KorvaneFunctions::CLng(rs.Field(field)); }

QString remaining(qint32 reste, const QString& end) {
    return reste > 0 ? QStringLiteral(" kg, reste ") + FormatQuantite(reste) + QStringLiteral(" kg") + end
                     : QStringLiteral(" kg, stock terminé") + end;
}

QString accountText(const Kind& kind, const KorvaneData::RecordSet& rs) {
    const qint32 reste = whole(rs, QStringLiteral("quantiterestante"));
    if (kind.name == QLatin1String("contrat")) {
        const QString no = text(rs, QStringLiteral("nocontrat"));
        const QString prix = text(rs, QStringLiteral("prixcontrat"));
        return QStringLiteral("Contrat ") + KorvaneData::GetFormuleName(whole(rs, QStringLiteral("idformule"))) +
               (no.isEmpty() ? QString() : QStringLiteral(" n° ") + no) + QStringLiteral(" du ") +
               KorvaneFunctions::Format(KorvaneData::StrToDate(rs.Field(QStringLiteral("datecontrat"))).date(), kDay) +
               QStringLiteral("\r\nPériode du ") + StrToFormat(rs.Field(QStringLiteral("datedebut")), kDay) +
               QStringLiteral(" au ") + StrToFormat(rs.Field(QStringLiteral("datefin")), kDay) + QStringLiteral(", ") +
               FormatQuantite(whole(rs, QStringLiteral("quantitecontrat"))) + remaining(reste, QString()) +
               (prix.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + prix + QStringLiteral(" €/t)."));
    }
    const bool echange = kind.name == QLatin1String("echange");
    return (echange ? QStringLiteral("Echange ") : QStringLiteral("Boni ")) +
           KorvaneData::GetMPName(whole(rs, QStringLiteral("idmp"))) + QStringLiteral(" du ") +
           StrToFormat(rs.Field(echange ? QStringLiteral("dateechange") : QStringLiteral("dateboni")), kDay) +
           QStringLiteral(", ") +
           FormatQuantite(whole(rs, echange ? QStringLiteral("quantiteechange") : QStringLiteral("quantiteboni"))) +
           remaining(reste, QStringLiteral("."));
}

QStringList deductionRow(const Kind& kind, const KorvaneData::RecordSet& op) {
    const qint32 idproduit = whole(op, QStringLiteral("idproduit"));
    QString produit = QStringLiteral("-");
    if (idproduit != 0)
        produit = ValueText(KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("nomproduit"),
                                                  QStringLiteral("idproduit"), idproduit, QStringLiteral("-")));
    return {QString::number(whole(op, kind.opKey)), QString::number(idproduit), produit,
            FormatQuantite(whole(op, QStringLiteral("quantiteop"))),
            StrToFormat(op.Field(QStringLiteral("dateheureop")), QStringLiteral("dd/mm/yyyy Hh:Nn"))};
}

void defineBottom(ClsKorvanePrint& job, double bottom) {
    job.AddVariable(QStringLiteral("BOTTOM"), KorvaneFunctions::CStr(bottom));
}

}  // namespace

bool LayOutFicheClient(ClsKorvanePrint& job, qint32 idclient, const QString& mode, const QString& kind, qint32 account) {
    const Clients::InfosClient client = Clients::GetInfosIDClient(idclient);
    if (client.idclient == 0) return false;
    job.SetOutputFileName(QStringLiteral("client_") + client.noclient + QLatin1Char('_') + client.nomclient);
    job.StartPrinting(QStringLiteral("FicheClient"), kTemplate, mode, QString());
    job.NewPage();
    QString model;
    Documents::AjouterInfosModele(job, model);
    const QString crlf = QStringLiteral("\r\n");
    job.AddVariable(QStringLiteral("NOMCLIENT"), client.nomclient);
    job.AddVariable(QStringLiteral("NOCLIENT"), client.noclient);
    job.AddVariable(QStringLiteral("ADRESSE"), client.adresse);
    job.AddVariable(QStringLiteral("NOMCOMMERCIAL"), client.nomcommercial);
    job.AddVariable(QStringLiteral("CODEPOSTAL"), client.codepostal);
    job.AddVariable(QStringLiteral("VILLE"), client.commune);
    job.AddVariable(QStringLiteral("COMMENTAIRE"),
                    client.commentaire.isEmpty() ? QString() : QStringLiteral("Commentaire : ") + client.commentaire + crlf);
    job.AddVariable(QStringLiteral("ITINERAIRE"),
                    client.itineraire.isEmpty() ? QString() : QStringLiteral("Itinéraire : ") + client.itineraire + crlf);
    job.AddVariable(QStringLiteral("DATE"), KorvaneFunctions::Format(KorvaneFunctions::SysClock().today(), QStringLiteral("dd mmmm yyyy")));

    const double top = KorvaneFunctions::CDbl(KorvaneFunctions::Decimales(
        KorvaneFunctions::GetINIValue(kTemplate, QStringLiteral("Client"), QStringLiteral("Top"), QStringLiteral("0"))));
    const double height = KorvaneFunctions::CDbl(KorvaneFunctions::Decimales(
        KorvaneFunctions::GetINIValue(kTemplate, QStringLiteral("Client"), QStringLiteral("Height"), QStringLiteral("10"))));
    double bottom = top;
    defineBottom(job, bottom);
    job.ParseText(kTemplate, QStringLiteral("Client"));

    for (const Kind& k : kKinds) {
        if (!kind.isEmpty() && kind != k.name) continue;
        KorvaneData::RecordSet accounts =
            account != 0 ? OpenReq(QStringLiteral("SELECT * FROM ") + k.table + QStringLiteral(" WHERE ") + k.key +
                                       QStringLiteral(" = ?;"),
                                   {account})
                         : OpenReq(QStringLiteral("SELECT * FROM ") + k.table +
                                       QStringLiteral(" WHERE idclient = ? AND quantiterestante > 0;"),
                                   {client.idclient});
        for (; !accounts.Eof(); accounts.MoveNext()) {
            job.AddVariable(QStringLiteral("TEXTE"), accountText(k, accounts));
            job.ParseText(kTemplate, QStringLiteral("Contrat"));
            bottom += height;
            defineBottom(job, bottom);
            KorvaneData::RecordSet ops = OpenReq(QStringLiteral("SELECT * FROM ") + k.opTable + QStringLiteral(" WHERE ") + k.key +
                                            QStringLiteral(" = ? ORDER BY dateheureop;"),
                                        {whole(accounts, k.key)});
            if (!ops.Eof()) {
                job.ParseTable(kTemplate, QStringLiteral("Deductions"));
                job.StartTable();
                for (; !ops.Eof(); ops.MoveNext()) job.AddRow(Documents::Cells(deductionRow(k, ops)), 0);
                bottom = double(job.EndTable(false)) + height;
                defineBottom(job, bottom);
            }
            CloseRs(ops);
        }
        CloseRs(accounts);
    }
    return true;
}

void ImprimerFicheClient(qint32 idclient, const QString& mode, const QString& kind, qint32 account) {
    Trap("AppPrint.ImprimerFicheClient", Propagate, {idclient, mode, kind, account}, [&] {
        ClsKorvanePrint job;
        if (!LayOutFicheClient(job, idclient, mode, kind, account)) return KorvaneFunctions::DoBeep();
        job.EndPrinting(0, 0);
    });
}

}  // namespace Reports
