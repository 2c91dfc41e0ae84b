// Client renumbering from a file (Clients::ChangeNumerosClientsFichier) on
// each target: a 5 MB file whose lines name no client of the site (goal:
// within 5 s on every engine), then a file that renumbers every client of the
// site along one cycle (each new number the next client's), checked to be a
// permutation afterwards. A target without its clients is given them first
// (--clients, 500 unless told). Prints the time of each file.
//
//   ./build/bench/renumbering_bench [--clients 500] sqlite:/tmp/renum.db mysql://user:pass@host:port/renum [psql://...]
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "base/ErrorHandler.h"
#include "clients/ClientTransfer.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString number(int i) { return QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')); }

void ensureClients(int count) {
    if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM client")) >= count) return;
    KorvaneData::Transaction t;
    for (int i = 1; i <= count; ++i)
        KorvaneData::Execute(QStringLiteral("INSERT INTO client (noclient, nomclient, idcommercial, itineraire, commentaire) VALUES (?, ?, 0, '', '')"),
                             {number(i), QStringLiteral("Client %1").arg(i)});
    t.Commit();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

double timed(const QString& path) {
    QElapsedTimer t;
    t.start();
    try {
        Clients::ChangeNumerosClientsFichier(path);
    } catch (const KorvaneFunctions::KvError& e) {
        std::printf("  (refused or failed: %s)\n", e.number() == KorvaneFunctions::Err::RefusalShown ? "refused" : qPrintable(e.description().left(160)));
    }
    return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
    qvbench::HeadlessRun headless;
    KorvaneFunctions::BatchMode = true;
    const qvbench::ClientsArgs parsed = qvbench::ParseClientsArgs(app.arguments().mid(1), 500);
    const int clients = parsed.clients;
    const QStringList& targets = parsed.targets;
    if (targets.isEmpty()) {
        std::fprintf(stderr, "usage: renumbering_bench [--clients 500] target...\n");
        return 2;
    }
    QTemporaryDir dir;
    // Numbers of the 9000000 range: no client of the site has one.
    QByteArray nobody;
    for (int i = 0; nobody.size() < 5 * 1024 * 1024; ++i)
        nobody += (number(9000000 + 2 * i) + QLatin1Char(';') + number(9000001 + 2 * i)).toLatin1() + "\r\n";
    const QString nobodyPath = dir.filePath(QStringLiteral("nobody.csv"));
    if (!write(nobodyPath, nobody)) return 1;
    for (const QString& target : targets) {
        QString error;
        if (!qvbench::ConnectTarget(target, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(target), qPrintable(error));
            return 1;
        }
        ensureClients(clients);
        const QStringList before = [] {
            QStringList n;
            for (const QVariant& v : KorvaneData::ListFromReq(QStringLiteral("SELECT noclient FROM client WHERE noclient <> '' ORDER BY noclient"))) n << v.toString();
            return n;
        }();
        // Every client takes the next one's number, the last the first's.
        QByteArray cycle;
        for (int i = 0; i < before.size(); ++i) cycle += (before[(i + 1) % before.size()] + QLatin1Char(';') + before[i]).toLatin1() + "\r\n";
        const QString cyclePath = dir.filePath(QStringLiteral("cycle.csv"));
        if (!write(cyclePath, cycle)) return 1;
        std::printf("%s: %lld clients\n", qPrintable(target.section(QLatin1Char('@'), -1)), static_cast<long long>(before.size()));
        std::printf("  5 MB naming nobody (%lld lines): %.2f s\n", static_cast<long long>(nobody.count('\n')), timed(nobodyPath));
        std::printf("  every client along one cycle: %.2f s\n", timed(cyclePath));
        QStringList after;
        for (const QVariant& v : KorvaneData::ListFromReq(QStringLiteral("SELECT noclient FROM client WHERE noclient <> '' ORDER BY noclient"))) after << v.toString();
        const int distinct = int(QSet<QString>(after.begin(), after.end()).size());
        std::printf("  numbers afterwards: %lld, %d distinct%s\n", static_cast<long long>(after.size()), distinct,
                    after == before ? ", the same set" : ", NOT the same set");
    }
    return 0;
}
