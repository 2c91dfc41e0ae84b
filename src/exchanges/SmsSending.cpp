/*
 * Sends SMS through the web service and keeps the sms and planning_sms tables in step with its
 * answers. EnvoyerSMS first commits a pending row, then makes the request, and marks, deletes or
 * leaves that row according to the outcome. SuiviSMS, run through the command registry, later asks
 * for reports on the rows in state "2" and overwrites that state with the reported one. The other
 * functions prepare recipients and announcement texts, or read the log back. Lookups between
 * sms.dest and client_tel convert between the "+33" and national forms.
 */
#include "exchanges/SmsSending.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/HttpGet.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "clients/ClientRecord.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/Identifiers.h"
#include "data/IncomingFile.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/ManufacturingData.h"
#include "shell/CommandRegistry.h"
#include "shell/MainState.h"

namespace Exchanges {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::GetBaseOption;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneData::RecordSet;

namespace {

const QString kAgent = QStringLiteral("Korvane");
constexpr int kJournalMax = 200;
// Bounds the IN list that ListeSMS builds from the numbers of the clients found by name.
constexpr int kNumerosMax = 100;

QString sender() { return GetBaseOption(QStringLiteral("SMSExpediteur"), QString()); }

// "(numerotel LIKE '06%' OR numerotel LIKE '07%')" on every engine; its two
// patterns are bound after the caller's values.
QString mobileCondition(const QString& column) {
    const QString like = KorvaneData::CurrentDialect().likeCi(column, QStringLiteral("?"));
    // The brackets keep the OR together when the caller joins this condition with AND; without
    // them, the idclient filter would apply to the first pattern only.
    return QStringLiteral("(") + like + QStringLiteral(" OR ") + like + QStringLiteral(")");
}
const QVariantList kMobilePrefixes{QStringLiteral("06%"), QStringLiteral("07%")};

// The search text taken literally inside a LIKE pattern ("\" escapes).
QString likeLiteral(QString text) {
    // The backslash goes first: done last, it would double the ones just added before % and _.
    // "50%" becomes "50\%".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return text;
}

// Three values give "?, ?, ?". Zero gives an empty text, and "IN ()" is not valid SQL everywhere,
// so callers test for an empty list first.
QString placeholders(qsizetype n) {
    QStringList q;
    for (qsizetype i = 0; i < n; ++i) q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

// "1t5 de ", "250kg de " or nothing for a quantity of 1 kg or less.
QString announcedQuantity(qint32 q) {
    // 1500 becomes 1.5, whose decimal separator is replaced by "t" to give "1t5 de "; 2000 has no
    // separator and gives "2t de ". 500 itself is still written in kilograms.
    if (q > 500) {
        const QString t = KorvaneFunctions::CStr(KorvaneFunctions::CSng(double(q) / 1000.0));
        const QString sep = KorvaneFunctions::DecimalSeparator;
        if (t.contains(sep)) return QString(t).replace(sep, QStringLiteral("t")) + QStringLiteral(" de ");
        return t + QStringLiteral("t de ");
    }
    if (q >= 2) return QString::number(q) + QStringLiteral("kg de ");
    return {};
}

// What the sending writes in suivi; the follow-up then writes the service's
// reports over kAttenteRapport.
const QString kNonConfirme = QStringLiteral("0");     // no answer stored: no serial, not followed up
const QString kEnvoye = QStringLiteral("1");          // accepted without a serial
const QString kAttenteRapport = QStringLiteral("2");  // accepted, its serial followed up

// The sms row and the announcement's planning_sms rows, not yet confirmed,
// in one transaction; the new idsms.
qint32 recordPending(const EnvoiSMS& envoi) {
    KorvaneData::Transaction t;
    RecordSet rs = KorvaneData::InsertReq(QStringLiteral("sms"));
    rs.SetField(QStringLiteral("dest"), envoi.dest);
    rs.SetField(QStringLiteral("msg"), envoi.message);
    rs.SetField(QStringLiteral("dateenvoi"), KorvaneData::DateToStr(KorvaneFunctions::SysClock().now(), 12));
    // Serial 0 with state "0" keeps the row out of SuiviSMS, which asks only for state "2" with a
    // serial other than 0.
    rs.SetField(QStringLiteral("serial"), 0);
    rs.SetField(QStringLiteral("suivi"), kNonConfirme);
    rs.Update();
    // Read before the planning_sms rows are inserted, since those inserts could change what the
    // last insert id refers to.
    const qint32 idsms = KorvaneData::GetLastInsertID();
    CloseRs(rs);
    // An SMS that announces no order line has an empty idproduits and gets its sms row alone.
    for (qint32 idproduit : envoi.idproduits) {
        RecordSet p = KorvaneData::InsertReq(QStringLiteral("planning_sms"));
        p.SetField(QStringLiteral("idsms"), idsms);
        p.SetField(QStringLiteral("idplanning"), envoi.idplanning);
        p.SetField(QStringLiteral("idproduit"), idproduit);
        p.SetField(QStringLiteral("suivi"), kNonConfirme);
        p.Update();
        CloseRs(p);
    }
    t.Commit();
    return idsms;
}

// An SMS the service did not take leaves no trace: its rows go as they came, together.
void forgetPending(qint32 idsms) {
    KorvaneData::Transaction t;
    Execute(QStringLiteral("DELETE FROM planning_sms WHERE idsms = ?"), {idsms});
    Execute(QStringLiteral("DELETE FROM sms WHERE idsms = ?"), {idsms});
    t.Commit();
}

// Both tables keep the same state: both change or neither.
void writeState(qint32 idsms, const QString& suivi, std::optional<qint64> serial = std::nullopt) {
    KorvaneData::Transaction t;
    // The serial is written only when one is passed. SuiviSMS passes none, so a report changes the
    // state and leaves the stored serial as it was.
    if (serial) Execute(QStringLiteral("UPDATE sms SET serial = ?, suivi = ? WHERE idsms = ?"), {*serial, suivi, idsms});
    else Execute(QStringLiteral("UPDATE sms SET suivi = ? WHERE idsms = ?"), {suivi, idsms});
    Execute(QStringLiteral("UPDATE planning_sms SET suivi = ? WHERE idsms = ?"), {suivi, idsms});
    t.Commit();
}

}  // namespace

QString SmsEnvoiURL(const QString& expediteur, const QString& dest, const QString& message) {
    using KorvaneFunctions::URLEncode;
    // All three values are encoded because a bare "+" in a query string is commonly read as a
    // space, which would spoil "+33612345678", and a "&" in the message would end the msg
    // parameter early.
    return KorvaneData::GetWSURL(QStringLiteral("sms/envoi.php")) + QStringLiteral("?exp=") + URLEncode(expediteur) +
           QStringLiteral("&dest=") + URLEncode(dest) + QStringLiteral("&msg=") + URLEncode(message);
}

QString SmsSuiviURL(const QString& expediteur, const QList<qint64>& serials) {
    QStringList s;
    // The serials are digits joined by commas, so they go into the address without URLEncode: 12
    // and 15 give "serials=12,15".
    for (qint64 v : serials) s << QString::number(v);
    return KorvaneData::GetWSURL(QStringLiteral("sms/suivi.php")) + QStringLiteral("?exp=") +
           KorvaneFunctions::URLEncode(expediteur) + QStringLiteral("&serials=") + s.join(QLatin1Char(','));
}

qint32 EnvoyerSMS(const EnvoiSMS& envoi) {
    // The sender stays out of the log line: the service knows the site by it.
    return Trap("AppData.EnvoyerSMS", Propagate, {envoi.dest, envoi.idplanning}, [&]() -> qint32 {
        // Tested before recordPending, so a text that is too long leaves no row and makes no
        // request. The limit counts UTF-16 units, as QString::size does: 1024 passes, 1025 is
        // refused.
        if (envoi.message.size() > SmsLongueurMax) {
            KorvaneFunctions::MsgBox(QStringLiteral("Le texte du SMS ne peut pas dépasser %1 caractères (%2 actuellement).")
                           .arg(SmsLongueurMax)
                           .arg(envoi.message.size()),
                       KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Envoi de SMS"));
            return 0;
        }
        // Logged before the service has it: a crash once it has leaves a
        // pending row, never an SMS sent without a trace.
        const qint32 idsms = recordPending(envoi);
        // The service's answer is recorded as an action of its own: what was
        // recorded before the request is meant to stay, whatever follows.
        const KorvaneFunctions::OwnAction answer;
        // Passed to HTTPGet along with the request and read afterwards to tell a request that got
        // no answer from one that was refused or never left.
        KorvaneFunctions::HttpOutcome outcome = KorvaneFunctions::HttpOutcome::Unsent;
        const QString body =
            KorvaneFunctions::HTTPGet(SmsEnvoiURL(envoi.expediteur, envoi.dest, envoi.message), kAgent, false, outcome);
        const std::optional<qint64> serial = LireReponseEnvoi(body);
        if (!serial) {
            // Refused, or never reached: nothing was sent. A request left
            // without an answer may have been taken: its row stays pending.
            if (outcome != KorvaneFunctions::HttpOutcome::Unanswered) forgetPending(idsms);
            KorvaneFunctions::MsgBox(QStringLiteral("Erreur lors de l'envoi du SMS :\r\n\r\n") + body);
            // 0 tells the caller that the sending is not confirmed, not that no row exists: after
            // Unanswered, the pending row is still in both tables.
            return 0;
        }
        // Serial 0 cannot be asked about later, so the row ends in state "1". Any other serial,
        // say 123, is stored with state "2", which is what SuiviSMS looks for.
        writeState(idsms, *serial == 0 ? kEnvoye : kAttenteRapport, *serial);
        return idsms;
    });
}

Destinataires NumerosPortables(qint32 idclient) {
    return Trap("AppData.NumerosPortables", Propagate, {idclient}, [&] {
        Destinataires d;
        // The values are bound in the order of the question marks: idclient first, then the two
        // prefixes of mobileCondition.
        RecordSet rs = OpenReq(QStringLiteral("SELECT numerotel, desctel FROM client_tel WHERE idclient = ? AND ") +
                                   mobileCondition(QStringLiteral("numerotel")) + QStringLiteral(" ORDER BY idclienttel"),
                               QVariantList{idclient} + kMobilePrefixes);
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString desc = ValueText(rs.Field(QStringLiteral("desctel")));
            // NumeroInternational drops the first character unseen; the 06/07 condition of the
            // query ensures that it is the leading 0.
            QString entree = NumeroInternational(ValueText(rs.Field(QStringLiteral("numerotel"))));
            if (!desc.isEmpty()) entree += QStringLiteral(" (") + desc + QStringLiteral(")");
            // The number meant for text messages says so in its description, in capitals.
            if (desc.contains(QLatin1String("SMS"))) d.selection = int(d.entrees.size());
            // Appended after the selection is set, so that the size read above is this entry's own
            // index. When several descriptions contain "SMS", the last one is selected.
            d.entrees << entree;
        }
        CloseRs(rs);
        // A client's only mobile number is selected whatever its description says.
        if (d.entrees.size() == 1) d.selection = 0;
        return d;
    });
}

QStringList DestinatairesCommerciaux() {
    return Trap("AppData.DestinatairesCommerciaux", Propagate, {}, [&] {
        QStringList entrees;
        RecordSet rs = OpenReq(
            QStringLiteral("SELECT nomcommercial, telcommercial FROM commercial WHERE telcommercial <> ? ORDER BY idcommercial"),
            {QString()});
        for (; !rs.Eof(); rs.MoveNext()) {
            // Blanks are taken out before the length is tested: "06 12 34 56 78" has 14 characters
            // and becomes the 10 that are expected.
            const QString tel = ValueText(rs.Field(1)).remove(QLatin1Char(' '));
            // NumeroEntreeCommercial finds the number by its position from the end of the entry,
            // so only numbers of exactly ten characters starting with 0 may be listed.
            if (tel.size() == 10 && tel.startsWith(QLatin1Char('0')))
                entrees << ValueText(rs.Field(0)) + QStringLiteral(" (") + tel + QStringLiteral(")");
        }
        CloseRs(rs);
        return entrees;
    });
}

// Undoes the entry built by NumerosPortables: "+33612345678 (SMS)" gives "+33612345678". An entry
// without a description has no " (" and comes back whole.
QString NumeroEntree(const QString& entree) {
    const qsizetype p = entree.indexOf(QLatin1String(" ("));
    return p < 0 ? entree : entree.left(p);
}

// Works on the entries of DestinatairesCommerciaux, which end in a ten-digit number and a bracket:
// "Nom (0612345678)" gives "+33612345678". Counting from the end means that a bracket within the
// name does not matter. A change to the entry's ending must be made here too.
QString NumeroEntreeCommercial(const QString& entree) {
    return QStringLiteral("+33") + KorvaneFunctions::MidRev(entree, 2, 9);
}

QList<LigneAnnonce> LignesPlanningClient(qint32 idclient, qint32 idplanning) {
    return Trap("AppData.LignesPlanningClient", Propagate, {idclient, idplanning}, [&] {
        QList<LigneAnnonce> lignes;
        // A planning entry can hold lines of several clients, hence the filter on idclient as
        // well. The IN subquery returns an order line once even if commande_planning lists it more
        // than once for this idplanning.
        RecordSet rs = OpenReq(
            QStringLiteral("SELECT cp.idproduit, cp.nomproduit, cp.quantitecommandee FROM commande_produit cp "
                           "LEFT JOIN commande c ON cp.idcommande = c.idcommande WHERE cp.idproduit IN "
                           "(SELECT idproduit FROM commande_planning WHERE idplanning = ?) AND c.idclient = ? "
                           "ORDER BY cp.idproduit"),
            {idplanning, idclient});
        for (; !rs.Eof(); rs.MoveNext())
            lignes.append({ValueWhole(rs.Field(0)), ValueText(rs.Field(1)) + QStringLiteral(" (") +
                                                        Manufacturing::FormatQuantite(ValueWhole(rs.Field(2))) + QStringLiteral(" kg)")});
        CloseRs(rs);
        return lignes;
    });
}

// Gives the words for a delivery date relative to today, or an empty text for a past one. With
// today at 20250310, 20250312 gives "après-demain", 20250315 gives "le 15/3" and 20260102 gives
// "le 2/1/26". The near days are tested before the year, so on 31 December the next day is still
// "demain".
QString DateSMS(const QString& dateHeure) {
    return Trap("AppData.DateSMS", Propagate, {dateHeure}, [&] {
        // The first eight characters hold the date with the year in front, so comparing them as
        // text orders them as dates; the time of day plays no part.
        const QString d = dateHeure.left(8);
        // Read once, so that every comparison uses the same day even if midnight passes during the
        // call.
        const QDate today = KorvaneFunctions::SysClock().today();
        auto day = [&](int n) { return KorvaneData::DateToStr(QDateTime(today.addDays(n), QTime()), 8); };
        QString mots;
        if (d < day(0)) mots = QString();
        else if (d == day(0)) mots = QStringLiteral("aujourd'hui");
        else if (d == day(1)) mots = QStringLiteral("demain");
        else if (d == day(2)) mots = QStringLiteral("après-demain");
        else if (d.left(4) == day(0).left(4)) mots = QStringLiteral("le ") + KorvaneData::StrToFormat(dateHeure, QStringLiteral("d/m"));
        else mots = QStringLiteral("le ") + KorvaneData::StrToFormat(dateHeure, QStringLiteral("d/m/yy"));
        return mots.trimmed();
    });
}

QString AnnonceLivraison(const QList<qint32>& idproduits, const QDateTime& prevue) {
    return Trap("AppData.AnnonceLivraison", Propagate, {qint32(idproduits.size())}, [&] {
        // Returns before the query is built, as an empty list would leave "IN ()" in it.
        if (idproduits.isEmpty()) return QString();
        QVariantList ids;
        for (qint32 id : idproduits) ids << id;
        // The products come in idproduit order, whatever order the caller's list has, and an id
        // with no row is simply left out of the text.
        RecordSet rs = OpenReq(QStringLiteral("SELECT nomproduit, quantitecommandee, silolivraison FROM commande_produit "
                                              "WHERE idproduit IN (") +
                                   placeholders(ids.size()) + QStringLiteral(") ORDER BY idproduit"),
                               ids);
        // When none of the ids exists, the result is an empty text rather than the model with a
        // blank in place of its products.
        if (rs.Eof()) {
            CloseRs(rs);
            return QString();
        }
        QString produits;
        for (; !rs.Eof(); rs.MoveNext()) {
            if (!produits.isEmpty()) produits += QStringLiteral(", ");
            // The quantity brings its own " de ", so a line of 1500 kg for silo S2 reads "1t5 de
            // Orge (S2)", and one of 1 kg or less is the name alone.
            produits += announcedQuantity(ValueWhole(rs.Field(1)));
            produits += ValueText(rs.Field(0));
            const QString silo = ValueText(rs.Field(2));
            if (!silo.isEmpty()) produits += QStringLiteral(" (") + silo + QStringLiteral(")");
        }
        CloseRs(rs);
        // Without an SMSModele setting the text is empty and the replacements find nothing, so the
        // announcement is empty too.
        QString texte = GetBaseOption(QStringLiteral("SMSModele"), QString());
        texte.replace(QLatin1String("%produits%"), produits);
        // For a past date DateSMS gives an empty text, so %date% disappears from the announcement.
        texte.replace(QLatin1String("%date%"), DateSMS(KorvaneData::DateToStr(prevue, 12)));
        return texte;
    });
}

// Asks the service about the accepted sendings still waiting for a report and stores what it says.
// Each early return leaves the rows in state "2", so a later run takes them up again.
void SuiviSMS() {
    Trap("AppData.SuiviSMS", Propagate, {}, [&] {
        if (KorvaneMain::TimerMaxTick != 0) return;
        const QString exp = sender();
        if (exp.isEmpty()) return;
        // The "2" bound here must stay equal to kAttenteRapport, the state EnvoyerSMS writes;
        // otherwise accepted sendings would not be found.
        RecordSet rs = OpenReq(QStringLiteral("SELECT serial FROM sms WHERE suivi = ? AND serial <> 0 ORDER BY idsms"),
                               {QStringLiteral("2")});
        QList<qint64> serials;
        for (; !rs.Eof(); rs.MoveNext()) serials << rs.Field(0).toLongLong();
        CloseRs(rs);
        if (serials.isEmpty()) return;
        const QByteArray body = KorvaneFunctions::HTTPGetBytes(SmsSuiviURL(exp, serials), kAgent, false);
        if (body.isEmpty()) return;
        // Read by the timer with no one in front: a reply refused is one line
        // in the log, nothing of it written, and the next tick asks again.
        QList<StatutSMS> statuts;
        // The whole reply is read before the transaction opens, so a refusal on its last line
        // still leaves the tables untouched.
        try {
            statuts = LireReponseSuivi(body);
        } catch (const KorvaneData::FileRefused& e) {
            KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, e.description(), true, true);
            return;
        }
        // One reply's statuses are stored together, in one commit.
        KorvaneData::RetryOnConflict([&](int) {
            // This block can run again after a conflict. It only reads statuts, so a new attempt
            // writes the same states.
            KorvaneData::Transaction t;
            for (const StatutSMS& s : statuts) {
                // A serial that matches no sms row gives the default 0 and its report is skipped,
                // without stopping the others.
                const qint32 idsms = ValueWhole(KorvaneData::GetField(QStringLiteral("sms"), QStringLiteral("idsms"),
                                                                      QStringLiteral("serial"), s.serial, 0));
                // Once another state replaces "2", the SMS is no longer asked about; a report that
                // is itself "2" keeps it in the follow-up.
                if (idsms > 0) writeState(idsms, QString(s.suivi));
            }
            t.Commit();
        });
    });
}

// Finds the client behind a stored recipient as "name, town", or an empty text when dest is not in
// the "+33" form or no client_tel row has that number. If several rows share the number, the one
// with the lowest idclienttel wins.
QString GetNom(const QString& dest) {
    return Trap("AppData.GetNom", Propagate, {dest}, [&] {
        if (dest.size() != 12 || !dest.startsWith(QLatin1String("+33"))) return QString();
        RecordSet rs = OpenReq(QStringLiteral("SELECT client.nomclient, client.commune FROM client_tel LEFT JOIN client "
                                              "ON client_tel.idclient = client.idclient WHERE client_tel.numerotel = ? "
                                              "ORDER BY client_tel.idclienttel"),
                               {NumeroNational(dest)});
        QString nom;
        if (!rs.Eof()) nom = ValueText(rs.Field(0)) + QStringLiteral(", ") + ValueText(rs.Field(1));
        CloseRs(rs);
        return nom;
    });
}

// Returns the newest log rows, filtered by message text or client name when a search is given.
// nullopt means the search matched too many numbers and the user has been told; an empty list
// means that nothing was found.
std::optional<QList<LigneJournal>> ListeSMS(const QString& recherche) {
    return Trap("AppData.ListeSMS", Propagate, {recherche}, [&]() -> std::optional<QList<LigneJournal>> {
        const QString limit = QStringLiteral(" ORDER BY idsms DESC LIMIT %1").arg(kJournalMax);
        RecordSet rs;
        if (recherche.trimmed().isEmpty()) {
            rs = OpenReq(QStringLiteral("SELECT * FROM sms") + limit);
        } else {
            const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
            // The search is matched anywhere in the text, with its own wildcards made literal:
            // "50%" gives "%50\%%".
            const QString motif = QStringLiteral("%") + likeLiteral(recherche) + QStringLiteral("%");
            // DISTINCT makes a number shared by several clients count once towards kNumerosMax.
            RecordSet tel = OpenReq(QStringLiteral("SELECT DISTINCT ct.numerotel FROM client c INNER JOIN client_tel ct ON "
                                                   "c.idclient = ct.idclient WHERE ") +
                                        d.likeCi(QStringLiteral("c.nomclient"), QStringLiteral("?")) +
                                        QStringLiteral(" AND ") + mobileCondition(QStringLiteral("ct.numerotel")),
                                    QVariantList{motif} + kMobilePrefixes);
            // 100 numbers are still accepted and 101 are refused, before the IN list is built.
            if (tel.RecordCount() > kNumerosMax) {
                CloseRs(tel);
                KorvaneFunctions::MsgBox(QStringLiteral("Trop de résultats trouvés parmi les noms de clients."));
                return std::nullopt;
            }
            QVariantList numeros;
            for (; !tel.Eof(); tel.MoveNext()) {
                const QString n = ValueText(tel.Field(0));
                // sms.dest is compared in the "+33" form, so the national numbers are converted
                // first; numbers of another shape are left out of the search.
                if (n.size() == 10 && n.startsWith(QLatin1Char('0'))) numeros << NumeroInternational(n);
            }
            CloseRs(tel);
            QString sql = QStringLiteral("SELECT * FROM sms WHERE ") + d.likeCi(QStringLiteral("msg"), QStringLiteral("?"));
            // Added only when there are numbers, as "IN ()" would break the query; the search then
            // rests on the message text alone.
            if (!numeros.isEmpty()) sql += QStringLiteral(" OR dest IN (") + placeholders(numeros.size()) + QStringLiteral(")");
            // The pattern is bound before the numbers, as its question mark comes first in the
            // statement.
            rs = OpenReq(sql + limit, QVariantList{motif} + numeros);
        }
        QList<LigneJournal> lignes;
        for (; !rs.Eof(); rs.MoveNext()) {
            LigneJournal l;
            l.idsms = ValueWhole(rs.Field(QStringLiteral("idsms")));
            l.suivi = ValueText(rs.Field(QStringLiteral("suivi")));
            const QString dest = ValueText(rs.Field(QStringLiteral("dest")));
            // GetNom runs a query for each row whose dest has the "+33" form; the LIMIT of 200
            // rows bounds that cost.
            l.nom = GetNom(dest);
            // A dest outside the 12-character "+33" form is shown as stored, since only that form
            // has a national one to format.
            l.numero = dest.size() == 12 && dest.startsWith(QLatin1String("+33")) ? Clients::FormatTel(NumeroNational(dest)) : dest;
            l.texte = ValueText(rs.Field(QStringLiteral("msg")));
            l.date = KorvaneData::StrToFormat(rs.Field(QStringLiteral("dateenvoi")), QStringLiteral("dd/mm/yyyy Hh:Nn"));
            lignes << l;
        }
        CloseRs(rs);
        return lignes;
    });
}

void InstallSmsCommands() {
    // Ties the SuiviSMS target to the function above, so this must run before the registry is
    // asked for that command.
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::SuiviSMS, [] { SuiviSMS(); });
}

}  // namespace Exchanges
