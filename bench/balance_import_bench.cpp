// The cereal balances from the accounting program (Ceres' assolce.csv) on a
// file naming every client of the site (the scale-1.0 mill's 1,500 unless
// told), each with an open account: the import as it reads and writes now
// (clients, accounts and drawings read by set, the accounts written a slice
// per statement) beside the same import reading by set but writing one
// UPDATE per account, and beside it looking each one up a row at a time, in
// one run. Each runs inside a
// transaction rolled back afterwards, so both start from the same rows, and
// both must leave the same accounts. Prints time and statements of each.
//
//   ./build/bench/balance_import_bench [--clients 1500] sqlite:/tmp/bal.db mysql://user:pass@host:port/bal [psql://...]
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Compat.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/DialectLocks.h"
#include "data/References.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "exchanges/ExchangeFiles.h"
#include "exchanges/ExchangeImports.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using KorvaneData::Execute;

QString number(int i) { return QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')); }

void ensureSite(int count) {
    KorvaneData::Transaction t;
    if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM echange_compo WHERE codearticle = 'XBLE'")) == 0) {
        Execute(QStringLiteral("INSERT INTO mp (nommp, codeformule) VALUES ('BLE BENCH', 'XB1')"));
        const qint32 idmp = KorvaneData::GetLastInsertID();
        Execute(QStringLiteral("INSERT INTO echange_mp (nomechangemp) VALUES ('Blé')"));
        const qint32 idechangemp = KorvaneData::GetLastInsertID();
        Execute(QStringLiteral("INSERT INTO echange_compo (idechangemp, idmp, codearticle) VALUES (?, ?, 'XBLE')"), {idechangemp, idmp});
    }
    const qint32 idmp = KorvaneData::GetCount(QStringLiteral("SELECT idmp FROM echange_compo WHERE codearticle = 'XBLE'"));
    for (int i = KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM client")) + 1; i <= count; ++i)
        Execute(QStringLiteral("INSERT INTO client (noclient, nomclient, idcommercial, itineraire, commentaire) VALUES (?, ?, 0, '', '')"),
                {number(i), QStringLiteral("Client %1").arg(i)});
    // Every client an open account with a drawing on it.
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        QStringLiteral("SELECT idclient FROM client WHERE idclient NOT IN (SELECT idclient FROM echange_client WHERE idmp = ?) ORDER BY idclient"), {idmp});
    QList<qint32> bare;
    for (; !rs.Eof(); rs.MoveNext()) bare << KorvaneFunctions::CLng(rs.Field(0));
    KorvaneData::CloseRs(rs);
    for (const qint32 idclient : bare) {
        Execute(QStringLiteral("INSERT INTO echange_client (idclient, idmp, prixechange, stockvirtuel, quantiteechange, quantiterestante, "
                               "dateechange, decouvert) VALUES (?, ?, '0', '0', 5000, 4000, '20190701', '0')"),
                {idclient, idmp});
        Execute(QStringLiteral("INSERT INTO echange_op (idechange, idproduit, quantiteop, dateheureop) VALUES (?, 0, 1000, '201907011000')"),
                {KorvaneData::GetLastInsertID()});
    }
    t.Commit();
}

// The import as it was: each client, raw material, account and drawing read
// by its own statement.
void rowByRow(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    struct Balance {
        qint32 idclient, idmp, solde;
        QString dateechange;
    };
    QList<Balance> soldes;
    QSet<QPair<qint32, qint32>> accounts;
    const auto drawn = [](qint32 id) {
        return KorvaneFunctions::CLng(KorvaneData::GetSum(QStringLiteral("SELECT SUM(quantiteop) AS somme FROM echange_op WHERE idechange = ?"), {id}));
    };
    for (const Exchanges::SoldeCeres& r : Exchanges::LireAssolce(f.readAll())) {
        const qint32 idclient = KorvaneData::GetClientID(r.noclient);
        if (idclient == 0) continue;
        KorvaneData::RecordSet mp =
            KorvaneData::OpenReq(QStringLiteral("SELECT idmp FROM echange_compo WHERE codearticle = ? ORDER BY idechangecompo"), {r.codearticle});
        const qint32 idmp = mp.Eof() ? 0 : KorvaneFunctions::CLng(mp.Field("idmp"));
        KorvaneData::CloseRs(mp);
        Balance s{idclient, idmp, r.solde, QString()};
        const QPair<qint32, qint32> key{idclient, idmp};
        if (!accounts.contains(key) &&
            KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM echange_client WHERE idclient = ? AND idmp = ?"), {idclient, idmp}) == 0)
            s.dateechange = Exchanges::DateSolde(r.dateText)->toString(QStringLiteral("yyyyMMdd"));
        accounts.insert(key);
        soldes.append(s);
    }
    KorvaneData::Transaction t;
    QList<qint32> clients, mps;
    for (const Balance& s : soldes) clients << s.idclient, mps << s.idmp;
    for (auto [column, ids] : {std::pair{QStringLiteral("idclient"), &clients}, std::pair{QStringLiteral("idmp"), &mps}}) {
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
        for (qint32 id : *ids) KorvaneData::HoldReferencesOrRefuse(QStringLiteral("echange_client"), {{column, id}});
    }
    KorvaneData::RecordSet open = KorvaneData::OpenReq(
        QStringLiteral("SELECT idechange FROM echange_client WHERE quantiterestante > 0 ORDER BY idechange") + KorvaneData::ForUpdate());
    for (; !open.Eof(); open.MoveNext()) {
        const qint32 id = KorvaneFunctions::CLng(open.Field("idechange"));
        Execute(QStringLiteral("UPDATE echange_client SET quantiteechange = ?, quantiterestante = 0 WHERE idechange = ?"), {drawn(id), id});
    }
    for (const Balance& s : soldes) {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT idechange FROM echange_client WHERE idclient = ? AND idmp = ? ORDER BY idechange"), {s.idclient, s.idmp});
        const qint32 id = KorvaneFunctions::CLng(rs.Field("idechange"));
        KorvaneData::CloseRs(rs);
        Execute(QStringLiteral("UPDATE echange_client SET quantiteechange = ?, quantiterestante = ?%1 WHERE idechange = ?")
                    .arg(s.solde < 0 ? QStringLiteral(", decouvert = '1'") : QString()),
                {qint32(qint64(s.solde) + drawn(id)), s.solde, id});
    }
    t.Commit();
}

// The import reading by set but writing each account by its own UPDATE.
void setReadRowWrite(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    struct Balance {
        qint32 idclient, idmp, solde;
        QString dateechange;
    };
    QList<Balance> soldes;
    const QList<Exchanges::SoldeCeres> rows = Exchanges::LireAssolce(f.readAll());
    QStringList numbers;
    for (const Exchanges::SoldeCeres& r : rows) numbers << r.noclient;
    const QHash<QString, qint32> clients = KorvaneData::GetClientIDs(numbers);
    QHash<QString, qint32> cereals;
    {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT codearticle, idmp FROM echange_compo ORDER BY idechangecompo"));
        for (; !rs.Eof(); rs.MoveNext())
            if (!cereals.contains(KorvaneFunctions::CStr(rs.Field(0)))) cereals.insert(KorvaneFunctions::CStr(rs.Field(0)), KorvaneFunctions::CLng(rs.Field(1)));
        KorvaneData::CloseRs(rs);
    }
    QSet<QPair<qint32, qint32>> accounts;
    KorvaneData::ForEachIdSlice(clients.values(), QStringLiteral("SELECT idclient, idmp FROM echange_client WHERE idclient IN (%IDS%)"), {},
                                [&](const KorvaneData::RecordSet& rs) {
                                    accounts.insert({KorvaneFunctions::CLng(rs.Field(0)), KorvaneFunctions::CLng(rs.Field(1))});
                                });
    for (const Exchanges::SoldeCeres& r : rows) {
        const qint32 idclient = clients.value(r.noclient);
        if (idclient == 0) continue;
        Balance s{idclient, cereals.value(r.codearticle), r.solde, QString()};
        const QPair<qint32, qint32> key{idclient, s.idmp};
        if (!accounts.contains(key)) s.dateechange = Exchanges::DateSolde(r.dateText)->toString(QStringLiteral("yyyyMMdd"));
        accounts.insert(key);
        soldes.append(s);
    }
    KorvaneData::Transaction t;
    QList<qint32> clientIds, mps;
    for (const Balance& s : soldes) clientIds << s.idclient, mps << s.idmp;
    for (auto [column, ids] : {std::pair{QStringLiteral("idclient"), &clientIds}, std::pair{QStringLiteral("idmp"), &mps}})
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("echange_client"), column, *ids);
    QList<qint32> open;
    {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT idechange FROM echange_client WHERE quantiterestante > 0 ORDER BY idechange") + KorvaneData::ForUpdate());
        for (; !rs.Eof(); rs.MoveNext()) open << KorvaneFunctions::CLng(rs.Field(0));
        KorvaneData::CloseRs(rs);
    }
    QHash<QPair<qint32, qint32>, qint32> first;
    KorvaneData::ForEachIdSlice(clientIds,
                                QStringLiteral("SELECT idechange, idclient, idmp FROM echange_client WHERE idclient IN (%IDS%) ORDER BY idechange") +
                                    KorvaneData::ForUpdate(),
                                {}, [&](const KorvaneData::RecordSet& rs) {
                                    const QPair<qint32, qint32> key{KorvaneFunctions::CLng(rs.Field(1)), KorvaneFunctions::CLng(rs.Field(2))};
                                    if (!first.contains(key)) first.insert(key, KorvaneFunctions::CLng(rs.Field(0)));
                                });
    QList<qint32> accountIds = open;
    for (const qint32 id : std::as_const(first)) accountIds << id;
    QHash<qint32, qint64> drawn;
    KorvaneData::ForEachIdSlice(accountIds,
                                QStringLiteral("SELECT idechange, SUM(quantiteop) FROM echange_op WHERE idechange IN (%IDS%) GROUP BY idechange"), {},
                                [&](const KorvaneData::RecordSet& rs) {
                                    drawn.insert(KorvaneFunctions::CLng(rs.Field(0)), KorvaneFunctions::CLng(rs.Field(1)));
                                });
    for (const qint32 id : std::as_const(open))
        Execute(QStringLiteral("UPDATE echange_client SET quantiteechange = ?, quantiterestante = 0 WHERE idechange = ?"),
                {KorvaneFunctions::CLng(drawn.value(id)), id});
    for (const Balance& s : soldes) {
        const qint32 id = first.value({s.idclient, s.idmp});
        Execute(QStringLiteral("UPDATE echange_client SET quantiteechange = ?, quantiterestante = ?%1 WHERE idechange = ?")
                    .arg(s.solde < 0 ? QStringLiteral(", decouvert = '1'") : QString()),
                {qint32(qint64(s.solde) + drawn.value(id)), s.solde, id});
    }
    t.Commit();
}

QByteArray accountsDigest() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    KorvaneData::ForEachRow(QStringLiteral("SELECT idechange, idclient, idmp, quantiteechange, quantiterestante, decouvert FROM echange_client "
                                           "ORDER BY idechange"),
                            {}, [&](const QSqlQuery& q) {
                                for (int i = 0; i < 6; ++i) h.addData(q.value(i).toString().toUtf8() + '\x1f');
                            });
    return h.result().toHex().left(12);
}

struct Run {
    double seconds = 0;
    qint64 statements = 0;
    QByteArray digest;
};

Run measured(const std::function<void()>& import) {
    Run out;
    KorvaneData::Transaction rollback;
    const qint64 before = KorvaneData::StatementCount;
    QElapsedTimer t;
    t.start();
    try {
        import();
    } catch (const KorvaneFunctions::KvError& e) {
        std::printf("  (failed: %s)\n", qPrintable(e.description().left(160)));
    }
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    out.statements = KorvaneData::StatementCount - before;
    out.digest = accountsDigest();
    return out;  // rolled back
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qvbench::HeadlessRun headless;
    KorvaneFunctions::BatchMode = true;
    const qvbench::ClientsArgs parsed = qvbench::ParseClientsArgs(app.arguments().mid(1), 1500);
    const int clients = parsed.clients;
    const QStringList& targets = parsed.targets;
    if (targets.isEmpty()) {
        std::fprintf(stderr, "usage: balance_import_bench [--clients 1500] target...\n");
        return 2;
    }
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("cerascii")));
    for (const QString& target : targets) {
        QString error;
        if (!qvbench::ConnectTarget(target, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(target), qPrintable(error));
            return 1;
        }
        ensureSite(clients);
        KorvaneData::SetBaseOption(QStringLiteral("CeresDossier"), dir.path());
        QByteArray file;
        int named = 0;
        for (const QVariant& v : KorvaneData::ListFromReq(QStringLiteral("SELECT noclient FROM client WHERE noclient <> '' ORDER BY noclient"))) {
            file += v.toString().toLatin1() + ";XBLE;" + QByteArray::number(1000 + named % 7000) + ";01/07/2019\r\n";
            ++named;
        }
        const QString path = dir.filePath(QStringLiteral("cerascii/assolce.csv"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return 1;
        out.close();
        std::printf("%s: a file naming %d clients\n", qPrintable(target.section(QLatin1Char('@'), -1)), named);
        const Run before = measured([&] { rowByRow(path); });
        const Run rowWrites = measured([&] { setReadRowWrite(path); });
        const Run now = measured([] { Exchanges::CeresImportSoldesCereales(); });
        std::printf("  row by row:                           %.2f s, %lld statements\n", before.seconds,
                    static_cast<long long>(before.statements));
        std::printf("  read by set, one UPDATE per account: %.2f s, %lld statements\n", rowWrites.seconds,
                    static_cast<long long>(rowWrites.statements));
        std::printf("  read and written by set:              %.2f s, %lld statements\n", now.seconds, static_cast<long long>(now.statements));
        std::printf("  accounts afterwards %s\n", before.digest == now.digest && rowWrites.digest == now.digest ? "the same" : "DIFFER");
    }
    return 0;
}
