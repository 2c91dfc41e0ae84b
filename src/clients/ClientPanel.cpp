/*
 * Gathers what is shown of a client: a block of details, the accounts still open and the address
 * of a route page. The details start from a record the caller has already loaded and query only
 * the phones and cahiers des charges, while the accounts and the route need just the client's
 * identifier. The functions share no state, and each closes its record sets before returning. Only
 * OuvrirItineraire acts outside the program, by handing the address to the shell.
 */
#include "clients/ClientPanel.h"

#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"

namespace Clients {

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::StrToFormat;
using KorvaneData::ValueText;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {
using KorvaneFunctions::CrLf;
}

// The text is bound as a parameter with % on both sides, so it matches anywhere in the name, and
// likeCi supplies the case-insensitive comparison for the current database. An empty text becomes
// "%%", which matches every name that is not NULL.
QStringList NumerosClientsNom(const QString& text) {
    return Trap("FrmInfoClient.BtnChercher_Click", Propagate, {text}, [&] {
        QStringList out;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT noclient FROM client WHERE ") +
                                       KorvaneData::CurrentDialect().likeCi(QStringLiteral("nomclient"), QStringLiteral("?")) +
                                       QStringLiteral(" ORDER BY idclient;"),
                                   {QStringLiteral("%") + text + QStringLiteral("%")});
        for (; !rs.Eof(); rs.MoveNext()) out << ValueText(rs.Field(0));
        CloseRs(rs);
        return out;
    });
}

// Each optional part brings its own line breaks in front of it, so an empty one leaves no gap and
// the text does not end on a blank line. Directions and comment follow on the next line; each
// instruction is set apart by a blank line.
QString TexteInfosClient(const InfosClient& c) {
    return Trap("FrmInfoClient.Afficher", Propagate, {c.idclient}, [&] {
        QString t = QStringLiteral("Client n° ") + c.noclient + QStringLiteral(" (n° interne = ") + QString::number(c.idclient) +
                    QStringLiteral(")") + CrLf + c.nomclient + CrLf + c.adresse + CrLf + c.codepostal + QLatin1Char(' ') + c.commune +
                    CrLf + CrLf + QStringLiteral("Commercial : ") + c.nomcommercial;
        if (!c.itineraire.isEmpty()) t += CrLf + QStringLiteral("Itinéraire : ") + c.itineraire;
        if (!c.commentaire.isEmpty()) t += CrLf + c.commentaire;
        if (!c.consignesfab.isEmpty()) t += CrLf + CrLf + QStringLiteral("Consignes fab : ") + c.consignesfab;
        if (!c.consignesfact.isEmpty()) t += CrLf + CrLf + QStringLiteral("Consignes facturation : ") + c.consignesfact;
        if (!c.consignesliv.isEmpty()) t += CrLf + CrLf + QStringLiteral("Consignes livraison : ") + c.consignesliv;

        KorvaneData::RecordSet tel = OpenReq(QStringLiteral("SELECT numerotel, desctel FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"),
                                    {c.idclient});
        // Added once, and only if there is a phone: together with the break before the first
        // number it makes one blank line. The cahiers des charges below work the same way.
        if (!tel.Eof()) t += CrLf;
        for (; !tel.Eof(); tel.MoveNext()) {
            t += CrLf + FormatTel(ValueText(tel.Field(0)));
            const QString desc = ValueText(tel.Field(1));
            if (!desc.isEmpty()) t += QStringLiteral(" (") + desc + QLatin1Char(')');
        }
        CloseRs(tel);
        KorvaneData::RecordSet cdc = OpenReq(QStringLiteral("SELECT cdc.titrecdc FROM client_cdc INNER JOIN cdc ON cdc.idcdc = client_cdc.idcdc "
                                                   "WHERE client_cdc.idclient = ? ORDER BY client_cdc.idclientcdc;"),
                                    {c.idclient});
        if (!cdc.Eof()) t += CrLf;
        for (; !cdc.Eof(); cdc.MoveNext()) t += CrLf + ValueText(cdc.Field(0));
        CloseRs(cdc);
        return t;
    });
}

// Runs three queries through one reader and appends their rows in a fixed order: contracts,
// exchanges, then bonuses, each sorted by its own identifier.
QList<CompteOuvert> ComptesOuverts(qint32 idclient) {
    return Trap("FrmInfoClient.Afficher", Propagate, {idclient}, [&] {
        QList<CompteOuvert> out;
        // The column names vary with the kind of account, so they are passed in; quantiterestante
        // is common to the three queries and is written in the body. A null fin means the kind has
        // no end date, and CompteOuvert::fin then stays empty.
        const auto lire = [&](const QString& type, const QString& sql, const char* id, const char* produit, const char* quantite,
                              const char* debut, const char* fin) {
            KorvaneData::RecordSet rs = OpenReq(sql, {idclient});
            for (; !rs.Eof(); rs.MoveNext()) {
                CompteOuvert c;
                c.type = type;
                c.id = ValueWhole(rs.Field(QString::fromLatin1(id)));
                c.produit = ValueText(rs.Field(QString::fromLatin1(produit)));
                c.quantite = ValueWhole(rs.Field(QString::fromLatin1(quantite)));
                c.reste = ValueWhole(rs.Field(QStringLiteral("quantiterestante")));
                c.debut = StrToFormat(rs.Field(QString::fromLatin1(debut)), QStringLiteral("dd/mm/yy"));
                if (fin) c.fin = StrToFormat(rs.Field(QString::fromLatin1(fin)), QStringLiteral("dd/mm/yy"));
                out << c;
            }
            CloseRs(rs);
        };
        lire(QStringLiteral("Contrat"),
             QStringLiteral("SELECT c.idcontrat, f.nomformule, c.quantitecontrat, c.quantiterestante, c.datedebut, c.datefin "
                            "FROM contrat_client c INNER JOIN formule f ON f.idformule = c.idformule "
                            "WHERE c.idclient = ? AND c.quantiterestante > 0 ORDER BY c.idcontrat;"),
             "idcontrat", "nomformule", "quantitecontrat", "datedebut", "datefin");
        // The join on echange_compo returns one row per component: an exchange whose raw material
        // has two components gives two entries with the same id, quantity and remainder, so adding
        // up the entries would count it twice. The decouvert test keeps an exchange in the list
        // even when its remainder is 0 or below.
        lire(QStringLiteral("Echange"),
             QStringLiteral("SELECT e.idechange, m.nomechangemp, e.quantiteechange, e.quantiterestante, e.dateechange "
                            "FROM echange_client e INNER JOIN echange_compo c ON c.idmp = e.idmp "
                            "INNER JOIN echange_mp m ON m.idechangemp = c.idechangemp "
                            "WHERE e.idclient = ? AND (e.quantiterestante > 0 OR e.decouvert = '1') "
                            "ORDER BY e.idechange, c.idechangecompo;"),
             "idechange", "nomechangemp", "quantiteechange", "dateechange", nullptr);
        lire(QStringLiteral("Boni"),
             QStringLiteral("SELECT b.idboni, m.nommp, b.quantiteboni, b.quantiterestante, b.dateboni "
                            "FROM boni_client b INNER JOIN mp m ON m.idmp = b.idmp "
                            "WHERE b.idclient = ? AND b.quantiterestante > 0 ORDER BY b.idboni;"),
             "idboni", "nommp", "quantiteboni", "dateboni", nullptr);
        return out;
    });
}

std::optional<QString> AdresseItineraire(qint32 idclient) {
    return Trap("FrmInfoClient.BtnCarte_Click", Propagate, {idclient}, [&]() -> std::optional<QString> {
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT adresse, codepostal, commune FROM client WHERE idclient = ?;"), {idclient});
        if (rs.Eof()) {
            CloseRs(rs);
            return std::nullopt;
        }
        QString adresse = ValueText(rs.Field(0));
        // The CR LF pair is replaced first so that it gives one space; replacing the single
        // characters first would give two. The later calls catch a CR or LF standing alone.
        adresse.replace(CrLf, QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString destination = adresse + QStringLiteral(", ") + ValueText(rs.Field(1)) + QLatin1Char(' ') + ValueText(rs.Field(2));
        CloseRs(rs);
        const QString depart = KorvaneData::GetBaseOption(QStringLiteral("GMapsDepart"), QString());
        // Start and destination are encoded separately, after being put together, so an "&" or "#"
        // inside an address cannot cut the parameter short.
        return AdresseItineraires + QStringLiteral("?from=") + KorvaneFunctions::URLEncode(depart) + QStringLiteral("&to=") +
               KorvaneFunctions::URLEncode(destination);
    });
}

void OuvrirItineraire(qint32 idclient) {
    Trap("FrmInfoClient.BtnCarte_Click", Propagate, {idclient}, [&] {
        // When the client does not exist there is no address, and nothing is opened.
        if (const std::optional<QString> url = AdresseItineraire(idclient)) KorvaneFunctions::SysShell().open(*url);
    });
}

// Both end months count, so the period covers six calendar months: an end in July gives February.
// Qt falls back to the last valid day when the month is shorter, so 31 July gives 28 February, or
// 29 in a leap year. The time of day is kept.
QDateTime DebutStatsContrats(const QDateTime& fin) {
    return fin.addMonths(-5);
}

}  // namespace Clients
