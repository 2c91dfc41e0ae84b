#include "documents/DeliveryNoteList.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace KorvaneAppPrint {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString noteNumber(const qv::RecordSet& note) {
    // A note whose trip has no depot has no prefix at all: a failure, as ever.
    QString prefix = Compat::CStr(note.Field(QStringLiteral("prefixedepot")));
    qv::RecordSet model = OuvrirModele(ValueText(note.Field(QStringLiteral("fichierbl"))));
    if (!model.Eof())
        if (const QString p = ValueText(model.Field(QStringLiteral("prefixebl"))); !p.isEmpty()) prefix = p;
    CloseRs(model);
    return prefix + QString::number(Compat::CLng(note.Field(QStringLiteral("idbl")))) + QLatin1Char('-') +
           QString::number(Compat::CLng(note.Field(QStringLiteral("idplanning"))));
}

QStringList noteRow(const qv::RecordSet& note) {
    const QString number = noteNumber(note);
    QStringList products, quantities;
    qv::RecordSet lines = OpenReq(
        QStringLiteral("SELECT * FROM commande_produit cp NATURAL LEFT JOIN commande "
                       "WHERE cp.idproduit IN (SELECT cpl.idproduit FROM commande_planning cpl WHERE cpl.idplanning = ?) "
                       "AND commande.idclient = ? ORDER BY idproduit;"),
        {Compat::CLng(note.Field(QStringLiteral("idplanning"))), Compat::CLng(note.Field(QStringLiteral("idclient")))});
    for (; !lines.Eof(); lines.MoveNext()) {
        const qint32 idproduit = Compat::CLng(lines.Field(QStringLiteral("idproduit")));
        products << KorvaneAppData::GetProduitName(ValueText(lines.Field(QStringLiteral("nomproduit"))), idproduit, true, true);
        const qint32 pesee = Compat::CLng(lines.Field(QStringLiteral("quantitepesee")));
        const qint32 q = pesee != 0 ? pesee : Compat::CLng(lines.Field(QStringLiteral("quantitecommandee")));
        quantities << KorvaneAppData::FormatQuantite(q) + QChar(0x00A0) + QStringLiteral("kg");
    }
    CloseRs(lines);
    return {number,
            KorvaneData::StrToFormat(note.Field(QStringLiteral("dateheurebl")), QStringLiteral("dd/mm/yyyy Hh:Nn")),
            QLatin1Char('[') + ValueText(note.Field(QStringLiteral("noclient"))) + QStringLiteral("] ") +
                ValueText(note.Field(QStringLiteral("nomclient"))) + QStringLiteral(", ") +
                ValueText(note.Field(QStringLiteral("commune"))),
            products.join(kCrLf), quantities.join(kCrLf)};
}

}  // namespace

bool LayOutListeBL(ClsKorvanePrint& job, const qv::ListPrintJob& list) {
    qv::RecordSet notes = OpenReq(list.sql, list.params);
    if (notes.Eof()) {
        CloseRs(notes);
        return false;
    }
    StartDirectList(job, QStringLiteral("ListeBL"), QStringLiteral("listebl"), list.mode, 2, list.title);
    // 285 mm on a page of 283: the last column runs 2 mm into the margin, as it always has.
    AddDirectTable(job, QStringLiteral("Bons de livraison"), 9, 11,
                   {{QStringLiteral("N°"), 35, 0, 0, false},
                    {QStringLiteral("Date"), 32, 4, 0, false},
                    {QStringLiteral("Client"), 78, 0, 0, false},
                    {QStringLiteral("Formule"), 115, 0, 0, false},
                    {QStringLiteral("Quantités"), 25, 0, 1, true}});
    job.StartTable();
    for (; !notes.Eof(); notes.MoveNext()) job.AddRow(Cells(noteRow(notes)), 0);
    job.EndTable(false);
    CloseRs(notes);
    return true;
}

void ImprimerListeBL(const qv::ListPrintJob& list) {
    Trap("AppPrint.ImprimerListeBL", Propagate, {list.mode, list.title, list.sql}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeBL(job, list)) job.EndPrinting(0, 0);
    });
}

void InstallDeliveryNoteList() {
    qv::CommandRegistry::add(qv::targets::ImprimerListeBL, [](const qv::ListPrintJob& list) { ImprimerListeBL(list); });
}

}  // namespace KorvaneAppPrint
