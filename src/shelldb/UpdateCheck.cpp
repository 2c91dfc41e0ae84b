/*
 * Drives two exchanges with the web service: the search for a newer release and the start of
 * remote maintenance. Both follow one path: ask the service, check the address it gives, ask the
 * user, then act; a failed stage tells the user and returns. The release number and the installer
 * address are kept in the shared NewestRelease and NewestVersionText, which CheckNewVersion fills
 * through GetNewVersion. InstallUpdateCommands makes both commands known to the registry, and the
 * UpdateCheck class offers the bare query without any dialog.
 */
#include "shelldb/UpdateCheck.h"

#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "base/AppState.h"
#include "shell/CommandRegistry.h"
#include "base/ErrorHandler.h"
#include "base/HttpGet.h"
#include "shell/MainState.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"
#include "shell/Startup.h"
#include "base/Status.h"
#include "base/TempFiles.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "base/UpdateReply.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace ShellDb {

namespace {

const QString kTitle = KorvaneFunctions::AppTitle;

// Lower case, because the same spelling serves as the "appname" parameter and as the folder name
// in the change log's path.
QString appName() { return KorvaneFunctions::AppExeName.toLower(); }

// The release of the running program as the service expects it: 2, 90, 31 → "29031".
QString runningVersion() {
    return QString::number(KorvaneFunctions::VersionMajor) + QString::number(KorvaneFunctions::VersionMinor) +
           QString::number(KorvaneFunctions::VersionRevision);
}

// The date of the program file: the installed program's own executable.
QDateTime programFileTime() {
    // An empty result means no such file was found under AppPath; the date then comes from the
    // executable that is actually running.
    const QString installed = KorvaneFunctions::FindPathNoCase(KorvaneFunctions::AppPath + KorvaneFunctions::AppExeName);
    return QFileInfo(installed.isEmpty() ? QCoreApplication::applicationFilePath() : installed).lastModified();
}

// The status bar shows the reason of a refusal for a few seconds; the log also keeps the address
// or reply that was refused.
void logRefusal(const QString& text) { KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, text, true, true); }

}  // namespace

qint32 GetNewVersion(QString& installerAddress) {
    return Trap("KorvaneMain.GetNewVersion", Propagate, {installerAddress}, [&] {
        // Cleared before the request, so that an error raised on the way leaves 0 and not the
        // number of an earlier check.
        KorvaneMain::NewestRelease = 0;
        // The machine identifier and the program name are URL-encoded because they may hold
        // characters with a meaning in a query, such as "&" or a space. The version is made of
        // digits and goes in as it is.
        const QString address = KorvaneData::GetWSURL(QStringLiteral("update/")) + QStringLiteral("?idpc=") +
                                KorvaneFunctions::URLEncode(KorvaneFunctions::GetMachineID()) + QStringLiteral("&version=") +
                                runningVersion() + QStringLiteral("&appname=") + KorvaneFunctions::URLEncode(appName()) +
                                QStringLiteral("&datetime=") + KorvaneData::DateToStr(programFileTime(), 14);
        const QString reply = KorvaneFunctions::HTTPGet(address, kTitle, false);
        return KorvaneFunctions::ParseUpdateReply(reply, installerAddress);
    });
}

// Runs in a fixed order: query, comparison, address check, question, download, second address
// check, file. Nothing is written to disk before the user has said yes, and the new file is
// written after the second check.
void CheckNewVersion() {
    Trap("KorvaneMain.CheckNewVersion", Propagate, {}, [&] {
        using namespace KorvaneFunctions;
        using namespace KorvaneMain;
        KorvaneFunctions::StatusText(QStringLiteral("Recherche de mises à jour..."), KorvaneFunctions::IconWait1, 0);
        // Lets the waiting text be painted now, since HTTPGet comes back only with its reply and
        // no event is handled here in between.
        QCoreApplication::processEvents();
        // The shared NewestVersionText is the output argument, so after a successful query it
        // holds the installer's address, not a version number.
        const qint32 r = GetNewVersion(NewestVersionText);
        NewestRelease = r;
        // A batch run has no one to read the status bar: the check that could
        // not be made is its failure, logged, and the run ends with its code.
        const auto failed = [](const QString& text, int icon) {
            KorvaneFunctions::StatusText(text, icon, 5000);
            if (KorvaneFunctions::BatchMode) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, text);
        };
        // The two negative codes must be tested before the comparison below, where -1 or -2 would
        // pass for an old release and be reported as "no update".
        if (r == -1) return failed(QStringLiteral("Impossible de contacter le serveur de mises à jour."), KorvaneFunctions::IconError1);
        if (r == -2) return failed(QStringLiteral("Erreur interne au serveur."), KorvaneFunctions::IconError2);
        // An equal number is no update either. The 0 given for a version that is no number also
        // ends here, as long as ProgramRelease is not negative.
        if (r <= ProgramRelease) {
            KorvaneFunctions::StatusText(QStringLiteral("Pas de mise à jour disponible."), KorvaneFunctions::IconError2, 5000);
            return;
        }
        KorvaneFunctions::StatusText(QStringLiteral("Une mise à jour de ") + kTitle + QStringLiteral(" est disponible !"), KorvaneFunctions::IconOK, 5000);

        // Code is fetched only from the web service's own host, over HTTPS.
        const QString installer = NewestVersionText.trimmed();
        // Receives the reason of a refusal; both address checks of this function use it.
        QString why;
        // Checked before the question, so the user is not asked to agree to a download that would
        // then be refused.
        if (!KorvaneFunctions::TrustedServiceAddress(installer, KorvaneData::GetWSURL(QString()), &why)) {
            KorvaneFunctions::StatusText(QStringLiteral("Mise à jour refusée : ") + why, KorvaneFunctions::IconError2, 5000);
            logRefusal(QStringLiteral("Mise à jour refusée (") + why + QStringLiteral(") : ") + installer);
            return;
        }

        // The result is not tested: the change log only adds text to the question, which is asked
        // even when nothing came back.
        const QString changeLog = HTTPGet(KorvaneData::GetWSURL(QStringLiteral("update/")) + appName() + QStringLiteral("/changelog.txt"),
                                          kTitle, true);
        const QString changes = KorvaneFunctions::ChangesText(changeLog);
        QCoreApplication::processEvents();
        const QString question = QStringLiteral("Une mise à jour de ") + kTitle + QStringLiteral(" est disponible.\n\n") + changes +
                                 QStringLiteral("Pour installer cette mise à jour, elle sera téléchargée puis présentée dans son dossier. "
                                                "Souhaitez-vous continuer ?");
        // Every answer but Yes ends the check, with nothing downloaded. NewestRelease and
        // NewestVersionText keep what the query found.
        if (KorvaneFunctions::MsgBox(question, KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Mise à jour"), 2) != KorvaneFunctions::MsgAnswer::Yes)
            return;

        // Another user of the workstation may not choose where it goes, nor swap it.
        const QString folder = KorvaneFunctions::PrivateTempFolder();
        // The two texts are joined as they are, so the folder must end with its separator. The
        // name is taken from the address the service gave, not from the one a redirect may lead
        // to.
        const QString target = folder + KorvaneFunctions::UpdateFileName(installer);
        // An older download of that name is ours (the folder is): it goes first.
        QFile::remove(target);
        KorvaneFunctions::StatusText(QStringLiteral("Téléchargement de la nouvelle version..."), KorvaneFunctions::IconWait1, 0);
        QCoreApplication::processEvents();
        const KorvaneFunctions::HttpResult got = KorvaneFunctions::HttpDownload(installer, kTitle, HttpTimeoutMs, true);
        // A failed request and an empty body are treated alike: no file is made. The body stays in
        // memory until the final address has been checked.
        const QByteArray data = got.ok ? got.body : QByteArray();
        if (data.isEmpty()) {
            KorvaneFunctions::StatusNormal();
            return;
        }
        // A redirect may not carry the download off the trusted host.
        const QString landed = got.finalUrl.isEmpty() ? installer : got.finalUrl;
        // Same test as before the download, now on the address that really answered. It has to
        // come before WriteNewFile, so that refused data does not reach the disk.
        if (!KorvaneFunctions::TrustedServiceAddress(landed, KorvaneData::GetWSURL(QString()), &why)) {
            KorvaneFunctions::StatusText(QStringLiteral("Mise à jour refusée : ") + why, KorvaneFunctions::IconError2, 5000);
            logRefusal(QStringLiteral("Mise à jour refusée (") + why + QStringLiteral(") : ") + landed);
            return;
        }
        // Made afresh, never through a link, and whole before anything shows it.
        KorvaneFunctions::WriteNewFile(target, data);
        KorvaneFunctions::StatusText(QStringLiteral("Nouvelle version téléchargée : ") + target, KorvaneFunctions::IconOK, 5000);
        KorvaneFunctions::MsgBox(QStringLiteral("La nouvelle version de ") + kTitle + QStringLiteral(" a été téléchargée dans le fichier :\n") + target +
                       QStringLiteral("\n\nInstallez-la, puis redémarrez ") + kTitle + QLatin1Char('.'),
                   KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Mise à jour"));
        // Shown, never run: the user installs it.
        KorvaneFunctions::SysShell().open(folder);
    });
}

// Checks that the program is there before contacting the service, and asks for consent before
// starting anything. VncCommand is called twice: first without an address, to learn which program
// the setting names, then with the address, to build the real arguments.
void VNC() {
    const QString title = QStringLiteral("Télémaintenance");
    const QString setting = KorvaneFunctions::GetSetting(QStringLiteral("Main"), QStringLiteral("VNCCommand"), KorvaneFunctions::DefaultVncCommand);
    QString program;
    QStringList arguments;
    if (!KorvaneFunctions::VncCommand(setting, QString(), program, arguments) || KorvaneFunctions::FindProgram(program).isEmpty()) {
        // When no program could be read from the setting, the message shows the setting itself, so
        // the user sees what is configured.
        KorvaneFunctions::MsgBox(QStringLiteral("Le logiciel de télémaintenance n'est pas installé sur votre système.\n\n") +
                       QStringLiteral("Programme attendu : ") + (program.isEmpty() ? setting : program),
                   KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, title);
        return;
    }
    // Who may take control of the screen comes from the web service: only
    // over HTTPS (plain HTTP on loopback only).
    const QString url = KorvaneData::GetWSURL(QStringLiteral("vnc/"));
    QString why;
    if (!KorvaneFunctions::TrustedServiceAddress(url, KorvaneData::GetWSURL(QString()), &why)) {
        KorvaneFunctions::StatusText(QStringLiteral("Télémaintenance refusée : ") + why, KorvaneFunctions::IconError2, 5000);
        logRefusal(QStringLiteral("Télémaintenance refusée (") + why + QStringLiteral(") : ") + url);
        return;
    }
    const QString reply = KorvaneFunctions::HTTPGet(url, kTitle, false);
    // An empty reply is reported as a connection problem; a reply that holds no usable address is
    // a refusal and is logged.
    if (reply.isEmpty()) {
        KorvaneFunctions::StatusText(QStringLiteral("Impossible de trouver l'adresse de connexion. Veuillez vérifiez votre connexion Internet."), KorvaneFunctions::IconError1,
                   5000);
        return;
    }
    // The question and the command line both use this extracted address, not the raw reply, so the
    // user agrees to the very address the program is given.
    const QString address = KorvaneFunctions::VncAddress(reply);
    if (address.isEmpty()) {
        KorvaneFunctions::StatusText(QStringLiteral("Adresse de connexion invalide : télémaintenance refusée."), KorvaneFunctions::IconError2, 5000);
        // Cut to 200 characters, so that a long unexpected reply, such as an HTML error page, does
        // not fill the log.
        logRefusal(QStringLiteral("Télémaintenance refusée (adresse invalide) : ") + reply.left(200));
        return;
    }
    const QString question = QStringLiteral("Le support technique va prendre le contrôle de ce poste depuis l'adresse ") + address +
                             QStringLiteral(".\n\nAutoriser la télémaintenance ?");
    if (KorvaneFunctions::MsgBox(question, KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, title, 2) != KorvaneFunctions::MsgAnswer::Yes) return;
    // Replaces the program and arguments of the first call, which were built without an address.
    KorvaneFunctions::VncCommand(setting, address, program, arguments);
    if (KorvaneFunctions::SysShell().start(program, arguments))
        KorvaneFunctions::StatusText(QStringLiteral("Demande de télémaintenance envoyée à ") + reply, KorvaneFunctions::IconWait1, 5000);
    else
        KorvaneFunctions::StatusText(QStringLiteral("Impossible d'effectuer la télémaintenance : le programme ") + program +
                       QStringLiteral(" n'a pas pu être démarré."),
                   KorvaneFunctions::IconError2, 5000);
}

void InstallUpdateCommands() {
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::CheckNewVersion, [] { CheckNewVersion(); });
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::VNC, [] { VNC(); });
}

// The ShellDb:: prefix is needed: inside the class the plain name finds this method first, and the
// call would recurse without end.
qint32 UpdateCheck::GetNewVersion(QString& installerAddress) { return ShellDb::GetNewVersion(installerAddress); }

}  // namespace ShellDb
