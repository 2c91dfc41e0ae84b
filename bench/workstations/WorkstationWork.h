#pragma once
// The mill's daily work as one workstation does it, through the program's own
// procedures, on rows that every workstation shares: what the several-
// workstations soak runs in a loop, and what the race tests run once in a
// second process while the test holds its own save open.
#include <QString>
#include <QStringList>

namespace qvws {

// The kinds of work the soak runs, one per slice in turn.
extern const QStringList Kinds;

constexpr int FirstVirginMp = 1000;   // raw materials with no series yet, one per round
constexpr int FirstDeletedMp = 5000;  // raw materials deleted by number, one per round
constexpr int SharedMp = 2;           // the one series every workstation moves (cells C1, C2 of depot 20)
constexpr int BatchMps[] = {3, 4, 5}; // the lines of every batch
constexpr int Clients = 3;            // clients 2..4 (representative 1)

// The shared rows for `rounds` rounds of each kind: depot 20 with cells C1 and
// C2; raw materials 2..5 stored there; raw materials to give a first series
// and to delete; clients; one contract, exchange and bonus (account 1, client
// 2); trips 1..rounds; batches 1..rounds of three lines (100 kg in C1 each).
// AutoStock on.
void Prepare(int rounds);

// The weighing terminal's journal of batch `lot`: one record per line, 101 kg weighed.
QString JournalOf(int lot);

struct Outcome {
    bool done = false;
    QString key;  // what the save says it wrote: a name, an identifier, an account kind; "" when nothing to check
};

// One operation of a kind (Kinds, or "journal_stockage", "debit_fab": the two
// halves of "journal_pesees") on round's rows, as workstation ws. A refusal
// comes as the program raises it.
Outcome RunOne(const QString& kind, int round, int ws);

}  // namespace qvws
