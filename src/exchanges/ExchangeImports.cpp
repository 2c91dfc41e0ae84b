/*
 * Brings the accounting programs' files into the database: cereal balances onto the exchange
 * accounts, the Ceres client file into a local copy, and one client with its phones out of that
 * copy. Both balance imports first read the whole file, match it to the site's clients and raw
 * materials and ask their questions; only then do they open a transaction that locks the rows,
 * works out the new figures in memory and writes them in slices. CeresImportClient reads the copy
 * made by CeresImportClientFile, so that one has to run first. InstallExchangeCommands offers the
 * three file imports as commands.
 */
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
#include "data/IdList.h"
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


// A failed opening raises instead of giving empty bytes, so an unreadable file cannot pass for an
// empty one. The error is FileAccess when the file is there but will not open, FileNotFound
// otherwise.
QByteArray readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        KorvaneFunctions::Raise(f.exists() ? KorvaneFunctions::Err::FileAccess : KorvaneFunctions::Err::FileNotFound,
                  QStringLiteral("Impossible de lire le fichier « %1 » : %2").arg(path, f.errorString()));
    return f.readAll();
}

// Without the option, the shared folder's default is used.
QString folder(const QString& key) { return GetBaseOption(key, KorvaneData::DefaultDossierPartage); }

// The raw material of each cereal article code, the first composition's:
// the codes no composition has are not in it.
QHash<QString, qint32> cerealRawMaterials() {
    QHash<QString, qint32> out;
    RecordSet rs = OpenReq(QStringLiteral("SELECT codearticle, idmp FROM echange_compo ORDER BY idechangecompo"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString code = KorvaneFunctions::CStr(rs.Field(0));
        // The rows come in idechangecompo order, and insert would replace an earlier value; the
        // test is what makes the first composition win.
        if (!out.contains(code)) out.insert(code, KorvaneFunctions::CLng(rs.Field(1)));
    }
    CloseRs(rs);
    return out;
}

// The raw material of a cereal article code as the engine compares it, 0 when
// no composition has it (a code the map above does not hold as it is written).
qint32 cerealRawMaterial(QHash<QString, qint32>& known, const QString& code) {
    // This lookup needs the same spelling, while the query below follows the database's own
    // comparison and may still find the code.
    if (const auto it = known.constFind(code); it != known.constEnd()) return *it;
    RecordSet rs = OpenReq(QStringLiteral("SELECT idmp FROM echange_compo WHERE codearticle = ? ORDER BY idechangecompo"), {code});
    const qint32 idmp = rs.Eof() ? 0 : KorvaneFunctions::CLng(rs.Field("idmp"));
    CloseRs(rs);
    // The answer is kept even when it is 0, so a code no composition has costs one query however
    // many lines name it.
    known.insert(code, idmp);
    return idmp;
}

// Yes to go on without the record.
bool continueWithout(const QString& code) {
    // Any answer but Yes counts as a No, and both imports then return false before their
    // transaction starts.
    return KorvaneFunctions::MsgBox(QStringLiteral("L'article céréale ayant pour identifiant ") + code +
                          QStringLiteral(" est introuvable. Voulez-vous continuer ?"),
                      KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Import soldes céréales")) ==
           KorvaneFunctions::MsgAnswer::Yes;
}

// What each account has drawn, read by set.
QHash<qint32, qint64> drawnOf(const QList<qint32>& ids) {
    // An account without operations has no entry here; the callers read it with value() or [],
    // which give 0.
    QHash<qint32, qint64> out;
    KorvaneData::ForEachIdSlice(ids, QStringLiteral("SELECT idechange, SUM(quantiteop) FROM echange_op WHERE idechange IN (%IDS%) GROUP BY idechange"),
                                {}, [&](const RecordSet& rs) { out.insert(KorvaneFunctions::CLng(rs.Field(0)), KorvaneFunctions::CLng(rs.Field(1))); });
    return out;
}

// Nothing is drawn on a new account yet, so the total and what is left both start at the balance:
// -500 puts -500 in both and '1' in decouvert. The callers that need the new number read
// GetLastInsertID right after this call, before any other insert.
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
    // Works on the Balance type of either import; all it needs are the members idclient and idmp.
    // A client or raw material named by several lines is listed as often.
    QList<qint32> clients, mps;
    for (const Balance& s : soldes) {
        clients << s.idclient;
        mps << s.idmp;
    }
    // Both imports take these locks in the same order, clients first, so two of them running at
    // once do not each wait for what the other holds.
    for (auto [column, ids] : {std::pair{QStringLiteral("idclient"), &clients}, std::pair{QStringLiteral("idmp"), &mps}})
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("echange_client"), column, *ids);
}

// Only whole numbers go in, so the text can stand directly in a statement. An empty list gives an
// empty text, which the caller must rule out before putting it between the parentheses of an IN.
QString idList(const QList<qint32>& ids) {
    QStringList parts;
    for (qint32 id : ids) parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// Accounts per statement when they are written by set: within every
// engine's limit on bound values.
constexpr qsizetype kWriteSlice = 500;

// Each account's columns given their own values, a slice of accounts per
// statement (UPDATE … SET column = CASE idechange WHEN id THEN ? … END).
// The keys are the site's own numbers; the values are bound, typed as the
// columns' whole numbers for PostgreSQL.
void writeAccounts(const QStringList& columns, const QMap<qint32, QList<qint64>>& values) {
    // The map hands out its keys in ascending order, so the slices follow the account numbers.
    // 1,200 accounts make three statements, of 500, 500 and 200; an empty map makes none.
    QList<qint32> ids = values.keys();
    for (qsizetype from = 0; from < ids.size(); from += kWriteSlice) {
        const QList<qint32> slice = ids.mid(from, kWriteSlice);
        QStringList sets;
        QVariantList params;
        // The values must be bound in the order of their question marks: the whole slice for the
        // first column, then the whole slice for the next. Two columns and 500 accounts bind 1,000
        // values. Each list in values needs one entry per column, in the order of columns.
        for (qsizetype c = 0; c < columns.size(); ++c) {
            QString cases;
            for (const qint32 id : slice) {
                cases += QStringLiteral(" WHEN %1 THEN CAST(? AS INTEGER)").arg(id);
                params << values.value(id).at(c);
            }
            sets << QStringLiteral("%1 = CASE idechange%2 END").arg(columns.at(c), cases);
        }
        // The WHERE must name the same accounts as the CASE: without an ELSE, the CASE would give
        // NULL to every account outside the slice.
        Execute(QStringLiteral("UPDATE echange_client SET %1 WHERE idechange IN (%2)").arg(sets.join(QStringLiteral(", ")), KorvaneData::IdList(slice)),
                params);
    }
}

// Overdrawn accounts said so, a slice per statement.
void markOverdrawn(const QList<qint32>& ids) {
    for (const QString& slice : KorvaneData::IdSlices(ids))
        Execute(QStringLiteral("UPDATE echange_client SET decouvert = '1' WHERE idechange IN (%1)").arg(slice));
}

// Operations on accounts (idechange, quantity), all at one date, a slice per statement.
void addOperations(const QList<std::pair<qint32, qint32>>& ops, const QString& when) {
    // Each row binds three values, so a full slice binds 1,500. idproduit is written as 0 in the
    // statement itself. An empty list runs nothing.
    for (qsizetype from = 0; from < ops.size(); from += kWriteSlice) {
        QStringList rows;
        QVariantList params;
        for (qsizetype i = from; i < std::min(ops.size(), from + kWriteSlice); ++i) {
            rows << QStringLiteral("(?, 0, ?, ?)");
            params << ops[i].first << ops[i].second << when;
        }
        Execute(QStringLiteral("INSERT INTO echange_op (idechange, idproduit, quantiteop, dateheureop) VALUES ") + rows.join(QStringLiteral(", ")),
                params);
    }
}

}  // namespace

// Makes the accounts agree with assolce.csv. For each account the file names, quantiterestante
// becomes the file's balance and quantiteechange that balance plus what was drawn; the other
// accounts with something left go down to 0. Returns true once the changes are committed, and
// false when there is no file or the user answers No. A file that is refused raises instead.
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
        // The whole file, then the clients it names and the accounts they hold, by set.
        const QList<SoldeCeres> rows = LireAssolce(readWhole(path));
        // The numbers are gathered first so that the clients are looked up together and not once
        // per line.
        QStringList numbers;
        for (const SoldeCeres& r : rows) numbers << r.noclient;
        const QHash<QString, qint32> clients = KorvaneData::GetClientIDs(numbers);
        QHash<QString, qint32> cereals = cerealRawMaterials();
        QSet<QPair<qint32, qint32>> accounts;
        {
            QList<qint32> ids = clients.values();
            KorvaneData::ForEachIdSlice(ids, QStringLiteral("SELECT idclient, idmp FROM echange_client WHERE idclient IN (%IDS%)"), {},
                                        [&](const RecordSet& rs) {
                                            accounts.insert({KorvaneFunctions::CLng(rs.Field(0)), KorvaneFunctions::CLng(rs.Field(1))});
                                        });
        }
        QSet<QString> goneOn;  // the codes the user chose to go on without
        for (const SoldeCeres& r : rows) {
            const qint32 idclient = clients.value(r.noclient);
            // An unknown client gives 0 and its line is passed over without a word. This comes
            // before the cereal check, so the user is not asked about an article that only unknown
            // clients have.
            if (idclient == 0) continue;
            const qint32 idmp = cerealRawMaterial(cereals, r.codearticle);
            if (idmp == 0) {
                if (goneOn.contains(r.codearticle)) continue;
                if (continueWithout(r.codearticle)) {
                    goneOn.insert(r.codearticle);
                    continue;
                }
                return false;
            }
            Balance s{idclient, idmp, r.solde, QString(), r.ligne};
            const QPair<qint32, qint32> key{idclient, idmp};
            // Only a balance that will open an account needs a valid date, because an existing
            // account keeps its own.
            if (!accounts.contains(key)) {
                const std::optional<QDate> date = DateSolde(r.dateText);
                if (!date || date->year() < KorvaneData::FirstStoredYear || date->year() > KorvaneData::LastStoredYear)
                    throw KorvaneData::FileRefused(kAssolce, r.ligne,
                                                   QStringLiteral("champ « Date (champ 4) », la valeur « %1 » est refusée ; il accepte une "
                                                                  "date jj/mm/aaaa qui existe, du 01/01/%2 au 31/12/%3")
                                                       .arg(r.dateText)
                                                       .arg(KorvaneData::FirstStoredYear)
                                                       .arg(KorvaneData::LastStoredYear));
                // The form dateechange is stored in: 01/07/2024 becomes "20240701". The Projection
                // import relies on the year coming first.
                s.dateechange = date->toString(QStringLiteral("yyyyMMdd"));
            }
            // A second line for the same new pair then counts as having an account and needs no
            // date. The lines keep their order below, so the first one, which has the date, is the
            // one that inserts.
            accounts.insert(key);
            soldes.append(s);
        }
        // A file naming no client of the site would only empty every account.
        if (soldes.isEmpty()) throw KorvaneData::FileRefused(kAssolce, 0, kNommeAucun);

        KorvaneFunctions::StatusText(kImportEnCours, 3, 0);
        // The block may run again from its start after a conflict, so everything it fills is
        // declared inside it; soldes, made outside, is only read.
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            holdParents(soldes);
            // Every account with something left to draw starts from nothing,
            // whether the file names it or not.
            // Locked before their drawings are summed: a draw committed meanwhile is counted.
            QList<qint32> open;
            {
                RecordSet rs = OpenReq(QStringLiteral("SELECT idechange FROM echange_client WHERE quantiterestante > 0 ORDER BY idechange") +
                                       KorvaneData::ForUpdate());
                for (; !rs.Eof(); rs.MoveNext()) open << KorvaneFunctions::CLng(rs.Field(0));
                CloseRs(rs);
            }
            // The first account of each client and raw material the file names, locked.
            QList<qint32> named;
            for (const Balance& s : soldes) named << s.idclient;
            QHash<QPair<qint32, qint32>, qint32> first;
            KorvaneData::ForEachIdSlice(named,
                                        QStringLiteral("SELECT idechange, idclient, idmp FROM echange_client WHERE idclient IN (%IDS%) "
                                                       "ORDER BY idechange") +
                                            KorvaneData::ForUpdate(),
                                        {}, [&](const RecordSet& rs) {
                                            const QPair<qint32, qint32> key{KorvaneFunctions::CLng(rs.Field(1)), KorvaneFunctions::CLng(rs.Field(2))};
                                            // When a client has several accounts for one raw
                                            // material, the lowest number is kept. The others are
                                            // not lost: those with something left are in open and
                                            // are reset below.
                                            if (!first.contains(key)) first.insert(key, KorvaneFunctions::CLng(rs.Field(0)));
                                        });
            // An account may be in both open and first. The repeat does no harm, since drawnOf
            // would only store the same sum again.
            QList<qint32> accountIds = open;
            for (const qint32 id : std::as_const(first)) accountIds << id;
            const QHash<qint32, qint64> drawn = drawnOf(accountIds);
            // What each named account ends with (a client named twice: the
            // last line's balance, overdrawn if any line said so), then
            // written by set.
            QMap<qint32, QList<qint64>> balances;
            QSet<qint32> overdrawn;
            for (const Balance& s : soldes) {
                const QPair<qint32, qint32> key{s.idclient, s.idmp};
                const auto it = first.constFind(key);
                if (it == first.constEnd()) {
                    insertAccount(s.idclient, s.idmp, s.solde, s.dateechange);
                    // A later line for the same pair now finds this account and takes the update
                    // path, where the missing entry in drawn counts as 0.
                    first.insert(key, KorvaneData::GetLastInsertID());  // nothing drawn on it yet
                    continue;
                }
                const qint32 id = *it;
                // What is left must equal the file's balance once the drawings are taken off: a
                // balance of 12,500 with 4,000 drawn gives a total of 16,500. The sum is made in
                // 64 bits so that the test below can see an overflow.
                const qint64 total = qint64(s.solde) + drawn.value(id);
                if (total > INT32_MAX || total < INT32_MIN)
                    throw KorvaneData::FileRefused(kAssolce, s.ligne,
                                                   QStringLiteral("le solde et ce que le compte a déjà tiré dépassent ce qu'un compte peut tenir"));
                balances.insert(id, {total, s.solde});
                if (s.solde < 0) overdrawn.insert(id);
            }
            // The open accounts the file does not name start from what they drew.
            QMap<qint32, QList<qint64>> reset;
            // With its total set to what was drawn, the account has nothing left: 4,000 drawn
            // gives 4,000 and 0. The named accounts are passed over, so reset and balances share
            // no account and may be written in either order.
            for (const qint32 id : std::as_const(open))
                if (!balances.contains(id)) reset.insert(id, {KorvaneFunctions::CLng(drawn.value(id)), 0});
            // The order must match the pairs stored in reset and balances: the total first, then
            // what is left.
            const QStringList columns{QStringLiteral("quantiteechange"), QStringLiteral("quantiterestante")};
            writeAccounts(columns, reset);
            writeAccounts(columns, balances);
            QList<qint32> marked = overdrawn.values();
            // A QSet has no fixed order; sorting makes the slices follow the account numbers, as
            // in writeAccounts.
            std::sort(marked.begin(), marked.end());
            markOverdrawn(marked);
            // Reached only when every write has succeeded; a refusal raised above leaves the block
            // before it.
            t.Commit();
        });
        KorvaneFunctions::StatusText(kImportTerminee, 9, 5000);
        return true;
    });
}

// Makes the accounts agree with STKAFACON.TXT, which gives one balance per harvest year. Unlike
// the Ceres import it leaves quantiteechange alone: the difference is booked as an operation dated
// now, so the total less the drawings comes out at the file's balance. The return values are those
// of CeresImportSoldesCereales.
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
        const QList<SoldeProjection> rows = LireStkafacon(readWhole(path));
        QStringList numbers;
        for (const SoldeProjection& r : rows) numbers << r.noclient;
        const QHash<QString, qint32> clients = KorvaneData::GetClientIDs(numbers);
        QHash<QString, qint32> cereals = cerealRawMaterials();
        QSet<QString> goneOn;  // the codes the user chose to go on without
        for (const SoldeProjection& r : rows) {
            const qint32 idclient = clients.value(r.noclient);
            // As in the Ceres import, a line of an unknown client is dropped before its cereal can
            // raise a question.
            if (idclient == 0) continue;
            const qint32 idmp = cerealRawMaterial(cereals, r.codecereale);
            if (idmp == 0) {
                if (goneOn.contains(r.codecereale)) continue;
                if (continueWithout(r.codecereale)) {
                    goneOn.insert(r.codecereale);
                    continue;
                }
                return false;
            }
            // The year needs no check here: LireStkafacon has already refused any that is outside
            // the stored range.
            soldes.append({idclient, idmp, r.solde, r.millesime});
        }
        if (soldes.isEmpty()) throw KorvaneData::FileRefused(QStringLiteral("STKAFACON.TXT"), 0, kNommeAucun);

        // Taken once, before the block that may be repeated, so all operations of one import carry
        // the same date.
        const QString now = KorvaneData::DateToStr(KorvaneFunctions::SysClock().now(), 12);
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            holdParents(soldes);
            // The accounts of the clients the file names, newest first, locked
            // before their drawings are summed.
            struct Account {
                qint32 id, idclient, idmp;
                QString date;
                qint64 total;
            };
            QList<Account> accounts;
            {
                QList<qint32> named;
                for (const Balance& s : soldes) named << s.idclient;
                KorvaneData::ForEachIdSlice(named,
                                            QStringLiteral("SELECT idechange, idclient, idmp, dateechange, quantiteechange FROM echange_client "
                                                           "WHERE idclient IN (%IDS%) ORDER BY idechange") +
                                                KorvaneData::ForUpdate(),
                                            {}, [&](const RecordSet& rs) {
                                                accounts.append({KorvaneFunctions::CLng(rs.Field(0)), KorvaneFunctions::CLng(rs.Field(1)),
                                                                 KorvaneFunctions::CLng(rs.Field(2)), KorvaneFunctions::CStr(rs.Field(3)),
                                                                 KorvaneFunctions::CLng(rs.Field(4))});
                                            });
            }
            // Holds positions in accounts, not pointers: the list grows in the loop below, which
            // may move its elements, while a position stays right.
            QHash<QPair<qint32, qint32>, QList<qsizetype>> byKey;  // newest last
            QList<qint32> accountIds;
            for (qsizetype i = 0; i < accounts.size(); ++i) {
                byKey[{accounts[i].idclient, accounts[i].idmp}] << i;
                accountIds << accounts[i].id;
            }
            QHash<qint32, qint64> drawn = drawnOf(accountIds);
            QList<qint32> handled;
            // The corrections and balances found, then written by set: a
            // client named twice gives two corrections, its last balance.
            QList<std::pair<qint32, qint32>> operations;
            QMap<qint32, QList<qint64>> balances;
            QSet<qint32> overdrawn;
            for (const Balance& s : soldes) {
                // The newest account of that harvest year.
                QList<qsizetype>& mine = byKey[{s.idclient, s.idmp}];
                // Points into accounts and is good only until the next append; the one append of
                // the loop is in the branch where nothing was found.
                const Account* found = nullptr;
                // Walks back from the end, where the highest account number is, and stops at the
                // first whose date begins with the year: "2023" fits "20230701".
                for (qsizetype i = mine.size() - 1; i >= 0 && !found; --i)
                    if (accounts[mine[i]].date.left(s.millesime.size()) == s.millesime) found = &accounts[mine[i]];
                if (!found) {
                    // A new account is dated 1 July of its harvest year, so the search above will
                    // find it under that year in the next import.
                    insertAccount(s.idclient, s.idmp, s.solde, s.millesime + QStringLiteral("0701"));
                    const qint32 id = KorvaneData::GetLastInsertID();
                    handled.append(id);
                    // Lines are grouped by their texts, yet two cereal codes can lead to the same
                    // raw material. A later line of that kind must find this account instead of
                    // opening a second one for the same year.
                    accounts.append({id, s.idclient, s.idmp, s.millesime + QStringLiteral("0701"), s.solde});
                    mine << accounts.size() - 1;
                    continue;
                }
                const qint32 id = found->id;
                // The quantity still to be drawn to reach the file's balance. With a total of
                // 20,000, 5,000 drawn and a balance of 12,000, it is 3,000; for a balance of
                // 16,000 it is -1,000, which gives quantity back.
                const qint64 correction = found->total - drawn.value(id) - s.solde;
                if (correction > INT32_MAX || correction < INT32_MIN)
                    throw KorvaneData::FileRefused(QStringLiteral("STKAFACON.TXT"), 0,
                                                   QStringLiteral("le solde du compte %1 et ce qu'il a déjà tiré dépassent ce qu'un compte "
                                                                  "peut tenir").arg(id));
                // When the figures already agree, no operation or balance is written.
                if (correction != 0) {
                    operations.append({id, qint32(correction)});
                    // Lets a second line for the account start from the corrected drawings. After
                    // the 3,000 above, 8,000 are drawn; a second balance of 10,000 then gives a
                    // correction of 2,000, and the account ends at 10,000.
                    drawn[id] += correction;
                    balances.insert(id, {s.solde});
                    if (s.solde < 0) overdrawn.insert(id);
                }
                // Accounts that needed no correction are listed too; otherwise the step below
                // would empty them.
                handled.append(id);
            }
            // Operations and balances go out in the same transaction, so an account never shows a
            // new balance without the operation that explains it.
            addOperations(operations, now);
            writeAccounts({QStringLiteral("quantiterestante")}, balances);
            QList<qint32> marked = overdrawn.values();
            std::sort(marked.begin(), marked.end());
            markOverdrawn(marked);

            // The list goes into a NOT IN, and standard SQL does not accept one with nothing
            // between its parentheses.
            if (!handled.isEmpty()) {
                KorvaneFunctions::StatusText(QStringLiteral("Remise à zéro des autres stocks céréales"), 3, 0);
                QCoreApplication::processEvents();
                // The accounts of clients invoiced to another client are left as
                // they are: their balance is the invoiced client's business.
                QList<std::pair<qint32, qint32>> emptied;
                QList<qint32> ids;
                // Only the accounts handled above are kept out, not all those of the named
                // clients: an account of another harvest year that the file no longer gives is
                // emptied as well.
                RecordSet others = OpenReq(QStringLiteral("SELECT idechange, quantiterestante FROM echange_client WHERE idechange NOT IN (%1) "
                                                          "AND quantiterestante > 0 AND idclient NOT IN "
                                                          "(SELECT idclient FROM client_fact WHERE idclientfact IS NOT NULL) ORDER BY idechange")
                                                   .arg(idList(handled)) +
                                               KorvaneData::ForUpdate());
                for (; !others.Eof(); others.MoveNext()) {
                    const qint32 id = KorvaneFunctions::CLng(others.Field("idechange"));
                    // What was left is booked as drawn, so the total less the drawings comes to 0:
                    // an account with 3,000 left gets an operation of 3,000 before its
                    // quantiterestante is set to 0.
                    emptied.append({id, KorvaneFunctions::CLng(others.Field("quantiterestante"))});
                    ids << id;
                }
                CloseRs(others);
                addOperations(emptied, now);
                for (const QString& slice : KorvaneData::IdSlices(ids))
                    Execute(QStringLiteral("UPDATE echange_client SET quantiterestante = 0 WHERE idechange IN (%1)").arg(slice));
            }
            t.Commit();
        });
        KorvaneFunctions::StatusText(kImportTerminee, 9, 5000);
        return true;
    });
}

// Refreshes the local copy that CeresImportClient reads. The source is first copied to a temporary
// file, and asclient.csv is written only once that has been read and converted, so a failure
// before then leaves the previous copy in place.
void CeresImportClientFile() {
    Trap("AppData.CeresImportClientFile", KorvaneFunctions::Report, {}, [&] {
        KorvaneFunctions::StatusText(QStringLiteral("Copie du fichier clients en cours..."), 3, 0);
        QCoreApplication::processEvents();
        const QString source = ExchangePath(folder(QStringLiteral("CeresDossier")), QStringLiteral("cerascii/asclient.csv"));
        const QString tmp = KorvaneFunctions::DataPath + QStringLiteral("asclient.tmp");
        // QFile::copy does not overwrite, so a temporary file left by an interrupted run would
        // make the copy fail.
        QFile::remove(tmp);
        if (!QFile::copy(source, tmp))
            KorvaneFunctions::Raise(QFileInfo::exists(source) ? KorvaneFunctions::Err::FileAccess : KorvaneFunctions::Err::FileNotFound,
                      QStringLiteral("Impossible de copier le fichier « %1 »").arg(source));
        KorvaneFunctions::StatusText(kImportEnCours, 4, 0);
        QCoreApplication::processEvents();
        QByteArray bytes;
        // A failed read is noted instead of raised at once, so that the temporary file is removed
        // in both cases before the error goes out.
        const bool read = KorvaneFunctions::ResumeNext("AppData.CeresImportClientFile", [&] { bytes = readWhole(tmp); });
        QFile::remove(tmp);
        if (!read) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible de lire le fichier « %1 »").arg(tmp));
        KorvaneFunctions::WriteFileBytes(KorvaneFunctions::DataPath + QStringLiteral("asclient.csv"), CopieAsclient(bytes));
        KorvaneFunctions::StatusText(kImportTerminee, 9, 5000);
    });
}

// Adds one phone row to a client, inside the transaction of CeresImportClient. A number that is
// empty once trimmed adds nothing, which matters because the record lists every phone field,
// filled or not.
void ImportTel(qint32 idclient, const QString& number, const QString& description, const QString& label) {
    Trap("AppData.ImportTel", Propagate, {idclient, number, description, label}, [&] {
        const QString numero = number.trimmed();
        if (numero.isEmpty()) return;
        Execute(QStringLiteral("INSERT INTO client_tel (idclient, numerotel, desctel) VALUES (?, ?, ?)"),
                {idclient, numero, DescTel(description, label)});
    });
}

// Creates a client from the local copy and returns its new idclient, or 0 when the copy has no
// such client. The record is read and checked in full before the transaction opens, so a bad one
// writes nothing.
qint32 CeresImportClient(const QString& noclient) {
    return Trap("AppData.CeresImportClient", Propagate, {noclient}, [&]() -> qint32 {
        const std::optional<FicheClientCeres> fiche =
            LireFicheClient(readWhole(KorvaneFunctions::DataPath + QStringLiteral("asclient.csv")), noclient);
        if (!fiche) return 0;
        KorvaneData::Transaction t;
        // A representative already there is held until the client names it: its deletion waits.
        const bool known = GetCount(QStringLiteral("SELECT COUNT(*) FROM commercial WHERE idcommercial = ?"), {fiche->idcommercial}) > 0 &&
                           KorvaneData::HoldReferences(QStringLiteral("client"), {{QStringLiteral("idcommercial"), fiche->idcommercial}}).isEmpty();
        // A representative the site lacks is created under the file's number so that the client
        // has one to point to: number 12 becomes "Commercial 12". Both of its text columns take
        // the InfosImpressions option, empty when that is not set.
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
        // Read before the phones are added, since each of their inserts would change the last
        // number.
        const qint32 idclient = KorvaneData::GetLastInsertID();
        for (const FicheClientCeres::Tel& tel : fiche->tels) ImportTel(idclient, tel.numero, tel.description, tel.libelle);
        // The representative, the client and the phones are kept together or not at all: an error
        // in ImportTel is passed up and skips this line.
        t.Commit();
        return idclient;
    });
}

// The commands drop the true or false of the balance imports; the user learns the outcome from the
// status texts. CeresImportClient is no command, as it needs a client number, and is reached
// through ExchangeHandOvers.
void InstallExchangeCommands() {
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::CeresImportSoldesCereales, [] { CeresImportSoldesCereales(); });
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ProjectionImportSoldesCereales, [] { ProjectionImportSoldesCereales(); });
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::CeresImportClientFile, [] { CeresImportClientFile(); });
}

}  // namespace Exchanges
