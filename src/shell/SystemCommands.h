#pragma once
// The interpreter's commands that act on the workstation: shutdown and
// restart, screen saver, CD tray, sounds, change log, wallpaper, the
// command-line box, downloads, program starts and the manual backup. Every
// outside program goes through KorvaneFunctions::SysShell() with an argument vector.
// Unless said otherwise they run inside Exec and share its failure handling.
#include <QString>
#include <QStringList>

namespace KorvaneMain {

// "download " argument: address, then optionally ">" and the target file.
struct DownloadRequest {
    bool valid = false;  // an empty argument or two ">" give nothing to do
    QString address;
    QString target;      // absolute; a relative name is placed in AppPath
};
// "exec " argument: file, then optionally ">" parameters and ">" working folder.
struct ProgramStart {
    QString file;
    QStringList arguments;  // the parameters split as a command line, never read by a shell
    QString folder;
};
// "%1\" (or "%1/") stands for the program folder appPath (ending with "/").
DownloadRequest ParseDownloadArgument(const QString& argument, const QString& appPath);
ProgramStart ParseExecArgument(const QString& argument, const QString& appPath);

void Eteindre();
void Redemarrer();
void Veille();
// Open and close the CD tray ("eject"); failures are passed up.
void OpenDefaultDrive();
void CloseDefaultDrive();
void Motus();
// Plays the sound file name + ".dat" found by GetFilePath, without waiting,
// through a system player when one is installed.
void Son(const QString& name);
void ChangeLog();
// Lets the user choose the wallpaper picture, stores it, shows it.
void ChangerFond();
// Shows the picture of "Main"/"Wallpaper" behind the main window's child
// windows (none for an empty setting); failures are passed up at the end.
void LoadWallpaper();
void LigneDeCommande();
void Download(const QString& argument);
void ExecProgram(const QString& argument);
// "execclosebase ": asks first, then disconnects, starts the program as
// "exec " does and closes the main window.
void ExecCloseBase(const QString& argument);
// The manual backup, handed over to the backup window (KorvaneFunctions::BackupServices).
void Sauvegarde();

// Registers the commands above for the word table.
void InstallSystemCommands();

}  // namespace KorvaneMain
