#pragma once
// A generated mill for benchmarks: ten years of a mid-size compound-feed mill
// at scale 1.0 (300 raw materials, 2,000 formulas with dated versions, 1,500
// clients, 120,000 batches with 1.8 million batch lines, about 2 million
// stock operations in dated series, 60,000 delivery notes, receipts with
// lots), skewed as a real mill is: a few raw materials in most formulas, a
// few large clients, the busiest raw materials never balanced (one long
// series) and kept in two plants' silos. Every order line has its
// raw-material lines; the ledger's running sums and cached totals are those
// the program keeps. At the end about 2,000 order lines are open: on no trip
// (some on pre-planning panels, some transfers to the second plant), or on
// open trips (the last weeks' trips with their batches, some with their
// delivery notes; trips of the coming days, one loaded with 40 lines); the
// last month's delivery notes are not invoiced yet. Deterministic for a scale
// and a seed, the same on every engine; written with multi-row inserts into
// the shared connection's fresh database.
//
//   qvbench::ConnectTarget("sqlite:/tmp/mill.db", &error);
//   qvbench::MillReport r = qvbench::MakeMill(0.01, 42);
#include <QList>
#include <QMap>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QTemporaryDir;
namespace KorvaneData {
class Transaction;
}  // namespace KorvaneData

namespace qvbench {

struct MillReport {
    QList<std::pair<QString, qint64>> rows;  // table, rows written, in writing order
    double seconds = 0;
    qint64 rowsOf(const QString& table) const {
        for (const auto& [t, n] : rows)
            if (t == table) return n;
        return 0;
    }
};

// Fills the database (fresh, at schema 290) with the mill. progress, when
// given, is told each table as it is done.
MillReport MakeMill(double scale, quint32 seed, const std::function<void(const QString&)>& progress = {});

// Opens "sqlite:<file>", "mysql://user:password@host:port/database" or
// "psql://user:password@host:port/database" as the shared connection; a
// missing server database is created first, and an empty one is given the
// fresh schema. False with the reason when it cannot.
bool ConnectTarget(const QString& target, QString* error);

// True when the shared connection's database holds no batch yet.
bool MillIsEmpty();

// What every benchmark's command line holds: "--scale", "--seed", options of
// its own that take a value (in options, by name), and the target.
struct MillArgs {
    double scale = 0.1;
    quint32 seed = 42;
    QString target;
    QMap<QString, QString> options;
};
MillArgs ParseMillArgs(const QStringList& args, const QStringList& valueOptions = {}, double defaultScale = 0.1);

// The command line of the benchmarks that make their own clients on each
// target they are given: "--clients N" and the targets.
struct ClientsArgs {
    int clients = 0;
    QStringList targets;
};
ClientsArgs ParseClientsArgs(const QStringList& args, int defaultClients);

// Connects to the target and makes the mill there when it holds none,
// telling what it made; false, said on stderr under the bench's name, when
// the connection fails.
bool OpenMill(const char* bench, const MillArgs& args, MillReport* made = nullptr);

// Site settings (parametre) as a benchmark needs them, seen by this
// connection only: the table is shadowed by a temporary copy that holds the
// new values, so no row of the shared mill is written or locked (a lock held
// for the run would hold up another benchmark or tour on the same server).
// Runs inside a MillScratch, or a transaction never committed.
void SetSiteOptions(const QMap<QString, QString>& values);

// Keeps the shared mill as it is while a benchmark writes to it. On SQLite the
// connection moves to a copy of the file (commits are real; the copy is
// removed at the end); on a server, what follows runs inside one transaction
// rolled back at the end (the commits inside it are not real). Made after
// OpenMill, on its connection.
class MillScratch {
public:
    MillScratch();
    ~MillScratch();
    MillScratch(const MillScratch&) = delete;
    MillScratch& operator=(const MillScratch&) = delete;
    // False, said on stderr, when the copy could not be made.
    bool ok() const { return m_ok; }
    // What the writes go to, for the benchmark's header.
    const char* describe() const;

private:
    bool m_ok = false;
    std::unique_ptr<QTemporaryDir> m_copy;
    std::unique_ptr<KorvaneData::Transaction> m_transaction;
};

}  // namespace qvbench
