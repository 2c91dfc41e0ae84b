#pragma once
// Another workstation got there first: its lock made ours wait too long or
// deadlock, or it took the key we were inserting. Raised instead of the
// ordinary failure only inside a save that knows what to do with it
// (KorvaneData::RetryOnConflict, data/Transaction.h); the traps in between let it pass
// up to that save.
#include "base/KvError.h"

namespace KorvaneFunctions {

class Conflict : public KvError {
public:
    enum class Kind { Lock, DuplicateKey };
    Conflict(Kind kind, qint32 number, QString description) : KvError(number, std::move(description)), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A save another workstation made moot (a row it rests on deleted, merged or
// changed meanwhile): nothing of it was written, and its text tells the user
// what the other workstation did. An information, not a failure: the trap
// that meets it shows it without an error number, and neither logs it as an
// error nor reports it.
class Refusal : public KvError {
public:
    using KvError::KvError;
};

// How many saves that handle conflicts are running.
inline int ConflictScopes = 0;

}  // namespace KorvaneFunctions
