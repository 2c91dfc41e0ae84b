#pragma once
// The system's requests to end (SIGTERM from a logout or a service stop,
// SIGINT, SIGHUP) taken through the program's own way out. The signal handler
// only writes the signal's number to a pipe; the event loop reads it, so that
// the end never cuts a statement, a file or a transaction half-way.
//
// Work that has to finish or undo a step before the program may end (a
// backup writing its archive) holds a HoldTermination: meanwhile an end asked
// waits, the work sees TerminationRequested() between its steps and stops
// cleanly, and the end goes on once the last hold is let go.
#include <functional>

namespace KorvaneFunctions {

// Installs the handlers (once; a later call changes `end`). `end` runs from
// the event loop with the signal's number once nothing holds the end back.
void EndOnSignals(std::function<void(int)> end);
// Whether the system asked the program to end, and with which signal (0: none).
bool TerminationRequested();
int TerminationSignal();
// What the signal's arrival does, for a request that comes another way (tests).
void RequestTermination(int signal);
// Forgets a request (tests).
void ClearTermination();

class HoldTermination {
public:
    HoldTermination();
    ~HoldTermination();
    HoldTermination(const HoldTermination&) = delete;
    HoldTermination& operator=(const HoldTermination&) = delete;
};

}  // namespace KorvaneFunctions
