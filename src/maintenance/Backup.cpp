#include "maintenance/Backup.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/HttpGet.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/Services.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "data/Connection.h"
#include "data/Dialect.h"
#include "data/SiteSettings.h"
#include "data/SplashLoadData.h"
#include "data/SqlRunner.h"
#include "data/StoredPassword.h"
#include "maintenance/ClsZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

using KorvaneFunctions::GetSetting;

namespace Maintenance {

namespace {

const QString kSection = QStringLiteral("Backup");

void exec(const QString& command) {
    if (KorvaneFunctions::CommandInterpreter* commands = KorvaneFunctions::services::commands.get()) commands->Exec(command);
}

// Makes the shared data folder the current one for the path mode 2 names,
// and gives the previous one back afterwards.
auto inDataFolder() {
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(KorvaneFunctions::DataPath))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + KorvaneFunctions::DataPath);
    return qScopeGuard([previous] { QDir::setCurrent(previous); });
}

// The file name of the open embedded database when it lies in the folder, else "".
QString openDatabaseIn(const QDir& folder) {
    const QSqlDatabase db = KorvaneData::DBConnection();
    if (!db.isOpen() || !KorvaneData::CurrentDialect().isLocalFile() || KorvaneData::CurrentDialect().compactIntoSql().isEmpty()) return {};
    const QFileInfo file(db.databaseName());
    if (file.canonicalPath().isEmpty() || file.canonicalPath() != QFileInfo(folder.absolutePath()).canonicalFilePath()) return {};
    return file.fileName();
}

}  // namespace

QString ChosenKinds(const QString& kinds) {
    QString out;
    for (QChar k : AllKinds)
        if (kinds.contains(k)) out += k;
    return out;
}

QString KindsFromSettings() {
    QString kinds;
    const char* keys[] = {"Database", "Settings", "Printer", "Log"};
    for (int i = 0; i < 4; ++i)
        if (GetSetting(kSection, QString::fromLatin1(keys[i])) == QLatin1String("1")) kinds += AllKinds[i];
    return kinds;
}

QString LocalArchive(QChar kind) {
    const char* names[] = {"database.zip", "settings.zip", "printer.zip", "log.zip"};
    return KorvaneFunctions::DataPath + QStringLiteral("Backup/") + QString::fromLatin1(names[AllKinds.indexOf(kind)]);
}

QString RemoteSuffix(QChar kind) { return QLatin1Char('_') + QString(kind).toLower() + QStringLiteral(".zip"); }

FtpSettings ReadFtpSettings() {
    FtpSettings s;
    s.server = GetSetting(kSection, QStringLiteral("FTPServer"));
    const QString port = GetSetting(kSection, QStringLiteral("FTPPort"), QStringLiteral("21")).trimmed();
    bool ok = false;
    s.port = port.toInt(&ok);
    if (!ok || s.port < 0 || s.port > 65535) KorvaneFunctions::RaiseTypeMismatch();
    s.user = GetSetting(kSection, QStringLiteral("FTPUser"));
    s.password = KorvaneData::StoredPassword::FromSetting(GetSetting(kSection, QStringLiteral("FTPPass")));
    s.passive = GetSetting(kSection, QStringLiteral("FTPPasv")) == QLatin1String("1");
    s.folder = GetSetting(kSection, QStringLiteral("FTPPath"));
    s.plain = GetSetting(kSection, QStringLiteral("FTPPlain")) == QLatin1String("1");
    return s;
}

QString RemoteBaseName(const QString& machineId, const QDateTime& when) {
    return machineId.toLower() + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString NoticeAddress(const QString& comment, const QDateTime& when, QChar kind, const QString& remoteName) {
    using namespace KorvaneFunctions;
    return KorvaneData::GetWSURL(QStringLiteral("backup/")) + QStringLiteral("?idpc=") + GetMachineID() +
           QStringLiteral("&logiciel=") + AppExeName.toLower() + QStringLiteral("&dateheure=") +
           when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("&version=") + QString::number(ProgramRelease) +
           QStringLiteral("&commentaire=") + URLEncode(comment) + QStringLiteral("&typedonnees=") + kind +
           QStringLiteral("&fichier=") + URLEncode(remoteName);
}

bool IsRunFile(const QString& folder, const QString& fileName) {
    const QString data = QFileInfo(KorvaneFunctions::DataPath).canonicalFilePath();
    if (data.isEmpty() || QFileInfo(folder).canonicalFilePath() != data) return false;
    return fileName == QFileInfo(KorvaneFunctions::InstanceLockPath()).fileName() ||
           fileName.endsWith(QLatin1String(".log"), Qt::CaseInsensitive);
}

bool MakeArchive(QChar kind, const QString& databaseFolder, int* entries) {
    using KorvaneFunctions::DataPath;
    Maintenance::ClsZip zip;
    if (kind == QLatin1Char('B')) {
        const QDir folder(databaseFolder);
        if (!folder.exists())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + databaseFolder);
        // The open embedded database goes in alone, as a consistent copy of
        // itself (its file beside a live write-ahead log is not one): the
        // folder is the data folder too, whose other files are the
        // workstation's, not the site's.
        QTemporaryDir snapshotFolder;
        const QString live = openDatabaseIn(folder);
        if (!live.isEmpty()) {
            if (!snapshotFolder.isValid())
                KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Accès refusé : ") + snapshotFolder.errorString());
            const QString snapshot = snapshotFolder.filePath(live);
            KorvaneData::Execute(KorvaneData::CurrentDialect().compactIntoSql(), {snapshot});
            zip.FileAdd(snapshot, 0, false);
        } else {
            // Every file of a server's folder, those without an extension too
            // (a MariaDB folder holds ibdata1), which "*.*" would leave out.
            for (const QString& f : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
                if (!IsRunFile(databaseFolder, f)) zip.FileAdd(folder.filePath(f), 0, false);
        }
    } else if (kind == QLatin1Char('S')) {
        const auto back = inDataFolder();
        zip.FileAdd(DataPath + QStringLiteral("Korvane/*.*"), 2, true);
        for (int n = 1; n <= zip.FileCount(); ++n) {
            if (zip.FileName(n).toLower() == QLatin1String("korvane\\cpfr.dat")) {
                zip.FileDel(n);
                break;
            }
        }
        zip.FileAdd(DataPath + QStringLiteral("Settings/*.*"), 2, true);
    } else if (kind == QLatin1Char('P')) {
        const auto back = inDataFolder();
        zip.FileAdd(DataPath + QStringLiteral("Printer/*.*"), 2, true);
    } else {
        const QString appLog = KorvaneFunctions::AppLogPath();
        if (!QFileInfo::exists(appLog)) return false;
        const auto back = inDataFolder();
        zip.FileAdd(appLog, 0, false);
        for (const char* log : {"Ceres.log", "Projection.log"})
            if (QFileInfo::exists(DataPath + QString::fromLatin1(log))) zip.FileAdd(DataPath + QString::fromLatin1(log), 0, false);
    }
    if (entries) *entries = zip.FileCount();
    return zip.WriteZip(LocalArchive(kind), false);
}

namespace {

QString kindName(QChar kind) {
    const char* names[] = {"base de données", "paramètres", "fichiers d'imprimante", "journal"};
    return QString::fromUtf8(names[AllKinds.indexOf(kind)]);
}

// The shipped placeholder names no real server: nothing to connect to.
bool offSiteConfigured(const FtpSettings& s) {
    return !s.server.trimmed().isEmpty() && s.server.trimmed() != KorvaneData::DefaultFTPServer;
}

// Why the site's data is not in the backup, and which setting to tick; empty
// when a database archive with files was made.
QString dataLeftOut(bool chosen, int entries, const QString& folder) {
    const QString where = QStringLiteral("Cochez « Base de données : » dans la fenêtre Maintenance (commande "
                                         "« sauvegardedistante ») et indiquez le dossier de la base");
    if (!chosen) {
        QString text = QStringLiteral("Les données du logiciel n'ont pas été sauvegardées : la base de données n'est pas cochée "
                                      "dans les choix de sauvegarde.\n\n") + where;
        const QSqlDatabase db = KorvaneData::DBConnection();
        if (db.isOpen() && KorvaneData::CurrentDialect().isLocalFile())
            text += QStringLiteral(" (celle de ce poste est dans ") + QFileInfo(db.databaseName()).absolutePath() + QLatin1Char(')');
        return text + QStringLiteral(", puis cliquez sur OK.");
    }
    if (entries == 0)
        return QStringLiteral("Les données du logiciel n'ont pas été sauvegardées : le dossier de la base de données ") + folder +
               QStringLiteral(" ne contient aucun fichier.\n\n") + where + QLatin1Char('.');
    return {};
}

}  // namespace

BackupOutcome RunBackup(const QString& comment, const QString& kindsIn, const QString& folderIn,
                        const std::function<void(const QString&)>& step, const std::function<void()>& afterOptimise) {
    const QString kinds = ChosenKinds(kindsIn.isEmpty() ? KindsFromSettings() : kindsIn);
    const QString folder = folderIn.isEmpty() ? GetSetting(kSection, QStringLiteral("DatabasePath")) : folderIn;
    BackupOutcome out;
    if (kinds.isEmpty()) {
        out.error = QStringLiteral("Aucune donnée à sauvegarder.");
        return out;
    }

    const QString backupFolder = KorvaneFunctions::DataPath + QStringLiteral("Backup/");
    if (!QDir().mkpath(backupFolder))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + backupFolder);
    for (QChar k : AllKinds) {
        const QString archive = LocalArchive(k);
        if (QFileInfo::exists(archive) && !QFile::remove(archive))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Accès refusé : ") + archive);
    }

    // The archives made, each named for the user.
    QList<std::pair<QChar, QString>> made;
    int databaseEntries = 0;
    const auto pack = [&](QChar k) {
        int entries = 0;
        if (MakeArchive(k, folder, &entries)) made.append({k, kindName(k) + (entries == 0 ? QStringLiteral(" (vide)") : QString())});
        if (k == QLatin1Char('B')) databaseEntries = entries;
    };
    const auto names = [&made] {
        QStringList out;
        for (const auto& [k, name] : std::as_const(made)) out << name;
        return out.join(QStringLiteral(", "));
    };
    if (kinds.contains(QLatin1Char('B'))) {
        if (folder.isEmpty()) {
            out.error = QStringLiteral("Le chemin de la base de données n'est pas défini.");
            return out;
        }
        step(QStringLiteral("Optimisation de la base de données..."));
        exec(QStringLiteral("optimiser base"));
        step(QStringLiteral("Compression des données..."));
        if (afterOptimise) afterOptimise();
        pack(QLatin1Char('B'));
    } else {
        step(QStringLiteral("Compression des données..."));
    }
    for (QChar k : QStringLiteral("SPL"))
        if (kinds.contains(k)) pack(k);
    out.warning = dataLeftOut(kinds.contains(QLatin1Char('B')), databaseEntries, folder);
    // What stays in Backup/.
    const auto kept = [&] {
        return made.isEmpty() ? QString()
                              : QStringLiteral("Sauvegarde enregistrée dans ") + QDir::toNativeSeparators(backupFolder) +
                                    QStringLiteral(" : ") + names();
    };
    const auto notSent = [&] {
        return made.isEmpty() ? QString() : kept() + QStringLiteral(" ; elle n'a pas été envoyée au serveur distant.");
    };

    const FtpSettings settings = ReadFtpSettings();
    if (!offSiteConfigured(settings)) {
        if (!made.isEmpty())
            out.status = kept() + QStringLiteral(" ; sauvegarde distante non configurée (Options de la fenêtre Maintenance)");
        if (!out.status.isEmpty()) step(out.status);
        return out;
    }
    step(QStringLiteral("Connexion au serveur..."));
    FtpSession ftp;
    if (!ftp.Open(settings)) {
        KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName,
                                  QStringLiteral("Sauvegarde : connexion FTP impossible (") + ftp.error() + QLatin1Char(')'), true, true);
        out.error = QStringLiteral("Connexion au serveur impossible !");
        out.status = notSent();
        return out;
    }
    const QDateTime when = KorvaneFunctions::SysClock().now();
    const QString base = RemoteBaseName(KorvaneFunctions::GetMachineID(), when);

    step(QStringLiteral("Envoi des données en cours..."));
    const QString sent = made.isEmpty() ? QString() : QStringLiteral("Sauvegarde envoyée au serveur ") + settings.server + QStringLiteral(" : ") + names();
    for (QChar k : AllKinds) {
        const QString archive = LocalArchive(k);
        if (!QFileInfo::exists(archive)) continue;
        const QString remote = base + RemoteSuffix(k);
        // What did not arrive is not announced: the archive stays for the next try.
        if (!ftp.Put(archive, remote)) {
            out.error = QStringLiteral("L'envoi de la sauvegarde a échoué : ") + ftp.error();
            out.status = notSent();
            return out;
        }
        const QString reply = KorvaneFunctions::HTTPGet(NoticeAddress(comment, when, k, remote), QStringLiteral("Korvane"), false);
        if (!reply.startsWith(QLatin1String("OK"))) {
            out.error = reply.isEmpty() ? QStringLiteral("Connexion au serveur impossible") : reply;
            out.status = notSent();
            return out;
        }
        ftp.Delete(remote);
        QFile::remove(archive);
        made.removeIf([k](const std::pair<QChar, QString>& m) { return m.first == k; });
    }
    exec(QStringLiteral("son notify"));
    step(QStringLiteral("Sauvegarde distante effectuée avec succès !"));
    out.status = sent;
    KorvaneFunctions::SysClock().sleep(3000, false);
    ftp.Close();
    return out;
}

}  // namespace Maintenance
