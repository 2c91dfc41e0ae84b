#include "clients/ClientTransfer.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/AppState.h"
#include "base/UiServices.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace Clients {

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::ListFromReq;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

qint32 idOfNumber(const QString& noclient) {
    return GetCount(QStringLiteral("SELECT idclient FROM client WHERE noclient = ?;"), {noclient});
}

// The tables whose rows belong to one client and follow it to its new
// number, in the lock order (data/Transaction.h): a merge meets a save of
// the same notes, orders or accounts in the order that save takes them.
const QStringList& clientTables() {
    static const QStringList t{QStringLiteral("client_cdc"),     QStringLiteral("client_coord"), QStringLiteral("bl"),
                               QStringLiteral("commande"),       QStringLiteral("boni_client"),  QStringLiteral("contrat_client"),
                               QStringLiteral("echange_client")};
    return t;
}

QString withoutLineBreaks(const QString& text) {
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
}

// A value that would break a CSV line (separator, quote, line end) is quoted
// with its quotes doubled; any other value is written as it is.
QString csvField(const QString& value) {
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\r')) &&
        !value.contains(QLatin1Char('\n')))
        return value;
    QString v = value;
    return QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

const QStringList& headers() {
    static const QStringList h{QStringLiteral("N° client"), QStringLiteral("Nom"),     QStringLiteral("Adresse"),
                               QStringLiteral("CP"),        QStringLiteral("Commune"), QStringLiteral("N° ATC"),
                               QStringLiteral("Tél 1"),     QStringLiteral("Tél 2"),   QStringLiteral("Tél 3"),
                               QStringLiteral("Dernière commande"), QStringLiteral("Commentaire")};
    return h;
}
constexpr int Largeurs[] = {10, 50, 63, 10, 50, 10, 15, 15, 15, 20, 511};

QString fixedWidthLine(const QStringList& champs) {
    QString out;
    for (int i = 0; i < champs.size(); ++i) out += CompleteSpaces(champs[i], Largeurs[i]);
    return out;
}

QString csvLine(const QStringList& champs) {
    QStringList c;
    for (const QString& v : champs) c << csvField(v);
    return c.join(QLatin1Char(';'));
}

// The two clients locked (in key order) before their rows move: an order,
// a note or an account being saved for the source waits, then finds it gone.
void transfer(const QString& fromNo, const QString& toNo) {
    KorvaneData::Transaction t;
    const qint32 source = idOfNumber(fromNo);
    if (source == 0) return;
    const qint32 cible = idOfNumber(toNo);
    for (qint32 id : {std::min(source, cible), std::max(source, cible)})
        if (id != 0) (void)KorvaneData::LockRow(QStringLiteral("client"), QStringLiteral("idclient"), id);
    // Read again under the locks: renumbered or merged meanwhile, the numbers name other clients now.
    if (idOfNumber(fromNo) != source || idOfNumber(toNo) != cible)
        KorvaneData::RefusAutrePoste(QStringLiteral("Un autre poste vient de changer ou de fusionner le client %1 : le transfert n'a pas été fait.")
                                         .arg(fromNo));
    if (cible == 0) {
        Execute(QStringLiteral("UPDATE client SET noclient = ? WHERE idclient = ?;"), {toNo, source});
        t.Commit();
        return;
    }
    for (const QString& table : clientTables())
        Execute(QStringLiteral("UPDATE %1 SET idclient = ? WHERE idclient = ?;").arg(table), {cible, source});
    // The target keeps its own invoicing account; accounts invoiced to the
    // source are invoiced to the target, so none names a deleted client.
    Execute(QStringLiteral("DELETE FROM client_fact WHERE idclient = ?;"), {source});
    Execute(QStringLiteral("UPDATE client_fact SET idclientfact = ? WHERE idclientfact = ?;"), {cible, source});
    Execute(QStringLiteral("DELETE FROM client_tel WHERE idclient = ?;"), {source});
    Execute(QStringLiteral("DELETE FROM client WHERE idclient = ?;"), {source});
    t.Commit();
}

}  // namespace

void TransfertClient(const QString& fromNo, const QString& toNo) {
    Trap("AppData.TransfertClient", Propagate, {fromNo, toNo}, [&] {
        KorvaneData::RetryOnConflict([&](int) { transfer(fromNo, toNo); });
    });
}

void TransfererClientsOrnu() {
    Trap("AppData.TransfererClientsOrnu", Propagate, {}, [&] {
        QStringList numeros;
        const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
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
            TransfertClient(n, QLatin1Char('0') + n.mid(1));
        }
    });
}

void ChangeNumerosClientsFichier(const QString& path) {
    Trap("AppData.ChangeNumerosClients", Propagate, {path}, [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) KorvaneFunctions::Raise(53, QStringLiteral("Fichier introuvable"));
        QString texte = KorvaneFunctions::Codec::FromAnsi(f.readAll());
        f.close();
        texte.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        texte.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        QStringList lignes = texte.split(QLatin1Char('\r'));
        // The last line end closes the last line; it does not open an empty one.
        if (!lignes.isEmpty() && lignes.last().isEmpty()) lignes.removeLast();
        QList<QPair<QString, QString>> paires;
        for (const QString& l : lignes) {
            const QStringList champs = l.split(QLatin1Char(';'));
            if (champs.size() < 2) KorvaneFunctions::Raise(9, QStringLiteral("L'indice n'appartient pas à la sélection."));
            paires.append({champs[0], champs[1]});
        }
        KorvaneData::Transaction t;
        for (const auto& [nouveau, actuel] : paires)
            Execute(QStringLiteral("UPDATE client SET noclient = ? WHERE noclient = ?;"), {nouveau, actuel});
        t.Commit();
    });
}

void ChangeNumerosClients() {
    Trap("AppData.ChangeNumerosClients", Propagate, {}, [&] {
        KorvaneFunctions::FileDialogRequest r;
        r.title = QStringLiteral("Ouvrir");
        r.directory = KorvaneFunctions::AppPath;
        r.filter = QStringLiteral("Fichiers compatibles (*.txt *.csv);;Fichiers texte (*.txt);;Fichiers CSV (*.csv)");
        const QString path = KorvaneFunctions::Ui().openFileName(r);
        if (path.isEmpty()) return;
        ChangeNumerosClientsFichier(path);
    });
}

QString CompleteSpaces(const QString& text, int width) {
    return Trap("AppData.CompleteSpaces", Propagate, {text, width},
                [&] { return (text + QString(width, QLatin1Char(' '))).left(width); });
}

void ExporterListeClients(const QString& path) {
    Trap("AppData.ExportListeClients", Propagate, {path}, [&] {
        const bool csv = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
        QByteArray out;
        auto ecrire = [&](const QStringList& champs) {
            out += KorvaneFunctions::Codec::ToAnsi(csv ? csvLine(champs) : fixedWidthLine(champs));
            out += "\r\n";
        };
        ecrire(headers());
        // Each client with its telephones and last order as they stood together.
        KorvaneData::Transaction snapshot(KorvaneData::Reads::Snapshot);
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM client WHERE noclient <> '' ORDER BY noclient;"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant id = rs.Field(QStringLiteral("idclient"));
            const QVariant derniere = KorvaneData::GetStringValue(
                QStringLiteral("SELECT datecommande FROM commande WHERE idclient = ? ORDER BY datecommande DESC LIMIT 1;"), QString(),
                {id});
            QStringList tels;
            KorvaneData::RecordSet tel = OpenReq(QStringLiteral("SELECT numerotel FROM client_tel WHERE idclient = ? ORDER BY idclienttel;"), {id});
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
        snapshot.Commit();
        QSaveFile f(path);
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
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
        ExporterListeClients(path);
    });
}

}  // namespace Clients
