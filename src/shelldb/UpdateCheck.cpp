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

namespace KorvaneMain {

namespace {

const QString kTitle = qv::AppTitle;

QString appName() { return KorvaneFunctions::AppExeName.toLower(); }

// The release of the running program as the service expects it: 2, 90, 31 → "29031".
QString runningVersion() {
    return QString::number(KorvaneFunctions::VersionMajor) + QString::number(KorvaneFunctions::VersionMinor) +
           QString::number(KorvaneFunctions::VersionRevision);
}

// The date of the program file: the installed program's own executable.
QDateTime programFileTime() {
    const QString installed = qv::FindPathNoCase(KorvaneFunctions::AppPath + KorvaneFunctions::AppExeName);
    return QFileInfo(installed.isEmpty() ? QCoreApplication::applicationFilePath() : installed).lastModified();
}

void logRefusal(const QString& text) { KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, text, true, true); }

}  // namespace

qint32 GetNewVersion(QString& installerAddress) {
    return Trap("KorvaneMain.GetNewVersion", Propagate, {installerAddress}, [&] {
        KorvaneFunctions::NewestRelease = 0;
        const QString address = KorvaneData::GetWSURL(QStringLiteral("update/")) + QStringLiteral("?idpc=") +
                                KorvaneFunctions::URLEncode(KorvaneFunctions::GetMachineID()) + QStringLiteral("&version=") +
                                runningVersion() + QStringLiteral("&appname=") + KorvaneFunctions::URLEncode(appName()) +
                                QStringLiteral("&datetime=") + KorvaneData::DateToStr(programFileTime(), 14);
        const QString reply = KorvaneFunctions::HTTPGet(address, kTitle, false);
        return ParseUpdateReply(reply, installerAddress);
    });
}

void CheckNewVersion() {
    Trap("KorvaneMain.CheckNewVersion", Propagate, {}, [&] {
        using namespace KorvaneFunctions;
        qv::StatusText(QStringLiteral("Recherche de mises à jour..."), qv::IconWait1, 0);
        QCoreApplication::processEvents();
        const qint32 r = GetNewVersion(NewestVersionText);
        NewestRelease = r;
        if (r == -1) {
            qv::StatusText(QStringLiteral("Impossible de contacter le serveur de mises à jour."), qv::IconError1, 5000);
            return;
        }
        if (r == -2) {
            qv::StatusText(QStringLiteral("Erreur interne au serveur."), qv::IconError2, 5000);
            return;
        }
        if (r <= ProgramRelease) {
            qv::StatusText(QStringLiteral("Pas de mise à jour disponible."), qv::IconError2, 5000);
            return;
        }
        qv::StatusText(QStringLiteral("Une mise à jour de ") + kTitle + QStringLiteral(" est disponible !"), qv::IconOK, 5000);

        // Code is fetched only from the web service's own host, over HTTPS.
        const QString installer = NewestVersionText.trimmed();
        QString why;
        if (!TrustedServiceAddress(installer, KorvaneData::GetWSURL(QString()), &why)) {
            qv::StatusText(QStringLiteral("Mise à jour refusée : ") + why, qv::IconError2, 5000);
            logRefusal(QStringLiteral("Mise à jour refusée (") + why + QStringLiteral(") : ") + installer);
            return;
        }

        const QString changeLog = HTTPGet(KorvaneData::GetWSURL(QStringLiteral("update/")) + appName() + QStringLiteral("/changelog.txt"),
                                          kTitle, true);
        const QString changes = ChangesText(changeLog);
        QCoreApplication::processEvents();
        const QString question = QStringLiteral("Une mise à jour de ") + kTitle + QStringLiteral(" est disponible.\n\n") + changes +
                                 QStringLiteral("Pour installer cette mise à jour, elle sera téléchargée puis présentée dans son dossier. "
                                                "Souhaitez-vous continuer ?");
        if (qv::MsgBox(question, qv::MsgIcon::Question, qv::MsgButtons::YesNo, QStringLiteral("Mise à jour"), 2) != qv::MsgAnswer::Yes)
            return;

        // Another user of the workstation may not choose where it goes, nor swap it.
        const QString folder = qv::PrivateTempFolder();
        const QString target = folder + UpdateFileName(installer);
        // An older download of that name is ours (the folder is): it goes first.
        QFile::remove(target);
        qv::StatusText(QStringLiteral("Téléchargement de la nouvelle version..."), qv::IconWait1, 0);
        QCoreApplication::processEvents();
        const qv::HttpResult got = qv::SysHttp().get(installer, kTitle, HttpTimeoutMs, true);
        const QByteArray data = got.ok ? got.body : QByteArray();
        if (data.isEmpty()) {
            qv::StatusNormal();
            return;
        }
        // A redirect may not carry the download off the trusted host.
        const QString landed = got.finalUrl.isEmpty() ? installer : got.finalUrl;
        if (!TrustedServiceAddress(landed, KorvaneData::GetWSURL(QString()), &why)) {
            qv::StatusText(QStringLiteral("Mise à jour refusée : ") + why, qv::IconError2, 5000);
            logRefusal(QStringLiteral("Mise à jour refusée (") + why + QStringLiteral(") : ") + landed);
            return;
        }
        // Made afresh, never through a link, and whole before anything shows it.
        qv::WriteNewFile(target, data);
        qv::StatusText(QStringLiteral("Nouvelle version téléchargée : ") + target, qv::IconOK, 5000);
        qv::MsgBox(QStringLiteral("La nouvelle version de ") + kTitle + QStringLiteral(" a été téléchargée dans le fichier :\n") + target +
                       QStringLiteral("\n\nInstallez-la, puis redémarrez ") + kTitle + QLatin1Char('.'),
                   qv::MsgIcon::Information, qv::MsgButtons::OK, QStringLiteral("Mise à jour"));
        // Shown, never run: the user installs it.
        qv::SysShell().open(folder);
    });
}

void VNC() {
    const QString title = QStringLiteral("Télémaintenance");
    const QString setting = KorvaneFunctions::GetSetting(QStringLiteral("Main"), QStringLiteral("VNCCommand"), DefaultVncCommand);
    QString program;
    QStringList arguments;
    if (!VncCommand(setting, QString(), program, arguments) || qv::FindProgram(program).isEmpty()) {
        qv::MsgBox(QStringLiteral("Le logiciel de télémaintenance n'est pas installé sur votre système.\n\n") +
                       QStringLiteral("Programme attendu : ") + (program.isEmpty() ? setting : program),
                   qv::MsgIcon::Exclamation, qv::MsgButtons::OK, title);
        return;
    }
    // Who may take control of the screen comes from the web service: only
    // over HTTPS (plain HTTP on loopback only).
    const QString url = KorvaneData::GetWSURL(QStringLiteral("vnc/"));
    QString why;
    if (!TrustedServiceAddress(url, KorvaneData::GetWSURL(QString()), &why)) {
        qv::StatusText(QStringLiteral("Télémaintenance refusée : ") + why, qv::IconError2, 5000);
        logRefusal(QStringLiteral("Télémaintenance refusée (") + why + QStringLiteral(") : ") + url);
        return;
    }
    const QString reply = KorvaneFunctions::HTTPGet(url, kTitle, false);
    if (reply.isEmpty()) {
        qv::StatusText(QStringLiteral("Impossible de trouver l'adresse de connexion. Veuillez vérifiez votre connexion Internet."), qv::IconError1,
                   5000);
        return;
    }
    const QString address = VncAddress(reply);
    if (address.isEmpty()) {
        qv::StatusText(QStringLiteral("Adresse de connexion invalide : télémaintenance refusée."), qv::IconError2, 5000);
        logRefusal(QStringLiteral("Télémaintenance refusée (adresse invalide) : ") + reply.left(200));
        return;
    }
    const QString question = QStringLiteral("Le support technique va prendre le contrôle de ce poste depuis l'adresse ") + address +
                             QStringLiteral(".\n\nAutoriser la télémaintenance ?");
    if (qv::MsgBox(question, qv::MsgIcon::Question, qv::MsgButtons::YesNo, title, 2) != qv::MsgAnswer::Yes) return;
    VncCommand(setting, address, program, arguments);
    if (qv::SysShell().start(program, arguments))
        qv::StatusText(QStringLiteral("Demande de télémaintenance envoyée à ") + reply, qv::IconWait1, 5000);
    else
        qv::StatusText(QStringLiteral("Impossible d'effectuer la télémaintenance : le programme ") + program +
                       QStringLiteral(" n'a pas pu être démarré."),
                   qv::IconError2, 5000);
}

void InstallUpdateCommands() {
    qv::CommandRegistry::add(qv::targets::CheckNewVersion, [] { CheckNewVersion(); });
    qv::CommandRegistry::add(qv::targets::VNC, [] { VNC(); });
}

qint32 UpdateCheck::GetNewVersion(QString& installerAddress) { return KorvaneMain::GetNewVersion(installerAddress); }

}  // namespace KorvaneMain
