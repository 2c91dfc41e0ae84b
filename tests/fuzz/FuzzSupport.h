#pragma once
// What every harness shares: a private folder tree for the program's paths,
// answers in place of the user, trapping off so that the program's own raised
// errors come out as exceptions, and Outcome() that takes them as normal ends.
// Only a crash or a sanitizer report is a finding.
#include "base/KvError.h"
#include "data/Transaction.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace qvfuzz {

// Once per process (from LLVMFuzzerInitialize).
void SetUp();
// The folder tree of the process, ending with "/".
const QString& Folder();

// The input written as the file of that name in the folder; its path.
QString InputFile(const QString& name, const uint8_t* data, size_t size);

// The input as text, the way the program reads outside text (UTF-8).
QString Text(const uint8_t* data, size_t size);

// Runs a step of the program; an error it raises is an outcome, not a fault.
template <typename F>
void Outcome(F&& step) {
    try {
        step();
    } catch (const KorvaneFunctions::KvError&) {
    }
}

// An SQLite database at schema 290 in the folder, made the shared
// connection; once per process, for the harnesses that write rows.
void OpenDatabase();

// Runs a step inside a transaction that is never committed: whatever it
// writes is rolled back, and every input starts from the same rows.
template <typename F>
void RolledBack(F&& step) {
    KorvaneData::Transaction input;
    Outcome(step);
}

}  // namespace qvfuzz
