/*
 * Builds the texts that sum up a client (instructions, contracts, exchanges, bonuses), and answers
 * short questions about clients and order lines: cahiers des charges, SMS number, client number.
 * ResumeClient puts the record's own texts first, then what GetClientInfos reads from the database
 * through addGroup. The questions about one identifier call the version that takes a list, so each
 * rule is written once. Those list versions return early on an empty list, because "IN ()" is not
 * valid SQL.
 */
#include "clients/ClientSummary.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "clients/ClientServices.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/IdList.h"
#include "data/SqlRunner.h"

namespace Clients {

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

using KorvaneFunctions::CrLf;

// A NULL amount reads as "0", and CLng makes the figure a whole number, so no decimals are shown.
QString kg(const QVariant& v) {
    return v.isNull() ? QStringLiteral("0") : QString::number(KorvaneFunctions::CLng(v));
}

// One group of the summary: a line break before the first line, then each line after its own.
template <typename Line>
void addGroup(QString& out, const QString& sql, qint32 idclient, Line line) {
    // The statement must hold exactly one "?", which receives the client's identifier.
    KorvaneData::RecordSet rs = OpenReq(sql, {idclient});
    // A group without rows adds nothing. With rows A and B the group adds break, break, A, break,
    // B: as lines do not end with a break, this leaves one blank line after the group before.
    if (!rs.Eof()) out += CrLf;
    // The callback only reads the current row; moving on is this loop's work.
    for (; !rs.Eof(); rs.MoveNext()) out += CrLf + line(rs);
    CloseRs(rs);
}

// The display form of a formula name (the name as it is); a missing formula
// row gives an empty name.
QString formulaText(const QVariant& name) {
    return name.isNull() ? QString() : name.toString();
}

}  // namespace

// The order of the calls is the order of the text: cahiers des charges, contracts, exchanges, then
// bonuses. The left joins keep a row whose name is missing, so its amounts still show, with an
// empty name.
QString GetClientInfos(qint32 idclient) {
    return Trap("AppData.GetClientInfos", Propagate, {idclient}, [&] {
        QString out;
        // The identifier is in the select list so that PostgreSQL can sort a DISTINCT on it.
        addGroup(out,
                 QStringLiteral("SELECT DISTINCT cdc.titrecdc, cdc.idcdc FROM client_cdc LEFT JOIN cdc ON client_cdc.idcdc = cdc.idcdc "
                                "WHERE client_cdc.idclient = ? ORDER BY cdc.idcdc;"),
                 idclient, [](const KorvaneData::RecordSet& rs) { return rs.Field(QStringLiteral("titrecdc")).toString(); });
        // Only contracts with something left (> 0) are listed, whereas the exchanges and bonuses
        // below use <> 0 and so show a negative balance too. A NULL balance fails both tests, so
        // its row does not appear.
        addGroup(out,
                 QStringLiteral("SELECT cc.quantitecontrat, cc.quantiterestante, cc.datedebut, cc.datefin, f.nomformule "
                                "FROM contrat_client cc LEFT JOIN formule f ON cc.idformule = f.idformule "
                                "WHERE cc.idclient = ? AND cc.quantiterestante > 0 ORDER BY cc.idcontrat;"),
                 idclient, [](const KorvaneData::RecordSet& rs) {
                     const QString format = QStringLiteral("dd mmmm yyyy");
                     return QStringLiteral("Contrat ") + formulaText(rs.Field(QStringLiteral("nomformule"))) +
                            QStringLiteral(", ") + kg(rs.Field(QStringLiteral("quantitecontrat"))) + QStringLiteral(" kg du ") +
                            KorvaneData::StrToFormat(rs.Field(QStringLiteral("datedebut")), format) + QStringLiteral(" au ") +
                            KorvaneData::StrToFormat(rs.Field(QStringLiteral("datefin")), format) + QStringLiteral(", reste ") +
                            kg(rs.Field(QStringLiteral("quantiterestante"))) + QStringLiteral(" kg");
                 });
        // The name is reached from the raw material through echange_compo. A material belonging to
        // two exchange groups therefore gives two lines for the same exchange, and the second sort
        // key keeps them in a fixed order.
        addGroup(out,
                 QStringLiteral("SELECT ec.quantiteechange, ec.quantiterestante, echange_mp.nomechangemp "
                                "FROM echange_client ec LEFT JOIN echange_compo ON ec.idmp = echange_compo.idmp "
                                "LEFT JOIN echange_mp ON echange_compo.idechangemp = echange_mp.idechangemp "
                                "WHERE ec.idclient = ? AND ec.quantiterestante <> 0 ORDER BY ec.idechange, echange_mp.idechangemp;"),
                 idclient, [](const KorvaneData::RecordSet& rs) {
                     return QStringLiteral("Echange ") + rs.Field(QStringLiteral("nomechangemp")).toString() + QStringLiteral(", ") +
                            kg(rs.Field(QStringLiteral("quantiteechange"))) + QStringLiteral(" kg, reste ") +
                            kg(rs.Field(QStringLiteral("quantiterestante"))) + QStringLiteral(" kg");
                 });
        // A bonus of 200 with a balance of -50 reads "200 kg, reste -50 kg" after the material's
        // name.
        addGroup(out,
                 QStringLiteral("SELECT bc.quantiteboni, bc.quantiterestante, mp.nommp FROM boni_client bc "
                                "LEFT JOIN mp ON bc.idmp = mp.idmp WHERE bc.idclient = ? AND bc.quantiterestante <> 0 "
                                "ORDER BY bc.idboni;"),
                 idclient, [](const KorvaneData::RecordSet& rs) {
                     return QStringLiteral("Boni ") + rs.Field(QStringLiteral("nommp")).toString() + QStringLiteral(", ") +
                            kg(rs.Field(QStringLiteral("quantiteboni"))) + QStringLiteral(" kg, reste ") +
                            kg(rs.Field(QStringLiteral("quantiterestante"))) + QStringLiteral(" kg");
                 });
        return out;
    });
}

QString GetClientCDC(qint32 idclient) {
    return Trap("AppData.GetClientCDC", Propagate, {idclient}, [&] {
        // Distinct and sorted, so the order in which the cahiers des charges were given to the
        // client, or one given twice, does not change the list.
        return KorvaneData::GetInList(
            QStringLiteral("SELECT DISTINCT idcdc FROM client_cdc WHERE idclient = ? ORDER BY idcdc;"), {idclient});
    });
}

bool HasClientCDCSTNO(qint32 idclient) {
    return Trap("AppData.HasClientCDCSTNO", Propagate, {idclient}, [&] { return ClientsCDCSTNO({idclient}).contains(idclient); });
}

bool HasProduitCDCSTNO(qint32 idproduit) {
    return Trap("AppData.HasProduitCDCSTNO", Propagate, {idproduit}, [&] { return ProduitsCDCSTNO({idproduit}).contains(idproduit); });
}

// Gives an empty text when the client has no usable mobile number, since value() finds no entry
// for it.
QString GetClientSMSNumber(qint32 idclient) {
    return Trap("AppData.GetClientSMSNumber", Propagate, {idclient}, [&] { return GetClientsSMSNumbers({idclient}).value(idclient); });
}

QSet<qint32> ClientsCDCSTNO(const QList<qint32>& idclients) {
    return Trap("AppData.ClientsCDCSTNO", Propagate, {}, [&] {
        // With IDCDCSTNO at 0 nobody is held to have it, and no statement is sent.
        if (KorvaneData::IDCDCSTNO == 0 || idclients.isEmpty()) return QSet<qint32>();
        // The identifiers are integers joined into the text by IdList; only idcdc is bound.
        return KorvaneData::IdsFromReq(QStringLiteral("SELECT DISTINCT idclient FROM client_cdc WHERE idcdc = ? AND idclient IN (") +
                                           KorvaneData::IdList(idclients) + QStringLiteral(");"),
                                       {KorvaneData::IDCDCSTNO});
    });
}

// Goes from the order line to its formulas, then to the cahiers des charges of those formulas. One
// formula that has it is enough to put the product in the set, and DISTINCT removes the repeats
// when several do.
QSet<qint32> ProduitsCDCSTNO(const QList<qint32>& idproduits) {
    return Trap("AppData.ProduitsCDCSTNO", Propagate, {}, [&] {
        if (KorvaneData::IDCDCSTNO == 0 || idproduits.isEmpty()) return QSet<qint32>();
        return KorvaneData::IdsFromReq(
                 QStringLiteral("SELECT DISTINCT cf.idproduit FROM commande_formule cf "
                                "INNER JOIN formule_compo fc ON fc.idformulecompo = cf.idformulecompo "
                                "INNER JOIN formule_cdc fcdc ON fcdc.idformule = fc.idformule "
                                "WHERE fcdc.idcdc = ? AND cf.idproduit IN (") +
                     KorvaneData::IdList(idproduits) + QStringLiteral(");"),
                 {KorvaneData::IDCDCSTNO});
    });
}

QHash<qint32, QString> GetClientsSMSNumbers(const QList<qint32>& idclients) {
    return Trap("AppData.GetClientsSMSNumbers", Propagate, {}, [&] {
        QHash<qint32, QString> numeros;
        if (idclients.isEmpty()) return numeros;
        // Sorted as they were given, where the server's own order was.
        const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
        // The same condition is used twice in the statement, so it needs two bound values, "06%"
        // and "07%".
        const QString like = d.likeCi(QStringLiteral("numerotel"), QStringLiteral("?"));
        // The parentheses around the two conditions keep the identifier filter on both. The sort
        // by idclienttel matters as well: the choice below depends on the order in which the
        // phones were entered.
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idclient, numerotel, desctel FROM client_tel WHERE idclient IN (") +
                                       KorvaneData::IdList(idclients) + QStringLiteral(") AND (") + like + QStringLiteral(" OR ") + like +
                                       QStringLiteral(") ORDER BY idclient, idclienttel;"),
                                   {QStringLiteral("06%"), QStringLiteral("07%")});
        // Holds the choice before its length is checked, so a number of another length still
        // counts as the client's choice.
        QHash<qint32, QString> choisi;
        for (; !rs.Eof(); rs.MoveNext()) {
            // With 0611111111 (no description), 0622222222 ("SMS") and 0633333333 ("sms pro"), the
            // first is taken, then replaced twice, and 0633333333 remains. Without any "sms" after
            // it, the first stays.
            const qint32 idclient = KorvaneFunctions::CLng(rs.Field(QStringLiteral("idclient")));
            const QString numero = rs.Field(QStringLiteral("numerotel")).toString();
            // The first number, then the last one after it whose description says "sms".
            if (!choisi.contains(idclient))
                choisi.insert(idclient, numero);
            else if (rs.Field(QStringLiteral("desctel")).toString().toLower().contains(QStringLiteral("sms")))
                choisi[idclient] = numero;
        }
        CloseRs(rs);
        // The 0 in front gives way to +33: "0612345678" becomes "+33612345678". A chosen number
        // that is not 10 characters long, such as one stored with blanks, leaves the client out of
        // the result; its other numbers are not tried.
        for (auto it = choisi.constBegin(); it != choisi.constEnd(); ++it)
            if (it.value().size() == 10) numeros.insert(it.key(), QStringLiteral("+33") + it.value().mid(1));
        return numeros;
    });
}

// Uses the record's texts as they were loaded, but reads the groups anew by rec.idclient.
QString ResumeClient(const InfosClient& rec) {
    QString out;
    if (!rec.commentaire.isEmpty()) out += rec.commentaire;
    const std::pair<QString, QString> consignes[] = {
        {QStringLiteral("Consignes fab : "), rec.consignesfab},
        {QStringLiteral("Consignes facturation : "), rec.consignesfact},
        {QStringLiteral("Consignes livraison : "), rec.consignesliv},
    };
    // Each instruction has a break before and after it, so two in a row are parted by a blank
    // line; empty ones leave no label behind.
    for (const auto& [label, text] : consignes)
        if (!text.isEmpty()) out += CrLf + label + text + CrLf;
    return out + GetClientInfos(rec.idclient);
}

// Picks the lines of a comment that start with "!", blanks before it being allowed.
QStringList LignesAlerte(const QString& commentaire) {
    QString text = commentaire;
    // Only CR ends a line here. Dropping LF first turns "a", CR LF, "! b" into the pieces "a" and
    // "! b", and keeps a stray LF out of the result.
    text.remove(QLatin1Char('\n'));
    QStringList lignes;
    // The trimmed copy serves the test only; the line is returned with its blanks.
    for (const QString& piece : text.split(QLatin1Char('\r')))
        if (piece.trimmed().startsWith(QLatin1Char('!'))) lignes << piece;
    return lignes;
}

// Checks the form only, digits and length; whether a client has that number is not looked up.
bool EstNoClient(const QString& text) {
    return KorvaneFunctions::IsNumeric(text) && text.size() == KorvaneData::LongueurNoClient;
}

// Takes the text either as a whole client number or as a part of a name. Unlike ChercherClientsNom
// it filters neither on status nor on the representative, so it can return numbers of clients
// which that search leaves out.
QStringList ChercherNoClients(const QString& text) {
    const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
    QStringList numeros;
    // The text is bound twice: "12" finds the client numbered exactly "12" and those whose name
    // contains 12.
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT noclient FROM client WHERE noclient = ? OR ") +
                                   d.likeCi(QStringLiteral("nomclient"), QStringLiteral("?")) +
                                   QStringLiteral(" ORDER BY idclient;"),
                               {text, QStringLiteral("%") + text + QStringLiteral("%")});
    for (; !rs.Eof(); rs.MoveNext()) numeros << rs.Field(QStringLiteral("noclient")).toString();
    CloseRs(rs);
    return numeros;
}

}  // namespace Clients

namespace Clients {

void StatusInfosClient(const Clients::InfosClient& rec) {
    KorvaneFunctions::Trap("AppFunctions.StatusInfosClient", KorvaneFunctions::Propagate, {rec.idclient}, [&] {
        // The empty number, not idclient, marks a client that was not found, as in the blank
        // record the loaders return. Otherwise the line reads like "DUPONT, LYON (1 rue Haute)
        // [00123]".
        if (!rec.noclient.isEmpty())
            Clients::ClientStatus(rec.nomclient + QStringLiteral(", ") + rec.commune + QStringLiteral(" (") + rec.adresse +
                                             QStringLiteral(") [") + rec.noclient + QStringLiteral("]"),
                                         9);
        else
            Clients::ClientStatus(QStringLiteral("Ce client n'existe pas."), 7);
    });
}

}  // namespace Clients
