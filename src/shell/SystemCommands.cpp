/*
 * Carries out the system commands a user can launch: power, disc drive, sounds, background
 * picture, downloads, other programs and manual backup. InstallSystemCommands ties each one to its
 * target in the CommandRegistry. Commands with a parameter get it as raw text; for downloads and
 * program starts, a parser that touches neither disk nor network first cuts it at the ">" signs.
 * Outside programs are started through SysShell. ExecCloseBase and LigneDeCommande go back through
 * Exec, so what they launch passes the general command entry again.
 */
#include "shell/SystemCommands.h"

#include "base/AppState.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "base/ErrorHandler.h"
#include "shell/FrmKorvaneMain.h"
#include "base/HttpGet.h"
#include "base/Services.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>

using KorvaneFunctions::AppPath;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace KorvaneMain {

namespace {

// The separator after %1 is replaced too, so appPath has to end with its own: with "/opt/k/",
// "%1/tools/a" becomes "/opt/k/tools/a". A %1 with no slash or backslash behind it stays as it is.
QString withProgramFolder(QString text, const QString& appPath) {
    text.replace(QStringLiteral("%1\\"), appPath);
    text.replace(QStringLiteral("%1/"), appPath);
    return text;
}

// Shutdown and restart: systemd first; when it refuses, the classic command.
void powerOff(const QString& verb, const QStringList& fallback) {
    // Lets waiting events, repaints among them, be handled before the machine goes down.
    QCoreApplication::processEvents();
    KorvaneFunctions::Pause(500, false);
    QCoreApplication::processEvents();
    int exitCode = 0;
    // The exit code is asked for because systemctl can start and still refuse; both a failed start
    // and a code other than 0 lead to the fallback.
    if (KorvaneFunctions::SysShell().start(QStringLiteral("systemctl"), {verb}, true, &exitCode) && exitCode == 0) return;
    KorvaneFunctions::SysShell().start(QStringLiteral("shutdown"), fallback);
}

// The main window's background picture, drawn at the top left over the
// window's own background colour, redrawn when the area changes size.
class Wallpaper : public QObject {
public:
    // The area is the parent and destroys this object with itself. Its background at this moment
    // is kept as the one to give back, so an earlier Wallpaper must have been restored before a
    // new one is made.
    Wallpaper(QMdiArea* area, const QPixmap& picture) : QObject(area), m_area(area), m_picture(picture), m_base(area->background()) {
        setObjectName(QStringLiteral("Wallpaper"));
        area->viewport()->installEventFilter(this);
        apply();
    }
    // Gives the area its own background back.
    void restore() {
        if (!m_area) return;
        m_area->viewport()->removeEventFilter(this);
        m_area->setBackground(m_base);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) apply();
        // The event is only observed; returning true would keep the resize from the viewport.
        return false;
    }

private:
    void apply() {
        if (!m_area) return;
        // At least 1 by 1, because an area not yet laid out can be empty and a painter can't work
        // on a null pixmap.
        QPixmap canvas(m_area->viewport()->size().expandedTo(QSize(1, 1)));
        canvas.fill(m_base.color());
        QPainter painter(&canvas);
        painter.drawPixmap(0, 0, m_picture);
        // Painting has to be finished before the canvas is copied into the brush.
        painter.end();
        m_area->setBackground(QBrush(canvas));
    }

    QPointer<QMdiArea> m_area;
    QPixmap m_picture;
    QBrush m_base;
};

}  // namespace

// Accepts "address" or "address>target"; an empty argument or more than one ">" leaves valid
// false, and the caller then does nothing.
DownloadRequest ParseDownloadArgument(const QString& argument, const QString& appPath) {
    DownloadRequest r;
    if (argument.isEmpty()) return r;
    const QStringList pieces = withProgramFolder(argument, appPath).split(QLatin1Char('>'));
    if (pieces.size() == 1) {
        r.address = pieces[0];
        // The file name is what follows the last slash: an address ending in "/files/notes.txt" is
        // saved as notes.txt. With no slash, lastIndexOf gives -1 and the whole text is the name.
        r.target = r.address.mid(r.address.lastIndexOf(QLatin1Char('/')) + 1);
    } else if (pieces.size() == 2) {
        r.address = pieces[0];
        r.target = pieces[1];
    } else {
        return r;
    }
    // A relative target lands in the program folder, while an absolute one is kept.
    r.target = QDir(appPath).absoluteFilePath(r.target);
    r.valid = true;
    return r;
}

// The form is "file>parameters>folder". value() gives an empty string for a missing piece, so
// "tool" alone is enough, and pieces after the third are ignored.
ProgramStart ParseExecArgument(const QString& argument, const QString& appPath) {
    const QStringList pieces = withProgramFolder(argument, appPath).split(QLatin1Char('>'));
    ProgramStart p;
    p.file = pieces.value(0);
    // Split at blanks with quotes respected: -a "b c" gives the two parameters -a and b c.
    p.arguments = QProcess::splitCommand(pieces.value(1));
    p.folder = pieces.value(2);
    return p;
}

void Eteindre() { powerOff(QStringLiteral("poweroff"), {QStringLiteral("-h"), QStringLiteral("now")}); }

void Redemarrer() { powerOff(QStringLiteral("reboot"), {QStringLiteral("-r"), QStringLiteral("now")}); }

// Starts the screen saver; the machine itself keeps running.
void Veille() {
    KorvaneFunctions::Pause(1000, false);
    KorvaneFunctions::SysShell().start(QStringLiteral("xdg-screensaver"), {QStringLiteral("activate")});
}

void OpenDefaultDrive() {
    Trap("KorvaneMain.OpenDefaultDrive", Propagate, {}, [&] { KorvaneFunctions::SysShell().start(QStringLiteral("eject"), {}); });
}

void CloseDefaultDrive() {
    // With -t, eject pulls the tray in instead of pushing it out.
    Trap("KorvaneMain.CloseDefaultDrive", Propagate, {}, [&] { KorvaneFunctions::SysShell().start(QStringLiteral("eject"), {QStringLiteral("-t")}); });
}

void Motus() {
    for (int hz : {220, 220, 440, 220, 220}) KorvaneFunctions::Ui().tone(hz, 300);
}

void Son(const QString& name) {
    const QString file = KorvaneFunctions::GetFilePath(name + QStringLiteral(".dat"), true);
    // An unknown sound name ends here silently.
    if (!QFileInfo(file).isFile()) return;
    // The sound plays on while the command returns; no player, no sound.
    for (const char* name : {"paplay", "aplay"}) {
        const QString player = QString::fromLatin1(name);
        if (!KorvaneFunctions::FindProgram(player).isEmpty()) {
            KorvaneFunctions::SysShell().start(player, {file});
            return;
        }
    }
}

void ChangeLog() {
    const QString nominal = AppPath + QStringLiteral("changelog.txt");
    // File names are case-sensitive on Linux, so a "ChangeLog.txt" must be found as well. With no
    // match, the nominal path is still handed to open.
    const QString found = KorvaneFunctions::FindPathNoCase(nominal);
    KorvaneFunctions::SysShell().open(found.isEmpty() ? nominal : found);
}

void ChangerFond() {
    const QString folder = AppPath + QStringLiteral("Wallpaper");
    // The dialog opens in this folder, so it's created first; mkpath does nothing when it already
    // exists.
    QDir().mkpath(folder);
    QString current = KorvaneFunctions::GetSetting(QStringLiteral("Main"), QStringLiteral("Wallpaper"), QString());
    // A picture deleted or moved since is not proposed again.
    if (!QFileInfo(current).isFile()) current.clear();
    KorvaneFunctions::FileDialogRequest request;
    request.title = QStringLiteral("Choisissez un fichier image");
    request.directory = folder;
    request.fileName = current;
    request.filter = QStringLiteral("Fichiers images (*.bmp *.dib *.rle *.jpg *.jpeg *.jpe *.gif *.wmf *.ico *.png)");
    const QString chosen = KorvaneFunctions::Ui().openFileName(request);
    // Cancelling leaves both the setting and the picture on screen unchanged.
    if (chosen.isEmpty()) return;
    // Stored as an absolute path so that it doesn't depend on the working directory. It must be
    // saved before LoadWallpaper, which reads the setting again.
    KorvaneFunctions::SaveSetting(QStringLiteral("Main"), QStringLiteral("Wallpaper"), QFileInfo(chosen).absoluteFilePath());
    LoadWallpaper();
}

void LoadWallpaper() {
    Trap("KorvaneMain.LoadWallpaper", Propagate, {}, [&] {
        // Each step runs even when one before it failed; the last failure is reported at the end.
        std::optional<KorvaneFunctions::KvError> failure;
        // Keeps the failure instead of letting it out; a later one replaces an earlier one.
        auto step = [&](auto&& body) {
            try {
                body();
            } catch (...) {
                failure = KorvaneFunctions::CurrentFailure();
            }
        };
        QString path;
        // When reading the setting fails, path stays empty, so the old picture is removed and none
        // takes its place.
        step([&] { path = KorvaneFunctions::GetSetting(QStringLiteral("Main"), QStringLiteral("Wallpaper"), QString()); });
        FrmKorvaneMain* main = FrmKorvaneMain::instance();
        QMdiArea* area = main ? main->mdiArea() : nullptr;
        step([&] {
            if (!area) return;
            // Found by object name and then cast, because Wallpaper declares no Q_OBJECT and
            // findChild can't search for it by type.
            if (auto* old = dynamic_cast<Wallpaper*>(area->findChild<QObject*>(QStringLiteral("Wallpaper"), Qt::FindDirectChildrenOnly))) {
                // Restore comes before delete, and both before the new Wallpaper: the new one
                // would otherwise save the old picture's canvas as the area's own background.
                old->restore();
                delete old;
            }
        });
        step([&] {
            if (path.isEmpty() || !QFileInfo(path).isFile()) return;
            QPixmap picture;
            // The picture is loaded even without an area, so a damaged file is reported in either
            // case.
            if (!picture.load(path)) KorvaneFunctions::Raise(481, QStringLiteral("Image incorrecte"));
            if (area) new Wallpaper(area, picture);
        });
        // Thrown inside Trap, so the postponed failure takes the same route as a direct one.
        if (failure) throw *failure;
    });
}

void LigneDeCommande() {
    const std::optional<QString> command = KorvaneFunctions::InputBox(QStringLiteral("Commande à exécuter : "), QStringLiteral("Ligne de commande"), QString());
    // A cancelled box gives no value and a confirmed blank one an empty string; neither runs
    // anything.
    if (command && !command->isEmpty()) Exec(*command);
}

void Download(const QString& argument) {
    const DownloadRequest request = ParseDownloadArgument(argument, AppPath);
    if (!request.valid) return;
    // Duration 0 keeps the message up until one of the two outcomes below replaces it, however
    // long the transfer takes.
    StatusText(QStringLiteral("Téléchargement en cours..."), IconWait1, 0);
    // Gives the message a chance to be drawn before the request.
    QCoreApplication::processEvents();
    const KorvaneFunctions::HttpResult got =
        KorvaneFunctions::SysHttp().get(request.address, KorvaneFunctions::AppTitle, KorvaneFunctions::HttpTimeoutMs, false);
    // Nothing read, or the server's error page: the file stays as it was.
    if (!got.ok || got.status >= 300) {
        StatusText(QStringLiteral("Le téléchargement a échoué"), IconError2, 5000);
        // The reason is either the server's code, such as "HTTP 404", or the transport error when
        // there was no answer at all.
        const QString why = got.ok ? QStringLiteral("HTTP ") + QString::number(got.status) : got.error;
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound,
                                QStringLiteral("Le téléchargement a échoué (") + why + QStringLiteral(") : ") + request.address);
    }
    // The bytes as read: no text decoding, no line break added, nothing left of an older file.
    KorvaneFunctions::WriteFileBytes(request.target, got.body);
    StatusText(QStringLiteral("Téléchargement terminé !"), IconOK, 5000);
}

void ExecProgram(const QString& argument) {
    const ProgramStart p = ParseExecArgument(argument, AppPath);
    if (p.file.isEmpty()) return;
    // A document, a folder or an address opens in its own program; anything
    // else starts as a program with its parameters. Results are ignored.
    const QFileInfo info(p.file);
    // A bare program name that matches no file in the working directory fails the exists() test
    // and is started as a program. An existing file without execute permission is treated as a
    // document.
    if (p.file.contains(QStringLiteral("://")) || (info.exists() && (info.isDir() || !info.isExecutable())))
        KorvaneFunctions::SysShell().open(p.file);
    else
        KorvaneFunctions::SysShell().startIn(p.file, p.arguments, p.folder);
}

void ExecCloseBase(const QString& argument) {
    if (KorvaneFunctions::MsgBox(QStringLiteral("Pour lancer ce programme, le logiciel doit être fermé.\n\nQuitter le programme ?"), KorvaneFunctions::MsgIcon::None,
                   KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Ouvrir un programme")) != KorvaneFunctions::MsgAnswer::Yes)
        return;
    // Events run several times below and could destroy the window, so it's held by a QPointer and
    // tested again before use.
    QPointer<FrmKorvaneMain> main = FrmKorvaneMain::instance();
    if (main) main->hide();
    QCoreApplication::processEvents();
    // The program started may work on the database: our connection goes first.
    if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->Disconnect();
    QCoreApplication::processEvents();
    KorvaneFunctions::Pause(2000, false);
    // The prefix makes this an ordinary exec command, so the argument keeps the form
    // ParseExecArgument reads.
    Exec(QStringLiteral("exec ") + argument);
    // A close refused (a window parked in the side bar) must not leave the
    // program running unseen.
    if (main && !main->close()) main->show();
}

void Sauvegarde() {
    KorvaneFunctions::BackupServices* backup = KorvaneFunctions::services::backup.get();
    // Checked before anything is hidden, so the refusal is shown with the main window still in
    // place.
    if (!backup || !backup->HasBackupWindow()) {
        FonctionNonDispo();
        return;
    }
    QPointer<FrmKorvaneMain> main = FrmKorvaneMain::instance();
    // Remembered so that a window already hidden before the backup isn't brought up by it.
    const bool wasVisible = main && main->isVisible();
    // The main window comes back even when the backup fails: a hidden main
    // window would leave the user nothing to click.
    const auto showAgain = qScopeGuard([&main, wasVisible] {
        if (main && wasVisible) main->show();
    });
    if (main) main->hide();
    QCoreApplication::processEvents();
    backup->StartBackup(QStringLiteral("Sauvegarde manuelle"), QString(), QString());
}

// Has to run before these targets can be called through the registry. A handler's signature tells
// whether the command takes a parameter: those with a QString pass it on untouched, and splitting
// it is left to the function called.
void InstallSystemCommands() {
    using KorvaneMain::CommandRegistry;
    namespace t = KorvaneMain::targets;
    CommandRegistry::add(t::Eteindre, [] { Eteindre(); });
    CommandRegistry::add(t::Redemarrer, [] { Redemarrer(); });
    CommandRegistry::add(t::Veille, [] { Veille(); });
    CommandRegistry::add(t::OpenDefaultDrive, [] { OpenDefaultDrive(); });
    CommandRegistry::add(t::CloseDefaultDrive, [] { CloseDefaultDrive(); });
    CommandRegistry::add(t::Motus, [] { Motus(); });
    CommandRegistry::add(t::Son, [](const QString& name) { Son(name); });
    CommandRegistry::add(t::ChangeLog, [] { ChangeLog(); });
    CommandRegistry::add(t::ChangerFond, [] { ChangerFond(); });
    CommandRegistry::add(t::LigneDeCommande, [] { LigneDeCommande(); });
    CommandRegistry::add(t::Download, [](const QString& argument) { Download(argument); });
    CommandRegistry::add(t::ExecProgram, [](const QString& argument) { ExecProgram(argument); });
    CommandRegistry::add(t::ExecCloseBase, [](const QString& argument) { ExecCloseBase(argument); });
    CommandRegistry::add(t::Sauvegarde, [] { Sauvegarde(); });
}

}  // namespace KorvaneMain
