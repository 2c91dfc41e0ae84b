#include "documents/RoundSheet.h"

#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/Platform.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace KorvaneAppPrint {

namespace {

QVariantList cells(const QStringList& texts) { return QVariantList(texts.begin(), texts.end()); }

const QString kTemplate = QStringLiteral("Printer\\planning.dat");
const QString kCrLf = QStringLiteral("\r\n");
const QString kShortDate = QStringLiteral("ddd dd/mm \"à\" hh\"h\"nn");
constexpr int kCells = 10;

QString text(const qv::RecordSet& rs, const char* field) { return ValueText(rs.Field(QString::fromLatin1(field))); }

void addEmptyCompartment(ClsKorvanePrint& job, qint32 nocase, const QString& after) {
    QStringList row(kCells);
    row[1] = QString::number(nocase) + after;
    job.AddRow(cells(row), 0);
}

QString clientCell(const KorvaneAppData::InfosClient& client) {
    QString cell = client.nomclient;
    if (!client.adresse.isEmpty()) cell += kCrLf + client.adresse;
    cell += kCrLf + client.codepostal + QLatin1Char(' ') + client.commune;
    qv::RecordSet tels =
        OpenReq(QStringLiteral("SELECT * FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"), {client.idclient});
    for (; !tels.Eof(); tels.MoveNext()) {
        cell += kCrLf + KorvaneAppData::FormatTel(text(tels, "numerotel"));
        if (const QString desc = text(tels, "desctel"); !desc.isEmpty()) cell += QStringLiteral(" (") + desc + QLatin1Char(')');
    }
    CloseRs(tels);
    if (!client.consignesliv.isEmpty()) cell += kCrLf + kCrLf + client.consignesliv;
    return cell;
}

// The waiting silos of the line's batches, or of its raw material delivered as such.
QString waitingSilo(const QString& batches, qint32 idproduit) {
    QStringList silos;
    qv::RecordSet rs;
    if (batches != QLatin1String("NULL")) {
        // The list holds identifiers read from the database as numbers.
        rs = OpenReq(QStringLiteral("SELECT DISTINCT siloattente FROM fab WHERE idfab IN (") + batches + QStringLiteral(");"));
        for (; !rs.Eof(); rs.MoveNext())
            if (const QString s = text(rs, "siloattente"); !s.isEmpty()) silos << s;
    } else {
        rs = OpenReq(QStringLiteral("SELECT siloattente FROM commande_mp_produit WHERE idproduit = ?;"), {idproduit});
        if (!rs.Eof()) silos << text(rs, "siloattente");
    }
    CloseRs(rs);
    return silos.join(QLatin1Char(','));
}

QStringList lineRow(const qv::RecordSet& line, const KorvaneAppData::InfosClient& client, const QString& limiteSacBig) {
    const qint32 idproduit = Compat::CLng(line.Field(QStringLiteral("idproduit")));
    const QString batches = KorvaneData::GetInList(
        QStringLiteral("SELECT DISTINCT idfab FROM commande_fab WHERE idproduit = ?;"), {idproduit});

    const qint32 pesee = Compat::CLng(line.Field(QStringLiteral("quantitepesee")));
    const qint32 quantite = pesee != 0 ? pesee : Compat::CLng(line.Field(QStringLiteral("quantitecommandee")));
    const qint32 sac = Compat::CLng(line.Field(QStringLiteral("quantitesac")));
    QString bagging;
    // The limit is read as a number only when a line is bagged.
    if (sac != 0)
        bagging = (sac > Compat::CLng(limiteSacBig) ? QStringLiteral(" (BB ") : QStringLiteral(" (sac ")) + QString::number(sac) +
                  QStringLiteral(" kg)");
    QString product = KorvaneAppData::GetProduitName(text(line, "nomproduit"), idproduit, true, false) + QStringLiteral(" (lot") +
                      QChar(0x00A0) + QString::number(idproduit) + QLatin1Char(')') + kCrLf + QString::number(quantite) +
                      QStringLiteral(" kg") + bagging;
    if (const QString silo = text(line, "silolivraison"); !silo.isEmpty()) product += QStringLiteral(" dans ") + silo;

    const qint32 chargement = Compat::CLng(line.Field(QStringLiteral("ordrechargement")));
    const qint32 livraison = Compat::CLng(line.Field(QStringLiteral("ordrelivraison")));
    QString route = client.itineraire;
    if (route == route.toUpper()) route = route.toLower();
    const bool stno = KorvaneAppData::IDCDCSTNO > 0 &&
                      KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM client_cdc WHERE idclient = ? AND idcdc = ?;"),
                                            {client.idclient, KorvaneAppData::IDCDCSTNO}) != 0;
    const bool doubleSample =
        KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM client_cdc WHERE idclient = ? AND idcdc IN "
                                             "(SELECT DISTINCT idcdc FROM cdc WHERE doubleechantillon = '1');"),
                              {client.idclient}) != 0;
    return {clientCell(client),
            text(line, "nocase") + kCrLf,
            product,
            waitingSilo(batches, idproduit),
            chargement > 0 ? QString::number(chargement) : QString(),
            livraison > 0 ? QString::number(livraison) : QString(),
            batches == QLatin1String("NULL") ? QString() : batches.split(QLatin1Char(',')).join(kCrLf),
            route,
            stno ? QStringLiteral("o") : QString(),
            doubleSample ? QStringLiteral("o") : QString()};
}

}  // namespace

bool LayOutPlanningLivraison(ClsKorvanePrint& job, qint32 idplanning, const QString& mode) {
    qv::RecordSet trip =
        OpenReq(QStringLiteral("SELECT * FROM planning NATURAL LEFT JOIN camion WHERE idplanning = ?;"), {idplanning});
    if (trip.Eof()) {
        CloseRs(trip);
        return false;
    }
    job.SetOutputFileName(QStringLiteral("planning_") + QString::number(idplanning));
    job.StartPrinting(QStringLiteral("PlanningLivraison"), kTemplate, mode, QString());
    job.NewPage();
    QString model;
    AjouterInfosModele(job, model);

    const QString chauffeur = text(trip, "nomchauffeur");
    const QString dateheure = text(trip, "dateheureplanning");
    job.AddVariable(QStringLiteral("NOPLANNING"), QString::number(idplanning));
    job.AddVariable(QStringLiteral("DATEHEUREPLANNING"),
                    KorvaneData::StrToFormat(dateheure, QStringLiteral("dddd dd mmmm yyyy hh\"h\"nn")));
    job.AddVariable(QStringLiteral("DATEHEUREIMPRESSION"), Compat::Format(qv::SysClock().now(), kShortDate));
    job.AddVariable(QStringLiteral("CHAUFFEUR"), chauffeur);
    job.AddVariable(QStringLiteral("CAMION"), KorvaneAppData::GetCamionName(Compat::CLng(trip.Field(QStringLiteral("idcamion")))));

    // The driver's next trip is the earliest one after this one.
    qv::RecordSet next = OpenReq(QStringLiteral("SELECT dateheureplanning FROM planning WHERE nomchauffeur = ? AND "
                                                "dateheureplanning > ? ORDER BY dateheureplanning LIMIT 1;"),
                                 {chauffeur, dateheure});
    job.AddVariable(QStringLiteral("PROCHAINELIVRAISON"),
                    next.Eof() ? QString()
                               : QStringLiteral("Prochaine livraison le ") +
                                     KorvaneData::StrToFormat(next.Field(QStringLiteral("dateheureplanning")), kShortDate));
    CloseRs(next);

    job.ParseText(kTemplate, QStringLiteral("Infos"));
    job.ParseTable(kTemplate, QStringLiteral("Liste"));
    job.StartTable();

    const QString limiteSacBig = KorvaneData::GetBaseOption(QStringLiteral("LimiteSacBig"), QString());
    qv::RecordSet lines = OpenReq(
        QStringLiteral("SELECT commande_planning.*, commande_produit.*, commande.idclient FROM commande_planning "
                       "NATURAL LEFT JOIN commande_produit NATURAL LEFT JOIN commande "
                       "WHERE commande_planning.idplanning = ? ORDER BY commande_planning.nocase;"),
        {idplanning});
    // A trip whose truck is gone has no compartment count: that is a failure.
    const qint32 nbcases = Compat::CLng(trip.Field(QStringLiteral("nbcases")));
    qint32 last = 0;
    for (; !lines.Eof(); lines.MoveNext()) {
        const KorvaneAppData::InfosClient client =
            KorvaneAppData::GetInfosIDClient(Compat::CLng(lines.Field(QStringLiteral("idclient"))));
        const qint32 nocase = Compat::CLng(lines.Field(QStringLiteral("nocase")));
        while (nocase > last + 1) addEmptyCompartment(job, ++last, QString());
        last = nocase;
        job.AddRow(cells(lineRow(lines, client, limiteSacBig)), 0);
    }
    CloseRs(lines);
    while (last < nbcases) addEmptyCompartment(job, ++last, kCrLf);
    job.EndTable(false);
    CloseRs(trip);
    return true;
}

void ImprimerPlanningLivraison(qint32 idplanning, const QString& mode) {
    Trap("AppPrint.ImprimerPlanningLivraison", Propagate, {idplanning, mode}, [&] {
        ClsKorvanePrint job;
        if (!LayOutPlanningLivraison(job, idplanning, mode)) {
            KorvaneFunctions::DoBeep();
            return;
        }
        job.EndPrinting(0, 0);
    });
}

void InstallRoundSheet() {
    qv::CommandRegistry::add(qv::targets::ImprimerPlanningLivraison,
                             [](qint32 idplanning, const QString& mode) { ImprimerPlanningLivraison(idplanning, mode); });
}

}  // namespace KorvaneAppPrint
