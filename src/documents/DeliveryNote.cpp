// The frame of the delivery note: records, print job, copies and each copy's header.
#include "documents/DeliveryNote.h"
#include "base/Status.h"

#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "manufacturing/OrderLineComposition.h"
#include "print/ClsKorvanePrint.h"
#include "base/Services.h"

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Documents {

namespace {

QString noteText(const KorvaneData::RecordSet& rs, const char* field) { return ValueText(rs.Field(QString::fromLatin1(field))); }

// Raw materials listed under each line: the site asks it for every note, or
// one of the client's terms sheets does.
bool rawMaterialDetail(qint32 idclient) {
    // Either source is enough: the site option alone, or a single terms sheet of the client with
    // blligne at "1". A client without terms sheets leaves the site option to decide.
    bool detail = KorvaneData::GetBaseOption(QStringLiteral("BonLivraisonLigne"), QStringLiteral("0")) == QLatin1String("1");
    KorvaneData::RecordSet rs = OpenReq(
        QStringLiteral("SELECT cdc.blligne FROM client_cdc NATURAL JOIN cdc WHERE client_cdc.idclient = ?;"), {idclient});
    for (; !rs.Eof(); rs.MoveNext())
        if (noteText(rs, "blligne") == QLatin1String("1")) detail = true;
    CloseRs(rs);
    return detail;
}

// Sets the variables for one copy. It runs again for each page because EXEMPLAIRE depends on the
// copy kind, and it must come before the template section "Infos" is parsed.
void defineHeader(ClsKorvanePrint& job, const KorvaneData::RecordSet& model, const KorvaneData::RecordSet& trip, const NoteBL& note,
                  const Clients::InfosClient& client, qint32 kind) {
    // The model's own prefix wins; the depot's prefix from the trip is used when the model has
    // none.
    const QString prefix = noteText(model, "prefixebl");
    job.AddVariable(QStringLiteral("PREFIX"), prefix.isEmpty() ? noteText(trip, "prefixedepot") : prefix);
    for (int i = 1; i <= 4; ++i)
        job.AddVariable(QStringLiteral("ADDRESS%1").arg(i), ValueText(model.Field(QStringLiteral("adresse%1").arg(i))));
    AjouterImageModele(job, noteText(model, "imagebl"));

    job.AddVariable(QStringLiteral("NOBL"), QString::number(note.idbl));
    job.AddVariable(QStringLiteral("NOPLANNING"), QString::number(note.idplanning));
    job.AddVariable(QStringLiteral("DATEBL"), KorvaneData::StrToFormat(note.dateheurebl, QStringLiteral("dd mmmm yyyy")));
    job.AddVariable(QStringLiteral("CHAUFFEUR"), noteText(trip, "nomchauffeur"));
    job.AddVariable(QStringLiteral("CAMION"), noteText(trip, "nomcamion"));
    job.AddVariable(QStringLiteral("EXEMPLAIRE"), LibelleExemplaire(kind));
    // The expiry date is worked out from the note's date and not from the day of printing, so a
    // reprint of the same note uses the same starting date.
    job.AddVariable(QStringLiteral("DATEPEREMPTION"),
                    KorvaneFunctions::Format(Manufacturing::GetDatePeremption(KorvaneData::StrToDate(note.dateheurebl)),
                                   QStringLiteral("d mmmm yyyy")));
    job.AddVariable(QStringLiteral("NOCLIENT"), client.noclient);
    job.AddVariable(QStringLiteral("NOM"), client.nomclient);
    job.AddVariable(QStringLiteral("ADRESSE"), client.adresse);
    job.AddVariable(QStringLiteral("CODEPOSTAL"), client.codepostal);
    // COMMUNE and VILLE both receive the commune, so a template can use either name.
    job.AddVariable(QStringLiteral("COMMUNE"), client.commune);
    job.AddVariable(QStringLiteral("VILLE"), client.commune);
}

// Positions, font and text come from the template's "Client" section. The frame (LineCoord) and
// the text box (TextCoord) are separate entries, so moving one in the template does not move the
// other.
void addAddressBlock(ClsKorvanePrint& job, const QString& templatePath) {
    const auto ini = [&](const char* key) {
        return GetINIValue(templatePath, QStringLiteral("Client"), QString::fromLatin1(key), QString());
    };
    const PrintCoords frame = job.GetCoord(ini("LineCoord"));
    job.AddRect(frame.x, frame.y, frame.width, frame.height, 1, 1);
    const PrintCoords box = job.GetCoord(ini("TextCoord"));
    job.AddText(ini("Str"), job.GetFont(ini("Font")), box.x, box.y, box.width, box.height, 0, true, 0);
}

}  // namespace

QString LibelleExemplaire(qint32 kind) {
    switch (kind) {
    case ExFabricant: return QStringLiteral("EXEMPLAIRE FABRICANT");
    case ExNegoce: return QStringLiteral("EXEMPLAIRE NÉGOCE");
    // ExClient and ExClientProduit both end here: a copy for a single order line has the same
    // caption as the full client copy.
    default: return QStringLiteral("EXEMPLAIRE CLIENT");
    }
}

// Looks up the note, its trip, its client and the model in that order, each step needing a value
// from an earlier one or from the arguments. StartPrinting comes after the last of these checks,
// which is why a false result leaves the job unstarted.
bool LayOutBonLivraison(ClsKorvanePrint& job, qint32 idbl, const QString& nommodele, const QString& mode, qint32 masque,
                        const std::optional<QList<qint32>>& lignes, qint16 copies, const QString& docKey) {
    KorvaneData::RecordSet bl = OpenReq(QStringLiteral("SELECT * FROM bl WHERE idbl = ?;"), {idbl});
    if (bl.Eof()) {
        KorvaneFunctions::DoBeep();
        return false;
    }
    // The values are copied into the struct so that the record set can be closed before the layout
    // begins.
    NoteBL note{KorvaneFunctions::CLng(bl.Field(QStringLiteral("idbl"))), KorvaneFunctions::CLng(bl.Field(QStringLiteral("idplanning"))),
                KorvaneFunctions::CLng(bl.Field(QStringLiteral("idclient"))), bl.Field(QStringLiteral("dateheurebl"))};
    CloseRs(bl);

    // The depot is joined with LEFT JOIN, so a trip without one is still found. The truck is
    // joined with NATURAL JOIN, so a trip with no matching truck gives no row and ends in the
    // refusal below.
    KorvaneData::RecordSet trip = OpenReq(QStringLiteral("SELECT p.nomchauffeur, c.nomcamion, d.prefixedepot FROM planning p "
                                                "NATURAL JOIN camion c LEFT JOIN depot d ON p.iddepot = d.iddepot "
                                                "WHERE idplanning = ?;"),
                                 {note.idplanning});
    if (trip.Eof()) {
        KorvaneFunctions::DoBeep();
        return false;
    }
    const Clients::InfosClient client = Clients::GetInfosIDClient(note.idclient);
    // An idclient of 0 is how a client that was not found shows in the returned struct.
    if (client.idclient == 0) {
        KorvaneFunctions::DoBeep();
        KorvaneFunctions::StatusText(QStringLiteral("Le client spécifié n'existe pas."), 7, 5000);
        return false;
    }
    // The answer depends on the client and the site, not on the copy, so it is read once for all
    // pages.
    const bool detail = rawMaterialDetail(client.idclient);

    KorvaneData::RecordSet model = OuvrirModele(nommodele);
    if (model.Eof()) {
        KorvaneFunctions::DoBeep();
        return false;
    }
    const QString templatePath = QStringLiteral("Printer\\") + noteText(model, "fichierbl");
    job.SetOutputFileName(QStringLiteral("BL_") + QString::number(idbl));
    job.StartPrinting(docKey, templatePath, mode, QString());
    job.Copies(copies);

    const QList<qint32> produits = lignes.value_or(QList<qint32>());
    const int last = (masque & ExClientProduit) && lignes ? int(produits.size()) + 2 : 2;
    for (int i = 0; i <= last; ++i) {
        const qint32 kind = i == 0 ? ExFabricant : i == 1 ? ExNegoce : i == 2 ? ExClient : ExClientProduit;
        if (!(masque & kind)) continue;
        // The offset of 3 undoes the fixed kinds, so i = 3 reads element 0. The other kinds pass
        // 0, which LignesBL does not use for them.
        const qint32 idproduit = kind == ExClientProduit ? produits.at(i - 3) : 0;
        job.NewPage();
        defineHeader(job, model, trip, note, client, kind);
        job.ParseText(templatePath, QStringLiteral("Infos"));
        addAddressBlock(job, templatePath);
        // The table must be finished first: its lower edge is the position from which the closing
        // text is placed.
        const qint32 position = AjouterLignesBL(job, templatePath, note, kind, idproduit, detail);
        AjouterTexteFinBL(job, templatePath, model, note, client, kind, position);
    }
    // The model and the trip stay open until here because the header and the closing text read
    // their fields again for each copy.
    CloseRs(model);
    CloseRs(trip);
    return true;
}

void IntImprimerBonLivraison(qint32 idbl, const QString& nommodele, const QString& mode, qint32 masque,
                             const std::optional<QList<qint32>>& lignes, qint16 copies, const QString& docKey) {
    Trap("AppPrint.IntImprimerBonLivraison", Propagate, {idbl, nommodele, mode, copies, masque}, [&] {
        ClsKorvanePrint job;
        // EndPrinting is reached just when the layout succeeded; after a false result there is no
        // started job to end.
        if (LayOutBonLivraison(job, idbl, nommodele, mode, masque, lignes, copies, docKey)) job.EndPrinting(0, 0);
    });
}

}  // namespace Documents
