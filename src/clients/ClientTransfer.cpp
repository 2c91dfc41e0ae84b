/*
 * Moves client numbers in the database and writes the client list to a file. A merge works by
 * idclient: both numbers are resolved to identifiers, the rows are locked, the dependent rows are
 * pointed at the target and the source row goes last. Renumbering from a file first reads and
 * checks each line into memory, then plans and writes the changes in one transaction that can be
 * run again after a conflict. The export builds its text in memory under a snapshot and touches
 * the disk only afterwards. The functions that ask for a path hand it to those that do the work.
 */
#include "clients/ClientTransfer.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/AppState.h"
#include "base/UiServices.h"
#include "base/Status.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/DialectLocks.h"
#include "data/IncomingFile.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <QSqlQuery>

#include <algorithm>
#include <tuple>

namespace Clients {

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::ListFromReq;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// 0 stands for "no client has this number": transfer gives up on a source of 0 and only renames
// when the target is 0.
qint32 idOfNumber(const QString& noclient) {
    return GetCount(QStringLiteral("SELECT idclient FROM client WHERE noclient = ?;"), {noclient});
}

// The tables whose rows belong to one client and follow it to its new
// number, in the lock order (data/Transaction.h): a merge meets a save of
// the same notes, orders or accounts in the order that save takes them.
const QStringList& clientTables() {
    // The names go straight into the UPDATE of transfer, so each table listed needs an idclient
    // column. client_fact and client_tel are left out because transfer treats them differently.
    static const QStringList t{QStringLiteral("client_cdc"),     QStringLiteral("client_coord"), QStringLiteral("bl"),
                               QStringLiteral("commande"),       QStringLiteral("boni_client"),  QStringLiteral("contrat_client"),
                               QStringLiteral("echange_client")};
    return t;
}

// An address or comment can hold several lines, and the export needs one line for each client: "12
// rue A\r\nBât. B" becomes "12 rue A / Bât. B". Each break grows from two characters to three,
// which counts against the fixed width.
QString withoutLineBreaks(const QString& text) {
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
}

// A value that would break a CSV line (separator, quote, line end) is quoted
// with its quotes doubled; any other value is written as it is.
QString csvField(const QString& value) {
    // A field such as a"b;c comes out as "a""b;c", while plain text takes the early return without
    // quotes.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\r')) &&
        !value.contains(QLatin1Char('\n')))
        return value;
    QString v = value;
    return QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The order of these titles is the order in which ExporterListeClients builds its fields, and the
// order of the widths in Largeurs. A column added or moved must change in all three places.
const QStringList& headers() {
    static const QStringList h{QStringLiteral("N° client"), QStringLiteral("Nom"),     QStringLiteral("Adresse"),
                               QStringLiteral("CP"),        QStringLiteral("Commune"), QStringLiteral("N° ATC"),
                               QStringLiteral("Tél 1"),     QStringLiteral("Tél 2"),   QStringLiteral("Tél 3"),
                               QStringLiteral("Dernière commande"), QStringLiteral("Commentaire")};
    return h;
}
// One width for each title of headers(), in characters. fixedWidthLine indexes this array by field
// position without a bound check, so a line may not have more than these eleven fields.
constexpr int Largeurs[] = {10, 50, 63, 10, 50, 10, 15, 15, 15, 20, 511};

QString fixedWidthLine(const QStringList& champs) {
    QString out;
    for (int i = 0; i < champs.size(); ++i) out += CompleteSpaces(champs[i], Largeurs[i]);
    return out;
}

// Quoting is done field by field before the join, so the only bare ";" left in the line are the
// separators.
QString csvLine(const QStringList& champs) {
    QStringList c;
    for (const QString& v : champs) c << csvField(v);
    return c.join(QLatin1Char(';'));
}

// The two clients locked (in key order) before their rows move: an order,
// a note or an account being saved for the source waits, then finds it gone.
void transfer(const QString& fromNo, const QString& toNo) {
    // The lookups, the locks and the writes share this transaction, so a refusal or an error
    // before Commit comes before any of the move is committed.
    KorvaneData::Transaction t;
    // This first reading only tells which rows to lock; it is not relied on until it has been
    // confirmed under the locks.
    const qint32 source = idOfNumber(fromNo);
    if (source == 0) return;
    const qint32 cible = idOfNumber(toNo);
    // With no target cible is 0, so std::min yields it first and the id != 0 test passes over it;
    // only the source is then locked.
    for (qint32 id : {std::min(source, cible), std::max(source, cible)})
        if (id != 0) (void)KorvaneData::LockRow(QStringLiteral("client"), QStringLiteral("idclient"), id);
    // Read again under the locks: renumbered or merged meanwhile, the numbers name other clients now.
    if (idOfNumber(fromNo) != source || idOfNumber(toNo) != cible)
        KorvaneData::RefusAutrePoste(QStringLiteral("Un autre poste vient de changer ou de fusionner le client %1 : le transfert n'a pas été fait.")
                                         .arg(fromNo));
    // The number is free, so the client keeps its idclient and only noclient changes. The rows of
    // the other tables refer to idclient and need no update.
    if (cible == 0) {
        Execute(QStringLiteral("UPDATE client SET noclient = ? WHERE idclient = ?;"), {toNo, source});
        t.Commit();
        return;
    }
    // The rows must point at the target before the source client is deleted below. A table name
    // cannot be a bound parameter, which is why it is put into the text; the two identifiers are
    // bound.
    for (const QString& table : clientTables())
        Execute(QStringLiteral("UPDATE %1 SET idclient = ? WHERE idclient = ?;").arg(table), {cible, source});
    // The target keeps its own invoicing account; accounts invoiced to the
    // source are invoiced to the target, so none names a deleted client.
    Execute(QStringLiteral("DELETE FROM client_fact WHERE idclient = ?;"), {source});
    // This runs after the source's own row is gone, so it only touches accounts of other clients
    // that named the source as the one to invoice.
    Execute(QStringLiteral("UPDATE client_fact SET idclientfact = ? WHERE idclientfact = ?;"), {cible, source});
    // The source's telephones are dropped, not moved: the merged client keeps those of the target.
    // In the same way no column of the source's client row is copied over.
    Execute(QStringLiteral("DELETE FROM client_tel WHERE idclient = ?;"), {source});
    Execute(QStringLiteral("DELETE FROM client WHERE idclient = ?;"), {source});
    t.Commit();
}

// Numbers as the servers compare them: case aside, blanks at the end aside.
QString numberKey(const QString& no) {
    // "AB12  " and "ab12" give the same key, "ab12". Only blanks at the end go; one at the start
    // still makes a different number. The key serves for comparing, and the number written to the
    // table keeps the spelling of the file.
    QString k = no.toLower();
    while (k.endsWith(QLatin1Char(' '))) k.chop(1);
    return k;
}

// Each client binds three values in renumber, two in the CASE and one in the IN list, so a full
// slice binds 900.
constexpr qsizetype kRenumberSlice = 300;

// The clients given their numbers by one statement.
void renumber(const QList<std::pair<qint32, QString>>& slice) {
    // An empty slice would give a CASE without WHEN and an empty IN list, which is not valid SQL.
    if (slice.isEmpty()) return;
    QString cases, ids;
    QVariantList params;
    // The values must follow the order of the placeholders: first all the id and number pairs of
    // the CASE, then the ids once more for the IN list. For clients 4 and 9 that is 4, n4, 9, n9,
    // 4, 9, hence two loops instead of one.
    for (const auto& [id, no] : slice) {
        cases += QStringLiteral(" WHEN ? THEN ?");
        params << id << no;
    }
    for (const auto& [id, no] : slice) {
        ids += ids.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params << id;
    }
    // The WHERE is essential: a CASE without ELSE yields NULL for an identifier it does not list,
    // so without it the numbers of all other clients would be overwritten.
    Execute(QStringLiteral("UPDATE client SET noclient = CASE idclient%1 END WHERE idclient IN (%2);").arg(cases, ids), params);
}

}  // namespace

// A retry calls transfer from the start, which looks both numbers up again, so no identifier found
// in a failed attempt is carried into the next.
void TransfertClient(const QString& fromNo, const QString& toNo) {
    Trap("AppData.TransfertClient", Propagate, {fromNo, toNo}, [&] {
        KorvaneData::RetryOnConflict([&](int) { transfer(fromNo, toNo); });
    });
}

void TransfererClientsOrnu() {
    Trap("AppData.TransfererClientsOrnu", Propagate, {}, [&] {
        // The numbers are collected before the first move, so the query is not being read while
        // the transfers change the same column.
        QStringList numeros;
        const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
        // Each "_" matches exactly one character. "1234567" is kept, "1034567" is removed by the
        // second pattern, and "12345" matches neither because of its length.
        for (const QVariant& v : ListFromReq(QStringLiteral("SELECT noclient FROM client WHERE ") +
                                                 d.likeCi(QStringLiteral("noclient"), QStringLiteral("?")) + QStringLiteral(" AND NOT (") +
                                                 d.likeCi(QStringLiteral("noclient"), QStringLiteral("?")) +
                                                 QStringLiteral(") ORDER BY noclient;"),
                                             {QStringLiteral("1______"), QStringLiteral("10_____")}))
            if (!v.isNull() && !v.toString().isEmpty()) numeros << v.toString();
        // Each client moved is whole by itself: a run cut short leaves the
        // numbers it did not reach as they were, and the next run finds them.
        for (const QString& n : numeros) {
            const KorvaneFunctions::OwnAction eachClient;
            // Only the first character changes: "1234567" goes to "0234567". If a client already
            // has that number the two are merged, otherwise the client is just renamed.
            TransfertClient(n, QLatin1Char('0') + n.mid(1));
        }
    });
}

// Two stages: the file is read and checked into pairs without touching the database, then the
// pairs are applied in one transaction. Faults that show in the file alone are thus reported
// before any row is locked.
void ChangeNumerosClientsFichier(const QString& path) {
    Trap("AppData.ChangeNumerosClients", Propagate, {path}, [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) KorvaneFunctions::Raise(53, QStringLiteral("Fichier introuvable"));
        KorvaneData::IncomingFormat format;
        format.file = QFileInfo(path).fileName();
        format.ends = KorvaneData::LineEnds::Cr;
        format.longestLine = 1024;
        KorvaneData::IncomingFile reader(format);
        struct Pair {
            QString nouveau, actuel;
            qint64 ligne;
        };
        // Filled once by the reading and only read afterwards, so each attempt of the transaction
        // starts from the same pairs.
        QList<Pair> pairs;
        QHash<QString, qint64> nouveaux, actuels;  // folded → line
        const QString shape = QStringLiteral("chaque ligne donne le nouveau numéro, « ; », puis le numéro actuel");
        KorvaneFunctions::StatusText(QStringLiteral("Lecture du fichier de numéros..."), KorvaneFunctions::IconWait1, 0);
        reader.ForEachLine(
            f,
            [&](QByteArrayView line) {
                // The checks count on Refuse not returning: with no ";" semi is -1, and the slices
                // taken below would be out of range.
                if (line.isEmpty()) reader.Refuse(QStringLiteral("la ligne est vide ; ") + shape);
                const qsizetype semi = line.indexOf(';');
                if (semi < 0) reader.Refuse(QStringLiteral("il n'y a pas de « ; » ; ") + shape);
                // A second ";" ends the current number, and whatever follows it is ignored. In
                // "0123456;1123456;x" semi is 7 and end is 15, so the second field has 15 - 7 - 1
                // = 7 characters; without the last ";" the line's size takes the place of end.
                const qsizetype end = line.indexOf(';', semi + 1);
                const QString nouveau = reader.Text(line.first(semi));
                const QString actuel = reader.Text(line.sliced(semi + 1, (end < 0 ? line.size() : end) - semi - 1));
                // Both fields pass the same checks, but each has its own table of numbers seen. A
                // number may therefore be new on one line and current on another, as the swap
                // "A;B" then "B;A" needs, yet not appear twice in the same column.
                for (const auto& [text, label, seen] : {std::tuple{&nouveau, QStringLiteral("Nouveau numéro (champ 1)"), &nouveaux},
                                                        std::tuple{&actuel, QStringLiteral("Numéro actuel (champ 2)"), &actuels}}) {
                    // Trimming is only for this test; the number is kept with the blanks it has in
                    // the file.
                    if (text->trimmed().isEmpty()) reader.RefuseValue(label, QStringLiteral("un numéro de client"), *text);
                    reader.Field(*text, label, "client", "noclient");
                    const auto known = seen->constFind(numberKey(*text));
                    if (known != seen->cend())
                        reader.Refuse(QStringLiteral("le numéro « %1 » y est déjà, ligne %2 : un numéro n'est donné, ou renuméroté, qu'une fois")
                                          .arg(*text)
                                          .arg(*known));
                    // Stored by folded key with its line, so that a later repetition, even in
                    // another case, can name the line where the number first stood.
                    seen->insert(numberKey(*text), reader.Line());
                }
                pairs.append({nouveau, actuel, reader.Line()});
            },
            [](double percent) { KorvaneFunctions::StatusProgress(percent); });
        if (pairs.isEmpty()) throw KorvaneData::FileRefused(format.file, 0, QStringLiteral("il ne contient aucune ligne"));

        KorvaneFunctions::StatusText(QStringLiteral("Changement des numéros de clients en cours..."), KorvaneFunctions::IconWait1, 0);
        QList<qint64> ignorees;
        int changes = 0;
        // The body may run several times. What outlives it is reset or assigned anew on each run:
        // ignorees is cleared here and changes is set just before Commit; the maps are local to
        // the attempt.
        KorvaneData::RetryOnConflict([&](int) {
            ignorees.clear();
            KorvaneData::Transaction t;
            // Every client's number, read at once: the file may name thousands.
            QHash<QString, QList<qint32>> clients;  // folded number → clients
            // The numbers exactly as stored, by identifier. The folded map finds a client from the
            // file's text, while this one shows whether the spelling really differs or has changed
            // since.
            QHash<qint32, QString> numeros;
            KorvaneData::ForEachRow(QStringLiteral("SELECT idclient, noclient FROM client ORDER BY idclient;"), {},
                                    [&](const QSqlQuery& q) {
                                        const qint32 id = q.value(0).toInt();
                                        const QString no = q.value(1).toString();
                                        numeros.insert(id, no);
                                        clients[numberKey(no)].append(id);
                                    });
            // Who moves where; a number given is free, or freed by the file.
            QHash<qint32, QString> moves;
            QHash<qint32, qint64> lineOf;
            for (const Pair& p : std::as_const(pairs)) {
                const QList<qint32> named = clients.value(numberKey(p.actuel));
                // A current number that no client has does not stop the run: its line is
                // remembered and reported at the end.
                if (named.isEmpty()) {
                    ignorees << p.ligne;
                    continue;
                }
                // Several clients can share one folded number, for example "ab12" and "AB12";
                // choosing one of them would be a guess, so the file is refused.
                if (named.size() > 1)
                    reader.RefuseAt(p.ligne, QStringLiteral("le numéro actuel « %1 » est celui de %2 clients : le fichier ne peut dire lequel "
                                                            "renuméroter")
                                                 .arg(p.actuel)
                                                 .arg(named.size()));
                // Only an identical number is skipped. Turning "ab12" into "AB12" has equal keys
                // but another spelling, so it remains a change to write.
                if (numberKey(p.nouveau) == numberKey(p.actuel) && p.nouveau == numeros.value(named.first())) continue;
                moves.insert(named.first(), p.nouveau);
                lineOf.insert(named.first(), p.ligne);
            }
            // This check waits until moves is complete, because a holder may be freed by a later
            // line. With client 1 at A and client 2 at B, the line "B;A" alone is refused, but
            // "B;A" with "C;B" passes. A client that holds its own new number in another spelling
            // is no obstacle.
            for (auto it = moves.cbegin(); it != moves.cend(); ++it)
                for (qint32 holder : clients.value(numberKey(it.value())))
                    if (holder != it.key() && !moves.contains(holder))
                        reader.RefuseAt(lineOf.value(it.key()),
                                        QStringLiteral("le nouveau numéro « %1 » est celui d'un autre client, que le fichier ne renumérote pas")
                                            .arg(it.value()));
            // keys() of a QHash comes in no defined order; the sort gives every run the same order
            // for the locks and for the slices.
            QList<qint32> ids = moves.keys();
            std::sort(ids.begin(), ids.end());
            // Locked in key order and read again: a client renumbered meanwhile by another workstation.
            KorvaneData::ForEachIdSliceRow(ids, QStringLiteral("SELECT idclient, noclient FROM client WHERE idclient IN (%IDS%) ORDER BY idclient") +
                                                    KorvaneData::ForUpdate(),
                                           {}, [&](const QSqlQuery& q) {
                                               // The plan was made from a reading without locks.
                                               // The comparison is on the exact text, so even a
                                               // change of case made meanwhile stops the run.
                                               if (q.value(1).toString() != numeros.value(q.value(0).toInt()))
                                                   KorvaneData::RefusAutrePoste(
                                                       QStringLiteral("Un autre poste vient de changer le numéro du client %1 : aucun numéro n'a "
                                                                      "été changé.")
                                                           .arg(numeros.value(q.value(0).toInt())));
                                           });
            // A swap or a cycle passes through numbers no client has: a
            // client whose number another one takes lets it go first.
            QSet<QString> taken;
            for (const QString& no : std::as_const(moves)) taken.insert(numberKey(no));
            QList<std::pair<qint32, QString>> first, last;
            for (qint32 id : std::as_const(ids)) {
                // In the swap of A (client 1) and B (client 2) both numbers are taken, so the
                // clients first become "~1" and "~2". In the chain A to B, B to C only B is both
                // held and taken, so only client 2 gets a temporary number. The identifier makes
                // each temporary number distinct.
                if (taken.contains(numberKey(numeros.value(id)))) first.append({id, QStringLiteral("~%1").arg(id)});
                // Every moving client is in this list, including those with a temporary number, so
                // the second pass leaves none of them on a "~" number.
                last.append({id, moves.value(id)});
            }
            qint64 done = 0;
            // A client that goes through a temporary number counts twice, once for each pass, so
            // the bar reaches 100 only at the end of the second.
            const qint64 total = first.size() + last.size();
            // All slices of first must be written before any of last, otherwise a number could be
            // given while its former holder still has it.
            for (const auto* step : {&first, &last})
                for (qsizetype from = 0; from < step->size(); from += kRenumberSlice) {
                    renumber(step->mid(from, kRenumberSlice));
                    // The last slice may be short: 650 clients advance the count by 300, 300 and
                    // 50.
                    done += std::min<qsizetype>(kRenumberSlice, step->size() - from);
                    double percent = double(done) * 100.0 / double(total);
                    KorvaneFunctions::StatusProgress(percent);
                }
            // Taken from last alone, so the temporary numbers do not swell the count shown to the
            // user.
            changes = int(last.size());
            t.Commit();
        });
        if (changes == 0 && !ignorees.isEmpty())
            throw KorvaneData::FileRefused(format.file, 0, QStringLiteral("aucun de ses numéros actuels n'est celui d'un client"));
        const QString done = changes == 1 ? QStringLiteral("1 numéro de client changé.") : QStringLiteral("%1 numéros de clients changés.").arg(changes);
        KorvaneFunctions::StatusText(done, KorvaneFunctions::IconOK, 5000);
        if (!ignorees.isEmpty()) {
            QStringList shown;
            // At most twenty line numbers are spelled out: with 23 ignored lines the text lists 20
            // and ends with "et 3 autres".
            for (qsizetype i = 0; i < ignorees.size() && i < 20; ++i) shown << QString::number(ignorees[i]);
            if (ignorees.size() > 20) shown << QStringLiteral("et %1 autres").arg(ignorees.size() - 20);
            const QString text = done + QStringLiteral(" Lignes du fichier « %1 » ignorées, leur numéro actuel n'étant celui d'aucun client : %2.")
                                            .arg(format.file, shown.join(QStringLiteral(", ")));
            // The ignored lines are reported in both cases: in a box when someone can answer it,
            // otherwise through LogEndReason, so that a run with nobody present does not wait on a
            // dialog.
            if (KorvaneFunctions::SomeoneToAnswer())
                KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK,
                                         QStringLiteral("Changement des numéros de clients"));
            else
                KorvaneFunctions::LogEndReason(text);
        }
    });
}

void ChangeNumerosClients() {
    Trap("AppData.ChangeNumerosClients", Propagate, {}, [&] {
        KorvaneFunctions::FileDialogRequest r;
        r.title = QStringLiteral("Ouvrir");
        r.directory = KorvaneFunctions::AppPath;
        r.filter = QStringLiteral("Fichiers compatibles (*.txt *.csv);;Fichiers texte (*.txt);;Fichiers CSV (*.csv)");
        const QString path = KorvaneFunctions::Ui().openFileName(r);
        // An empty path means the dialog gave no file, and nothing is read or changed.
        if (path.isEmpty()) return;
        ChangeNumerosClientsFichier(path);
    });
}

// Adds width blanks and then cuts, so short and long texts need no separate case: "AB" with width
// 5 becomes "AB" plus five blanks, cut to "AB" plus three.
QString CompleteSpaces(const QString& text, int width) {
    return Trap("AppData.CompleteSpaces", Propagate, {text, width},
                [&] { return (text + QString(width, QLatin1Char(' '))).left(width); });
}

void ExporterListeClients(const QString& path) {
    Trap("AppData.ExportListeClients", Propagate, {path}, [&] {
        // The extension alone chooses the layout, for the title line as well as for the clients.
        const bool csv = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
        QByteArray out;
        auto ecrire = [&](const QStringList& champs) {
            // Padding and quoting are done on the QString before the conversion, so the widths
            // count characters of the text.
            out += KorvaneFunctions::Codec::ToAnsi(csv ? csvLine(champs) : fixedWidthLine(champs));
            out += "\r\n";
        };
        ecrire(headers());
        // Each client with its telephones and last order as they stood together.
        KorvaneData::Transaction snapshot(KorvaneData::Reads::Snapshot);
        // Clients with an empty number are left out, and so are those whose number is NULL, since
        // a comparison with NULL is not true in SQL.
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM client WHERE noclient <> '' ORDER BY noclient;"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant id = rs.Field(QStringLiteral("idclient"));
            // The newest date comes first and LIMIT 1 keeps it; a client without orders gets the
            // empty default.
            const QVariant derniere = KorvaneData::GetStringValue(
                QStringLiteral("SELECT datecommande FROM commande WHERE idclient = ? ORDER BY datecommande DESC LIMIT 1;"), QString(),
                {id});
            QStringList tels;
            KorvaneData::RecordSet tel = OpenReq(QStringLiteral("SELECT numerotel FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"), {id});
            // Stops at three telephones, the oldest identifiers first, and the loop after it fills
            // up with empty texts. The list must hold exactly three, or the date and the comment
            // would slide into the wrong columns.
            for (; !tel.Eof() && tels.size() < 3; tel.MoveNext()) tels << KorvaneData::ValueText(tel.Field(0));
            KorvaneData::CloseRs(tel);
            while (tels.size() < 3) tels << QString();
            const auto texte = [&](const char* colonne) { return KorvaneData::ValueText(rs.Field(QString::fromLatin1(colonne))); };
            QStringList champs{texte("noclient"), texte("nomclient"), withoutLineBreaks(texte("adresse")), texte("codepostal"),
                               texte("commune"), texte("idcommercial")};
            champs << tels;
            champs << KorvaneData::StrToFormat(derniere, QStringLiteral("dd/mm/yyyy")) << withoutLineBreaks(texte("commentaire"));
            ecrire(champs);
        }
        KorvaneData::CloseRs(rs);
        // The reading ends here, so the transaction is not held open while the file is written.
        snapshot.Commit();
        QSaveFile f(path);
        // QSaveFile writes to a temporary file and replaces the target only in commit(), which is
        // reached only when every byte was accepted. After a failure an existing list of that name
        // stays as it was.
        if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
            KorvaneFunctions::Raise(75, QStringLiteral("Erreur d'accès au chemin/fichier"));
    });
}

void ExportListeClients() {
    Trap("AppData.ExportListeClients", Propagate, {}, [&] {
        KorvaneFunctions::FileDialogRequest r;
        r.title = QStringLiteral("Enregistrer sous...");
        r.filter = QStringLiteral("Fichier CSV (*.csv);;Fichier texte (*.txt)");
        QString path = KorvaneFunctions::Ui().saveFileName(r);
        if (path.isEmpty()) return;
        // A name typed without extension, such as "clients", becomes "clients.csv" and so gets the
        // CSV layout; "clients.txt" is kept and gives fixed widths.
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
        ExporterListeClients(path);
    });
}

}  // namespace Clients
