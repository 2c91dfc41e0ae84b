/*
 * Packs this workstation's files into one zip per kind, then sends the archives by FTP and
 * announces them to the web service. RunBackup drives it: it picks the kinds, clears leftovers,
 * has MakeArchive build the archives, and starts uploading once the last is in place. The list of
 * archives made links both halves: uploads and status texts come from it. A stop asked through a
 * progress callback becomes a CopyStopped exception while archives are built, so temporary files
 * go by their destructors. A letter's index in AllKinds also picks the setting key, archive name
 * and label, so those arrays must keep its order.
 */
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
#include "maintenance/ClsUnzip.h"
#include "maintenance/ClsZip.h"
#include "shelldb/DbMaintenance.h"
#include "base/TempFiles.h"
#include "base/Termination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <filesystem>
#include <memory>
#include <system_error>

using KorvaneFunctions::GetSetting;

namespace Maintenance {

namespace {

const QString kSection = QStringLiteral("Backup");

// Without a registered interpreter nothing is run, and the backup goes on without the optimisation
// or the sound.
void exec(const QString& command) {
    if (KorvaneFunctions::CommandInterpreter* commands = KorvaneFunctions::services::commands.get()) commands->Exec(command);
}

// Makes the shared data folder the current one for the path mode 2 names,
// and gives the previous one back afterwards.
auto inDataFolder() {
    // The guard returned must be kept in a named variable: dropped at once, it would give the
    // previous folder back before any file is added. A missing data folder raises before anything
    // has changed.
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(KorvaneFunctions::DataPath))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + KorvaneFunctions::DataPath);
    return qScopeGuard([previous] { QDir::setCurrent(previous); });
}

}  // namespace

// Walks AllKinds rather than `kinds`, so the result has the fixed order, no duplicates and no
// unknown letters: "LxBB" gives "BL". A lower case "b" does not match.
QString ChosenKinds(const QString& kinds) {
    QString out;
    for (QChar k : AllKinds)
        if (kinds.contains(k)) out += k;
    return out;
}

QString KindsFromSettings() {
    QString kinds;
    const char* keys[] = {"Database", "Settings", "Printer", "Log"};
    // The same index reads a key and its letter: keys[2] is "Printer" and AllKinds[2] is 'P'. A
    // new kind has to extend both, along with the bound 4.
    for (int i = 0; i < 4; ++i)
        if (GetSetting(kSection, QString::fromLatin1(keys[i])) == QLatin1String("1")) kinds += AllKinds[i];
    return kinds;
}

// `kind` must be a letter of AllKinds, since its position there is the array index: 'P' is at 2,
// which gives "printer.zip".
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
    // toInt leaves 0 for text it cannot read, so `ok` is what tells "abc" from a typed 0. Port 0
    // passes here, 65536 raises.
    if (!ok || s.port < 0 || s.port > 65535) KorvaneFunctions::RaiseTypeMismatch();
    s.user = GetSetting(kSection, QStringLiteral("FTPUser"));
    s.password = KorvaneData::StoredPassword::FromSetting(GetSetting(kSection, QStringLiteral("FTPPass")));
    s.passive = GetSetting(kSection, QStringLiteral("FTPPasv")) == QLatin1String("1");
    s.folder = GetSetting(kSection, QStringLiteral("FTPPath"));
    s.plain = GetSetting(kSection, QStringLiteral("FTPPlain")) == QLatin1String("1");
    return s;
}

// "PC12" on 5 March 2024 at 14:07:09 gives "pc12_20240305140709", which RemoteSuffix completes.
// Fixed-width digits make the names of one machine sort by time.
QString RemoteBaseName(const QString& machineId, const QDateTime& when) {
    return machineId.toLower() + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Takes the same `when` as RemoteBaseName, so the date in the notice equals the one in the file
// name. The comment is free text: unencoded, a "&" in it would start another query key.
QString NoticeAddress(const QString& comment, const QDateTime& when, QChar kind, const QString& remoteName) {
    using namespace KorvaneFunctions;
    return KorvaneData::GetWSURL(QStringLiteral("backup/")) + QStringLiteral("?idpc=") + GetMachineID() +
           QStringLiteral("&logiciel=") + AppExeName.toLower() + QStringLiteral("&dateheure=") +
           when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("&version=") + QString::number(ProgramRelease) +
           QStringLiteral("&commentaire=") + URLEncode(comment) + QStringLiteral("&typedonnees=") + kind +
           QStringLiteral("&fichier=") + URLEncode(remoteName);
}

bool IsRunFile(const QString& folder, const QString& fileName) {
    // Canonical paths compare the real folders, so a link or a ".." in either path still matches.
    // The result is empty for a path that does not exist, and the isEmpty test keeps two missing
    // folders from counting as equal.
    const QString data = QFileInfo(KorvaneFunctions::DataPath).canonicalFilePath();
    if (data.isEmpty() || QFileInfo(folder).canonicalFilePath() != data) return false;
    // The lock must match by its exact name, while a log matches by its ending in any case:
    // "Ceres.LOG" counts too.
    return fileName == QFileInfo(KorvaneFunctions::InstanceLockPath()).fileName() ||
           fileName.endsWith(QLatin1String(".log"), Qt::CaseInsensitive);
}

namespace {

// Bytes handled by the zip writer, told as the step's size done of the whole.
std::function<void(qint64)> zipProgress(const CopyProgress& progress, const QString& step, qint64 total) {
    if (!progress) return {};
    // The counter is shared because copying a std::function copies its lambda: all copies of one
    // callback then add to the same sum. A new call of zipProgress starts again from 0.
    auto done = std::make_shared<qint64>(0);
    return [progress, step, total, done](qint64 bytes) {
        *done += bytes;
        // The sum is held to `total`, so a step never shows more than its whole. The throw is how
        // a "stop" answer leaves the zip writer, whose callback returns nothing.
        if (!progress(step, std::min(*done, total), total)) throw CopyStopped{};
    };
}

qint64 sizeOfFiles(const QStringList& paths) {
    qint64 total = 0;
    for (const QString& p : paths) total += QFileInfo(p).size();
    return total;
}

// Puts the checked archive in place in one rename: the old one stays whole
// until then, and the name never shows a half-written archive.
void putInPlace(const QString& made, const QString& final) {
    // std::filesystem::rename replaces an existing file, which QFile::rename refuses to do. Given
    // `ec` it reports a failure instead of throwing, and the raise below turns that into the
    // program's own error with the system's message.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(made).toStdString()),
                            std::filesystem::path(QFile::encodeName(final).toStdString()), ec);
    if (ec)
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess,
                                QStringLiteral("Remplacement de la sauvegarde impossible : ") + final + QStringLiteral(" (") +
                                    QString::fromLocal8Bit(ec.message().c_str()) + QLatin1Char(')'));
}

}  // namespace

// Collects the kind's files in a ClsZip, writes them to a temporary file, reads that back with
// ClsUnzip, then lets putInPlace swap it in. An exception before the swap costs only the temporary
// file and the work folder, both removed by their destructors. Backup/ must already exist;
// RunBackup creates it.
bool MakeArchive(QChar kind, const QString& databaseFolder, int* entries, const CopyProgress& progress) {
    Q_UNUSED(databaseFolder)  // the database is the open one, whatever folder a site still names
    using KorvaneFunctions::DataPath;
    const QString final = LocalArchive(kind);
    const QString backupFolder = QFileInfo(final).absolutePath() + QLatin1Char('/');
    // Qt replaces the XXXXXX by random characters. The process mark and the leading "~" of the
    // names built from it are what ClearBackupLeftovers goes by, so a change of this form must be
    // made there too.
    const QString mark = QLatin1Char('.') + KorvaneFunctions::ProcessMark() + QStringLiteral(".XXXXXX");
    const QString compressing = QStringLiteral("Compression des données...");
    Maintenance::ClsZip zip;
    // Declared outside the branch because the copied database must still be on disk when
    // CheckDatabaseCopy reads it, after the archive is written.
    std::unique_ptr<QTemporaryDir> work;
    if (kind == QLatin1Char('B')) {
        // The work folder beside the archives: a kill leaves it where the next start looks.
        work = std::make_unique<QTemporaryDir>(backupFolder + QStringLiteral("~travail") + mark);
        if (!work->isValid())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Accès refusé : ") + work->errorString());
        const QStringList files = CopyDatabase(work->path(), progress);
        // Set before the FileAdd calls, with the size of the copied files as the whole. WriteZip
        // gets a count of its own further down, measured against the compressed sizes.
        zip.Progress = zipProgress(progress, compressing, sizeOfFiles(files));
        for (const QString& f : files) zip.FileAdd(f, 0, false);
    } else if (kind == QLatin1Char('S')) {
        const auto back = inDataFolder();
        zip.FileAdd(DataPath + QStringLiteral("Korvane/*.*"), 2, true);
        // Leaves this one file out of the archive. Entries are numbered from 1 and their names use
        // backslashes; lowering the case makes the match independent of it. The loop ends right
        // after FileDel, as the numbering it walks has changed.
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
        // Without the application log nothing is packed: an older log.zip stays and the caller
        // gets false. The two other logs are optional and join the archive when present.
        if (!QFileInfo::exists(appLog)) return false;
        const auto back = inDataFolder();
        zip.FileAdd(appLog, 0, false);
        for (const char* log : {"Ceres.log", "Projection.log"})
            if (QFileInfo::exists(DataPath + QString::fromLatin1(log))) zip.FileAdd(DataPath + QString::fromLatin1(log), 0, false);
    }
    if (entries) *entries = zip.FileCount();

    // Written beside the old archive under a name of its own, read back, then renamed over it.
    QTemporaryFile made(backupFolder + QLatin1Char('~') + QFileInfo(final).fileName() + mark);
    if (!made.open())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Création impossible : ") + made.fileTemplate());
    // The file was opened only to create it under a unique name, as WriteZip writes to it by name.
    // The object still owns it and deletes it if anything below throws.
    made.close();
    qint64 total = 0;
    for (int n = 1; n <= zip.FileCount(); ++n) total += zip.SizeCompressed(n);
    zip.Progress = zipProgress(progress, compressing, total);
    zip.WriteZip(made.fileName(), true);

    // Zero of zero is a step without a size: the call shows its label and gives the user a chance
    // to stop before the archive is read back.
    if (progress && !progress(QStringLiteral("Vérification de la sauvegarde..."), 0, 0)) throw CopyStopped{};
    Maintenance::ClsUnzip check;
    // Tested in this order: the archive opens, it has as many entries as were packed, and their
    // contents pass the size and CRC test. CheckAllFiles thus runs only on an archive that opened.
    if (!check.ZipOpen(made.fileName()) || check.FileCount() != zip.FileCount() || !check.CheckAllFiles())
        throw CopyFailure(QStringLiteral("L'archive écrite ne se relit pas entière : ") + final + QStringLiteral(" (l'ancienne est gardée)"));
    if (kind == QLatin1Char('B')) {
        // Reads the files in the work folder, the same ones that were packed, not the zip. An
        // empty text means the copy is good.
        const QString why = CheckDatabaseCopy(work->path(), progress);
        if (!why.isEmpty()) throw CopyFailure(why + QStringLiteral(" L'ancienne sauvegarde est gardée."));
    }
    putInPlace(made.fileName(), final);
    // After the rename the temporary name no longer exists, so there is nothing left to delete.
    // Placed after putInPlace so that a failed rename still removes the temporary file.
    made.setAutoRemove(false);
    return true;
}

void ClearBackupLeftovers() {
    const QDir folder(KorvaneFunctions::DataPath + QStringLiteral("Backup"));
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("~*")}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // A process still running, such as a second program busy with its own backup, keeps its
        // files.
        if (!KorvaneFunctions::MarkedByEndedProcess(f.fileName())) continue;
        // isDir() is also true for a link to a folder. Such a link is removed as a file, so that
        // the folder it points to is not emptied.
        if (f.isDir() && !f.isSymLink()) QDir(f.absoluteFilePath()).removeRecursively();
        else QFile::remove(f.absoluteFilePath());
    }
    // The chosen connection's file: at start-up it is not open yet.
    const KorvaneData::Dialect* dialect = KorvaneData::DialectForType(KorvaneData::DBType);
    if (dialect && dialect->isLocalFile() && !KorvaneData::DBServer.isEmpty()) ShellDb::ClearCompactLeftovers(KorvaneData::DBServer);
}

namespace {

// Indexed like LocalArchive, with the same precondition. fromUtf8 is needed for the accents, which
// fromLatin1 would garble.
QString kindName(QChar kind) {
    const char* names[] = {"base de données", "paramètres", "fichiers d'imprimante", "journal"};
    return QString::fromUtf8(names[AllKinds.indexOf(kind)]);
}

// The shipped placeholder names no real server: nothing to connect to.
bool offSiteConfigured(const FtpSettings& s) {
    return !s.server.trimmed().isEmpty() && s.server.trimmed() != KorvaneData::DefaultFTPServer;
}

// Why the site's data is not in the backup, and which setting to tick; empty
// when the database was chosen.
QString dataLeftOut(bool chosen) {
    if (chosen) return {};
    QString text = QStringLiteral("Les données du logiciel n'ont pas été sauvegardées : la base de données n'est pas cochée "
                                  "dans les choix de sauvegarde.\n\nCochez « Base de données : » dans la fenêtre Maintenance (commande "
                                  "« sauvegardedistante »)");
    const QSqlDatabase db = KorvaneData::DBConnection();
    // With an embedded database the user is also told which file this workstation uses; with a
    // server, or no open connection, the text goes without it.
    if (db.isOpen() && KorvaneData::CurrentDialect().isLocalFile())
        text += QStringLiteral(" (la base de ce poste est ") + QFileInfo(db.databaseName()).absoluteFilePath() + QLatin1Char(')');
    return text + QStringLiteral(", puis cliquez sur OK.");
}

}  // namespace

// Makes all archives first, inside the try, then uploads them. A failure in the first half returns
// through ended() before anything is sent; one in the second leaves the archives in Backup/.
// Creating Backup/ and reading the FTP settings are outside the try, so their errors raise to the
// caller.
BackupOutcome RunBackup(const QString& comment, const QString& kindsIn, const QString& folderIn,
                        const std::function<void(const QString&)>& step, const std::function<void()>& afterOptimise,
                        const CopyProgress& progressIn) {
    // An empty argument means the ticked settings. "xyz" is not empty but keeps no letter, so it
    // ends as nothing to save instead of falling back on the settings.
    const QString kinds = ChosenKinds(kindsIn.isEmpty() ? KindsFromSettings() : kindsIn);
    const QString folder = folderIn.isEmpty() ? GetSetting(kSection, QStringLiteral("DatabasePath")) : folderIn;
    BackupOutcome out;
    if (kinds.isEmpty()) {
        out.error = QStringLiteral("Aucune donnée à sauvegarder.");
        return out;
    }
    // An end asked by the system waits for the backup to stop at its next step.
    KorvaneFunctions::HoldTermination holdEnd;
    // A real function even when the caller gave none, so that the system ending the program can
    // stop the copy in that case too. The caller's callback is asked first, so its display is up
    // to date before the stop.
    const CopyProgress progress = [&progressIn](const QString& text, qint64 done, qint64 total) {
        const bool goOn = !progressIn || progressIn(text, done, total);
        return goOn && !KorvaneFunctions::TerminationRequested();
    };

    const QString backupFolder = KorvaneFunctions::DataPath + QStringLiteral("Backup/");
    if (!QDir().mkpath(backupFolder))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Chemin d'accès introuvable : ") + backupFolder);
    ClearBackupLeftovers();

    // The archives made, each named for the user.
    QList<std::pair<QChar, QString>> made;
    const auto names = [&made] {
        QStringList out;
        for (const auto& [k, name] : std::as_const(made)) out << name;
        return out.join(QStringLiteral(", "));
    };
    // What stays in Backup/.
    const auto kept = [&] {
        return made.isEmpty() ? QString()
                              : QStringLiteral("Sauvegarde enregistrée dans ") + QDir::toNativeSeparators(backupFolder) +
                                    QStringLiteral(" : ") + names();
    };
    const auto notSent = [&] {
        return made.isEmpty() ? QString() : kept() + QStringLiteral(" ; elle n'a pas été envoyée au serveur distant.");
    };
    const auto stoppedText = [] {
        return KorvaneFunctions::TerminationRequested() ? QStringLiteral("Sauvegarde interrompue : le programme a été arrêté.")
                                                        : QStringLiteral("Sauvegarde interrompue à votre demande.");
    };
    // A kind not made keeps its previous archive; the backup stops there.
    const auto ended = [&](const QString& why) {
        // Archives already made in this run are still named: a stop during S, after B was made,
        // returns the error with a status that lists B.
        out.error = why + QStringLiteral(" Les sauvegardes précédentes sont gardées.");
        out.status = kept();
        return out;
    };
    try {
        if (kinds.contains(QLatin1Char('B'))) {
            // Optimising comes first so that the copy is taken from the optimised database;
            // afterOptimise runs between the two.
            step(QStringLiteral("Optimisation de la base de données..."));
            exec(QStringLiteral("optimiser base"));
            step(QStringLiteral("Compression des données..."));
            if (afterOptimise) afterOptimise();
            if (!progress(QStringLiteral("Copie de la base de données..."), 0, 0)) throw CopyStopped{};
            if (MakeArchive(QLatin1Char('B'), folder, nullptr, progress))
                made.append({QLatin1Char('B'), kindName(QLatin1Char('B')) + QLatin1Char(' ') + CopiedDatabaseDescription()});
        } else {
            step(QStringLiteral("Compression des données..."));
        }
        // B was handled above for its extra steps; the other letters follow in the order of
        // AllKinds. A log archive that was not written is no error, it is just absent from `made`.
        // An archive without entries counts as made and is shown as "(vide)".
        for (QChar k : QStringLiteral("SPL")) {
            if (!kinds.contains(k)) continue;
            if (!progress(QStringLiteral("Compression des données..."), 0, 0)) throw CopyStopped{};
            int entries = 0;
            if (MakeArchive(k, folder, &entries, progress)) made.append({k, kindName(k) + (entries == 0 ? QStringLiteral(" (vide)") : QString())});
        }
    } catch (const CopyStopped&) {
        return ended(stoppedText());
    } catch (const CopyFailure& e) {
        return ended(e.description());
    } catch (const KorvaneFunctions::KvError& e) {
        // A full disk, a folder refused: said as it is, the old archives kept.
        return ended(QStringLiteral("La sauvegarde n'a pas pu être faite : ") + e.description() + QLatin1Char('.'));
    }
    // Set once the archives are done, so an interrupted run shows its error without this warning.
    out.warning = dataLeftOut(kinds.contains(QLatin1Char('B')));

    const FtpSettings settings = ReadFtpSettings();
    // Not an error: `error` stays empty and the status says that the archives were kept here.
    if (!offSiteConfigured(settings)) {
        if (!made.isEmpty())
            out.status = kept() + QStringLiteral(" ; sauvegarde distante non configurée (Options de la fenêtre Maintenance)");
        if (!out.status.isEmpty()) step(out.status);
        return out;
    }
    step(QStringLiteral("Connexion au serveur..."));
    FtpSession ftp;
    if (!ftp.Open(settings)) {
        // The FTP session's own message goes to the log; the user gets the short text and the
        // place of the archives.
        KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName,
                                  QStringLiteral("Sauvegarde : connexion FTP impossible (") + ftp.error() + QLatin1Char(')'), true, true);
        out.error = QStringLiteral("Connexion au serveur impossible !");
        out.status = notSent();
        return out;
    }
    // Taken once for the run, so the files of one backup share a base name and differ by their
    // suffix, "_b.zip" or "_s.zip".
    const QDateTime when = KorvaneFunctions::SysClock().now();
    const QString base = RemoteBaseName(KorvaneFunctions::GetMachineID(), when);

    step(QStringLiteral("Envoi des données en cours..."));
    const QString sent = made.isEmpty() ? QString() : QStringLiteral("Sauvegarde envoyée au serveur ") + settings.server + QStringLiteral(" : ") + names();
    for (const auto& [k, name] : std::as_const(made)) {
        const QString archive = LocalArchive(k);
        const QString remote = base + RemoteSuffix(k);
        const QString sending = QStringLiteral("Envoi des données en cours (") + name + QStringLiteral(")...");
        // What did not arrive is not announced: the archive stays for the next try.
        if (!ftp.Put(archive, remote, [&](qint64 done, qint64 total) { return progress(sending, done, total); })) {
            // Put answers false for a stop as for a failure. Asking the progress again, without a
            // size, tells them apart; if the caller gave no callback, only the system's end counts
            // as a stop.
            out.error = KorvaneFunctions::TerminationRequested() || (progressIn && !progress(sending, 0, 0))
                            ? stoppedText()
                            : QStringLiteral("L'envoi de la sauvegarde a échoué : ") + ftp.error();
            out.status = notSent();
            return out;
        }
        const QString reply = KorvaneFunctions::HTTPGet(NoticeAddress(comment, when, k, remote), QStringLiteral("Korvane"), false);
        // Any other reply ends the run before the Delete below: this upload stays on the server
        // and the kinds after it are not sent.
        if (!reply.startsWith(QLatin1String("OK"))) {
            out.error = reply.isEmpty() ? QStringLiteral("Connexion au serveur impossible") : reply;
            out.status = notSent();
            return out;
        }
        // The service has taken it: the upload is removed from the server; the
        // local archive stays, the last good one of its kind.
        ftp.Delete(remote);
    }
    exec(QStringLiteral("son notify"));
    step(QStringLiteral("Sauvegarde distante effectuée avec succès !"));
    out.status = sent;
    KorvaneFunctions::SysClock().sleep(3000, false);
    ftp.Close();
    return out;
}

}  // namespace Maintenance
