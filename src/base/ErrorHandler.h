#pragma once
// The trapped-error chain: one box for the first failure, one log entry with a
// line per procedure, one report to the maker's web service from the outermost.
//
// Every trapping procedure keeps its tail to one line:
//
//   QString Foo(const QString& name) {
//       return Trap("Module.Foo", Propagate, {name}, [&] { ...; return result; });
//   }
//
// With Propagate the caller's own Trap takes the failure over; with Report the
// procedure ends there, returning a default-constructed result.
#include "base/AppState.h"
#include "base/KvError.h"

#include <QVariant>
#include <QVariantList>
#include <type_traits>
#include <utility>

namespace KorvaneFunctions {

inline bool BatchMode = false;
inline qint32 LastErrorNumber = 0;
inline QString PendingErrorReport;

constexpr bool Propagate = true;
constexpr bool Report = false;

using ArgList = QVariantList;

// Handles the failure `error` of procedure `source`. With propagate, throws the
// pass-up marker. Does nothing but record the number when TrapErrors is off.
void HandleError(bool propagate, const QString& source, const ArgList& args, const KorvaneFunctions::KvError& error);

// The text form an argument takes in a log line.
QString ArgText(const QVariant& value);

// Converts any exception in flight into a KvError (std::exception text, else a generic one).
KorvaneFunctions::KvError CurrentFailure();

// The user action under way, for the row-lock checker: each outermost
// trapping procedure, and each handler that reports its own failures (a
// button's, inside a modal dialog's loop too), is one action.
inline int TrapDepth = 0;
inline qint64 Actions = 0;
inline qint64 CurrentAction = 0;
class TrapFrame {
public:
    explicit TrapFrame(bool propagate) : m_was(CurrentAction) {
        if (TrapDepth++ == 0 || !propagate) CurrentAction = ++Actions;
    }
    ~TrapFrame() {
        --TrapDepth;
        CurrentAction = m_was;
    }
    TrapFrame(const TrapFrame&) = delete;
    TrapFrame& operator=(const TrapFrame&) = delete;

private:
    qint64 m_was;
};
// A part of a procedure that is an action of its own, kept whatever the rest
// does, as a user action is: a step whose work is whole by itself and which a
// run cut short leaves for the next run, or what follows the user's answer or
// an outside service's. Only where that is so: every other action commits once.
class OwnAction {
public:
    OwnAction() : m_frame(false) {}

private:
    TrapFrame m_frame;
};

// With the arguments made only when the body fails: for the procedures a long
// list calls for every cell, where making them cost more than the work itself.
//
//   Trap("Module.Cell", Propagate, [&] { return ArgList{text, x}; }, [&] { ... });
template <typename A, typename F>
    requires std::is_invocable_r_v<ArgList, A&>
auto Trap(const char* source, bool propagate, A&& argsOf, F&& body) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    const TrapFrame frame(propagate);
    if (!TrapErrors) return body();
    try {
        return body();
    } catch (...) {
        // The failure first: making the arguments must not replace it.
        const KorvaneFunctions::KvError failure = CurrentFailure();
        HandleError(propagate, QString::fromUtf8(source), argsOf(), failure);
        if constexpr (!std::is_void_v<R>) return R{};
    }
}

template <typename F>
auto Trap(const char* source, bool propagate, const ArgList& args, F&& body) -> std::invoke_result_t<F> {
    return Trap(source, propagate, [&args] { return args; }, std::forward<F>(body));
}

// The record ResumeNext keeps of a failure it stepped over.
void NoteResumedError(const QString& procedure, const KorvaneFunctions::KvError& error);

// "On Error Resume Next", made visible: runs body, and a failure inside it is
// recorded in LastErrorNumber and written to the application log with the
// procedure's name ("FrmKorvaneMain.Form_Resize"); execution then goes on
// after the call. No box, no report: the procedure chose to carry on.
// True when body ran to its end.
//
//   ResumeNext("FrmMP.Form_Unload", [&] { SaveSetting("MP", "Width", w); });
template <typename F>
bool ResumeNext(const char* procedure, F&& body) {
    try {
        body();
        return true;
    } catch (...) {
        NoteResumedError(QString::fromUtf8(procedure), CurrentFailure());
        return false;
    }
}

// Sends failure lines once to the maker's web service ("logerror/"), secrets
// masked; the answer is ignored. Used by HandleError and the SQL runner.
void SendErrorReport(const QString& report);

// Appends text to DataPath + name + ".log" (name may hold a subfolder that must exist).
void LogFile(const QString& name, const QString& text, bool newLine, bool dated);
// A critical box (unless batch mode), then the message in the application log.
void LogMsgBox(const QString& message, const QString& title, const QString& tag);
// The message in the application log, dated, then "Erreur d'application :" box.
void AppError(const QString& message);

// The application log's file path.
QString AppLogPath();
// Why a run ends that no one watches: one dated line in the application log,
// or on the standard error when the log cannot be written (a read-only or full
// data folder), where the scheduler that started the run keeps it.
void LogEndReason(const QString& text);
// Why the program cannot go on: a box for whoever is there, else LogEndReason.
void EndReason(const QString& text, const QString& title = QString());
// The process exit code for batch mode: the last error number where the
// system can carry it, else 1 so a failure never reads as success.
int BatchExitCode();

}  // namespace KorvaneFunctions
