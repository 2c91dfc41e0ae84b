// Several workstations at once on one shared database: N processes, each with
// its own connection as real workstations have, run the mill's daily work
// through the program's own procedures for a bounded time; the shared
// database's invariants are checked during the run and at its end.
//
//   ./build/bench/workstations_soak --engine mariadb|postgresql|sqlite [--workstations 8] [--seconds 600] [--slice 100] [--random SEED] [--roundtrip]
//   bench/workstations.sh      (both engines, full length, servers started and stopped)
//
// With --random, each workstation draws its next operation at random from
// every kind of work (qvws::RandomKinds) and from the rows of the current
// round or the next, a sequence the seed and the workstation's number fix:
// the same seed gives each workstation the same draws.
//
// The server is the test server named by QUIVERTON_TEST_MYSQL or
// QUIVERTON_TEST_PGSQL (./test.sh and bench/workstations.sh start them on
// loopback); without it the soak says so and ends with 77 (skipped). A fresh
// database is made for the run and dropped after it. Every workstation starts
// its operation at the same slice boundary of the wall clock, all on the same
// kind of work and the same rows, so that they meet. Ends with 1 on any
// invariant violation.
//
// With --roundtrip, the backup makes its database archive halfway through,
// while the workstations write, and it is restored at the end into a new
// site as from the restore list, which must hold every invariant and the
// rows the archive counted in its snapshot.
#include "data/SiteSettings.h"
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "Invariants.h"
#include "WorkstationWork.h"
#include "BackupArchive.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/Restore.h"

#include "clients/ClientServices.h"
#include "data/AppData.h"
#include "data/Connection.h"
#include "data/LockCheck.h"
#include "manufacturing/ManufacturingServices.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "terminal/TerminalLists.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "FakeUi.h"

#include <QTextStream>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using KorvaneData::GetCount;
using qvws::Kinds;

// Rows prepared per kind: as many rounds as the run has slices of each kind.
int roundsFor(int seconds, int slice) { return int(qint64(seconds) * 1000 / slice / Kinds.size()) + 2; }

// The first line of what the user was shown.
QString refusal(const KorvaneFunctions::KvError& e, const qvtest::FakeUi* ui) {
    const QString text = ui->boxes.isEmpty() ? e.description() : ui->boxes.first().text;
    return text.simplified().left(160);
}

// One operation and its outcome line: the other workstation of the race tests.
int once(const QString& target, const QString& kind, int round, int ws, qvtest::FakeUi* ui) {
    QString error;
    if (!qvbench::ConnectTarget(target, &error)) {
        std::printf("FATAL %s\n", qPrintable(error));
        return 1;
    }
    qvws::SetUpWorkstation();
    ui->boxes.clear();  // what connecting showed is not the operation's
    // One piece of work, as each of the soak's draws: rule 4 counts it whole.
    KorvaneData::lockcheck::NewAction();
    try {
        const qvws::Outcome o = qvws::RunOne(kind, round, ws);
        // A refusal the save answered with a box: what the user read.
        const QString said = !o.done && !ui->boxes.isEmpty() ? ui->boxes.first().text.simplified() : o.key;
        std::printf("%s %s\n", o.done ? "OK" : "REFUSED", qPrintable(said));
    } catch (const KorvaneFunctions::KvError& e) {
        std::printf("REFUSED %s\n", qPrintable(refusal(e, ui)));
    }
    // Deadlocks and lock waits met on the way, retried or not.
    if (KorvaneData::ConflictsMet > 0) std::fprintf(stderr, "CONFLICTS %d\n", KorvaneData::ConflictsMet);
    return 0;
}

int workstation(const QString& target, int ws, qint64 until, int slice, int rounds, std::optional<quint32> seed, qvtest::FakeUi* ui) {
    QRandomGenerator draws(seed.value_or(0) * 1000003u + quint32(ws));
    QString error;
    if (!qvbench::ConnectTarget(target, &error)) {
        std::printf("FATAL %s\n", qPrintable(error));
        return 1;
    }
    qvws::SetUpWorkstation();
    std::fflush(stdout);
    for (;;) {
        // Every workstation starts at the same boundary of the wall clock.
        const qint64 t = QDateTime::currentMSecsSinceEpoch();
        const qint64 next = (t / slice + 1) * slice;
        if (next >= until) break;
        QThread::msleep(quint64(next - t));
        const qint64 s = next / slice;
        QString kind = Kinds.at(int(s % Kinds.size()));
        int round = int((s / Kinds.size()) % rounds);
        if (seed) {
            kind = qvws::RandomKinds.at(int(draws.bounded(quint32(qvws::RandomKinds.size()))));
            round = int((s / Kinds.size() + draws.bounded(2u)) % rounds);
        }
        ui->boxes.clear();
        KorvaneData::lockcheck::NewAction();
        qvws::Outcome o;
        QString message;
        QElapsedTimer took;
        took.start();
        try {
            o = qvws::RunOne(kind, round, ws);
        } catch (const KorvaneFunctions::KvError& e) {
            message = refusal(e, ui);
        }
        // A refusal the save answered with a box rather than a failure.
        if (!o.done && message.isEmpty() && !ui->boxes.isEmpty()) message = ui->boxes.first().text.simplified().left(160);
        std::printf("TIME %s %lld\n", qPrintable(kind), took.elapsed());
        if (o.done)
            std::printf("OK %s\n", qPrintable(kind));
        else
            std::printf("REFUSED %s %s\n", qPrintable(kind), qPrintable(message.isEmpty() ? QStringLiteral("(refusé)") : message));
        if (o.drawsRefused > 0) std::printf("DRAWSREFUSED %s %d\n", qPrintable(kind), o.drawsRefused);
        if (!o.key.isEmpty()) std::printf("CLAIM %s %d %s\n", qPrintable(kind), o.done ? 1 : 0, o.key.toUtf8().toPercentEncoding().constData());
        std::fflush(stdout);
    }
    std::printf("LOCKCHECK %lld\n", static_cast<long long>(KorvaneData::lockcheck::Found));
    return 0;
}

// --- Invariants ---------------------------------------------------------------

// Name -> rows breaking it, for the whole catalogue.
QMap<QString, int> checkInvariants() {
    return qvws::CheckCatalogue([](const QString& name, const QString& error) {
        std::printf("check \"%s\" failed: %s\n", qPrintable(name), qPrintable(error.simplified().left(160)));
    });
}

struct Claim {
    QString kind;
    bool done;
    QString key;
};

// What each save said against what the database holds.
QMap<QString, int> checkClaims(const QList<Claim>& claims, int rounds) {
    QMap<QString, int> broken;
    QSet<qint32> sentToTerminal;
    QMap<QString, int> accountOps;
    qint64 balanceClaimed = 0;
    int batchesMade = 0;
    QMap<int, int> exportsDone;
    QMap<int, int> reversalsDone;  // the deletion window's "BL envoyé à Ceres"
    // The raw-material list's forced resends and sendings, timed on the wall clock.
    struct MpForce {
        qint64 start, end;
    };
    struct MpList {
        qint64 start, read, end;  // began, list built (the marker read before), marker moved
        QString marker;           // as read
        QStringList sent;         // the terminal's numbers of the raw materials sent
    };
    struct MpMade {
        QString numero;  // on the terminal
        qint64 end;
    };
    // Batches the deletion window deleted: a batch made and reported so is gone after.
    QSet<int> fabsDeleted;
    for (const Claim& c : claims)
        if (c.kind == "suppression_fab" && c.done && !c.key.isEmpty()) fabsDeleted.insert(c.key.toInt());
    // Rounds whose note the deletion window deleted: a note made there may be gone after.
    QSet<int> notesDeleted;
    for (const Claim& c : claims)
        if (c.kind == "suppression_bl" && c.done && !c.key.isEmpty()) notesDeleted.insert(c.key.section(QLatin1Char('|'), 0, 0).toInt());
    QMap<int, QMap<QString, QList<qint64>>> editorClaims;  // round -> what -> times
    QList<MpForce> mpForces;
    QList<MpList> mpLists;
    QList<MpMade> mpMade;
    for (const Claim& c : claims) {
        auto named = [&](const char* sql) {
            const bool there = GetCount(QString::fromLatin1(sql), {c.key}) > 0;
            if (c.done && !there) ++broken["no save reported done and absent"];
            if (!c.done && there) {
                ++broken["nothing written by a failed save"];
                std::fprintf(stderr, "written by a failed save: %s %s\n", qPrintable(c.kind), qPrintable(c.key));
            }
        };
        if (c.kind == "mp_nouvelle") {
            // "name|ms": the raw material, and when its save had ended.
            const QString name = c.key.section(QLatin1Char('|'), 0, 0);
            const qint32 idmp = GetCount("SELECT MIN(idmp) FROM mp WHERE nommp = ?", {name});
            if (c.done && idmp == 0) ++broken["no save reported done and absent"];
            if (!c.done && idmp != 0) {
                ++broken["nothing written by a failed save"];
                std::fprintf(stderr, "written by a failed save: %s %s\n", qPrintable(c.kind), qPrintable(c.key));
            }
            if (c.done && idmp > 0 && idmp < 100) mpMade << MpMade{Terminal::NumeroTerminal(idmp), c.key.section(QLatin1Char('|'), 1).toLongLong()};
        } else if (c.kind == "client_nouveau") {
            named("SELECT COUNT(*) FROM client WHERE nomclient = ?");
        } else if (c.kind == "formule_nouvelle") {
            named("SELECT COUNT(*) FROM formule WHERE nomformule = ?");
        } else if (c.kind == "commande") {
            // The order's line (its accounts may have had nothing left to draw).
            named("SELECT COUNT(*) FROM commande_produit p JOIN commande c ON c.idcommande = p.idcommande WHERE c.commentairecommande = ?");
        } else if (c.kind == "transfert_client") {
            // An order reported saved is on a client that still exists.
            named("SELECT COUNT(*) FROM commande c JOIN client k ON k.idclient = c.idclient WHERE c.commentairecommande = ?");
        } else if (c.kind == "entree_bilan") {
            if (c.done) balanceClaimed += c.key.toLongLong();
        } else if (c.kind == "suppression_planning") {
            // "-trip": deleted, and so gone; "trip": a load kept on it, which then stayed.
            const bool deleted = c.key.startsWith(QLatin1Char('-'));
            const int there = GetCount("SELECT COUNT(*) FROM planning WHERE idplanning = ?", {std::abs(c.key.toInt())});
            if (c.done && (deleted ? there != 0 : there == 0)) ++broken["no save reported done and absent"];
        } else if (c.kind == "fabrication" || c.kind == "suppression_ligne") {
            ++batchesMade;
            if (!fabsDeleted.contains(c.key.toInt()) && GetCount("SELECT COUNT(*) FROM commande_fab WHERE idfab = ?", {c.key.toInt()}) == 0)
                ++broken["no save reported done and absent"];
        } else if (c.kind == "suppression_fab") {
            if (c.done && !c.key.isEmpty() && GetCount("SELECT COUNT(*) FROM fab WHERE idfab = ?", {c.key.toInt()}) != 0)
                ++broken["no save reported done and absent"];
        } else if (c.kind == "suppression_bl") {
            if (c.done && GetCount("SELECT COUNT(*) FROM bl WHERE idbl = ?", {c.key.section(QLatin1Char('|'), 1).toInt()}) != 0)
                ++broken["no save reported done and absent"];
        } else if (c.kind == "deduction_bl") {
            if (c.done) ++reversalsDone[c.key.toInt()];
        } else if (c.kind == "export_facturation" || c.kind == "facture_tableau") {
            if (c.done) ++exportsDone[c.key.toInt()];
        } else if (c.kind.startsWith("stock_")) {
            if (GetCount("SELECT COUNT(*) FROM stock_op WHERE idstockop = ?", {c.key.toInt()}) == 0)
                ++broken["no save reported done and absent"];
        } else if (c.kind == "bl") {
            if (GetCount("SELECT COUNT(*) FROM bl WHERE idbl = ?", {c.key.toInt()}) == 0) ++broken["no save reported done and absent"];
        } else if (c.kind == "compte_client" && c.done) {
            ++accountOps[c.key];
        } else if (c.kind == "formule_modifiee") {
            // "comment|batch": the order line saved on formula 2, and the batch made for it.
            const QString comment = c.key.section(QLatin1Char('|'), 0, 0);
            const bool there = GetCount("SELECT COUNT(*) FROM commande_produit p JOIN commande c ON c.idcommande = p.idcommande "
                                        "WHERE c.commentairecommande = ?",
                                        {comment}) > 0;
            if (c.done && !there) ++broken["no save reported done and absent"];
            const int idfab = c.key.section(QLatin1Char('|'), 1).toInt();
            if (idfab > 0) {
                ++batchesMade;
                if (GetCount("SELECT COUNT(*) FROM commande_fab WHERE idfab = ?", {idfab}) == 0) ++broken["no save reported done and absent"];
            }
        } else if (c.kind == "liste_mp") {
            const QStringList f = c.key.split(QLatin1Char(' '));
            if (f.value(0) == QLatin1String("F"))
                mpForces << MpForce{f.value(1).toLongLong(), f.value(2).toLongLong()};
            else
                mpLists << MpList{f.value(1).toLongLong(), f.value(2).toLongLong(), f.value(3).toLongLong(), f.value(4),
                                  f.value(5).split(QLatin1Char(','), Qt::SkipEmptyParts)};
        } else if (c.kind == "bl_fenetre" || c.kind == "vidange_client") {
            // "round|what|ms": a note (N), a load taken off (R), a weighed
            // quantity set to 0 (Z), a load (L), a requirement (E).
            const QStringList f = c.key.split(QLatin1Char('|'));
            if (c.done) editorClaims[f.value(0).toInt()][f.value(1)] << f.value(2).toLongLong();
            if (c.done && f.value(1) == QLatin1String("N") && !notesDeleted.contains(f.value(0).toInt()) &&
                KorvaneData::GetBLID(qvws::NoteClient, qvws::NoteTrip(f.value(0).toInt())) == 0)
                ++broken["no save reported done and absent"];
        } else if (c.kind == "liste_formules") {
            for (const QString& id : c.key.split(QLatin1Char(','), Qt::SkipEmptyParts)) sentToTerminal.insert(id.toInt());
        }
    }
    // What a trip editor writes stands on what holds when it commits: a note
    // whose commit began after its client's only load was taken off, or after
    // that load's weighed quantity was set to 0, was made from what the grid
    // showed before; so was a load committed after its client's card
    // required full emptying, on a truck not equipped for it. (Done the other
    // way round, a load taken off or unweighed after its note, a requirement
    // added after the load, the rows are the same and nothing is wrong: only
    // the times tell.)
    const auto after = [&](const char* rule, const QList<qint64>& earlier, const QList<qint64>& later) {
        broken[rule] += 0;
        if (earlier.isEmpty()) return;
        const qint64 first = *std::min_element(earlier.cbegin(), earlier.cend());
        for (qint64 t : later)
            if (t > first) ++broken[rule];
    };
    for (auto it = editorClaims.constBegin(); it != editorClaims.constEnd(); ++it) {
        after("a note made only over its client's loads still on the trip", it.value().value("R"), it.value().value("N"));
        after("a note made only over weighed loads", it.value().value("Z"), it.value().value("N"));
        after("a load only where its client's requirements allow it", it.value().value("E"), it.value().value("L"));
    }
    // Every batch made during the run was in a formula list sent, or is in the next one.
    for (qint32 idfab : Terminal::FichierFormules().idfabs) sentToTerminal.insert(idfab);
    broken["every batch reaches the terminal"] += 0;
    for (const QVariant& idfab : KorvaneData::ListFromReq(QStringLiteral("SELECT idfab FROM fab WHERE idfab > ?"), {rounds}))
        if (!sentToTerminal.contains(idfab.toInt())) {
            ++broken["every batch reaches the terminal"];
            // Which batch, and where the marker stands, for whoever reads the failure.
            QTextStream(stderr) << "batch " << idfab.toInt() << " in no formula list; marker at "
                                << KorvaneData::GetBaseOption(QStringLiteral("NoDerniereFormule"), QStringLiteral("0")) << "\n";
        }
    // A forced resend of the raw-material list reaches the terminal: once a
    // force is done, today's marker is seen again only after a list was sent
    // (begun before that sight ended) that holds every raw material the run
    // started with (numbered below 10, none deleted) and every one reported
    // made before the force began.
    const QString today = KorvaneFunctions::SysClock().today().toString(QStringLiteral("ddMMyy"));
    QStringList prepared;
    for (const QVariant& id : KorvaneData::ListFromReq(QStringLiteral("SELECT idmp FROM mp WHERE idmp < 10")))
        prepared << Terminal::NumeroTerminal(id.toInt());
    broken["a forced resend of the raw-material list is sent"] += 0;
    // A sight is a list that found its day's list sent and sent nothing: told
    // by what it sent, not by the day the run ends on (a run across midnight
    // saw yesterday's marker as its day's).
    QList<MpList> sights;  // lists that found the day's list sent, and the marker as the run left it
    for (const MpList& l : mpLists)
        if (l.sent.isEmpty()) sights << l;
    if (KorvaneData::GetBaseOption(QStringLiteral("DateFichierMP"), QStringLiteral("010105")) == today)
        sights << MpList{std::numeric_limits<qint64>::max(), 0, std::numeric_limits<qint64>::max(), today, {}};
    for (const MpForce& f : mpForces) {
        QStringList needed = prepared;
        for (const MpMade& m : mpMade)
            if (m.end < f.start) needed << m.numero;
        for (const MpList& seen : sights) {
            if (seen.start <= f.end) continue;
            const bool sent = std::any_of(mpLists.cbegin(), mpLists.cend(), [&](const MpList& l) {
                return !l.sent.isEmpty() && l.start < seen.end &&
                       std::all_of(needed.cbegin(), needed.cend(), [&](const QString& n) { return l.sent.contains(n); });
            });
            if (!sent) {
                ++broken["a forced resend of the raw-material list is sent"];
                std::fprintf(stderr, "raw-material list forced at %lld, today's marker seen at %lld with no whole list sent before\n",
                             static_cast<long long>(f.start), static_cast<long long>(seen.start));
                break;
            }
        }
    }
    // Every list sent holds the raw materials the run started with.
    broken["a raw-material list sent is whole"] += 0;
    for (const MpList& l : mpLists)
        if (!l.sent.isEmpty())
            for (const QString& n : prepared)
                if (!l.sent.contains(n)) {
                    ++broken["a raw-material list sent is whole"];
                    break;
                }
    for (const char* p : {"contrat", "echange", "boni"}) {
        const int stored = GetCount(QStringLiteral("SELECT COUNT(*) FROM %1_op WHERE id%1 = 1 AND idproduit = 0").arg(QLatin1String(p)));
        if (stored > accountOps.value(QLatin1String(p))) {
            broken["nothing written by a failed save"] += stored - accountOps.value(p);
            std::fprintf(stderr, "written by a failed save: %s operations, %d stored, %d claimed\n", p, stored, accountOps.value(p));
        }
        if (stored < accountOps.value(QLatin1String(p))) broken["no save reported done and absent"] += accountOps.value(p) - stored;
    }
    // The balance's raw material: its start, and every receipt and correction reported saved.
    const qint64 balanceStock = GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp});
    if (balanceStock != qvws::BalanceStart + balanceClaimed) {
        std::fprintf(stderr, "balance raw material: %lld in stock, %lld expected\n", static_cast<long long>(balanceStock),
                     static_cast<long long>(qvws::BalanceStart + balanceClaimed));
        ++broken["stock = start + every receipt and correction reported saved"];
    } else {
        broken["stock = start + every receipt and correction reported saved"] += 0;
    }
    // Each of its balances was made for a receipt, which opened the series it is in.
    broken["a balance without its receipt"] +=
        GetCount("SELECT COUNT(*) FROM stock_serie WHERE idmp = ?", {qvws::BalanceMp}) -
        (1 + GetCount("SELECT COUNT(DISTINCT idstockserie) FROM stock_entree WHERE idmp = ?", {qvws::BalanceMp}));
    // Batches are made only by the batch kinds, each one reported.
    // (The batch editor's batches are the soak's own, given their line by the destination frame.)
    const int made = GetCount("SELECT COUNT(*) FROM fab WHERE idfab IN (SELECT idfab FROM commande_fab) AND (idfab < ? OR idfab >= ?) "
                              "AND (idfab < ? OR idfab >= ?)",
                              {qvws::FirstModFab, qvws::ModFab(rounds), qvws::PartFab(0), qvws::PartFab(rounds)});
    if (made > batchesMade) broken["nothing written by a failed save"] += made - batchesMade;
    // Each note to invoice in the Ceres file once, less the reversals the
    // deletion window sent of it: sends and reversals of a note alternate.
    QMap<int, int> exported;
    for (int idbl : qvws::NotesExportees()) ++exported[idbl];
    QMap<int, int> reversed;
    for (int idbl : qvws::NotesDeduites()) ++reversed[idbl];
    broken["each note invoiced once"] += 0;
    for (auto it = exported.constBegin(); it != exported.constEnd(); ++it) {
        const int net = it.value() - reversed.value(it.key());
        if (net > 1) broken["each note invoiced once"] += net - 1;
        if (exportsDone.value(it.key()) == 0) ++broken["nothing written by a failed save"];
    }
    broken["a note reversed only once sent"] += 0;
    for (auto it = reversed.constBegin(); it != reversed.constEnd(); ++it) {
        if (it.value() > exported.value(it.key())) broken["a note reversed only once sent"] += it.value() - exported.value(it.key());
        if (it.value() > reversalsDone.value(it.key())) broken["nothing written by a failed save"] += it.value() - reversalsDone.value(it.key());
    }
    for (auto it = reversalsDone.constBegin(); it != reversalsDone.constEnd(); ++it)
        if (reversed.value(it.key()) == 0) ++broken["no save reported done and absent"];
    // A note sent to accounting, and not reversed since: its line keeps the
    // price the file says (reversed, the line may be priced again).
    broken["an invoiced line keeps the price sent"] += 0;
    for (auto it = exported.constBegin(); it != exported.constEnd(); ++it)
        if (it.value() > reversed.value(it.key()))
            broken["an invoiced line keeps the price sent"] +=
                GetCount("SELECT COUNT(*) FROM commande_produit WHERE idproduit = ? AND prixproduit <> 250",
                         {qvws::ExportLine(it.key() - qvws::FirstExportBl)});
    // A note whose last record in the accounting file is a send is marked
    // invoiced, whatever the board's "Supprimer facture" did meanwhile; one
    // whose last record is its reversal is not.
    broken["a note sent to accounting is marked invoiced"] += 0;
    broken["a note reversed in accounting is not marked invoiced"] += 0;
    for (auto it = exported.constBegin(); it != exported.constEnd(); ++it) {
        const bool invoiced =
            KorvaneData::GetStringValue(QStringLiteral("SELECT facture FROM bl WHERE idbl = ?"), QString(), {it.key()}) == QLatin1String("1");
        if (it.value() > reversed.value(it.key()) && !invoiced) ++broken["a note sent to accounting is marked invoiced"];
        if (it.value() == reversed.value(it.key()) && invoiced) ++broken["a note reversed in accounting is not marked invoiced"];
    }
    for (auto it = exportsDone.constBegin(); it != exportsDone.constEnd(); ++it)
        if (exported.value(it.key()) == 0) ++broken["no save reported done and absent"];
    broken["no save reported done and absent"] += 0;
    broken["nothing written by a failed save"] += 0;
    return broken;
}

// What a workstation was told when its save did not go through, as the
// program says it: a refusal in French that names what happened. Anything
// else (a driver's text, an SQL state, an error number of the engine) is a
// raw database error that reached a user.
bool knownRefusal(QString text) {
    // A refusal raised with its number is still the program's own text.
    static const QRegularExpression number(QStringLiteral("^Erreur n°3197 : "));
    text.remove(number);
    static const QRegularExpression raw(QStringLiteral("SQLSTATE|ERROR:|\\[\\d{5}\\]|Duplicate entry|Deadlock|deadlock|Lock wait|"
                                                       "violates|constraint|QMYSQL|QPSQL|Erreur n°-?\\d+"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (raw.match(text).hasMatch()) return false;
    static const QStringList known{
        "vient d'être supprim", "vient d'être retiré", "vient d'être pris", "Un autre poste", "par un autre poste",
        "est utilisé", "est déjà utilisé", "n'existe pas", "n'existe plus", "Ce produit fait déjà partie", "Planning archivé",
        "ce planning n'est pas vide", "Le numéro de client est invalide", "(aucune charge à déplacer)", "(pas chargé",
        "(pas supprimé", "(pas de bon", "(pas pesé", "(pas retiré", "(fiche non enregistrée)", "vidange intégrale est requise", "(réception introuvable)", "(quantité plus modifiable)", "(refusé)", "déjà",
        "(pas ajusté", "(pas marqué", "(compte introuvable)", "(compte non enregistré)", "(pas déplacé", "(pas de pré-planning", "(pas de fabrication",
    };
    for (const QString& k : known)
        if (text.contains(k, Qt::CaseInsensitive)) return true;
    return false;
}

// The deadlocks the server counted, since it started (MariaDB) or on the database (PostgreSQL).
qint64 serverDeadlocks(bool mysql) {
    try {
        if (mysql) {
            KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Innodb_deadlocks'"));
            const qint64 n = rs.Eof() ? -1 : rs.Field(1).toLongLong();
            KorvaneData::CloseRs(rs);
            return n;
        }
        return KorvaneData::GetCount(QStringLiteral("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"));
    } catch (const KorvaneFunctions::KvError&) {
        return -1;
    }
}

void addTo(QMap<QString, int>& total, const QMap<QString, int>& more) {
    for (auto it = more.constBegin(); it != more.constEnd(); ++it) total[it.key()] += it.value();
}

// The embedded engine's "server": a folder of this run's database files.
QString serverOf(const QString& engine) {
    if (engine == "sqlite") {
        const QString folder = QDir::tempPath() + QStringLiteral("/qvsoak-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(folder);
        return QStringLiteral("sqlite:") + folder;
    }
    return qEnvironmentVariable(engine == "mariadb" ? "QUIVERTON_TEST_MYSQL" : "QUIVERTON_TEST_PGSQL");
}

void dropDatabase(const QString& target) {
    if (target.startsWith(QLatin1String("sqlite:"))) {
        for (const char* end : {"", "-wal", "-shm"}) QFile::remove(target.mid(7) + QLatin1String(end));
        return;
    }
    const QUrl url(target);
    const bool mysql = url.scheme() == QLatin1String("mysql");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(mysql ? QStringLiteral("QMYSQL") : QStringLiteral("QPSQL"), QStringLiteral("soak_drop"));
        admin.setHostName(url.host());
        admin.setPort(url.port());
        admin.setUserName(url.userName());
        admin.setPassword(url.password());
        if (!mysql) admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + url.path().mid(1));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("soak_drop"));
}

// The round trip of a backup: the archive made halfway through the run, while
// the workstations write, restored after it into a new site, which must hold
// every invariant and the rows of the archive's snapshot. Its failures.
int restoreRoundTrip(const QString& server, const QString& name, const qvws::ArchiveMade& made) {
    const QString target = server + QLatin1Char('/') + name;
    QString error;
    if (!qvbench::ConnectTarget(target, &error)) {
        std::printf("round trip: no new site: %s\n", qPrintable(error));
        return 1;
    }
    int failures = 0;
    QElapsedTimer took;
    took.start();
    QString why;
    // As an administrator restores it: the backup's archive, from the list.
    if (!Maintenance::ExtractRestore(QStringLiteral("Base"), made.path, QString(), &why)) {
        std::printf("round trip: the restore failed: %s\n", qPrintable(why));
        ++failures;
    } else {
        std::printf("round trip: restored in %lld ms into a new site\n", static_cast<long long>(took.elapsed()));
        const QMap<QString, int> broken = checkInvariants();
        for (auto it = broken.constBegin(); it != broken.constEnd(); ++it)
            if (it.value() > 0) {
                std::printf("round trip: invariant broken in the restored site: %s (%d)\n", qPrintable(it.key()), it.value());
                failures += it.value();
            }
        int tables = 0;
        for (auto it = made.rows.constBegin(); it != made.rows.constEnd(); ++it, ++tables) {
            const qint64 n = GetCount(QStringLiteral("SELECT COUNT(*) FROM ") + KorvaneData::CheckIdentifier(it.key()));
            if (n != it.value()) {
                std::printf("round trip: %s has %lld rows, the snapshot %lld\n", qPrintable(it.key()), static_cast<long long>(n),
                            static_cast<long long>(it.value()));
                ++failures;
            }
        }
        std::printf("round trip: %d invariants held, %d tables with the snapshot's rows\n", int(broken.size()), tables);
    }
    std::fflush(stdout);
    KorvaneData::Disconnect();
    dropDatabase(target);
    return failures;
}

int driver(const QString& engine, int workstations, int seconds, int slice, std::optional<quint32> seed, bool roundTrip) {
    const QString server = serverOf(engine);
    if (server.isEmpty()) {
        std::printf("workstations_soak: no %s test server (QUIVERTON_TEST_%s unset): skipped\n", qPrintable(engine),
                    engine == "mariadb" ? "MYSQL" : "PGSQL");
        return 77;
    }
    // QV_SOAK_DB_PREFIX: the name its databases begin with on a shared server.
    const QString target = server + QStringLiteral("/%1_%2_%3")
                                        .arg(qEnvironmentVariable("QV_SOAK_DB_PREFIX", QStringLiteral("qvsoak")), engine)
                                        .arg(QCoreApplication::applicationPid());
    QString error;
    if (!qvbench::ConnectTarget(target, &error)) {
        std::fprintf(stderr, "workstations_soak: %s\n", qPrintable(error));
        return 1;
    }
    const int rounds = roundsFor(seconds, slice);
    QTemporaryDir exports;
    {
        KorvaneData::Transaction t;
        qvws::Prepare(rounds, exports.path());
        t.Commit();
    }
    std::printf("engine %s, %d workstations, %d s, slices of %d ms%s\n", qPrintable(engine), workstations, seconds, slice,
                seed ? qPrintable(QStringLiteral(", random draws of seed %1").arg(*seed)) : "");
    std::fflush(stdout);
    const qint64 deadlocksBefore = serverDeadlocks(engine == "mariadb");

    const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
    QList<QProcess*> children;
    // Each workstation's own settings (its default depot), not the user's running the soak.
    QTemporaryDir settings;
    for (int i = 0; i < workstations; ++i) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.filePath(QStringLiteral("ws%1").arg(i)));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{"--child", QString::number(i), "--target", target, "--until", QString::number(until), "--slice", QString::number(slice),
                         "--rounds", QString::number(rounds)};
        if (seed) args << "--random" << QString::number(*seed);
        p->start(QCoreApplication::applicationFilePath(), args);
        children << p;
    }
    // Checked during the run too: a violation seen only for a moment counts.
    QMap<QString, int> during;
    QElapsedTimer clock;
    clock.start();
    std::optional<qvws::ArchiveMade> archived;
    while (QDateTime::currentMSecsSinceEpoch() < until + 2000) {
        if (roundTrip && !archived && QDateTime::currentMSecsSinceEpoch() >= until - qint64(seconds) * 500) {
            QElapsedTimer took;
            took.start();
            archived = qvws::MakeDatabaseArchive();
            if (archived->ok)
                std::printf("round trip: the backup made %s (%lld bytes) in %lld ms while the workstations write\n",
                            qPrintable(QFileInfo(archived->path).fileName()), static_cast<long long>(QFileInfo(archived->path).size()),
                            static_cast<long long>(took.elapsed()));
            else
                std::printf("round trip: no archive: %s\n", qPrintable(archived->error));
            std::fflush(stdout);
        }
        bool running = false;
        for (QProcess* p : children) running = running || p->state() != QProcess::NotRunning;
        if (!running) break;
        QThread::msleep(200);
        QCoreApplication::processEvents();
        if (clock.elapsed() > 5000) {
            clock.restart();
            const QMap<QString, int> now = checkInvariants();
            for (auto it = now.constBegin(); it != now.constEnd(); ++it) during[it.key()] = std::max(during.value(it.key()), it.value());
        }
    }
    QMap<QString, int> done;
    QMap<QString, QMap<QString, int>> refused;
    QMap<QString, qint64> ms;  // time spent per kind
    QList<Claim> claims;
    int exitFailures = 0;
    qint64 lockFindings = 0;  // the row-lock checker's, on the workstations' stderr
    int drawsRefused = 0;     // accounts found empty by an order line's allocation
    for (QProcess* p : children) {
        // Bounded: a workstation stuck past the end is killed and counted.
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(120000)) {
            p->kill();
            p->waitForFinished(5000);
            ++exitFailures;
        } else if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            std::printf("workstation ended with %d (%s)\n", p->exitCode(), p->exitStatus() == QProcess::NormalExit ? "exit" : "crash");
            ++exitFailures;
        }
        for (const QByteArray& raw : p->readAllStandardOutput().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith("OK ")) {
                ++done[line.mid(3)];
            } else if (line.startsWith("REFUSED ")) {
                const QString rest = line.mid(8);
                ++refused[rest.section(' ', 0, 0)][rest.section(' ', 1)];
            } else if (line.startsWith("TIME ")) {
                ms[line.section(' ', 1, 1)] += line.section(' ', 2, 2).toLongLong();
            } else if (line.startsWith("CLAIM ")) {
                const QStringList f = line.split(' ');
                claims << Claim{f.value(1), f.value(2) == "1", QString::fromUtf8(QByteArray::fromPercentEncoding(f.value(3).toUtf8()))};
            } else if (line.startsWith("DRAWSREFUSED ")) {
                drawsRefused += line.section(' ', 2, 2).toInt();
            } else if (line.startsWith("LOCKCHECK ")) {
                lockFindings += line.mid(10).toLongLong();
            } else if (line.startsWith("FATAL ")) {
                std::printf("%s\n", qPrintable(line));
                ++exitFailures;
            }
        }
        delete p;
    }
    const double elapsed = double(seconds);

    // Every refusal a user read is the program's own French text.
    QMap<QString, int> rawErrors;
    for (auto k = refused.constBegin(); k != refused.constEnd(); ++k)
        for (auto it = k.value().constBegin(); it != k.value().constEnd(); ++it)
            if (!knownRefusal(it.key())) rawErrors[k.key() + QStringLiteral(": ") + it.key()] += it.value();
    const qint64 deadlocksAfter = serverDeadlocks(engine == "mariadb");

    QMap<QString, int> violations = checkInvariants();
    for (auto it = during.constBegin(); it != during.constEnd(); ++it) violations[it.key()] = std::max(violations.value(it.key()), it.value());
    addTo(violations, checkClaims(claims, rounds));

    std::printf("\n%-20s %8s %8s %8s  %s\n", "operation", "done", "refused", "ms/op", "refusal messages");
    int totalDone = 0;
    for (const QString& k : seed ? qvws::RandomKinds : Kinds) {
        int nref = 0;
        for (int n : refused.value(k)) nref += n;
        totalDone += done.value(k);
        const int n = done.value(k) + nref;
        std::printf("%-20s %8d %8d %8lld", qPrintable(k), done.value(k), nref, n ? ms.value(k) / n : 0);
        bool first = true;
        for (auto it = refused.value(k).constBegin(); it != refused.value(k).constEnd(); ++it) {
            std::printf("%s%dx \"%s\"", first ? "  " : "; ", it.value(), qPrintable(it.key()));
            first = false;
        }
        std::printf("\n");
    }
    std::printf("\n%-48s %s   (%lld rules of the catalogue checked every 5 s and at the end, and the workstations' claims)\n", "invariant",
                "violations", static_cast<long long>(qvws::Catalogue().size()));
    int total = 0;
    for (auto it = violations.constBegin(); it != violations.constEnd(); ++it) {
        std::printf("%-48s %d\n", qPrintable(it.key()), it.value());
        total += it.value();
    }
    // The rows that break a rule at the end, to start looking from.
    for (const qvws::Invariant& inv : qvws::Catalogue()) {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(inv.sql);
        for (int n = 0; !rs.Eof() && n < 5; rs.MoveNext(), ++n) {
            QStringList row;
            for (int i = 0; i < rs.FieldCount(); ++i) row << rs.Field(i).toString();
            std::printf("  breaking \"%s\": %s\n", qPrintable(inv.name), qPrintable(row.join(QStringLiteral(", "))));
        }
        KorvaneData::CloseRs(rs);
    }
    int raw = 0;
    for (auto it = rawErrors.constBegin(); it != rawErrors.constEnd(); ++it) {
        std::printf("raw error shown %dx: %s\n", it.value(), qPrintable(it.key()));
        raw += it.value();
    }
    std::printf("\nthroughput: %.1f operations/s (%d in %.0f s); workstations failed: %d; violations: %d; raw errors: %d; "
                "deadlocks counted by the server: %lld; row-lock checker findings: %lld; account draws refused (account empty): %d\n",
                totalDone / elapsed, totalDone, elapsed, exitFailures, total, raw,
                deadlocksAfter < 0 ? -1LL : deadlocksAfter - std::max<qint64>(deadlocksBefore, 0), static_cast<long long>(lockFindings),
                drawsRefused);
    KorvaneData::Disconnect();
    dropDatabase(target);
    int roundTripFailures = 0;
    if (roundTrip) {
        roundTripFailures = archived && archived->ok
                                ? restoreRoundTrip(server, target.section(QLatin1Char('/'), -1) + QStringLiteral("_r"), *archived)
                                : 1;
    }
    // A save that broke a rule of several workstations fails the run like a violation.
    return total == 0 && raw == 0 && exitFailures == 0 && lockFindings == 0 && roundTripFailures == 0 ? 0 : 1;
}

}  // namespace

namespace {
std::optional<quint32> seedOf(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text.toUInt();
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;
    auto ui = std::make_unique<qvtest::FakeUi>();
    qvtest::FakeUi* fake = ui.get();
    KorvaneFunctions::SetUi(std::move(ui));
    KorvaneFunctions::BatchMode = false;  // boxes go to the fake, whose texts are the refusals
    KorvaneData::lockcheck::Enable();  // a save that breaks a rule of several workstations says so on stderr
    // What the account computation asks of the manufacturing side, as the program wires it.
    static Manufacturing::OrderLineQuantitiesService quantities;
    Clients::services::orderLineQuantities.install(&quantities);

    const QStringList args = app.arguments().mid(1);
    auto value = [&](const char* name, const QString& def) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : def;
    };
    if (args.contains("--once"))
        return once(value("--target", {}), value("--once", {}), value("--round", "0").toInt(), value("--ws", "1").toInt(), fake);
    if (args.contains("--child"))
        return workstation(value("--target", {}), value("--child", "0").toInt(), value("--until", "0").toLongLong(),
                           value("--slice", "100").toInt(), value("--rounds", "1").toInt(), seedOf(value("--random", {})), fake);
    const QString engine = value("--engine", {});
    if (engine != "mariadb" && engine != "postgresql" && engine != "sqlite") {
        std::fprintf(stderr, "usage: workstations_soak --engine mariadb|postgresql|sqlite [--workstations 8] [--seconds 600] [--slice 100] [--random SEED]\n");
        return 2;
    }
    // bench/workstations.sh lengthens the short run that ./test.sh makes (and may give another seed).
    const QString workstations = qEnvironmentVariable("QV_SOAK_WORKSTATIONS", value("--workstations", "8"));
    const QString seconds = qEnvironmentVariable("QV_SOAK_SECONDS", value("--seconds", "600"));
    const QString seed = qEnvironmentVariable("QV_SOAK_SEED", value("--random", {}));
    return driver(engine, workstations.toInt(), seconds.toInt(), value("--slice", "100").toInt(), seedOf(seed), args.contains("--roundtrip"));
}
