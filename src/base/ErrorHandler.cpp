#include "base/ErrorHandler.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/Conflict.h"
#include "base/HttpGet.h"
#include "base/Platform.h"
#include "base/Secrets.h"
#include "base/Services.h"
#include "base/TempFiles.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace KorvaneFunctions {

namespace {


QString defaultWsUrl(const QString& path) {
    const KorvaneFunctions::ErrorReportServices* data = KorvaneFunctions::services::errorReport.get();
    return data ? data->WSURL(path) : QString();
}

// Appends raw text to a file, secrets masked; the reason when it could not,
// written bytes included (a full disk takes the opening and refuses the write).
QString appendText(const QString& path, const QString& text) {
    QFile f(path);
    if (!KorvaneFunctions::OpenPrivateAppend(f)) return f.errorString();
    const QByteArray bytes = KorvaneFunctions::MaskSecrets(text).toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush()) return f.errorString();
    return QString();
}

// Appends raw text to a file; a failure is raised like any other.
void appendToFile(const QString& path, const QString& text) {
    const QString why = appendText(path, text);
    if (!why.isEmpty())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Impossible d'écrire dans le fichier %1 : %2").arg(path, why));
}

// The application log, or the standard error when the log cannot be written:
// a failure must reach someone, and the handler must not fail in its turn.
void appendToLogOrStderr(const QString& text) {
    if (appendText(AppLogPath(), text).isEmpty()) return;
    std::fputs((AppExeName + QStringLiteral(" : ") + KorvaneFunctions::MaskSecrets(text)).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace

QString AppLogPath() { return DataPath + AppExeName + QStringLiteral(".log"); }

QString ArgText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    return KorvaneFunctions::CStr(value);
}

KorvaneFunctions::KvError CurrentFailure() {
    try {
        throw;
    } catch (const KorvaneFunctions::KvError& e) {
        return e;
    } catch (const std::exception& e) {
        return KorvaneFunctions::KvError(KorvaneFunctions::Err::Internal, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return KorvaneFunctions::KvError(KorvaneFunctions::Err::Internal, QStringLiteral("Erreur inconnue"));
    }
}

void HandleError(bool propagate, const QString& source, const ArgList& args, const KorvaneFunctions::KvError& error) {
    // Called from a trap's handler: a conflict goes on up, untouched, to the save that retries it.
    if (KorvaneFunctions::ConflictScopes > 0 && std::current_exception()) {
        try {
            throw;
        } catch (const KorvaneFunctions::Conflict&) {
            throw;
        } catch (...) {
        }
    }
    LastErrorNumber = error.number();
    if (!TrapErrors) return;

    // A refusal: one information box where it is first trapped, then passed up
    // with nothing logged or reported on its way.
    bool refusal = error.number() == KorvaneFunctions::Err::RefusalShown;
    if (!refusal && std::current_exception()) {
        try {
            throw;
        } catch (const KorvaneFunctions::Refusal&) {
            refusal = true;
        } catch (...) {
        }
    }
    if (refusal) {
        // Unattended, the refusal is the run's one line in the log, and its end is not 0.
        if (error.number() != KorvaneFunctions::Err::RefusalShown) {
            if (!BatchMode)
                KorvaneFunctions::MsgBox(error.description(), KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK,
                                         KorvaneFunctions::AppTitle);
            else
                LogEndReason(error.description());
        }
        if (propagate) throw KorvaneFunctions::KvError(KorvaneFunctions::Err::RefusalShown, QString());
        return;
    }

    QString entry;
    if (error.number() != KorvaneFunctions::Err::PassUpMarker) {
        if (!BatchMode)
            KorvaneFunctions::MsgBox(QStringLiteral("Erreur n°%1 :\n\n%2").arg(error.number()).arg(error.description()),
                       KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
        entry = QStringLiteral("[ %1 ] [n°%2] %3")
                    .arg(KorvaneFunctions::SysClock().now().toString(QStringLiteral("dd/MM/yy HH:mm")))
                    .arg(error.number())
                    .arg(error.description()) +
                CrLf;
    }
    entry += source;
    if (!args.isEmpty()) {
        QStringList texts;
        for (const QVariant& a : args) texts << ArgText(a);
        entry += QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    PendingErrorReport += entry + CrLf;
    appendToLogOrStderr(entry + CrLf);

    if (!propagate) {
        const QString report = PendingErrorReport;
        PendingErrorReport.clear();
        SendErrorReport(report);
        return;
    }
    throw KorvaneFunctions::KvError(KorvaneFunctions::Err::PassUpMarker, QString());
}

void NoteResumedError(const QString& procedure, const KorvaneFunctions::KvError& error) {
    LastErrorNumber = error.number();
    // A failure (or refusal) already handled by a Trap below has its box and its log lines.
    const bool handled =
        error.number() == KorvaneFunctions::Err::PassUpMarker || error.number() == KorvaneFunctions::Err::RefusalShown;
    QString entry = QStringLiteral("[ %1 ] ").arg(KorvaneFunctions::SysClock().now().toString(QStringLiteral("dd/MM/yy HH:mm")));
    if (!handled) entry += QStringLiteral("[n°%1] %2").arg(error.number()).arg(error.description()) + CrLf;
    entry += procedure + QStringLiteral(" : erreur ignorée, exécution poursuivie");
    // A failure to log must not stop what the procedure chose to resume.
    appendToLogOrStderr(entry + CrLf);
}

void SendErrorReport(const QString& report) {
    const KorvaneFunctions::ErrorReportServices* data = KorvaneFunctions::services::errorReport.get();
    const QString user = data ? data->DBUser() : QString();
    const QString base = defaultWsUrl(QStringLiteral("logerror/"));
    if (base.isEmpty()) return;
    // The names are encoded too, so that a blank or "&" in them cannot break the query.
    HTTPGet(base + QStringLiteral("?computername=") + URLEncode(ComputerName) + QStringLiteral("&dbuser=") +
                URLEncode(user) + QStringLiteral("&error=") + URLEncode(KorvaneFunctions::MaskSecrets(report)),
            QStringLiteral("Korvane"), false);
}

void LogFile(const QString& name, const QString& text, bool newLine, bool dated) {
    Trap("KorvaneFunctions.LogFile", Propagate, {name, text, newLine, dated}, [&] {
        QString line;
        if (dated)
            line = QStringLiteral("[ %1 ] ").arg(KorvaneFunctions::SysClock().now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        line += text;
        if (newLine) line += CrLf;
        appendToFile(DataPath + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')) + QStringLiteral(".log"), line);
    });
}

void LogMsgBox(const QString& message, const QString& title, const QString& tag) {
    Trap("KorvaneFunctions.LogMsgBox", Propagate, {}, [&] {
        if (!BatchMode) KorvaneFunctions::MsgBox(message, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, title);
        QString line = tag.isEmpty() ? message : QStringLiteral("[%1] %2").arg(tag, message);
        appendToFile(AppLogPath(), line + CrLf);
    });
}

void AppError(const QString& message) {
    Trap("KorvaneFunctions.AppError", Propagate, {}, [&] {
        LogFile(AppExeName, message, true, true);
        if (!BatchMode)
            KorvaneFunctions::MsgBox(QStringLiteral("Erreur d'application :\n\n") + message, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK);
    });
}

void LogEndReason(const QString& text) {
    appendToLogOrStderr(QStringLiteral("[ %1 ] ").arg(SysClock().now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))) + text + CrLf);
}

void EndReason(const QString& text, const QString& title) {
    if (SomeoneToAnswer()) KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, title);
    else LogEndReason(text);
}

int BatchExitCode() {
    if (LastErrorNumber == 0) return 0;
    if (LastErrorNumber > 0 && LastErrorNumber < 256) return LastErrorNumber;
    return 1;
}

}  // namespace KorvaneFunctions
