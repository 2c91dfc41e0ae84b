#include "exchanges/ExchangeImports.h"
#include "base/Status.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/Services.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/References.h"
#include "data/SiteSettings.h"
#include "data/DialectLocks.h"
#include "data/IncomingFile.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/FreshSchema.h"
#include "exchanges/ExchangeFiles.h"
#include "exchanges/TransferLines.h"
#include "shell/CommandRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace Exchanges {

using KorvaneData::Execute;
using KorvaneData::GetBaseOption;
using KorvaneData::GetCount;
using KorvaneData::GetSum;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneData::RecordSet;

namespace {

const QString kAucuneMiseAJour = QStringLiteral("Aucune mise à jour des soldes céréales n'est disponible.");
const QString kImportEnCours = QStringLiteral("Importation en cours...");
const QString kImportTerminee = QStringLiteral("Importation terminée.");
const QString kAssolce = QStringLiteral("assolce.csv");
const QString kNommeAucun =
    QStringLiteral("il ne donne le solde d'aucun client connu, aucun compte n'a été changé");


QByteArray readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        KorvaneFunctions::Raise(f.exists() ? KorvaneFunctions::Err::FileAccess : KorvaneFunctions::Err::FileNotFound,
                  QStringLiteral("Impossible de lire le fichier « %1 » : %2").arg(path, f.errorString()));
    return f.readAll();
}

QString folder(const QString& key) { return GetBaseOption(key, KorvaneData::DefaultDossierPartage); }

// The raw material of a cereal article code, 0 when no composition has it.
qint32 cerealRawMaterial(const QString& code) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT idmp FROM echange_compo WHERE codearticle = ? ORDER BY idechangecompo"), {code});
    return rs.Eof() ? 0 : KorvaneFunctions::CLng(rs.Field("idmp"));
}

// Yes to go on without the record.
bool continueWithout(const QString& code) {
    return KorvaneFunctions::MsgBox(QStringLiteral("L'article céréale ayant pour identifiant ") + code +
                          QStringLiteral(" est introuvable. Voulez-vous continuer ?"),
                      KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Import soldes céréales")) ==
           KorvaneFunctions::MsgAnswer::Yes;
}

qint32 drawn(qint32 idechange) {
    return KorvaneFunctions::CLng(GetSum(QStringLiteral("SELECT SUM(quantiteop) AS somme FROM echange_op WHERE idechange = ?"), {idechange}));
}

void insertAccount(qint32 idclient, qint32 idmp, qint32 solde, const QString& dateechange) {
    Execute(QStringLiteral("INSERT INTO echange_client (idclient, idmp, prixechange, stockvirtuel, quantiteechange, "
                           "quantiterestante, dateechange, decouvert) VALUES (?, ?, '0', '0', ?, ?, ?, ?)"),
            {idclient, idmp, solde, solde, dateechange, solde < 0 ? QStringLiteral("1") : QStringLiteral("0")});
}

// The clients, then the raw materials, the balances name, shared and each in
// key order, before any account: a merge or deletion of one waits for the
// import, or is done and the import refused with nothing written.
template <typename Balance>
void holdParents(const QList<Balance>& soldes) {
    QList<qint32> clients, mps;
    for (const Balance& s : soldes) {
        clients << s.idclient;
        mps << s.idmp;
    }
    for (auto [column, ids] : {std::pair{QStringLiteral("idclient"), &clients}, std::pair{QStringLiteral("idmp"), &mps}}) {
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
        for (qint32 id : *ids) KorvaneData::HoldReferencesOrRefuse(QStringLiteral("echange_client"), {{column, id}});
    }
}

QString idList(const QList<qint32>& ids) {
    QStringList parts;
    for (qint32 id : ids) parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

}  // namespace

bool CeresImportSoldesCereales() {
    return Trap("AppData.CeresImportSoldesCereales", Propagate, {}, [&]() -> bool {
        const QString path = ExchangePath(folder(QStringLiteral("CeresDossier")), QStringLiteral("cerascii/assolce.csv"));
        if (!QFileInfo(path).isFile()) {
            KorvaneFunctions::StatusText(kAucuneMiseAJour, 6, 5000);
            return false;
        }
        KorvaneFunctions::StatusText(QStringLiteral("Remize à zéro des stocks céréales..."), 3, 0);
        QCoreApplication::processEvents();

        // The whole file and every question first: a record that cannot be
        // read or a "No" leaves every account as it was.
        struct Balance {
            qint32 idclient, idmp, solde;
            QString dateechange;  // for a new account
            int ligne;
        };
        QList<Balance> soldes;
        QSet<QPair<qint32, qint32>> accounts;
        for (const SoldeCeres& r : LireAssolce(readWhole(path))) {
            const qint32 idclient = KorvaneData::GetClientID(r.noclient);
            if (idclient == 0) continue;
            const qint32 idmp = cerealRawMaterial(r.codearticle);
            if (idmp == 0) {
                if (continueWithout(r.codearticle)) continue;
                return false;
            }
            Balance s{idclient, idmp, r.solde, QString(), r.ligne};
            const QPair<qint32, qint32> key{idclient, idmp};
            if (!accounts.contains(key) &&
                GetCount(QStringLiteral("SELECT COUNT(*) FROM echange_client WHERE idclient = ? AND idmp = ?"), {idclient, idmp}) == 0) {
                const std::optional<QDate> date = DateSolde(r.dateText);
                if (!date || date->year() < KorvaneData::FirstStoredYear || date->year() > KorvaneData::LastStoredYear)
                    throw KorvaneData::FileRefused(kAssolce, r.ligne,
                                                   QStringLiteral("champ « Date (champ 4) », la valeur « %1 » est refusée ; il accepte une "
                                                                  "date jj/mm/aaaa qui existe, du 01/01/%2 au 31/12/%3")
                                                       .arg(r.dateText)
                                                       .arg(KorvaneData::FirstStoredYear)
                                                       .arg(KorvaneData::LastStoredYear));
                s.dateechange = date->toString(QStringLiteral("yyyyMMdd"));
            }
            accounts.insert(key);
            soldes.append(s);
        }
        // A file naming no client of the site would only empty every account.
        if (soldes.isEmpty()) throw KorvaneData::FileRefused(kAssolce, 0, kNommeAucun);

        KorvaneFunctions::StatusText(kImportEnCours, 3, 0);
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            holdParents(soldes);
            // Every account with something left to draw starts from nothing,
            // whether the file names it or not.
            // Locked before their drawings are summed: a draw committed meanwhile is counted.
            RecordSet open = OpenReq(QStringLiteral("SELECT idechange FROM echange_client WHERE quantiterestante > 0 ORDER BY idechange") +
                                     KorvaneData::ForUpdate());
            for (; !open.Eof(); open.MoveNext()) {
                const qint32 id = KorvaneFunctions::CLng(open.Field("idechange"));
                Execute(QStringLiteral("UPDATE echange_client SET quantiteechange = ?, quantiterestante = 0 WHERE idechange = ?"),
                        {drawn(id), id});
            }
            for (const Balance& s : soldes) {
                RecordSet rs = OpenReq(QStringLiteral("SELECT idechange FROM echange_client WHERE idclient = ? AND idmp = ? ORDER BY idechange"),
                                       {s.idclient, s.idmp});
                if (rs.Eof()) {
                    insertAccount(s.idclient, s.idmp, s.solde, s.dateechange);
                    continue;
                }
                const qint32 id = KorvaneFunctions::CLng(rs.Field("idechange"));
                const qint64 total = qint64(s.solde) + drawn(id);
                if (total > INT32_MAX || total < INT32_MIN)
                    throw KorvaneData::FileRefused(kAssolce, s.ligne,
                                                   QStringLiteral("le solde et ce que le compte a déjà tiré dépassent ce qu'un compte peut tenir"));
                Execute(QStringLiteral("UPDATE echange_client SET quantiteechange = ?, quantiterestante = ?%1 WHERE idechange = ?")
                            .arg(s.solde < 0 ? QStringLiteral(", decouvert = '1'") : QString()),
                        {qint32(total), s.solde, id});
            }
            t.Commit();
        });
        KorvaneFunctions::StatusText(kImportTerminee, 9, 5000);
        return true;
    });
}

bool ProjectionImportSoldesCereales() {
    return Trap("AppData.ProjectionImportSoldesCereales", Propagate, {}, [&]() -> bool {
        const QString path = ExchangePath(folder(QStringLiteral("ProjectionDossier")), QStringLiteral("STKAFACON.TXT"));
        if (!QFileInfo(path).isFile()) {
            KorvaneFunctions::StatusText(kAucuneMiseAJour, 6, 5000);
            return false;
        }
        KorvaneFunctions::StatusText(kImportEnCours, 3, 0);
        // The sums stay in memory, private to this import: two workstations
        // importing at once cannot mix their rows.
        struct Balance {
            qint32 idclient, idmp, solde;
            QString millesime;
        };
        QList<Balance> soldes;
        for (const SoldeProjection& r : LireStkafacon(readWhole(path))) {
            const qint32 idclient = KorvaneData::GetClientID(r.noclient);
            if (idclient == 0) continue;
            const qint32 idmp = cerealRawMaterial(r.codecereale);
            if (idmp == 0) {
                if (continueWithout(r.codecereale)) continue;
                return false;
            }
            soldes.append({idclient, idmp, r.solde, r.millesime});
        }
        if (soldes.isEmpty()) throw KorvaneData::FileRefused(QStringLiteral("STKAFACON.TXT"), 0, kNommeAucun);

        const QString now = KorvaneData::DateToStr(KorvaneFunctions::SysClock().now(), 12);
        auto addOperation = [&](qint32 idechange, qint32 quantite) {
            Execute(QStringLiteral("INSERT INTO echange_op (idechange, idproduit, quantiteop, dateheureop) VALUES (?, ?, ?, ?)"),
                    {idechange, 0, quantite, now});
        };
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            holdParents(soldes);
            QList<qint32> handled;
            for (const Balance& s : soldes) {
                // The newest account of that harvest year, locked before its drawings are summed.
                RecordSet rs = OpenReq(QStringLiteral("SELECT idechange, quantiteechange FROM echange_client WHERE idclient = ? AND idmp = ? "
                                                      "AND SUBSTR(dateechange, 1, %1) = ? ORDER BY idechange DESC")
                                               .arg(s.millesime.size()) +
                                           KorvaneData::ForUpdate(),
                                       {s.idclient, s.idmp, s.millesime});
                if (rs.Eof()) {
                    insertAccount(s.idclient, s.idmp, s.solde, s.millesime + QStringLiteral("0701"));
                    handled.append(KorvaneData::GetLastInsertID());
                    continue;
                }
                const qint32 id = KorvaneFunctions::CLng(rs.Field("idechange"));
                const qint64 correction = qint64(KorvaneFunctions::CLng(rs.Field("quantiteechange"))) - drawn(id) - s.solde;
                if (correction > INT32_MAX || correction < INT32_MIN)
                    throw KorvaneData::FileRefused(QStringLiteral("STKAFACON.TXT"), 0,
                                                   QStringLiteral("le solde du compte %1 et ce qu'il a déjà tiré dépassent ce qu'un compte "
                                                                  "peut tenir").arg(id));
                if (correction != 0) {
                    addOperation(id, qint32(correction));
                    Execute(QStringLiteral("UPDATE echange_client SET quantiterestante = ?%1 WHERE idechange = ?")
                                .arg(s.solde < 0 ? QStringLiteral(", decouvert = '1'") : QString()),
                            {s.solde, id});
                }
                handled.append(id);
            }

            if (!handled.isEmpty()) {
                KorvaneFunctions::StatusText(QStringLiteral("Remise à zéro des autres stocks céréales"), 3, 0);
                QCoreApplication::processEvents();
                // The accounts of clients invoiced to another client are left as
                // they are: their balance is the invoiced client's business.
                RecordSet others = OpenReq(QStringLiteral("SELECT idechange, quantiterestante FROM echange_client WHERE idechange NOT IN (%1) "
                                                          "AND quantiterestante > 0 AND idclient NOT IN "
                                                          "(SELECT idclient FROM client_fact WHERE idclientfact IS NOT NULL) ORDER BY idechange")
                                                   .arg(idList(handled)) +
                                               KorvaneData::ForUpdate());
                for (; !others.Eof(); others.MoveNext()) {
                    const qint32 id = KorvaneFunctions::CLng(others.Field("idechange"));
                    addOperation(id, KorvaneFunctions::CLng(others.Field("quantiterestante")));
                    Execute(QStringLiteral("UPDATE echange_client SET quantiterestante = 0 WHERE idechange = ?"), {id});
                }
            }
            t.Commit();
        });
        KorvaneFunctions::StatusText(kImportTerminee, 9, 5000);
        return true;
    });
}

void CeresImportClientFile() {
    Trap("AppData.CeresImportClientFile", KorvaneFunctions::Report, {}, [&] {
        KorvaneFunctions::StatusText(QStringLiteral("Copie du fichier clients en cours..."), 3, 0);
        QCoreApplication::processEvents();
        const QString source = ExchangePath(folder(QStringLiteral("CeresDossier")), QStringLiteral("cerascii/asclient.csv"));
        const QString tmp = KorvaneFunctions::DataPath + QStringLiteral("asclient.tmp");
        QFile::remove(tmp);
        if (!QFile::copy(source, tmp))
            KorvaneFunctions::Raise(QFileInfo::exists(source) ? KorvaneFunctions::Err::FileAccess : KorvaneFunctions::Err::FileNotFound,
                      QStringLiteral("Impossible de copier le fichier « %1 »").arg(source));
        KorvaneFunctions::StatusText(kImportEnCours, 4, 0);
        QCoreApplication::processEvents();
        QByteArray bytes;
        const bool read = KorvaneFunctions::ResumeNext("AppData.CeresImportClientFile", [&] { bytes = readWhole(tmp); });
        QFile::remove(tmp);
        if (!read) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible de lire le fichier « %1 »").arg(tmp));
        KorvaneFunctions::WriteFileBytes(KorvaneFunctions::DataPath + QStringLiteral("asclient.csv"), CopieAsclient(bytes));
        KorvaneFunctions::StatusText(kImportTerminee, 9, 5000);
    });
}

void ImportTel(qint32 idclient, const QString& number, const QString& description, const QString& label) {
    Trap("AppData.ImportTel", Propagate, {idclient, number, description, label}, [&] {
        const QString numero = number.trimmed();
        if (numero.isEmpty()) return;
        Execute(QStringLiteral("INSERT INTO client_tel (idclient, numerotel, desctel) VALUES (?, ?, ?)"),
                {idclient, numero, DescTel(description, label)});
    });
}

qint32 CeresImportClient(const QString& noclient) {
    return Trap("AppData.CeresImportClient", Propagate, {noclient}, [&]() -> qint32 {
        const std::optional<FicheClientCeres> fiche =
            LireFicheClient(readWhole(KorvaneFunctions::DataPath + QStringLiteral("asclient.csv")), noclient);
        if (!fiche) return 0;
        KorvaneData::Transaction t;
        // A representative already there is held until the client names it: its deletion waits.
        const bool known = GetCount(QStringLiteral("SELECT COUNT(*) FROM commercial WHERE idcommercial = ?"), {fiche->idcommercial}) > 0 &&
                           KorvaneData::HoldReferences(QStringLiteral("client"), {{QStringLiteral("idcommercial"), fiche->idcommercial}}).isEmpty();
        if (!known) {
            const QString infos = GetBaseOption(QStringLiteral("InfosImpressions"), QString());
            Execute(QStringLiteral("INSERT INTO commercial (idcommercial, nomcommercial, blcommercial, eticommercial) VALUES (?, ?, ?, ?)"),
                    {fiche->idcommercial, QStringLiteral("Commercial %1").arg(fiche->idcommercial), infos, infos});
        }
        Execute(QStringLiteral("INSERT INTO client (noclient, nomclient, adresse, codepostal, commune, idcommercial, idcommercial2, "
                               "itineraire, commentaire, consignesfab, consignesfact, consignesliv) "
                               "VALUES (?, ?, ?, ?, ?, ?, 0, '', ?, '', '', '')"),
                {fiche->noclient, fiche->nomclient, fiche->adresse, fiche->codepostal, fiche->commune, fiche->idcommercial,
                 fiche->commentaire});
        const qint32 idclient = KorvaneData::GetLastInsertID();
        for (const FicheClientCeres::Tel& tel : fiche->tels) ImportTel(idclient, tel.numero, tel.description, tel.libelle);
        t.Commit();
        return idclient;
    });
}

void InstallExchangeCommands() {
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::CeresImportSoldesCereales, [] { CeresImportSoldesCereales(); });
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ProjectionImportSoldesCereales, [] { ProjectionImportSoldesCereales(); });
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::CeresImportClientFile, [] { CeresImportClientFile(); });
}

}  // namespace Exchanges
