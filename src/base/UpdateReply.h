#pragma once
// The replies of the maker's web service that the update check and the remote
// maintenance read, and the checks that decide what may be fetched or started.
// No widget code: the procedures that show and ask are in shelldb/UpdateCheck.
#include <QString>
#include <QStringList>

namespace KorvaneFunctions {

// The reply of "update/": 14 digits, one separator, the version with dots, a
// blank, the installer's address. Gives the release number (2.90.32 → 29032),
// -1 for an empty reply, -2 when it does not start with a number or has no
// blank after the version, 0 when the version is no number. `installer`
// receives the text after the blank, and is left alone for -1 and -2.
qint32 ParseUpdateReply(const QString& reply, QString& installer);

// The changes part of the update box: the first two entries of the change log
// (entries are separated by an empty line), or the empty text when it has none.
QString ChangesText(const QString& changeLog);

// Yes when `address` may be fetched as code: the host and port of the
// web-service base `serviceBase`, over HTTPS (plain HTTP only on loopback).
// `why` receives the reason of a refusal.
bool TrustedServiceAddress(const QString& address, const QString& serviceBase, QString* why = nullptr);

// The file name the downloaded update is saved under: the last part of its
// address when it is a plain file name, else "krvnupdate.exe".
QString UpdateFileName(const QString& installerAddress);

// The "vnc/" reply cleaned (blanks at both ends, carriage returns and line
// feeds removed) when it is exactly a host name or IPv4 address with an
// optional port 1 to 65535; else the empty text.
QString VncAddress(const QString& reply);

// The workstation's remote-control command ("Main"/"VNCCommand").
inline const QString DefaultVncCommand = QStringLiteral("x11vnc -connect %1");
// Splits the command setting into a program and its arguments (quotes group,
// nothing is read by a shell) and puts the address in place of "%1"; false
// when the setting names no program.
bool VncCommand(const QString& setting, const QString& address, QString& program, QStringList& arguments);

}  // namespace KorvaneFunctions
