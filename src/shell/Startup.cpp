/*
 * Takes the program from its raw arguments to a running shell, or refuses the start. Main records
 * the arguments, works out the folders, settles interrupted restores, loads the workstation
 * settings, reads the command line and then hands over to KorvaneStart, which takes the instance
 * lock, connects and shows the splash. The steps talk through shared state in KorvaneFunctions
 * (paths, CmdParams, LastErrorNumber), so each relies on what the earlier ones stored. A false
 * result travels back up through Main as the sign not to go on.
 */
#include "shell/Startup.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Secrets.h"
#include "base/Services.h"
#include "base/Status.h"
#include "base/SettingsStore.h"
#include "shell/ShellUtils.h"
#include "base/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QLockFile>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace KorvaneMain {

namespace {

// Folders are later joined to names by plain concatenation, so each must end in a slash:
// "/srv/data" becomes "/srv/data/". An empty path would become the root "/", which is why callers
// test for empty first.
QString withSlash(QString path) {
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// The command line framed by one blank at each end, in lower case.
bool hasSwitch(const QString& line, const QString& word) {
    // The blanks make it a whole-word search: "/debug" is not found in "/debugfab". The word must
    // be passed in lower case, as only the line is lowered.
    return (QLatin1Char(' ') + line.toLower() + QLatin1Char(' ')).contains(QLatin1Char(' ') + word + QLatin1Char(' '));
}

// A restore that a crash stopped part-way is completed or undone before
// anything reads its files: the settings, then the embedded database.
void finishInterruptedRestores() {
    KorvaneFunctions::RestoreServices* restore = KorvaneFunctions::services::restore.get();
    if (!restore) return;
    const auto [text, icon] = restore->FinishInterruptedRestores();
    if (text.isEmpty()) return;
    // A start calls this twice, so a second text is added after the first instead of replacing it,
    // and an error icon already set is kept whatever the second pass brings.
    RestoreNotice = RestoreNotice.isEmpty() ? text : RestoreNotice + QStringLiteral(" ; ") + text;
    RestoreNoticeIcon = RestoreNoticeIcon == KorvaneFunctions::IconError2 ? RestoreNoticeIcon : icon;
}

}  // namespace

// QUIVERTON_DATA is taken as the complete folder, with nothing appended. Otherwise the folder is
// built under XDG_DATA_HOME or, when that is empty, ~/.local/share, giving ~/.local/share/Korvane/
// followed by the program's name and a slash.
QString GetUserDataPath() {
    const QString env = qEnvironmentVariable("QUIVERTON_DATA");
    if (!env.isEmpty()) return withSlash(env);
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(base) + QStringLiteral("Korvane/") + KorvaneFunctions::AppExeName + QLatin1Char('/');
}

// Fills CmdParams and BatchMode from the arguments or, when there are none, from the first line of
// a .cmd file beside the program. AppPath must therefore be set before the call. False comes back
// only when the line has an error and nobody is there to read it.
bool ParseCommandLine() {
    QStringList errors;
    KorvaneFunctions::Trap("KorvaneFunctions.ParseCommandLine", KorvaneFunctions::Report, {}, [&] {
        KorvaneFunctions::CmdParams.clear();
        // Defaults go in first, so later lookups find "0" or an empty text for a switch that was
        // not given.
        for (const char* key : {"safemode", "backup"}) KorvaneFunctions::CmdParams.set(QString::fromLatin1(key), QStringLiteral("0"));
        for (const char* key : {"database", "user", "pass", "execute", "executebatch", "executescript"})
            KorvaneFunctions::CmdParams.set(QString::fromLatin1(key), QString());

        QString line = KorvaneFunctions::ProcessCommandLine;
        if (line.isEmpty()) {
            QFile cmd(KorvaneFunctions::AppPath + KorvaneFunctions::AppExeName + QStringLiteral(".cmd"));
            if (cmd.open(QIODevice::ReadOnly | QIODevice::Text)) {
                QTextStream in(&cmd);
                if (!in.atEnd()) line = in.readLine();
            }
        }
        // Leaves only the trapped block; BatchMode below is still worked out from the defaults.
        if (line.isEmpty()) return;

        // The process's own arguments keep their bounds, so that a command given
        // in quotes ("execsqlcmd DELETE FROM …") reaches its switch whole.
        const bool fromProcess = line == KorvaneFunctions::ProcessCommandLine && ProcessArguments.join(QLatin1Char(' ')) == line;
        const QStringList words = fromProcess ? ProcessArguments : line.split(QLatin1Char(' '));
        static const QStringList valueSwitches = {QStringLiteral("/database"), QStringLiteral("/user"),
                                                  QStringLiteral("/pass"), QStringLiteral("/execute"),
                                                  QStringLiteral("/executescript"), QStringLiteral("/executebatch")};
        // Words that match no switch are passed over without an error, which lets /debug and
        // /debugfab through; they are looked for elsewhere.
        for (int i = 0; i < words.size(); ++i) {
            const QString w = words[i].toLower();
            if (w == QLatin1String("/safemode") || w == QLatin1String("/backup")) {
                KorvaneMain::SetParam(w.mid(1), QStringLiteral("1"));
            } else if (valueSwitches.contains(w)) {
                // A value switch in last place has nothing to take, so it is reported and its
                // parameter stays empty.
                if (i == words.size() - 1) {
                    errors << QStringLiteral("Erreur dans la ligne de commande : ") + w;
                } else {
                    // The leading slash is dropped to get the key, and the value keeps its case:
                    // "/USER Anna" stores "Anna" under "user". The next word is taken as it
                    // stands, even if it begins with a slash.
                    KorvaneMain::SetParam(w.mid(1), words[i + 1]);
                    if (w == QLatin1String("/pass")) KorvaneFunctions::RegisterSecret(words[i + 1]);
                    // Steps over the value so that it is not read as a switch in its turn.
                    ++i;
                }
            }
        }
    });
    // Known before anything connects: a server that does not answer then ends
    // the run instead of asking again.
    KorvaneFunctions::BatchMode = !KorvaneFunctions::CmdParams.value(QStringLiteral("executebatch")).isEmpty();
    if (errors.isEmpty()) return true;
    // Someone at the screen sees each error and the start goes on with the parameters that could
    // be read. An unattended run logs them and stops, rather than work from an incomplete command.
    if (KorvaneFunctions::SomeoneToAnswer()) {
        for (const QString& e : errors) KorvaneFunctions::MsgBox(e, KorvaneFunctions::MsgIcon::Critical);
        return true;
    }
    for (const QString& e : errors) KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, e, true, true);
    return false;
}

QString WorkstationDecimalSeparator(const QLocale& numbers) {
    // The C locale is no setting of the user's: a French clerk's "250,50" must stay 250,50.
    if (numbers.language() == QLocale::C) return QStringLiteral(",");
    const QString sep = numbers.decimalPoint();
    // Only a point or a comma is accepted; a locale with another sign, such as the Arabic decimal
    // separator, gets the comma.
    return (sep == QLatin1String(".") || sep == QLatin1String(",")) ? sep : QStringLiteral(",");
}

// Call it before the QGuiApplication is built, since Qt picks its platform from the variable at
// that moment. True means the offscreen platform was chosen here.
bool ChooseHeadlessPlatform(const QStringList& arguments) {
    // Any of these being set means a display or an explicit choice exists, and it is left alone.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return false;
    const bool unattended = std::any_of(arguments.begin(), arguments.end(), [](const QString& a) {
        const QString w = a.toLower();
        // The plain /execute is not among these, so with no display it does not select the
        // offscreen platform.
        return w == QLatin1String("/executebatch") || w == QLatin1String("/executescript") || w == QLatin1String("/backup");
    });
    if (!unattended) return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

// By default Qt leaves its event loop when the last window closes, so closing the splash before
// another window opens could end the program.
void EndOnlyWhenAsked() { QGuiApplication::setQuitOnLastWindowClosed(false); }

bool Main(const QStringList& arguments) {
    KorvaneFunctions::ProcessCommandLine = arguments.join(QLatin1Char(' '));
    ProcessArguments = arguments;
    // Set ahead of the first Trap of the run, directly from the raw line, because the command line
    // proper is parsed much later.
    KorvaneFunctions::TrapErrors = !hasSwitch(KorvaneFunctions::ProcessCommandLine, QStringLiteral("/debug"));
    return KorvaneFunctions::Trap("KorvaneFunctions.Main", KorvaneFunctions::Report, {}, [&] {
        KorvaneFunctions::ComputerName = KorvaneFunctions::SysMachine().computerName().left(255);
        const QString home = qEnvironmentVariable("QUIVERTON_HOME");
        // QUIVERTON_HOME can move the working folder elsewhere, while ShippedPath, unless already
        // set, stays with the executable.
        KorvaneFunctions::AppPath = withSlash(home.isEmpty() ? QCoreApplication::applicationDirPath() : home);
        if (KorvaneFunctions::ShippedPath.isEmpty()) KorvaneFunctions::ShippedPath = withSlash(QCoreApplication::applicationDirPath());
        // From here on relative paths are resolved against AppPath, whatever folder the program
        // was launched from.
        QDir::setCurrent(KorvaneFunctions::AppPath);
        KorvaneFunctions::CommonPath = KorvaneFunctions::AppPath + QStringLiteral("Common/");
        KorvaneFunctions::DataPath = GetUserDataPath();
        QDir().mkpath(KorvaneFunctions::DataPath);
        finishInterruptedRestores();
        KorvaneFunctions::LoadWorkstationSettings();
        // Needs AppPath for the .cmd file, and must come before KorvaneStart, which reads the
        // backup parameter.
        if (!ParseCommandLine()) return false;
        KorvaneFunctions::DecimalSeparator = WorkstationDecimalSeparator(QLocale::system());
        return KorvaneMain::KorvaneStart();
    });
}

}  // namespace KorvaneMain

namespace KorvaneMain {

void AppInit() {
    KorvaneFunctions::Trap("AppConfig.AppInit", KorvaneFunctions::Propagate, {}, [&] {
        KorvaneFunctions::RegAppName = QStringLiteral("Quiverton");
        KorvaneFunctions::AppTables = {
            "bl", "boni_client", "boni_op", "camion", "cdc", "changement", "client", "client_cdc", "client_coord",
            "client_tel", "commande", "commande_fab", "commande_formule", "commande_mp", "commande_mp_produit",
            "commande_planning", "commande_produit", "commercial", "complement", "compo", "contrat_client",
            "contrat_op", "echange_client", "echange_compo", "echange_mp", "echange_op", "echange_ps", "fab",
            "fabricant", "fab_formule", "fab_mp", "formule", "formule_cdc", "formule_compo", "formule_mp", "liste",
            "liste_element", "marchandise", "modeemploi", "mp", "mp_compo", "mp_val", "parametre",
            "pesee_melangeuse", "planning", "preplanning", "preplanning_produit", "stock_entree", "stock_op",
            "stock_serie", "tolerance", "val"};
        // Framed with blanks so that the switch is matched as a whole word, at either end of the
        // line too.
        const QString line = QLatin1Char(' ') + KorvaneFunctions::ProcessCommandLine.toLower() + QLatin1Char(' ');
        KorvaneFunctions::DebugFab = line.contains(QLatin1String(" /debugfab "));
    });
}

void FrmLoad(QWidget* window) {
    KorvaneFunctions::Trap("AppConfig.FrmLoad", KorvaneFunctions::Propagate, {},
                           [&] { KorvaneMain::InitFormControls(window); });
}

}  // namespace KorvaneMain

namespace KorvaneMain {

QLockFile* InstanceLock() {
    static std::unique_ptr<QLockFile> lock;
    const QString path = KorvaneFunctions::InstanceLockPath();
    // The static object holds the lock until the process ends. If the lock path changes, a new
    // object replaces it, which releases the old lock and leaves earlier pointers dangling, so
    // callers should ask again rather than keep the result.
    if (!lock || lock->fileName() != path) {
        lock = std::make_unique<QLockFile>(path);
        // Zero turns off staleness by age; with Qt's default, a lock older than 30 seconds could
        // be taken from an instance that is still running.
        lock->setStaleLockTime(0);  // a crashed instance's lock is taken over once its process is gone
    }
    return lock.get();
}

QString LockRefusal(const QLockFile& lock) {
    if (lock.error() == QLockFile::LockFailedError) return QStringLiteral("Une instance du logiciel est déjà en cours d'exécution");
    // Not another instance: the folder refused the file. Made again by hand, to
    // learn why from the system.
    const QString path = lock.fileName();
    const QString probe = path + QStringLiteral(".essai");
    const QByteArray name = QFile::encodeName(probe);
    int why = 0;
    // O_EXCL makes the call fail if the name already exists, so the probe cannot overwrite a file,
    // and the unlink below removes only what was created here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = errno;
    } else {
        const QByteArray contents(64, 'x');
        // A full disk may still allow an empty file, so bytes are written and forced out to bring
        // the error up. A short write can leave errno at 0 and is then counted as a full disk. The
        // code is saved before close and unlink, which may change errno.
        if (::write(fd, contents.constData(), size_t(contents.size())) != contents.size() || ::fsync(fd) != 0) why = errno ? errno : ENOSPC;
        ::close(fd);
        ::unlink(name.constData());
    }
    QString reason;
    switch (why) {
    case EROFS: reason = QStringLiteral("le dossier des données est en lecture seule"); break;
    case EACCES:
    case EPERM: reason = QStringLiteral("accès refusé au dossier des données"); break;
    case ENOSPC:
    case EDQUOT: reason = QStringLiteral("le disque du dossier des données est plein"); break;
    case ENOENT: reason = QStringLiteral("le dossier des données n'existe pas"); break;
    case ENOTDIR: reason = QStringLiteral("le chemin des données n'est pas un dossier"); break;
    // The probe succeeded, so the system gives no cause to report.
    case 0: reason = QStringLiteral("erreur inconnue"); break;
    default: reason = QString::fromLocal8Bit(std::strerror(why));
    }
    return QStringLiteral("Impossible de créer le fichier de verrouillage %1 : %2").arg(path, reason);
}

// Returns true once the shell may run. Each refusal returns false after LastErrorNumber has been
// given a value other than 0 where this code sets it.
bool KorvaneStart() {
    using namespace KorvaneFunctions;
    using namespace KorvaneMain;
    return Trap("KorvaneMain.KorvaneStart", Propagate, {}, [&] {
        KorvaneMain::AppInit();
        // Zero means no waiting: the answer is immediate.
        const bool locked = InstanceLock()->tryLock(0);
        // A failed lock stops the start only if MultiInstance is "0", its default, and this is not
        // a backup run. Otherwise the program carries on without holding the lock.
        if (!locked && GetSetting(QStringLiteral("Main"), QStringLiteral("MultiInstance"), QStringLiteral("0")) == QLatin1String("0") &&
            CmdParams.value(QStringLiteral("backup")) != QLatin1String("1")) {
            // Tells the two refusals apart by number: 1 for another instance, the file access
            // error when the lock file could not be made.
            LastErrorNumber = InstanceLock()->error() == QLockFile::LockFailedError ? 1 : Err::FileAccess;
            EndReason(LockRefusal(*InstanceLock()), QStringLiteral("Application active"));
            return false;
        }
        if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get())
            if (!data->InitConnect()) {
                // Nobody there to choose: the run ends, never as a success.
                if (LastErrorNumber == 0) LastErrorNumber = 1;
                return false;
            }
        // Second pass, after the connection step; whatever it reports is joined to the notice of
        // the first.
        finishInterruptedRestores();
        if (KorvaneFunctions::BackupServices* backup = KorvaneFunctions::services::backup.get()) backup->ClearLeftovers();
        // Comes last so that a start refused by the lock or the connection never shows the splash.
        if (KorvaneFunctions::ShellServices* shell = KorvaneFunctions::services::shell.get()) shell->ShowSplash();
        return true;
    });
}

}  // namespace KorvaneMain
