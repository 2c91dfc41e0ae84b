/*
 * Finds clients by a part of their name, in the database or in the accounting program's file, and
 * builds the text that details one client. On the database side, ChercherClientsNom turns each row
 * into a record with RsToClient, and DetailsClient adds phones and cahiers des charges to such a
 * record. On the file side, ListeImport reads line by line and hands each line to LignesImport,
 * which keeps it if TexteCorrespond accepts its fields. The database functions run inside Trap;
 * the file ones let errors go straight to their caller.
 */
#include "clients/ClientSearch.h"

#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "data/Dialect.h"
#include "data/IncomingFile.h"
#include "data/SqlRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Clients {

QList<InfosClient> ChercherClientsNom(const QString& text) {
    return Trap("AppData.ChercherClientsNom", Propagate, {text}, [&] {
        QList<InfosClient> out;
        const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
        // The parentheses around the two statuses matter: AND binds tighter than OR, so without
        // them the name test and the exclusion of client 1 would apply to status '8' only. The
        // text is bound, not joined into the statement; an empty one becomes "%%", which any name
        // matches.
        KorvaneData::RecordSet rs = OpenReq(
            QStringLiteral("SELECT client.*, commercial.nomcommercial, commercial.blcommercial, commercial.eticommercial "
                           "FROM client INNER JOIN commercial ON client.idcommercial = commercial.idcommercial "
                           "WHERE (client.codestatut = '1' OR client.codestatut = '8') AND ") +
                d.likeCi(QStringLiteral("client.nomclient"), QStringLiteral("?")) +
                QStringLiteral(" AND client.idclient <> 1 ORDER BY client.codestatut, client.nomclient, client.idclient;"),
            {QStringLiteral("%") + text + QStringLiteral("%")});
        // RsToClient queries client_fact for each row while this set is still open.
        for (; !rs.Eof(); rs.MoveNext()) out << RsToClient(rs);
        CloseRs(rs);
        return out;
    });
}

// The name, address and representative come from the record as passed in; only the phones and the
// cahiers des charges are read afresh, by c.idclient.
QString DetailsClient(const InfosClient& c) {
    return Trap("AppData.DetailsClient", Propagate, {c.idclient}, [&] {
        const QString crlf = QStringLiteral("\r\n");
        QString t = c.nomclient + crlf + c.adresse + crlf + c.codepostal + QLatin1Char(' ') + c.commune + crlf + crlf +
                    QStringLiteral("Commercial : ") + c.nomcommercial + crlf;
        if (!c.itineraire.isEmpty()) t += QStringLiteral("Itinéraire : ") + c.itineraire + crlf;
        if (!c.commentaire.isEmpty()) t += c.commentaire + crlf;
        KorvaneData::RecordSet rs =
            OpenReq(QStringLiteral("SELECT numerotel, desctel FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"), {c.idclient});
        // Sets the phones apart, and only when there are some. Each phone brings its own line
        // break in front, so the last one leaves the text without a final break.
        if (!rs.Eof()) t += crlf;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString desc = rs.Field(1).toString();
            t += crlf + FormatTel(rs.Field(0).toString());
            if (!desc.isEmpty()) t += QStringLiteral(" (") + desc + QLatin1Char(')');
        }
        CloseRs(rs);
        // The same variable takes the second set, which is why the first is closed just before.
        rs = OpenReq(QStringLiteral("SELECT cdc.titrecdc FROM client_cdc JOIN cdc ON cdc.idcdc = client_cdc.idcdc "
                                    "WHERE client_cdc.idclient = ? ORDER BY client_cdc.idclientcdc;"),
                     {c.idclient});
        if (!rs.Eof()) t += crlf;
        for (; !rs.Eof(); rs.MoveNext()) t += crlf + rs.Field(0).toString();
        CloseRs(rs);
        return t;
    });
}

// Translates the pattern into a regular expression, character by character. For example "[!A-C]#*"
// becomes "[^A-C][0-9].*", which accepts "D7x" and refuses "B7x". Case counts, so callers that
// want to ignore it must convert both sides first, as LignesImport does.
bool TexteCorrespond(const QString& text, const QString& pattern) {
    QString rx;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        if (ch == QLatin1Char('*')) rx += QStringLiteral(".*");
        else if (ch == QLatin1Char('?')) rx += QLatin1Char('.');
        else if (ch == QLatin1Char('#')) rx += QStringLiteral("[0-9]");
        else if (ch == QLatin1Char('[')) {
            const int fin = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (fin < 0) return false;  // an unclosed set matches nothing
            QString set = pattern.mid(i + 1, fin - i - 1);
            const bool negate = set.startsWith(QLatin1Char('!'));
            if (negate) set.remove(0, 1);
            QString inner;
            // The hyphen is left bare so that a range such as "A-F" keeps its meaning; the other
            // characters are escaped and stand for themselves.
            for (QChar s : set) inner += s == QLatin1Char('-') ? QString(s) : QRegularExpression::escape(QString(s));
            rx += QStringLiteral("[") + (negate ? QStringLiteral("^") : QString()) + inner + QStringLiteral("]");
            // Jumps to the closing bracket, so the loop goes on after the set.
            i = fin;
        } else rx += QRegularExpression::escape(QString(ch));
    }
    // Anchored, the pattern must cover the whole text, hence the "*" LignesImport puts on both
    // sides of a name. The option lets "*" and "?" run over line breaks too.
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx), QRegularExpression::DotMatchesEverythingOption);
    return re.isValid() && re.match(text).hasMatch();
}

QStringList LignesImport(const QStringList& lignes, const QString& nom) {
    QStringList out;
    // The name becomes part of the pattern, so wildcards typed in it work. An empty name gives
    // "**", which keeps every line that is not empty.
    const QString motif = QStringLiteral("*") + nom.toUpper() + QStringLiteral("*");
    for (const QString& ligne : lignes) {
        if (ligne.isEmpty()) continue;
        const QStringList f = ligne.split(QLatin1Char(';'));
        // value() gives an empty text for a field the line lacks, so short lines need no check.
        // Fields count from 0.
        auto champ = [&](int i) { return f.value(i); };
        // The line "x;00123;;DUPONT ;LYON" is searched as "00123  DUPONT  LYON" and offered as
        // "00123 : DUPONT LYON".
        const QString texte = (champ(1) + QLatin1Char(' ') + champ(2) + QLatin1Char(' ') + champ(3) + QLatin1Char(' ') + champ(4)).toUpper();
        if (TexteCorrespond(texte, motif))
            out << champ(1) + QStringLiteral(" : ") + champ(3).trimmed() + QLatin1Char(' ') + champ(4).trimmed();
    }
    return out;
}

QStringList ListeImport(const QString& chemin, const QString& nom) {
    // The program's own copy of the accounting program's client file: CR LF
    // ends, its code page; a record runs to tens of kilobytes of blanks.
    KorvaneData::IncomingFormat format;
    format.file = QFileInfo(chemin).fileName();
    format.ends = KorvaneData::LineEnds::Cr;
    format.longestLine = 16 * 1024 * 1024;
    KorvaneData::IncomingFile reader(format);
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) KorvaneFunctions::Raise(53, QStringLiteral("Fichier introuvable : ") + format.file);
    QStringList out;
    reader.ForEachLine(fichier, [&](QByteArrayView line) {
        const QString texte = reader.Text(line);
        // Passing one line at a time keeps the matching rule in LignesImport and gives at most one
        // entry.
        const QStringList vues = LignesImport({texte}, nom);
        // Lines that do not match leave before the number is checked, so an unsuitable number
        // refuses the file only when its line would be offered.
        if (vues.isEmpty()) return;
        // The number chosen is the one imported: it must be one a client can have.
        reader.Field(texte.section(QLatin1Char(';'), 1, 1).trimmed(), QStringLiteral("N° client (champ 2)"), "client", "noclient");
        out << vues;
    });
    return out;
}

}  // namespace Clients
